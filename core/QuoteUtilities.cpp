/*
 * Answers small market questions mostly from constant tables and bit tests, and keeps two pieces
 * of shared state: a mutex-guarded set of market numbers and an atomic option word. A market type
 * is turned into its number before the set is searched, so entries must be added in that same
 * number form. The remaining functions decode masked records, compare stock keys and manage linked
 * node chains. Those chains are built by appending empty nodes, read by position, and freed
 * together through the table that holds their heads.
 */
#include "core/QuoteUtilities.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "core/AppProfile.h"
#include "core/StockInfo.h"

// The bands are scanned in ascending order and the first upper limit not below the price wins, so
// a limit belongs to its own band: 0.25 gives 0.001 and 0.26 gives 0.005. Reordering the table
// would change the results.
float GetPriceTick(float price, int marketType)
{
    if ((marketType & 0x000F) == 3)
        return 0.05f;
    struct Band {
        float upTo;
        float step;
    };
    static constexpr Band kBands[] = {
        {0.25f, 0.001f}, {0.5f, 0.005f}, {2.0f, 0.01f},  {5.0f, 0.025f},  {30.0f, 0.05f},
        {50.0f, 0.1f},   {100.0f, 0.25f}, {200.0f, 0.5f}, {1000.0f, 1.0f}, {9995.0f, 2.5f},
    };
    for (const Band& band : kBands)
        if (price <= band.upTo)
            return band.step;
    return 0.001f;
}

namespace {

// The default applies when no reader is installed or the entry is empty. Text that does not start
// with a number yields 0 from atoi, not the default.
int ProfileInt(const char* section, const char* key, int defaultValue)
{
    AppProfileStringReader reader = GetAppProfileReader();
    if (!reader)
        return defaultValue;
    CString value = reader(section, key, "");
    return value.IsEmpty() ? defaultValue : std::atoi(value);
}

}  // namespace

BOOL GetPeriodInfo(int kind, int16_t* multiplier, uint16_t* baseCode, CString* name, int* type)
{
    // This runs before the range check, so a caller that ignores a FALSE result still has a usable
    // multiplier. The other outputs stay untouched for an invalid kind.
    if (multiplier)
        *multiplier = 1;
    struct Period {
        int16_t multiplier;
        uint16_t base;
        const char* name;
    };
    static constexpr Period kPeriods[] = {
        {1, 0xC0, "1分钟"}, {1, 0x30, "5分钟"}, {3, 0x30, "15分钟"}, {6, 0x30, "30分钟"},
        {12, 0x30, "60分钟"}, {1, 0x10, "日线"}, {7, 0x10, "周线"}, {30, 0x10, "月线"},
    };
    if (kind < 1 || kind > 10)
        return FALSE;
    Period period{};
    CString text;
    if (kind == 9) {
        constexpr const char* kSection = "多日线天数";
        int userType = ProfileInt(kSection, "多周期类型", 0);
        // The type is written for kind 9 alone; for other kinds the caller's variable keeps its
        // old value.
        if (type)
            *type = userType;
        if (userType == 2) {
            period = {static_cast<int16_t>(ProfileInt(kSection, "多秒钟", 3)), 0xE0, nullptr};
            text.Format("%d秒钟", static_cast<int>(period.multiplier));
        } else if (userType == 1) {
            period = {static_cast<int16_t>(ProfileInt(kSection, "多分钟", 3)), 0xC0, nullptr};
            text.Format("%d分钟", static_cast<int>(period.multiplier));
        } else {
            // A user type other than 1 or 2, including the default 0, ends up here as a multi-day
            // period.
            period = {static_cast<int16_t>(ProfileInt(kSection, "多日线天数", 10)), 0x10, nullptr};
            text.Format("%d日线", static_cast<int>(period.multiplier));
        }
    } else if (kind == 10) {
        // 36 five-minute bars make the 180 minutes.
        period = {36, 0x30, "180分"};
        text = period.name;
    } else {
        // Kinds 9 and 10 are handled above, so the index stays within 0 to 7.
        period = kPeriods[kind - 1];
        text = period.name;
    }
    if (multiplier)
        *multiplier = period.multiplier;
    if (baseCode)
        *baseCode = period.base;
    if (name)
        *name = text;
    return TRUE;
}

// The order of the tests matters: a volume and change of 0 match the first three conditions and
// take the first word. With volume 10, a change of -10, 10 or 0 gives the first, second or third
// word, while -4 or 4 falls through to the sign and the buyer flag.
CString GetFuturesDealKindName(int volume, int change, uint8_t buyerInitiated)
{
    if (volume + change == 0)
        return "双平仓";
    if (volume == change)
        return "双开仓";
    if (change == 0)
        return "换手";
    if (change < 0)
        return buyerInitiated ? "空平仓" : "多平仓";
    return buyerInitiated ? "多开仓" : "空开仓";
}

CString GetMarketKindWord(int marketType)
{
    switch (marketType & 0xF000) {
    case 0x4000:
    case 0x5000: return "合约";
    case 0x8000: return "货币";
    default: return "股票";
    }
}

namespace {

struct FilteredMarkets {
    std::mutex mutex;
    std::set<int> numbers;
};

// The function-local static is built on first use, so the set and its mutex exist even when called
// during another file's static initialisation.
FilteredMarkets& Filtered()
{
    static FilteredMarkets filtered;
    return filtered;
}

std::atomic<uint16_t> g_serviceOptionWord{0};

}  // namespace

// Conversion stops at the first hexadecimal letter, so 0x11A0 gives 11. The cast drops everything
// above the low 16 bits.
int MarketTypeNumber(int marketType)
{
    CString text;
    text.Format("%hx", static_cast<uint16_t>(marketType));
    return std::atoi(text);
}

void AddFilteredMarketNumber(int number)
{
    std::lock_guard lock(Filtered().mutex);
    Filtered().numbers.insert(number);
}

void ClearFilteredMarketNumbers()
{
    std::lock_guard lock(Filtered().mutex);
    Filtered().numbers.clear();
}

BOOL IsFilteredMarketType(int marketType)
{
    std::lock_guard lock(Filtered().mutex);
    return Filtered().numbers.count(MarketTypeNumber(marketType)) ? TRUE : FALSE;
}

uint16_t GetServiceOptionWord() { return g_serviceOptionWord; }
void SetServiceOptionWord(uint16_t word) { g_serviceOptionWord = word; }

BOOL IsLocalMergedPeriod(int multiplier)
{
    if (!(GetServiceOptionWord() & 0x2000))
        return FALSE;
    switch (multiplier) {
    case 1: case 3: case 6: case 7: case 12: case 24: case 30: case 90: case 360: return TRUE;
    default: return FALSE;
    }
}

int GetQuoteFieldIndex(int columnId)
{
    switch (columnId) {
    case 10048: return 0;
    case 10053: return 1;
    case 10054: return 2;
    case 10049: return 3;
    case 10051: return 4;
    case 10067: return 5;
    case 10055: case 10061: case 10102: return 6;
    case 10062: case 10103: return 7;
    case 10056: case 10063: case 10112: return 16;
    case 10064: case 10113: return 17;
    case 10126: case 10127: return 27;
    default: break;
    }
    // These two runs map consecutively: 10106 gives 8 + 2 = 10, and 10116 gives 18 + 2 = 20.
    if (columnId >= 10104 && columnId <= 10111)
        return 8 + (columnId - 10104);
    if (columnId >= 10114 && columnId <= 10121)
        return 18 + (columnId - 10114);
    return -1;
}

// Slots whose bit is clear are left unchanged, so the caller must preset them if it reads them. No
// length is passed: the source must hold 8 bytes plus 4 per set bit. With mask28 = 5 and mask6 =
// 0, offsets 8 and 12 fill slots 0 and 2, and the result points at offset 16.
const uint8_t* UnpackMaskedFields(const void* source, uint32_t mask28, uint32_t mask6, int32_t* values28,
                                  int32_t* values6, int32_t* head)
{
    if (!source || !values28 || !values6)
        return nullptr;
    const auto* at = static_cast<const uint8_t*>(source);
    if (head)
        std::memcpy(head, at, 8);
    // The two leading integers are skipped even when the caller did not ask for them.
    at += 8;
    for (int bit = 0; bit < 28; ++bit)
        if (mask28 & (1u << bit)) {
            std::memcpy(&values28[bit], at, 4);
            at += 4;
        }
    for (int bit = 0; bit < 6; ++bit)
        if (mask6 & (1u << bit)) {
            std::memcpy(&values6[bit], at, 4);
            at += 4;
        }
    return at;
}

int MaskedFieldsSize(uint32_t mask)
{
    if (mask & 0x40)
        return 256;
    int bits = 0;
    // Each round clears the lowest set bit, so 0x0B takes three rounds and gives 12 bytes.
    for (uint32_t m = mask; m; m &= m - 1)
        ++bits;
    return 4 * bits;
}

CString GetCodeText(const CStockInfo* record) { return record ? record->m_code.GetCode() : CString(); }

// Neither pointer is checked here, so both must be valid.
int CompareStockCodeKey(const StockCode* key, const CStockInfo* record)
{
    int c = std::memcmp(key, &record->m_code, sizeof(StockCode));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A 0 from here can mean a missing argument as well as a match.
int CompareStockCodeKeyOrNull(const StockCode* key, const CStockInfo* record)
{
    return key && record ? CompareStockCodeKey(key, record) : 0;
}

void CopyObjectPair(int32_t pair[2], const void* const* object)
{
    if (!object || !*object) {
        pair[0] = pair[1] = 0;
        return;
    }
    std::memcpy(pair, static_cast<const uint8_t*>(*object) + 4, 8);
}

// An existing entry wins and the passed value is then not stored, so a caller that allocated it
// must compare the result with its own pointer. Without a map the value comes back unstored.
void* MapLookupOrAdd(CMapWordToPtr* map, WORD key, void* value)
{
    if (!map)
        return value;
    void* existing = nullptr;
    if (map->Lookup(key, existing))
        return existing;
    map->SetAt(key, value);
    return value;
}

// Without a table the returned head is the sole reference to the chain, and the caller has to free
// it.
ListNode* AddNodeChain(CPtrArray* table)
{
    auto* head = new ListNode;
    AppendNodes(head, 3);
    if (table)
        table->Add(head);
    return head;
}

// The head itself is not counted, so a fresh chain from AddNodeChain answers n = 0 to 2 and gives
// null for 3.
ListNode* GetListNode(ListNode* head, int n)
{
    if (!head || n < 0)
        return nullptr;
    ListNode* node = head->m_pNext;
    for (int i = 0; node && i < n; ++i)
        node = node->m_pNext;
    return node;
}

void AppendNodes(ListNode* node, int n)
{
    // The count wraps on narrowing: 65537 appends one node, and 40000 turns negative and appends
    // none.
    auto count = static_cast<int16_t>(n);
    if (!node || count <= 0)
        return;
    while (node->m_pNext)
        node = node->m_pNext;
    for (int i = 0; i < count; ++i) {
        node->m_pNext = new ListNode;
        node = node->m_pNext;
    }
}

// The objects behind m_pData are not freed, so their owner must release them separately. Node
// pointers obtained earlier become invalid.
void ClearNodeChains(CPtrArray* table)
{
    if (!table)
        return;
    for (void* p : *table) {
        auto* node = static_cast<ListNode*>(p);
        while (node) {
            // The link has to be read before the node holding it is deleted.
            ListNode* next = node->m_pNext;
            delete node;
            node = next;
        }
    }
    table->RemoveAll();
}
