#pragma once
// What the grid benchmarks share: the stocks of their boards, and what they
// measure the grids against, a plain QPainter paint of the first screen's
// texts in the grid's colours and column widths.
// Qt's keyword macros ("signals") clash with names in the calculation's
// headers: include this one after them.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "grid/columns/CellValues.h"
#include "grid/control/GridStyle.h"
#include "grid/control/QKGridCtrl.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace grid_bench {

// The size of every grid benchmark's screen.
inline constexpr int kWidth = 900;
inline constexpr int kHeight = 600;

// A shown top-level window of the screen's size, holding the grid measured
// as a page holds it.
class BenchHost : public CWnd {
public:
    explicit BenchHost(const char* title)
    {
        CreateEx(0, nullptr, title, WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr);
    }
    template <class Grid>
    void Hold(Grid& grid)
    {
        grid.Create(CRect(0, 0, kWidth, kHeight), this, 0, WS_CHILD | WS_VISIBLE);
    }
};

// The board's k-th stock: Shanghai code 600000+k, a name, a reference price of 10.00.
inline std::unique_ptr<CStockInfo> BoardStock(int k)
{
    auto stock = std::make_unique<CStockInfo>();
    char code[16];
    std::snprintf(code, sizeof(code), "%06d", 600000 + k);
    stock->m_code.Set(0x1101, code);
    stock->SetName("股票");
    stock->m_nRefPrice = 10000;
    return stock;
}

inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The texts of the first screen (up to `rows` rows below the header), taken
// once, as the grid would draw them.
inline std::vector<std::vector<QString>> FirstScreenTexts(CQKGridCtrl& grid, int rows)
{
    std::vector<std::vector<QString>> texts;
    for (int row = 1; row < grid.GetRowCount() && row <= rows; ++row) {
        texts.emplace_back();
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            texts.back().push_back(QString::fromUtf8(grid.GetItemText(row, c).GetString()));
    }
    return texts;
}

// An image of the grid's size with the grid's font, painted from the texts
// as the grid lays them out: right-aligned in each column's width, rising
// or falling colour by the sign.
class QPainterScreen {
public:
    QPainterScreen(int width, int height) : m_image(width, height, QImage::Format_RGB32), m_font(QStringLiteral("AR PL UMing CN"))
    {
        m_font.setPixelSize(14);
    }

    void Paint(const CQKGridCtrl& grid, const std::vector<std::vector<QString>>& texts)
    {
        QPainter p(&m_image);
        p.fillRect(m_image.rect(), ToQColor(GridColor(kColorBackground)));
        p.setFont(m_font);
        int y = 27;
        for (const auto& row : texts) {
            int x = 0;
            for (size_t c = 0; c < row.size(); ++c) {
                const QString& text = row[c];
                const int w = grid.GetColumnWidth(static_cast<int>(c));
                p.setPen(ToQColor(GridColor(text.startsWith('-') ? kColorFall : kColorRise)));
                p.drawText(QRect(x, y, w - 2, 20), Qt::AlignRight | Qt::AlignVCenter, text);
                x += w;
            }
            y += 20;
        }
        p.end();
        benchmark::DoNotOptimize(m_image.pixel(100, 100));
    }

private:
    QImage m_image;
    QFont m_font;
};

// A pushed real-time answer (0x0A01) of stock quotes, one item per code in
// order, the k-th with the newest price firstPrice + k.
inline std::vector<uint8_t> QuotePush(const std::vector<StockCode>& codes, int32_t firstPrice)
{
    std::vector<uint8_t> packet(20, 0);
    const uint16_t type = 0x0A01;
    const auto count = static_cast<int32_t>(codes.size());
    std::memcpy(packet.data(), &type, 2);
    std::memcpy(packet.data() + 16, &count, 4);
    for (size_t k = 0; k < codes.size(); ++k) {
        uint8_t item[kQuoteCommonSize + kStockQuoteSize] = {};
        std::memcpy(item, &codes[k], 8);
        const int32_t price = firstPrice + static_cast<int32_t>(k);
        std::memcpy(item + kQuoteCommonSize + 12, &price, 4);
        packet.insert(packet.end(), item, item + sizeof(item));
    }
    return packet;
}

}  // namespace grid_bench
