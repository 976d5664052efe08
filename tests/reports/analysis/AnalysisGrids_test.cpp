// The analysis report grids filled by the batch calculation the page frame
// starts: the indicator ranking report with its price and indicator columns,
// ranked by a header click (the same column twice reverses, 序 and 雷 do
// not rank); the screening result grid the screening window asks for, with
// its summary and its result block.

#include <filesystem>

#include "core/DateValues.h"
#include "core/MarketInfo.h"
#include "draw/base/PublicData.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SymbolMap.h"
#include "frames/FrameCommandActions.h"
#include "platform/frame/PrintInfo.h"
#include "reports/analysis/AnalysisReportsInstall.h"
#include "reports/analysis/GridIntensityReport.h"
#include "reports/analysis/GridPhaseReport.h"
#include "reports/analysis/GridScreenResult.h"
#include "reports/analysis/GridTechSortResult.h"
#include "tests/reports/calc/ScreeningTestSupport.h"

using namespace screening_test;

namespace {

class AnalysisGridsTest : public ScreeningFixture {
protected:
    void SetUp() override
    {
        ScreeningFixture::SetUp();
        InstallAnalysisReports();
        // Closes 10..12 rising, 20..18 falling, 5..15 rising fast.
        AddStocks({{"600001", {10, 11, 12}}, {"600002", {20, 19, 18}}, {"600003", {5, 10, 15}}});
        AddFormula("PX", 1, "PX:CLOSE;");
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 900, 400, nullptr, nullptr));
        SetFrameMessageBox([this](HWND, const CString& text, const char*, UINT, const char*) {
            boxes.push_back(text.GetString());
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetFrameMessageBox({});
        if (tech && ::IsWindow(tech->m_hWnd))
            tech->DestroyWindow();
        tech.reset();
        host.DestroyWindow();
        ScreeningFixture::TearDown();
    }

    CExpression* Formula(const char* name)
    {
        CValue* value = nullptr;
        if (!LookupFormula(m_formulas, name, 1, value) || !value)
            return nullptr;
        return static_cast<CExpression*>(value->GetData());
    }

    // The report page's grid over the test block, as the range picker sets it.
    void MakeTechReport()
    {
        tech = std::make_unique<CGridTechSortResult>();
        ASSERT_TRUE(tech->Create(CRect(0, 0, 900, 400), &host, 101, WS_CHILD | WS_VISIBLE));
        CPtrArray picked;
        StockRangeItem block{kBlockName, -1};
        picked.Add(&block);
        ASSERT_EQ(tech->SendMessage(RWM_COMPILE_DATA, 1, reinterpret_cast<LPARAM>(&picked)), 1);
        // The report ends at the last bar of the test's days.
        tech->Request().date = BarDates(3).back();
        CalcHooks hooks = GetCalcHooks();
        hooks.reportGrid = [this](CQKChildFrame&) -> CWnd* { return tech.get(); };
        SetCalcHooks(std::move(hooks));
    }

    // A report grid over the test block, as the page shows it; the page
    // frame's calculation goes to it.
    // Without the block the grid keeps its own ranges, the two markets.
    template <class Grid>
    std::unique_ptr<Grid> MakeReport(bool overBlock = true)
    {
        auto grid = std::make_unique<Grid>();
        EXPECT_TRUE(grid->Create(CRect(0, 0, 900, 400), &host, 102, WS_CHILD | WS_VISIBLE));
        CPtrArray picked;
        StockRangeItem block{kBlockName, -1};
        picked.Add(&block);
        if (overBlock)
            EXPECT_EQ(grid->SendMessage(RWM_COMPILE_DATA, 1, reinterpret_cast<LPARAM>(&picked)), 1);
        CalcHooks hooks = GetCalcHooks();
        hooks.reportGrid = [shown = grid.get()](CQKChildFrame&) -> CWnd* { return shown; };
        SetCalcHooks(std::move(hooks));
        return grid;
    }

    // "Compile Data" as the frame gets it (posted by the grid, or sent by
    // the formula library's picker); the run waited for.
    LRESULT RunReport(WPARAM code, CExpression* formula) { return RunReportOn(*tech, code, reinterpret_cast<LPARAM>(formula)); }
    LRESULT RunReportOn(CGridReportAnalysisBase& grid, WPARAM code, LPARAM data)
    {
        const LRESULT started = frame.OnCompileData(code, data);
        if (started == 1) {
            EXPECT_TRUE(testing_support::PumpUntil([&grid] { return !grid.IsRunning(); }));
            EXPECT_TRUE(testing_support::PumpUntil([] { return CalcContext().status.load() == kCalcIdle; }));
        }
        return started;
    }

    // The codes of the rows from the top, and one column's texts.
    std::vector<std::string> Codes(CQKGridTable& grid)
    {
        std::vector<std::string> codes;
        for (int row = grid.GetFixedRowCount(); row < grid.GetRowCount(); ++row)
            if (const CStockInfo* stock = grid.GetRowRecord(row))
                codes.push_back(stock->GetCode().Trim().GetString());
        return codes;
    }
    std::vector<std::string> Captions(CQKGridTable& grid)
    {
        std::vector<std::string> captions;
        for (int c = grid.GetFixedColumnCount(); c < grid.GetColumnCount(); ++c)
            captions.push_back(grid.GetItemText(0, c).Trim().GetString());
        return captions;
    }
    std::vector<std::string> Texts(CQKGridTable& grid, int column)
    {
        std::vector<std::string> texts;
        for (int row = grid.GetFixedRowCount(); row < grid.GetRowCount(); ++row)
            texts.push_back(grid.GetItemText(row, column).Trim().GetString());
        return texts;
    }
    int ColumnOf(CQKGridTable& grid, const char* caption)
    {
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            if (grid.GetItemText(0, c).Trim() == caption)
                return c;
        return -1;
    }
    void ClickHeader(CQKGridTable& grid, int column) { grid.OnHeaderClick(GridCellID{0, column}, -1); }

    CWnd host;
    std::unique_ptr<CGridTechSortResult> tech;
    std::vector<std::string> boxes;
};

TEST_F(AnalysisGridsTest, AChosenIndicatorFillsOneRowPerStockWithItsPricesAndLines)
{
    MakeTechReport();
    ASSERT_EQ(RunReport(30080, Formula("PX")), 1);
    EXPECT_EQ(std::string(tech->GetBarText(kBarExtraText)), "指标:PX");
    EXPECT_EQ(std::string(tech->GetBarText(kBarRangeText)), std::string("股票:") + kBlockName);
    const int close = ColumnOf(*tech, "收盘价");
    const int line = ColumnOf(*tech, "PX.PX");
    ASSERT_GE(close, 0) << "the price columns come with the run";
    ASSERT_GE(line, 0) << "the indicator's line becomes a column";
    // The run ends ranked by the indicator's line, highest first, as its
    // header's marker says.
    EXPECT_EQ(tech->GetSortColumn(), line);
    EXPECT_FALSE(tech->IsSortAscending());
    EXPECT_EQ(Codes(*tech), (std::vector<std::string>{"600002", "600003", "600001"}));
    EXPECT_EQ(Texts(*tech, line), (std::vector<std::string>{"+18.00", "+15.00", "+12.00"}));
    // Prices are marked against the previous close the stock record holds.
    EXPECT_EQ(Texts(*tech, close).size(), 3u);
    EXPECT_EQ(Texts(*tech, ColumnOf(*tech, "代码")), (std::vector<std::string>{"600002", "600003", "600001"}));

    // 30081 with the same indicator keeps one, and runs again.
    ASSERT_EQ(RunReport(30081, Formula("PX")), 1);
    EXPECT_EQ(tech->GetFormulas().size(), 1u);
    EXPECT_EQ(tech->GetResultCount(), 3u);
}

TEST_F(AnalysisGridsTest, AHeaderClickRanksTheRowsAndTheSameColumnAgainReverses)
{
    MakeTechReport();
    ASSERT_EQ(RunReport(30080, Formula("PX")), 1);
    const int line = ColumnOf(*tech, "PX.PX");
    ASSERT_GE(line, 0);
    ClickHeader(*tech, line);
    EXPECT_EQ(Codes(*tech), (std::vector<std::string>{"600001", "600003", "600002"})) << "a new column: lowest first";
    ClickHeader(*tech, line);
    EXPECT_EQ(Codes(*tech), (std::vector<std::string>{"600002", "600003", "600001"})) << "again: reversed";
    EXPECT_EQ(Texts(*tech, line), (std::vector<std::string>{"+18.00", "+15.00", "+12.00"})) << "the cells move along";
    for (const char* fixed : {"序", "雷"}) {
        ClickHeader(*tech, ColumnOf(*tech, fixed));
        EXPECT_EQ(Codes(*tech), (std::vector<std::string>{"600002", "600003", "600001"})) << fixed << " does not rank";
        EXPECT_EQ(tech->GetSortColumn(), line) << fixed;
    }
}

TEST_F(AnalysisGridsTest, WithoutAnIndicatorNothingRunsAndTheUserIsTold)
{
    MakeTechReport();
    EXPECT_EQ(RunReport(30080, nullptr), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{"请先选择分析指标！"}));
    EXPECT_EQ(CalcContext().status.load(), kCalcIdle);
    // Asked for by the page (-1): the report only comes forward.
    EXPECT_EQ(tech->SendMessage(RWM_COMPILE_DATA, 30080, -1), 0);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(AnalysisGridsTest, SettingsWaitForTheRunningCalculation)
{
    MakeTechReport();
    tech->SendMessage(RWM_COMPILE_DATA, 30080, reinterpret_cast<LPARAM>(Formula("PX")));
    ASSERT_TRUE(tech->IsRunning()) << "a run was asked for";
    EXPECT_EQ(tech->OnSettingsCommand(30130), -1);
    EXPECT_EQ(boxes, (std::vector<std::string>{"对不起，只有在停止当前运行的计算才可更改设置！"}));
    tech->EndCalculation();
    EXPECT_EQ(tech->OnSettingsCommand(30130), 0);
}

TEST_F(AnalysisGridsTest, ANewGridCoversBothMarketsUpToThePreviousTradingDay)
{
    CGridReportAnalysisBase grid;
    EXPECT_EQ(grid.Request().days, 0);
    // The test market's date is the trading date the market table holds.
    const MarketInfo* shanghai = GetMarketInfo(0x1100);
    ASSERT_NE(shanghai, nullptr);
    if (shanghai->m_nTradeDate > 0)
        EXPECT_EQ(grid.Request().date, PreviousTradingDay(shanghai->m_nTradeDate));
    ASSERT_EQ(grid.GetRanges().size(), 2u);
    EXPECT_EQ(grid.GetRanges()[0].code, 0x1101);
    EXPECT_EQ(grid.GetRanges()[1].code, 0x1201);
    EXPECT_EQ(grid.GetRanges()[0].name, GetMarketItemName(0x1100, 1));
}

TEST_F(AnalysisGridsTest, AMarketTabWithBit40TakesBothExchanges)
{
    MakeTechReport();
    ReportRequestParam market;
    market.flags = 0x100;
    market.stock.m_wMarket = 0x1140;
    ASSERT_EQ(tech->SendMessage(RWM_COMPILE_DATA, reinterpret_cast<WPARAM>(tech.get()), reinterpret_cast<LPARAM>(&market)), 1);
    ASSERT_EQ(tech->GetRanges().size(), 2u);
    EXPECT_EQ(tech->GetRanges()[0].code, 0x1100);
    EXPECT_EQ(tech->GetRanges()[1].code, 0x1200);
    // A block tab without a name keeps the ranges.
    ReportRequestParam block;
    block.flags = 0x300;
    EXPECT_EQ(tech->SendMessage(RWM_COMPILE_DATA, reinterpret_cast<WPARAM>(tech.get()), reinterpret_cast<LPARAM>(&block)), 0);
    EXPECT_EQ(tech->GetRanges().size(), 2u);
}

TEST_F(AnalysisGridsTest, PrintingAReportWithoutRowsCountsOnePage)
{
    MakeTechReport();
    CPrintInfo info;
    tech->OnBeginPrinting(nullptr, &info);
    EXPECT_EQ(info.GetMaxPage(), 1u);
}

// The interval report: a settings record (as the stage-sort dialog sends it
// through the page frame) takes the dates and the command; the run computes
// the interval functions and ranks by the command's column.
TEST_F(AnalysisGridsTest, AnIntervalReportRanksByItsCommandsColumnAndAnotherCommandReRanksWithoutARun)
{
    auto report = MakeReport<CGridPhaseReport>();
    const std::vector<int32_t> dates = BarDates(3);
    IntervalReportSettings settings;
    settings.endDate = dates.back();
    settings.beginDate = dates.front();
    settings.command = 30123;
    ASSERT_EQ(report->SendMessage(RWM_COMPILE_DATA, 30123, reinterpret_cast<LPARAM>(&settings)), 1);
    EXPECT_EQ(report->GetCommand(), 30123);
    EXPECT_EQ(report->Request().days, dates.front()) << "the begin date is kept as a date";
    ASSERT_EQ(RunReportOn(*report, 30123, 0), 1);

    const std::vector<std::string> captions = Captions(*report);
    ASSERT_EQ(captions.size(), 14u);
    EXPECT_EQ(captions.front(), "涨跌(%)") << "the command's column leads";
    EXPECT_EQ(std::vector<std::string>(captions.begin() + 1, captions.begin() + 4),
              (std::vector<std::string>{"开盘价", "收盘价", "最低价"}));
    EXPECT_EQ(captions.back(), "结束日期");
    // Rising fast, rising, falling: the highest change first.
    EXPECT_EQ(Codes(*report), (std::vector<std::string>{"600003", "600001", "600002"}));
    EXPECT_EQ(report->GetSortColumn(), report->GetFixedColumnCount());
    EXPECT_EQ(Texts(*report, ColumnOf(*report, "收盘价")), (std::vector<std::string>{"+15.00", "+12.00", "+18.00"}));
    const std::string end = std::to_string(dates.back());
    EXPECT_EQ(Texts(*report, ColumnOf(*report, "结束日期")), (std::vector<std::string>{end, end, end}));

    // 30126 from the menu while the report shows: its column leads, no run.
    ASSERT_EQ(report->SendMessage(RWM_COMPILE_DATA, 30126, -2), 0);
    EXPECT_EQ(Captions(*report).front(), "震荡幅度(%)");
    EXPECT_EQ(Captions(*report).size(), 14u);
    EXPECT_EQ(report->GetResultCount(), 3u);
    EXPECT_EQ(CalcContext().status.load(), kCalcIdle);
}

// 用户自定义 (30127) ranks by the first line of the formula the user chose,
// whose column leads: the line as the report table binds the formula,
// named "formula.line" as the calculation names its columns, or the
// formula's name alone for an unnamed line.
TEST_F(AnalysisGridsTest, AnIntervalReportOfAChosenFormulaRanksByItsFirstLine)
{
    AddFormula("UN", 1, "CLOSE*2;");
    AddFormula("LOW2", 1, "HALF:=CLOSE/2;NEG:0-CLOSE;POS:CLOSE;");
    const struct {
        const char* formula;
        const char* caption;
        std::vector<std::string> codes;  // highest first
    } cases[] = {
        {"PX", "PX.PX", {"600002", "600003", "600001"}},
        {"UN", "UN", {"600002", "600003", "600001"}},
        {"LOW2", "LOW2.NEG", {"600001", "600003", "600002"}},
    };
    const std::vector<int32_t> dates = BarDates(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        auto report = MakeReport<CGridPhaseReport>();
        IntervalReportSettings settings;
        settings.endDate = dates.back();
        settings.beginDate = dates.front();
        settings.command = 30127;
        settings.formula = Formula(c.formula);
        ASSERT_NE(settings.formula, nullptr);
        ASSERT_EQ(report->SendMessage(RWM_COMPILE_DATA, 30127, reinterpret_cast<LPARAM>(&settings)), 1);
        EXPECT_EQ(report->KeyCaption(), c.caption);
        ASSERT_EQ(RunReportOn(*report, 30127, 0), 1);
        ASSERT_FALSE(Captions(*report).empty());
        EXPECT_EQ(Captions(*report).front(), c.caption) << "the formula's line leads";
        EXPECT_EQ(report->GetSortColumn(), report->GetFixedColumnCount());
        EXPECT_EQ(Codes(*report), c.codes);
        report->DestroyWindow();
    }
}

TEST_F(AnalysisGridsTest, AnIntervalBeginsThirtyCalendarDaysBeforeItsEnd)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {20230301, 20230130}, {20240301, 20240131}, {20240115, 20231216}, {20240531, 20240501},
    };
    for (const auto& [end, begin] : cases)
        EXPECT_EQ(DefaultIntervalBegin(end), begin) << end;
    // A count of days from the stage-sort dialog becomes a date too.
    auto report = MakeReport<CGridPhaseReport>();
    IntervalReportSettings settings;
    settings.endDate = 20240301;
    settings.beginDate = 30;
    settings.command = 30124;
    report->SendMessage(RWM_COMPILE_DATA, 30124, reinterpret_cast<LPARAM>(&settings));
    EXPECT_EQ(report->Request().days, 20240131);
}

TEST_F(AnalysisGridsTest, TheStrengthReportsColumnsFollowItsDayCounts)
{
    auto report = MakeReport<CGridIntensityReport>();
    const auto captions = [&report] {
        std::vector<std::string> all;
        for (const ReportColumnDef& d : report->GetColumnDefs())
            all.push_back(d.caption.GetString());
        return all;
    };
    EXPECT_EQ(captions(), (std::vector<std::string>{
                              "3日强度(%)", "5日强度(%)", "10日强度(%)", "20日强度(%)", "60日强度(%)",
                              "当日涨跌(%)", "当日换手(%)", "3日涨跌(%)", "3日换手(%)", "5日涨跌(%)", "5日换手(%)",
                              "10日涨跌(%)", "10日换手(%)", "20日涨跌(%)", "20日换手(%)", "60日涨跌(%)", "60日换手(%)"}));
    for (const ReportColumnDef& d : report->GetColumnDefs())
        EXPECT_NE(d.routine, nullptr) << d.caption.GetString();
    // A count below 1 takes its position's default (the second: 5).
    report->ApplyDayCounts({7, 0});
    EXPECT_EQ(captions(), (std::vector<std::string>{"7日强度(%)", "5日强度(%)", "当日涨跌(%)", "当日换手(%)",
                                                    "7日涨跌(%)", "7日换手(%)", "5日涨跌(%)", "5日换手(%)"}));
    EXPECT_EQ(report->GetColumnDefs()[0].args->GetAt(0)->number, 7.0);
    EXPECT_EQ(report->GetColumnDefs()[1].args->GetAt(0)->number, 5.0);
}

TEST_F(AnalysisGridsTest, TheStrengthReportComputesEachStocksChangesAndTheSameHeaderTwiceReverses)
{
    // Over its own ranges: the test's stocks are of 上证A股 (0x1101).
    auto report = MakeReport<CGridIntensityReport>(false);
    ASSERT_EQ(report->GetRanges().size(), 2u);
    report->Request().date = BarDates(3).back();
    ASSERT_EQ(RunReportOn(*report, 30107, 0), 1);
    EXPECT_EQ(Codes(*report), (std::vector<std::string>{"600001", "600002", "600003"})) << "in the run's order";
    const int day = ColumnOf(*report, "当日涨跌(%)");
    ASSERT_GE(day, 0);
    // 11 -> 12, 19 -> 18, 10 -> 15.
    EXPECT_EQ(Texts(*report, day), (std::vector<std::string>{"+9.09", "-5.26", "+50.00"}));
    report->OnHeaderClick(GridCellID{0, day}, -1);
    EXPECT_EQ(Codes(*report), (std::vector<std::string>{"600003", "600001", "600002"})) << "first click: highest first";
    report->OnHeaderClick(GridCellID{0, day}, -1);
    EXPECT_EQ(Codes(*report), (std::vector<std::string>{"600002", "600001", "600003"})) << "again: reversed";
    EXPECT_EQ(Texts(*report, day), (std::vector<std::string>{"-5.26", "+9.09", "+50.00"}));
}

// The screening window asks the frame for its result grid (code 37); the
// grid takes the library's request and the run reports to it.
class ScreenResultTest : public AnalysisGridsTest {
protected:
    CGridScreenResult* MakeResultGrid()
    {
        ScreeningWindow() = &host;
        frame.OnCompileData(37, reinterpret_cast<LPARAM>(&host));
        return dynamic_cast<CGridScreenResult*>(ResultGrid());
    }
    void TearDown() override
    {
        if (ResultGrid() && ::IsWindow(ResultGrid()->m_hWnd))
            ResultGrid()->DestroyWindow();
        ResultGrid() = nullptr;
        AnalysisGridsTest::TearDown();
    }
};

TEST_F(ScreenResultTest, TheResultsFillTheGridTheSummaryCountsThemAndTheBlockKeepsThem)
{
    CGridScreenResult* grid = MakeResultGrid();
    ASSERT_NE(grid, nullptr) << "code 37 made no result grid";
    EXPECT_EQ(grid->GetDlgCtrlID(), 1001);
    CRect rect;
    grid->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 900);
    EXPECT_EQ(grid->GetColumnCount(), 19) << "the default columns";

    // Closes below 16 at the last bar: 600001 (12) and 600003 (15).
    ConditionItem condition = Condition("PX", 1, "PX", kCompareBelow, "16");
    CString blockName = "选股结果";
    ScreeningRequest asked;
    asked.flags = kScreenSingle;
    asked.condition = &condition;
    asked.ranges = &ranges;
    asked.job = &blockName;
    auto* record = reinterpret_cast<ScreeningRequest*>(grid->SendMessage(RWM_COMPILE_DATA, 30074, reinterpret_cast<LPARAM>(&asked)));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(grid->GetCommand(), 30074) << "the grid records the screening it serves";
    EXPECT_EQ(record->condition->formulaName, "PX") << "its own copy of the condition";
    EXPECT_NE(record->condition, &condition);

    // The run reports to the grid.
    ScreeningWindow() = grid;
    ASSERT_EQ(frame.OnCompileData(30074, reinterpret_cast<LPARAM>(record)), 1);
    ASSERT_TRUE(testing_support::PumpUntil([] { return CalcContext().status.load() == kCalcIdle; }));
    testing_support::PumpUntil([grid] { return grid->GetResultBlockName().IsEmpty(); });
    EXPECT_EQ(Codes(*grid), (std::vector<std::string>{"600001", "600003"}));
    EXPECT_EQ(std::string(grid->GetBarText(kBarExtraText)), "条件选股,共选中 2 个，选中率 66%。 ");
    CPtrArray saved;
    EXPECT_EQ(GetPublicData()->LoadUserBlockFile(&saved, "选股结果", FALSE, nullptr, nullptr, nullptr), 2)
        << "the result block holds the hits";
    EXPECT_TRUE(grid->GetResultBlockName().IsEmpty());
}

TEST_F(ScreenResultTest, ARequestWithoutRangesOrBlockNameKeepsTheGridsRangesAndSavesNothing)
{
    CGridScreenResult* grid = MakeResultGrid();
    ASSERT_NE(grid, nullptr);
    ScreeningRequest asked;
    CPtrArray none;
    asked.ranges = &none;
    auto* record = reinterpret_cast<ScreeningRequest*>(grid->SendMessage(RWM_COMPILE_DATA, 30076, reinterpret_cast<LPARAM>(&asked)));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(grid->GetRanges().size(), 2u) << "the grid's own ranges stay";
    EXPECT_EQ(grid->GetRanges()[0].code, 0x1101);
    EXPECT_TRUE(grid->GetResultBlockName().IsEmpty());
    EXPECT_EQ(std::string(grid->GetBarText(kBarExtraText)).substr(0, 12), "指标选股") << "the summary follows the command";
}

// The screening window closes and takes its grid with it: the frame forgets
// the grid, so its codes 21 (show stocks) and 8 (results to a block) that
// come later find none instead of a freed one.
TEST_F(ScreenResultTest, AClosedScreeningWindowLeavesTheFrameNoResultGrid)
{
    CGridScreenResult* grid = MakeResultGrid();
    ASSERT_NE(grid, nullptr);
    grid->DestroyWindow();
    EXPECT_EQ(ResultGrid(), nullptr);
    bool managerOpened = false;
    CalcHooks hooks = GetCalcHooks();
    hooks.blockManager = [&](uint32_t, CWnd*) { managerOpened = true; };
    SetCalcHooks(std::move(hooks));
    CPtrArray stocks;
    EXPECT_EQ(frame.OnCompileData(21, reinterpret_cast<LPARAM>(&stocks)), 0);
    EXPECT_EQ(frame.OnCompileData(8, 0), 0);
    EXPECT_FALSE(managerOpened) << "the block manager opened on a grid that is gone";
}

// The library's request goes to the frame, which hands it to the result
// grid first and runs the grid's copy: the run's notices reach the frame,
// which tells the screening window of each stock and the end, and the grid
// of each hit and the end; the grid then shows the hits, sums them up under
// the command of the run and keeps them as the named block.
TEST_F(ScreenResultTest, TheFrameRunsTheLibrarysScreeningThroughTheResultGrid)
{
    CGridScreenResult* grid = MakeResultGrid();
    ASSERT_NE(grid, nullptr);
    ConditionItem condition = Condition("PX", 1, "PX", kCompareBelow, "16");
    CString blockName = "定制结果";
    ScreeningRequest asked;
    asked.flags = kScreenSingle;
    asked.condition = &condition;
    asked.ranges = &ranges;
    asked.job = &blockName;
    ScreeningWindow() = &window;
    ASSERT_EQ(frame.OnCompileData(30075, reinterpret_cast<LPARAM>(&asked)), 1);
    ASSERT_TRUE(testing_support::PumpUntil([] { return CalcContext().status.load() == kCalcIdle; }));
    EXPECT_EQ(grid->GetCommand(), 30075) << "the grid took the request";
    EXPECT_EQ(std::string(grid->GetResultBlockName()), "定制结果");

    // The run's notices as the frame's window receives them (this frame has
    // no window of its own to take them from the run).
    const auto notice = [&](WPARAM code, const char* stockCode) {
        ScreeningHit hit;
        hit.stock = FindStock(stockCode, 0, FIND_BY_CODE | FIND_NO_PLACEHOLDER, FALSE);
        ASSERT_NE(hit.stock, nullptr) << stockCode;
        ScreeningProgress progress;
        progress.total = 3;
        progress.hit = &hit;
        frame.OnCompileData(code, reinterpret_cast<LPARAM>(&progress));
    };
    notice(4, "600001");
    notice(99, "600002");
    notice(4, "600003");
    frame.OnCompileData(5, 0);
    EXPECT_EQ(window.selected, (std::vector<std::string>{"600001", "600003"})) << "the screening window hears the hits";
    EXPECT_EQ(window.reported.size(), 3u) << "and every stock";
    EXPECT_EQ(window.ended, 1);
    EXPECT_EQ(Codes(*grid), (std::vector<std::string>{"600001", "600003"}));
    EXPECT_EQ(std::string(grid->GetBarText(kBarExtraText)), "定制选股,共选中 2 个，选中率 66%。 ");
    CPtrArray saved;
    EXPECT_EQ(GetPublicData()->LoadUserBlockFile(&saved, "定制结果", FALSE, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(std::string(blockName), "定制结果") << "the library's own name is left alone";
}

// An indicator screening (30076) goes through the grid too: its dialog
// closes as it hands the run over, so the grid's copy is what runs. A
// rebuilt grid (new ranges or dates) asks the frame with no request
// (30074, 0): the frame has the grid run the screening it took last, again
// under that screening's name; a grid that took none has nothing to run.
TEST_F(ScreenResultTest, ARebuiltResultGridRunsTheScreeningItTookLastAgain)
{
    CGridScreenResult* grid = MakeResultGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(frame.OnCompileData(30074, 0), 0) << "no screening taken yet";
    EXPECT_EQ(CalcContext().status.load(), kCalcIdle);

    auto condition = std::make_unique<ConditionItem>(Condition("PX", 1, "PX", kCompareBelow, "16"));
    auto asked = std::make_unique<ScreeningRequest>();
    asked->flags = kScreenSingle;
    asked->condition = condition.get();
    asked->ranges = &ranges;
    ScreeningWindow() = &window;
    ASSERT_EQ(frame.OnCompileData(30076, reinterpret_cast<LPARAM>(asked.get())), 1);
    ASSERT_TRUE(testing_support::PumpUntil([] { return CalcContext().status.load() == kCalcIdle; }));
    EXPECT_EQ(grid->GetCommand(), 30076) << "the grid took the indicator screening";
    const auto notice = [&](const char* stockCode) {
        ScreeningHit hit;
        hit.stock = FindStock(stockCode, 0, FIND_BY_CODE | FIND_NO_PLACEHOLDER, FALSE);
        ASSERT_NE(hit.stock, nullptr) << stockCode;
        ScreeningProgress progress;
        progress.total = 3;
        progress.hit = &hit;
        frame.OnCompileData(4, reinterpret_cast<LPARAM>(&progress));
    };
    notice("600001");
    notice("600003");
    frame.OnCompileData(5, 0);
    EXPECT_EQ(Codes(*grid), (std::vector<std::string>{"600001", "600003"}));
    // The dialog and its objects are gone.
    condition.reset();
    asked.reset();
    ScreeningWindow() = nullptr;

    ASSERT_EQ(frame.OnCompileData(30074, 0), 1) << "the rebuilt grid's screening runs again";
    EXPECT_TRUE(Codes(*grid).empty()) << "the old rows go first";
    EXPECT_TRUE(GetScreeningProgress().live) << "no dialog shows this run's progress";
    ASSERT_TRUE(testing_support::PumpUntil([] { return CalcContext().status.load() == kCalcIdle; }));
    notice("600003");
    frame.OnCompileData(5, 0);
    EXPECT_EQ(Codes(*grid), (std::vector<std::string>{"600003"}));
    EXPECT_EQ(std::string(grid->GetBarText(kBarExtraText)), "指标选股,共选中 1 个，选中率 33%。 ");
    EXPECT_FALSE(GetScreeningProgress().live);

    // Rebuilding empties the grid at once, whatever the frame does next.
    grid->RebuildGrid();
    EXPECT_TRUE(Codes(*grid).empty());
}

// The intelligent batch (48) of the dialog the grid stands in: the grid
// takes it as 智能选股 and hands back its copy, which the frame runs; the
// dialog hears only the end (code 4 without data), the grid each stock and
// the end, and the grid's summary stays its own.
TEST_F(ScreenResultTest, TheIntelligentBatchGoesThroughTheDialogsResultGrid)
{
    CGridScreenResult* grid = MakeResultGrid();
    ASSERT_NE(grid, nullptr);
    struct Dialog : CWnd {
        std::vector<std::pair<WPARAM, LPARAM>> calls;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == RWM_COMPILE_DATA)
                calls.emplace_back(wParam, lParam);
            return message == RWM_COMPILE_DATA ? 0 : CWnd::WindowProc(message, wParam, lParam);
        }
    } dialog;
    ASSERT_TRUE(dialog.CreateEx(0, nullptr, "intelligent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ScreeningWindow() = &dialog;
    ConditionUnionList batch;
    batch.unions.push_back(std::make_unique<ConditionUnion>());
    batch.unions.back()->items.push_back(std::make_unique<ConditionItem>(Condition("PX", 2, "", 8)));
    ScreeningRequest request;
    request.flags = kScreenIntelligent;
    request.unions = &batch;
    request.ranges = &ranges;

    ASSERT_EQ(frame.OnCompileData(48, reinterpret_cast<LPARAM>(&request)), 1);
    ASSERT_TRUE(testing_support::PumpUntil([] { return CalcContext().status.load() == kCalcIdle; }));
    EXPECT_EQ(grid->GetCommand(), 30077) << "the grid took the batch";
    ScreeningProgress progress;
    progress.total = 3;
    frame.OnCompileData(4, reinterpret_cast<LPARAM>(&progress));
    EXPECT_TRUE(dialog.calls.empty()) << "a stock of the batch is no answer to the dialog";
    frame.OnCompileData(5, kScreenIntelligent);
    EXPECT_EQ(dialog.calls, (std::vector<std::pair<WPARAM, LPARAM>>{{4, 0}}));
    EXPECT_EQ(std::string(grid->GetBarText(kBarExtraText)), "智能选股,共选中 0 个，选中率 0%。 ");
    EXPECT_FALSE(GetScreeningProgress().live);
    ScreeningWindow() = &host;
    dialog.DestroyWindow();
}

}  // namespace
