/*
 * Answers questions about a market type from the sub-market records of its market. The low four
 * bits are stripped to find the market and then pick the record; where the record or the caller
 * gives no usable value, units and decimals fall back on rules by class, sub-market or code
 * prefix. Minute indexes run through the trading sessions as one count, with the breaks left out.
 * Nothing is cached here: returned record and session pointers lead into the market table itself.
 */
#include "core/SubMarket.h"

#include <algorithm>
#include <cstring>

#include "core/DateValues.h"
#include "core/MarketTable.h"

namespace {

CMarketData* MarketOf(uint16_t type) { return GetMarketInfo(type & 0xFFF0); }

// The clamp keeps the stored count from leading past the record array.
int SubMarketCountOf(const CMarketData* m) { return std::clamp<int>(m->m_nSubMarkets, 0, MAX_SUB_MARKETS); }

// The record of the type's sub-market, record 0 for an index outside the count.
SubMarketInfo* RecordOf(CMarketData* m, uint16_t type)
{
    // Record 0 also answers when the count is 0, so the result is never null but may be a record
    // nobody has filled.
    int i = GetMarketSubType(type);
    if (i >= SubMarketCountOf(m))
        i = 0;
    return &m->m_subMarkets[i];
}

bool IsUnusedSession(const TradingSession& s) { return s.m_nStart == 0 && s.m_nEnd == 0; }

bool StartsWith(const char* code, const char* prefix) { return std::strncmp(code, prefix, std::strlen(prefix)) == 0; }

}  // namespace

SubMarketInfo* GetSubMarketInfo(uint16_t type)
{
    CMarketData* m = MarketOf(type);
    return m ? RecordOf(m, type) : nullptr;
}

int16_t GetPriceUnit(uint16_t type)
{
    SubMarketInfo* rec = GetSubMarketInfo(type);
    // A result of 0 is ruled out, so callers can divide by the unit.
    if (!rec || rec->m_nPriceUnit == 0)
        return 1;
    return rec->m_nPriceUnit;
}

int16_t GetStockPriceUnit(const StockCode* code) { return code ? GetPriceUnit(code->m_wMarket) : 1; }

int GetMinutesPerDay(uint16_t type)
{
    SubMarketInfo* rec = GetSubMarketInfo(type);
    // Indexes start at 0: a last index of 240 means 241 minutes.
    return rec ? rec->m_nLastMinute + 1 : 0;
}

int GetCurrentMinuteIndex(uint16_t type)
{
    SubMarketInfo* rec = GetSubMarketInfo(type);
    return rec ? rec->m_nCurMinute : 0;
}

int16_t GetSubMarketCount(uint16_t type)
{
    CMarketData* m = MarketOf(type);
    if (!m)
        return 0;
    int n = SubMarketCountOf(m);
    if (n == 0)
        return 0;  // nothing filled the market yet
    int i = GetMarketSubType(type);
    const SubMarketInfo& last = m->m_subMarkets[n - 1];
    // For an unnamed record within the count, GetSubMarketStart picks the last record too, so
    // start and count belong together.
    if (!m->m_subMarkets[i].IsNamed())
        return last.m_nStockCount;
    if (i < n)
        return m->m_subMarkets[i].m_nStockCount;
    // Runs from the start of the first record to the end of the last: starts of 0 and 1500 with
    // 300 stocks in the last give 1800.
    return static_cast<int16_t>(last.m_nFirstIndex + last.m_nStockCount - m->m_subMarkets[0].m_nFirstIndex);
}

int16_t GetSubMarketStart(uint16_t type)
{
    CMarketData* m = MarketOf(type);
    if (!m)
        return 0;
    int n = SubMarketCountOf(m);
    const SubMarketInfo* rec = RecordOf(m, type);
    if (!rec->IsNamed() && n > 0)
        return m->m_subMarkets[n - 1].m_nFirstIndex;  // an unnamed record stands for the last one
    return rec->m_nFirstIndex;
}

TradingSession* GetSessionTable(uint16_t type, int* count)
{
    SubMarketInfo* rec = GetSubMarketInfo(type);
    if (!rec)
        return nullptr;
    if (count)
        *count = MAX_TRADING_SESSIONS;
    return rec->m_sessions;
}

uint16_t MinuteIndexToTime(uint16_t type, int index, int* nextDay)
{
    SubMarketInfo* rec = GetSubMarketInfo(type);
    if (!rec)
        return 0;
    // With sessions 570-690 and 780-900 (9:30-11:30 and 13:00-15:00), index 120 gives 690. Index
    // 130 gives 700, which is past 690, and adding 780 - 690 makes 790, or 13:10. Later results
    // are held at 900.
    const TradingSession& s0 = rec->m_sessions[0];
    const TradingSession& s1 = rec->m_sessions[1];
    auto t = static_cast<int16_t>(s0.m_nStart + index);
    if (t <= s0.m_nEnd)
        return static_cast<uint16_t>(t);
    t = static_cast<int16_t>(t + s1.m_nStart - s0.m_nEnd);
    if (t > s1.m_nEnd)
        t = s1.m_nEnd;
    // Written only when the first session ends at midnight and the index lies past it. Otherwise
    // the caller's variable is left alone, so it has to be preset.
    if (s0.m_nEnd == 1440 && nextDay)
        *nextDay = 1;
    return static_cast<uint16_t>(t);
}

BOOL MinuteIndexToCTime(CTime* out, uint16_t type, int index, BOOL snapToClose)
{
    CMarketData* m = MarketOf(type);
    if (!m)
        return FALSE;
    const SubMarketInfo* rec = RecordOf(m, type);
    int last = rec->m_nLastMinute;
    // With a last index of 240, 231 and above become 240, while 230 stays.
    if (snapToClose && (index > last || index > last - 10))
        index = last;
    int before = 0;  // minutes of the sessions before
    for (const TradingSession& s : rec->m_sessions) {
        if (IsUnusedSession(s))
            continue;
        int length = s.m_nEnd - s.m_nStart;
        // An index on the boundary belongs to the earlier session: with 570-690 and 780-900, 120
        // is 11:30 and 121 is 780 + 121 - 120 = 781, or 13:01. Index 241 fits neither and ends in
        // FALSE.
        if (index <= before + length) {
            int minute = s.m_nStart + index - before;
            int date = m->m_nTradeDate;
            CTime t;
            MakeTime(&t, date / 10000, date / 100 % 100, date % 100, minute / 60, minute % 60, 0);
            // Without out the caller still learns whether a session holds the index.
            if (out)
                *out = t;
            return TRUE;
        }
        before += length;
    }
    return FALSE;
}

int TimeToMinuteIndex(uint16_t type, int hhmm)
{
    SubMarketInfo* rec = GetSubMarketInfo(type);
    if (!rec)
        return 0;
    int v = hhmm % 2459;
    // 1310 becomes 13 * 60 + 10 = 790; with sessions 570-690 and 780-900 that is 120 + 790 - 780 =
    // 130. The end of one session and the start of the next share an index: 1130 and 1300 both
    // give 120.
    int m = (v / 100) * 60 + v % 100;
    int before = 0;
    for (const TradingSession& s : rec->m_sessions) {
        if (IsUnusedSession(s))
            continue;
        if (s.m_nStart <= m && m <= s.m_nEnd)
            return before + m - s.m_nStart;
        before += s.m_nEnd - s.m_nStart;
    }
    // 0 is also the index of the opening minute, so the result alone does not tell the two cases
    // apart.
    return 0;
}

int GetVolumeUnit(uint16_t type, int given)
{
    // A positive given wins over the type rules. It is read as a signed 16-bit value; zero or a
    // negative one leaves the choice to the type.
    if (static_cast<int16_t>(given) > 0)
        return static_cast<int16_t>(given);
    uint16_t cls = GetMarketClass(type);
    if (cls == MARKET_CLASS_FUTURES || cls == MARKET_CLASS_FOREIGN_INDEX || cls == MARKET_CLASS_FOREX)
        return 1;
    if (cls == MARKET_CLASS_SECURITIES && GetMarketSubType(type) == 3)
        return 1;
    if (IsIndexType(type))
        return 1;
    // Hong Kong types end up here too; GetStockVolumeUnit settles them before it calls.
    return 100;
}

namespace {
// Types 0x1100..0x110F with sub-market 0xA: traded in single units.
bool IsShanghaiUnitType(uint16_t type) { return type == 0x110A; }
}  // namespace

int GetStockVolumeUnit(const StockCode* code, int given)
{
    if (!code)
        return 1;
    uint16_t type = code->m_wMarket;
    // Decided before given is looked at, so a caller's lot size has no effect on these types.
    if (GetMarketClass(type) == MARKET_CLASS_HONGKONG || IsShanghaiUnitType(type))
        return 1;
    return GetVolumeUnit(type, given);
}

int GetStockVolumeUnitEx(const StockCode* code, const LotSizes* lots)
{
    if (!code)
        return 1;
    uint16_t type = code->m_wMarket;
    uint16_t cls = GetMarketClass(type);
    if (lots) {
        if (cls == MARKET_CLASS_SECURITIES) {
            if (IsShanghaiUnitType(type))
                return 1;
            // A lot of zero or less falls through to the type rules: 0x1100, an index type, then
            // gives 1 and 0x1101 gives 100.
            return GetVolumeUnit(type, IsIndexType(type) ? lots->m_nIndexLot : lots->m_nSecuritiesLot);
        }
        if (cls == MARKET_CLASS_FUTURES || cls == MARKET_CLASS_FOREIGN_INDEX)
            return GetVolumeUnit(type, lots->m_nFuturesLot);
        if (cls == MARKET_CLASS_HONGKONG || cls >= MARKET_CLASS_FOREX)
            return 1;
        return GetVolumeUnit(type, 0);
    }
    if (IsShanghaiUnitType(type) || cls == MARKET_CLASS_HONGKONG || cls == MARKET_CLASS_FUTURES ||
        cls == MARKET_CLASS_FOREIGN_INDEX || cls >= MARKET_CLASS_FOREX ||
        (cls == MARKET_CLASS_SECURITIES && GetMarketSubType(type) == 3) || IsIndexType(type))
        return 1;
    return 100;
}

int16_t GetTypeDecimals(uint16_t type)
{
    // A positive value in the record overrides the rules below; 0 counts as not given.
    if (SubMarketInfo* rec = GetSubMarketInfo(type); rec && rec->m_nDecimals > 0)
        return rec->m_nDecimals;
    int sub = GetMarketSubType(type);
    switch (GetMarketClass(type)) {
    case MARKET_CLASS_SECURITIES:
        if (sub == 2 || sub == 9)
            return 3;
        if (sub == 4 || sub == 8)
            return 4;
        return 2;
    case MARKET_CLASS_FUTURES:
        return 0;
    case MARKET_CLASS_FOREIGN_INDEX:
        if (type == 0x5401 || type == 0x5900 || type == 0x5902)
            return 3;
        if (type == 0x5402 || type == 0x5403)
            return 4;
        return 2;
    case MARKET_CLASS_FOREX:
        return 4;
    case MARKET_CLASS_HONGKONG:
        return 3;
    default:
        return 2;
    }
}

int16_t GetCodeDecimals(const StockCode* code)
{
    if (!code)
        return -1;
    // The seventh byte stays zero, so the unterminated field can be compared as a string. "500001"
    // matches "500" and gives 3; "600000" matches nothing and gives -1. The class is not tested
    // here, so callers check it first.
    char text[7] = {};
    std::memcpy(text, code->m_szCode, 6);
    for (const char* prefix : {"13", "20", "18", "500", "58", "03"}) {
        if (StartsWith(text, prefix))
            return 3;
    }
    return -1;
}

namespace {

// Decimals of a forex price by its magnitude.
int16_t ForexDecimals(const CStockInfo* info)
{
    // The quotient is compared in full: a 16-bit comparison would turn large
    // prices negative and give them four decimals.
    int unit = GetPriceUnit(info->m_code.m_wMarket);
    // With a unit of 10000, a stored 1503200 gives 150 and so 2 decimals; 10850 gives 1 and so 4.
    int v = info->m_nRefPrice / (unit == 0 ? 1 : unit);
    if (v >= 10000)
        return 0;
    if (v >= 1000)
        return 1;
    if (v >= 100)
        return 2;
    if (v >= 10)
        return 3;
    return 4;
}

}  // namespace

int16_t GetStockRecordDecimals(const CStockInfo* info)
{
    if (!info)
        return 2;
    uint16_t type = info->m_code.m_wMarket;
    // The order decides: the record, then the price for forex, then the code prefix, and the type
    // last. Without a record value, code 500001 of type 0x1104 gets 3 from its prefix, not the 4
    // of its sub-market.
    if (SubMarketInfo* rec = GetSubMarketInfo(type); rec && rec->m_nDecimals > 0)
        return rec->m_nDecimals;
    if (GetMarketClass(type) == MARKET_CLASS_FOREX)
        return ForexDecimals(info);
    if (GetMarketClass(type) == MARKET_CLASS_SECURITIES) {
        int16_t d = GetCodeDecimals(&info->m_code);
        if (d != -1)
            return d;
    }
    return GetTypeDecimals(type);
}

int16_t GetPriceDecimals(const StockCode* code)
{
    if (!code)
        return 2;
    uint16_t type = code->m_wMarket;
    if (SubMarketInfo* rec = GetSubMarketInfo(type); rec && rec->m_nDecimals > 0)
        return rec->m_nDecimals;
    if (GetMarketClass(type) == MARKET_CLASS_FOREX) {
        // Forex decimals depend on the price, which a code does not carry, so the stock record is
        // needed; the placeholder stands in when none is found.
        CStockInfo* stock = FindStockByCode(code, FALSE);
        return GetStockRecordDecimals(stock ? stock : GetPlaceholderStock());
    }
    if (GetMarketClass(type) == MARKET_CLASS_SECURITIES) {
        int16_t d = GetCodeDecimals(code);
        if (d != -1)
            return d;
    }
    return GetTypeDecimals(type);
}
