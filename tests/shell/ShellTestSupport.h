#pragma once
// The program's application object and main frame inside a test process:
// one application object per process, a main frame made per test.

#include <string>

#include "shell/MainFrame.h"
#include "shell/TidemarkApp.h"

namespace shell_test {

// The application object, made once, with the GUI layer up and the
// profile pointed at the test data root's settings folder.
CTidemarkApp& App();

// A main frame loaded from its resources as start-up loads it, made the
// main window, shown; null (and a failure) when it could not be made.
CMainFrame* MakeMainFrame();
// Destroys the frame (when still there) and forgets the main window.
void DestroyMainFrame(CMainFrame* frame);

// The file's whole text; empty when it cannot be read. Paths may be the
// program's own (backslashes, any case).
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// The bytes of a 4 x 4 24-bit bitmap file of one colour (0x00BBGGRR).
std::string SolidBitmapFile(unsigned long color);

}  // namespace shell_test
