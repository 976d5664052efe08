/*
 * Builds a synthetic price chart once for each candle count and times painting it with QPainter.
 * TheScene hands out candles and labels already in pixel coordinates, so the paint loop does no
 * scaling or random draws. PaintQPainterFrames prepares the scene, image, font and pens before
 * timing starts, then redraws the whole frame in a fixed order: background, candles, cross-hair,
 * labels.
 */
#pragma once
// The chart picture both paint benchmarks draw: 500, 2,000 or 8,000 candles
// (body and wick), an XOR cross-hair pair and 200 price labels on
// 1920 x 1080, from a fixed seed so every run draws the same frame. Beyond
// 1,912 candles several share a column, as on a chart zoomed all the way out.

#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "platform/base/WinTypes.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kLabels = 200;

// Prices are y coordinates, which grow downwards, so high is the smallest of the four and low the
// largest.
struct Candle {
    int x;
    int open;
    int close;
    int high;
    int low;
};

struct Label {
    int x;
    int y;
    char text[16];
};

struct Scene {
    std::vector<Candle> candles;
    std::vector<Label> labels;
};

const Scene& TheScene(int candles)
{
    static std::map<int, Scene> scenes;
    // A count seen before returns its stored scene. Earlier references stay valid when another
    // count is added, since std::map does not move its nodes.
    auto [it, fresh] = scenes.try_emplace(candles);
    if (!fresh)
        return it->second;
    it->second = [candles] {
        Scene s;
        std::mt19937 random(20240601);
        std::uniform_int_distribution<int> step(-12, 12), spread(2, 30);
        int price = kHeight / 2;
        for (int i = 0; i < candles; ++i) {
            const int open = price;
            // Bodies stay within y 80 to 1000 and wicks add at most 15 pixels, so no candle leaves
            // the image.
            price = std::clamp(price + step(random), 80, kHeight - 80);
            const int close = price;
            const int high = std::min(open, close) - spread(random) / 2;
            const int low = std::max(open, close) + spread(random) / 2;
            // Multiplying before dividing keeps the spacing even: of 500 candles, i = 2 gets 2 +
            // 3824 / 500 = 9; of 8,000, i = 0 to 4 all get x = 2.
            s.candles.push_back({2 + i * (kWidth - 8) / candles, open, close, high, low});
        }
        for (int i = 0; i < kLabels; ++i) {
            Label l{};
            l.x = 10 + (i % 10) * 190;
            l.y = 10 + (i / 10) * 52;
            std::snprintf(l.text, sizeof(l.text), "%d.%02d", 10 + i, (i * 37) % 100);
            s.labels.push_back(l);
        }
        return s;
    }();
    return it->second;
}

constexpr COLORREF kBackground = RGB(0, 0, 0);
constexpr COLORREF kUp = RGB(255, 60, 60);
constexpr COLORREF kDown = RGB(0, 220, 220);
constexpr COLORREF kCross = RGB(200, 200, 200);
constexpr COLORREF kText = RGB(255, 255, 0);

QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The reference both benchmarks compare against: the scene drawn with plain
// QPainter calls on a QImage, once an iteration.
void PaintQPainterFrames(benchmark::State& state)
{
    const Scene& scene = TheScene(static_cast<int>(state.range(0)));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::NoAntialias);
    const QPen upPen(Q(kUp), 0), downPen(Q(kDown), 0), crossPen(Q(kCross), 0);
    for (auto _ : state) {
        QPainter p(&image);
        p.fillRect(image.rect(), Q(kBackground));
        for (const Candle& c : scene.candles) {
            // A smaller y is a higher price, so this is a rise; an unchanged price counts as one
            // too.
            const bool up = c.close <= c.open;
            p.setPen(up ? upPen : downPen);
            p.setBrush(up ? QBrush(Qt::NoBrush) : QBrush(Q(kDown)));
            p.drawLine(c.x + 1, c.high, c.x + 1, c.low);
            const int top = std::min(c.open, c.close);
            // The one-pixel outline makes a width of 2 cover three columns, x to x + 2, with the
            // wick in the middle one.
            p.drawRect(c.x, top, 2, std::max(c.open, c.close) - top);
        }
        // XOR applies to the cross-hair only. Where its lines meet, at (640, 540), the second
        // undoes the first; the mode must be reset before the text is drawn.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(crossPen);
        p.drawLine(0, kHeight / 2, kWidth - 1, kHeight / 2);
        p.drawLine(kWidth / 3, 0, kWidth / 3, kHeight - 1);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setFont(font);
        p.setPen(Q(kText));
        // drawText takes the baseline, so 11 is added to the label's top.
        for (const Label& l : scene.labels)
            p.drawText(l.x, l.y + 11, QString::fromUtf8(l.text));
        p.end();
        benchmark::DoNotOptimize(image.pixel(100, 100));
    }
}

}  // namespace
