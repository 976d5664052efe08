/*
 * Merges two sources into one list: the sub-markets found in the market tables and the key order
 * of an ini section. TableItems walks the tables and yields an item per listable sub-market.
 * BuildKeyboardOrder then puts each item in the slot of its key, appends those that find no free
 * slot, and writes a line for each of these. TypeKey is the link between the two, so its text form
 * must match the keys in the file.
 */
#include "frames/KeyboardOrder.h"

#include <algorithm>
#include <map>
#include <optional>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/QuoteUtilities.h"
#include "draw/base/PublicData.h"
#include "platform/base/TextEncoding.h"

namespace {

// Sub-markets the wizard never lists.
constexpr uint16_t kNeverListed[] = {0x210C, 0x210B, 0x2302, 0x2303, 0x510B, 0x5903, 0x5207, 0x5403};

bool IsListed(uint16_t type)
{
    return !IsFilteredMarketType(type) && std::find(std::begin(kNeverListed), std::end(kNeverListed), type) ==
                                              std::end(kNeverListed);
}

CString TypeKey(uint16_t type)
{
    CString key;
    key.Format("%X", type);
    return key;
}

KeyboardItem MakeItem(CMarketData* market, int first, int count, uint16_t type, const std::string& name)
{
    KeyboardItem item;
    item.first = first;
    item.count = count;
    item.text = name.c_str();
    item.marketType = type;
    item.stocks = market->GetStockArray();
    return item;
}

// Every listable sub-market of the tables, in table order.
std::vector<KeyboardItem> TableItems()
{
    std::vector<KeyboardItem> items;
    CPtrArray markets;
    // The counter is an int because a uint16_t would wrap from 0xF000 to 0 and the loop would
    // never end.
    for (int cls = 0; cls <= 0xF000; cls += 0x1000)
        CollectMarkets(static_cast<uint16_t>(cls), &markets);
    for (void* m : markets) {
        auto* market = static_cast<CMarketData*>(m);
        if (!market || !market->GetStockArray())
            continue;
        // A negative count becomes 0 and is treated as a market without sub-markets; a large one
        // stops at MAX_SUB_MARKETS.
        const int count = std::clamp<int>(market->m_nSubMarkets, 0, MAX_SUB_MARKETS);
        if (count == 0) {
            if (IsListed(market->m_wMarketType))
                items.push_back(MakeItem(market, 0, market->GetMarketStockCount(), market->m_wMarketType,
                                         ReadGbkField(market->m_szName, sizeof market->m_szName)));
            continue;
        }
        for (int slot = 0; slot < count; ++slot) {
            const SubMarketInfo& sub = market->m_subMarkets[slot];
            if (!sub.IsNamed() || !IsListed(sub.m_wType))
                continue;
            // A range past the array would send the wizard outside it.
            const int first = std::max<int>(sub.m_nFirstIndex, 0);
            // With 100 stocks, first 90 and a stored count of 20, n becomes 10. With first 120
            // nothing is left, so n is 0 and the item is still listed, empty.
            const int n = std::clamp<int>(sub.m_nStockCount, 0, std::max(market->GetMarketStockCount() - first, 0));
            items.push_back(MakeItem(market, first, n, sub.m_wType, sub.GetName()));
        }
    }
    return items;
}

}  // namespace

CString GetKeyboardOrderFile() { return GetFolderPath(FOLDER_SETTING) + "KeyboardOrder.ini"; }

std::vector<KeyboardItem> BuildKeyboardOrder(const CString& file, const CString& section)
{
    // The position of each key with a value: its index among the keys; a
    // key listed twice keeps its first place.
    CStringArray keys;
    CPublicData::ReadIniKeys(section, keys, file);
    std::map<CString, int> positions;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
        CString value;
        CString key = keys[i];
        // TypeKey writes upper-case hex, so a key typed as "210a" must be raised to "210A" to be
        // found.
        key.MakeUpper();
        if (CPublicData::ReadSetting(section, keys[i], &value, file))
            positions.emplace(key, static_cast<int>(i));
    }

    // One slot per key, including keys without a value, so the indexes in positions fit directly.
    // Slots that no sub-market claims stay empty.
    std::vector<std::optional<KeyboardItem>> placed(static_cast<size_t>(keys.GetSize()));
    std::vector<KeyboardItem> appended;
    for (KeyboardItem& item : TableItems()) {
        const CString key = TypeKey(item.marketType);
        auto found = positions.find(key);
        if (found != positions.end() && !placed[static_cast<size_t>(found->second)]) {
            placed[static_cast<size_t>(found->second)] = std::move(item);
            continue;
        }
        // The name is taken before the item is moved away below. Only the text in the file is
        // shortened; the item keeps its full name.
        const std::string name = TruncateUtf8ToGbkBytes(item.text.GetString(), 20);
        WriteIniString(section, key, name.c_str(), file);
        appended.push_back(std::move(item));
    }
    std::vector<KeyboardItem> order;
    // With keys 1101, 1201, 1102 and tables giving 1102, 1101, 1301, the result is 1101, 1102,
    // 1301: the slot of 1201 is skipped and 1301 follows at the end.
    for (auto& item : placed)
        if (item)
            order.push_back(std::move(*item));
    for (auto& item : appended)
        order.push_back(std::move(item));
    return order;
}
