// What the program hands the chart pages and the page frames: the K-line
// maintenance window's view of a chart pane, the chart's stored line
// studies, the exchange information request.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/figures/LineStudy.h"
#include "draw/figures/LineStudyFile.h"
#include "draw/figures/LineToolBase.h"
#include "draw/figures/MinuteFigure.h"
#include "draw/panes/CutTechAnalysis.h"
#include "frames/QKChildFrame.h"
#include "platform/window/CmdTarget.h"
#include "info/InfoRequests.h"
#include "platform/base/PathMap.h"
#include "platform/base/TextEncoding.h"
#include "tests/draw/panes/PaneFixtures.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/ChartMaintenanceTarget.h"
#include "shell/MainDialogBar.h"
#include "shell/ProgramHooks.h"

namespace {

using namespace pane_fixtures;
namespace fs = std::filesystem;

// Exercises the links between the program and its chart pages and frames. One suite feeds a chart
// pane 20 day bars through a binary answer, then reads and edits them through
// CChartMaintenanceTarget. The other tests carry a figure's line studies through a file, build an
// information request from a tree file, and call hooks when the page or frame they need is absent.
// The packet sender and the public data are shared by the whole process, so the fixture sets them
// up before it makes its pane.
constexpr RECT kPaneRect{0, 0, 900, 600};

class ChartMaintenanceTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell_test::App();
        GetPublicData()->InitDefaults();
        stock.m_code = Code600000();
        stock.SetName("浦发银行");
        // Installed before the pane exists, so that any request packet the pane sends ends here
        // and the bars come from the answer built below.
        SetRequestPacketSender([](const uint8_t*, int, UINT, int) {});
        pane = std::make_unique<CCutTechAnalysis>(&kPaneRect, nullptr, &stock, 3, bar_time::kDay);
        // The answer is addressed with the pane's own owner key, so it can be built only after the
        // pane.
        const std::vector<uint8_t> answer =
            HistoryAnswer(stock.m_code, NextRequestSerial(1), pane->GetOwnerKey(), DayBars(20));
        pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));
    }
    void TearDown() override { SetRequestPacketSender(nullptr); }

    CStockInfo stock;
    // Declared after stock and therefore destroyed before it, because the pane was given a pointer
    // to stock.
    std::unique_ptr<CCutTechAnalysis> pane;
};

TEST_F(ChartMaintenanceTargetTest, ReadsThePanesMainSeries)
{
    ASSERT_NE(pane->MainData(), nullptr);
    ASSERT_EQ(pane->MainData()->BarCount(), 20) << "the fixture's bars arrived";
    CChartMaintenanceTarget target(pane.get());
    EXPECT_EQ(target.PanePeriod(), bar_time::kDay);
    EXPECT_EQ(target.MainSeries(), pane->MainData());
    EXPECT_EQ(target.SeriesCode(), stock.m_code);
    EXPECT_EQ(target.ShownBars().size(), 20u);
    EXPECT_EQ(target.BaseBars().size(), 20u);
    EXPECT_EQ(target.CurrentBarIndex(), 19) << "without the cross cursor the newest bar is current";
}

TEST_F(ChartMaintenanceTargetTest, ReplacedBarsAreShownAndKeptAsTheStocksOwn)
{
    CChartMaintenanceTarget target(pane.get());
    // This is a separate copy, so the edits below reach the pane only through SetBars.
    std::vector<KLineRecord> bars = target.ShownBars();
    // The high is raised together with the close, so the edited bar does not close above its own
    // high.
    bars[5].m_nClose = bars[5].m_nHigh = 99999;
    bars.pop_back();
    target.SetBars(bars);
    target.ShowNewestBars();
    ASSERT_EQ(target.ShownBars().size(), 19u);
    EXPECT_EQ(target.ShownBars()[5].m_nClose, 99999);
    EXPECT_EQ(target.BaseBars()[5].m_nClose, 99999) << "the edit survives the next preparation of the bars";
    // Removing one of the 20 bars leaves 19, so the newest bar now has index 18.
    EXPECT_EQ(target.CurrentBarIndex(), 18);

    // Deleting the stock's file leaves the chart empty, not showing the old bars.
    target.SetBars({});
    EXPECT_TRUE(target.ShownBars().empty());
    EXPECT_TRUE(target.BaseBars().empty());
}

TEST_F(ChartMaintenanceTargetTest, AnUnknownStockIsRefusedAndNoPaneAnswersNothing)
{
    CChartMaintenanceTarget target(pane.get());
    StockCode unknown{};
    unknown.Set(0x1101, "ZZ9999");
    // The refusal is reported by the result, and the pane must be left as it was, not emptied.
    EXPECT_FALSE(target.SetStock(unknown));
    EXPECT_EQ(target.SeriesCode(), stock.m_code) << "the pane keeps its stock";

    // A target made without a pane: queries give null, -1 or an empty list, and changes are
    // ignored.
    CChartMaintenanceTarget none;
    EXPECT_EQ(none.MainSeries(), nullptr);
    EXPECT_EQ(none.CurrentBarIndex(), -1);
    EXPECT_TRUE(none.ShownBars().empty());
    EXPECT_FALSE(none.SetStock(stock.m_code));
    // These two calls return nothing to compare; the test is that they come back without a pane to
    // work on.
    none.SetBars({});
    none.Redraw();
    EXPECT_EQ(ChartMaintenanceTargetOf(nullptr), nullptr) << "a page without a chart pane opens nothing";
}

// The saver stores a chart figure's studies in the stock's file and loads
// them back; other objects are left alone.
TEST(FigureUserLinesTest, StoredStudiesComeBackOnAnotherFigure)
{
    shell_test::App();
    SetLineStudyFactory(&CreateBuiltinLineStudy);
    StockCode code{};
    code.Set(0x1101, "T77301");
    RECT area{0, 0, 400, 300};
    CQKMinuteFigure figure(&area, 0, 0, 0, 0);
    figure.SetObjectId(0x20000, 0);
    RECT box{10, 20, 30, 40};
    figure.AddLineStudy(figure.CreateLineStudy(30294, &box));
    ASSERT_EQ(figure.LineStudies().size(), 1u);

    // The last argument picks the direction: TRUE writes the figure's studies to the stock's file,
    // FALSE reads them into the figure.
    SaveFigureUserLines(&figure, &code, TRUE);
    CQKMinuteFigure again(&area, 0, 0, 0, 0);
    // The second figure gets the same area and object id as the first, so the studies are the only
    // thing it lacks before the load.
    again.SetObjectId(0x20000, 0);
    SaveFigureUserLines(&again, &code, FALSE);
    EXPECT_EQ(again.LineStudies().size(), 1u);

    CQKDrawObj other;
    SaveFigureUserLines(&other, &code, TRUE);  // not a chart figure: nothing happens
    // Without a stock code there is no file to name, so the call has to return without saving.
    SaveFigureUserLines(&again, nullptr, TRUE);
    // Removes the file so that the next run does not start with stored studies.
    fs::remove_all(ToNativePath(LineStudyFilePath(code).GetString()));
}

TEST(ExchangeInfoRequestTest, AsksForTheTreeItemOfTheStock)
{
    shell_test::App();
    const CString tree = GetFolderPath(FOLDER_SETTING) + "InfoTree.ini";
    // The %s is replaced by the stock's code when the path is built: for 600000 the entry becomes
    // notice\sh600000.txt, as checked below.
    WriteIniString("上证信息", "交易所公告", "notice\\sh%s.txt", tree);
    StockCode code = Code600000();
    const std::vector<uint8_t> request = BuildExchangeInfoRequest(&code, 7, 0x1234, "上证信息", "交易所公告");
    ASSERT_EQ(request.size(), static_cast<size_t>(kInfoRequestSize));
    // The type is stored with its low byte first, so the bytes 0x02 and 0x05 read as 0x0502.
    EXPECT_EQ(request[0] | request[1] << 8, 0x0502);
    EXPECT_EQ(request[2], 7);
    const std::string line = ReadGbkField(reinterpret_cast<const char*>(request.data() + kInfoRequestTreeLine), 128);
    // Unlike the path, the tree line keeps its leading %s as plain text.
    EXPECT_EQ(line, "%s特色资讯路径;上证信息;交易所公告;InfoTree.ini");
    EXPECT_EQ(ReadGbkField(reinterpret_cast<const char*>(request.data() + kInfoRequestPath), 192), "notice\\sh600000.txt")
        << "the item's file for the stock";
    EXPECT_TRUE(BuildExchangeInfoRequest(&code, 7, 0x1234, "上证信息", "没有的项").empty()) << "an item the tree lacks";
}

}  // namespace

namespace {

// Stands in for a menu item: it overrides SetCheck so that the state chosen by an update handler
// can be read back without a menu.
class CheckRecorder : public CCmdUI {
public:
    void SetCheck(int check) override { checked = check; }
    // Starts at -1, which tells a handler that never called SetCheck from one that cleared the
    // check with 0.
    int checked = -1;
};

// Without a report page the large-font item is unchecked and a text file
// imports into the default block.
TEST(PageViewHooksTest, NoReportPageMeansNoCheckAndNoTabBlock)
{
    shell_test::App();
    CQKChildFrame frame;
    CheckRecorder ui;
    ui.m_nID = 27332;
    UpdateLargeFontCheck(frame, &ui);
    EXPECT_EQ(ui.checked, 0);
    EXPECT_TRUE(ReportTabImportBlock(nullptr).IsEmpty());
}

}  // namespace

namespace {

// The quick popups are placed by the main frame's dialog bar.
TEST(MainBarWindowTest, TheMainFramesDialogBarWhileTheFrameLives)
{
    shell_test::App();
    CMainFrame* frame = shell_test::MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    const HWND bar = MainDialogBarWindow();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(bar), static_cast<int>(IDD_MAIN_DIALOG_BAR));
    EXPECT_EQ(::GetParent(bar), frame->m_hWnd);
    shell_test::DestroyMainFrame(frame);
    // The handle held in bar is stale once the frame is destroyed; the function must notice this
    // and answer null.
    EXPECT_EQ(MainDialogBarWindow(), nullptr);
}

}  // namespace
