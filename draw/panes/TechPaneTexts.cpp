/*
 * Turns the technical-analysis pane's codes and counts into display texts, zoom levels and request
 * sizes. The functions keep no state, so each result depends on the arguments alone. MultiDayCount
 * is shared by the period name and the scroll-back count, so both read the multi-day option alike,
 * and Scaled does the rounding for the volume and amount texts.
 */
#include "draw/panes/TechPaneTexts.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tech_pane {

namespace {

int MultiDayCount(const char* option)
{
    // atol gives 0 for text without a leading number, so that, a missing option and a negative one
    // all end as 10.
    const long days = option != nullptr ? std::atol(option) : 0;
    return days < 1 ? 10 : static_cast<int>(days);
}

// value / divisor with the decimals, halves rounded away from zero.
CString Scaled(double value, double divisor, int decimals, const char* unit)
{
    decimals = std::clamp(decimals, 0, 6);
    const double f = std::pow(10.0, decimals);
    char text[64];
    // Rounded before printing because printf may take a tie to the even digit: 2.5 without
    // decimals must read 3, not 2.
    std::snprintf(text, sizeof text, "%.*f%s", decimals, std::round(value / divisor * f) / f, unit);
    return CString(text);
}

}  // namespace

CString PeriodName(int period, const char* multiDayOption)
{
    switch (period) {
    case 1: return "1分钟";
    case 2: return "5分钟";
    case 3: return "15分钟";
    case 4: return "30分钟";
    case 5: return "60分钟";
    case 7: return "周线";
    case 8: return "月线";
    case 9: {
        if (multiDayOption == nullptr)
            return "多日线";
        CString name;
        name.Format("%d日线", MultiDayCount(multiDayOption));
        return name;
    }
    case 10: return "180分";
    default: return "日线";
    }
}

int NextPeriodOnF8(int period)
{
    // Indexed by the period code, with slot 0 as filler. Codes 1 to 9 form the ring; 10 leads into
    // it at 6, and no code leads to 10.
    static constexpr int kNext[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 1, 6};
    return period >= 1 && period <= 10 ? kNext[period] : period;
}

CString VolumeText(uint32_t volume)
{
    if (volume >= 1000000000u)
        return Scaled(volume, 100000000.0, 0, "亿");
    if (volume < 1000000u) {
        CString text;
        text.Format("%u", volume);
        return text;
    }
    // Covers 1000000 to 999999999: 1234567 lots become 123万.
    return Scaled(volume, 10000.0, 0, "万");
}

CString AmountText(int32_t amount, int decimals)
{
    if (amount >= 100000000)
        return Scaled(amount, 100000000.0, decimals, "千亿");
    if (amount >= 100000)
        return Scaled(amount, 100000.0, decimals, "亿");
    if (amount < 10) {
        CString text;
        text.Format("%d", amount);
        return text;
    }
    // Ten thousands of yuan make one 万, so 12345 is 1234.5 and reads 1235万; the decimals argument
    // applies to the larger units only.
    return Scaled(amount, 10.0, 0, "万");
}

int ZoomStep(int level, int step)
{
    if (level < 0)
        level = 8;
    return std::clamp(level + step, 0, 16);
}

int ZoomLevelAfterStockChange(int level, bool keepLevel)
{
    int z = keepLevel ? level : -1;
    // Stepping one at a time lets ZoomStep replace the unset level first: -1 goes 9, 10, 11, 12. A
    // kept 14 goes 15, 16 and stays at 16.
    for (int i = 0; i < 4; ++i)
        z = ZoomStep(z, 1);
    return z;
}

uint16_t HistoryBarsWanted(uint16_t wanted, int16_t multiplier)
{
    if (wanted < 30)
        wanted = 80;
    // Multiplied in full: a 16-bit product would wrap (3000 x 30 to 24464)
    // and ask for an arbitrary count.
    const int64_t product = static_cast<int64_t>(wanted) * std::max<int16_t>(multiplier, 1);
    // 3000 x 30 is 90000 and becomes 32000, while a product of exactly 32767 still passes.
    return product > 32767 ? 32000 : static_cast<uint16_t>(product);
}

int MoreBarsCount(int period, int received, const char* multiDayOption)
{
    if (received == -1)
        return 0;
    int factor = 1;
    switch (period) {
    case 3: factor = 3; break;
    case 4: factor = 6; break;
    case 5: factor = 12; break;
    case 7: factor = 5; break;
    case 8: factor = 30; break;
    case 9: factor = MultiDayCount(multiDayOption); break;
    case 10: factor = 36; break;
    default: break;
    }
    int n = factor * 100;
    // For period 5 with 3000 bars received, the base of 1200 gives way to half of them, 1500.
    n = std::max(n, received / 2);
    return n < 32768 ? n : 32000;
}

}  // namespace tech_pane
