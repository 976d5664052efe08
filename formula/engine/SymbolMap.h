#pragma once
// The symbol table of the formula language: a string-keyed map of value
// objects with the insertion order kept beside it. The shared formula table,
// the built-in table, a formula's locals and parameters and an output line's
// attributes are all CSymbolMaps.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/base/CString.h"

class CValue;

class CSymbolMap {
public:
    CSymbolMap();
    // Frees the order and the map's storage; the values stay (see DeleteAll).
    ~CSymbolMap();
    CSymbolMap(const CSymbolMap&) = delete;
    CSymbolMap& operator=(const CSymbolMap&) = delete;

    // Stores value under key; an old value of that key is taken out of the
    // order and deleted. The value goes to the end of the order.
    void SetAt(const CString& key, CValue* value);
    // As SetAt, but the value enters the order before position index.
    void InsertAt(const CString& key, CValue* value, int32_t index);
    BOOL Lookup(const CString& key, CValue*& value) const;
    // The value slot of key, created empty when absent; the order is not touched.
    CValue*& operator[](const CString& key);
    // Removes the association only; the value and its order position stay.
    BOOL RemoveKey(const CString& key);
    // Takes the value out of the order.
    void RemoveValue(const CValue* value);
    // Deletes every value reached through the map and empties the table;
    // deletes the table too when deleteTable is set (and returns nullptr).
    static CSymbolMap* DeleteAll(CSymbolMap* table, bool deleteTable);

    // Number of ordered values that are output lines (into outputs); returns
    // the number of the others.
    int16_t CountOutputs(int16_t& outputs) const;
    // Key of the first association (in key order) holding value; empty when none.
    CString FindKeyOf(const CValue* value) const;
    // Adds a formula-table entry under its own key; nullptr when the key is taken.
    CValue* AddFormula(const CString& key, CValue* entry);

    int32_t GetCount() const { return static_cast<int32_t>(m_map.size()); }
    BOOL IsEmpty() const { return m_map.empty(); }
    // Insertion order: absent until the first SetAt or InsertAt.
    bool HasOrder() const { return m_order != nullptr; }
    int32_t GetOrderSize() const { return m_order ? static_cast<int32_t>(m_order->size()) : 0; }
    CValue* GetOrderAt(int32_t i) const;
    // The value defined last (end of the order), nullptr when none.
    CValue* GetLastInOrder() const;

    // Visits every association in key order (the map's own order, deterministic).
    void ForEach(const std::function<void(const CString& key, CValue* value)>& visit) const;

private:
    std::map<CString, CValue*> m_map;
    std::unique_ptr<std::vector<CValue*>> m_order;
    // The members of m_order, so that adding a new value does not scan the
    // whole order (tables of thousands of formulas or statements).
    std::unordered_set<const CValue*> m_inOrder;
};

// Key character of a formula type in the formula table (0: no character).
char TypeKeyChar(uint8_t type);
// Formula-table key: type character followed by name (name alone for type 0).
CString FormulaKey(const CString& name, uint8_t type);

BOOL LookupFormula(const CSymbolMap* table, const CString& name, uint8_t type, CValue*& entry);
BOOL RemoveFormula(CSymbolMap* table, const CString& name, uint8_t type);
