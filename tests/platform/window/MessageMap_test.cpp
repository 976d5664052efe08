/*
 * Tests how message maps turn raw window messages into handler calls: base-class chaining,
 * registered messages, command routing, command-state updates, control notifications with
 * reflection, and the lookup from handle to object. The handlers append short strings to one
 * shared log, and the tests compare that log with an exact list, so a missing call, an extra call
 * and a wrong order all show up. Most stimuli are SendMessage calls to windows of the calling
 * thread, which finish before they return, so the tests need no message loop and the log no lock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/window/WindowTestSupport.h"

using namespace window_test;

namespace {

// SetUp empties the log, but creating a CDerivedWnd already writes two entries to it. Tests that
// use that class therefore clear the log again after CreateEx, unless they want to check those
// entries.
std::vector<std::string> g_log;

// Registered during static initialisation, before any table is used ...
UINT g_msgBefore = ::RegisterWindowMessageA("Tidemark Test Registered Before");
// ... and this one only inside the test, after the table has handled messages.
UINT g_msgAfter = 0;

// The return values 2 and 3 differ from the 4 of the derived handler, so the result of a send
// tells which table answered even without the log.
class CBaseWnd : public CWnd {
protected:
    afx_msg LRESULT OnBaseOnly(WPARAM, LPARAM)
    {
        g_log.push_back("base-only");
        return 2;
    }
    afx_msg LRESULT OnBoth(WPARAM, LPARAM)
    {
        g_log.push_back("base-both");
        return 3;
    }
    DECLARE_MESSAGE_MAP()
};

// The second macro argument names the table where the search goes on when this one has no match.
// CDerivedWnd names CBaseWnd there, which is how WM_USER + 1 sent to a derived window ends up in
// OnBaseOnly.
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_MESSAGE(WM_USER + 1, OnBaseOnly)
    ON_MESSAGE(WM_USER + 2, OnBoth)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
protected:
    // The title is appended to a std::string, so windows of this class must be created with a
    // non-null name. The base result is passed on because a WM_CREATE result of -1 makes window
    // creation fail.
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        g_log.push_back(std::string("create ") + cs->lpszName);
        return CBaseWnd::OnCreate(cs);
    }
    // Type 0 is SIZE_RESTORED and 2 is SIZE_MAXIMIZED, so a new 10 by 10 window logs "size 0
    // 10x10".
    afx_msg void OnSize(UINT type, int cx, int cy)
    {
        g_log.push_back("size " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    afx_msg void OnLButtonDown(UINT flags, CPoint point)
    {
        g_log.push_back("lbutton " + std::to_string(flags) + " " + std::to_string(point.x) + "," +
                        std::to_string(point.y));
    }
    // TRUE has to come back as the result of the WM_MOUSEWHEEL send, which shows that a handler's
    // BOOL return value reaches the sender.
    afx_msg BOOL OnMouseWheel(UINT, short delta, CPoint)
    {
        g_log.push_back("wheel " + std::to_string(delta));
        return TRUE;
    }
    // Hides the base member of the same name and does not call it. One log entry is therefore
    // expected although both tables map WM_USER + 2; a second entry would mean that the search
    // went on after a match.
    afx_msg LRESULT OnBoth(WPARAM, LPARAM)
    {
        g_log.push_back("derived-both");
        return 4;
    }
    // Adding 100 lets one number prove two things: wParam 5 returns 105 only if the value arrived
    // and this handler ran. OnAfter adds 200 for the same purpose.
    afx_msg LRESULT OnBefore(WPARAM wParam, LPARAM)
    {
        g_log.push_back("before");
        return static_cast<LRESULT>(wParam) + 100;
    }
    afx_msg LRESULT OnAfter(WPARAM wParam, LPARAM)
    {
        g_log.push_back("after");
        return static_cast<LRESULT>(wParam) + 200;
    }
    DECLARE_MESSAGE_MAP()
};

// The last two entries name variables, not constants. g_msgAfter is still 0 when this table
// handles its first messages and gets its real number later, so the entry's number must not be
// fixed at first use.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEWHEEL()
    ON_MESSAGE(WM_USER + 2, OnBoth)
    ON_REGISTERED_MESSAGE(g_msgBefore, OnBefore)
    ON_REGISTERED_MESSAGE(g_msgAfter, OnAfter)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// Command routing: a frame hands commands to its view, its document, itself
// and the application, in that order.

constexpr UINT ID_VIEW_CMD = 32001;
constexpr UINT ID_DOC_CMD = 32002;
constexpr UINT ID_FRAME_CMD = 32003;
constexpr UINT ID_APP_CMD = 32004;
// No table maps this id, so it shows what becomes of a command that falls through the whole route.
constexpr UINT ID_NOBODY = 32005;
// Has both a command handler and an update handler that disables it, so a test can tell whether
// the state was checked before the command ran.
constexpr UINT ID_DISABLED = 32006;
// The ten ids from 32010 to 32019 share one handler, which receives the id as an argument to tell
// them apart.
constexpr UINT ID_RANGE_FIRST = 32010;
constexpr UINT ID_RANGE_LAST = 32019;
// Mapped by the view and by the document, to show that a command can pass one handler and still
// reach the next.
constexpr UINT ID_SHARED = 32020;

// A target without a window: it cannot be sent messages and sees commands only when the frame's
// OnCmdMsg passes them on.
class CTestDoc : public CCmdTarget {
protected:
    afx_msg void OnDocCmd() { g_log.push_back("doc"); }
    afx_msg void OnRange(UINT id) { g_log.push_back("doc-range " + std::to_string(id)); }
    // Sets the check for 32012 and clears it explicitly for the other ids of the range. The
    // explicit 0 matters because CRecordingCmdUI starts at -1, so "cleared" and "never asked" stay
    // distinct.
    afx_msg void OnUpdateRange(CCmdUI* ui) { ui->SetCheck(ui->m_nID == ID_RANGE_FIRST + 2 ? 1 : 0); }
    afx_msg void OnShared() { g_log.push_back("doc-shared"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDoc, CCmdTarget)
    ON_COMMAND(ID_DOC_CMD, OnDocCmd)
    ON_COMMAND_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnRange)
    ON_UPDATE_COMMAND_UI_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnUpdateRange)
    ON_COMMAND(ID_SHARED, OnShared)
END_MESSAGE_MAP()

class CTestView : public CWnd {
protected:
    afx_msg void OnViewCmd() { g_log.push_back("view"); }
    // Declines, so the command goes on to the document.
    afx_msg BOOL OnShared(UINT id)
    {
        g_log.push_back("view-shared " + std::to_string(id));
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

// A plain ON_COMMAND entry ends the routing when it matches. With ON_COMMAND_EX the handler's BOOL
// decides, so the FALSE from OnShared makes the view's OnCmdMsg report the command as not handled.
BEGIN_MESSAGE_MAP(CTestView, CWnd)
    ON_COMMAND(ID_VIEW_CMD, OnViewCmd)
    ON_COMMAND_EX(ID_SHARED, OnShared)
END_MESSAGE_MAP()

class CTestAppTarget : public CCmdTarget {
protected:
    afx_msg void OnAppCmd() { g_log.push_back("app"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestAppTarget, CCmdTarget)
    ON_COMMAND(ID_APP_CMD, OnAppCmd)
END_MESSAGE_MAP()

class CTestFrame : public CWnd {
public:
    // The three targets are borrowed, not owned, and have to outlive their use by the frame. Null
    // is allowed and skipped in OnCmdMsg; CommandStateUpdates sets only the document.
    CTestView* view = nullptr;
    CCmdTarget* doc = nullptr;
    CCmdTarget* app = nullptr;

    // Asks each target in turn and stops at the first TRUE. The arguments are passed on unchanged,
    // so updates and handler queries take the same route as commands. For 32020 the view logs and
    // returns FALSE, the document handles it and returns TRUE, and neither the frame's table nor
    // the application is asked.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        if (view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        if (doc && doc->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        // The explicit call to the base version searches the frame's own table; without it the
        // frame's commands would be lost, and an unqualified call would recurse without end.
        if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

protected:
    afx_msg void OnFrameCmd() { g_log.push_back("frame"); }
    afx_msg void OnDisabled() { g_log.push_back("disabled-ran"); }
    afx_msg void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestFrame, CWnd)
    ON_COMMAND(ID_FRAME_CMD, OnFrameCmd)
    ON_COMMAND(ID_DISABLED, OnDisabled)
    ON_UPDATE_COMMAND_UI(ID_DISABLED, OnUpdateDisabled)
END_MESSAGE_MAP()

class CRecordingCmdUI : public CCmdUI {
public:
    // -1 means that the setter was never called, which neither TRUE, FALSE nor a check state can
    // be mistaken for.
    int enabled = -1;
    int checked = -1;
    void Enable(BOOL on) override
    {
        // The flag tells DoUpdate that the enabled state has been decided. Without it the default
        // rule, enabled if a command handler exists, would apply to ID_DISABLED as well and switch
        // it back on.
        enabled = on;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override { checked = check; }
};

// ---------------------------------------------------------------------------
// Control notifications and reflection

constexpr UINT IDC_PLAIN = 1001;
constexpr UINT IDC_SKINNED = 1002;
constexpr UINT NM_TEST_OWN = 900;     // the control handles it itself
constexpr UINT NM_TEST_PARENT = 901;  // the parent handles it
constexpr UINT NM_TEST_RANGE = 902;

// With reflection a control gets the first chance at the notifications it sends to its parent. The
// three handlers cover the variants: one that consumes, one that lets the caller go on, and one
// that supplies a result.
class CSelfHandlingButton : public CWnd {
protected:
    afx_msg void OnClickedReflect() { g_log.push_back("button-clicked"); }
    afx_msg BOOL OnDoubleClickReflect()
    {
        g_log.push_back("button-double");
        return FALSE;  // the parent sees it too
    }
    // The value written to result becomes the return value of the WM_NOTIFY send, so the sender
    // should see 77.
    afx_msg void OnOwnNotify(NMHDR*, LRESULT* result)
    {
        g_log.push_back("button-notify");
        *result = 77;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfHandlingButton, CWnd)
    ON_CONTROL_REFLECT(BN_CLICKED, OnClickedReflect)
    ON_CONTROL_REFLECT_EX(BN_DOUBLECLICKED, OnDoubleClickReflect)
    ON_NOTIFY_REFLECT(NM_TEST_OWN, OnOwnNotify)
END_MESSAGE_MAP()

class CTestDialog : public CWnd {
protected:
    afx_msg void OnPlainClicked() { g_log.push_back("parent-plain-clicked"); }
    // Mapped although it is not expected to run: its absence from the log proves that the button's
    // reflected handler consumed the click. The parent's OnOwnNotify plays the same part for
    // WM_NOTIFY.
    afx_msg void OnSkinnedClicked() { g_log.push_back("parent-skinned-clicked"); }
    afx_msg void OnSkinnedDouble() { g_log.push_back("parent-skinned-double"); }
    afx_msg void OnEditChange(UINT id) { g_log.push_back("parent-change " + std::to_string(id)); }
    afx_msg void OnPlainNotify(NMHDR*, LRESULT* result)
    {
        g_log.push_back("parent-notify");
        *result = 5;
    }
    afx_msg void OnOwnNotify(NMHDR*, LRESULT*) { g_log.push_back("parent-own-notify"); }
    // Returning the code from the header shows that the NMHDR itself arrived intact: the expected
    // result is 902.
    afx_msg void OnRangeNotify(UINT id, NMHDR* header, LRESULT* result)
    {
        g_log.push_back("parent-range " + std::to_string(id));
        *result = static_cast<LRESULT>(header->code);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDialog, CWnd)
    ON_BN_CLICKED(IDC_PLAIN, OnPlainClicked)
    ON_BN_CLICKED(IDC_SKINNED, OnSkinnedClicked)
    ON_BN_DOUBLECLICKED(IDC_SKINNED, OnSkinnedDouble)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_PLAIN, IDC_SKINNED, OnEditChange)
    ON_NOTIFY(NM_TEST_PARENT, IDC_PLAIN, OnPlainNotify)
    ON_NOTIFY(NM_TEST_OWN, IDC_SKINNED, OnOwnNotify)
    ON_NOTIFY_RANGE(NM_TEST_RANGE, IDC_PLAIN, IDC_SKINNED, OnRangeNotify)
END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        g_log.clear();
    }
};

}  // namespace

TEST_F(MessageMapTest, HandlersChainToTheBaseClassTable)
{
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "derived", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Both messages arrive while CreateEx is still running, WM_CREATE before WM_SIZE.
    EXPECT_EQ(g_log, (std::vector<std::string>{"create derived", "size 0 10x10"}));
    struct Case {
        UINT message;
        LRESULT result;
        // Null stands for an empty log, that is, no handler of either class ran.
        const char* logged;
    };
    const Case cases[] = {
        {WM_USER + 1, 2, "base-only"},     // only the base maps it
        {WM_USER + 2, 4, "derived-both"},  // the derived entry comes first
        {WM_USER + 3, 0, nullptr},         // nobody maps it: default processing
    };
    for (const Case& c : cases) {
        g_log.clear();
        EXPECT_EQ(wnd.SendMessage(c.message), c.result) << "message " << c.message;
        EXPECT_EQ(g_log, c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
    }
}

TEST_F(MessageMapTest, WindowMessagesReachTheirHandlersCracked)
{
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "cracked", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    g_log.clear();
    wnd.SendMessage(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(300, 200));
    // -5 is packed into the low word as 0xFFFB and has to come back sign-extended, not as 65531.
    // The flags are 1 for MK_LBUTTON plus 4 for MK_SHIFT, hence "lbutton 5".
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(-5, 7));
    // The wheel delta travels in the high word of wParam and is signed, so -120 must survive the
    // packing as a short.
    EXPECT_EQ(wnd.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0), TRUE);
    EXPECT_EQ(g_log, (std::vector<std::string>{"size 2 300x200", "lbutton 5 -5,7", "wheel -120"}));
}

TEST_F(MessageMapTest, RegisteredMessagesWorkWhateverTheOrderOfRegistration)
{
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "registered", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    g_log.clear();
    EXPECT_EQ(wnd.SendMessage(g_msgBefore, 5), 105);
    // WM_NULL is 0, the same value that g_msgAfter still holds. A plain comparison of numbers
    // would match that entry and run OnAfter, giving 200 and an extra log line.
    EXPECT_EQ(wnd.SendMessage(WM_NULL), 0) << "an entry whose name is not registered yet matches nothing";
    EXPECT_EQ(g_log, (std::vector<std::string>{"before"}));

    g_msgAfter = ::RegisterWindowMessageA("TIDEMARK TEST REGISTERED AFTER");
    ASSERT_NE(g_msgAfter, 0u);
    g_log.clear();
    EXPECT_EQ(wnd.SendMessage(g_msgAfter, 1), 201);
    // Differs from the name registered above only in case, so it must yield the same number and
    // reach OnAfter: 2 + 200 = 202.
    EXPECT_EQ(wnd.SendMessage(::RegisterWindowMessageA("tidemark test registered after"), 2), 202);
    EXPECT_EQ(wnd.SendMessage(::RegisterWindowMessageA("Tidemark Test Unmapped"), 3), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"after", "after"}));
}

TEST_F(MessageMapTest, CommandsReachTheTargetThatHandlesThem)
{
    CTestFrame frame;
    CTestView view;
    CTestDoc doc;
    CTestAppTarget app;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(view.Create(nullptr, "view", WS_VISIBLE, CRect(0, 0, 50, 50), &frame, 1));
    frame.view = &view;
    frame.doc = &doc;
    frame.app = &app;
    struct Case {
        UINT id;
        std::vector<std::string> handled;
    };
    const std::vector<Case> cases = {
        {ID_VIEW_CMD, {"view"}},
        {ID_DOC_CMD, {"doc"}},
        {ID_FRAME_CMD, {"frame"}},
        {ID_APP_CMD, {"app"}},
        {ID_NOBODY, {}},
        {ID_DISABLED, {}},  // its update handler disables it: a menu command does not run
        {ID_RANGE_FIRST + 3, {"doc-range 32013"}},
        {ID_SHARED, {"view-shared 32020", "doc-shared"}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        // A zero lParam and a zero high word mark the command as coming from a menu, which is the
        // kind that is checked against the command state first.
        frame.SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
        EXPECT_EQ(g_log, c.handled) << "command " << c.id;
    }
    // A control's notification is not checked against the command state.
    g_log.clear();
    // BN_CLICKED is 0, so wParam is the same as for the menu command above. Only the window handle
    // in lParam turns this into a control's notification, and the disabled command runs.
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(ID_DISABLED, BN_CLICKED), reinterpret_cast<LPARAM>(view.m_hWnd));
    EXPECT_EQ(g_log, (std::vector<std::string>{"disabled-ran"}));
}

TEST_F(MessageMapTest, CommandStateUpdates)
{
    // The frame gets no window here, because DoUpdate works through OnCmdMsg and sends no message
    // to it.
    CTestFrame frame;
    CTestDoc doc;
    frame.doc = &doc;
    struct Case {
        UINT id;
        // The result expected from DoUpdate: whether an update handler answered, not whether the
        // command has a handler. ID_FRAME_CMD is therefore FALSE here and yet enabled.
        BOOL handled;
        int enabled;
        int checked;
    };
    const Case cases[] = {
        {ID_DISABLED, TRUE, FALSE, -1},          // the update handler disables it
        {ID_NOBODY, FALSE, FALSE, -1},           // nobody handles the command: disabled
        {ID_FRAME_CMD, FALSE, TRUE, -1},         // handled, no update handler: enabled
        {ID_RANGE_FIRST + 2, TRUE, TRUE, 1},     // range update handler checks this one
        {ID_RANGE_FIRST + 5, TRUE, TRUE, 0},
    };
    for (const Case& c : cases) {
        g_log.clear();
        // A new object for each case, so that the -1 markers do not carry over values from the
        // case before.
        CRecordingCmdUI ui;
        ui.m_nID = c.id;
        EXPECT_EQ(ui.DoUpdate(&frame, TRUE), c.handled) << "command " << c.id;
        EXPECT_EQ(ui.enabled, c.enabled) << "command " << c.id;
        EXPECT_EQ(ui.checked, c.checked) << "command " << c.id;
        EXPECT_TRUE(g_log.empty()) << "an update never runs the command";
    }
}

TEST_F(MessageMapTest, ControlNotificationsAndReflection)
{
    CTestDialog dialog;
    ASSERT_TRUE(dialog.CreateEx(0, nullptr, "dialog", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    // Made through the plain API, so it has no CWnd object whose table could reflect anything; its
    // notifications can only be handled by the dialog. For a child window the menu argument
    // carries the control id.
    HWND plain = ::CreateWindowExA(0, nullptr, "plain", WS_CHILD, 0, 0, 10, 10, dialog.m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<uintptr_t>(IDC_PLAIN)), nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    CSelfHandlingButton skinned;
    ASSERT_TRUE(skinned.Create(nullptr, "skinned", 0, CRect(0, 0, 10, 10), &dialog, IDC_SKINNED));

    // Returns a copy of the log, so a result stays valid when the next call clears it.
    auto command = [&](UINT id, int code, HWND from) {
        g_log.clear();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(from));
        return g_log;
    };
    EXPECT_EQ(command(IDC_PLAIN, BN_CLICKED, plain), (std::vector<std::string>{"parent-plain-clicked"}));
    EXPECT_EQ(command(IDC_SKINNED, BN_CLICKED, skinned.m_hWnd), (std::vector<std::string>{"button-clicked"}));
    // The button's handler returns FALSE, so both run, the control before its parent.
    EXPECT_EQ(command(IDC_SKINNED, BN_DOUBLECLICKED, skinned.m_hWnd),
              (std::vector<std::string>{"button-double", "parent-skinned-double"}));
    // The button has no entry for EN_CHANGE, so the parent gets it. 1002 is the last id of the
    // range, which shows that the upper bound is included.
    EXPECT_EQ(command(IDC_SKINNED, EN_CHANGE, skinned.m_hWnd), (std::vector<std::string>{"parent-change 1002"}));

    auto notify = [&](HWND from, UINT id, UINT code) {
        g_log.clear();
        // The header can live on the stack because the send returns only after the handlers have
        // finished with it.
        NMHDR header{from, id, code};
        LRESULT result = dialog.SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
        return std::make_pair(result, g_log);
    };
    EXPECT_EQ(notify(plain, IDC_PLAIN, NM_TEST_PARENT), std::make_pair(LRESULT{5}, std::vector<std::string>{"parent-notify"}));
    EXPECT_EQ(notify(skinned.m_hWnd, IDC_SKINNED, NM_TEST_OWN),
              std::make_pair(LRESULT{77}, std::vector<std::string>{"button-notify"}));
    EXPECT_EQ(notify(skinned.m_hWnd, IDC_SKINNED, NM_TEST_RANGE),
              std::make_pair(LRESULT{NM_TEST_RANGE}, std::vector<std::string>{"parent-range 1002"}));
    EXPECT_EQ(notify(plain, IDC_PLAIN, NM_TEST_OWN).second, std::vector<std::string>{})
        << "the entry names another control";
}

TEST_F(MessageMapTest, PermanentAndTemporaryObjects)
{
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "objects", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
    // No CWnd is attached to this window, so the permanent lookup finds nothing and the test has
    // to destroy the window itself at the end.
    HWND raw = ::CreateWindowExA(0, nullptr, "raw", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
    CWnd* temp = CWnd::FromHandle(raw);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hWnd, raw);
    EXPECT_EQ(CWnd::FromHandle(raw), temp) << "one temporary object per window until idle time";
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    // Deletes the temporary objects, so temp must not be used after this call; the checks below go
    // through the raw handle.
    CWnd::DeleteTempMap();
    EXPECT_TRUE(::IsWindow(raw)) << "a temporary object never destroys its window";
    EXPECT_EQ(wnd.GetSafeHwnd(), wnd.m_hWnd);
    ::DestroyWindow(raw);
}
