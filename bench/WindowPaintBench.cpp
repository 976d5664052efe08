// Painting a full-screen chart window through WM_PAINT into its image (the
// window's BeginPaint DC, clipped to its update region), against the same
// picture drawn with plain QPainter calls on a QImage: 500, 2,000 or 8,000
// candles (body and wick), an XOR cross-hair pair and 200 price labels on
// 1920 x 1080.
// A third case adds showing the frame: the window's widget repainted from
// the image (on the offscreen platform's backing store).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/ChartScene.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/Display.h"
#include "platform/window/Window.h"

namespace {

// A chart window that paints the scene in WM_PAINT, as the chart views do.
class CChartWnd : public CWnd {
public:
    explicit CChartWnd(int candles) : m_candles(candles)
    {
        m_up.CreatePen(PS_SOLID, 1, kUp);
        m_down.CreatePen(PS_SOLID, 1, kDown);
        m_cross.CreatePen(PS_SOLID, 1, kCross);
        m_downBrush.CreateSolidBrush(kDown);
        m_font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_PAINT)
            return CWnd::WindowProc(message, wParam, lParam);
        CPaintDC dc(this);
        Paint(dc);
        return 0;
    }

private:
    void Paint(CDC& dc)
    {
        const Scene& scene = TheScene(m_candles);
        dc.FillSolidRect(0, 0, kWidth, kHeight, kBackground);
        CPen* oldPen = dc.SelectObject(&m_up);
        CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
        CFont* oldFont = dc.SelectObject(&m_font);
        for (const Candle& c : scene.candles) {
            const bool up = c.close <= c.open;  // y grows downwards
            dc.SelectObject(up ? &m_up : &m_down);
            if (up)
                dc.SelectStockObject(NULL_BRUSH);
            else
                dc.SelectObject(&m_downBrush);
            dc.MoveTo(c.x + 1, c.high);
            dc.LineTo(c.x + 1, c.low + 1);
            dc.Rectangle(c.x, std::min(c.open, c.close), c.x + 3, std::max(c.open, c.close) + 1);
        }
        dc.SetROP2(R2_XORPEN);
        dc.SelectObject(&m_cross);
        dc.MoveTo(0, kHeight / 2);
        dc.LineTo(kWidth, kHeight / 2);
        dc.MoveTo(kWidth / 3, 0);
        dc.LineTo(kWidth / 3, kHeight);
        dc.SetROP2(R2_COPYPEN);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(kText);
        for (const Label& l : scene.labels)
            dc.TextOut(l.x, l.y, l.text, -1);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        dc.SelectObject(oldFont);
    }

    int m_candles;
    CPen m_up;
    CPen m_down;
    CPen m_cross;
    CBrush m_downBrush;
    CFont m_font;
};

void PaintFrames(benchmark::State& state, bool show)
{
    CChartWnd wnd(static_cast<int>(state.range(0)));
    wnd.CreateEx(0, nullptr, "chart", WS_POPUP | (show ? WS_VISIBLE : 0u), 0, 0, kWidth, kHeight, nullptr, nullptr);
    QWidget* widget = show ? tidemark::window::TopLevelWidget(wnd) : nullptr;
    for (int i = 0; show && widget && !(widget->windowHandle() && widget->windowHandle()->isExposed()) && i < 1000; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    if (show && !(widget && widget->windowHandle() && widget->windowHandle()->isExposed()))
        state.SkipWithError("the window's widget is not on the (offscreen) screen");
    wnd.UpdateWindow();
    for (auto _ : state) {
        wnd.Invalidate(FALSE);
        wnd.UpdateWindow();  // WM_PAINT now, into the window's image
        if (widget)
            widget->repaint();  // the image onto the widget
    }
    HDC dc = ::GetDC(wnd);
    benchmark::DoNotOptimize(::GetPixel(dc, 100, 100));
    ::ReleaseDC(wnd, dc);
    wnd.DestroyWindow();
}

void BM_WindowPaintFrame(benchmark::State& state) { PaintFrames(state, false); }
BENCHMARK(BM_WindowPaintFrame)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_WindowPaintAndShowFrame(benchmark::State& state) { PaintFrames(state, true); }
BENCHMARK(BM_WindowPaintAndShowFrame)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_QPainterFrame(benchmark::State& state) { PaintQPainterFrames(state); }
BENCHMARK(BM_QPainterFrame)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
