#pragma once
// The formula manager's text search over a formula's texts: the fields a
// bit set selects, upper-cased, searched for an upper-case text. The texts
// are copied out of the formula first, so a search may run on a worker
// while the formula table changes.

#include <cstdint>

#include "platform/base/CString.h"

class CExpression;

// Fields of the search.
constexpr uint16_t SEARCH_IN_NAME = 0x200;
constexpr uint16_t SEARCH_IN_FULL_NAME = 0x400;
constexpr uint16_t SEARCH_IN_DESCRIPTION = 0x800;
constexpr uint16_t SEARCH_IN_NOTES = 0x1000;
constexpr uint16_t SEARCH_IN_SOURCE = 0x2000;
constexpr uint16_t SEARCH_IN_ALL = 0x3E00;

struct FormulaSearchTexts {
    CString key;
    CString name;
    CString fullName;
    CString description;
    CString notes;
    CString source;
};

FormulaSearchTexts SearchTextsOf(const CExpression& formula);

// text (upper case) looked for as a substring of the upper-cased fields the
// bits select, in the order name, full name, description, notes, source;
// 1 on a hit. out gets the key and the labelled texts ("公式全名" ...
// "公式表达式") whatever was found.
int SearchFormulaTexts(const FormulaSearchTexts& texts, const CString& text, CString* out, uint16_t fields);
