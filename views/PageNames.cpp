/*
 * Picks the page name for a stock and a command. PageNameForStock turns index stocks away, then
 * lets the page style choose one of three naming functions. Each of these first tries a small
 * table of names that hold for every stock, then works out the rest from the stock's market type.
 * A null pointer from them means that the command has no name.
 */
#include "views/PageNames.h"

#include "settings/tools/IniEnumeration.h"

namespace views {

namespace {

// The page commands whose name does not depend on the stock.
template <size_t N>
const char* FixedName(const IdNamePair (&table)[N], int command)
{
    for (const IdNamePair& entry : table)
        if (entry.id == command)
            return entry.name.GetString();
    return nullptr;
}

// Hong Kong types: warrants (low nibble 3), the index (market bits 3), others.
const char* HongKongName(uint16_t type, const char* warrants, const char* index, const char* other)
{
    // The low nibble is tested first, so 0x2303 counts as a warrant although its bits 8-11 are
    // also 3; 0x2300 gives the index name.
    if ((type & 0xF) == 3)
        return warrants;
    if (((type >> 8) & 0xF) == 3)
        return index;
    return other;
}

const char* StyleFourName(const StockCode* stock, int command)
{
    // The table has to be static: FixedName returns a pointer into its strings, which must outlive
    // this call.
    static const IdNamePair fixed[] = {
        {26201, "报价图"}, {28402, "成交明细图"}, {28407, "分价图"}, {30222, "技术分析图"}, {30224, "个股资料图"}};
    if (const char* name = FixedName(fixed, command))
        return name;
    // 30222 has a fixed name in this style, so 30223 alone depends on the market.
    if (command != 30223)
        return nullptr;
    if (!stock)
        return "股票大利市";
    const uint16_t type = stock->m_wMarket;
    switch (GetMarketClass(type)) {
    case 0x2000: return HongKongName(type, "股证大利市", "港股指数", "港股大利市");
    case 0x4000: case 0x5000: return "期货大利市";
    case 0x8000: return "外汇大利市";
    default: return "股票大利市";
    }
}

const char* StyleTwoName(const StockCode* stock, int command)
{
    static const IdNamePair fixed[] = {{26201, "报价页"}, {28402, "成交明细页"}, {28407, "分价页"}, {30224, "个股资料页"}};
    if (const char* name = FixedName(fixed, command))
        return name;
    const bool tech = command == 30222;
    if (!tech && command != 30223)
        return nullptr;
    // Without a stock this style falls back to the futures names, the same ones as its default
    // case.
    if (!stock)
        return tech ? "期货技术页" : "期货分时页";
    const uint16_t type = stock->m_wMarket;
    switch (GetMarketClass(type)) {
    case 0x2000:
        return tech ? HongKongName(type, "股证技术页", "港股指数", "港股技术页")
                    : HongKongName(type, "股证分时页", "港股指数", "港股分时页");
    case 0x1000: return tech ? "股票技术页" : "股票分时页";
    case 0x8000: return tech ? "外汇技术页" : "外汇分时页";
    default: return tech ? "期货技术页" : "期货分时页";
    }
}

const char* PlainName(const StockCode* stock, int command)
{
    static const IdNamePair fixed[] = {{26201, "报价"}, {28402, "成交明细"}, {28407, "分价"}, {30224, "资料"}};
    if (const char* name = FixedName(fixed, command))
        return name;
    if (command == 30222) {
        if (!stock)
            return "期货技术";
        const uint16_t type = stock->m_wMarket;
        // 0x4501 and 0x4401 are compared as whole types ahead of the switch, which sees just the
        // market class.
        if (type == 0x4501)
            return "股指期货技术";
        if (type == 0x4401)
            return "黄金期货分时";  // gold futures have no technical page of their own
        switch (GetMarketClass(type)) {
        case 0x2000: return "港股技术";
        case 0x1000: return "股票技术";
        case 0x8000: return "外汇技术";
        default: return "期货技术";
        }
    }
    if (command == 30223) {
        if (!stock)
            return "股票分时";
        const uint16_t type = stock->m_wMarket;
        if (GetMarketClass(type) == 0x2000)
            return HongKongName(type, "股证实时", "港股指数", "港股实时");
        if (type == 0x4501)
            return "股指期货分时";
        if (type == 0x4401)
            return "黄金期货分时";
        switch (GetMarketClass(type)) {
        case 0x4000: case 0x5000: return "期货分时";
        case 0x8000: return "外汇分时";
        default: return "股票分时";
        }
    }
    return nullptr;
}

}  // namespace

int PageNameForStock(const StockCode* stock, int command, uint32_t pageStyleFlags, CString& name)
{
    // This comes before the style test, so an index gets 0 even for 30223 in the level-2 style.
    if (stock && IsIndexType(stock->m_wMarket))
        return 0;
    const char* found = nullptr;
    if (pageStyleFlags & kPageStyleMarketPages) {
        found = StyleFourName(stock, command);
    } else if (pageStyleFlags & kPageStyleTechPages) {
        found = StyleTwoName(stock, command);
    } else if (pageStyleFlags & kPageStyleLevel2) {
        // A template number is returned here and name stays untouched, so callers must tell 30112
        // from 1 before reading name.
        return command == 30223 ? 30112 : 0;
    } else {
        found = PlainName(stock, command);
    }
    if (!found)
        return 0;
    name = found;
    return 1;
}

}  // namespace views
