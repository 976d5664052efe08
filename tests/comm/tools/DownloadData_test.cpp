// The data management sheet: its checks and the jobs it hands to the page frame.

#include <gtest/gtest.h>

#include <cstring>

#include "comm/tools/DownloadData.h"
#include "core/DateValues.h"
#include "core/MarketData.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "tests/core/MarketTestSupport.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

using namespace tidemark::testing;

namespace {

struct RangeCase {
    const char* name;
    // Chooses which inputs count: days when true, first and last when false. The rows leave the
    // unused ones at 0.
    bool daysMode;
    int32_t first;
    int32_t last;
    int days;
    bool anyItem;
    bool ok;
    // In range mode the two sent values are the first and last dates; in days mode they are the
    // starting date and the number of days.
    uint32_t sentFirst;
    uint32_t sentSecond;
    const char* message;
};

class BuildRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(BuildRangeTest, ChecksTheChoices)
{
    const RangeCase& c = GetParam();
    // The fixed 20240510 serves as today, which keeps the rows independent of the real date.
    const BuildRangeCheck check = CheckBuildRange(c.daysMode, c.first, c.last, c.days, 20240510, c.anyItem);
    ASSERT_EQ(check.ok, c.ok);
    if (!c.ok) {
        EXPECT_STREQ(check.message, c.message);
        return;
    }
    EXPECT_EQ(check.first, c.sentFirst);
    EXPECT_EQ(check.second, c.sentSecond);
}

constexpr const char* kBad = " 设置有误，请重新调整！ ";
constexpr const char* kTooFar = " 您输入的数值太大,导致了时间越界,请重新调整！ ";

// Ten days back from 20240510 is 20240430, sent together with the 10, while zero days sends today
// itself and 0. An end date of 20240511 is one day past today and is refused. 20000 days is nearly
// 55 years and would start around 1969, so it gets the other message.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildRangeTest,
    ::testing::Values(RangeCase{"Range", false, 20240101, 20240301, 0, true, true, 20240101, 20240301, nullptr},
                      RangeCase{"DaysZeroIsAllHistory", true, 0, 0, 0, true, true, 20240510, 0, nullptr},
                      RangeCase{"TenDays", true, 0, 0, 10, true, true, 20240430, 10, nullptr},
                      RangeCase{"Reversed", false, 20240301, 20240101, 0, true, false, 0, 0, kBad},
                      RangeCase{"AfterToday", false, 20240101, 20240511, 0, true, false, 0, 0, kBad},
                      RangeCase{"NothingChecked", false, 20240101, 20240301, 0, false, false, 0, 0, kBad},
                      RangeCase{"NegativeDays", true, 0, 0, -1, true, false, 0, 0, kBad},
                      RangeCase{"Before1987", true, 0, 0, 20000, true, false, 0, 0, kTooFar}),
    [](const auto& info) { return std::string(info.param.name); });

// The active page frame as the sheet sees it: records the jobs.
class FrameStandIn : public CWnd {
public:
    // Every job's kind is appended, even one not copied below, so comparing the whole vector also
    // catches a surplus or unexpected job.
    std::vector<WPARAM> kinds;
    BuildJob build;
    DownloadJob install;

    BOOL CreateHidden() { return CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != DownloadDataMessage())
            return CWnd::WindowProc(message, wParam, lParam);
        kinds.push_back(wParam);
        if (wParam == 5)
            build = *reinterpret_cast<BuildJob*>(lParam);
        else if (wParam == 4)
            install = *reinterpret_cast<DownloadJob*>(lParam);
        return 0;
    }
};

class DataSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxWinInit();
        FreeAllMarkets();
        auto* market = new CMarketData(0x1100);
        market->m_wType = 0x1100;
        CPtrArray* stocks = market->AllocMarketStocks(1);
        auto* stock = static_cast<CStockInfo*>(stocks->GetAt(0));
        // The code has to be set before AddStockKeys below, which takes it from the stock.
        stock->m_code.Set(0x1101, "600000");
        stock->SetName("浦发银行");
        market->AddStockKeys(stock->GetCode(), "", "", 0);
        EnterSubMarket(market, 0x1101, 0, 240);
        ASSERT_TRUE(AddMarket(market));
        ASSERT_TRUE(frame.CreateHidden());
        // The lambda holds the fixture's this pointer, so TearDown must withdraw it before the
        // frame is destroyed.
        SetDataJobTarget([this] { return frame.GetSafeHwnd(); });
    }
    void TearDown() override
    {
        SetDataJobTarget(nullptr);
        frame.DestroyWindow();
        FreeAllMarkets();
        // Drops a message box answer or dialog script that went unused, so it cannot act on the
        // next test's dialogs.
        ClearPendingHooks();
    }

    // Looks the page up on each call, so it must come after any SetActivePage.
    static HWND Page(DialogDriver& d, CDownloadData& sheet) { return sheet.GetActivePage()->GetSafeHwnd(); }
    static void Click(HWND page, int id)
    {
        ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(page, id)));
    }

    FrameStandIn frame;
    testing_support::TempDir files;
};

TEST_F(DataSheetTest, BuildHandsTheCheckedItemsToTheFrame)
{
    CDownloadData sheet;
    int items = 0;
    bool okHidden = false;
    std::string cancelText;
    OnNextDialog([&](DialogDriver& d) {
        okHidden = !::IsWindowVisible(d.Item(IDOK));
        cancelText = d.Text(IDCANCEL);
        HWND page = Page(d, sheet);
        items = static_cast<int>(::SendMessageA(::GetDlgItem(page, IDC_BUILD_LIST), LVM_GETITEMCOUNT, 0, 0));
        d.GrabPng(testing_support::PicturePath("build.png"));
        RECT window, list;
        ::GetWindowRect(d.hwnd(), &window);
        ::GetWindowRect(::GetDlgItem(page, IDC_BUILD_LIST), &list);
        const PixelGrid grid = d.Grab();
        // The two probes bracket the list's right edge: 6 pixels inside is white, 4 pixels outside
        // is not, so the white belongs to the list and not to the page.
        EXPECT_EQ(grid.at(list.right - window.left - 6, list.bottom - window.top - 6), RGB(255, 255, 255));
        EXPECT_NE(grid.at(list.right - window.left + 4, list.bottom - window.top - 6), RGB(255, 255, 255));
        ::CheckRadioButton(page, IDC_BUILD_RANGE_MODE, IDC_BUILD_DAYS_MODE, IDC_BUILD_DAYS_MODE);
        // CheckRadioButton only changes the marks and sends no click, so the page needs this
        // command to switch modes.
        Click(page, IDC_BUILD_DAYS_MODE);
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(page, IDC_BUILD_FROM))) << "the days mode hides the dates";
        ::SetDlgItemTextA(page, IDC_BUILD_DAYS, "0");
        ::SetDlgItemTextA(page, IDC_DATA_FILE, (files / "out.vbq").string().c_str());
        Click(page, IDC_DATA_RUN);
    });
    sheet.DoModal();
    EXPECT_TRUE(okHidden);
    EXPECT_EQ(cancelText, "退出");
    EXPECT_EQ(items, 1) << "one item per named sub-market";
    ASSERT_EQ(frame.kinds, (std::vector<WPARAM>{5}));
    EXPECT_EQ(frame.build.flags, 0x0800);
    // Zero days takes the same path as the DaysZeroIsAllHistory row, here with the real date:
    // today first, then 0.
    EXPECT_EQ(frame.build.first, static_cast<uint32_t>(GetTodayYYYYMMDD()));
    EXPECT_EQ(frame.build.second, 0u) << "N = 0: all history";
    ASSERT_EQ(frame.build.items.size(), 1u);
    EXPECT_STREQ(frame.build.items[0].first, "sub1");
    // The sub-market's number, the same 0x1101 that SetUp passed to EnterSubMarket.
    EXPECT_EQ(frame.build.items[0].second, 0x1101u);
}

TEST_F(DataSheetTest, ResetThenBuildIsRefused)
{
    CDownloadData sheet;
    MessageBoxSeen seen;
    AnswerNextMessageBox(IDOK, &seen);
    OnNextDialog([&](DialogDriver& d) {
        HWND page = Page(d, sheet);
        // Reset leaves no item checked. The file name is still filled in, so the refusal comes
        // from the empty selection, with the text of the NothingChecked row.
        Click(page, IDC_BUILD_RESET);
        ::SetDlgItemTextA(page, IDC_DATA_FILE, (files / "out.vbq").string().c_str());
        Click(page, IDC_DATA_RUN);
        // The refused run leaves the sheet open, so it has to be cancelled for DoModal to return.
        d.Click(IDCANCEL);
    });
    sheet.DoModal();
    EXPECT_EQ(seen.text, " 设置有误，请重新调整！ ");
    EXPECT_TRUE(frame.kinds.empty());
}

TEST_F(DataSheetTest, InstallHandsTheFormatAndPath)
{
    CDownloadData sheet;
    std::string browseLabel;
    OnNextDialog([&](DialogDriver& d) {
        sheet.SetActivePage(1);
        HWND page = Page(d, sheet);
        // Selecting by message raises no CBN_SELCHANGE, so the notification is sent separately;
        // the browse button's label changes in response to it.
        HWND format = ::GetDlgItem(page, IDC_SETUP_FORMAT);
        ::SendMessageA(format, CB_SETCURSEL, 1, 0);
        ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SETUP_FORMAT, CBN_SELCHANGE), reinterpret_cast<LPARAM>(format));
        char label[64] = {};
        ::GetDlgItemTextA(page, IDC_DATA_BROWSE, label, sizeof label);
        browseLabel = label;
        ::SetDlgItemTextA(page, IDC_DATA_FILE, "/data/other");
        Click(page, IDC_DATA_RUN);
    });
    sheet.DoModal();
    EXPECT_EQ(browseLabel, "查找路径...") << "the other format asks for a folder";
    ASSERT_EQ(frame.kinds, (std::vector<WPARAM>{4}));
    EXPECT_EQ(frame.install.flags, 8 | 0x40);
    EXPECT_EQ(frame.install.installKind, 1);
    EXPECT_STREQ(frame.install.path, "/data/other");
    EXPECT_EQ(frame.install.all, 0xFF);
}

}  // namespace
