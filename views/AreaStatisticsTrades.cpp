// The trade variant of the interval statistics: the day's trades of one
// stock, limited to a time of day when the user dragged one, summed into
// prices, volumes and the big and small orders of each side.
#include <algorithm>
#include <cstring>

#include "core/SubMarket.h"
#include "views/AreaStatisticsDlg.h"

namespace views {

namespace {

// The midday break of Shanghai and Shenzhen lies between 11:30 (minute 690)
// and 13:00; the count over it leaves out 89 minutes.
constexpr int kMorningEnd = 690;
constexpr int kBreakMinutes = 89;

// The trading hours a trade's minute index and the interval's minute count
// follow: the fixed Shanghai and Shenzhen day, or the stock's own market
// sessions for Hong Kong, whose day is another.
struct TradeHours {
    // Chooses how MinuteOfDay reads an index: through the market's own sessions when true, through
    // the fixed table of TradeMinuteOfDay when false.
    bool ownSessions = false;
    int morningEnd = kMorningEnd;
    int breakMinutes = kBreakMinutes;
};

// Stays on the Shanghai and Shenzhen defaults unless the market's high nibble is 2 and its first
// session has a positive length, so a missing session table still yields usable hours.
TradeHours HoursOf(const StockCode& stock)
{
    TradeHours hours;
    if ((stock.m_wMarket & 0xF000) != 0x2000)
        return hours;
    const SubMarketInfo* sub = GetSubMarketInfo(stock.m_wMarket);
    if (!sub || sub->m_sessions[0].m_nEnd <= sub->m_sessions[0].m_nStart)
        return hours;
    hours.ownSessions = true;
    hours.morningEnd = sub->m_sessions[0].m_nEnd;
    const int afternoon = sub->m_sessions[1].m_nStart;
    // One less than the gap, matching kBreakMinutes: a morning ending at 690 and an afternoon
    // starting at 780 give 89. Without a later second session nothing is left out.
    hours.breakMinutes = afternoon > hours.morningEnd ? afternoon - hours.morningEnd - 1 : 0;
    return hours;
}

int MinuteOfDay(const StockCode& stock, const TradeHours& hours, int index)
{
    return hours.ownSessions ? MinuteIndexToTime(stock.m_wMarket, index, nullptr) : TradeMinuteOfDay(index);
}

CString PriceFormat(const StockCode& stock)
{
    // Builds a printf format at run time: two decimals give "%.2f". A negative decimal count is
    // raised to 0, which keeps the format valid.
    CString format;
    format.Format("%%.%df", std::max<int>(GetPriceDecimals(&stock), 0));
    return format;
}

// The format must hold exactly one floating-point conversion, as PriceFormat makes it.
CString Formatted(const CString& format, double value)
{
    CString text;
    text.Format(format.GetString(), value);
    return text;
}

CString WithPercent(const CString& format, double difference, double percent)
{
    CString tail;
    tail.Format("(%.2f%%)", percent);
    return Formatted(format, difference) + tail;
}

// The number a volume text shows, back in its own unit: cut to two
// decimals, times the unit the text names.
double ShownVolume(double value, int divisor)
{
    // The value may already be divided by 1000, so the thresholds shrink by the same divisor: with
    // 1000, a value of 50 passes 10000 / 1000 = 10 and stands for 5 units of 10000.
    const double div = divisor > 1 ? divisor : 1;
    double shown = value;
    double unit = 1;
    if (value >= 100000000 / div) {
        shown = value / (100000000 / div);
        unit = 100000000;
    } else if (value >= 10000 / div) {
        shown = value / (10000 / div);
        unit = 10000;
    } else if (divisor > 1) {
        shown = value * 1000;
    }
    // Adding 0.005 before the cut rounds to the nearest hundredth. 12345 becomes 1.2345, then 123
    // hundredths, and comes back as 12300.
    return static_cast<double>(static_cast<int64_t>((shown + 0.005) * 100)) * unit * 0.01;
}

CString DayAndTime(const CTime& today, int hour, int minute)
{
    CString text;
    text.Format("%02d/%02d %02d:%02d", today.GetMonth(), today.GetDay(), hour, minute);
    return text;
}

}  // namespace

// Index 0 is 570 (9:30) and index 120 is 690 (11:30); from 122, which gives 781 (13:01), the
// larger offset skips the midday break.
int TradeMinuteOfDay(int index) { return index < 122 ? index + 570 : index + 659; }

std::vector<TradeRecord> ReadTradeAnswer(const uint8_t* packet, size_t length, bool* taken)
{
    *taken = false;
    // 20 bytes cover the type and the count of the shorter header; the longer one is checked again
    // once the type is known. Both checks also keep length - itemsAt from wrapping below zero.
    if (!packet || length < 20)
        return {};
    uint16_t type = 0;
    std::memcpy(&type, packet, sizeof type);
    size_t countAt = 16;
    size_t itemsAt = 20;
    size_t itemSize = sizeof(TradeRecord);
    if (type == 0x0602 || type == 0x0607) {
        countAt = 24;
        itemsAt = 28;
        itemSize = 96;
        if (length < itemsAt)
            return {};
    } else if (type != 0x0601) {
        return {};
    }
    int32_t count = 0;
    std::memcpy(&count, packet + countAt, sizeof count);
    // Tested before the flag below, so an answer without records leaves the held trades alone
    // whatever its flag says.
    if (count < 1)
        return {};
    if (itemSize == 96) {
        int32_t flag = 0;
        std::memcpy(&flag, packet + 20, sizeof flag);
        *taken = true;
        // With a positive count and a non-zero flag the answer is taken but carries no trades: the
        // caller's list is replaced by an empty one.
        if (flag != 0)
            return {};
    }
    // A count the packet cannot hold is cut to the records it carries.
    const size_t held = (length - itemsAt) / itemSize;
    // A 0x0601 packet of 70 bytes holds (70 - 20) / 24 = 2 whole records, even if its count says
    // 5. Only the first 24 bytes of a 96-byte record are copied.
    const size_t n = std::min(static_cast<size_t>(count), held);
    std::vector<TradeRecord> trades(n);
    for (size_t i = 0; i < n; ++i)
        std::memcpy(&trades[i], packet + itemsAt + i * itemSize, sizeof(TradeRecord));
    *taken = true;
    return trades;
}

// Walks the trades once to gather prices, hands and order sides, then formats the sums. The trades
// must be in time order, since first, last and the volume differences depend on their neighbours.
TradeIntervalTexts MakeTradeIntervalTexts(const TradeIntervalInput& in, const std::vector<TradeRecord>& trades)
{
    TradeIntervalTexts out;
    const StockCode& stock = in.stock;
    const bool hongKong = (stock.m_wMarket & 0xF000) == 0x2000;
    const TradeHours hours = HoursOf(stock);
    const bool interval = in.start > 0;
    // Turns hhmm into minutes of the day: 930 becomes 9 * 60 + 30 = 570.
    const int m0 = in.start / 100 * 60 + in.start % 100;
    const int m1 = in.end / 100 * 60 + in.end % 100;
    int unit = GetStockVolumeUnit(&stock, 0);
    if (unit < 1)
        unit = 100;
    int count = 0;
    int32_t first = 0, last = 0, high = 0, low = 0;
    int64_t totalHands = 0;
    double amount = 0;
    int64_t smallBuys = 0, bigBuys = 0, smallSells = 0, bigSells = 0;
    int bigBuyCount = 0, bigSellCount = 0;
    for (size_t i = 0; i < trades.size(); ++i) {
        const TradeRecord& t = trades[i];
        const int minute = MinuteOfDay(stock, hours, t.minute);
        // Both ends of the interval are included.
        if (interval && (minute < m0 || minute > m1))
            continue;
        ++count;
        // Zero means "not set yet" for first and low, so a leading trade priced 0 does not fix
        // either of them.
        if (first == 0)
            first = t.price;
        last = t.price;
        high = std::max(high, t.price);
        low = low == 0 ? t.price : std::min(low, t.price);
        // The predecessor is read from the full list, even when it lies before the interval;
        // otherwise the interval's first trade would count the whole day's volume so far. Totals
        // of 1000 and then 1500 give 500.
        const int64_t volume = hongKong || i == 0 ? t.volume : static_cast<int64_t>(t.volume) - trades[i - 1].volume;
        // Integer division drops an incomplete hand: 250 at a unit of 100 counts as 2.
        const int64_t hands = volume / unit;
        totalHands += hands;
        amount += static_cast<double>(hands) * t.price;
        const bool buy = t.price == t.compare;
        // An order of exactly the threshold is big. Small ones are only summed and never reach the
        // list.
        if (hands < in.threshold) {
            (buy ? smallBuys : smallSells) += hands;
            continue;
        }
        (buy ? bigBuys : bigSells) += hands;
        ++(buy ? bigBuyCount : bigSellCount);
        BigOrder order;
        order.direction = buy ? "主买" : "主卖";
        order.price = t.compare;
        order.hands = hands;
        order.date.Format("%02d/%02d", in.today.GetMonth(), in.today.GetDay());
        const int time = minute;
        order.time.Format(" %02d:%02d", time / 60, time % 60);
        out.bigOrders.push_back(order);
    }
    // At least 1, so that the divisions below cannot divide by zero; being a double, it keeps the
    // decimals of the raw integer prices.
    const double u = std::max<int>(GetStockPriceUnit(&stock), 1);
    const CString format = PriceFormat(stock);
    auto& v = out.values;
    v[0] = interval ? DayAndTime(in.today, in.start / 100, in.start % 100)
                    : DayAndTime(in.today, in.opening.GetHour(), in.opening.GetMinute());
    v[1] = interval ? DayAndTime(in.today, in.end / 100, in.end % 100)
                    : DayAndTime(in.today, in.closing.GetHour(), in.closing.GetMinute());
    int minutes = in.minutesPerDay;
    if (interval) {
        // Both end minutes count within one session: 570 to 600 gives 31. Across the break, 600 to
        // 840 gives 240 - 89 = 151.
        if (m1 <= hours.morningEnd)
            minutes = m0 > hours.morningEnd ? 0 : m1 - m0 + 1;
        else
            minutes = m0 > hours.morningEnd ? m1 - m0 + 1 : m1 - m0 - hours.breakMinutes;
    }
    v[2].Format("%d个", minutes);
    v[3] = Formatted(format, first / u);
    v[4] = Formatted(format, high / u);
    v[5] = Formatted(format, low / u);
    v[6] = Formatted(format, last / u);
    // Weighted by hands, as amount is hands times raw price; with no hands to weigh, the first
    // price stands in.
    v[7] = Formatted(format, (amount > 0 && totalHands > 0 ? amount / static_cast<double>(totalHands) : first) / u);
    v[8].Format("%lld", count > 0 ? static_cast<long long>(totalHands / count) : 0LL);
    // Prices from the server may lie far apart: the differences are taken wide.
    const double rise = static_cast<double>(last) - first;
    const double span = static_cast<double>(high) - low;
    v[9] = WithPercent(format, rise / u, first != 0 ? rise * 100.0 / first : 0.0);
    v[10] = WithPercent(format, span / u, low != 0 ? span * 100.0 / low : 0.0);
    const double buys = static_cast<double>(smallBuys + bigBuys);
    const double sells = static_cast<double>(smallSells + bigSells);
    v[11] = FormatScaledVolume(buys, 1);
    v[12] = FormatScaledVolume(sells, 1);
    v[13].Format("%d", count);
    // Adds the rounded figures as displayed, so the total agrees with the two lines above it:
    // 12345 and 12345 give 24600, not 24690.
    double total = ShownVolume(buys, 1) + ShownVolume(sells, 1);
    v[14] = total > 100000000 ? FormatScaledVolume(total * 0.001, 1000) : FormatScaledVolume(total, 1);
    CString tail;
    tail.Format("[%d个]", bigBuyCount + bigSellCount);
    v[15] = FormatScaledVolume(static_cast<double>(bigBuys + bigSells), 1) + tail;
    tail.Format("[%d个]", bigBuyCount);
    v[16] = FormatScaledVolume(static_cast<double>(bigBuys), 1) + tail;
    tail.Format("[%d个]", bigSellCount);
    v[17] = FormatScaledVolume(static_cast<double>(bigSells), 1) + tail;
    if (totalHands > 0) {
        int sum = 0;
        const int64_t parts[4] = {bigBuys, smallBuys, bigSells, smallSells};
        for (int i = 0; i < 4; ++i) {
            // Each share is rounded down, and the last slice takes what is missing from 100: three
            // equal parts give 33 each and leave 1. Without any hands all five stay 0.
            out.percents[static_cast<size_t>(i)] = static_cast<int>(parts[i] * 100 / totalHands);
            sum += out.percents[static_cast<size_t>(i)];
        }
        out.percents[4] = std::max(0, 100 - sum);
    }
    return out;
}

}  // namespace views
