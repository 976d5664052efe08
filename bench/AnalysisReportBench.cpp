// An analysis report of 5,000 result rows: a header click that ranks the
// rows by a computed column and the paint of the first screen, against
// std::sort of the same {stock, value} pairs plus a plain QPainter paint of
// the same cells.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "grid/control/GridStyle.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Gdi.h"
#include "reports/analysis/GridTechSortResult.h"

#include "bench/ChartBenchFixture.h"
// Brings the toolkit's headers, whose keyword macros ("signals") clash with
// the calculation's names: it comes last.
#include "bench/GridBenchFixture.h"

namespace {

constexpr int kStocks = 5000;
constexpr int kWidth = 900;
constexpr int kHeight = 600;
constexpr int32_t kFirstColumn = 11364;

class HostWnd : public CWnd {};

// One report for every benchmark: 5,000 stocks with three computed values
// each, given to the grid as the calculation gives them.
struct Report {
    std::vector<std::unique_ptr<CStockInfo>> stocks;
    HostWnd host;
    std::unique_ptr<CGridTechSortResult> grid;

    Report()
    {
        host.CreateEx(0, nullptr, "bench host", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr);
        grid = std::make_unique<CGridTechSortResult>();
        grid->Create(CRect(0, 0, kWidth, kHeight), &host, 0, WS_CHILD | WS_VISIBLE);
        ResultColumns columns;
        for (int c = 0; c < 3; ++c)
            columns.AddColumn(kFirstColumn + c, c == 0 ? "收盘价" : c == 1 ? "成交额" : "MACD.DIF");
        ColumnNotice notice;
        notice.columns = &columns;
        grid->OnReportCommand(30, reinterpret_cast<LPARAM>(&notice));
        CPtrArray array;
        array.Add(&columns);
        ScreeningHit hit;
        hit.columns = &array;
        ScreeningProgress progress;
        progress.hit = &hit;
        progress.total = kStocks;
        for (int k = 0; k < kStocks; ++k) {
            auto stock = grid_bench::BoardStock(k);
            columns.ResetColumnValues();
            columns.SetColumnNumber(kFirstColumn, 5 + (k * 737) % 2001 * 0.01);
            columns.SetColumnNumber(kFirstColumn + 1, 1.0e6 + (k * 7919) % 100000 * 3000.0);
            columns.SetColumnNumber(kFirstColumn + 2, ((k * 131) % 401 - 200) * 0.01);
            hit.stock = stock.get();
            progress.index = k;
            grid->OnReportCommand(4, reinterpret_cast<LPARAM>(&progress));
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

}  // namespace
