#include "core/StockIndexMap.h"

#include "core/StockInfo.h"

namespace {
// The six code characters as text, ending early at a zero byte.
std::string_view CodeKey(const StockCode& code)
{
    size_t n = 0;
    while (n < sizeof(code.m_szCode) && code.m_szCode[n] != 0)
        ++n;
    return std::string_view(code.m_szCode, n);
}
}  // namespace

BOOL CStockIndexMap::Init(int size)
{
    RemoveAll();
    if (!m_pMap)
        m_pMap = std::make_unique<Map>();
    m_nHashSize = size;
    if (size > 0)
        m_pMap->reserve(static_cast<size_t>(size));
    return TRUE;
}

BOOL CStockIndexMap::Insert(const char* key, int* value)
{
    if (!m_pMap || !key)
        return FALSE;
    return m_pMap->try_emplace(std::string(key), value).second ? TRUE : FALSE;
}

BOOL CStockIndexMap::Insert(const CString& key, int* value) { return Insert(key.GetString(), value); }

BOOL CStockIndexMap::InsertCode(const StockCode* code, int* value)
{
    if (!code || !m_pMap)
        return FALSE;
    return m_pMap->try_emplace(std::string(CodeKey(*code)), value).second ? TRUE : FALSE;
}

BOOL CStockIndexMap::InsertStock(const CStockInfo* stock, int* value)
{
    return stock ? InsertCode(&stock->m_code, value) : FALSE;
}

BOOL CStockIndexMap::Remove(const CString& key)
{
    if (!m_pMap)
        return FALSE;
    auto it = m_pMap->find(std::string_view(key.str()));
    if (it == m_pMap->end())
        return FALSE;
    if (!m_bKeepValues)
        delete it->second;
    m_pMap->erase(it);
    return TRUE;
}

void CStockIndexMap::RemoveAll()
{
    if (m_pMap && !m_bKeepValues) {
        for (auto& entry : *m_pMap)
            delete entry.second;
    }
    m_pMap.reset();
}

int* CStockIndexMap::Find(std::string_view key) const
{
    if (!m_pMap)
        return nullptr;
    auto it = m_pMap->find(key);
    return it == m_pMap->end() ? nullptr : it->second;
}

int* CStockIndexMap::Lookup(const char* key) const { return key ? Find(key) : nullptr; }

int* CStockIndexMap::Lookup(const CString& key) const { return Find(key.str()); }

int* CStockIndexMap::LookupCode(const StockCode* code) const { return code ? Find(CodeKey(*code)) : nullptr; }

int* CStockIndexMap::LookupStock(const CStockInfo* stock) const
{
    return stock ? LookupCode(&stock->m_code) : nullptr;
}
