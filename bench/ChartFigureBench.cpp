// Painting a full-screen chart through the figures (a K-line figure of
// 500, 2,000 or 8,000 bars with three averages and its value axis, a MACD figure with
// colour sticks, zero line and two lines, an XOR cross-hair pair) against
// plain QPainter drawing the same shapes; and the repaint after scrolling
// the window by one bar.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "bench/ChartBenchFixture.h"
#include "tests/draw/figures/BarFixtures.h"

namespace {

// The K-line figure takes the top 760 of the 1,080 rows and the MACD figure the 320 below. The
// figures, the memory bitmap and the QPainter image share this size, so the compared frames have
// equally many pixels.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kScrollBars = 2000;
constexpr int kMainHeight = 760;

// Members are initialised in the order they are declared: count sizes bars, and macd is computed
// from bars, so moving count down would read it before it is set. The figures come last and so are
// destroyed first, before the bars and values handed to them.
struct Chart {
    int count;
    std::vector<KLineRecord> bars = bar_fixtures::MakeBars(count);
    bar_fixtures::Macd macd = bar_fixtures::MakeMacd(bars);
    RECT mainRect{0, 0, kWidth, kMainHeight};
    RECT macdRect{0, kMainHeight, kWidth, kHeight};
    std::unique_ptr<CDrawTechKLine> main;
    std::unique_ptr<CDrawTechKLine> macdFigure;

    Chart(int zoomLevel, int barCount) : count(barCount)
    {
        CPublicData* data = GetPublicData();
        data->InitDefaults();
        main = std::make_unique<CDrawTechKLine>(&mainRect, "MA", zoomLevel);
        main->AddAverageLine(5, *data->GetIndicatorLineColor(0));
        main->AddAverageLine(10, *data->GetIndicatorLineColor(1));
        main->AddAverageLine(20, *data->GetIndicatorLineColor(2));
        main->SetBars(bars.data(), count);
        macdFigure = std::make_unique<CDrawTechKLine>(&macdRect, "MACD", zoomLevel);
        macdFigure->SetBars(bars.data(), count);
        macdFigure->SetShowBars(false);
        // The colour indexes are repeated in BM_QPainterSameFrame (2 for the zero line, 0 for dif,
        // 1 for dea); change both together or the two frames differ.
        macdFigure->AddLine(macd.macd, LINE_COLORSTICK | LINE_ZERO, *data->GetIndicatorLineColor(2));
        macdFigure->AddLine(macd.dif, 0, *data->GetIndicatorLineColor(0));
        macdFigure->AddLine(macd.dea, 0, *data->GetIndicatorLineColor(1));
    }

    void Paint(CDC* dc)
    {
        const RECT all{0, 0, kWidth, kHeight};
        dc->FillSolidRect(&all, GetPublicData()->ColorOf(4));
        main->Draw(dc, &mainRect);
        macdFigure->Draw(dc, &macdRect);
        // The cross-hair comes last because XOR works on the pixels already there: white turns a
        // black pixel white and a white one black. Drawn earlier, it would be painted over by the
        // figures.
        const int oldRop = dc->SetROP2(R2_XORPEN);
        CPen cross(PS_SOLID, 1, RGB(255, 255, 255));
        CPen* old = dc->SelectObject(&cross);
        dc->MoveTo(0, kHeight / 2);
        dc->LineTo(kWidth, kHeight / 2);
        dc->MoveTo(kWidth / 3, 0);
        dc->LineTo(kWidth / 3, kHeight);
        // The old pen goes back before cross is destroyed at the end of the function, so the DC
        // never holds a deleted pen.
        dc->SelectObject(old);
        dc->SetROP2(oldRop);
    }
};

// Arguments: the bars, the zoom level (0 fits all bars into the plot).
void BM_FigurePaintFrame(benchmark::State& state)
{
    Chart chart(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)));
    chart_bench::MemoryDC memory(kWidth, kHeight);
    for (auto _ : state) {
        chart.Paint(memory.dc());
        memory.Touch();
    }
    // Tells how many bars the frame covered, which at a fixed zoom level need not be the bar count
    // given as argument.
    state.counters["visible"] = chart.main->VisibleBars();
}
BENCHMARK(BM_FigurePaintFrame)
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({8000, 0})
    ->Args({2000, 4})
    ->Unit(benchmark::kMillisecond);

// One bar further, then the whole repaint, as a scroll key does.
void BM_FigureScrollOneBar(benchmark::State& state)
{
    // A fixed zoom level is needed here: level 0 fits every bar, which would leave last at 0 and
    // nothing to scroll.
    Chart chart(4, kScrollBars);
    chart_bench::MemoryDC memory(kWidth, kHeight);
    int first = 0;
    const int last = kScrollBars - chart.main->VisibleBars();
    for (auto _ : state) {
        // With 300 bars visible last is 1,700: first runs from 1 to 1,700, then jumps back to 0,
        // so the window stays full of bars.
        first = first >= last ? 0 : first + 1;
        chart.main->SetFirstBar(first);
        chart.macdFigure->SetFirstBar(first);
        chart.Paint(memory.dc());
        memory.Touch();
    }
}
BENCHMARK(BM_FigureScrollOneBar)->Unit(benchmark::kMillisecond);

// COLORREF keeps red in its lowest byte while Qt's packed colour keeps blue there, so the channels
// are taken out one by one.
QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The same shapes straight through QPainter, from the positions the figures
// computed (so only the painting is compared).
void BM_QPainterSameFrame(benchmark::State& state)
{
    // Built for its data and positions only; its own Paint is not called here.
    Chart chart(static_cast<int>(state.range(1)), static_cast<int>(state.range(0)));
    CPublicData* data = GetPublicData();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // Width 0 is Qt's cosmetic pen, one pixel wide at any scale. Pens and brushes are made before
    // the loop to keep their construction out of the timing.
    const QPen upPen(Q(data->ColorOf(41)), 0), downPen(Q(data->ColorOf(42)), 0);
    const QBrush upBrush(Q(data->ColorOf(43))), downBrush(Q(data->ColorOf(44)));
    const QPen gridPen(Q(data->ColorOf(87)), 0, Qt::DotLine);
    std::vector<QPen> linePens;
    for (int k = 0; k < 3; ++k)
        linePens.emplace_back(Q(data->GetIndicatorLineColor(k)->m_crColor), 0);
    for (auto _ : state) {
        // A new painter for each frame starts in the default composition mode, so the XOR set at
        // the end of the last frame does not carry over.
        QPainter p(&image);
        p.fillRect(image.rect(), Q(data->ColorOf(4)));
        for (CDrawTechKLine* f : {chart.main.get(), chart.macdFigure.get()}) {
            const CStdChartDrawer& e = *f->GetEngine();
            p.setPen(gridPen);
            for (float y : f->m_rowPositions)
                p.drawLine(e.PlotLeft(), static_cast<int>(y), e.PlotRight(), static_cast<int>(y));
            // Near the end of the data fewer bars may remain than fit: with 100 left and 150
            // visible, n is 100, which keeps FirstBar() + i inside the series.
            const int n = std::min(f->VisibleBars(), chart.count - f->FirstBar());
            const int w = static_cast<int>(f->Body());
            int lastLeft = -1;
            if (f == chart.main.get()) {
                for (int i = 0; i < n; ++i) {
                    // GetBarX counts from the left edge of the window, the data from the start of
                    // the history: with a first bar of 1,700, i = 3 is bar 1,703 in the fourth
                    // slot.
                    const KLineRecord& b = chart.bars[static_cast<size_t>(f->FirstBar() + i)];
                    const int x = static_cast<int>(f->GetBarX(i));
                    const int left = x - w / 2;
                    // Bars falling on the same pixel column are drawn once, by the first of them.
                    // At 8,000 bars in 1,920 columns that leaves out at least three of four.
                    if (left == lastLeft)
                        continue;
                    lastLeft = left;
                    const bool up = b.m_nClose >= b.m_nOpen;
                    p.setPen(up ? upPen : downPen);
                    p.drawLine(x, f->ValueToY(b.m_nHigh), x, f->ValueToY(b.m_nLow));
                    // Screen y grows downwards, so the smaller y is the body's top whether the bar
                    // rose or fell.
                    const int top = std::min(f->ValueToY(b.m_nOpen), f->ValueToY(b.m_nClose));
                    const int bottom = std::max(f->ValueToY(b.m_nOpen), f->ValueToY(b.m_nClose));
                    p.setBrush(up ? upBrush : downBrush);
                    p.drawRect(left, top, w, bottom - top);
                }
                for (int k = 0; k < 3; ++k) {
                    std::vector<QPoint> pts;
                    for (int i = 0; i < n; ++i) {
                        const CalcValue& v = f->AverageSeries(k)[static_cast<size_t>(f->FirstBar() + i)];
                        // A bar without a valid average adds no point, and the line joins its
                        // neighbours directly.
                        if (v.IsValid())
                            pts.emplace_back(static_cast<int>(f->GetBarX(i)), f->ValueToY(v.value));
                    }
                    p.setPen(linePens[static_cast<size_t>(k)]);
                    p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
                }
            } else {
                const int zero = f->ValueToY(0);
                for (int i = 0; i < n; ++i) {
                    const double v = chart.macd.macd[static_cast<size_t>(f->FirstBar() + i)].value;
                    const int x = static_cast<int>(f->GetBarX(i));
                    p.setPen(v >= 0 ? upPen : downPen);
                    p.drawLine(x, zero, x, f->ValueToY(v));
                }
                p.setPen(linePens[2]);
                p.drawLine(e.PlotLeft(), zero, e.PlotRight(), zero);
                // Pointers avoid copying the series and let the pen be chosen below by comparing
                // addresses.
                for (const auto* s : {&chart.macd.dif, &chart.macd.dea}) {
                    std::vector<QPoint> pts;
                    for (int i = 0; i < n; ++i)
                        pts.emplace_back(static_cast<int>(f->GetBarX(i)),
                                         f->ValueToY((*s)[static_cast<size_t>(f->FirstBar() + i)].value));
                    p.setPen(linePens[s == &chart.macd.dif ? 0 : 1]);
                    p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
                }
            }
        }
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 0));
        // QPainter draws the end point, which GDI's LineTo leaves out, hence the minus one here
        // and below.
        p.drawLine(0, kHeight / 2, kWidth - 1, kHeight / 2);
        p.drawLine(kWidth / 3, 0, kWidth / 3, kHeight - 1);
        p.end();
        benchmark::DoNotOptimize(image.pixel(100, 100));
    }
}
// The same arguments as BM_FigurePaintFrame, so the results compare row by row.
BENCHMARK(BM_QPainterSameFrame)
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({8000, 0})
    ->Args({2000, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace
