/*
 * Turns a market type into the name of its folder. The low four bits are dropped, the rest is
 * looked up in a table of evenly spaced runs, and a key without a name becomes its hexadecimal
 * digits. The buffer form builds on the string form and cuts the name to fit.
 */
#include "comm/local/MarketFolderName.h"

#include <cstring>
#include <string>

namespace {

struct NameRun {
    uint16_t first;  // market key of the first name
    uint16_t step;
    std::initializer_list<const char*> names;
};

const NameRun kRuns[] = {
    {0x1100, 0x10, {"国内股票-上证证券"}},
    {0x1200, 0x10, {"国内股票-深证证券"}},
    {0x2100, 0x10, {"港股-主板市场"}},
    {0x2200, 0x10, {"港股-创业板市场"}},
    {0x2300, 0x10, {"港股-指数市场"}},
    {0x4100, 0x10, {"期货-大连期货"}},
    {0x4200, 0x10, {"期货-上海期货"}},
    {0x4300, 0x10, {"期货-郑州期货"}},
    {0x4400, 0x10, {"期货-黄金期货", "期货-lme盘", "期货-lme电子盘"}},
    {0x4500, 0x10, {"期货-股指期货"}},
    {0x4600, 0x10, {"期货-自定义", "期货-大宗钢铁", "期货-大连套利", "期货-有色金属"}},
    {0x5110, 0x10, {"国际指数-澳洲", "国际指数-欧洲", "国际指数-美洲", "国际指数-泰国", "国际指数-印尼",
                    "国际指数-日韩", "国际指数-新加坡", "国际指数-菲律宾", "国际指数-中国大陆", "国际指数-中国台湾",
                    "国际指数-马来西亚"}},
    {0x5210, 0x10, {"外盘-场内铜", "外盘-场内铝", "外盘-场内镍", "外盘-场内铅", "外盘-场内锌", "外盘-场外铝",
                    "外盘-场外"}},
    {0x5300, 0x100, {"外盘-CBOT", "外盘-NYMEX", "外盘-COMEX", "外盘-TOCOM", "外盘-IPE", "外盘-NYBOT",
                     "外盘-贵金属", "外盘-期指", "外盘-SICOM", "外盘-LIBOR"}},
    {0x5E10, 0x10, {"外盘-ICE1", "外盘-ICE2", "外盘-CME", "外盘-纳斯达克交易所", "外盘-纽约商品交易所",
                    "外盘-纽约商品交易所电子盘", "外盘-CME电子盘", "外盘-CBOT电子盘", "外盘-伦敦证券交易所",
                    "外盘-东京证券交易所"}},
    {0x5F10, 0x10, {"外盘-黄金期货", "外盘-金凯讯", "外盘-新加坡", "外盘-纽约交易所"}},
    {0x8100, 0x10, {"外汇-基本汇率"}},
    {0x8200, 0x10, {"外汇-交叉汇率"}},
    {0x8300, 0x10, {"外汇-期汇"}},
};

const char* FindName(uint16_t key)
{
    for (const NameRun& run : kRuns) {
        if (key < run.first)
            continue;
        // The distance from the run's start, divided by the step, is the name's index: 0x5130 lies
        // 0x20 after 0x5110, so with step 0x10 it takes index 2. A key between two steps has no
        // name: 0x5310 in the run from 0x5300 with step 0x100 leaves a remainder and ends up as
        // "5310".
        unsigned index = (key - run.first) / run.step;
        if ((key - run.first) % run.step == 0 && index < run.names.size())
            return run.names.begin()[index];
    }
    return nullptr;
}

// Length of the longest UTF-8 prefix of at most limit bytes that ends on a
// character boundary.
size_t WholeCharacters(const char* text, size_t limit)
{
    size_t n = std::strlen(text);
    if (n <= limit)
        return n;
    // text[limit] is the first byte left out. If it is a continuation byte, the cut would split a
    // character, so the limit moves back to that character's first byte: a limit of 7 in
    // three-byte characters becomes 6.
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80)
        --limit;
    return limit;
}

}  // namespace

CString GetMarketFolderName(uint16_t marketType)
{
    uint16_t key = marketType & 0xFFF0;
    if (const char* name = FindName(key))
        return name;
    CString text;
    text.Format("%hx", key);
    return text;
}

void GetMarketFolderName(uint16_t marketType, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    // The fill supplies the terminating zero of a name shorter than the buffer.
    std::memset(buffer, 0, static_cast<size_t>(size));
    CString name = GetMarketFolderName(marketType);
    std::memcpy(buffer, name.GetString(), WholeCharacters(name.GetString(), static_cast<size_t>(size)));
}
