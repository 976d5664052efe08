#pragma once
// Text index of one market's stocks (by code, name or pinyin initials). The
// values point to one heap integer per stock holding its array index; the code
// index owns them, the name and pinyin indexes share them (keep-values set).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/StockCode.h"
#include "platform/base/CString.h"

class CStockInfo;

class CStockIndexMap {
public:
    explicit CStockIndexMap(bool keepValues = false) : m_bKeepValues(keepValues) {}
    CStockIndexMap(const CStockIndexMap&) = delete;
    CStockIndexMap& operator=(const CStockIndexMap&) = delete;
    virtual ~CStockIndexMap() { RemoveAll(); }

    // Empties the index and prepares it for about size keys; 1.
    virtual BOOL Init(int size);
    // 0 without map or when the key is present (the first insert wins).
    virtual BOOL Insert(const CString& key, int* value);
    virtual BOOL Insert(const char* key, int* value);
    virtual BOOL InsertStock(const CStockInfo* stock, int* value);
    virtual BOOL InsertCode(const StockCode* code, int* value);
    // Deletes the value unless keep-values; 1 when the key was present.
    virtual BOOL Remove(const CString& key);
    // Deletes every value unless keep-values and destroys the map.
    virtual void RemoveAll();
    virtual int* Lookup(const char* key) const;
    virtual int* Lookup(const CString& key) const;
    virtual int* LookupCode(const StockCode* code) const;
    virtual int* LookupStock(const CStockInfo* stock) const;
    int* Lookup(std::string_view key) const { return Find(key); }

    void SetKeepValues(bool keep) { m_bKeepValues = keep; }
    bool GetKeepValues() const { return m_bKeepValues; }
    int GetHashSize() const { return m_nHashSize; }
    size_t GetCount() const { return m_pMap ? m_pMap->size() : 0; }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };
    using Map = std::unordered_map<std::string, int*, Hash, std::equal_to<>>;

    int* Find(std::string_view key) const;

    std::unique_ptr<Map> m_pMap;
    int m_nHashSize = 0;
    bool m_bKeepValues;
};
