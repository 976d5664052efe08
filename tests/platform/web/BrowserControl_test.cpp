#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/BStr.h"
#include "platform/base/OleVariant.h"
#include "tests/platform/web/WebTestSupport.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TempDir.h"

using testing_support::HttpServer;
using testing_support::TempDir;
using web_test::BrowserFrame;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Each bad address is reported with NavigateError (and, once the engine gave
// up, DocumentComplete); the control goes on to show the next page.
TEST(BrowserControl, PagesThatCannotLoadAreReportedAsErrors)
{
    HttpServer closing([](const std::string&) { return std::string(); });
    HttpServer good([](const std::string&) { return HttpServer::Reply(200, "<html><body>正常</body></html>"); });
    struct Case {
        const char* name;
        std::string url;
        DWORD status;  // 0: any failure code
        bool completes;
    };
    const Case cases[] = {
        {"refused connection", "http://127.0.0.1:" + std::to_string(testing_support::ClosedPort()) + "/",
         static_cast<DWORD>(INET_E_CANNOT_CONNECT), true},
        {"server closes the connection", closing.url("/page.htm"), 0, true},
        {"malformed address", "http://[::1/", static_cast<DWORD>(INET_E_INVALID_URL), false},
    };
    BrowserFrame b;
    ASSERT_NE(b.view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t errors = b.view->errors.size();
        const size_t documents = b.view->documents.size();
        b.view->Navigate2(c.url.c_str());
        ASSERT_TRUE(b.WaitFor([&] { return b.view->errors.size() > errors; })) << "NavigateError came";
        if (c.status) {
            EXPECT_EQ(b.view->errors.back().second, c.status);
        } else {
            EXPECT_NE(b.view->errors.back().second, 0u);
        }
        if (c.completes) {
            EXPECT_TRUE(b.WaitDocuments(documents + 1)) << "DocumentComplete follows the error";
        }
    }
    const size_t documents = b.view->documents.size();
    b.view->Navigate2(good.url("/").c_str());
    ASSERT_TRUE(b.WaitDocuments(documents + 1));
    EXPECT_EQ(b.view->errors.size(), std::size(cases)) << "the good page has no error";
    EXPECT_EQ(std::string(b.view->GetLocationURL()), good.url("/"));
}

TEST(BrowserControl, ZoomSaveAsAndPrintThroughExecWB)
{
    TempDir dir;
    BrowserFrame b;
    ASSERT_NE(b.view, nullptr);
    ASSERT_TRUE(b.view->LoadFromString(R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head>
<body><p id="n">公告正文</p><script>document.getElementById('n').title = '已读';</script></body></html>)"));
    ASSERT_TRUE(b.WaitDocuments(1));
    IWebBrowser2* browser = b.view->m_pBrowserApp;

    COleVariant level;
    EXPECT_EQ(browser->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &level), S_OK);
    EXPECT_EQ(level.lVal, 2) << "normal size";
    COleVariant largest(4L);
    EXPECT_EQ(browser->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &largest, &level), S_OK);
    EXPECT_EQ(level.lVal, 4);
    COleVariant percent;
    EXPECT_EQ(browser->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &percent), S_OK);
    EXPECT_EQ(percent.lVal, 150);
    COleVariant tooLarge(7L);
    EXPECT_EQ(browser->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &tooLarge, nullptr), E_INVALIDARG);

    // Save as: the page as scripts left it.
    const std::string saved = (dir / "page.htm").string();
    COleVariant savePath(saved.c_str());
    ASSERT_EQ(browser->ExecWB(OLECMDID_SAVEAS, OLECMDEXECOPT_DONTPROMPTUSER, &savePath, nullptr), S_OK);
    const std::string html = ReadFile(saved);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << html;
    EXPECT_NE(html.find(R"(<p id="n" title="已读">公告正文</p>)"), std::string::npos) << html;

    const std::string pdf = (dir / "page.pdf").string();
    COleVariant printPath(pdf.c_str());
    ASSERT_EQ(browser->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_DONTPROMPTUSER, &printPath, nullptr), S_OK);
    EXPECT_EQ(ReadFile(pdf).rfind("%PDF", 0), 0u) << "a PDF file";

    EXPECT_EQ(browser->ExecWB(OLECMDID_PROPERTIES, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr),
              OLECMDERR_E_NOTSUPPORTED);
    COleVariant noFolder("/nonexistent-folder/x.htm");
    EXPECT_EQ(browser->ExecWB(OLECMDID_SAVEAS, OLECMDEXECOPT_DONTPROMPTUSER, &noFolder, nullptr), STG_E_ACCESSDENIED);
}

// A page asking for a new window: NewWindow2, then the page opens in this
// control unless the handler cancelled it.
TEST(BrowserControl, NewWindowRequestsOpenHereUnlessCancelled)
{
    TempDir dir;
    dir.write("second.htm", "<html><body>second</body></html>");
    dir.write("third.htm", "<html><body>third</body></html>");
    const std::string first = dir.write(
        "first.htm", "<html><body><a id=pop target=_blank href=second.htm>pop</a><a id=on href=third.htm>on</a></body></html>");
    BrowserFrame b;
    ASSERT_NE(b.view, nullptr);
    auto click = [&](const char* id) {
        IDispatch* disp = b.view->GetHtmlDocument();
        ASSERT_NE(disp, nullptr);
        IHTMLDocument3* doc = nullptr;
        ASSERT_EQ(disp->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc)), S_OK);
        disp->Release();
        IHTMLElement* link = nullptr;
        ASSERT_EQ(doc->getElementById(_bstr_t(id).GetBSTR(), &link), S_OK);
        ASSERT_NE(link, nullptr);
        link->click();
        link->Release();
        doc->Release();
    };
    b.view->Navigate2(first.c_str());
    ASSERT_TRUE(b.WaitDocuments(1));
    click("pop");
    ASSERT_TRUE(b.WaitDocuments(2));
    EXPECT_EQ(b.view->newWindows, 1);
    EXPECT_TRUE(EndsWith(std::string(b.view->GetLocationURL()), "/second.htm"));

    b.view->GoBack();
    ASSERT_TRUE(b.WaitDocuments(3));
    b.view->cancelNewWindow = true;
    click("pop");
    ASSERT_TRUE(b.WaitFor([&] { return b.view->newWindows == 2; }));
    click("on");  // a later navigation shows whether the cancelled one went anywhere
    ASSERT_TRUE(b.WaitDocuments(4));
    EXPECT_TRUE(EndsWith(b.view->documents.back(), "/third.htm"));
    int seconds = 0;
    for (const auto& n : b.view->before)
        seconds += EndsWith(n.url, "/second.htm") ? 1 : 0;
    EXPECT_EQ(seconds, 1) << "the cancelled window never navigated";
}

// A handler may close the window the browser lives in while the browser
// reports to it; the browser comes back from that without touching what is gone.
TEST(BrowserControl, AHandlerThatClosesTheWindowDuringBeforeNavigateEndsThatNavigation)
{
    BrowserFrame b;
    ASSERT_NE(b.view, nullptr);
    CFrameWnd* frame = b.frame;
    const HWND frameWnd = frame->m_hWnd;
    b.view->cancel = [frame](const web_test::CRecordingView::Navigation&) {
        frame->DestroyWindow();  // the view, and the last reference to the browser, go with it
        return false;
    };
    CHtmlView* view = b.view;
    b.view = nullptr;
    b.frame = nullptr;
    view->Navigate2("about:blank");
    EXPECT_FALSE(::IsWindow(frameWnd));
}

// Someone keeping the browser past its window gets errors, not a crash.
TEST(BrowserControl, ABrowserKeptPastItsWindowAnswersDisconnected)
{
    IWebBrowser2* kept = nullptr;
    {
        BrowserFrame b;
        ASSERT_NE(b.view, nullptr);
        kept = b.view->m_pBrowserApp;
        kept->AddRef();
    }
    COleVariant url("about:blank");
    EXPECT_EQ(kept->Navigate2(&url, nullptr, nullptr, nullptr, nullptr), RPC_E_DISCONNECTED);
    IDispatch* doc = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(kept->get_Document(&doc), RPC_E_DISCONNECTED);
    EXPECT_EQ(doc, nullptr);
    kept->Release();
}

// A host that sets the offline property reads it back, and pages still load.
TEST(BrowserControl, AnOfflineBrowserKeepsThePropertyAndStillLoadsPages)
{
    HttpServer site([](const std::string&) { return HttpServer::Reply(200, "<html><title>在线</title></html>"); });
    BrowserFrame b;
    ASSERT_NE(b.view, nullptr);
    EXPECT_FALSE(b.view->GetOffline());
    b.view->SetOffline(TRUE);
    EXPECT_TRUE(b.view->GetOffline());
    b.view->Navigate2(site.url("/").c_str());
    ASSERT_TRUE(b.WaitDocuments(1));
    EXPECT_TRUE(b.WaitFor([&] { return !b.view->titles.empty() && b.view->titles.back() == "在线"; }));
}

// Where the page's focus stands decides whether typing belongs to the page:
// each page focuses one element as it loads, then names itself "done". The
// kinds alternate, so that an answer stuck on either side fails.
TEST(BrowserControl, KnowsWhenThePagesFocusTakesTypedText)
{
    struct Case {
        const char* element;
        bool takesText;
    } cases[] = {
        {"<input id='f'>", true},
        {"<a id='f' href='#'>link</a>", false},
        {"<input id='f' type='password'>", true},
        {"<button id='f'>ok</button>", false},
        {"<textarea id='f'></textarea>", true},
        {"<p>nothing focused</p><i id='f'></i>", false},
        {"<div id='f' contenteditable='true'>x</div>", true},
    };
    BrowserFrame b;
    ASSERT_NE(b.view, nullptr);
    ::SetFocus(b.view->m_wndBrowser.m_hWnd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        b.view->titles.clear();
        const std::string page = std::string("<html><body>") + c.element +
                                 "<script>document.getElementById('f').focus(); document.title = 'done';</script>"
                                 "</body></html>";
        ASSERT_TRUE(b.view->LoadFromString(page.c_str()));
        ASSERT_TRUE(b.WaitFor([&] { return !b.view->titles.empty() && b.view->titles.back() == "done"; }));
        EXPECT_TRUE(b.WaitFor([&] { return tidemark::web::IsTextFieldFocused(b.view->m_pBrowserApp) == c.takesText; }));
    }
    EXPECT_FALSE(tidemark::web::IsTextFieldFocused(nullptr));
}

}  // namespace

// A local file whose name the engine does not know as a page is shown as a
// page when it holds HTML (the notice window keeps its pages so), and as it
// is otherwise.
TEST(BrowserControl, ALocalFileOfUnknownKindIsShownAsAPageWhenItHoldsHtml)
{
    TempDir folder;
    const std::string page = folder.str() + "/Notice.cfg";
    {
        std::ofstream out(page, std::ios::binary);
        out << "\xEF\xBB\xBF<html><head><title>盘后公告</title></head><body>今日盘后数据已更新</body></html>";
    }
    BrowserFrame b;
    ASSERT_NE(b.view, nullptr);
    b.view->Navigate2(page.c_str());
    EXPECT_TRUE(b.WaitFor([&] { return !b.view->titles.empty() && b.view->titles.back() == "盘后公告"; }))
        << "last title: " << (b.view->titles.empty() ? std::string("none") : b.view->titles.back());
    EXPECT_TRUE(b.view->errors.empty());
}
