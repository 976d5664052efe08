#include "tests/platform/web/WebTestSupport.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "platform/window/WinApp.h"
#include "tests/support/MessageLoop.h"

namespace web_test {

namespace {

// The engine refuses to start its sandbox as root; this program runs the
// tests as whoever starts it, so it turns the sandbox off only for root,
// before the engine reads its settings.
const bool g_sandboxDecided = [] {
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    // Software drawing: the test machines have no graphics device.
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    return true;
}();

class CWebTestApp : public CWinApp {
public:
    CWebTestApp() : CWinApp("WebTest") {}
};

CWinApp& App()
{
    static CWebTestApp app;
    return app;
}

// Generous: the engine is slow to start on a loaded machine.
constexpr auto kPageBound = std::chrono::seconds(60);

}  // namespace

void EnsureGui()
{
    App();
    AfxWinInit();
    tidemark::web::SetScriptTimeout(60000);  // bounded, but patient with a loaded machine
}

void CRecordingView::OnBeforeNavigate2(LPCSTR lpszURL, DWORD, LPCSTR lpszTargetFrameName, CByteArray& baPostedData,
                                       LPCSTR lpszHeaders, BOOL* pbCancel)
{
    Navigation n;
    n.url = lpszURL;
    n.post.assign(reinterpret_cast<const char*>(baPostedData.GetData()), static_cast<size_t>(baPostedData.GetSize()));
    n.headers = lpszHeaders;
    n.frame = lpszTargetFrameName;
    before.push_back(n);
    // A copy: the decision may close the window, and this view with it.
    const auto decide = cancel;
    *pbCancel = decide && decide(n) ? TRUE : FALSE;
}

BrowserFrame::BrowserFrame(int cx, int cy)
{
    EnsureGui();
    frame = new CFrameWnd;
    if (!frame->Create(nullptr, "网页", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, cx, cy), nullptr, nullptr)) {
        frame = nullptr;  // a frame that failed deleted itself
        return;
    }
    CRect client;
    frame->GetClientRect(&client);
    view = new CRecordingView;
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, frame, AFX_IDW_PANE_FIRST))
        view = nullptr;  // a view that failed to make its window deleted itself
}

BrowserFrame::~BrowserFrame()
{
    if (frame && ::IsWindow(frame->m_hWnd))
        frame->DestroyWindow();  // the view and the frame delete themselves
    testing_support::DrainQueue();
}

bool BrowserFrame::WaitForCondition(const std::function<bool()>& done)
{
    return testing_support::PumpUntil(done, std::chrono::duration_cast<std::chrono::milliseconds>(kPageBound));
}

bool BrowserFrame::WaitDocuments(size_t count)
{
    return WaitFor([&] { return view && view->documents.size() >= count; });
}

}  // namespace web_test
