// An analysis report of 5,000 result rows: a header click that ranks the
// rows by a computed column and the paint of the first screen, against
// std::sort of the same {stock, value} pairs plus a plain QPainter paint of
// the same cells. The sector report of 300 blocks: a push of 200 quotes
// applied to its rows and the screen redrawn, against a plain QPainter paint
// of the same cells.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "grid/control/GridStyle.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Gdi.h"
#include "grid/columns/CellValues.h"
#include "reports/analysis/GridBlockReport.h"
#include "reports/analysis/GridTechSortResult.h"

#include "bench/ChartBenchFixture.h"
// Brings the toolkit's headers, whose keyword macros ("signals") clash with
// the calculation's names: it comes last.
#include "bench/GridBenchFixture.h"

namespace {

constexpr int kStocks = 5000;
constexpr int32_t kFirstColumn = 11364;
using grid_bench::kHeight;
using grid_bench::kWidth;

// What a calculation hands a report grid for each stock: the result columns
// with that stock's values, as the k-th of `total`.
struct ResultFeed {
    ResultColumns columns;
    CPtrArray array;
    ScreeningHit hit;
    ScreeningProgress progress;

    explicit ResultFeed(int total)
    {
        array.Add(&columns);
        hit.columns = &array;
        progress.hit = &hit;
        progress.total = total;
    }
    template <class Grid>
    void Send(Grid& grid, CStockInfo* stock, int k)
    {
        hit.stock = stock;
        progress.index = k;
        grid.OnReportCommand(4, reinterpret_cast<LPARAM>(&progress));
    }
};

// One report for every benchmark: 5,000 stocks with three computed values
// each, given to the grid as the calculation gives them.
struct Report {
    std::vector<std::unique_ptr<CStockInfo>> stocks;
    grid_bench::BenchHost host{"bench host"};
    std::unique_ptr<CGridTechSortResult> grid = std::make_unique<CGridTechSortResult>();

    Report()
    {
        host.Hold(*grid);
        ResultFeed feed(kStocks);
        ResultColumns& columns = feed.columns;
        for (int c = 0; c < 3; ++c)
            columns.AddColumn(kFirstColumn + c, c == 0 ? "收盘价" : c == 1 ? "成交额" : "MACD.DIF");
        ColumnNotice notice;
        notice.columns = &columns;
        grid->OnReportCommand(30, reinterpret_cast<LPARAM>(&notice));
        for (int k = 0; k < kStocks; ++k) {
            auto stock = grid_bench::BoardStock(k);
            columns.ResetColumnValues();
            columns.SetColumnNumber(kFirstColumn, 5 + (k * 737) % 2001 * 0.01);
            columns.SetColumnNumber(kFirstColumn + 1, 1.0e6 + (k * 7919) % 100000 * 3000.0);
            columns.SetColumnNumber(kFirstColumn + 2, ((k * 131) % 401 - 200) * 0.01);
            feed.Send(*grid, stock.get(), k);
            stocks.push_back(std::move(stock));
        }
        grid->OnReportCommand(5, 0);
    }
};

Report& TheReport()
{
    static Report report;
    return report;
}

int ColumnOf(CQKGridTable& grid, int id) { return grid.FindColumnIndex(id); }

// A click on the amount column's header (each click reverses the order),
// then the first screen painted.
void BM_ReportSortAndPaintFirstScreen(benchmark::State& state)
{
    Report& report = TheReport();
    const int column = ColumnOf(*report.grid, kFirstColumn + 1);
    chart_bench::MemoryDC surface(kWidth, kHeight);
    for (auto _ : state) {
        report.grid->OnHeaderClick(GridCellID{0, column}, -1);
        report.grid->OnDraw(surface.dc());
        surface.Touch();
    }
}
BENCHMARK(BM_ReportSortAndPaintFirstScreen)->Unit(benchmark::kMillisecond);

void BM_ReportSort5000Rows(benchmark::State& state)
{
    Report& report = TheReport();
    const int column = ColumnOf(*report.grid, kFirstColumn + 1);
    for (auto _ : state)
        report.grid->OnHeaderClick(GridCellID{0, column}, -1);
}
BENCHMARK(BM_ReportSort5000Rows)->Unit(benchmark::kMillisecond);

void BM_StdSortAndQPainterFirstScreen(benchmark::State& state)
{
    Report& report = TheReport();
    CQKGridTable& grid = *report.grid;
    std::vector<std::pair<const CStockInfo*, double>> entries;
    for (const auto& stock : report.stocks)
        entries.emplace_back(stock.get(), ResultSortValue(report.grid->FindResults(stock.get()), kFirstColumn + 1));
    const auto texts = grid_bench::FirstScreenTexts(grid, 28);
    grid_bench::QPainterScreen screen(kWidth, kHeight);
    bool ascending = true;
    for (auto _ : state) {
        if (ascending)
            std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        else
            std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        ascending = !ascending;
        screen.Paint(grid, texts);
    }
}
BENCHMARK(BM_StdSortAndQPainterFirstScreen)->Unit(benchmark::kMillisecond);

// The sector report: 300 block rows with their ten figures, ranked by the
// change as a finished run leaves them.
struct SectorReport {
    static constexpr int kBlocks = 300;
    std::vector<std::unique_ptr<CStockInfo>> blocks;
    grid_bench::BenchHost host{"sector host"};
    std::unique_ptr<CGridBlockReport> grid = std::make_unique<CGridBlockReport>();

    SectorReport()
    {
        host.Hold(*grid);
        grid->ApplyResultColumns(nullptr);
        grid->SetValueKinds();
        ResultFeed feed(kBlocks);
        ResultColumns& columns = feed.columns;
        for (int id = kSectorChange; id <= kSectorCount; ++id)
            columns.AddColumn(id, "");
        std::vector<const CStockInfo*> rows;
        for (int k = 0; k < kBlocks; ++k) {
            auto block = grid_bench::BoardStock(k);
            columns.ResetColumnValues();
            columns.SetColumnNumber(kSectorChange, ((k * 131) % 401 - 200) * 0.01);
            columns.SetColumnNumber(kSectorWeightedChange, ((k * 37) % 401 - 200) * 0.01);
            columns.SetColumnNumber(kSectorVolume, 1.0e5 + (k * 7919) % 100000 * 30.0);
            columns.SetColumnNumber(kSectorAmount, 1.0e8 + (k * 7919) % 100000 * 3000.0);
            columns.SetColumnNumber(kSectorCount, 3 + k % 40);
            columns.SetColumnText(kSectorLeader, "领涨股");
            columns.SetColumnText(kSectorLaggard, "领跌股");
            feed.Send(*grid, block.get(), k);
            rows.push_back(block.get());
            blocks.push_back(std::move(block));
        }
        grid->SetRecords(rows);
        grid->ArrangeColumnsAndSort();
    }
};

SectorReport& TheSectorReport()
{
    static SectorReport report;
    return report;
}

// A pushed answer of 200 quotes for the report's blocks (two of every three,
// so those on screen and those below it), alternating between two price
// sets so every push changes its quotes.
std::vector<uint8_t> SectorPush(SectorReport& report, int variant)
{
    std::vector<StockCode> codes;
    for (int k = 0; k < 200; ++k)
        codes.push_back(report.blocks[static_cast<size_t>(k * 3 / 2)]->m_code);
    return grid_bench::QuotePush(codes, 9500 + variant * 10);
}

// The push as the program takes it: the report applies it to its rows,
// drawing each cell it changes at once through its window, and then its
// window paints what the push left invalid (argument 1). Argument 0 applies
// the push alone.
void BM_SectorReportPushOf200QuotesAndRedraw(benchmark::State& state)
{
    SectorReport& report = TheSectorReport();
    const std::vector<uint8_t> packets[2] = {SectorPush(report, 0), SectorPush(report, 1)};
    report.grid->UpdateWindow();
    int round = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& packet = packets[round++ % 2];
        benchmark::DoNotOptimize(report.grid->OnAnswerRealtime(packet.data(), packet.size()));
        report.grid->ClearCellFlashes();
        if (state.range(0))
            report.grid->UpdateWindow();
    }
}
BENCHMARK(BM_SectorReportPushOf200QuotesAndRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole screen of the report painted again (what a push that redrew
// the whole grid would cost on top of applying it).
void BM_SectorReportWholeScreenPaint(benchmark::State& state)
{
    SectorReport& report = TheSectorReport();
    chart_bench::MemoryDC surface(kWidth, kHeight);
    for (auto _ : state) {
        report.grid->OnDraw(surface.dc());
        surface.Touch();
    }
}
BENCHMARK(BM_SectorReportWholeScreenPaint)->Unit(benchmark::kMillisecond);

void BM_SectorQPainterFirstScreen(benchmark::State& state)
{
    SectorReport& report = TheSectorReport();
    const auto texts = grid_bench::FirstScreenTexts(*report.grid, 28);
    grid_bench::QPainterScreen screen(kWidth, kHeight);
    for (auto _ : state)
        screen.Paint(*report.grid, texts);
}
BENCHMARK(BM_SectorQPainterFirstScreen)->Unit(benchmark::kMillisecond);

}  // namespace
