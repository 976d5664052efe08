/*
 * Lays out a chart's bars as one tab-separated text and saves it. BuildText writes a title, a
 * caption line and a row per main-stock bar with its indicator cells, then a block of the same
 * form for each overlay; the Append helpers all add to the one string it returns. WriteText then
 * converts that UTF-8 text to GBK and hands the bytes over for the file.
 */
#include "draw/panes/KLineExport.h"

#include <cstdio>

#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/base/TextEncoding.h"

namespace kline_export {

namespace {

constexpr const char* kBarCaptions[] = {"日期", "开盘价", "最高价", "最低价", "收盘价", "成交量", "成交额"};

// Cells are formatted through a 64-byte buffer, so a longer result is cut off; names and captions
// are added to the string directly instead.
void Append(std::string& out, const char* format, auto... args)
{
    char cell[64];
    std::snprintf(cell, sizeof cell, format, args...);
    out += cell;
}

void AppendTitle(std::string& out, const StockBars& stock)
{
    out += "股票名:" + stock.name + "\t股票代码:" + stock.code + "\r\n";
}

void AppendBarCaptions(std::string& out)
{
    for (const char* caption : kBarCaptions) {
        out += caption;
        out += '\t';
    }
}

// Prices are integers divided by the stock's unit: 12345 with a unit of 1000 prints 12.345. An
// amount of 1234567 prints 123.457.
void AppendBarCells(std::string& out, const KLineRecord& bar, double unit)
{
    Append(out, "%d\t", bar.m_nDate);
    for (int32_t price : {bar.m_nOpen, bar.m_nHigh, bar.m_nLow, bar.m_nClose})
        Append(out, "%-.3f\t", price / unit);
    Append(out, "%-d\t", bar.m_nVolume);
    Append(out, "%-.3f\t", bar.m_nAmount * 0.0001);
}

}  // namespace

std::string BuildText(const StockBars& main, std::span<const Column> columns,
                      std::span<const StockBars> overlays, int first, int end)
{
    std::string out;
    AppendTitle(out, main);
    AppendBarCaptions(out);
    for (const Column& c : columns)
        out += c.caption + '\t';
    out += "\r\n";
    const double unit = main.priceUnit != 0 ? main.priceUnit : 1.0;
    const int last = std::min<int>(end, static_cast<int>(main.bars.size()));
    // A range wider than the data is cut to it: first -5 and end 300 over 120 bars give rows 0 to
    // 119.
    for (int i = std::max(first, 0); i < last; ++i) {
        AppendBarCells(out, main.bars[static_cast<size_t>(i)], unit);
        for (const Column& c : columns) {
            if (static_cast<size_t>(i) < c.values.size()) {
                const double v = c.values[static_cast<size_t>(i)];
                // A NaN fails both comparisons, so its cell stays empty too. The tab below is
                // written either way, which keeps later columns under their captions.
                if (v < c.maxMarker && v > c.minMarker)
                    Append(out, "%-.3f", v);
            }
            out += '\t';
        }
        out += "\r\n";
    }
    if (!overlays.empty()) {
        out += "\r\n以下为叠加股票行情数据";
        for (const StockBars& o : overlays) {
            out += "\r\n";
            AppendTitle(out, o);
            AppendBarCaptions(out);
            out += "\r\n";
            const double ounit = o.priceUnit != 0 ? o.priceUnit : 1.0;
            const int olast = std::min<int>(end, static_cast<int>(o.bars.size()));
            for (int i = std::max(first, 0); i < olast; ++i) {
                AppendBarCells(out, o.bars[static_cast<size_t>(i)], ounit);
                out += "\r\n";
            }
        }
    }
    return out;
}

bool WriteText(const char* path, const std::string& utf8)
{
    // A full disk is a failed save, not the end of the program, and an
    // earlier export of the same name stays as it was.
    const std::string gbk = Utf8ToGbk(utf8);
    return path && ReplaceFileContent(path, gbk.data(), gbk.size());
}

}  // namespace kline_export
