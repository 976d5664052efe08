#pragma once
// CMap and the class library's typed maps: hashed lookup, walked with
// GetStartPosition / GetNextAssoc.
//
// Iteration order is insertion order, on every run: a new key goes to the
// end, SetAt or operator[] on a key already there keeps its place, and a key
// removed and added again goes to the end. (The class library walks its hash
// buckets; where results show that order, ours is this fixed one.) Removing
// the association that GetNextAssoc just returned is safe during a walk.
// String keys are compared case-sensitively, byte for byte.

#include <cstddef>
#include <functional>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "platform/base/CString.h"
#include "platform/base/Exception.h"
#include "platform/base/Object.h"
#include "platform/base/Position.h"
#include "platform/base/WinTypes.h"

namespace tm_map {

// String keys hash and compare by their bytes, so a lookup by a C string
// needs no temporary CString.
template <class KEY>
struct Hash : std::hash<KEY> {};

template <>
struct Hash<CString> {
    using is_transparent = void;
    size_t operator()(const CString& key) const noexcept { return std::hash<std::string_view>()(key.str()); }
    size_t operator()(const char* key) const noexcept { return std::hash<std::string_view>()(key); }
};

template <class KEY>
struct Equal : std::equal_to<KEY> {};

template <>
struct Equal<CString> {
    using is_transparent = void;
    bool operator()(const CString& a, const CString& b) const noexcept { return a.str() == b.str(); }
    bool operator()(const char* a, const CString& b) const noexcept { return std::string_view(a) == b.str(); }
    bool operator()(const CString& a, const char* b) const noexcept { return a.str() == std::string_view(b); }
};

}  // namespace tm_map

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
    struct Assoc : __POSITION {
        Assoc* pNext = nullptr;
        Assoc* pPrev = nullptr;
        const KEY* pKey = nullptr;  // the table's own copy of the key
        VALUE value{};
    };

public:
    // nBlockSize is the class library's allocation step; unused here.
    explicit CMap(INT_PTR nBlockSize = 10) {}
    CMap(const CMap& other) : CObject(other) { InsertAll(other); }
    CMap& operator=(const CMap& other)
    {
        if (this != &other) {
            RemoveAll();
            InsertAll(other);
        }
        return *this;
    }

    int GetCount() const { return static_cast<int>(m_table.size()); }
    int GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_table.empty(); }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        Assoc* assoc = Find(key);
        if (!assoc)
            return FALSE;
        rValue = assoc->value;
        return TRUE;
    }
    // The value of the key, added (value-initialised) when it is new.
    VALUE& operator[](ARG_KEY key) { return Insert(key)->value; }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { Insert(key)->value = newValue; }
    BOOL RemoveKey(ARG_KEY key)
    {
        Assoc* assoc = Find(key);
        if (!assoc)
            return FALSE;
        Unlink(assoc);
        m_table.erase(m_table.find(*assoc->pKey));
        return TRUE;
    }
    void RemoveAll()
    {
        m_table.clear();
        m_pHead = m_pTail = nullptr;
    }

    // Null when the map is empty.
    POSITION GetStartPosition() const { return m_pHead; }
    // The association at rNextPosition; rNextPosition moves on to the next,
    // null after the last one.
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        if (!rNextPosition)
            throw CInvalidArgException();
        const Assoc* assoc = static_cast<const Assoc*>(rNextPosition);
        rKey = *assoc->pKey;
        rValue = assoc->value;
        rNextPosition = assoc->pNext;
    }

    // Sizes the hash table ahead of a known number of entries.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE) { m_table.reserve(hashSize); }
    UINT GetHashTableSize() const { return static_cast<UINT>(m_table.bucket_count()); }

private:
    using Table = std::unordered_map<KEY, Assoc, tm_map::Hash<KEY>, tm_map::Equal<KEY>>;
    static constexpr bool kStringProbe =
        std::is_same_v<KEY, CString> && std::is_convertible_v<ARG_KEY, const char*> &&
        !std::is_same_v<std::remove_cvref_t<ARG_KEY>, CString>;

    Assoc* Find(ARG_KEY key) const
    {
        typename Table::const_iterator it;
        if constexpr (kStringProbe) {
            const char* text = key;
            it = m_table.find(text ? text : "");
        } else {
            it = m_table.find(key);
        }
        return it == m_table.end() ? nullptr : const_cast<Assoc*>(&it->second);
    }

    Assoc* Insert(ARG_KEY key)
    {
        if (Assoc* found = Find(key))
            return found;
        auto inserted = [&] {
            if constexpr (kStringProbe) {
                const char* text = key;
                return m_table.try_emplace(KEY(text ? text : ""));
            } else {
                return m_table.try_emplace(KEY(key));
            }
        }();
        Assoc* assoc = &inserted.first->second;  // node addresses survive rehashing
        assoc->pKey = &inserted.first->first;
        assoc->pPrev = m_pTail;
        (m_pTail ? m_pTail->pNext : m_pHead) = assoc;
        m_pTail = assoc;
        return assoc;
    }

    void Unlink(Assoc* assoc)
    {
        (assoc->pPrev ? assoc->pPrev->pNext : m_pHead) = assoc->pNext;
        (assoc->pNext ? assoc->pNext->pPrev : m_pTail) = assoc->pPrev;
    }

    void InsertAll(const CMap& other)
    {
        for (const Assoc* assoc = other.m_pHead; assoc; assoc = assoc->pNext)
            InsertKey(*assoc->pKey)->value = assoc->value;
    }
    Assoc* InsertKey(const KEY& key)
    {
        auto [it, isNew] = m_table.try_emplace(key);
        Assoc* assoc = &it->second;
        if (isNew) {
            assoc->pKey = &it->first;
            assoc->pPrev = m_pTail;
            (m_pTail ? m_pTail->pNext : m_pHead) = assoc;
            m_pTail = assoc;
        }
        return assoc;
    }

    Table m_table;
    Assoc* m_pHead = nullptr;
    Assoc* m_pTail = nullptr;
};

// The class library's named maps. Pointers and objects held as values are not
// owned by the map.
class CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*> {
    DECLARE_DYNAMIC(CMapStringToPtr)
public:
    explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR> {
    DECLARE_DYNAMIC(CMapStringToString)
public:
    explicit CMapStringToString(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*> {
    DECLARE_DYNAMIC(CMapStringToOb)
public:
    explicit CMapStringToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
    DECLARE_DYNAMIC(CMapWordToPtr)
public:
    explicit CMapWordToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapWordToString : public CMap<WORD, WORD, CString, LPCSTR> {
    DECLARE_DYNAMIC(CMapWordToString)
public:
    explicit CMapWordToString(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
    DECLARE_DYNAMIC(CMapWordToOb)
public:
    explicit CMapWordToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
    DECLARE_DYNAMIC(CMapPtrToWord)
public:
    explicit CMapPtrToWord(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
