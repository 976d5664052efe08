#pragma once
// The walk of formula find: the formulas of the shared table, copied on the
// user-interface thread, are searched on the worker for a keyword in the
// fields asked for; each hit of the types asked for comes back with the
// texts the find dialog lists.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "formula/engine/FormulaSearch.h"
#include "platform/base/CString.h"

class CSymbolMap;

// One formula as the walk sees it: its texts and, only to hand a hit back,
// the table entry's formula (never read on the worker).
struct FormulaFindEntry {
    FormulaSearchTexts texts;
    uint8_t type = 0;
    CExpression* formula = nullptr;
};

// A row of the result list.
struct FormulaFindHit {
    CExpression* formula = nullptr;
    CString key;
    CString name;         // "名称": the key without its type character
    CString description;  // "描述": the full name
    CString place;        // "位置": the type's name
};

// The formulas of the table in key order; combined-condition entries,
// which never match, are left out.
std::vector<FormulaFindEntry> SnapshotFormulas(const CSymbolMap* table);

// The type's name in the list: "技术指标" (1), "条件选股" (2), "交易系统" (4),
// "五彩Ｋ线" (8); empty for others.
CString FormulaPlaceName(uint8_t type);

// Searches every entry while running holds 1: the keyword is upper-cased,
// a hit whose type (low four bits) shares no bit with typeFilter is passed
// over. onEntry is told each entry's key before it is searched. Returns the
// number of hits handed to onHit.
int FindFormulas(const std::vector<FormulaFindEntry>& entries, const CString& keyword, uint16_t fields,
                 uint16_t typeFilter, const std::atomic<int>& running,
                 const std::function<void(const CString& key)>& onEntry,
                 const std::function<void(const FormulaFindHit& hit)>& onHit);
