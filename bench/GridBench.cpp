// The quote board's grid: sorting 6,000 rows by a numeric column and painting
// the first screen, against std::sort of the same keys plus a plain QPainter
// paint of the same cells; and applying a push of 200 changed quotes with the
// redraw of the changed cells.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "grid/control/GridStyle.h"
#include "grid/table/QKGridTable.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WinApp.h"

#include "bench/ChartBenchFixture.h"
#include "bench/GridBenchFixture.h"

namespace {

// Measures sorting, painting and quote updates on one Board that all benchmarks share and that is
// built on first use. Quotes enter either one at a time through Board::Quote or as a packed answer
// through OnAnswerRealtime. Sort order, scroll position and prices carry over from one benchmark
// to the next, so each sets the part of the state it depends on, such as scrolling to the top
// before painting.
constexpr int kStocks = 6000;
using grid_bench::kHeight;
using grid_bench::kWidth;

// One board for every benchmark: 6,000 Shanghai stocks with quotes.
struct Board {
    // Owns the records whose raw pointers the table receives. Declared first, so it is destroyed
    // after the table, and the unique_ptrs keep each address fixed while the vector grows.
    std::vector<std::unique_ptr<CStockInfo>> stocks;
    grid_bench::BenchHost host{"bench host"};
    std::unique_ptr<CQKGridTable> table;

    Board()
    {
        table = std::make_unique<CQKGridTable>();
        // The unique_ptr owns the table, so the window must not delete itself as well.
        table->m_deleteOnDestroy = 0;
        host.Hold(*table);
        // The benchmarks look up 10057 and 10058 by ID, so both must stay in this list.
        table->SetColumnIDs({10058, 10047, 10049, 10050, 10057, 10051, 10060, 10071, 10072, 10059}, 2);
        std::vector<const CStockInfo*> records;
        for (int k = 0; k < kStocks; ++k) {
            auto stock = grid_bench::BoardStock(k);
            stock->m_nAvgVolume5 = 5000;
            records.push_back(stock.get());
            stocks.push_back(std::move(stock));
        }
        table->SetRecords(records);
        // Prices run from 9000 to 11000 around the reference of 10000: stock 1 gets 9737, stock 3
        // gets 9000 + 2211 % 2001 = 9210. Each price occurs two or three times, so the sort meets
        // ties.
        for (int k = 0; k < kStocks; ++k)
            Quote(k, 9000 + (k * 737) % 2001, false);
    }
    // Builds a zeroed item with just price and volume filled in. The volume depends on k alone, so
    // repeated calls for a stock vary only the price.
    int Quote(int k, int32_t price, bool pushed)
    {
        uint8_t item[kQuoteCommonSize + kStockQuoteSize] = {};
        std::memcpy(item + kQuoteCommonSize + 12, &price, 4);
        const int32_t volume = 100000 + k * 100;
        std::memcpy(item + kQuoteCommonSize + 16, &volume, 4);
        return table->ApplyQuote(stocks[static_cast<size_t>(k)].get(), item, 1000, 2, pushed);
    }
};

Board& TheBoard()
{
    static Board board;
    return board;
}

void BM_GridSortAndPaintFirstScreen(benchmark::State& state)
{
    Board& board = TheBoard();
    const int column = board.table->FindColumnIndex(10057);
    chart_bench::MemoryDC surface(kWidth, kHeight);
    bool ascending = true;
    for (auto _ : state) {
        board.table->SortColumn(column, ascending, false);
        board.table->SetScrollPos32(SB_VERT, 0, false);
        board.table->OnDraw(surface.dc());
        // Flipping the direction makes every sort reorder the rows instead of finding them already
        // in order.
        ascending = !ascending;
        surface.Touch();
    }
}
BENCHMARK(BM_GridSortAndPaintFirstScreen)->Unit(benchmark::kMillisecond);

// The two halves of the above, apart.
void BM_GridSort6000Rows(benchmark::State& state)
{
    Board& board = TheBoard();
    const int column = board.table->FindColumnIndex(10057);
    bool ascending = true;
    for (auto _ : state) {
        board.table->SortColumn(column, ascending, false);
        ascending = !ascending;
    }
}
BENCHMARK(BM_GridSort6000Rows)->Unit(benchmark::kMillisecond);

void BM_GridPaintFirstScreen(benchmark::State& state)
{
    Board& board = TheBoard();
    // Once is enough here, as nothing in the loop scrolls.
    board.table->SetScrollPos32(SB_VERT, 0, false);
    chart_bench::MemoryDC surface(kWidth, kHeight);
    for (auto _ : state) {
        board.table->OnDraw(surface.dc());
        surface.Touch();
    }
}
BENCHMARK(BM_GridPaintFirstScreen)->Unit(benchmark::kMillisecond);

void BM_StdSortAndQPainterFirstScreen(benchmark::State& state)
{
    Board& board = TheBoard();
    CQKGridTable& table = *board.table;
    const int column = table.FindColumnIndex(10057);
    std::vector<std::pair<double, int>> keys;
    // Row 0 is the header. Storing the row beside its key breaks ties between equal prices by row
    // number.
    for (int row = 1; row < table.GetRowCount(); ++row)
        keys.emplace_back(std::strtod(table.GetItemText(row, column), nullptr), row);
    // 28 rows of 20 pixels fit below the 27-pixel header of a 600-pixel screen. The texts are
    // taken once, so the paint does not follow the sorted keys.
    const auto texts = grid_bench::FirstScreenTexts(table, 28);
    grid_bench::QPainterScreen screen(kWidth, kHeight);
    bool ascending = true;
    for (auto _ : state) {
        if (ascending)
            std::sort(keys.begin(), keys.end());
        else
            std::sort(keys.begin(), keys.end(), std::greater<>());
        ascending = !ascending;
        screen.Paint(table, texts);
    }
}
BENCHMARK(BM_StdSortAndQPainterFirstScreen)->Unit(benchmark::kMillisecond);

void BM_GridApplyPushOf200Quotes(benchmark::State& state)
{
    Board& board = TheBoard();
    board.table->SetScrollPos32(SB_VERT, 0, false);
    int round = 0;
    for (auto _ : state) {
        int changed = 0;
        // Takes every 30th stock, up to 5970. For k = 3 the price alternates between 9503 and
        // 9513, so each round differs from the one before.
        for (int k = 0; k < 200; ++k)
            changed += board.Quote(k * 30, 9500 + (round % 2) * 10 + k, true);
        // Removes the flashes so the next round does not start with leftover ones.
        board.table->ClearCellFlashes();
        ++round;
        benchmark::DoNotOptimize(changed);
    }
}
BENCHMARK(BM_GridApplyPushOf200Quotes)->Unit(benchmark::kMicrosecond);

// The pushed answer as it arrives: 200 quotes of which the ones on screen
// fill their rows and flash.
void BM_GridPushedAnswerOf200Quotes(benchmark::State& state)
{
    Board& board = TheBoard();
    // Earlier benchmarks leave the board sorted by another column; a fixed order makes the codes
    // picked below the same on every run.
    board.table->SortColumn(board.table->FindColumnIndex(10058), false, false);
    board.table->SetScrollPos32(SB_VERT, 0, false);
    // Every 7th stock from the first: about 30 of them are on screen.
    std::vector<StockCode> codes;
    // Picks rows 1, 8, 15 up to 1394, with none repeated because 199 * 7 stays below kStocks.
    for (int k = 0; k < 200; ++k)
        codes.push_back(board.table->GetRowRecord(1 + (k * 7) % kStocks)->m_code);
    // Both packets are built before the timing. Their prices differ by 10 for every code, so
    // alternating them always brings a changed price.
    const std::vector<uint8_t> packets[2] = {grid_bench::QuotePush(codes, 9500), grid_bench::QuotePush(codes, 9510)};
    int round = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& packet = packets[round++ % 2];
        benchmark::DoNotOptimize(board.table->OnAnswerRealtime(packet.data(), packet.size()));
        board.table->ClearCellFlashes();
    }
}
BENCHMARK(BM_GridPushedAnswerOf200Quotes)->Unit(benchmark::kMicrosecond);

}  // namespace
