#pragma once
// Helpers for the page framework's tests: the application object and GUI,
// a main MDI frame as the program's main window, bounded message pumping,
// and file helpers for the page folder.

#include <string>

#include "platform/frame/Frame.h"
#include "platform/window/Window.h"

namespace pages_test {

CWinApp& App();
void EnsureGui();
// Handles what is queued now (posted messages, paints, timers due).
void PumpPending();

// A top-level MDI frame made the application's main window; destroyed (and
// the main window cleared) by the object's end.
class MainFrameScope {
public:
    explicit MainFrameScope(int cx = 800, int cy = 600);
    ~MainFrameScope();
    MainFrameScope(const MainFrameScope&) = delete;
    MainFrameScope& operator=(const MainFrameScope&) = delete;
    CMDIFrameWnd* operator->() const { return m_frame; }
    CMDIFrameWnd* get() const { return m_frame; }

private:
    CMDIFrameWnd* m_frame = nullptr;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The run log's text (empty when there is none).
std::string RunLogText();

}  // namespace pages_test
