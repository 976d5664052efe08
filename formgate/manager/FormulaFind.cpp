/*
 * Copies the searchable texts of the table's formulas into a list, then searches that list for a
 * keyword without touching the table again. SnapshotFormulas does the first part and FindFormulas
 * the second, cutting each hit's name and description out of the details text. Progress and hits
 * go out through two callbacks, either of which may be empty.
 */
#include "formgate/manager/FormulaFind.h"

#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SymbolMap.h"

namespace {

// The detail text's part between two labels; empty when a label is missing.
CString Between(const CString& text, const char* from, const char* to)
{
    const int start = text.Find(from);
    if (start < 0)
        return {};
    const int begin = start + static_cast<int>(std::char_traits<char>::length(from));
    const int end = text.Find(to, begin);
    return end < 0 ? CString() : text.Mid(begin, end - begin);
}

}  // namespace

std::vector<FormulaFindEntry> SnapshotFormulas(const CSymbolMap* table)
{
    std::vector<FormulaFindEntry> entries;
    if (!table)
        return entries;
    entries.reserve(static_cast<size_t>(table->GetCount()));
    table->ForEach([&](const CString&, CValue* value) {
        CExpValue* entry = CExpValue::FromValue(value);
        CExpression* formula = entry && !entry->IsConditionList() ? entry->GetFormula() : nullptr;
        if (formula)
            entries.push_back({SearchTextsOf(*formula), formula->GetType(), formula});
    });
    return entries;
}

CString FormulaPlaceName(uint8_t type)
{
    switch (type & 0xF) {
    case 1: return "技术指标";
    case 2: return "条件选股";
    case 4: return "交易系统";
    case 8: return "五彩Ｋ线";
    default: return {};
    }
}

int FindFormulas(const std::vector<FormulaFindEntry>& entries, const CString& keyword, uint16_t fields,
                 uint16_t typeFilter, const std::atomic<int>& running,
                 const std::function<void(const CString& key)>& onEntry,
                 const std::function<void(const FormulaFindHit& hit)>& onHit)
{
    CString upper = keyword;
    upper.MakeUpper();
    int hits = 0;
    CString details;
    for (const FormulaFindEntry& entry : entries) {
        // Tested before each entry, so a stop takes effect between two formulas and the hits
        // counted so far are still returned.
        if (running.load() != 1)
            break;
        if (onEntry)
            onEntry(entry.texts.key);
        if (!SearchFormulaTexts(entry.texts, upper, &details, fields))
            continue;
        // Type 0x12 keeps 2 after masking: it passes a filter of 6 (4 + 2) but not one of 5 (4 +
        // 1).
        if (((entry.type & 0xF) & typeFilter) == 0)
            continue;
        FormulaFindHit hit;
        hit.formula = entry.formula;
        hit.key = entry.texts.key;
        const int label = details.Find("公式全名");
        // With the label at 3 the name is the two characters from index 1; a label at 0 or missing
        // gives an empty name.
        hit.name = label > 0 ? details.Mid(1, label - 1) : CString();
        hit.description = Between(details, "公式全名", "公式描述");
        hit.place = FormulaPlaceName(entry.type);
        ++hits;
        if (onHit)
            onHit(hit);
    }
    return hits;
}
