/*
 * Maps keys to value pointers and, beside the map, keeps a display-independent order of the values
 * that came in through SetAt or InsertAt. A set mirrors the order's contents to make membership
 * tests quick, so the two must change together. The other ways in and out are partial: operator[],
 * AddFormula and RemoveKey touch only the map, RemoveValue only the order. The functions at the
 * end build the typed keys under which formulas are looked up and removed.
 */
#include "formula/engine/SymbolMap.h"

#include <algorithm>

#include "formula/engine/Value.h"

CSymbolMap::CSymbolMap() = default;
// The containers hold plain pointers, so destroying the table does not delete the values;
// DeleteAll does that.
CSymbolMap::~CSymbolMap() = default;

void CSymbolMap::SetAt(const CString& key, CValue* value)
{
    InsertAt(key, value, m_order ? static_cast<int32_t>(m_order->size()) : 0);
}

void CSymbolMap::InsertAt(const CString& key, CValue* value, int32_t index)
{
    auto it = m_map.find(key);
    if (it != m_map.end() && it->second) {
        CValue* old = it->second;
        RemoveValue(old);
        // Setting the same object again only moves it in the order.
        if (old != value)
            delete old;
    }
    m_map[key] = value;
    if (!m_order)
        m_order = std::make_unique<std::vector<CValue*>>();
    // A value is held at most once in the order.
    RemoveValue(value);
    // The index counts positions after the removals above. With order A, B, C, putting D under C's
    // key at index 1 gives A, D, B. SetAt's index can be one too high after a removal, and the
    // clamp turns it into the end.
    const auto at = std::clamp<int32_t>(index, 0, static_cast<int32_t>(m_order->size()));
    m_order->insert(m_order->begin() + at, value);
    m_inOrder.insert(value);
}

BOOL CSymbolMap::Lookup(const CString& key, CValue*& value) const
{
    auto it = m_map.find(key);
    if (it == m_map.end())
        return FALSE;
    // TRUE means only that the key exists; the value may be null. On a miss the caller's variable
    // is left unchanged.
    value = it->second;
    return TRUE;
}

CValue*& CSymbolMap::operator[](const CString& key)
{
    // A missing key is added with a null value. Assigning through the reference neither deletes
    // the old value nor enters the new one in the order.
    return m_map[key];
}

BOOL CSymbolMap::RemoveKey(const CString& key)
{
    // The value is not deleted and stays in the order if it was there; the caller has to see to
    // both.
    return m_map.erase(key) ? TRUE : FALSE;
}

void CSymbolMap::RemoveValue(const CValue* value)
{
    if (!m_order || !m_inOrder.erase(value))
        return;
    auto it = std::find(m_order->begin(), m_order->end(), value);
    if (it != m_order->end())
        m_order->erase(it);
}

CSymbolMap* CSymbolMap::DeleteAll(CSymbolMap* table, bool deleteTable)
{
    if (!table)
        return nullptr;
    // Take the values out first: a value's destructor may look at tables.
    std::vector<CValue*> values;
    values.reserve(table->m_map.size());
    for (auto& [key, value] : table->m_map)
        values.push_back(value);
    table->m_map.clear();
    table->m_order.reset();
    table->m_inOrder.clear();
    // One value may be stored under several keys. Sorting brings equal pointers together so that
    // each object is deleted once.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    for (CValue* value : values)
        delete value;
    if (deleteTable) {
        delete table;
        return nullptr;
    }
    return table;
}

int16_t CSymbolMap::CountOutputs(int16_t& outputs) const
{
    int16_t lines = 0;
    int16_t others = 0;
    if (m_order) {
        for (const CValue* value : *m_order) {
            // A null in the order counts among the others. Values that are only in the map are not
            // counted at all.
            if (value && value->IsOutputLine())
                ++lines;
            else
                ++others;
        }
    }
    outputs = lines;
    return others;
}

CString CSymbolMap::FindKeyOf(const CValue* value) const
{
    for (const auto& [key, stored] : m_map) {
        if (stored == value)
            return key;
    }
    return CString();
}

CValue* CSymbolMap::AddFormula(const CString& key, CValue* entry)
{
    CString useKey = key;
    // With an entry given, a non-empty key only signals that the entry's own key is to be used;
    // its text is ignored.
    if (!key.IsEmpty() && entry)
        useKey = entry->GetKey();
    // A taken key is never overwritten. The null answer tells the caller that the table did not
    // take the entry.
    if (m_map.count(useKey))
        return nullptr;
    m_map[useKey] = entry;
    return entry;
}

CValue* CSymbolMap::GetOrderAt(int32_t i) const
{
    if (!m_order || i < 0 || i >= static_cast<int32_t>(m_order->size()))
        return nullptr;
    return (*m_order)[static_cast<size_t>(i)];
}

CValue* CSymbolMap::GetLastInOrder() const
{
    return m_order && !m_order->empty() ? m_order->back() : nullptr;
}

void CSymbolMap::ForEach(const std::function<void(const CString&, CValue*)>& visit) const
{
    // Runs in the map's order, not the insertion order. The visitor must not remove entries, which
    // could invalidate the running iteration.
    for (const auto& [key, value] : m_map)
        visit(key, value);
}

// ---- formula keys ----

char TypeKeyChar(uint8_t type)
{
    // The digits do not follow the order of the types: 2 gives '3' and 4 gives '2'. Stored keys
    // depend on this table.
    switch (type) {
    case 1: return '1';
    case 2: return '3';
    case 4: return '2';
    case 8: return '4';
    case 16: return '6';
    case 17: return '5';
    default: return static_cast<char>(type);
    }
}

CString FormulaKey(const CString& name, uint8_t type)
{
    const char ch = TypeKeyChar(type);
    // Type 4 with the name "MA" gives "2MA"; type 0 gives no character and leaves the name as it
    // is.
    return ch ? CString(ch) + name : name;
}

BOOL LookupFormula(const CSymbolMap* table, const CString& name, uint8_t type, CValue*& entry)
{
    return table ? table->Lookup(FormulaKey(name, type), entry) : FALSE;
}

BOOL RemoveFormula(CSymbolMap* table, const CString& name, uint8_t type)
{
    return table ? table->RemoveKey(FormulaKey(name, type)) : FALSE;
}
