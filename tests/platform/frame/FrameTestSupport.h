#pragma once
// Helpers for the frame tests: the application object, the GUI, bounded
// message pumping, and a few small frame, view and document classes.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/frame/Frame.h"
#include "platform/testing/Pixels.h"
#include "platform/window/Window.h"
#include "tests/support/MessageLoop.h"

namespace frame_test {

using namespace std::chrono_literals;

// The test program's application object (its main window is what the test
// sets); the GUI is made on first use.
CWinApp& App();
void EnsureGui();

using testing_support::PumpUntil;
// Handles what is queued now (posted messages, paints, timers due).
void PumpPending();

// A top-level MDI frame of the given client size, not shown.
CMDIFrameWnd* MakeMdiFrame(int cx = 800, int cy = 600, HMENU menu = nullptr);

// Idle-time command updates of a frame and its bars, as the loop does them.
void RunIdleUpdate(CWnd* frame);

// A popup menu bar with one popup "File" holding the commands.
HMENU MakeMenu(const char* popupText, const std::vector<std::pair<UINT, const char*>>& items);

// The kit frame's clock pane and resizable bars.
inline constexpr UINT kClockPane = 59142;
inline constexpr UINT kInfoBar = 0xE810;
inline constexpr UINT kTreeBar = 0xE811;

// An MDI frame with the kit's bars: a menu bar and a tool bar docked at the
// top, resizable bars docked left and at the bottom, a status bar with a
// clock. Build makes it the application's main window.
class CKitFrame : public CMDIFrameWnd {
public:
    CExtMenuControlBar menuBar;
    CExtToolControlBar toolBar;
    CExtControlBar infoBar;
    CExtControlBar treeBar;
    CStatusBar status;
    CWnd infoContent;

    BOOL Build(HMENU menu);
};

// The kit frame with a menu, two pages in its MDI area, shown and painted;
// null (and a test failure) when it could not be made. The window owns it:
// DestroyWindow it.
CKitFrame* ShowFullMdiFrame();

// Checks a grab of the whole full frame: the bars are painted in their
// places with their texts and pictures, and the MDI area shows.
void CheckFullFrameGrab(CKitFrame& frame, const tidemark::testing::PixelGrid& picture);

}  // namespace frame_test
