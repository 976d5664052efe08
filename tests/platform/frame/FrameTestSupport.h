#pragma once
// Helpers for the frame tests: the application object, the GUI, bounded
// message pumping, and a few small frame, view and document classes.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/frame/Frame.h"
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

}  // namespace frame_test
