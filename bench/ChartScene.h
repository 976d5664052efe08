#pragma once
// The chart picture both paint benchmarks draw: 500, 2,000 or 8,000 candles
// (body and wick), an XOR cross-hair pair and 200 price labels on
// 1920 x 1080, from a fixed seed so every run draws the same frame. Beyond
// 1,912 candles several share a column, as on a chart zoomed all the way out.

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
            price = std::clamp(price + step(random), 80, kHeight - 80);
            const int close = price;
            const int high = std::min(open, close) - spread(random) / 2;
            const int low = std::max(open, close) + spread(random) / 2;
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

}  // namespace
