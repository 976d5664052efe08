/*
 * Tests the window layer through both of its faces, the plain Win32 functions and the CWnd
 * classes, often on the same handle. The tests cover destruction order, handle values, parents and
 * owners, text, styles and properties, subclassing, refused creation, keyboard input and
 * activation between threads. A fixture sets up the GUI application and empties the global event
 * list before each test. Tests that depend on key state reset it themselves, because the fixture
 * does not.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/window/WindowTestSupport.h"

using namespace window_test;

namespace {

// Destruction steps of all tracked windows in one list, written as "name:step", so that the order
// between different windows can be compared.
std::vector<std::string> g_events;

// Logs the three steps of its destruction and checks at each one what must hold at that moment.
// The message handlers still call the base class, so the normal teardown goes on.
class CTrackedWnd : public CWnd {
public:
    // An object made with selfDeleting set must come from new, because PostNcDestroy deletes it.
    explicit CTrackedWnd(std::string name, bool selfDeleting = false)
        : m_name(std::move(name)), m_selfDeleting(selfDeleting)
    {
    }

protected:
    afx_msg void OnDestroy()
    {
        g_events.push_back(m_name + ":WM_DESTROY");
        EXPECT_TRUE(::IsWindow(m_hWnd)) << m_name << " is still a window while it gets WM_DESTROY";
        // The parent in DestructionOrder is created visible, so this shows that a window is hidden
        // before it gets WM_DESTROY.
        EXPECT_FALSE(::IsWindowVisible(m_hWnd));
        CWnd::OnDestroy();
    }
    afx_msg void OnNcDestroy()
    {
        g_events.push_back(m_name + ":WM_NCDESTROY");
        EXPECT_EQ(::GetWindow(m_hWnd, GW_CHILD), nullptr) << m_name << "'s children are gone before it";
        // This must stay the last statement: the base handler leads on to PostNcDestroy, where a
        // self-deleting object is deleted, so no member may be touched after it returns.
        CWnd::OnNcDestroy();
    }
    // The last call an object gets for its window. The handle is already cleared, so the log uses
    // the stored name.
    void PostNcDestroy() override
    {
        g_events.push_back(m_name + ":PostNcDestroy");
        EXPECT_EQ(m_hWnd, nullptr);
        // Nothing may follow the delete, since the members are gone with the object.
        if (m_selfDeleting)
            delete this;
    }
    DECLARE_MESSAGE_MAP()

private:
    std::string m_name;
    bool m_selfDeleting;
};

// PostNcDestroy has no entry because it is a virtual function and not a message handler.
BEGIN_MESSAGE_MAP(CTrackedWnd, CWnd)
    ON_WM_DESTROY()
    ON_WM_NCDESTROY()
END_MESSAGE_MAP()

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        g_events.clear();
    }
};

// Makes a window with no CWnd object behind it. Win32 passes a child's control id in the menu
// parameter, hence the widening of the int to pointer size before the cast.
HWND RawWindow(DWORD style, HWND parent, int id = 0, const char* className = nullptr)
{
    return ::CreateWindowExA(0, className, "", style, 0, 0, 10, 10, parent,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

// Answers WM_USER with a recognisable number, so a test can tell that this procedure was reached.
// Other messages get default processing, which returns 0 for WM_USER + 1.
LRESULT RawProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
        return 42;
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

// The procedure that WrappingProc replaced. It is filled from the result of the call that installs
// the wrapper, before the test sends its first message.
WNDPROC g_previousProc = nullptr;

// Adds 1 to the inner answer for WM_USER. A result of 43 thus proves that both procedures ran: 42
// from RawProc, plus 1 from here.
LRESULT WrappingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT inner = ::CallWindowProcA(g_previousProc, hWnd, message, wParam, lParam);
    return message == WM_USER ? inner + 1 : inner;
}

// Handles only WM_USER + 1. WM_USER is left out on purpose of the test, so that it falls through
// to the window's own procedure.
class CSubclassWnd : public CWnd {
protected:
    afx_msg LRESULT OnOwn(WPARAM, LPARAM) { return 7; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSubclassWnd, CWnd)
    ON_MESSAGE(WM_USER + 1, OnOwn)
END_MESSAGE_MAP()

}  // namespace

// The tree is P with the children C1 and C2, G as a child of C1, and O as a popup owned by P.
// Destroying P alone must take down all five.
TEST_F(WindowTest, DestructionOrder)
{
    CTrackedWnd parent("P");
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "P", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    CTrackedWnd first("C1"), second("C2"), grandchild("G");
    ASSERT_TRUE(first.Create(nullptr, "C1", 0, CRect(0, 0, 10, 10), &parent, 1));
    ASSERT_TRUE(grandchild.Create(nullptr, "G", 0, CRect(0, 0, 5, 5), &first, 3));
    ASSERT_TRUE(second.Create(nullptr, "C2", 0, CRect(0, 0, 10, 10), &parent, 2));
    // After the parent is destroyed this pointer dangles, so it is used only before that.
    auto* owned = new CTrackedWnd("O", true);  // deletes itself
    ASSERT_TRUE(owned->CreateEx(0, nullptr, "O", WS_POPUP, 0, 0, 10, 10, parent.m_hWnd, nullptr));
    EXPECT_EQ(::GetWindow(owned->m_hWnd, GW_OWNER), parent.m_hWnd);
    // The handles are copied now, because the objects clear their own on destruction and the owned
    // object no longer exists by then.
    const HWND handles[] = {parent.m_hWnd, first.m_hWnd, second.m_hWnd, grandchild.m_hWnd, owned->m_hWnd};

    ASSERT_TRUE(parent.DestroyWindow());
    // Both passes finish C1's branch before C2: downwards P, C1, G, C2 and upwards G, C1, C2, P.
    // With three steps for each of the five windows the list has 15 entries.
    const std::vector<std::string> expected = {
        // owned windows go first, completely
        "O:WM_DESTROY", "O:WM_NCDESTROY", "O:PostNcDestroy",
        // WM_DESTROY from the parent down
        "P:WM_DESTROY", "C1:WM_DESTROY", "G:WM_DESTROY", "C2:WM_DESTROY",
        // WM_NCDESTROY from the children up, each followed by PostNcDestroy
        "G:WM_NCDESTROY", "G:PostNcDestroy", "C1:WM_NCDESTROY", "C1:PostNcDestroy", "C2:WM_NCDESTROY",
        "C2:PostNcDestroy", "P:WM_NCDESTROY", "P:PostNcDestroy"};
    EXPECT_EQ(g_events, expected);
    for (HWND hWnd : handles)
        EXPECT_FALSE(::IsWindow(hWnd));
    // The objects on the stack outlive their windows, so their handles must be null and not stale.
    EXPECT_EQ(parent.m_hWnd, nullptr);
    EXPECT_EQ(grandchild.m_hWnd, nullptr);
    EXPECT_FALSE(parent.DestroyWindow()) << "nothing left to destroy";
}

TEST_F(WindowTest, ObjectDestructorDestroysItsWindow)
{
    // Declared outside the block to outlive the object, so the dead handle can still be tried
    // afterwards. Each use of it must fail quietly with 0 or FALSE.
    HWND handle = nullptr;
    {
        CTrackedWnd wnd("W");
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "W", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        handle = wnd.m_hWnd;
    }
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_EQ(::SendMessageA(handle, WM_USER, 0, 0), 0);
    EXPECT_FALSE(::DestroyWindow(handle));
}

// Each window is destroyed before the next is made, which invites the reuse of a slot. The handle
// value must still be new each time, so that an old copy never points to a later window.
TEST_F(WindowTest, HandlesAreSmallPositiveNumbersNeverReusedWhileKept)
{
    std::set<uintptr_t> seen;
    std::vector<HWND> ended;
    // Enough windows for slots to be reused.
    for (int i = 0; i < 1500; ++i) {
        HWND hWnd = RawWindow(WS_POPUP, nullptr);
        ASSERT_NE(hWnd, nullptr);
        const auto value = reinterpret_cast<uintptr_t>(hWnd);
        ASSERT_LE(value, 0x7FFFFFFFu) << "a handle fits a signed 32-bit field";
        // Special values such as HWND_BROADCAST, which is 0xFFFF, lie at or below this limit.
        ASSERT_GT(value, 0xFFFFu) << "a handle never looks like a special value";
        // The second member of insert's result is false when the value was already in the set.
        ASSERT_TRUE(seen.insert(value).second) << "handle " << value << " was given twice";
        ASSERT_TRUE(::DestroyWindow(hWnd));
        ended.push_back(hWnd);
    }
    // Checked after all the creations, so a stale handle must stay invalid even when its slot has
    // served again.
    for (HWND hWnd : ended)
        ASSERT_FALSE(::IsWindow(hWnd));
    // The lower 32 bits alone would be 0x23456789. The whole value has to be looked at, not a
    // shortened one.
    EXPECT_FALSE(::IsWindow(reinterpret_cast<HWND>(0x123456789ull))) << "not a 32-bit handle";
}

TEST_F(WindowTest, ParentsOwnersAndControlIds)
{
    HWND top = RawWindow(WS_OVERLAPPEDWINDOW, nullptr);
    HWND childA = RawWindow(WS_CHILD, top, 101);
    HWND childB = RawWindow(WS_CHILD, top, 102);
    HWND popup = RawWindow(WS_POPUP, childA);             // owned by childA's top-level window
    HWND overlapped = RawWindow(WS_OVERLAPPED, top);      // owned, but not a popup
    HWND messageOnly = RawWindow(0, HWND_MESSAGE);
    ASSERT_TRUE(top && childA && childB && popup && overlapped && messageOnly);

    EXPECT_EQ(::GetParent(childA), top);
    // GetParent gives the parent of a child but the owner of a popup. For an owned window that is
    // neither, such as the overlapped one below, it gives null, and only GW_OWNER shows the owner.
    EXPECT_EQ(::GetParent(popup), top);
    EXPECT_EQ(::GetWindow(popup, GW_OWNER), top);
    EXPECT_EQ(::GetParent(overlapped), nullptr);
    EXPECT_EQ(::GetWindow(overlapped, GW_OWNER), top);
    EXPECT_EQ(::GetParent(messageOnly), nullptr);
    EXPECT_EQ(::GetDlgItem(top, 102), childB);
    EXPECT_EQ(::GetDlgItem(top, 103), nullptr);
    EXPECT_EQ(::GetDlgCtrlID(childA), 101);
    // Siblings are listed in the order they were created, so childA comes first and childB ends
    // the list.
    EXPECT_EQ(::GetWindow(top, GW_CHILD), childA);
    EXPECT_EQ(::GetWindow(childA, GW_HWNDNEXT), childB);
    EXPECT_EQ(::GetWindow(childB, GW_HWNDNEXT), nullptr);
    EXPECT_TRUE(::IsChild(top, childB));
    // Being owned does not make a window a child.
    EXPECT_FALSE(::IsChild(top, popup));

    std::vector<HWND> listed;
    ::EnumWindows(
        [](HWND hWnd, LPARAM lParam) {
            // A callback passed as a plain function pointer cannot capture, so the list travels
            // through lParam. Returning TRUE keeps the enumeration going.
            reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&listed));
    EXPECT_NE(std::find(listed.begin(), listed.end(), top), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), messageOnly), listed.end()) << "message-only windows are not listed";
    EXPECT_EQ(std::find(listed.begin(), listed.end(), childA), listed.end());

    // SetParent returns the former parent. From here on childB belongs to messageOnly, so top no
    // longer finds the id 102.
    EXPECT_EQ(::SetParent(childB, messageOnly), top);
    EXPECT_EQ(::GetDlgItem(top, 102), nullptr);
    EXPECT_EQ(::GetParent(childB), messageOnly);
    EXPECT_EQ(::SetParent(top, childA), nullptr) << "a window never goes below itself";

    ::DestroyWindow(top);
    ::DestroyWindow(messageOnly);
    // The popup and the overlapped window went with their owner top, while childB went with
    // messageOnly, its new parent.
    EXPECT_FALSE(::IsWindow(popup) || ::IsWindow(overlapped) || ::IsWindow(childB));
}

TEST_F(WindowTest, TextIsUtf8AndNeverCutInsideACharacter)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "初始", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(text, CString("初始"));
    wnd.SetWindowText("浦发银行");  // 12 bytes
    // The length counts bytes, not characters: four characters of three bytes each.
    EXPECT_EQ(wnd.GetWindowTextLength(), 12);
    char buffer[8];
    // Eight bytes leave seven for text beside the terminator. Two characters take 6 bytes and a
    // third would need 9, so the copy stops at 6 and does not fill the seventh byte with part of a
    // character.
    EXPECT_EQ(wnd.GetWindowText(buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "浦发");
    // A buffer of one byte has room only for the terminator, which must still replace the text of
    // the call before.
    EXPECT_EQ(::GetWindowTextA(wnd.m_hWnd, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    // Another thread's request is answered by the window's thread.
    std::atomic<bool> done{false};
    // Needs no lock: the worker writes it, and this thread reads it only after the join.
    std::string fromWorker;
    std::thread worker([&] {
        char other[32];
        ::GetWindowTextA(wnd.m_hWnd, other, sizeof other);
        fromWorker = other;
        done = true;
    });
    // This thread must handle messages while it waits, because it has to answer the worker's
    // request. Joining straight away would leave both threads waiting for each other.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(fromWorker, "浦发银行");
}

TEST_F(WindowTest, StylesPropertiesUserDataAndExtraBytes)
{
    std::vector<std::pair<UINT, WPARAM>> styleMessages;
    CFnWnd wnd;
    // Only listens: returning nullopt leaves every message to the usual processing. The list is
    // declared before the window and so outlives it.
    wnd.handler = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_STYLECHANGING || message == WM_STYLECHANGED)
            styleMessages.emplace_back(message, wParam);
        return std::nullopt;
    };
    ASSERT_TRUE(wnd.CreateHidden());
    EXPECT_TRUE(wnd.ModifyStyle(0, WS_BORDER));
    // The border is already set, so nothing changes and no style messages are sent. The list below
    // therefore has four entries for three calls.
    EXPECT_FALSE(wnd.ModifyStyle(0, WS_BORDER)) << "no change";
    EXPECT_EQ(wnd.GetStyle(), WS_POPUP | WS_BORDER);
    EXPECT_TRUE(wnd.ModifyStyleEx(0, WS_EX_TOOLWINDOW));
    EXPECT_EQ(wnd.GetExStyle(), WS_EX_TOOLWINDOW);
    EXPECT_EQ(styleMessages,
              (std::vector<std::pair<UINT, WPARAM>>{{WM_STYLECHANGING, static_cast<WPARAM>(GWL_STYLE)},
                                                     {WM_STYLECHANGED, static_cast<WPARAM>(GWL_STYLE)},
                                                     {WM_STYLECHANGING, static_cast<WPARAM>(GWL_EXSTYLE)},
                                                     {WM_STYLECHANGED, static_cast<WPARAM>(GWL_EXSTYLE)}}));

    // Only the addresses matter, as two values that can be told apart.
    int a = 0, b = 0;
    EXPECT_TRUE(::SetPropA(wnd.m_hWnd, "SkinButton", &a));
    EXPECT_EQ(::GetPropA(wnd.m_hWnd, "SKINBUTTON"), &a) << "property names compare without case";
    // The name differs in case only, so this replaces the value under the same entry instead of
    // adding a second one.
    EXPECT_TRUE(::SetProp(wnd.m_hWnd, "skinbutton", &b));
    EXPECT_EQ(::GetProp(wnd.m_hWnd, "SkinButton"), &b);
    EXPECT_EQ(::RemovePropA(wnd.m_hWnd, "SkinButton"), &b);
    EXPECT_EQ(::GetPropA(wnd.m_hWnd, "SkinButton"), nullptr);

    // The return value is the previous one, which is 0 on a new window.
    EXPECT_EQ(::SetWindowLongPtrA(wnd.m_hWnd, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(::GetWindowLongPtrA(wnd.m_hWnd, GWLP_USERDATA), 1234);

    WNDCLASSA wc{};
    wc.lpfnWndProc = &::DefWindowProcA;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "TestWithExtraBytes";
    ASSERT_NE(::RegisterClassA(&wc), 0);
    EXPECT_EQ(::RegisterClassA(&wc), 0) << "a class name is registered once";
    // The class is found without regard to case, but GetClassName gives the name as it was
    // registered, 18 letters long.
    HWND withExtra = RawWindow(WS_POPUP, nullptr, 0, "testwithextrabytes");
    ASSERT_NE(withExtra, nullptr);
    char className[32];
    EXPECT_EQ(::GetClassNameA(withExtra, className, sizeof className), 18);
    EXPECT_STREQ(className, "TestWithExtraBytes");
    EXPECT_EQ(::SetWindowLongPtrA(withExtra, DWLP_MSGRESULT, 99), 0);
    EXPECT_EQ(::GetWindowLongPtrA(withExtra, DWLP_MSGRESULT), 99);
    // Offsets start at 0, so DLGWINDOWEXTRA is the first one outside the reserved bytes.
    EXPECT_EQ(::GetWindowLongPtrA(withExtra, DLGWINDOWEXTRA), 0) << "past the extra bytes";
    ::DestroyWindow(withExtra);
}

TEST_F(WindowTest, SubclassingKeepsTheOriginalProcedureAsDefault)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = &RawProc;
    wc.lpszClassName = "TestRawClass";
    ASSERT_NE(::RegisterClassA(&wc), 0);

    // Raw subclassing with CallWindowProc.
    HWND raw = RawWindow(WS_POPUP, nullptr, 0, "TestRawClass");
    ASSERT_NE(raw, nullptr);
    // The call returns the procedure it replaces, which WrappingProc needs in order to pass
    // messages on.
    g_previousProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(raw, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WrappingProc)));
    EXPECT_EQ(g_previousProc, &RawProc);
    EXPECT_EQ(::SendMessageA(raw, WM_USER, 0, 0), 43);

    // A class-library object taking over a window: its map first, then the window's own procedure.
    HWND other = RawWindow(WS_POPUP, nullptr, 0, "TestRawClass");
    CSubclassWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(other));
    EXPECT_EQ(::SendMessageA(other, WM_USER + 1, 0, 0), 7);
    // The map has no entry for WM_USER, so the message reaches RawProc, which stayed in place as
    // the default.
    EXPECT_EQ(::SendMessageA(other, WM_USER, 0, 0), 42);
    EXPECT_EQ(wnd.UnsubclassWindow(), other);
    // With the map out of the way, RawProc hands this message to default processing and the answer
    // falls from 7 to 0.
    EXPECT_EQ(::SendMessageA(other, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(CWnd::FromHandlePermanent(other), nullptr);

    // Creating a class-library window of a registered class does the same.
    CSubclassWnd created;
    ASSERT_TRUE(created.CreateEx(0, "TestRawClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(created.SendMessage(WM_USER), 42);
    EXPECT_EQ(created.SendMessage(WM_USER + 1), 7);

    // Another thread may not replace the procedure.
    LONG_PTR fromWorker = 1;
    std::thread([&] { fromWorker = ::SetWindowLongPtrA(raw, GWLP_WNDPROC, 0); }).join();
    EXPECT_EQ(fromWorker, 0);
    // Still 43, so the wrapper is in place and the refused call changed nothing.
    EXPECT_EQ(::SendMessageA(raw, WM_USER, 0, 0), 43);
    ::DestroyWindow(raw);
    ::DestroyWindow(other);
    EXPECT_FALSE(::CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    // The error code has to be read right after the failed creation, before another call can
    // replace it.
    EXPECT_EQ(::GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(WindowTest, CreationFailsWhenTheWindowRefusesIt)
{
    CFnWnd refusing;
    refusing.handler = [](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // A result of -1 for WM_CREATE refuses the window. CreateEx must then fail and leave no
        // handle in the object.
        if (message == WM_CREATE)
            return -1;
        return std::nullopt;
    };
    EXPECT_FALSE(refusing.CreateHidden());
    EXPECT_EQ(refusing.m_hWnd, nullptr);
    EXPECT_EQ(::CreateWindowExA(0, nullptr, "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr)
        << "a child needs a parent";
}

TEST_F(WindowTest, KeyStateAndKeyTranslation)
{
    // Key state is shared beyond this test, so it is reset here, before each case and again at the
    // end for the tests that follow.
    tidemark::window::ResetInputState();
    EXPECT_EQ(::GetKeyState(VK_SHIFT), 0);
    tidemark::window::SetKeyDown(VK_LSHIFT, true);
    // The top bit of the result means that the key is down, which makes the 16-bit value negative.
    // The lowest bit, checked below for Caps Lock, is the toggle state.
    EXPECT_LT(::GetKeyState(VK_SHIFT), 0) << "either shift key makes VK_SHIFT down";
    EXPECT_LT(::GetAsyncKeyState(VK_LSHIFT), 0);
    tidemark::window::SetKeyToggled(VK_CAPITAL, true);
    EXPECT_EQ(::GetKeyState(VK_CAPITAL) & 1, 1);
    ::SetCursorPos(12, -3);
    POINT pt{};
    EXPECT_TRUE(::GetCursorPos(&pt));
    EXPECT_EQ(pt.x, 12);
    // Negative coordinates must survive, as they do on a desktop that reaches above or left of the
    // origin.
    EXPECT_EQ(pt.y, -3);

    CFnWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    // A character of 0 means that the key is expected to give none.
    struct Case {
        int key;
        bool shift;
        bool caps;
        UINT character;
    };
    // Shift and Caps Lock cancel each other for letters, so 'A' with both gives 'a'. Return gives
    // a character, but F5 does not.
    const Case cases[] = {{'A', false, false, 'a'}, {'A', true, false, 'A'}, {'A', true, true, 'a'},
                          {'7', true, false, '&'},  {VK_RETURN, false, false, '\r'}, {VK_F5, false, false, 0}};
    for (const Case& c : cases) {
        tidemark::window::ResetInputState();
        tidemark::window::SetKeyDown(VK_SHIFT, c.shift);
        tidemark::window::SetKeyToggled(VK_CAPITAL, c.caps);
        MSG keyDown{wnd.m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(c.key), 1, 0, {}};
        // The result is expected to be true only when a character was made, so F5 must give false.
        EXPECT_EQ(::TranslateMessage(&keyDown), c.character != 0) << "key " << c.key;
        MSG msg;
        // The filter admits only WM_CHAR, and removing it keeps one case's character from being
        // found in the next.
        const bool posted = ::PeekMessageA(&msg, wnd.m_hWnd, WM_CHAR, WM_CHAR, PM_REMOVE);
        EXPECT_EQ(posted, c.character != 0) << "key " << c.key;
        if (posted) {
            EXPECT_EQ(msg.wParam, c.character) << "key " << c.key;
        }
    }
    tidemark::window::ResetInputState();
}

// Keys typed faster than the program takes them: each key's character comes
// before the next key, so a box that closes on Return has every character
// typed before it.
TEST_F(WindowTest, TheCharacterOfAKeyComesBeforeTheKeysTypedAfterIt)
{
    tidemark::window::ResetInputState();
    CFnWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    // All three keys are queued before the first is read, which is the typing ahead that this test
    // is about.
    for (WPARAM key : {WPARAM('A'), WPARAM('A'), WPARAM(VK_RETURN)})
        ASSERT_TRUE(::PostMessageA(wnd.m_hWnd, WM_KEYDOWN, key, 1));
    std::string order;
    MSG msg;
    // Each message is logged first and translated afterwards, so its character is made while later
    // keys are already waiting. A character simply put at the end of the queue would be read after
    // all three keys.
    while (::PeekMessageA(&msg, wnd.m_hWnd, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_KEYDOWN)
            order += "down" + std::to_string(msg.wParam) + " ";
        else if (msg.message == WM_CHAR)
            order += "char" + std::to_string(msg.wParam) + " ";
        ::TranslateMessage(&msg);
    }
    // No shift key is down, so key 65 ('A') gives character 97 ('a'); Return is 13 both as key and
    // as character.
    EXPECT_EQ(order, "down65 char97 down65 char97 down13 char13 ");
}

// A popup of this thread, owned by a main window, brings a window of
// another thread to the foreground and is hidden: the activation goes to
// that window, on its thread, and not back to the owner.
TEST_F(WindowTest, AWindowOfAnotherThreadTakesTheForegroundAndKeepsIt)
{
    HWND owner = RawWindow(WS_POPUP | WS_VISIBLE, nullptr);
    HWND popup = ::CreateWindowExA(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner && popup);
    ::SetForegroundWindow(popup);
    // The rest of the test has meaning only if the popup really starts out active.
    ASSERT_EQ(::GetActiveWindow(), popup);

    std::atomic<HWND> other{nullptr};
    std::atomic<DWORD> otherThread{0};
    std::atomic<HWND> activeThere{nullptr};
    std::thread worker([&] {
        HWND w = RawWindow(WS_POPUP | WS_VISIBLE, nullptr);
        // Stored before the window handle, because the main thread waits for the handle and then
        // relies on the thread id.
        otherThread = ::GetCurrentThreadId();
        other = w;
        MSG msg;
        while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
            ::DispatchMessageA(&msg);
            // The active window is kept per thread, so only the worker can read its own. The
            // atomic carries the answer over to the main thread.
            activeThere = ::GetActiveWindow();
        }
        activeThere = ::GetActiveWindow();
        ::DestroyWindow(w);
    });
    // WaitUntil handles no messages, so this thread's windows stay as they are while the worker
    // starts.
    ASSERT_TRUE(WaitUntil([&] { return other.load() != nullptr; }));

    EXPECT_TRUE(::SetForegroundWindow(other));
    EXPECT_EQ(::GetActiveWindow(), nullptr) << "this thread's window lets go at once";
    ::ShowWindow(popup, SW_HIDE);
    EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == other.load(); }));
    // Handles what is still queued for this thread, so that a late activation of the owner would
    // happen now and be caught by the check below.
    DrainQueue();
    EXPECT_EQ(::GetForegroundWindow(), other.load()) << "the hidden popup handed the activation to its owner";
    ::PostThreadMessageA(otherThread, WM_QUIT, 0, 0);
    // The WM_QUIT posted above ends the worker's message loop. After the join its last reading of
    // the active window is final.
    worker.join();
    EXPECT_EQ(activeThere.load(), other.load());
    ::DestroyWindow(owner);
}
