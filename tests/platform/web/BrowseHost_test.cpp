/*
 * Checks that a browser control hosted in a window between itself and the view still lets the view
 * decide on navigations. The control fires BeforeNavigate2 into the host window's sink, which
 * copies the posted bytes out of the event and calls the view that is its parent. The view's
 * answer travels back through the same Cancel pointer. The test loads a form, submits it to an
 * app: address and expects the event to arrive with its data while no second document loads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/base/BStr.h"
#include "platform/web/HtmlView.h"
#include "tests/platform/web/WebTestSupport.h"

namespace {

// The shape the page views use: the control lives in a window object of
// their own whose event sink takes BeforeNavigate2, unpacks it and hands it
// to the view.
class CBrowseHostWnd : public CWnd {
    DECLARE_DYNCREATE(CBrowseHostWnd)
public:
    int seen = 0;
    std::string post;

protected:
    // The parameters follow the VTS list in the event map, in the same order.
    void OnBeforeNavigate2(LPDISPATCH, VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                           VARIANT* Headers, BOOL* Cancel)
    {
        ++seen;
        CByteArray bytes;
        if (PostData && (PostData->vt & VT_ARRAY)) {
            // Starting at -1 gives a size of 0 if the bound cannot be read. The bound is the last
            // index, so the 11 bytes of "code=600000" give high = 10 and a size of 11.
            LONG high = -1;
            SafeArrayGetUBound(PostData->parray, 1, &high);
            void* data = nullptr;
            SafeArrayAccessData(PostData->parray, &data);
            bytes.SetSize(high + 1);
            std::memcpy(bytes.GetData(), data, static_cast<size_t>(high + 1));
            SafeArrayUnaccessData(PostData->parray);
        }
        // Overwritten by each event, so a navigation without post data leaves it empty.
        post.assign(reinterpret_cast<const char*>(bytes.GetData()), static_cast<size_t>(bytes.GetSize()));
        // Cancel is handed on as it came, so what the view writes there is what the control reads.
        if (auto* view = dynamic_cast<CHtmlView*>(GetParent()))
            view->OnBeforeNavigate2(_bstr_t(*URL), static_cast<DWORD>(Flags->lVal), _bstr_t(*TargetFrameName), bytes,
                                    _bstr_t(*Headers), Cancel);
    }
    DECLARE_EVENTSINK_MAP()
};
// The sink is matched by control id: the id here has to be the one given to CreateControl, or the
// handler is not called.
IMPLEMENT_DYNCREATE(CBrowseHostWnd, CWnd)
BEGIN_EVENTSINK_MAP(CBrowseHostWnd, CWnd)
    ON_EVENT(CBrowseHostWnd, AFX_IDW_PANE_FIRST, DISPID_BEFORENAVIGATE2, OnBeforeNavigate2,
             VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
END_EVENTSINK_MAP()

class CHostedView : public web_test::CRecordingView {
public:
    // A plain pointer for the test to read; m_host owns the window.
    CBrowseHostWnd* host = nullptr;

    // Calls CView::Create directly and passes over CHtmlView's own, which would make a second
    // browser control in the view.
    BOOL Create(LPCSTR, LPCSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                CCreateContext* pContext = nullptr) override
    {
        if (!CView::Create(nullptr, nullptr, dwStyle, rect, pParentWnd, nID, pContext))
            return FALSE;
        CRect client;
        GetClientRect(&client);
        m_host.reset(new CBrowseHostWnd);
        host = m_host.get();
        if (!host->CreateControl(CLSID_WebBrowser, nullptr, WS_CHILD | WS_VISIBLE, client, this, AFX_IDW_PANE_FIRST))
            return FALSE;
        // Fills the base class's browser pointer, so that the inherited calls such as
        // LoadFromString drive the hosted control.
        return SUCCEEDED(host->GetControlUnknown()->QueryInterface(IID_IWebBrowser2,
                                                                  reinterpret_cast<void**>(&m_pBrowserApp)));
    }

private:
    std::unique_ptr<CBrowseHostWnd> m_host;
};

TEST(BrowseHost, TheHostWindowsSinkTakesTheEventAndTheViewsAnswerCancels)
{
    web_test::EnsureGui();
    // Frame and view are not deleted here: MFC frees both when their windows are destroyed, so
    // neither may be used after DestroyWindow.
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "网页", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, nullptr));
    auto* view = new CHostedView;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 380, 260), frame, AFX_IDW_PANE_FIRST));
    // A match at position 0 means the address starts with "app:"; "app:buy" is cancelled, and the
    // page's first load is not.
    view->cancel = [](const web_test::CRecordingView::Navigation& n) { return n.url.rfind("app:", 0) == 0; };

    // The submit button has no name and adds nothing to the body, which leaves "code=600000".
    ASSERT_TRUE(view->LoadFromString("<html><body><form id=f method=post action='app:buy'>"
                                     "<input name=code value=600000><input type=submit id=go></form></body></html>"));
    web_test::BrowserFrame::WaitForCondition([&] { return view->documents.size() == 1; });
    ASSERT_EQ(view->documents.size(), 1u);
    EXPECT_EQ(view->host->seen, 1) << "the first navigation came through the host's sink";
    ASSERT_EQ(view->before.size(), 1u) << "and only through it: the view's own sink did not run as well";

    IDispatch* disp = view->GetHtmlDocument();
    ASSERT_NE(disp, nullptr);
    IHTMLDocument3* doc = nullptr;
    ASSERT_EQ(disp->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc)), S_OK);
    disp->Release();
    IHTMLElement* go = nullptr;
    ASSERT_EQ(doc->getElementById(_bstr_t("go").GetBSTR(), &go), S_OK);
    go->click();
    go->Release();
    doc->Release();
    web_test::BrowserFrame::WaitForCondition([&] { return view->host->seen == 2; });
    EXPECT_EQ(view->host->seen, 2);
    EXPECT_EQ(view->host->post, "code=600000") << "the posted bytes arrive in the event's array";
    EXPECT_EQ(view->before.back().url, "app:buy");
    EXPECT_EQ(view->documents.size(), 1u) << "cancelled: nothing else loaded";
    frame->DestroyWindow();
}

}  // namespace
