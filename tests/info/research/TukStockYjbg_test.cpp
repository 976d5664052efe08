// 个股研究报告 as the page frame's notification 111 opens it: the stocks
// (at most the user's limit) go to the research server, the report list
// becomes the page in the settings folder and the window closes; a list
// without reports, a missing server and a stop asked leave no page.

#include "info/research/TukStockYjbg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "frames/FrameNotifyHooks.h"
#include "info/InfoServiceUser.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/info/InfoTestApp.h"
#include "tests/support/HttpServer.h"

namespace {

using namespace std::chrono_literals;
using testing_support::HttpServer;

// The page's building blocks, each between its name in brackets and [END]. The @@@ marks are the
// places filled in: cells go into a row, rows into the table and the table into the page.
constexpr const char* kStyle =
    "[HTML_BODY]<html><title>@@@TITLE@@@</title>@@@CODE@@@</html>[END]"
    "[BODY_TABLE]<table>@@@CODE@@@</table>[END]"
    "[TABLE_TR]<tr class=\"@@@CLASS@@@\">@@@CODE@@@</tr>[END]"
    "[TABLE_TITLETD]<th>@@@CODE@@@</th>[END]"
    "[TABLE_CODETD]<td>@@@CODE@@@</td>[END]"
    "[TABLE_HREFTD]<td><a href=\"@@@HREFADDRESS@@@\">@@@CODE@@@</a></td>[END]";
// One heading line and one report. The WJ value 7001 comes back as wjs=7001 in the link of the
// finished page.
constexpr const char* kList = "WJ,BT,BBRQ,CODE,JC\r\n7001,年报点评,20240301,600000,浦发银行\r\n";

// The program's paths are turned into the system's own form before the standard library's streams
// and file functions use them.
std::string Native(const CString& path) { return ToNativePath(path.GetString()); }

// A file that can't be opened gives an empty string, so a missing page shows up as text not found.
std::string ReadFile(const CString& path)
{
    std::ifstream in(Native(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The codes differ while the first value passed to Set is the same for all, so a test has to vary
// nothing but the code.
ResearchSearchRecord Stocks(std::initializer_list<const char*> codes)
{
    ResearchSearchRecord record;
    for (const char* code : codes) {
        StockCode stock;
        stock.Set(0x1101, code);
        record.stocks.push_back(stock);
    }
    return record;
}

// Drives the search through the hook the page frame uses. The window may close itself at any time
// while messages are pumped, so it is looked up again where a test can't be sure of it.
class ResearchReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        settings = GetFolderPath(FOLDER_SETTING);
        page = settings + "SearChHtml.html";
        // Removes the page of an earlier run; a page found later was then written by this test. A
        // file that isn't there is no error for remove.
        std::filesystem::remove(Native(page));
        // The stream is a temporary and closes at the end of the statement, so the style is
        // complete on disk before a search reads it.
        std::ofstream(Native(settings + "Style_HTML.dat"), std::ios::binary) << kStyle;
        InstallResearchReportWindow();
        GetInfoServiceUser().researchStockLimit = 0;
        // With 0 here the request asks for topcount=20, as the first test expects.
        GetInfoServiceUser().researchTopCount = 0;
    }
    void TearDown() override
    {
        // With these arguments the call hands back the open window, or null when there is none.
        // The loop ends only once StopAndClose has made the window unknown to it.
        while (CTukStockYjbg* open = CreateYjbgWindow(nullptr, FALSE))
            open->StopAndClose();
        tidemark::testing::DrainMessages();
        // The test's server is gone by now, so its address must not stay behind for a later
        // search.
        GetInfoServiceUser().researchServer.Empty();
    }
    // The page frame's notification 111 with the stocks.
    void Search(const ResearchSearchRecord& record)
    {
        // A fatal check leaves only this function, not the test, which is why the callers wrap
        // Search in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(GetFrameNotifyHooks().showResearchReports);
        GetFrameNotifyHooks().showResearchReports(const_cast<ResearchSearchRecord*>(&record));
        // Null if no window is open once the hook has returned; the tests check this before they
        // use it.
        window = CreateYjbgWindow(nullptr, FALSE);
    }
    // Pumps messages while it waits, since the window needs them to get on with its work. It gives
    // up after 60 seconds and asks the condition once more, so one that came true in the last
    // round still counts.
    template <typename Condition>
    bool WaitFor(Condition done)
    {
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (!done() && std::chrono::steady_clock::now() < until)
            tidemark::testing::DrainMessages(50ms);
        return done();
    }
    // Gives an empty text when the window is closed, so it can stand in a wait condition or a
    // failure message at any point.
    CString Status() const
    {
        CString text;
        if (CTukStockYjbg* open = CreateYjbgWindow(nullptr, FALSE))
            open->GetDlgItemText(IDC_RESEARCH_STATUS, text);
        return text;
    }
    CString settings;
    CString page;
    CTukStockYjbg* window = nullptr;
};

}  // namespace

TEST_F(ResearchReportsTest, TheStocksReportsBecomeThePageAndTheWindowCloses)
{
    HttpServer server([](const std::string&) { return HttpServer::Reply(200, kList, "", "text/plain"); });
    GetInfoServiceUser().researchServer = ("http://127.0.0.1:" + std::to_string(server.port())).c_str();
    // Three stocks are searched with a limit of 2, so the third, 600036, must be dropped.
    GetInfoServiceUser().researchStockLimit = 2;
    ASSERT_NO_FATAL_FAILURE(Search(Stocks({"600000", "000001", "600036"})));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Codes(), "600000,000001,") << "cut to the user's limit";
    // From here on the member window points to a window that has closed, and the rest of the test
    // leaves it alone.
    ASSERT_TRUE(WaitFor([] { return CreateYjbgWindow(nullptr, FALSE) == nullptr; })) << "the window closes itself";

    ASSERT_EQ(server.requests().size(), 1u);
    // Finding the text at position 0 makes this a test of the beginning. The comma that Codes()
    // ends with is not sent, and the blank after 20 shows that the address stops there.
    EXPECT_EQ(server.requests()[0].rfind("GET /MBTQ/YJBGByCodes.aspx?codes=600000,000001&topcount=20 ", 0), 0u)
        << server.requests()[0];
    const std::string written = ReadFile(page);
    EXPECT_NE(written.find("<title>研报检索</title>"), std::string::npos);
    // Within the link each & is written as &amp;, as HTML asks for in an attribute.
    EXPECT_NE(written.find("<tr class=\"lb5\"><td><a href=\"http://127.0.0.1:" + std::to_string(server.port()) +
                           "/MBTQ/MBTQYW.aspx?wjs=7001&amp;QUENLORQKURL&amp;7001&amp;0\">年报点评</a></td>"),
              std::string::npos)
        << written;
}

// The page's name comes from the profile: a name that would write outside
// the settings folder is not taken, and the page goes to its usual file.
TEST_F(ResearchReportsTest, APageNameThatLeavesTheSettingsFolderWritesThePageInsideIt)
{
    HttpServer server([](const std::string&) { return HttpServer::Reply(200, kList, "", "text/plain"); });
    GetInfoServiceUser().researchServer = ("http://127.0.0.1:" + std::to_string(server.port())).c_str();
    const CString profile = settings + "LumoStar.ini";
    // The settings path ends in a separator, so the first parent_path() takes off just that and
    // the second goes up one folder.
    const std::filesystem::path outside = std::filesystem::path(Native(settings)).parent_path().parent_path();
    const std::string absolute = (outside / "escaped-absolute.html").string();
    // A name for the profile and the file it would reach if followed. The drive name has no such
    // place to look at, so its path is empty and the check is left out.
    struct Case {
        std::string name;
        std::filesystem::path escaped;
    };
    const Case cases[] = {
        {"..\\escaped-up.html", outside / "escaped-up.html"},
        {"../escaped-up.html", outside / "escaped-up.html"},
        {"sub\\..\\..\\escaped-up.html", outside / "escaped-up.html"},
        {absolute, absolute},
        {"\\escaped-root.html", "/escaped-root.html"},
        {"C:\\escaped-drive.html", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::WritePrivateProfileStringA("SETURL", "FILENAME", c.name.c_str(), profile);
        // Without this the page of the round before would pass for this round's.
        std::filesystem::remove(Native(page));
        ASSERT_NO_FATAL_FAILURE(Search(Stocks({"600000"})));
        ASSERT_TRUE(WaitFor([] { return CreateYjbgWindow(nullptr, FALSE) == nullptr; })) << Status();
        EXPECT_NE(ReadFile(page).find("<title>研报检索</title>"), std::string::npos) << "the usual page";
        if (!c.escaped.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c.escaped));
            // Three of the cases lead to the same escaped-up.html, so a file left by one would
            // make the others fail too.
            std::filesystem::remove(c.escaped);
        }
    }
    ::WritePrivateProfileStringA("SETURL", "FILENAME", nullptr, profile);
}

TEST_F(ResearchReportsTest, AListWithoutReportsAServerMissingOrNoStocksLeaveNoPage)
{
    // The list has a heading and a row but no WJ column, and that counts as a list without
    // reports.
    HttpServer server([](const std::string&) { return HttpServer::Reply(200, "BT,CODE,JC,ZZ\r\nt,600000,x,y", "", "text/plain"); });
    GetInfoServiceUser().researchServer = ("http://127.0.0.1:" + std::to_string(server.port())).c_str();
    ASSERT_NO_FATAL_FAILURE(Search(Stocks({"600000"})));
    ASSERT_NE(window, nullptr);
    // Both the state and the text are waited for, as one may change before the other. Unlike after
    // a success, the window stays open to show the message.
    ASSERT_TRUE(WaitFor([this] { return window->RunState() == 0 && Status() == "没有相应的数据！"; })) << Status();
    CString button;
    window->GetDlgItemText(IDOK, button);
    EXPECT_EQ(button, "开始");
    EXPECT_FALSE(std::filesystem::exists(Native(page)));
    // Pictures are saved only when the variable names a folder for them; the checks don't depend
    // on it.
    if (const char* pictures = std::getenv("TIDEMARK_TEST_PICTURES")) {
        window->ShowWindow(SW_SHOW);
        tidemark::testing::DrainMessages();
        tidemark::testing::SaveWindowPng(window->m_hWnd, std::string(pictures) + "/research-no-reports.png");
    }

    GetInfoServiceUser().researchServer.Empty();
    ASSERT_NO_FATAL_FAILURE(Search(Stocks({"600000"})));
    ASSERT_TRUE(WaitFor([this] { return window->RunState() == 0 && Status() == "获取URL失败！"; })) << Status();
    // Still the one request of the first search: without a server address nothing is sent.
    EXPECT_EQ(server.requests().size(), 1u);

    tidemark::testing::MessageBoxSeen seen;
    // The box opens while the hook is running, so its answer has to be ready before Search. A code
    // of six blanks counts as no stock.
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    ASSERT_NO_FATAL_FAILURE(Search(Stocks({"      "})));
    EXPECT_EQ(seen.text, "没有要检索的股票信息！");
    EXPECT_FALSE(std::filesystem::exists(Native(page)));
}

TEST_F(ResearchReportsTest, StopAnsweredNoLetsTheFetchRunOnAndYesEndsItWithoutAPage)
{
    // Declared before the server, and so destroyed after it: the handler uses all three for as
    // long as the server may run.
    std::mutex lock;
    std::condition_variable released;
    bool answer = false;
    HttpServer server([&](const std::string&) {
        std::unique_lock<std::mutex> hold(lock);
        // Holds the reply back until the test releases it, which keeps the fetch running while the
        // questions are answered. The limit of 30 seconds lets a failing test end.
        released.wait_for(hold, 30s, [&] { return answer; });
        return HttpServer::Reply(200, kList, "", "text/plain");
    });
    GetInfoServiceUser().researchServer = ("http://127.0.0.1:" + std::to_string(server.port())).c_str();
    ASSERT_NO_FATAL_FAILURE(Search(Stocks({"600000"})));
    ASSERT_NE(window, nullptr);
    // The stop is tried once the request has arrived or the status shows the download, so that it
    // meets a running search.
    ASSERT_TRUE(WaitFor([&] { return !server.requests().empty() || Status() == "正在下载..."; }));

    tidemark::testing::MessageBoxSeen seen;
    tidemark::testing::AnswerNextMessageBox(IDNO, &seen);
    // While a search runs the same button asks whether to stop. SendMessage comes back after the
    // box is answered, so the state can be checked at once.
    window->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(seen.text, "是否停止?");
    EXPECT_EQ(window->RunState(), 2) << "No lets it run on";

    tidemark::testing::AnswerNextMessageBox(IDYES, &seen);
    window->SendMessage(WM_COMMAND, IDOK, 0);
    {
        // The reply is released after the Yes, so a complete list reaches a search already
        // stopped. The flag is set under the lock because the handler reads it under the same
        // lock.
        std::lock_guard<std::mutex> hold(lock);
        answer = true;
    }
    released.notify_all();
    ASSERT_TRUE(WaitFor([this] { return window->RunState() == 0; }));
    // Handles what the fetch may still have posted, so that a page written late would be seen by
    // the check below.
    tidemark::testing::DrainMessages();
    EXPECT_EQ(CreateYjbgWindow(nullptr, FALSE), window) << "a stopped search keeps its window";
    EXPECT_FALSE(std::filesystem::exists(Native(page)));
}
