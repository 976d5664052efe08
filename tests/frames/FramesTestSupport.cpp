/*
 * Gives the frame tests one application object, a main MDI window with a scoped lifetime, and page
 * templates that last for the whole process. MainFrameScope brings the GUI up before it creates
 * its window, publishes that window as the application's main window, and undoes this in its
 * destructor. Messages left over are pumped at the end, so they do not run into the next test.
 */
#include "tests/frames/FramesTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "core/startup/RegisteredMessages.h"
#include "frames/FormulaLibrary.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PrivateProfile.h"
#include "tests/support/TempDir.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

namespace frames_test {

CWinApp& App()
{
    static testing_support::OwnProfileApp app("FramesTest");
    return app;
}

void EnsureGui()
{
    App();
    AfxWinInit();
}

void PumpPending() { testing_support::PumpPending(); }

BEGIN_MESSAGE_MAP(CTestMainFrame, CMDIFrameWnd)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
END_MESSAGE_MAP()

LRESULT CTestMainFrame::OnCommData(WPARAM wParam, LPARAM lParam)
{
    CMDIChildWnd* page = MDIGetActive();
    // Without an active page the event is answered with 0.
    return page ? page->SendMessage(RWM_PYM_COMM_DATA, wParam, lParam) : 0;
}

MainFrameScope::MainFrameScope(int cx, int cy)
{
    EnsureGui();
    m_frame = new CTestMainFrame;
    if (!m_frame->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW, CRect(0, 0, cx, cy))) {
        // After a failed creation get() returns null, which callers have to test before using the
        // arrow operator.
        delete m_frame;
        m_frame = nullptr;
        return;
    }
    App().m_pMainWnd = m_frame;
}

MainFrameScope::~MainFrameScope()
{
    // The formula library keeps the main window as its host; a page of this
    // window may have opened it.
    if (CFormulaLibrary::Get().IsBound())
        CFormulaLibrary::Get().closeCompile(0);
    if (m_frame && ::IsWindow(m_frame->m_hWnd))
        m_frame->DestroyWindow();
    App().m_pMainWnd = nullptr;
    PumpPending();
}

CQKMultiDocTemplate* ProcessTemplate(CRuntimeClass* frameClass, CRuntimeClass* viewClass)
{
    // Never destroyed: the templates stay reachable until the leak check at exit.
    static auto& templates = *new std::map<std::pair<CRuntimeClass*, CRuntimeClass*>, CQKMultiDocTemplate*>;
    // The lookup inserts a null pointer for a new pair, and the reference lets the assignment
    // below fill that same map entry.
    CQKMultiDocTemplate*& tmpl = templates[{frameClass, viewClass}];
    if (tmpl == nullptr)
        tmpl = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), frameClass, viewClass);
    return tmpl;
}

}  // namespace frames_test
