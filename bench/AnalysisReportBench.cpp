// An analysis report of 5,000 result rows: a header click that ranks the
// rows by a computed column and the paint of the first screen, against
// std::sort of the same {stock, value} pairs plus a plain QPainter paint of
// the same cells.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "grid/control/GridStyle.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Gdi.h"
#include "reports/analysis/GridTechSortResult.h"

// The toolkit's keyword macros ("signals") clash with the calculation's
// names: its headers come last.
#include <QFont>
#include <QImage>
#include <QPainter>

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
            auto stock = std::make_unique<CStockInfo>();
            char code[16];
            std::snprintf(code, sizeof(code), "%06d", 600000 + k);
            stock->m_code.Set(0x1101, code);
            stock->SetName("股票");
            stock->m_nRefPrice = 10000;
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

struct Surface {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    Surface()
    {
        HDC screen = ::GetDC(nullptr);
        dc = ::CreateCompatibleDC(screen);
        bitmap = ::CreateCompatibleBitmap(screen, kWidth, kHeight);
        ::ReleaseDC(nullptr, screen);
        old = ::SelectObject(dc, bitmap);
    }
    ~Surface()
    {
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
    }
};

int ColumnOf(CQKGridTable& grid, int id) { return grid.FindColumnIndex(id); }

// A click on the amount column's header (each click reverses the order),
// then the first screen painted.
void BM_ReportSortAndPaintFirstScreen(benchmark::State& state)
{
    Report& report = TheReport();
    const int column = ColumnOf(*report.grid, kFirstColumn + 1);
    Surface surface;
    CDC dc;
    dc.Attach(surface.dc);
    for (auto _ : state) {
        report.grid->OnHeaderClick(GridCellID{0, column}, -1);
        report.grid->OnDraw(&dc);
        benchmark::DoNotOptimize(::GetPixel(surface.dc, 100, 100));
    }
    dc.Detach();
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

QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

void BM_StdSortAndQPainterFirstScreen(benchmark::State& state)
{
    Report& report = TheReport();
    CQKGridTable& grid = *report.grid;
    std::vector<std::pair<const CStockInfo*, double>> entries;
    for (const auto& stock : report.stocks)
        entries.emplace_back(stock.get(), ResultSortValue(report.grid->FindResults(stock.get()), kFirstColumn + 1));
    std::vector<std::vector<QString>> texts;
    for (int row = 1; row < grid.GetRowCount() && row <= 28; ++row) {
        texts.emplace_back();
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            texts.back().push_back(QString::fromUtf8(grid.GetItemText(row, c).GetString()));
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPixelSize(14);
    bool ascending = true;
    for (auto _ : state) {
        if (ascending)
            std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        else
            std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        ascending = !ascending;
        QPainter p(&image);
        p.fillRect(image.rect(), Q(GridColor(kColorBackground)));
        p.setFont(font);
        int y = 27;
        for (const auto& row : texts) {
            int x = 0;
            for (const QString& text : row) {
                const int w = grid.GetColumnWidth(static_cast<int>(&text - row.data()));
                p.setPen(Q(GridColor(text.startsWith('-') ? kColorFall : kColorRise)));
                p.drawText(QRect(x, y, w - 2, 20), Qt::AlignRight | Qt::AlignVCenter, text);
                x += w;
            }
            y += 20;
        }
        p.end();
        benchmark::DoNotOptimize(image.pixel(100, 100));
    }
}
BENCHMARK(BM_StdSortAndQPainterFirstScreen)->Unit(benchmark::kMillisecond);

}  // namespace
