#include "core/MarketData.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string Lower(std::string s)
{
    for (char& c : s)
        c = Lower(c);
    return s;
}

// A key lower-cased into a buffer of the caller, terminated; keys longer
// than the buffer (none of a market table's fields) go to the heap.
class LowerKey {
public:
    explicit LowerKey(const char* text)
    {
        const char* from = text ? text : "";
        m_text = m_buffer;
        for (size_t i = 0;; ++i) {
            if (i == sizeof(m_buffer)) {
                m_long = Lower(from);
                m_text = m_long.c_str();
                return;
            }
            m_buffer[i] = Lower(from[i]);
            if (from[i] == 0)
                return;
        }
    }
    LowerKey(const LowerKey&) = delete;
    LowerKey& operator=(const LowerKey&) = delete;
    const char* c_str() const { return m_text; }

private:
    char m_buffer[128];
    std::string m_long;
    const char* m_text;
};

uint64_t CodeKey(const StockCode& code)
{
    uint64_t key;
    std::memcpy(&key, &code, sizeof(key));
    return key;
}

// The retired records stay in the order of their codes' keys, so a stock
// that comes back finds its record by a binary search: a reload that
// retires thousands of stocks and takes them back costs no quadratic scan.
bool RetiredBefore(const std::unique_ptr<CStockInfo>& stock, uint64_t key) { return CodeKey(stock->m_code) < key; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Bytes of the text to take, at most maxBytes, cut before a partial UTF-8 character.
size_t HeadLength(const char* text, size_t maxBytes)
{
    size_t n = strnlen(text, maxBytes);
    if (n == maxBytes && text[n] != 0) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    return n;
}

}  // namespace

CMarketData::CMarketData(uint16_t marketType) : MarketInfo{}, m_wMarketType(marketType) {}

CMarketData::~CMarketData()
{
    FreeMarketStocks();
    m_retired.clear();
}

void CMarketData::Retire(CStockInfo* stock)
{
    if (!stock)
        return;
    const uint64_t key = CodeKey(stock->m_code);
    m_retired.emplace(std::lower_bound(m_retired.begin(), m_retired.end(), key, &RetiredBefore), stock);
}

void CMarketData::RetireAll(const CPtrArray& stocks)
{
    // Sorted and merged once: inserted one by one in their places, a market
    // of thousands would move the list thousands of times. As with Retire,
    // of records with one code the one retired last comes first.
    std::vector<std::unique_ptr<CStockInfo>> batch;
    batch.reserve(static_cast<size_t>(stocks.GetSize()));
    for (INT_PTR i = stocks.GetSize() - 1; i >= 0; --i) {
        if (void* p = stocks.GetAt(i))
            batch.emplace_back(static_cast<CStockInfo*>(p));
    }
    auto byKey = [](const std::unique_ptr<CStockInfo>& a, const std::unique_ptr<CStockInfo>& b) {
        return CodeKey(a->m_code) < CodeKey(b->m_code);
    };
    std::stable_sort(batch.begin(), batch.end(), byKey);
    const auto fresh = static_cast<std::ptrdiff_t>(batch.size());
    batch.insert(batch.end(), std::make_move_iterator(m_retired.begin()), std::make_move_iterator(m_retired.end()));
    std::inplace_merge(batch.begin(), batch.begin() + fresh, batch.end(), byKey);
    m_retired = std::move(batch);
}

CStockInfo* CMarketData::TakeRetiredStock(const StockCode& code)
{
    const uint64_t key = CodeKey(code);
    const auto found = std::lower_bound(m_retired.begin(), m_retired.end(), key, &RetiredBefore);
    if (found == m_retired.end() || CodeKey((*found)->m_code) != key)
        return nullptr;
    CStockInfo* stock = found->release();
    m_retired.erase(found);
    return stock;
}

CStockInfo* CMarketData::NewRecord() const
{
    if (m_wMarketType == 0x1400)
        return new CStockInfoLong;
    return new CStockInfo;
}

CStockInfo* CMarketData::GetMarketStock(int index) const
{
    if (!m_pStocks || index < 0 || index >= m_pStocks->GetSize())
        return nullptr;
    return static_cast<CStockInfo*>(m_pStocks->GetAt(index));
}

CPtrArray* CMarketData::AllocMarketStocks(int count)
{
    count = static_cast<uint16_t>(count);
    if (count == 0)
        return nullptr;
    m_codeIndex.Init(count);
    m_nameIndex.Init(count);
    m_pinyinIndex.Init(count);
    m_nameIndex.SetKeepValues(true);
    m_pinyinIndex.SetKeepValues(true);
    if (count == m_nStockCount && m_pStocks)
        return m_pStocks.get();
    if (!m_pStocks)
        m_pStocks = std::make_unique<CPtrArray>();
    if (m_pStocks->GetSize() >= count) {
        m_nStockCount = count;  // entries beyond stay allocated for reuse
        return m_pStocks.get();
    }
    while (m_pStocks->GetSize() < count)
        m_pStocks->Add(NewRecord());
    m_nStockCount = count;
    return m_pStocks.get();
}

void CMarketData::GrowStocks(int count)
{
    if (!m_pStocks)
        m_pStocks = std::make_unique<CPtrArray>();
    while (m_pStocks->GetSize() < count)
        m_pStocks->Add(NewRecord());
    m_nStockCount = std::max(count, 0);
}

void CMarketData::ResizeStocks(int count)
{
    count = std::max(count, 0);
    if (!m_pStocks)
        m_pStocks = std::make_unique<CPtrArray>();
    while (m_pStocks->GetSize() < count)
        m_pStocks->Add(NewRecord());
    while (m_pStocks->GetSize() > count) {
        int last = m_pStocks->GetSize() - 1;
        Retire(static_cast<CStockInfo*>(m_pStocks->GetAt(last)));
        m_pStocks->RemoveAt(last);
    }
    m_nStockCount = count;
}

void CMarketData::ReplaceStocks(const CPtrArray* fresh)
{
    if (!m_pStocks)
        m_pStocks = std::make_unique<CPtrArray>();
    RetireAll(*m_pStocks);
    m_pStocks->RemoveAll();
    if (fresh) {
        for (void* p : *fresh)
            m_pStocks->Add(p);
    }
    m_nStockCount = m_pStocks->GetSize();
}

void CMarketData::FreeMarketStocks()
{
    if (m_pStocks) {
        RetireAll(*m_pStocks);
        m_pStocks.reset();
    }
    m_nStockCount = 0;
    ClearStockKeys();
    ClearIntradayLocations();
}

void CMarketData::ClearStockKeys()
{
    // The name and pinyin indexes share the code index's integers: empty
    // them first, then let the code index free the integers.
    m_nameIndex.RemoveAll();
    m_pinyinIndex.RemoveAll();
    m_codeIndex.RemoveAll();
}

void CMarketData::AddStockKeys(const char* code, const char* name, const char* pinyin, int index)
{
    // The code index owns the integer (it frees it on Remove and RemoveAll);
    // it comes from the index's own blocks, not one heap allocation a stock.
    int* shared = m_codeIndex.NewValue(static_cast<int16_t>(index));
    if (!m_codeIndex.Insert(LowerKey(code).c_str(), shared)) {
        m_codeIndex.FreeValue(shared);
        return;  // a duplicate code: the first stock keeps the key
    }
    m_nameIndex.Insert(LowerKey(name).c_str(), shared);
    m_pinyinIndex.Insert(LowerKey(pinyin).c_str(), shared);
}

uint16_t CMarketData::FindIndex(const char* text, uint16_t type, int flags) const
{
    if (!m_pStocks || m_wMarketType == 0xF000 || !text || !*text)
        return STOCK_NOT_FOUND;
    const CStockIndexMap* index = nullptr;
    size_t maxBytes = 0;
    if (flags & FIND_BY_CODE) {
        index = &m_codeIndex;
        maxBytes = 6;
    }
    if (flags & FIND_BY_NAME) {
        index = &m_nameIndex;
        maxBytes = 32;
    }
    if (flags & FIND_BY_PINYIN) {
        index = &m_pinyinIndex;
        maxBytes = 4;
    }
    if (!index)
        return STOCK_NOT_FOUND;
    // The key in a buffer of the call (lookups run on the hot path of every page).
    char buffer[32];
    size_t n = HeadLength(text, maxBytes);
    for (size_t i = 0; i < n; ++i)
        buffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    std::string_view key(buffer, n);
    if (int* p = index->Lookup(key))
        return static_cast<uint16_t>(*p);
    while (!key.empty() && IsBlank(key.back()))
        key.remove_suffix(1);
    if (int* p = index->Lookup(key))
        return static_cast<uint16_t>(*p);
    for (size_t i = 0; i < key.size(); ++i)
        buffer[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(buffer[i])));
    if (int* p = index->Lookup(key))
        return static_cast<uint16_t>(*p);
    while (!key.empty() && IsBlank(key.front()))
        key.remove_prefix(1);
    if (int* p = index->Lookup(key))
        return static_cast<uint16_t>(*p);
    return STOCK_NOT_FOUND;
}

void* CMarketData::LookupMarketText(const char* text, uint16_t type) const
{
    if (!text)
        return nullptr;
    auto it = m_marketTexts.find(text);
    return it == m_marketTexts.end() ? nullptr : it->second;
}

IntradayLocation* CMarketData::FindIntradayLocation(const char* code) const
{
    if (!code)
        return nullptr;
    return m_intradayIndex.Find(code);
}

IntradayLocation* CMarketData::SetIntradayLocation(const char* code, const IntradayLocation& location)
{
    if (!code)
        return nullptr;
    IntradayLocation* slot = m_intradayIndex.Emplace(code).first;
    if (slot)
        *slot = location;
    return slot;
}

void CMarketData::ClearIntradayLocations() { m_intradayIndex.clear(); }
