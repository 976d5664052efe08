// Input from Qt events: mouse, wheel and key messages with Windows' packing,
// hit testing, cursors, mouse activation, capture and mouse tracking.

#include <algorithm>

#include "tests/platform/display/DisplayTestSupport.h"

using namespace display_test;
namespace tt = tidemark::testing;

namespace {

// Feeds synthetic mouse, wheel and key events to a top-level window with one child and checks the
// Windows messages that come out. The helpers inject events, DrainMessages handles the messages
// they lead to, and the probe windows write what they receive into one shared log, in order of
// arrival. Tests clear that log before the step they measure, then pick messages out by number and
// window. Where a test needs a window to react, it sets a handler on the probe: a returned value
// answers the message, and nullopt leaves it to the usual handling.
class InputTest : public DisplayTest {
protected:
    // A visible top-level window with a caption and a child filling part of it.
    void SetUp() override
    {
        DisplayTest::SetUp();
        top.log = &log;
        child.log = &log;
        ASSERT_TRUE(top.CreateTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 400, 300}, ClassOf(RGB(255, 255, 255))));
        // The child's client origin is (50, 40) in the parent's client area, so the parent's (60,
        // 50) is the child's (10, 10). Only the child's class asks for double clicks.
        ASSERT_TRUE(child.CreateChild(WS_VISIBLE, {50, 40, 150, 120}, &top, 7, ClassOf(RGB(0, 0, 255), CS_DBLCLKS)));
        ASSERT_TRUE(DrainMessages());
        log.clear();
    }

    // Picks a range of message numbers, both ends included, from all logging windows and keeps
    // their order.
    std::vector<Logged> Input(UINT first, UINT last)
    {
        std::vector<Logged> out;
        for (const Logged& l : log)
            if (l.message >= first && l.message <= last)
                out.push_back(l);
        return out;
    }

    // Shared by the windows below and declared before them, so it outlives their pointers to it.
    std::vector<Logged> log;
    CProbeWnd top;
    CProbeWnd child;
};

TEST_F(InputTest, MouseEventsBecomeMouseMessagesInClientCoordinates)
{
    tt::MouseMove(top, {10, 20});
    tt::MousePress(child, {5, 6}, tt::MouseButton::Left, {.shift = true});
    tt::MouseRelease(child, {5, 6});
    tt::MousePress(top, {200, 150}, tt::MouseButton::Right);
    tt::MouseRelease(top, {200, 150}, tt::MouseButton::Right);
    ASSERT_TRUE(DrainMessages());
    const auto got = Input(WM_MOUSEFIRST, WM_MOUSELAST);
    struct Expected {
        HWND hwnd;
        UINT message;
        WPARAM keys;
        LPARAM point;
    };
    // The keys describe the state after the event: a press includes its own button, a release no
    // longer does.
    const Expected expected[] = {
        {top, WM_MOUSEMOVE, 0, MAKELPARAM(10, 20)},
        {child, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(5, 6)},
        {child, WM_LBUTTONUP, 0, MAKELPARAM(5, 6)},
        {top, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(200, 150)},
        {top, WM_RBUTTONUP, 0, MAKELPARAM(200, 150)},
    };
    // Moves between the pressed positions are allowed; the buttons must come in order.
    std::vector<Logged> buttons;
    // A move is kept only while nothing has been collected, so the first move stays at index 0 and
    // later ones are dropped.
    for (const Logged& l : got)
        if (l.message != WM_MOUSEMOVE || buttons.empty())
            buttons.push_back(l);
    ASSERT_EQ(buttons.size(), std::size(expected));
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i].hwnd, expected[i].hwnd) << i;
        EXPECT_EQ(buttons[i].message, expected[i].message) << i;
        EXPECT_EQ(buttons[i].wParam, expected[i].keys) << i;
        EXPECT_EQ(buttons[i].lParam, expected[i].point) << i;
    }
    // The first move, at the parent's (10, 20), misses the child, so the child's first hit test
    // belongs to the press at (5, 6).
    const auto hits = Only(log, WM_NCHITTEST, child);
    ASSERT_FALSE(hits.empty());
    POINT screen{5, 6};
    child.ClientToScreen(&screen);
    EXPECT_EQ(hits[0].lParam, MAKELPARAM(screen.x, screen.y)) << "hit testing asks with the screen point";
    const auto cursors = Only(log, WM_SETCURSOR, child);
    ASSERT_FALSE(cursors.empty());
    // The low word holds the hit-test result, the high word the mouse message that caused the
    // request.
    EXPECT_EQ(cursors[0].lParam, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
}

TEST_F(InputTest, TheNonClientAreaGetsNonClientMessagesWithScreenPoints)
{
    // The caption lies above the client area.
    const POINT caption{150, -10};
    tt::MousePress(top, caption);
    tt::MouseRelease(top, caption);
    ASSERT_TRUE(DrainMessages());
    const auto downs = Only(log, WM_NCLBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>(HTCAPTION));
    // ClientToScreen overwrites its argument, so it works on a copy.
    POINT screen = caption;
    top.ClientToScreen(&screen);
    EXPECT_EQ(downs[0].lParam, MAKELPARAM(screen.x, screen.y));
    EXPECT_TRUE(Only(log, WM_LBUTTONDOWN).empty());
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyle)
{
    tt::MouseDoubleClick(child, {3, 3});
    tt::MouseDoubleClick(top, {250, 150});
    ASSERT_TRUE(DrainMessages());
    // WM_LBUTTONUP lies between these two numbers and so passes the range; the list given to
    // Messages leaves it out.
    EXPECT_EQ(Messages(Input(WM_LBUTTONDOWN, WM_LBUTTONDBLCLK), {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONDOWN}))
        << "the child's class has CS_DBLCLKS, the top-level window's has not";
}

TEST_F(InputTest, CaptureRoutesTheMouseToTheCapturingWindow)
{
    CProbeWnd other;
    other.log = &log;
    ASSERT_TRUE(other.CreateChild(WS_VISIBLE, {200, 40, 260, 100}, &top, 8));
    ASSERT_TRUE(DrainMessages());
    log.clear();

    // SetCapture returns the window that had the capture before, here none.
    EXPECT_EQ(child.SetCapture(), nullptr);
    EXPECT_EQ(::GetCapture(), child.m_hWnd);
    tt::MouseMove(other, {10, 10});  // over the other window
    ASSERT_TRUE(DrainMessages());
    auto moves = Only(log, WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, child.m_hWnd) << "the capture window gets it";
    // The other window's (10, 10) is the parent's (210, 50), which less the child's origin (50,
    // 40) gives (160, 10).
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(160, 10)) << "in its own client coordinates, outside it";

    log.clear();
    other.SetCapture();
    // Read without draining: the window that loses the capture is told during the SetCapture call,
    // with the new owner in lParam.
    const auto changed = Only(log, WM_CAPTURECHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].hwnd, child.m_hWnd);
    EXPECT_EQ(changed[0].lParam, reinterpret_cast<LPARAM>(other.m_hWnd));

    log.clear();
    ::ReleaseCapture();
    // Releasing tells the loser too, although no window takes over.
    EXPECT_EQ(Only(log, WM_CAPTURECHANGED, other).size(), 1u);
    EXPECT_EQ(::GetCapture(), nullptr);
    tt::MouseMove(top, {60, 50});  // over the child
    ASSERT_TRUE(DrainMessages());
    moves = Only(log, WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, child.m_hWnd);
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(10, 10));
}

// One key press with the message, the lParam fields and the character it must produce. The
// character and release messages follow from downMessage.
struct KeyCase {
    const char* name;
    // Both the key that is injected and the wParam expected back.
    int vk;
    tt::Modifiers modifiers;
    // Sends the measured press as an auto-repeat of a key that is already down.
    bool repeat;
    UINT downMessage;
    // Bits 16 to 23 of lParam.
    UINT scan;
    // Bit 24 of lParam, which tells the arrow keys from the keypad keys that share their scan
    // codes.
    bool extended;
    UINT character;  // 0: none
};

TEST_F(InputTest, KeysBecomeKeyMessagesWithWindowsPacking)
{
    // The events below are injected at the top-level window, but the messages must arrive at the
    // child, which has the focus.
    child.SetFocus();
    // Control turns a letter into its place in the alphabet, so Ctrl+C gives 3. F10 is a system
    // key even without Alt, so its context bit stays 0.
    const KeyCase cases[] = {
        {"letter", 'A', {}, false, WM_KEYDOWN, 0x1E, false, 'a'},
        {"shifted letter", 'A', {.shift = true}, false, WM_KEYDOWN, 0x1E, false, 'A'},
        {"shifted digit", '1', {.shift = true}, false, WM_KEYDOWN, 0x02, false, '!'},
        {"control letter", 'C', {.control = true}, false, WM_KEYDOWN, 0x2E, false, 3},
        {"arrow", VK_LEFT, {}, false, WM_KEYDOWN, 0x4B, true, 0},
        {"keypad digit", VK_NUMPAD5, {}, false, WM_KEYDOWN, 0x4C, false, '5'},
        {"return", VK_RETURN, {}, false, WM_KEYDOWN, 0x1C, false, '\r'},
        {"function key", VK_F5, {}, false, WM_KEYDOWN, 0x3F, false, 0},
        {"repeated", 'B', {}, true, WM_KEYDOWN, 0x30, false, 'b'},
        {"alt letter", 'F', {.alt = true}, false, WM_SYSKEYDOWN, 0x21, false, 'f'},
        {"F10", VK_F10, {}, false, WM_SYSKEYDOWN, 0x44, false, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The modifier keys go down first, as on a keyboard.
        if (c.modifiers.alt)
            tt::KeyDown(top, VK_MENU, {.alt = true});
        if (c.modifiers.control)
            tt::KeyDown(top, VK_CONTROL, {.control = true});
        if (c.modifiers.shift)
            tt::KeyDown(top, VK_SHIFT, {.shift = true});
        // An ordinary press comes first, so that the repeat finds the key down.
        if (c.repeat)
            tt::KeyDown(top, c.vk, c.modifiers);
        ASSERT_TRUE(DrainMessages());
        // The presses of the modifiers, and the first press of a repeated key, are gone from the
        // log, so the next key message is the one under test.
        log.clear();
        tt::KeyDown(top, c.vk, c.modifiers, c.repeat);
        tt::KeyUp(top, c.vk, c.modifiers);
        if (c.modifiers.shift)
            tt::KeyUp(top, VK_SHIFT);
        if (c.modifiers.control)
            tt::KeyUp(top, VK_CONTROL);
        if (c.modifiers.alt)
            tt::KeyUp(top, VK_MENU);
        ASSERT_TRUE(DrainMessages());

        const auto keys = Input(WM_KEYFIRST, WM_KEYLAST);
        // At least a press and a release; a character and the releases of the modifiers may add to
        // them.
        ASSERT_GE(keys.size(), 2u);
        const Logged& down = keys[0];
        EXPECT_EQ(down.hwnd, child.m_hWnd) << "the focus window gets the keys";
        EXPECT_EQ(down.message, c.downMessage);
        EXPECT_EQ(down.wParam, static_cast<WPARAM>(c.vk));
        // Unsigned, so that shifting bit 31 down brings in no sign. A plain A gives 0x001E0001,
        // the left arrow 0x014B0001 and Alt+F 0x20210001.
        const auto bits = static_cast<DWORD>(down.lParam);
        EXPECT_EQ(bits & 0xFFFFu, 1u) << "repeat count";
        EXPECT_EQ((bits >> 16) & 0xFFu, c.scan) << "scan code";
        EXPECT_EQ((bits >> 24) & 1u, c.extended ? 1u : 0u) << "extended key";
        EXPECT_EQ((bits >> 29) & 1u, c.modifiers.alt ? 1u : 0u) << "context (Alt)";
        EXPECT_EQ((bits >> 30) & 1u, c.repeat ? 1u : 0u) << "previous state";
        EXPECT_EQ(bits >> 31, 0u) << "transition";

        // A system key press yields system character and release messages, an ordinary one the
        // plain kinds.
        const UINT charMessage = c.downMessage == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        const auto chars = Only(keys, charMessage);
        if (c.character) {
            ASSERT_EQ(chars.size(), 1u);
            EXPECT_EQ(chars[0].wParam, c.character);
            EXPECT_EQ(chars[0].lParam, down.lParam) << "the character carries the key's flags";
        } else {
            EXPECT_TRUE(chars.empty());
        }
        const UINT upMessage = c.downMessage == WM_KEYDOWN ? WM_KEYUP : WM_SYSKEYUP;
        const auto ups = Only(keys, upMessage);
        ASSERT_FALSE(ups.empty());
        // The tested key is released before its modifiers, so the first release is its own. For a
        // plain A the value is 0xC01E0001.
        const auto upBits = static_cast<DWORD>(ups[0].lParam);
        EXPECT_EQ(upBits >> 30, 3u) << "a release: previous state down, transition up";
        EXPECT_EQ((upBits >> 16) & 0xFFu, c.scan);
    }
    EXPECT_EQ(::GetKeyState(VK_SHIFT), 0) << "every key went up again";
}

// Tab and then Ctrl+Tab typed in one batch make two key messages alike but
// for the Control key: each is handled with the key state it was typed with.
TEST_F(InputTest, KeysAlikeButForAModifierKeepTheirOwnKeyState)
{
    child.SetFocus();
    ASSERT_TRUE(DrainMessages());
    std::vector<bool> controlDown;
    // Reads the key state while each Tab is being handled, not while it is typed. A negative value
    // means the key is down.
    child.handler = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_KEYDOWN && wParam == VK_TAB)
            controlDown.push_back(::GetKeyState(VK_CONTROL) < 0);
        return std::nullopt;
    };
    // All three Tabs are queued before any is handled. A single state read from the keyboard at
    // handling time would give the same answer for each of them.
    tt::KeyDown(top, VK_TAB);
    tt::KeyUp(top, VK_TAB);
    tt::KeyDown(top, VK_CONTROL, {.control = true});
    tt::KeyDown(top, VK_TAB, {.control = true});
    tt::KeyUp(top, VK_TAB, {.control = true});
    tt::KeyUp(top, VK_CONTROL);
    tt::KeyDown(top, VK_TAB);
    tt::KeyUp(top, VK_TAB);
    ASSERT_TRUE(DrainMessages());
    // The handler refers to a local vector, and the child outlives this test body, so it must not
    // stay set.
    child.handler = nullptr;
    EXPECT_EQ(controlDown, (std::vector<bool>{false, true, false}));
}

// The window system hands over a click and the keys typed behind it in one
// batch, before any of their messages is handled: each key goes to the window
// that has the focus once the input before it is handled.
TEST_F(InputTest, KeysTypedRightAfterAClickGoToTheWindowTheClickFocused)
{
    CProbeWnd edit;
    edit.log = &log;
    ASSERT_TRUE(edit.CreateChild(WS_VISIBLE, {200, 40, 280, 70}, &top, 8, ClassOf(RGB(255, 255, 255))));
    // Moves the focus only when the click is handled, which is after the later keys have been
    // injected.
    edit.handler = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_LBUTTONDOWN)
            return std::nullopt;
        ::SetFocus(edit);  // an edit control takes the focus when clicked
        return 0;
    };
    child.SetFocus();
    ASSERT_TRUE(DrainMessages());
    log.clear();

    // Nothing is drained until the whole sequence is in, so the target of 'B' cannot be settled
    // when it is typed.
    tt::Key(top, 'A');
    tt::MousePress(edit, {5, 5});
    tt::MouseRelease(edit, {5, 5});
    tt::Key(top, 'B');
    tt::TypeText(top, "行");
    ASSERT_TRUE(DrainMessages());

    struct Expected {
        const char* what;
        UINT message;
        WPARAM wParam;
        HWND hwnd;
    };
    // The last row expects the whole code point in one WM_CHAR, not the bytes of an encoding.
    const Expected expected[] = {
        {"the key before the click", WM_KEYDOWN, 'A', child},
        {"the key after the click", WM_KEYDOWN, 'B', edit},
        {"text after the click", WM_CHAR, U'行', edit},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.what);
        const auto got = Only(log, e.message);
        // Searches by wParam, since the log also holds messages of the same kind from the other
        // keys.
        const auto it = std::find_if(got.begin(), got.end(), [&](const Logged& l) { return l.wParam == e.wParam; });
        ASSERT_NE(it, got.end());
        EXPECT_EQ(it->hwnd, e.hwnd);
    }
}

// Each state is read right after its event, with no drain between. The sign shows whether a key is
// down, and the lowest bit whether it is toggled.
TEST_F(InputTest, KeyStateFollowsTheKeyboard)
{
    tt::KeyDown(top, VK_SHIFT, {.shift = true});
    EXPECT_LT(::GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(::GetKeyState(VK_LSHIFT), 0);
    tt::KeyUp(top, VK_SHIFT);
    EXPECT_EQ(::GetKeyState(VK_SHIFT), 0);
    tt::Key(top, VK_CAPITAL);
    EXPECT_EQ(::GetKeyState(VK_CAPITAL) & 1, 1) << "Caps Lock toggles";
    tt::Key(top, VK_CAPITAL);
    EXPECT_EQ(::GetKeyState(VK_CAPITAL) & 1, 0);
    tt::MousePress(top, {10, 10});
    EXPECT_LT(::GetKeyState(VK_LBUTTON), 0);
    tt::MouseRelease(top, {10, 10});
    EXPECT_EQ(::GetKeyState(VK_LBUTTON), 0);
    // Empties the queue of the messages that the steps above left unhandled.
    ASSERT_TRUE(DrainMessages());
}

TEST_F(InputTest, TheWheelGoesToTheFocusWindowWithTheScreenPoint)
{
    child.SetFocus();
    // The point lies outside the child, so the window under the mouse and the focus window differ.
    tt::Wheel(top, {250, 150}, -WHEEL_DELTA, {.control = true});
    ASSERT_TRUE(DrainMessages());
    const auto wheels = Only(log, WM_MOUSEWHEEL);
    ASSERT_FALSE(wheels.empty());
    EXPECT_EQ(wheels[0].hwnd, child.m_hWnd) << "the focus window, not the one under the mouse";
    // The high word of wParam is the signed distance, negative towards the user; the low word
    // holds the keys held down.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -WHEEL_DELTA);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(wheels[0].wParam), MK_CONTROL);
    POINT screen{250, 150};
    top.ClientToScreen(&screen);
    EXPECT_EQ(wheels[0].lParam, MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(wheels.back().hwnd, top.m_hWnd) << "unhandled, the child's default passes it to its parent";
}

TEST_F(InputTest, AClickActivatesAnInactiveWindowUnlessItSaysOtherwise)
{
    CProbeWnd other;
    other.log = &log;
    ASSERT_TRUE(other.CreateTop(WS_POPUP | WS_VISIBLE, {500, 500, 600, 600}));
    // Creating the second top-level window made it the active one, so the click below meets an
    // inactive window.
    ASSERT_EQ(::GetActiveWindow(), other.m_hWnd);
    log.clear();
    tt::Click(child, {1, 1});
    ASSERT_TRUE(DrainMessages());
    const auto activations = Only(log, WM_MOUSEACTIVATE, child);
    ASSERT_EQ(activations.size(), 1u);
    // wParam names the top-level window to be activated, while the question itself goes to the
    // child that was clicked.
    EXPECT_EQ(activations[0].wParam, reinterpret_cast<WPARAM>(top.m_hWnd));
    EXPECT_EQ(activations[0].lParam, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(::GetActiveWindow(), top.m_hWnd);
    const auto activate = Only(log, WM_ACTIVATE, top);
    ASSERT_EQ(activate.size(), 1u);
    EXPECT_EQ(LOWORD(activate[0].wParam), WA_CLICKACTIVE);
    EXPECT_EQ(Only(log, WM_LBUTTONDOWN, child).size(), 1u);

    // A window that answers MA_NOACTIVATEANDEAT keeps the other window active and the click goes nowhere.
    other.SetActiveWindow();
    // Captures nothing, so it can stay set when the test ends.
    child.handler = [](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_MOUSEACTIVATE)
            return MA_NOACTIVATEANDEAT;
        return std::nullopt;
    };
    log.clear();
    tt::Click(child, {1, 1});
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(::GetActiveWindow(), other.m_hWnd);
    EXPECT_TRUE(Only(log, WM_LBUTTONDOWN).empty());
}

TEST_F(InputTest, DisabledWindowsTakeNoInput)
{
    child.EnableWindow(FALSE);
    tt::Click(top, {60, 50});  // over the disabled child
    ASSERT_TRUE(DrainMessages());
    // The hit test passes over a disabled child, so the click at the parent's (60, 50) lands on
    // the parent.
    EXPECT_EQ(Only(log, WM_LBUTTONDOWN, top).size(), 1u) << "the parent gets the click";
    EXPECT_TRUE(Only(log, WM_LBUTTONDOWN, child).empty());

    log.clear();
    top.EnableWindow(FALSE);
    tt::Click(top, {250, 150});
    ASSERT_TRUE(DrainMessages());
    EXPECT_TRUE(Input(WM_MOUSEFIRST, WM_MOUSELAST).empty()) << "a disabled top-level window gets nothing";
    top.EnableWindow(TRUE);
}

TEST_F(InputTest, MouseTrackingReportsLeavingAndResting)
{
    // The mouse has to be over the child before tracking starts, or the leave would be reported at
    // once.
    tt::MouseMove(child, {10, 10});
    ASSERT_TRUE(DrainMessages());
    // The last field is the hover time in milliseconds, kept to 1 so that the test hardly waits.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | TME_HOVER, child, 1};
    ASSERT_TRUE(::TrackMouseEvent(&track));
    // A query starts no tracking; it fills the structure with the request in force.
    TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
    ASSERT_TRUE(::TrackMouseEvent(&query));
    EXPECT_EQ(query.hwndTrack, child.m_hWnd);
    EXPECT_EQ(query.dwFlags, static_cast<DWORD>(TME_LEAVE | TME_HOVER));

    // Resting: one WM_MOUSEHOVER at the mouse's place, once the time has passed.
    ASSERT_TRUE(PumpUntil([&] { return !Only(log, WM_MOUSEHOVER, child).empty(); }));
    EXPECT_EQ(Only(log, WM_MOUSEHOVER, child)[0].lParam, MAKELPARAM(10, 10));

    tt::MouseMove(top, {5, 5});  // off the child
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(Only(log, WM_MOUSELEAVE, child).size(), 1u);
    // Another move outside the child: the request was used up by the first leave, so the count
    // stays at one.
    tt::MouseMove(top, {6, 6});
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(Only(log, WM_MOUSELEAVE, child).size(), 1u) << "once per request";

    // Asked while the mouse is elsewhere: the leave comes at once.
    track.dwFlags = TME_LEAVE;
    // The structure still names the child, while the mouse rests at the parent's (6, 6).
    ASSERT_TRUE(::TrackMouseEvent(&track));
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(Only(log, WM_MOUSELEAVE, child).size(), 2u);
}

TEST_F(InputTest, CursorsComeFromWmSetCursor)
{
    HCURSOR cross = ::LoadCursorA(nullptr, IDC_CROSS);
    HCURSOR arrow = ::LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(::LoadCursorA(nullptr, IDC_CROSS), cross) << "one handle per cursor";
    EXPECT_NE(cross, arrow);

    CProbeWnd crossed;
    ASSERT_TRUE(crossed.CreateChild(WS_VISIBLE, {200, 10, 250, 60}, &top, 9, ClassOf(RGB(0, 0, 0), 0, cross)));
    tt::MouseMove(crossed, {5, 5});
    // The cursor is read without draining: it must be set as the move is taken in, not when
    // WM_MOUSEMOVE is handled.
    EXPECT_EQ(::GetCursor(), cross) << "the class cursor";

    // A parent may decide for its children.
    top.handler = [](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        // wParam is the window under the mouse. The child's default handling asks its parent
        // first, and TRUE from the parent ends the matter before the class cursor is used.
        if (message == WM_SETCURSOR && reinterpret_cast<HWND>(wParam) != nullptr) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
            return TRUE;
        }
        return std::nullopt;
    };
    tt::MouseMove(crossed, {6, 6});
    EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_SIZEWE));
    // Without the handler the parent no longer decides, so the next move brings the class cursor
    // back.
    top.handler = nullptr;
    tt::MouseMove(crossed, {7, 7});
    EXPECT_EQ(::GetCursor(), cross);

    // The frame's sizing edges and the caption.
    tt::MouseMove(top, {-2, 100});  // the left frame
    // The default handling picks the cursor from the hit-test code, so the left frame gives the
    // west-east arrow with no handler set.
    EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, IDC_SIZEWE));
    tt::MouseMove(top, {100, -10});  // the caption
    EXPECT_EQ(::GetCursor(), arrow);
    ASSERT_TRUE(DrainMessages());

    // Resource cursors load from the program's resources.
    HCURSOR resource = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(28542));
    EXPECT_NE(resource, nullptr);
    EXPECT_EQ(::LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr) << "no such cursor";
}

TEST_F(InputTest, SetCursorPosMovesThePointerAndTheWindowUnderItHears)
{
    // Chosen over the child: the parent's (60, 50) is the child's (10, 10).
    POINT target{60, 50};
    top.ClientToScreen(&target);
    ASSERT_TRUE(::SetCursorPos(target.x, target.y));
    POINT now{};
    ::GetCursorPos(&now);
    EXPECT_EQ(now.x, target.x);
    ASSERT_TRUE(DrainMessages());
    const auto moves = Only(log, WM_MOUSEMOVE, child);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(10, 10));

    // ClipCursor keeps it inside.
    RECT clip{target.x, target.y, target.x + 20, target.y + 20};
    ::ClipCursor(&clip);
    ::SetCursorPos(0, 0);
    ::GetCursorPos(&now);
    // The screen's origin lies left of and above the clip rectangle, so the position is pulled to
    // its top left corner.
    EXPECT_EQ(now.x, target.x);
    EXPECT_EQ(now.y, target.y);
    RECT got{};
    ::GetClipCursor(&got);
    EXPECT_TRUE(SameRect(got, clip));
    ::ClipCursor(nullptr);
    ::GetClipCursor(&got);
    // Clipping to null lifts the limit, and the rectangle reported is then the screen again.
    EXPECT_EQ(got.right, ::GetSystemMetrics(SM_CXSCREEN));
}

TEST_F(InputTest, DraggingTheCaptionMovesTheWindow)
{
    RECT before{};
    top.GetWindowRect(&before);
    tt::MousePress(top, {150, -10});
    // The press has to be handled before the mouse moves, since handling it is what starts the
    // drag.
    ASSERT_TRUE(DrainMessages());
    tt::MouseMove(top, {180, 10});
    ASSERT_TRUE(DrainMessages());
    tt::MouseRelease(top, {180, 10});
    ASSERT_TRUE(DrainMessages());
    RECT after{};
    top.GetWindowRect(&after);
    // From (150, -10) to (180, 10) is 30 to the right and 20 down, and the window must shift by
    // the same amounts.
    EXPECT_EQ(after.left - before.left, 30);
    EXPECT_EQ(after.top - before.top, 20);
    // One drag is bracketed by one enter and one exit message, however many WM_MOVING come
    // between.
    EXPECT_EQ(Only(log, WM_ENTERSIZEMOVE).size(), 1u);
    EXPECT_EQ(Only(log, WM_EXITSIZEMOVE).size(), 1u);
    EXPECT_FALSE(Only(log, WM_MOVING).empty());
}

}  // namespace
