// Painting a full-screen chart frame through the drawing layer, against the
// same picture drawn with plain QPainter calls: 500, 2,000 or 8,000 candles
// (body and wick), an XOR cross-hair pair and 200 price labels on 1920 x 1080.

#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/ChartScene.h"
#include "platform/gdi/Gdi.h"

namespace {

// Repaints a whole chart frame per iteration, through GDI calls here and through
// PaintQPainterFrames below, with the same candle counts so that the rows compare directly. The
// memory DC, bitmap, pens, brushes and font are made once, outside the timing. The objects they
// displace in the DC are kept so they can be selected back before the cleanup.
void BM_GdiPaintFrame(benchmark::State& state)
{
    const Scene& scene = TheScene(static_cast<int>(state.range(0)));
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // Made from the screen DC because a new memory DC holds a monochrome bitmap, and one
    // compatible with that would be monochrome too.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kWidth, kHeight);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    HPEN upPen = ::CreatePen(PS_SOLID, 1, kUp), downPen = ::CreatePen(PS_SOLID, 1, kDown);
    HPEN crossPen = ::CreatePen(PS_SOLID, 1, kCross);
    HBRUSH background = ::CreateSolidBrush(kBackground), downBrush = ::CreateSolidBrush(kDown);
    HFONT font = ::CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    HGDIOBJ oldPen = ::SelectObject(dc, upPen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    const RECT all{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        ::FillRect(dc, &all, background);
        for (const Candle& c : scene.candles) {
            // With open at y 500 and close at 480 the candle is up and its hollow body covers rows
            // 480 to 500. The + 1 is needed because Rectangle leaves out its bottom and right
            // edges, as LineTo does its end point. Equal prices count as up and still give a body
            // one pixel high.
            const bool up = c.close <= c.open;  // y grows downwards
            ::SelectObject(dc, up ? upPen : downPen);
            ::SelectObject(dc, up ? ::GetStockObject(NULL_BRUSH) : static_cast<HGDIOBJ>(downBrush));
            ::MoveToEx(dc, c.x + 1, c.high, nullptr);
            ::LineTo(dc, c.x + 1, c.low + 1);
            ::Rectangle(dc, c.x, std::min(c.open, c.close), c.x + 3, std::max(c.open, c.close) + 1);
        }
        ::SetROP2(dc, R2_XORPEN);
        ::SelectObject(dc, crossPen);
        ::MoveToEx(dc, 0, kHeight / 2, nullptr);
        ::LineTo(dc, kWidth, kHeight / 2);
        ::MoveToEx(dc, kWidth / 3, 0, nullptr);
        ::LineTo(dc, kWidth / 3, kHeight);
        ::SetROP2(dc, R2_COPYPEN);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, kText);
        // The raster mode is back to R2_COPYPEN by now, otherwise the next iteration's candles
        // would be XORed. Length -1 means the text ends at its zero byte.
        for (const Label& l : scene.labels)
            ::TextOutA(dc, l.x, l.y, l.text, -1);
        benchmark::DoNotOptimize(::GetPixel(dc, 100, 100));
    }
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    // Runs after the old objects are selected back, since GDI objects must not be deleted while
    // selected into a DC.
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(upPen), static_cast<HGDIOBJ>(downPen), static_cast<HGDIOBJ>(crossPen),
                      static_cast<HGDIOBJ>(background), static_cast<HGDIOBJ>(downBrush), static_cast<HGDIOBJ>(font),
                      static_cast<HGDIOBJ>(bitmap)})
        ::DeleteObject(o);
    ::DeleteDC(dc);
}
BENCHMARK(BM_GdiPaintFrame)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_QPainterPaintFrame(benchmark::State& state) { PaintQPainterFrames(state); }
BENCHMARK(BM_QPainterPaintFrame)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
