#pragma once
// Text index of one market's stocks (by code, name or pinyin initials). The
// values point to one heap integer per stock holding its array index; the code
// index owns them, the name and pinyin indexes share them (keep-values set).
//
// The table is flat: open addressing with linear probing over a power-of-two
// slot array, the key bytes kept in one growing block. A market of 20,000
// stocks fills three of these at start-up, and one heap node per key made the
// start pay mostly for fresh pages and allocator calls.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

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

    // An integer for a value of this index, taken from blocks the index owns
    // instead of one heap allocation each. Remove and RemoveAll treat it as
    // they treat a value from new; its memory goes with the next Init or
    // RemoveAll. FreeValue gives back one that was never inserted.
    int* NewValue(int value);
    void FreeValue(int* value);

    void SetKeepValues(bool keep) { m_bKeepValues = keep; }
    bool GetKeepValues() const { return m_bKeepValues; }
    int GetHashSize() const { return m_nHashSize; }
    size_t GetCount() const { return m_nCount; }
    size_t GetCapacity() const { return m_nCapacity; }

private:
    // key is the key's offset in m_keys plus one, so a zeroed slot is empty.
    // hash picks the home slot (its low bits) and screens keys before their
    // bytes are compared.
    struct Slot {
        int* value;
        uint32_t hash;
        uint32_t key;
    };
    struct ValueBlock {
        std::unique_ptr<int[]> ints;
        size_t size;
        size_t used;
    };

    BOOL InsertKey(std::string_view key, int* value);
    int* Find(std::string_view key) const;
    // Slot of the key, or the capacity when absent.
    size_t FindSlot(std::string_view key, uint32_t hash) const;
    std::string_view KeyAt(uint32_t key) const;
    void Rehash(size_t capacity);
    void CompactKeys();
    void EraseSlot(size_t at);
    // Deletes the values the index owns (not keep-values; pooled ones stay).
    void DeleteValues();
    void DeleteValue(int* value) const;
    bool IsPooled(const int* value) const;

    std::unique_ptr<Slot[]> m_slots;  // NULL: no map (before Init, after RemoveAll)
    size_t m_nCapacity = 0;
    size_t m_nCount = 0;
    std::vector<char> m_keys;  // each key: u32 length, then its bytes
    size_t m_nDeadKeyBytes = 0;  // bytes of removed keys still in m_keys
    std::vector<ValueBlock> m_values;
    int m_nHashSize = 0;
    bool m_bKeepValues;
};
