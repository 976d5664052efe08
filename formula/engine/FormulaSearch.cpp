/*
 * Searches the texts of one formula for an upper-case string. SearchTextsOf takes the copies, and
 * SearchFormulaTexts then works on these alone, without touching the formula.
 */
#include "formula/engine/FormulaSearch.h"

#include <utility>

#include "formula/engine/Expression.h"

FormulaSearchTexts SearchTextsOf(const CExpression& formula)
{
    // The values fill the struct by position, so their order must match its fields. All fields are
    // CString, and a swapped pair would still compile.
    return {formula.GetKey(),         formula.GetName(),  formula.GetFullName(),
            formula.GetDescription(), formula.GetNotes(), formula.GetSource()};
}

int SearchFormulaTexts(const FormulaSearchTexts& texts, const CString& text, CString* out, uint16_t fields)
{
    const std::pair<uint16_t, const CString*> order[] = {{SEARCH_IN_NAME, &texts.name},
                                                         {SEARCH_IN_FULL_NAME, &texts.fullName},
                                                         {SEARCH_IN_DESCRIPTION, &texts.description},
                                                         {SEARCH_IN_NOTES, &texts.notes},
                                                         {SEARCH_IN_SOURCE, &texts.source}};
    int found = 0;
    for (const auto& [bit, field] : order) {
        // After the first hit the remaining fields are passed over. Fields 0x600 look in the name,
        // then in the full name only if the name had no match.
        if (found || !(fields & bit) || field->IsEmpty())
            continue;
        // UTF-8 matches only at character starts, so a byte search is safe.
        CString upper = *field;
        found = upper.MakeUpper().Find(text) >= 0 ? 1 : 0;
    }
    // Built from the original texts, not the upper-cased copy, and also when nothing was found.
    if (out)
        *out = texts.key + "公式全名" + texts.fullName + "公式描述" + texts.description + "公式注释" + texts.notes +
               "参数精灵" + texts.source + "公式表达式";
    return found;
}
