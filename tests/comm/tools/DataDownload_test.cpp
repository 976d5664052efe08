// The download dialog on its own user-interface thread against the loopback
// quote server: the list arrives, checked markets are downloaded and merged
// into the local history files, and bad ranges are refused.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "comm/CommSiteConfig.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/LocalDataRoots.h"
#include "comm/local/MarketFolderName.h"
#include "comm/tools/DataDownload.h"
#include "comm/tools/ServerNoticeWnd.h"
#include "platform/base/TextEncoding.h"
#include "core/DragCodes.h"
#include "core/FolderTable.h"
#include "core/RunLog.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/base/Sync.h"
#include "platform/testing/Dialogs.h"
#include "tests/comm/CommTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

using namespace comm_test;
using namespace std::chrono_literals;

namespace {

// One close price fills open, high, low and close, so a test can tell which bar survived a merge
// by its close alone. The date is YYYYMMDD for day bars. For minute bars it is years since 1990,
// month, day, hour and minute: 1801020931 is 2008-01-02 09:31, which still fits in 32 bits.
KLineRecord Bar(int32_t date, int32_t close)
{
    KLineRecord bar{};
    bar.m_nDate = date;
    bar.m_nOpen = bar.m_nHigh = bar.m_nLow = bar.m_nClose = close;
    bar.m_nVolume = 100;
    return bar;
}

// The records are written as they lie in memory, without a header, since ReadBars takes a history
// file for a bare array of the same struct.
std::string Bytes(const std::vector<KLineRecord>& bars)
{
    return std::string(reinterpret_cast<const char*>(bars.data()), bars.size() * sizeof(KLineRecord));
}

// The byte count is divided by the record size, so a part record at the end is dropped. A file
// that cannot be opened reads as no bars, and the date comparison then fails with an empty list.
std::vector<KLineRecord> ReadBars(const CString& path)
{
    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<KLineRecord> bars(bytes.size() / sizeof(KLineRecord));
    std::memcpy(bars.data(), bytes.data(), bars.size() * sizeof(KLineRecord));
    return bars;
}

std::vector<int32_t> Dates(const std::vector<KLineRecord>& bars)
{
    std::vector<int32_t> dates;
    for (const auto& b : bars)
        dates.push_back(b.m_nDate);
    return dates;
}

// WM_GETTEXT is sent rather than posted, so the text is complete on return even when the control
// belongs to a dialog on another thread. Text beyond 511 bytes is cut.
std::string TextOf(HWND control)
{
    char buffer[512] = {};
    ::SendMessageA(control, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

// Stocks in these tests carry market 0x1101, while the server's folder and the tree's market entry
// use 0x1100.
StockCode Code(uint16_t market, const char* text)
{
    StockCode c{};
    c.Set(market, text);
    return c;
}

// Set in the environment of the child run. SetUp reads it to pick the Qt platform, and the X test
// reads it to tell parent from child.
constexpr const char* kChildVariable = "TIDEMARK_DOWNLOAD_ON_X_CHILD";

class DataDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The child run of the real-X test shows its windows on the X server.
        if (testing_support::IsChildProcess(kChildVariable))
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        // Qt chooses its platform plugin when the application object is constructed, so
        // QT_QPA_PLATFORM has to be set before this point.
        EnsureGui();
        CCommChannel::SetTransportFactory(nullptr);
        // Settings left by an earlier test would otherwise stand beside the site written below.
        DeleteFileA(GetCommunicationIniPath());
        InitLocalDataRoots();
        // The merge tests compare whole lists of dates, so bars downloaded by an earlier test must
        // not be there when the next one starts.
        DeleteFolderTree(GetAfterCloseRoot() + GetMarketFolderName(0x1100));

        // The server's own data root: two Shanghai stocks with day and one-minute bars.
        const std::string sh = std::string("data/") + GetMarketFolderName(0x1100).GetString() + "/";
        // The bar of 2008-01-07 lies after the range 2 to 5 January that most downloads here ask
        // for, so it shows whether the range was kept. It is expected only from fill-all or from a
        // range that reaches the 8th.
        serverRoot.write(sh + "day/600000.day",
                         Bytes({Bar(20080102, 1020), Bar(20080103, 1030), Bar(20080104, 1040), Bar(20080107, 1070)}));
        serverRoot.write(sh + "day/600001.day", Bytes({Bar(20080102, 2020), Bar(20080104, 2040)}));
        // Each stock has its own dates, so bars filed under the wrong code would show. The last
        // bar of 600001 is of 8 January, past the requested range.
        serverRoot.write(sh + "min1/600000.nmn", Bytes({Bar(1801020931, 11), Bar(1801050932, 12)}));
        serverRoot.write(sh + "min1/600001.nmn", Bytes({Bar(1801030931, 21), Bar(1801080931, 22)}));
        // The server starts before the site record is written, because the record needs the port
        // it listens on.
        ASSERT_TRUE(server.Start({"--root", serverRoot.str(), "--quiet"}));

        SiteRecord site{};
        site.SetSiteName("行情下载");
        site.SetAddress("127.0.0.1");
        site.m_wPort = server.Port();
        std::strcpy(site.m_szUserId, "tester");
        ASSERT_TRUE(WriteSiteRecord("行情下载", &site, nullptr));
        ASSERT_TRUE(WriteCurrentSite("行情下载", 1, nullptr));
    }

    // Cancels the dialog the fixture still points at, then pumps until both the instance count and
    // the last window are gone. The threads are ended after that, and the queue is drained so that
    // no message reaches the next test. A test that has closed its own dialogs sets dialog to null
    // first.
    void TearDown() override
    {
        if (dialog)
            ::SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(PumpUntil([] { return CDataDownload::InstanceCount() == 0 && !LastDownloadWindow(); }))
            << "closing the dialog ends it";
        EndDownloadThreads();
        testing_support::DrainQueue();
    }

    // Opens a dialog on its thread and waits for the server's list.
    void Open()
    {
        // The pointer is kept so that tests can read LastRequest; the fixture does not delete the
        // object.
        object = new CDataDownload;
        ASSERT_NE(StartDownloadThread(object), nullptr);
        // The assignment inside the condition is intended: the window appears some time after the
        // thread starts, and the wait stores it as soon as it is there.
        ASSERT_TRUE(PumpUntil([&] { return (dialog = LastDownloadWindow()) != nullptr; }));
        tree = ::GetDlgItem(dialog, IDC_DOWNLOAD_TREE);
        // Two items are the root and at least one market. CheckFirstMarket needs that child, so no
        // test may go on before it exists.
        ASSERT_TRUE(PumpUntil([&] { return ::SendMessageA(tree, TVM_GETCOUNT, 0, 0) >= 2; }, 15s))
            << "the list did not arrive; status: " << TextOf(::GetDlgItem(dialog, IDC_DOWNLOAD_STATUS));
    }

    // A null item together with TVGN_ROOT gives the root; TVGN_CHILD then gives the first entry
    // below it.
    HTREEITEM Next(HTREEITEM item, UINT code)
    {
        return reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }

    void CheckFirstMarket()
    {
        HTREEITEM market = Next(Next(nullptr, TVGN_ROOT), TVGN_CHILD);
        ASSERT_NE(market, nullptr);
        TVITEMA item{};
        item.mask = TVIF_STATE;
        item.hItem = market;
        // In a tree with check boxes, state image 1 is the empty box and 2 the ticked one. The
        // index is kept in bits 12 to 15, so 2 becomes 0x2000, and the mask below leaves the
        // item's other state bits alone.
        item.state = INDEXTOSTATEIMAGEMASK(2);
        item.stateMask = TVIS_STATEIMAGEMASK;
        ::SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }

    void SetDate(int id, WORD year, WORD month, WORD day)
    {
        SYSTEMTIME time{};
        time.wYear = year;
        time.wMonth = month;
        time.wDay = day;
        ::SendMessageA(::GetDlgItem(dialog, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    }

    // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE that a user's choice would
    // cause is sent by hand. Without it the dialog would not hear of the new kind.
    void SelectKind(int index)
    {
        HWND list = ::GetDlgItem(dialog, IDC_DOWNLOAD_KIND);
        ::SendMessageA(list, CB_SETCURSEL, index, 0);
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_DOWNLOAD_KIND, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }

    // Sends the notification a button gives its parent and returns once the dialog's thread has
    // handled it. It does not change a check box's state, so tests that need a tick send
    // BM_SETCHECK first.
    void Click(int id)
    {
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    }

    std::string Status() { return TextOf(::GetDlgItem(dialog, IDC_DOWNLOAD_STATUS)); }

    // The status is emptied before the start, since the success text of an earlier download in the
    // same dialog would end the wait at once. The result is false if the text has not come within
    // 20 seconds.
    bool DownloadAndWait()
    {
        ::SendMessageA(::GetDlgItem(dialog, IDC_DOWNLOAD_STATUS), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        Click(IDC_DOWNLOAD_START);
        return PumpUntil([&] { return Status() == "顺利完成"; }, 20s);
    }

    static CString PathOf(const char* code, int kind)
    {
        StockCode c = Code(0x1101, code);
        return FindHistoryFilePath(&c, kind, HISTORY_PATH_CODE, nullptr, nullptr);
    }

    // Declared before server and therefore destroyed after it, so the directory is still there for
    // as long as the server object lives.
    testing_support::TempDir serverRoot;
    LoopbackProcess server;
    CDataDownload* object = nullptr;
    // The helpers act on this window and on tree, so a test with two dialogs aims them by
    // assigning both. Null tells TearDown that nothing is left to close.
    HWND dialog = nullptr;
    HWND tree = nullptr;
};

TEST_F(DataDownloadTest, DownloadsDayAndMinuteBarsOfAMarketIntoTheHistoryFiles)
{
    // An old local file: bars outside the range must survive the merge.
    StockCode code = Code(0x1101, "600000");
    // The local file is written before the dialog opens, so the download finds something to merge
    // into.
    const CString dayPath = GetHistoryFilePath(&code, HISTORY_KIND_DAY, HISTORY_PATH_CREATE, nullptr, nullptr);
    {
        std::ofstream out(ToNativePath(dayPath.GetString()), std::ios::binary);
        // One bar before the range, one inside it and one after. The close of 1 on 3 January
        // differs from the server's 1030, which shows whose bar was kept.
        out << Bytes({Bar(20071228, 990), Bar(20080103, 1), Bar(20080110, 1100)});
    }

    Open();
    // A search from the end limited to position 0 is a test for a prefix. The port after the colon
    // changes from run to run and is not compared.
    EXPECT_EQ(TextOf(dialog).rfind("从 127.0.0.1:", 0), 0u) << TextOf(dialog);
    CheckFirstMarket();
    SetDate(IDC_DOWNLOAD_FROM, 2008, 1, 2);
    SetDate(IDC_DOWNLOAD_TO, 2008, 1, 5);
    ASSERT_TRUE(DownloadAndWait()) << Status();
    EXPECT_EQ(object->LastRequest().first, 20080102u);
    EXPECT_EQ(object->LastRequest().last, 20080105u);
    EXPECT_EQ(object->LastRequest().flags, 3);
    ASSERT_EQ(object->LastRequest().codes.size(), 1u);
    EXPECT_EQ(object->LastRequest().codes[0].m_wMarket, 0x1100) << "the market entry is sent with an empty code";

    EXPECT_EQ(Dates(ReadBars(PathOf("600000", HISTORY_KIND_DAY))),
              (std::vector<int32_t>{20071228, 20080102, 20080103, 20080104, 20080110}))
        << "the range's bars replace the old one inside it; the bars outside stay";
    // Index 2 is 3 January, the one day that both files hold; a close of 1 here would mean the old
    // bar had won.
    EXPECT_EQ(ReadBars(PathOf("600000", HISTORY_KIND_DAY))[2].m_nClose, 1030);
    // This stock had no local file, so the result is the server's bars alone, without any older
    // ones around them.
    EXPECT_EQ(Dates(ReadBars(PathOf("600001", HISTORY_KIND_DAY))), (std::vector<int32_t>{20080102, 20080104}));

    SelectKind(0);  // "1分钟数据"
    ASSERT_TRUE(DownloadAndWait()) << Status();
    EXPECT_EQ(object->LastRequest().period, 0xC0u);
    // The picked days are turned into minute dates: 2008 less 1990 is 18, then 0102 and 0000. The
    // end is written as hour 24 of 5 January, so a bar at any minute of that day, such as
    // 1801050932, is still inside.
    EXPECT_EQ(object->LastRequest().first, 1801020000u);
    EXPECT_EQ(object->LastRequest().last, 1801052400u);
    EXPECT_EQ(Dates(ReadBars(PathOf("600000", HISTORY_KIND_ONE_MINUTE))),
              (std::vector<int32_t>{1801020931, 1801050932}));
    // 1801080931 is greater than the end 1801052400, so only the first of the stock's two bars
    // arrives.
    EXPECT_EQ(Dates(ReadBars(PathOf("600001", HISTORY_KIND_ONE_MINUTE))), (std::vector<int32_t>{1801030931}))
        << "a bar after the range is not sent";

    // Everything: whole files replace the local ones.
    ::SendMessageA(::GetDlgItem(dialog, IDC_DOWNLOAD_FILL_ALL), BM_SETCHECK, BST_CHECKED, 0);
    // BM_SETCHECK sends no notification, so the click is needed for the dialog to react and
    // disable the date pickers.
    Click(IDC_DOWNLOAD_FILL_ALL);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, IDC_DOWNLOAD_FROM))) << "fill-all disables the pickers";
    SelectKind(2);  // "日线"
    ASSERT_TRUE(DownloadAndWait()) << Status();
    EXPECT_EQ(object->LastRequest().first, DOWNLOAD_ALL);
    EXPECT_EQ(object->LastRequest().last, DOWNLOAD_ALL);
    // The old bars of 2007-12-28 and 2008-01-10 are gone and 7 January has come in, which tells a
    // replaced file from a merged one.
    EXPECT_EQ(Dates(ReadBars(PathOf("600000", HISTORY_KIND_DAY))),
              (std::vector<int32_t>{20080102, 20080103, 20080104, 20080107}));

    const std::string picture = testing_support::PicturePath("download.png");
    ASSERT_TRUE(tidemark::testing::SaveWindowPng(dialog, picture));
    // The tree's empty lower part is white; the dialog's face around it is not.
    auto grid = tidemark::testing::GrabWindow(dialog);
    RECT window, treeRect;
    ::GetWindowRect(dialog, &window);
    ::GetWindowRect(tree, &treeRect);
    // Both rectangles are in screen coordinates, and the picture starts at the window's corner, so
    // that corner is subtracted. Twelve pixels inward from the tree's lower right corner keeps
    // clear of its border.
    const int x = treeRect.right - window.left - 12;
    const int y = treeRect.bottom - window.top - 12;
    EXPECT_EQ(grid.at(x, y), RGB(255, 255, 255)) << "tree background";
    EXPECT_NE(grid.at(treeRect.right - window.left + 3, y), RGB(255, 255, 255)) << "dialog face";
}

// The same dialog on a real X server: shown, and started by a click of the
// mouse on its button.
TEST_F(DataDownloadTest, ShownAndAnsweredOnARealXServer)
{
    // The parent only starts an X server and runs this same test again in a child process, whose
    // exit code must be 0. The child finds the variable set, passes this block and does the real
    // work.
    if (!testing_support::IsChildProcess(kChildVariable)) {
        testing_support::ChildXServer display;
        if (!display.available())
            GTEST_SKIP() << "no X server: DISPLAY is not set and Xvfb is not installed";
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        std::string output;
        EXPECT_EQ(testing_support::RunChild(kChildVariable, "DataDownloadTest.ShownAndAnsweredOnARealXServer",
                                            display.display(), &output),
                  0)
            << output;
        // Without this return the parent would go on to run the dialog on its own platform as
        // well.
        return;
    }
    Open();
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(dialog) != FALSE; }));
    CheckFirstMarket();
    SetDate(IDC_DOWNLOAD_FROM, 2008, 1, 2);
    SetDate(IDC_DOWNLOAD_TO, 2008, 1, 5);
    HWND start = ::GetDlgItem(dialog, IDC_DOWNLOAD_START);
    RECT button{};
    ::GetClientRect(start, &button);
    // The click goes through the mouse to the middle of the button, so the button itself must
    // produce the command that the fixture's Click sends directly.
    tidemark::testing::Click(start, POINT{button.right / 2, button.bottom / 2});
    // No download has run in this process yet, so the success text cannot be left over and the
    // status need not be emptied first.
    ASSERT_TRUE(PumpUntil([&] { return Status() == "顺利完成"; }, 20s)) << Status();
    EXPECT_EQ(Dates(ReadBars(PathOf("600001", HISTORY_KIND_DAY))), (std::vector<int32_t>{20080102, 20080104}));
    ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The repaint asked for above must be carried out before the picture is taken.
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    ASSERT_TRUE(tidemark::testing::SaveWindowPng(dialog, testing_support::PicturePath("download-x.png")));
}

// Two download dialogs open at once, each merging its own days of the same
// stock into the same day file: neither loses the other's bars, and the old
// bars outside both ranges stay.
TEST_F(DataDownloadTest, TwoDialogsMergingOneStockKeepEachOthersBars)
{
    StockCode code = Code(0x1101, "600000");
    const CString dayPath = GetHistoryFilePath(&code, HISTORY_KIND_DAY, HISTORY_PATH_CREATE, nullptr, nullptr);
    {
        std::ofstream out(ToNativePath(dayPath.GetString()), std::ios::binary);
        out << Bytes({Bar(20071228, 990), Bar(20080103, 1), Bar(20080110, 1100)});
    }
    // Remembers the two handles of each dialog, since the fixture's helpers know just one dialog
    // at a time.
    struct Window {
        HWND dialog, tree;
    };
    Open();
    const Window first{dialog, tree};
    // The second object is not stored, so object still means the first dialog.
    ASSERT_NE(StartDownloadThread(new CDataDownload), nullptr);
    // Until the second window exists, the last window can still be the first dialog's, so a
    // non-null handle alone does not end the wait.
    ASSERT_TRUE(PumpUntil([&] {
        dialog = LastDownloadWindow();
        return dialog && dialog != first.dialog;
    }));
    tree = ::GetDlgItem(dialog, IDC_DOWNLOAD_TREE);
    ASSERT_TRUE(PumpUntil([&] { return ::SendMessageA(tree, TVM_GETCOUNT, 0, 0) >= 2; }, 15s)) << Status();
    const Window second{dialog, tree};
    const auto prepare = [&](const Window& w, WORD fromDay, WORD toDay) {
        dialog = w.dialog;
        tree = w.tree;
        CheckFirstMarket();
        SetDate(IDC_DOWNLOAD_FROM, 2008, 1, fromDay);
        SetDate(IDC_DOWNLOAD_TO, 2008, 1, toDay);
    };
    // The ranges do not overlap: the first brings 2 and 3 January, the second 4 and 7 January. The
    // old bar of the 10th lies outside both.
    prepare(first, 2, 3);
    prepare(second, 4, 8);
    // Both fields are emptied before either download starts. Emptying the second after the first
    // start would be harmless, but emptying a field after its own start could wipe out the success
    // text and leave the wait hanging.
    for (const Window& w : {first, second}) {
        dialog = w.dialog;
        ::SendMessageA(::GetDlgItem(dialog, IDC_DOWNLOAD_STATUS), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    }
    // The two starts follow each other without a wait, so the merges into the one file can overlap
    // in time.
    for (const Window& w : {first, second}) {
        dialog = w.dialog;
        Click(IDC_DOWNLOAD_START);
    }
    const auto done = [](HWND d) { return TextOf(::GetDlgItem(d, IDC_DOWNLOAD_STATUS)) == "顺利完成"; };
    EXPECT_TRUE(PumpUntil([&] { return done(first.dialog) && done(second.dialog); }, 30s))
        << TextOf(::GetDlgItem(first.dialog, IDC_DOWNLOAD_STATUS)) << " / "
        << TextOf(::GetDlgItem(second.dialog, IDC_DOWNLOAD_STATUS));
    const std::vector<KLineRecord> bars = ReadBars(PathOf("600000", HISTORY_KIND_DAY));
    EXPECT_EQ(Dates(bars), (std::vector<int32_t>{20071228, 20080102, 20080103, 20080104, 20080107, 20080110}))
        << "each dialog's days, and the old bars outside both";
    // EXPECT_EQ above lets the test go on after a mismatch, so the size is checked again before
    // indexing.
    if (bars.size() == 6)
        EXPECT_EQ(bars[2].m_nClose, 1030) << "the server's bar replaced the old one of its day";
    ::SendMessageA(first.dialog, WM_COMMAND, IDCANCEL, 0);
    // The first dialog is already closed; TearDown closes the second through this handle.
    dialog = second.dialog;
}

TEST_F(DataDownloadTest, AutoCloseEndsTheDialogWhenTheDownloadEnds)
{
    Open();
    CheckFirstMarket();
    ::SendMessageA(::GetDlgItem(dialog, IDC_DOWNLOAD_AUTO_CLOSE), BM_SETCHECK, BST_CHECKED, 0);
    SetDate(IDC_DOWNLOAD_FROM, 2008, 1, 2);
    SetDate(IDC_DOWNLOAD_TO, 2008, 1, 5);
    Click(IDC_DOWNLOAD_START);
    // The wait is for the window to go, not for the status text, because the status control
    // disappears together with the dialog.
    EXPECT_TRUE(PumpUntil([] { return LastDownloadWindow() == nullptr; }, 20s)) << "the end answer closes it";
    EXPECT_EQ(Dates(ReadBars(PathOf("600001", HISTORY_KIND_DAY))), (std::vector<int32_t>{20080102, 20080104}));
    dialog = nullptr;
}

// The main window as the download dialogs see it: counts the close requests.
class ClosingMainWindow : public CWnd {
public:
    int closes = 0;
    BOOL CreateHidden() { return CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }

protected:
    // WM_CLOSE stops here. Passed on, it would by default destroy the window, and a second request
    // could then not be counted.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CLOSE) {
            ++closes;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(DataDownloadTest, TheLastDialogToCloseClosesTheProgramWhenAsked)
{
    ClosingMainWindow main;
    ASSERT_TRUE(main.CreateHidden());
    // Registered before any dialog opens, so the close request at the end has a window to go to.
    SetDownloadMainWindow(main);
    Open();
    HWND first = dialog;
    ::SendMessageA(::GetDlgItem(first, IDC_DOWNLOAD_CLOSE_PROGRAM), BM_SETCHECK, BST_CHECKED, 0);
    Click(IDC_DOWNLOAD_CLOSE_PROGRAM);
    EXPECT_TRUE(CDataDownload::CloseProgramWhenDone());
    Click(IDC_DOWNLOAD_NEW);
    ASSERT_TRUE(PumpUntil([&] { return LastDownloadWindow() && LastDownloadWindow() != first; }));
    HWND second = LastDownloadWindow();
    EXPECT_EQ(::SendMessageA(::GetDlgItem(second, IDC_DOWNLOAD_CLOSE_PROGRAM), BM_GETCHECK, 0, 0), BST_CHECKED)
        << "a new dialog shows the flag";
    // The count is checked before the first dialog is closed; otherwise that one could be taken
    // for the last.
    EXPECT_TRUE(PumpUntil([] { return CDataDownload::InstanceCount() == 2; }));

    ::SendMessageA(first, WM_COMMAND, IDCANCEL, 0);
    // Gives a close request that was posted too early the chance to arrive before the count is
    // compared with 0.
    testing_support::PumpPending();
    EXPECT_EQ(main.closes, 0) << "one dialog is still open";
    ::SendMessageA(second, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(PumpUntil([&] { return main.closes == 1; }));
    dialog = nullptr;
    // The registration is withdrawn before the window is destroyed, as main is local to this test
    // and later dialogs must not find its handle.
    SetDownloadMainWindow(nullptr);
    main.DestroyWindow();
}

TEST_F(DataDownloadTest, ReversedDatesAreRefusedBeforeAnythingIsSent)
{
    Open();
    CheckFirstMarket();
    SetDate(IDC_DOWNLOAD_FROM, 2008, 1, 5);
    SetDate(IDC_DOWNLOAD_TO, 2008, 1, 2);
    tidemark::testing::MessageBoxSeen seen;
    // The answer is set up before the click, because the message box is modal and holds up the
    // click until it is answered.
    tidemark::testing::AnswerNextMessageBox(IDOK, &seen);
    Click(IDC_DOWNLOAD_START);
    EXPECT_EQ(seen.text, "起始终止日期不对");
    EXPECT_TRUE(object->LastRequest().codes.empty()) << "no request was sent";
    // The button still bears its start caption, so the refused request did not leave the dialog in
    // a running state.
    EXPECT_EQ(TextOf(::GetDlgItem(dialog, IDC_DOWNLOAD_START)), "&B开始");
}

TEST_F(DataDownloadTest, NothingCheckedSendsNothing)
{
    Open();
    Click(IDC_DOWNLOAD_START);
    EXPECT_EQ(Status(), "没有选中要下载的项!");
    // The request object is new in this test, so an empty code list means that none was ever
    // filled in.
    EXPECT_TRUE(object->LastRequest().codes.empty());
}

}  // namespace

namespace {

// A server that sends what it should not: the dialog writes nothing outside
// the data folders, damages no history file, and says why.
class DownloadBadAnswersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        DeleteFileA(GetCommunicationIniPath());
        InitLocalDataRoots();
        dialog = new CDataDownload;
        // The dialog lives on the test's own thread and no server is started: answers are built by
        // hand and passed straight to its event handler.
        ASSERT_TRUE(dialog->CreateModeless());
        hwnd = dialog->GetSafeHwnd();
        // The first list fills the tree with the root and one market, the two items that later
        // counts start from.
        Deliver(BuildDownloadListAnswer(1, {{0x1100, "国内股票-上证证券"}}));
    }
    void TearDown() override
    {
        if (::IsWindow(hwnd))
            ::SendMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
        testing_support::DrainQueue();
    }

    // The packet is taken by value, so the event can point into it for the whole call. A cut
    // shortens only the size that is reported; the bytes stay in the buffer.
    void Deliver(std::vector<uint8_t> packet, int cut = 0)
    {
        CommEvent event;
        event.m_nEvent = COMM_EVENT_DATA;
        event.m_nState = COMM_DATA_COMPLETE;
        event.m_pData = packet.data();
        // Total and received shrink together, so the event still looks complete and the dialog has
        // to notice the gap from the length inside the packet.
        event.m_nTotal = event.m_nReceived = static_cast<int32_t>(packet.size()) - cut;
        dialog->OnChannelEvent(0, &event);
    }

    std::string Status() { return TextOf(::GetDlgItem(hwnd, IDC_DOWNLOAD_STATUS)); }

    CDataDownload* dialog = nullptr;
    HWND hwnd = nullptr;
};

TEST_F(DownloadBadAnswersTest, ADroppedStockIsAddedOnce)
{
    // The market table is shared by the process, so it is emptied before the stock is put in and
    // again at the end.
    FreeAllMarkets();
    auto* market = new CMarketData(0x1100);
    market->m_wType = 0x1100;
    CPtrArray* stocks = market->AllocMarketStocks(1);
    auto* stock = static_cast<CStockInfo*>(stocks->GetAt(0));
    stock->m_code.Set(0x1101, "600000");
    market->AddStockKeys(stock->GetCode(), "", "", 0);
    ASSERT_TRUE(AddMarket(market));
    DragDataRecord record;
    record.Reset();
    const StockCode code = Code(0x1101, "600000");
    record.SetStock(&code);
    HWND tree = ::GetDlgItem(hwnd, IDC_DOWNLOAD_TREE);
    const LRESULT before = ::SendMessageA(tree, TVM_GETCOUNT, 0, 0);
    for (int i = 0; i < 2; ++i)
        ::SendMessageA(hwnd, RegisterWindowMessageA("Compile Drag Data"), 1, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ(::SendMessageA(tree, TVM_GETCOUNT, 0, 0), before + 1) << "dropping the same stock twice adds one item";
    // The wizard's formula line comes to the same message with a formula,
    // not a record: nothing of it is read as a stock.
    uint8_t formula[16] = {};
    ::SendMessageA(hwnd, RegisterWindowMessageA("Compile Drag Data"), drag::FormulaToViews::code,
                   reinterpret_cast<LPARAM>(formula));
    EXPECT_EQ(::SendMessageA(tree, TVM_GETCOUNT, 0, 0), before + 1) << "a formula line added an item";
    FreeAllMarkets();
}

TEST_F(DownloadBadAnswersTest, KeysTypedInTheTreeGoToTheKeyboardWizard)
{
    std::vector<UINT> seen;
    DownloadDialogHooks hooks;
    // Records each message offered to the wizard and claims just WM_KEYDOWN. It refers to the
    // local vector, so the hooks are cleared before the test returns.
    hooks.keyToWizard = [&](HWND, const MSG& key) {
        seen.push_back(key.message);
        return key.message == WM_KEYDOWN;
    };
    SetDownloadDialogHooks(hooks);
    HWND tree = ::GetDlgItem(hwnd, IDC_DOWNLOAD_TREE);
    ::SetFocus(tree);
    // Through the thread's own loop, which lets the windows look at keys first.
    auto pump = [] {
        MSG msg;
        // The message is looked at without being removed, so AfxPumpMessage can fetch it and run
        // its pre-translation. WM_QUIT ends the loop and stays unread.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT)
            AfxPumpMessage();
    };
    ::PostMessageA(tree, WM_KEYDOWN, 'A', 0);
    pump();
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<UINT>(WM_KEYDOWN)), seen.end()) << "a typed code";
    const size_t beforeSpace = seen.size();
    ::PostMessageA(tree, WM_KEYDOWN, VK_SPACE, 0);
    pump();
    EXPECT_EQ(seen.size(), beforeSpace) << "the space bar stays with the tree";
    ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDC_DOWNLOAD_ADD_STOCK, BN_CLICKED), 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), static_cast<UINT>(WM_CHAR)) << "\"添加商品\" opens the wizard too";
    SetDownloadDialogHooks({});
}

TEST_F(DownloadBadAnswersTest, ServerNoticeShowsInAWindowOfItsOwn)
{
    const std::string text = Utf8ToGbk("今日数据已更新");
    // The header is 20 bytes: the type in the first two, the text's length in four bytes at offset
    // 16, and the text from offset 20.
    std::vector<uint8_t> packet(20 + text.size(), 0);
    const uint16_t type = 0x0104;
    const uint32_t length = static_cast<uint32_t>(text.size());
    std::memcpy(packet.data(), &type, 2);
    std::memcpy(packet.data() + 16, &length, 4);
    std::memcpy(packet.data() + 20, text.data(), text.size());
    // The seven characters take 14 bytes in GBK, so the packet has 34. Reported as 33, it is one
    // byte too short for the stated length.
    Deliver(packet, 1);  // cut: no notice
    EXPECT_EQ(::FindWindowA(nullptr, "服务器通知"), nullptr);
    Deliver(packet);
    HWND notice = ::FindWindowA(nullptr, "服务器通知");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(TextOf(::GetDlgItem(notice, IDC_NOTICE_TEXT)), "今日数据已更新");
    ::SendMessageA(notice, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(::IsWindow(notice));
}

TEST_F(DownloadBadAnswersTest, ListFillsTheTreeOnce)
{
    ASSERT_TRUE(dialog->HasList());
    // A different market is offered, so a list that was taken in again would change the count
    // whether it was added or not merged.
    Deliver(BuildDownloadListAnswer(1, {{0x1200, "国内股票-深证证券"}}));
    EXPECT_EQ(::SendMessageA(::GetDlgItem(hwnd, IDC_DOWNLOAD_TREE), TVM_GETCOUNT, 0, 0), 2)
        << "one list per connection: the root and its one market";
}

TEST_F(DownloadBadAnswersTest, BadFileAnswersTouchNothing)
{
    StockCode code = Code(0x1101, "600123");
    const CString path = GetHistoryFilePath(&code, HISTORY_KIND_DAY, HISTORY_PATH_CREATE, nullptr, nullptr);
    const std::string old = Bytes({Bar(20080101, 1), Bar(20080110, 2)});
    {
        std::ofstream out(ToNativePath(path.GetString()), std::ios::binary);
        out << old;
    }
    const std::string bars = Bytes({Bar(20080102, 3)});

    // Truncated: the stated length runs past the packet.
    Deliver(BuildDownloadFileAnswer(1, code, DOWNLOAD_ANSWER_MERGE, 0x10, bars.data(), 40), 10);
    EXPECT_EQ(Status(), "服务器返回的数据不完整，已丢弃。");
    // Wrong length: not whole records.
    Deliver(BuildDownloadFileAnswer(1, code, DOWNLOAD_ANSWER_MERGE, 0x10, bars.data(), 30));
    EXPECT_EQ(Status().rfind("数据长度不对", 0), 0u) << Status();
    // A code that names a path.
    StockCode escape{};
    escape.m_wMarket = 0x1101;
    // Copied straight into the field, so the code reaches the dialog exactly as a server could
    // send it.
    std::memcpy(escape.m_szCode, "..\\..\\", 6);
    Deliver(BuildDownloadFileAnswer(1, escape, DOWNLOAD_ANSWER_WHOLE_FILE, 0x10, bars.data(), 40));
    EXPECT_EQ(Status().rfind("代码不能用作文件名", 0), 0u) << Status();

    // Read once after the three answers, so the comparison covers them together, byte for byte.
    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), old)
        << "the history file is as it was";
}

TEST_F(DownloadBadAnswersTest, MisalignedLocalFileIsNotMergedInto)
{
    StockCode code = Code(0x1101, "600124");
    const CString path = GetHistoryFilePath(&code, HISTORY_KIND_DAY, HISTORY_PATH_CREATE, nullptr, nullptr);
    // One whole record and four bytes more. The answer that follows has a whole record, so the
    // refusal can come only from the local file.
    const std::string damaged = Bytes({Bar(20080101, 1)}) + "tail";
    {
        std::ofstream out(ToNativePath(path.GetString()), std::ios::binary);
        out << damaged;
    }
    const std::string bars = Bytes({Bar(20080102, 3)});
    Deliver(BuildDownloadFileAnswer(1, code, DOWNLOAD_ANSWER_MERGE, 0x10, bars.data(), 40));
    EXPECT_EQ(Status().rfind("文件长度不对", 0), 0u) << Status();
    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), damaged);
}

}  // namespace

namespace {

// A download thread as the program's end finds it: on its way out it sends
// to a window of the thread that ends it (the one a static control stands
// for here), or it is stuck and never reads its quit message.
class CEndingThread : public CWinThread {
    // AfxBeginThread creates the object from its runtime class, which needs this declaration and
    // the matching IMPLEMENT_DYNCREATE.
    DECLARE_DYNCREATE(CEndingThread)
public:
    // Static because the thread object is made inside AfxBeginThread and cannot be handed
    // arguments. Tests set these before the start and clear them once the thread has ended.
    static inline HWND s_told = nullptr;
    static inline HANDLE s_stuck = nullptr;  // waited for in InitInstance when set

    BOOL InitInstance() override
    {
        // The message loop starts after InitInstance, so while it waits here the thread cannot see
        // a quit message.
        if (s_stuck)
            ::WaitForSingleObject(s_stuck, INFINITE);
        return TRUE;
    }
    // The send blocks until the window's own thread handles it. If that thread merely waited for
    // this one to end, both would wait for ever.
    int ExitInstance() override
    {
        if (s_told)
            ::SendMessageA(s_told, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ended"));
        return CWinThread::ExitInstance();
    }
};
IMPLEMENT_DYNCREATE(CEndingThread, CWinThread)

std::string ReadRunLog()
{
    std::ifstream in(ToNativePath(GetRunLogPath().GetString()), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string WindowText(HWND window)
{
    char text[64] = {};
    ::GetWindowTextA(window, text, sizeof(text));
    return text;
}

// Starts the thread, counted among the download threads; a handle of its
// own to wait for it with.
HANDLE StartEndingThread()
{
    // Started suspended, so it cannot run to its end before its handle has been copied and it has
    // been counted.
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CEndingThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!thread)
        return nullptr;
    // A CWinThread by default deletes itself and closes its handle when it ends. The copy stays
    // valid after that, and the caller closes it.
    HANDLE own = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), thread->m_hThread, ::GetCurrentProcess(), &own, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    RememberDownloadThread(thread);
    thread->ResumeThread();
    return own;
}

TEST(DownloadThreadsEndTest, WhatAnEndingThreadSendsIsHandledWhileItIsAwaited)
{
    HWND told = ::CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(told);
    CEndingThread::s_told = told;
    HANDLE own = StartEndingThread();
    ASSERT_TRUE(own);
    EndDownloadThreads();
    // A timeout of 0 only asks for the state, so the thread must already have ended when
    // EndDownloadThreads returned.
    EXPECT_EQ(::WaitForSingleObject(own, 0), WAIT_OBJECT_0) << "the thread ended";
    EXPECT_EQ(WindowText(told), "ended");
    ::CloseHandle(own);
    CEndingThread::s_told = nullptr;
    ::DestroyWindow(told);
}

TEST(DownloadThreadsEndTest, AThreadThatDoesNotEndIsLeftAfterTheBound)
{
    // Manual reset and not signalled: the thread stays in InitInstance until the test sets the
    // event.
    HANDLE stuck = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CEndingThread::s_stuck = stuck;
    HANDLE own = StartEndingThread();
    ASSERT_TRUE(own);
    // The log may hold lines from earlier tests, so its length now is where the search below
    // begins.
    const std::string logBefore = ReadRunLog();
    EndDownloadThreads(100);
    EXPECT_EQ(::WaitForSingleObject(own, 0), WAIT_TIMEOUT) << "the wait returned with the thread still running";
    const std::string log = ReadRunLog();
    EXPECT_NE(log.find("下载线程", logBefore.size()), std::string::npos) << log.substr(logBefore.size());
    // Released, it ends on the quit message it was sent.
    ::SetEvent(stuck);
    // The thread must be gone before the event is closed, as it may still be waiting on it.
    EXPECT_EQ(::WaitForSingleObject(own, 10000), WAIT_OBJECT_0);
    CEndingThread::s_stuck = nullptr;
    ::CloseHandle(own);
    ::CloseHandle(stuck);
}

}  // namespace
