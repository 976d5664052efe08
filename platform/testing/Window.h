#pragma once
// Windows for tests: what a window shows (grabs), input given to a window
// the way a person gives it (Qt events on its widget, so the whole
// translation into window messages runs), running the message loop until
// painting is done, and a virtual X display for tests that want a real one.
// GUI thread only.

#include <chrono>
#include <string>

#include "platform/testing/Pixels.h"
#include "platform/window/WinUser.h"

namespace tidemark::testing {

// What the window shows now (painting that is still due is not done: run
// DrainMessages or UpdateWindow first): its whole window rectangle
// (non-client area included) or its client area, visible descendants and
// hosted widgets included; empty for a window without a display. The one
// picture function of the test kit (Dialogs.h uses it too).
PixelGrid GrabWindow(HWND hWnd, bool clientOnly = false);
bool SaveWindowPng(HWND hWnd, const std::string& path, bool clientOnly = false);

// Runs this thread's messages until none is posted and no window waits for
// WM_PAINT; false when the limit passed first.
bool DrainMessages(std::chrono::milliseconds limit = std::chrono::seconds(10));

// ---------------------------------------------------------------------------
// Input. Points are in the client coordinates of the window given; the
// events go to the widget under the point (the window's top-level widget or
// a hosted widget). The messages they make are posted: run the message loop
// (DrainMessages) to see them handled.

enum class MouseButton { Left, Right, Middle };

struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

void MouseMove(HWND hWnd, POINT client, Modifiers modifiers = {});
void MousePress(HWND hWnd, POINT client, MouseButton button = MouseButton::Left, Modifiers modifiers = {});
void MouseRelease(HWND hWnd, POINT client, MouseButton button = MouseButton::Left, Modifiers modifiers = {});
// Press, release, the window system's double click, release.
void MouseDoubleClick(HWND hWnd, POINT client, MouseButton button = MouseButton::Left, Modifiers modifiers = {});
void Click(HWND hWnd, POINT client, MouseButton button = MouseButton::Left, Modifiers modifiers = {});
// A wheel turn (WHEEL_DELTA per notch, positive away from the user).
void Wheel(HWND hWnd, POINT client, int delta, Modifiers modifiers = {});
// The mouse leaves the window's top-level widget.
void MouseLeave(HWND hWnd);

// A drag that another program started, carrying text, as the window system
// hands it to this one: over the point (the target under it is entered or
// moved over), off the window, or dropped at the point. The drop action the
// program answered (DROPEFFECT bits; 0 refused); Leave answers 0.
enum class DragStep { Over, Leave, Drop };
unsigned long ForeignDrag(HWND hWnd, DragStep step, POINT client, const std::string& utf8Text, Modifiers modifiers = {});

// A key by virtual-key code, with the text a US keyboard makes; it goes to
// the focus window's widget (or the window's when nothing has the focus).
void KeyDown(HWND hWnd, int virtualKey, Modifiers modifiers = {}, bool autoRepeat = false);
void KeyUp(HWND hWnd, int virtualKey, Modifiers modifiers = {});
// Modifier keys down, the key down and up, modifier keys up.
void Key(HWND hWnd, int virtualKey, Modifiers modifiers = {});
// Text typed in: ASCII as keys, anything else as input-method text.
void TypeText(HWND hWnd, const std::string& utf8);

// ---------------------------------------------------------------------------
// A virtual X display (Xvfb) of its own, for a test that shows real windows.

class VirtualDisplay {
public:
    // Starts Xvfb and waits (bounded) until it is ready; see ok().
    explicit VirtualDisplay(int width = 1280, int height = 1024);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ok() const { return !m_name.empty(); }
    // ":N", for DISPLAY.
    const std::string& name() const { return m_name; }
    // Whether Xvfb is installed.
    static bool Available();

private:
    int m_pid = -1;
    std::string m_name;
};

}  // namespace tidemark::testing
