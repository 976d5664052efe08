/*
 * Runs a browser view in a frame window and checks what a user of the view sees: pages drawn,
 * links reported and cancelled, history, posted forms and typed keys. Pages come from temporary
 * files, from strings or from a local HTTP server. The view records navigations, completed
 * documents and titles, and the tests pump the message loop until those records reach the expected
 * state. Nearly all results arrive through that loop, so a wait has to stand between an action and
 * the check of its outcome.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "platform/base/BStr.h"
#include "platform/base/OleVariant.h"
#include "platform/testing/Window.h"
#include "tests/platform/web/WebTestSupport.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

using testing_support::HttpServer;
using testing_support::TempDir;
using web_test::BrowserFrame;

namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size is tested first: for a text shorter than the tail the unsigned difference would
    // wrap around and compare would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A quote page: a Chinese heading and a table whose cells sit at fixed places.
const char kQuotePage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>行情资讯</title>
<style>
 body { margin: 0; background: #ffffff; font-family: "AR PL UMing CN", serif; }
 h1 { position: absolute; left: 20px; top: 10px; margin: 0; font-size: 28px; color: #000000; }
 table { position: absolute; left: 20px; top: 80px; border-collapse: collapse; }
 td { width: 120px; height: 40px; border: 1px solid #000000; font-size: 16px; }
 .up { background: #e03020; color: #ffffff; }
 .down { background: #20a040; color: #ffffff; }
</style></head>
<body><h1>沪深行情 今日涨跌</h1>
<table><tr><td class="up">浦发银行 +2.15%</td><td class="down">万科A -1.08%</td></tr>
<tr><td>成交量</td><td>12,345手</td></tr></table></body></html>)";

TEST(HtmlView, ShowsALocalPageWithChineseTextAndATableInAFramesChildWindow)
{
    TempDir dir;
    const std::string path = dir.write("quote.htm", kQuotePage);
    BrowserFrame b;
    ASSERT_NE(b.view, nullptr) << "the view and its browser control were made";
    b.view->Navigate2(path.c_str());
    ASSERT_TRUE(b.WaitDocuments(1)) << "the page completed";
    ASSERT_FALSE(b.view->before.empty());
    // The navigation is reported with the path just as it was passed in, while the location below
    // is a full URL, of which only the end is compared.
    EXPECT_EQ(b.view->before.front().url, path) << "the first navigation is reported like every other";
    EXPECT_TRUE(EndsWith(std::string(b.view->GetLocationURL()), "/quote.htm")) << b.view->GetLocationURL();
    EXPECT_EQ(std::string(b.view->GetLocationName()), "行情资讯");
    EXPECT_FALSE(b.view->GetBusy());

    // The view's client area starts at the frame's client origin; the cells
    // are drawn once the engine has painted its first frame.
    const POINT upCell{20 + 60, 80 + 20};
    // The table starts at x 20 and a cell is 120 wide plus a 1 pixel shared border, so the second
    // cell begins about 121 further on. The points are 80,100 and 201,100, near the middle of the
    // two cells.
    const POINT downCell{20 + 121 + 60, 80 + 20};
    tidemark::testing::PixelGrid grid;
    // Set one second back so that the first turn of the loop grabs at once and does not wait out
    // the 50 ms.
    auto lastGrab = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const bool painted = b.WaitFor([&] {
        // A grab draws the whole page: look now and then, not at every turn of the loop.
        if (std::chrono::steady_clock::now() - lastGrab < std::chrono::milliseconds(50))
            return false;
        lastGrab = std::chrono::steady_clock::now();
        grid = tidemark::testing::GrabWindow(b.view->m_hWnd, true);
        // The probe sits 50 right of and 15 above the middle, at 130,85 for the first cell, to hit
        // plain background above the line of text.
        return grid.at(upCell.x + 50, upCell.y - 15) == RGB(0xe0, 0x30, 0x20) &&
               grid.at(downCell.x + 50, downCell.y - 15) == RGB(0x20, 0xa0, 0x40);
    });
    // Saved before the assertion, so a failed run leaves a picture to look at as well.
    tidemark::testing::SaveWindowPng(b.frame->m_hWnd, testing_support::PicturePath("quote-page.png"));
    ASSERT_TRUE(painted) << "the rising cell is red and the falling cell green in the grab";
    EXPECT_EQ(grid.at(5, 200), RGB(255, 255, 255)) << "the page background";
    // Text was drawn: dark pixels where the heading stands.
    int dark = 0;
    // The box is 240 by 40 pixels from the heading's corner at 20,10. Only pure black counts, so
    // the grey edges of smoothed letters are left out, and more than 50 of the 9600 pixels must
    // remain.
    for (int y = 10; y < 50; ++y)
        for (int x = 20; x < 260; ++x)
            dark += grid.at(x, y) == RGB(0, 0, 0) ? 1 : 0;
    EXPECT_GT(dark, 50) << "the Chinese heading is drawn";

    // The browser keeps to the view's client area when the view is sized.
    b.view->MoveWindow(0, 0, 300, 200);
    // The browser control is the view's child with the first pane id. Its client size must follow
    // the view's, whatever borders the view has.
    CRect control;
    ::GetClientRect(::GetDlgItem(b.view->m_hWnd, AFX_IDW_PANE_FIRST), &control);
    CRect view;
    b.view->GetClientRect(&view);
    EXPECT_EQ(control.Size(), view.Size());
}

// The Parts' own link words are caught in BeforeNavigate2: the URL and the
// posted data arrive, the navigation is cancelled and the page stays.
TEST(HtmlView, OwnLinksAreCancelledInBeforeNavigateWithTheirUrlAndPostedData)
{
    BrowserFrame b;
    ASSERT_NE(b.view, nullptr);
    // Matches the three kinds of link in the page: "app:" only at the start of the address, the
    // other two words anywhere in it.
    b.view->cancel = [](const web_test::CRecordingView::Navigation& n) {
        return n.url.rfind("app:", 0) == 0 || n.url.find("local:") != std::string::npos ||
               n.url.find("&Tech&") != std::string::npos;
    };
    ASSERT_TRUE(b.view->LoadFromString(R"(<html><head><meta charset="utf-8"></head><body>
<a id="tech" href="http://dummy/&Tech&600000&1101">技术分析</a>
<a id="local" href="local:主菜单">主菜单</a>
<form id="order" method="post" action="app:order">
 <input name="qty" value="100"><input name="name" value="浦发">
 <input type="submit" id="go" name="act" value="buy">
</form></body></html>)"));
    ASSERT_TRUE(b.WaitDocuments(1));
    const std::string page = std::string(b.view->GetLocationURL());

    IDispatch* disp = b.view->GetHtmlDocument();
    ASSERT_NE(disp, nullptr);
    IHTMLDocument3* doc = nullptr;
    ASSERT_EQ(disp->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc)), S_OK);
    // The document interface holds its own reference, so the dispatch pointer can go at once.
    disp->Release();
    // For each element to click, the address and the posted data that must be reported; an
    // ordinary link posts nothing.
    struct Case {
        const char* element;
        std::string url;
        std::string post;
    };
    const Case cases[] = {
        {"tech", "http://dummy/&Tech&600000&1101", ""},
        {"local", "local:主菜单", ""},
        {"go", "app:order", "qty=100&name=%E6%B5%A6%E5%8F%91&act=buy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // Taken before the click, as the navigation is reported later through the message loop;
        // the wait is for one entry more than this.
        const size_t seen = b.view->before.size();
        IHTMLElement* element = nullptr;
        ASSERT_EQ(doc->getElementById(_bstr_t(c.element).GetBSTR(), &element), S_OK);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->click(), S_OK);
        element->Release();
        ASSERT_TRUE(b.WaitFor([&] { return b.view->before.size() > seen; })) << "the link was reported";
        const auto& n = b.view->before.back();
        EXPECT_EQ(n.url, c.url);
        EXPECT_EQ(n.post, c.post);
        if (!c.post.empty()) {
            EXPECT_NE(n.headers.find("application/x-www-form-urlencoded"), std::string::npos);
        }
    }
    doc->Release();
    // Nothing else loaded: the page is the one shown before the clicks.
    EXPECT_EQ(b.view->documents.size(), 1u);
    EXPECT_EQ(std::string(b.view->GetLocationURL()), page);
}

TEST(HtmlView, GoesBackAndForward)
{
    TempDir dir;
    const std::string first = dir.write("first.htm", "<html><head><title>第一页</title></head><body>1</body></html>");
    const std::string second = dir.write("second.htm", "<html><head><title>第二页</title></head><body>2</body></html>");
    BrowserFrame b;
    ASSERT_NE(b.view, nullptr);
    // The page history is still empty, so the call must fail rather than do nothing silently.
    EXPECT_EQ(b.view->m_pBrowserApp->GoBack(), E_FAIL) << "no history yet";
    b.view->Navigate2(first.c_str());
    ASSERT_TRUE(b.WaitDocuments(1));
    b.view->Navigate2(second.c_str());
    ASSERT_TRUE(b.WaitDocuments(2));
    EXPECT_EQ(b.view->m_pBrowserApp->GoForward(), E_FAIL) << "nothing ahead";

    b.view->GoBack();
    // The count is of completed pages, not of history entries: coming back to the first page is
    // the third completion and going forward is the fourth.
    ASSERT_TRUE(b.WaitDocuments(3));
    EXPECT_TRUE(EndsWith(std::string(b.view->GetLocationURL()), "/first.htm"));
    EXPECT_EQ(std::string(b.view->GetLocationName()), "第一页");
    EXPECT_TRUE(EndsWith(b.view->before.back().url, "/first.htm")) << "going back is a navigation too";

    b.view->GoForward();
    ASSERT_TRUE(b.WaitDocuments(4));
    EXPECT_TRUE(EndsWith(std::string(b.view->GetLocationURL()), "/second.htm"));
    EXPECT_EQ(std::string(b.view->GetLocationName()), "第二页");
}

TEST(HtmlView, PostsFormDataThatIsNotCancelled)
{
    // Any request gets the same answer, whatever its path, so the test sorts out the POST
    // afterwards.
    HttpServer server([](const std::string&) { return HttpServer::Reply(200, "<html><body>已收到</body></html>"); });
    BrowserFrame b;
    ASSERT_NE(b.view, nullptr);
    const std::string html = "<html><body><form id=f method=post action='" + server.url("/order") +
                             "'><input name=code value=600000></form></body></html>";
    ASSERT_TRUE(b.view->LoadFromString(html.c_str()));
    ASSERT_TRUE(b.WaitDocuments(1));
    IDispatch* disp = b.view->GetHtmlDocument();
    ASSERT_NE(disp, nullptr);
    IHTMLDocument2* doc = nullptr;
    ASSERT_EQ(disp->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&doc)), S_OK);
    disp->Release();
    // A form submitted by script still goes through the page's submit
    // path when it is requested that way.
    IHTMLElement* body = nullptr;
    ASSERT_EQ(doc->get_body(&body), S_OK);
    // The form has no button of its own. This one is added at the end of the body, outside the
    // form, and tied to it by its form attribute; a button without a type submits.
    EXPECT_EQ(body->insertAdjacentHTML(_bstr_t("beforeEnd").GetBSTR(),
                                       _bstr_t("<button id=send form=f>送</button>").GetBSTR()),
              S_OK);
    body->Release();
    IHTMLDocument3* doc3 = nullptr;
    ASSERT_EQ(doc->QueryInterface(IID_IHTMLDocument3, reinterpret_cast<void**>(&doc3)), S_OK);
    IHTMLElement* send = nullptr;
    ASSERT_EQ(doc3->getElementById(_bstr_t("send").GetBSTR(), &send), S_OK);
    ASSERT_NE(send, nullptr);
    send->click();
    send->Release();
    doc3->Release();
    doc->Release();

    ASSERT_TRUE(b.WaitDocuments(2)) << "the answer page completed";
    std::vector<std::string> posts;
    // The browser may also ask for other things, such as an icon, so only POST requests are
    // counted. Exactly one means the form was not sent twice.
    for (const std::string& r : server.requests())
        if (r.rfind("POST ", 0) == 0)
            posts.push_back(r);
    ASSERT_EQ(posts.size(), 1u);
    const std::string request = posts.front();
    EXPECT_EQ(request.rfind("POST /order ", 0), 0u) << request;
    // The blank line ends the headers, so this pins the whole body to code=600000 with nothing
    // after it.
    EXPECT_TRUE(EndsWith(request, "\r\n\r\ncode=600000")) << request;
    EXPECT_EQ(b.view->before.back().post, "code=600000");
}

}  // namespace

namespace {

// What the browser's window procedure saw of the typing.
std::string g_chars;
// The control's procedure from before the test put its own in front; RecordChars hands messages on
// to it.
WNDPROC g_browserProc = nullptr;
LRESULT RecordChars(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Keeps one byte per character, which is enough for the digits typed here.
    if (message == WM_CHAR)
        g_chars += static_cast<char>(wParam);
    // Passed on for every message, since the control would otherwise stop working and the page
    // would get no keys.
    return ::CallWindowProcA(g_browserProc, hWnd, message, wParam, lParam);
}

// Keys go the way of every child window's keys (through the message loop,
// as WM_KEYDOWN and WM_CHAR to the control's window) and then into the page.
TEST(HtmlView, TypedTextReachesThePageThroughTheMessageLoop)
{
    BrowserFrame b;
    ASSERT_NE(b.view, nullptr);
    // The page copies its field into the title on each input, so the recorded titles show what
    // really reached the page.
    ASSERT_TRUE(b.view->LoadFromString(
        "<html><body><input id=code autofocus oninput='document.title = this.value'></body></html>"));
    ASSERT_TRUE(b.WaitDocuments(1));
    b.view->SetFocus();
    HWND control = ::GetDlgItem(b.view->m_hWnd, AFX_IDW_PANE_FIRST);
    ASSERT_EQ(::GetFocus(), control) << "the view hands the focus to its browser";
    // The record is global, so it is cleared before the new procedure is installed.
    g_chars.clear();
    g_browserProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordChars)));
    tidemark::testing::TypeText(control, "600000");
    // Titles may pass through "6", "60" and so on, so the wait looks at the latest one until the
    // whole text is there.
    ASSERT_TRUE(b.WaitFor([&] { return !b.view->titles.empty() && b.view->titles.back() == "600000"; }))
        << (b.view->titles.empty() ? std::string("no title") : b.view->titles.back());
    EXPECT_EQ(g_chars, "600000") << "each character came by as WM_CHAR first";
}

}  // namespace
