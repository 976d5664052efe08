// The K-line maintenance dialog over a stand-in chart pane: a bar edited,
// inserted and deleted in the chart, the series saved to a file and read
// back, and the local history file deleted only when the user agrees.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "comm/local/HistoryFiles.h"
#include "comm/local/LocalDataRoots.h"
#include "comm/tools/DataMaintainDlg.h"
#include "core/SubMarket.h"
#include "platform/base/PathMap.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

using namespace tidemark::testing;

namespace {

// Prices are whole numbers of the stock's price unit: with a unit of 1000, 10200 stands for 10.20.
// Volume and amount are non-zero, so a save and reload that lost them would show.
KLineRecord Bar(int32_t date, int32_t close)
{
    KLineRecord bar{};
    bar.m_nDate = date;
    bar.m_nOpen = bar.m_nHigh = bar.m_nLow = bar.m_nClose = close;
    bar.m_nVolume = 500;
    bar.m_nAmount = 70;
    return bar;
}

// The chart pane as the dialog sees it: its bars are both shown and base.
class PaneStandIn : public KLineMaintenanceTarget {
public:
    int period = MAINTAIN_PERIOD_DAY;
    int current = 1;
    StockCode code{};
    std::vector<KLineRecord> bars;
    // These three count calls, so a test can tell that the dialog asked the pane to act and how
    // often.
    int setStocks = 0;
    int redraws = 0;
    int newest = 0;

    int PanePeriod() const override { return period; }
    int CurrentBarIndex() const override { return current; }
    // Any non-null address will do to say that a series is there; the pane's own is at hand.
    const void* MainSeries() const override { return this; }
    StockCode SeriesCode() const override { return code; }
    std::vector<KLineRecord> ShownBars() const override { return bars; }
    std::vector<KLineRecord> BaseBars() const override { return bars; }
    void SetBars(const std::vector<KLineRecord>& b) override { bars = b; }
    // Counts the call and reports success, since the count is above zero after the increment.
    bool SetStock(const StockCode&) override { return ++setStocks > 0; }
    void Redraw() override { ++redraws; }
    void ShowNewestBars() override { ++newest; }
};

std::string TextOf(HWND window, int id)
{
    char buffer[256] = {};
    ::GetDlgItemTextA(window, id, buffer, sizeof buffer);
    return buffer;
}

class DataMaintainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxWinInit();
        InitLocalDataRoots();
        pane.code.Set(0x1101, "600000");
        pane.bars = {Bar(20080102, 10000), Bar(20080103, 10200), Bar(20080104, 10400)};
        // Asked for after the code is set, because the unit belongs to that stock. Expected prices
        // are computed with it instead of a fixed factor.
        unit = GetStockPriceUnit(&pane.code);
        // The dialog is given the address of the pointer that holds it and sets it to null on
        // closing, which is how TearDown and the last test see that it has gone.
        slot = new CDataMaintainDlg(&pane, nullptr, &slot);
        hwnd = slot->GetSafeHwnd();
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override
    {
        if (slot)
            ::SendMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
        EXPECT_EQ(slot, nullptr) << "closing clears the owner's slot";
        ClearPendingHooks();
    }

    void Type(int id, const char* text) { ::SetDlgItemTextA(hwnd, id, text); }
    // The command is handled before this returns, so the pane can be checked on the next line.
    void Click(int id) { ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(hwnd, id)) != FALSE; }

    PaneStandIn pane;
    int unit = 1000;
    CDataMaintainDlg* slot = nullptr;
    HWND hwnd = nullptr;
    testing_support::TempDir files;
};

TEST_F(DataMaintainTest, ShowsTheCurrentBarAndChangesItInTheChart)
{
    EXPECT_EQ(slot->ShownIndex(), 1);
    EXPECT_EQ(TextOf(hwnd, IDC_MAINTAIN_DATE), "20080103");
    EXPECT_EQ(TextOf(hwnd, IDC_MAINTAIN_LABEL), "2008年01月03日");
    EXPECT_TRUE(Enabled(IDC_MAINTAIN_SAVE));

    ASSERT_TRUE(DrainMessages());
    ASSERT_TRUE(SaveWindowPng(hwnd, testing_support::PicturePath("maintain.png")));
    RECT window, edit;
    ::GetWindowRect(hwnd, &window);
    ::GetWindowRect(::GetDlgItem(hwnd, IDC_MAINTAIN_CLOSE), &edit);
    const PixelGrid grid = GrabWindow(hwnd);
    // The middle of the close field, turned from screen to picture coordinates by taking off the
    // window's top.
    const int y = (edit.top + edit.bottom) / 2 - window.top;
    EXPECT_EQ(grid.at(edit.right - window.left - 3, y), RGB(255, 255, 255)) << "inside the close field";
    EXPECT_NE(grid.at(edit.right - window.left + 4, y), RGB(255, 255, 255)) << "the dialog's face beside it";

    Type(IDC_MAINTAIN_DATE, "20080105");
    Click(IDC_MAINTAIN_SAVE);
    EXPECT_EQ(pane.bars[1].m_nDate, 20080103) << "the date field alone is not a change";

    Type(IDC_MAINTAIN_CLOSE, "10.35");
    Click(IDC_MAINTAIN_SAVE);
    // 10.35 has no exact binary form, so its product with the unit can fall just below the whole
    // number. Truncation would then store one unit too little; with a unit of 1000 the result must
    // be 10350.
    EXPECT_EQ(pane.bars[1].m_nClose, static_cast<int32_t>(std::llround(10.35 * unit))) << "rounded, not truncated";
    // The new date typed earlier is taken along now that a price has changed too.
    EXPECT_EQ(pane.bars[1].m_nDate, 20080105);
    EXPECT_EQ(pane.bars.size(), 3u);
    // No bar is shown after a save, so a second click cannot change the same bar again; the save
    // button is disabled for the same state.
    EXPECT_EQ(slot->ShownIndex(), -1);
    EXPECT_EQ(TextOf(hwnd, IDC_MAINTAIN_CLOSE), "") << "the fields are emptied";
    EXPECT_FALSE(Enabled(IDC_MAINTAIN_SAVE));
}

TEST_F(DataMaintainTest, InsertsBeforeTheShownBarAndDeletesWithoutAChange)
{
    slot->ShowBar(0);
    Type(IDC_MAINTAIN_DATE, "20080101");
    Type(IDC_MAINTAIN_OPEN, "9.9");
    Click(IDC_MAINTAIN_INSERT);
    ASSERT_EQ(pane.bars.size(), 4u);
    EXPECT_EQ(pane.bars[0].m_nDate, 20080101);
    EXPECT_EQ(pane.bars[1].m_nDate, 20080102);

    // The insertion moved the old bars up by one, so index 3 is now 4 January. It is deleted
    // without any field being typed in, and 3 January becomes the last bar.
    slot->ShowBar(3);
    Click(IDC_MAINTAIN_DELETE);
    ASSERT_EQ(pane.bars.size(), 3u);
    EXPECT_EQ(pane.bars.back().m_nDate, 20080103);
}

TEST_F(DataMaintainTest, EditedSeriesIsSavedAndReadBack)
{
    Type(IDC_MAINTAIN_HIGH, "10.99");
    Click(IDC_MAINTAIN_SAVE);
    const std::string path = (files / "600000.day").string();
    // The file dialog is modal, so its answer is set up before the click that opens it.
    AnswerNextFileDialog({path});
    Click(IDC_MAINTAIN_SAVE_FILE);
    ASSERT_EQ(std::filesystem::file_size(path), 3 * sizeof(KLineRecord));

    const std::vector<KLineRecord> saved = pane.bars;
    // The pane is emptied, so the bars found afterwards must have come from the file.
    pane.bars.clear();
    AnswerNextFileDialog({path});
    Click(IDC_MAINTAIN_LOAD);
    ASSERT_EQ(pane.bars.size(), 3u);
    EXPECT_EQ(std::memcmp(pane.bars.data(), saved.data(), 3 * sizeof(KLineRecord)), 0);
    EXPECT_EQ(pane.bars[1].m_nHigh, static_cast<int32_t>(std::llround(10.99 * unit)));
    EXPECT_EQ(pane.setStocks, 1);
    EXPECT_EQ(pane.newest, 1) << "the display moves to the newest bars";
}

TEST_F(DataMaintainTest, FileOfPartRecordsIsRefusedAndLeft)
{
    // 81 bytes are two records of 40 bytes and one byte over.
    const std::string path = files.write("bad.day", std::string(81, 'x'));
    AnswerNextFileDialog({path});
    MessageBoxSeen seen;
    AnswerNextMessageBox(IDOK, &seen);
    Click(IDC_MAINTAIN_LOAD);
    EXPECT_EQ(seen.text, "无效的文件格式！");
    EXPECT_EQ(pane.bars.size(), 3u);
    EXPECT_EQ(std::filesystem::file_size(path), 81u);
}

TEST_F(DataMaintainTest, DeleteAllAsksFirst)
{
    const CString history = GetHistoryFilePath(&pane.code, HISTORY_KIND_DAY, HISTORY_PATH_CODE, nullptr, nullptr);
    {
        std::ofstream out(ToNativePath(history.GetString()), std::ios::binary);
        out << std::string(40, '\0');
    }
    MessageBoxSeen seen;
    // The first answer is No, and the file and the bars must both survive it; the second run of
    // the same click answers Yes.
    AnswerNextMessageBox(IDNO, &seen);
    Click(IDC_MAINTAIN_DELETE_ALL);
    EXPECT_FALSE(seen.text.empty()) << "the user is asked";
    EXPECT_TRUE(std::filesystem::exists(ToNativePath(history.GetString()))) << "No keeps the file";
    EXPECT_EQ(pane.bars.size(), 3u);

    AnswerNextMessageBox(IDYES);
    Click(IDC_MAINTAIN_DELETE_ALL);
    EXPECT_FALSE(std::filesystem::exists(ToNativePath(history.GetString())));
    EXPECT_TRUE(pane.bars.empty());
    // The count covers both clicks, so the refused one caused no redraw.
    EXPECT_EQ(pane.redraws, 1);
}

TEST_F(DataMaintainTest, DerivedPeriodsAreNotLoaded)
{
    // Changed after the dialog was created, so it must ask the pane for its period at the time of
    // the click. No file dialog answer is set up, as the refusal comes first.
    pane.period = 3;
    MessageBoxSeen seen;
    AnswerNextMessageBox(IDOK, &seen);
    Click(IDC_MAINTAIN_LOAD);
    EXPECT_EQ(seen.text, "只有一分钟、五分钟、日线才能够装入！");
}

TEST_F(DataMaintainTest, CompileDataRetargetsOrCloses)
{
    PaneStandIn other;
    other.code.Set(0x1101, "600001");
    // A minute date counts years from 1990: 14 gives 2004, then 12, 14, 09 and 35, which is the
    // label expected below.
    other.bars = {Bar(1412140935, 5000)};
    other.period = MAINTAIN_PERIOD_ONE_MINUTE;
    other.current = 0;
    ::SendMessageA(hwnd, RegisterWindowMessageA("Compile Data"), 0, reinterpret_cast<LPARAM>(&other));
    EXPECT_EQ(TextOf(hwnd, IDC_MAINTAIN_LABEL), "2004年12月14日-09:35");
    ::SendMessageA(hwnd, RegisterWindowMessageA("Compile Data"), 0, 0);
    // A null target closes the dialog while other, which it was pointing at, still exists.
    EXPECT_EQ(slot, nullptr);
}

}  // namespace
