#pragma once
// The page-frame tests' program around the frames: the application object,
// a main MDI window that passes data events on to the active page as the
// program's main window does, and bounded message pumping.

#include "platform/frame/Frame.h"
#include "platform/window/Window.h"

class CQKMultiDocTemplate;

namespace frames_test {

CWinApp& App();
void EnsureGui();
void PumpPending();

// The program's main window as the frames see it: "PYM Comm Data" goes on
// to the active MDI child.
class CTestMainFrame : public CMDIFrameWnd {
public:
    LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// A main window made the application's; destroyed (and the main window
// cleared) by the object's end.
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

// One page template per frame and view class for the whole process, as the
// program keeps its registered templates: a template made per page would be
// lost with it.
CQKMultiDocTemplate* ProcessTemplate(CRuntimeClass* frameClass, CRuntimeClass* viewClass);

}  // namespace frames_test
