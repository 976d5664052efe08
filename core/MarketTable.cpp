/*
 * Keeps the process-wide map from market type to market and answers stock, sub-market and
 * index-key lookups over it. Walking the map takes the mutex shared; inserting and erasing take it
 * exclusively. Lookups hand out raw pointers into markets the map owns, so such a pointer is good
 * only until its market is removed. A stock search picks the markets by key, asks them in turn for
 * an index, and fetches the record from the market that answered; neighbour and index-key lookups
 * build on that path.
 */
#include "core/MarketTable.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "core/SubMarket.h"

namespace {

// The map changes only when a market is added or removed; the lock keeps a
// lookup on the user-interface thread from walking the map while the
// market-initialisation worker inserts a market. The tables inside a market
// have no lock: the worker finishes a market before pages use it.
struct MarketMap {
    std::shared_mutex mutex;
    std::map<uint16_t, std::unique_ptr<CMarketData>> markets;  // ascending type
};

MarketMap& Markets()
{
    // A heap object that is not deleted has no destructor run at exit, so late callers still find
    // a usable map and mutex.
    static MarketMap* map = new MarketMap;  // lives to the very end of the process
    return *map;
}

bool IsSpecialMarket(uint16_t key) { return key == MARKET_BLOCK_INDEX || key == MARKET_HOLDER; }

std::atomic<StockHook> g_stockHook{nullptr};

// The caller holds the mutex already; locking here too would take a non-recursive mutex twice on
// one thread.
CMarketData* FindMarketLocked(MarketMap& m, uint16_t type)
{
    auto it = m.markets.find(type);
    return it == m.markets.end() ? nullptr : it->second.get();
}

}  // namespace

// --- market map ------------------------------------------------------------

CMarketData* GetMarketInfo(uint16_t type)
{
    if (type == 0)
        return nullptr;
    MarketMap& m = Markets();
    std::shared_lock lock(m.mutex);
    if (CMarketData* market = FindMarketLocked(m, type))
        return market;
    // The fallback goes straight to the class key: 0x1101 tries 0x1101 and then 0x1000, not
    // 0x1100. Callers holding a full sub-market type use GetMarketInfoByType.
    return FindMarketLocked(m, type & 0xF000);
}

// Clearing the nibble turns 0x1101 into 0x1100, the form under which whole markets are normally
// keyed.
CMarketData* GetMarketInfoByType(uint16_t type) { return GetMarketInfo(type & 0xFFF0); }

BOOL AddMarket(CMarketData* market)
{
    if (!market || market->m_wMarketType == 0)
        return FALSE;
    MarketMap& m = Markets();
    std::unique_lock lock(m.mutex);
    auto it = m.markets.find(market->m_wMarketType);
    // The unique_ptr is made only when the key is free. Built any earlier, it would delete a
    // refused duplicate that still belongs to the caller.
    if (it == m.markets.end())
        m.markets.emplace(market->m_wMarketType, std::unique_ptr<CMarketData>(market));
    return TRUE;
}

BOOL RemoveMarket(uint16_t type)
{
    // Declared outside the locked block, so the market and its stocks are destroyed after the lock
    // is released and lookups do not wait for that.
    std::unique_ptr<CMarketData> removed;
    {
        MarketMap& m = Markets();
        std::unique_lock lock(m.mutex);
        auto it = m.markets.find(type & ~0xF);
        if (it == m.markets.end())
            return FALSE;
        removed = std::move(it->second);
        m.markets.erase(it);
    }
    return TRUE;  // the market and its stocks go with `removed`
}

void FreeAllMarkets()
{
    // Locals are destroyed in reverse order: the lock goes first, then the swapped-out markets, so
    // the freeing happens with the map already empty and unlocked.
    std::map<uint16_t, std::unique_ptr<CMarketData>> removed;
    MarketMap& m = Markets();
    std::unique_lock lock(m.mutex);
    removed.swap(m.markets);
}

void CreateSpecialMarkets()
{
    for (uint16_t type : {MARKET_BLOCK_INDEX, MARKET_HOLDER}) {
        auto market = std::make_unique<CMarketData>(type);
        market->m_wType = type;
        MarketMap& m = Markets();
        std::unique_lock lock(m.mutex);
        // When the type exists, try_emplace leaves the argument unmoved, so the registered market
        // stays and the spare one is freed at the end of this pass.
        m.markets.try_emplace(type, std::move(market));
    }
}

namespace {

// Inserts value before the first entry that is NULL or greater.
void InsertAscending(CPtrArray* out, void* value, uintptr_t key, uintptr_t (*keyOf)(void*))
{
    // Equal keys go behind those already there. With 0x1100 and 0x1400 in the array, 0x1200 stops
    // at index 1 and is inserted there.
    for (int i = 0; i < out->GetSize(); ++i) {
        void* entry = out->GetAt(i);
        if (!entry || keyOf(entry) > key) {
            out->InsertAt(i, value);
            return;
        }
    }
    out->Add(value);
}

}  // namespace

int CollectMarkets(uint16_t marketClass, CPtrArray* out)
{
    if (!out)
        return 0;
    int added = 0;
    MarketMap& m = Markets();
    std::shared_lock lock(m.mutex);
    for (auto& [key, market] : m.markets) {
        // marketClass has to be a bare class such as 0x1000; passing 0x1100 matches nothing,
        // because the key is masked and the argument is not.
        if ((key & 0xF000) != marketClass)
            continue;
        InsertAscending(out, market.get(), key,
                        [](void* p) -> uintptr_t { return static_cast<CMarketData*>(p)->m_wMarketType; });
        ++added;
    }
    return added;
}

int CollectMarketTypes(uint16_t marketClass, CPtrArray* out)
{
    if (!out)
        return 0;
    int added = 0;
    MarketMap& m = Markets();
    std::shared_lock lock(m.mutex);
    for (auto& entry : m.markets) {
        uint16_t key = entry.first;
        if ((key & 0xF000) != marketClass)
            continue;
        // The entries are numbers in pointer form and must not be dereferenced. Zero would read as
        // a NULL entry, but AddMarket refuses type 0.
        InsertAscending(out, reinterpret_cast<void*>(static_cast<uintptr_t>(key)), key,
                        [](void* p) -> uintptr_t { return reinterpret_cast<uintptr_t>(p); });
        ++added;
    }
    return added;
}

int CollectStocks(CPtrArray* out, uint16_t marketClass)
{
    int total = 0;
    MarketMap& m = Markets();
    std::shared_lock lock(m.mutex);
    for (auto& [key, market] : m.markets) {
        // The special markets are left out even when marketClass names their own class.
        if (IsSpecialMarket(key) || (marketClass != 0 && (key & 0xF000) != marketClass))
            continue;
        for (int i = 0; i < market->GetMarketStockCount(); ++i) {
            CStockInfo* stock = market->GetMarketStock(i);
            // Empty places are neither appended nor counted, so the total equals the number of
            // stocks added.
            if (!stock)
                continue;
            if (out)
                out->Add(stock);
            ++total;
        }
    }
    return total;
}

int FindSubMarketId(uint16_t type, int nibble)
{
    // The nibble is ORed in, so type should come with its own nibble clear: 0x1100 with 1 gives
    // 0x1101, but 0x1102 with 1 gives 0x1103.
    const uint16_t wanted = static_cast<uint16_t>(type | nibble);
    MarketMap& m = Markets();
    std::shared_lock lock(m.mutex);
    for (auto& [key, market] : m.markets) {
        if (key != (type & ~0xF))
            continue;
        // The count can come from a cache file, so it is clamped to the slot array before it
        // bounds the loop.
        int n = std::clamp<int>(market->m_nSubMarkets, 0, MAX_SUB_MARKETS);
        for (int i = 0; i < n; ++i) {
            const SubMarketInfo& rec = market->m_subMarkets[i];
            if ((rec.m_nStockCount > 0 || rec.m_wType != 0) && rec.m_wType == wanted)
                return market->m_nCommandIds[i];
        }
        // Shanghai carries the class-list slots beyond its count.
        if (key == MARKET_SHANGHAI) {
            // AddClassListSlots fills slots 30 to 35 without raising m_nSubMarkets, so the counted
            // loop above can miss them.
            for (int i = n; i < MAX_SUB_MARKETS; ++i) {
                const SubMarketInfo& rec = market->m_subMarkets[i];
                if (rec.m_wType != 0 && rec.m_wType == wanted)
                    return market->m_nCommandIds[i];
            }
        }
    }
    return -1;
}

int FindSubMarketTypeById(int id)
{
    MarketMap& m = Markets();
    std::shared_lock lock(m.mutex);
    for (auto& [key, market] : m.markets) {
        int n = std::clamp<int>(market->m_nSubMarkets, 0, MAX_SUB_MARKETS);
        for (int i = 0; i < n; ++i) {
            // A counted slot without stocks does not answer to its id here, whereas
            // FindSubMarketId accepts one that merely has a type.
            if (market->m_subMarkets[i].m_nStockCount > 0 && market->m_nCommandIds[i] == id)
                return market->m_subMarkets[i].m_wType;
        }
        if (key == MARKET_SHANGHAI) {
            for (int i = n; i < MAX_SUB_MARKETS; ++i) {
                // Id 0 means that a slot has no command, so it is ruled out before the comparison.
                if (market->m_nCommandIds[i] != 0 && market->m_nCommandIds[i] == id)
                    return market->m_subMarkets[i].m_wType;
            }
        }
    }
    return -1;
}

// These are the ids from which NumberSubMarkets counts upwards, and its -1 marks a class without
// menu ids. The room above each start is limited: securities begin at 26637 and Hong Kong at
// 26717, which leaves 80 ids.
int GetFirstSubMarketCommandId(uint16_t marketClass)
{
    switch (marketClass) {
    case MARKET_CLASS_SECURITIES:
        return 26637;
    case MARKET_CLASS_HONGKONG:
        return 26717;
    case MARKET_CLASS_FOREX:
        return 26937;
    case MARKET_CLASS_FOREIGN_INDEX:
        return 26837;
    case MARKET_CLASS_FUTURES:
        return 26576;
    default:
        return -1;
    }
}

// --- stock lookups -----------------------------------------------------------

namespace {

// The first of the markets (in key order) that searched(key) lets through
// and that holds the stock: its index, and the market in out.
template <class Searched>
uint16_t FindIndexInMarkets(CMarketData** out, const char* text, uint16_t type, int flags, Searched searched)
{
    MarketMap& m = Markets();
    // The shared lock is held across each market's own search too, so nothing called from there
    // may add or remove a market.
    std::shared_lock lock(m.mutex);
    for (auto& [key, market] : m.markets) {
        if (!searched(key))
            continue;
        uint16_t index = market->FindIndex(text, type, flags);
        if (index != STOCK_NOT_FOUND) {
            if (out)
                *out = market.get();
            return index;
        }
    }
    // The market is cleared on a miss, so callers can test either the index or the pointer.
    if (out)
        *out = nullptr;
    return STOCK_NOT_FOUND;
}

}  // namespace

uint16_t FindStockIndex(CMarketData** out, const char* text, uint16_t type, int flags)
{
    // The XOR ignores the sub-market nibble: key 0x1100 against type 0x1101 leaves 0x0001, which
    // the mask drops, while key 0x1200 leaves 0x0301 and fails. Unlike GetMarketInfo there is no
    // fallback to the class. Type 0 lets the special markets through as well.
    return FindIndexInMarkets(out, text, type, flags,
                              [type](uint16_t key) { return type == 0 || ((key ^ type) & 0xFFF0) == 0; });
}

uint16_t FindStockIndexAny(CMarketData** out, const char* text, uint16_t type, int flags)
{
    // The type does not choose the markets here, but it still reaches each market's FindIndex.
    return FindIndexInMarkets(out, text, type, flags, [](uint16_t key) { return !IsSpecialMarket(key); });
}

CStockInfo* FindStock(const char* text, uint16_t type, int flags, BOOL create)
{
    CMarketData* market = nullptr;
    uint16_t index = FindStockIndex(&market, text, type, flags);
    if (index != STOCK_NOT_FOUND && market)
        return market->GetMarketStock(index);
    // With create set, a result that is not NULL does not prove the stock exists. Callers that
    // must tell pass FALSE or FIND_NO_PLACEHOLDER.
    if (create && !(flags & FIND_NO_PLACEHOLDER))
        return GetPlaceholderStock();
    return nullptr;
}

CStockInfo* FindStockAny(const char* text, uint16_t type, int flags)
{
    CMarketData* market = nullptr;
    uint16_t index = FindStockIndexAny(&market, text, type, flags);
    return index != STOCK_NOT_FOUND && market ? market->GetMarketStock(index) : nullptr;
}

CStockInfo* FindStockByCode(const StockCode* code, BOOL create)
{
    if (!code)
        return create ? GetPlaceholderStock() : nullptr;
    // The seventh byte stays zero and ends a code that fills all six characters.
    char text[7] = {};
    std::memcpy(text, code->m_szCode, 6);
    return FindStock(text, code->m_wMarket, FIND_BY_CODE, create);
}

namespace {

struct IndexKeyEntry {
    int key;
    uint16_t type;
    const char* code;
};

// Several keys share one code (17, 18, 21, 22, 23 and 34 all give 1A0001), so this table cannot be
// read backwards; CodeToIndexKey has its own. The Shenzhen codes are padded with blanks to six
// characters.
constexpr IndexKeyEntry kIndexKeys[] = {
    {16, 0x1100, "1B0007"}, {17, 0x1100, "1A0001"}, {18, 0x1100, "1A0001"}, {19, 0x1100, "1A0002"},
    {20, 0x1100, "1A0003"}, {21, 0x1100, "1A0001"}, {22, 0x1100, "1A0001"}, {23, 0x1100, "1A0001"},
    {24, 0x1100, "1B0001"}, {25, 0x1200, "2C01  "}, {26, 0x1200, "2A01  "}, {27, 0x1200, "2A01  "},
    {28, 0x1200, "2A02  "}, {29, 0x1200, "2A03  "}, {30, 0x1200, "2A01  "}, {31, 0x1200, "2A01  "},
    {32, 0x1200, "2A01  "}, {33, 0x1200, "2A01  "}, {34, 0x1100, "1A0001"},
};

// The keys CodeToIndexKey gives back.
constexpr IndexKeyEntry kCodeKeys[] = {
    {18, 0, "1A0001"}, {19, 0, "1A0002"}, {20, 0, "1A0003"}, {25, 0, "2C01"},
    {27, 0, "2A01"},   {28, 0, "2A02"},   {29, 0, "2A03"},
};

}  // namespace

CString IndexKeyToCode(int key, uint16_t* type)
{
    for (const auto& e : kIndexKeys) {
        if (e.key == key) {
            if (type)
                *type = e.type;
            return e.code;
        }
    }
    if (type)
        *type = 0xFFFF;
    return CString();
}

int CodeToIndexKey(const char* text)
{
    if (!text)
        return -1;
    // Blanks are cut because the reverse table holds unpadded codes: "2A01  " becomes "2A01" and
    // gives 27. The round trip is not exact, since key 26 also yields that code and comes back as
    // 27.
    CString code = CString(text).Left(6);
    code.TrimRight(' ');
    for (const auto& e : kCodeKeys) {
        if (code.CompareNoCase(e.code) == 0)
            return e.key;
    }
    return -1;
}

int GetStockKind(const StockCode* code)
{
    if (!code || !IsIndexType(code->m_wMarket))
        return 96;
    int key = CodeToIndexKey(code->GetCode());
    // The keys in the reverse table run from 18 to 29, so 40 and 96 cannot be mistaken for one.
    return key == -1 ? 40 : key;
}

CStockInfo* FindStockByKey(int key)
{
    uint16_t type = 0;
    CString code = IndexKeyToCode(key, &type);
    if (code.IsEmpty())
        return nullptr;
    // create is FALSE, so an index that is not loaded gives NULL and not the placeholder.
    return FindStock(code, type, FIND_BY_CODE, FALSE);
}

namespace {

// The neighbour of a stock within its sub-market, skipping entries without a
// code; step +1 or -1. Stops after one round, also when the stock's own index
// lies outside the sub-market's range.
CStockInfo* StepInSubMarket(const char* text, uint16_t type, int flags, int step)
{
    CMarketData* market = nullptr;
    uint16_t b = FindStockIndex(&market, text, type, flags);
    if (b == STOCK_NOT_FOUND || !market)
        return nullptr;
    // The range comes from the type, not from the stock found, so type must be the full sub-market
    // type.
    int first = GetSubMarketStart(type);
    int n = GetSubMarketCount(type);
    if (n <= 0)
        return nullptr;
    int i = b;
    for (int round = 0; round < n; ++round) {
        // With first 100 and n 3, index 102 stepped by +1 reaches 103 and wraps to 100. A start of
        // 5, outside the range, steps to 6 and is pulled to 102, after which the walk stays
        // inside.
        i += step;
        if (i >= first + n)
            i = first;
        else if (i < first)
            i = first + n - 1;
        // Back at the start means no other stock has a code; a sub-market of one ends here at
        // once.
        if (i == b)
            break;
        CStockInfo* stock = market->GetMarketStock(i);
        if (stock && stock->m_code.m_szCode[0] != 0 && stock->m_code.m_szCode[0] != ' ')
            return stock;
    }
    return nullptr;
}

}  // namespace

CStockInfo* NextStockInSubMarket(const char* text, uint16_t type, int flags)
{
    return StepInSubMarket(text, type, flags, +1);
}

CStockInfo* PrevStockInSubMarket(const char* text, uint16_t type, int flags)
{
    return StepInSubMarket(text, type, flags, -1);
}

CStockInfo* FindBlockStock(const char* text, int flags)
{
    CMarketData* market = nullptr;
    {
        MarketMap& m = Markets();
        std::shared_lock lock(m.mutex);
        // The exact key is looked up, so a missing block market gives NULL and not the class
        // market that GetMarketInfo might return.
        market = FindMarketLocked(m, MARKET_BLOCK_INDEX);
    }
    if (!market)
        return nullptr;
    uint16_t index = market->FindIndex(text, MARKET_BLOCK_INDEX, flags);
    return index == STOCK_NOT_FOUND ? nullptr : market->GetMarketStock(index);
}

CStockInfo* GetPlaceholderStock()
{
    // Initialisation of a static runs once even with several threads calling, so all callers share
    // this one record and see what the hook writes into it.
    static CStockInfo* placeholder = [] {
        auto* stock = new CStockInfo;  // never freed: pages may hold it to the end
        stock->m_code.Set(0x1101, "600000");
        return stock;
    }();
    // The hook is loaded into a local, so the pointer tested is the pointer called even if
    // SetStockHook runs in between.
    if (StockHook hook = g_stockHook.load())
        hook(placeholder, 0);
    return placeholder;
}

// NULL uninstalls the hook; the placeholder then keeps what was last written to it.
void SetStockHook(StockHook hook) { g_stockHook.store(hook); }

StockHook GetStockHook() { return g_stockHook.load(); }
