// Texts of screening conditions as the screening, alarm and analysis dialogs
// show them, and the period and operator names they use.

#include "formula/engine/ConditionRecords.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaText.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/HostWindow.h"
#include "formula/engine/SymbolMap.h"

namespace {

// The position is the operator code, so the order is fixed by stored conditions.
const char* const kOperatorNames[] = {"大于", "小于", "等于", "介于", "上穿", "下破"};
// The position is the period code less one; PeriodName, PeriodCodeOf and FillPeriodList all rely
// on this order.
const char* const kPeriodNames[] = {"1分钟线", "5分钟线", "15分钟线", "30分钟线", "60分钟线",
                                    "日线",    "周线",    "月线",     "多日线"};
// The combo box message that appends a text (a fixed number of the platform).
constexpr UINT kComboAddString = 0x0143;

// The formula's first-line parameter values as "(5,10)", empty without any.
CString ParameterSuffix(const ConditionItem& item)
{
    CValue* found = nullptr;
    // Only the low byte of the type takes part in the lookup: a type of 0x0102 searches as 2.
    if (!LookupFormula(GetFormulaTable(), item.formulaName, static_cast<uint8_t>(item.type & 0xFF), found))
        return CString();
    auto* entry = CExpValue::FromValue(found);
    CExpression* formula = entry ? entry->GetFormula() : nullptr;
    if (!formula)
        return CString();
    bool compiledHere = false;
    if (!formula->IsCompiled() && formula->Compile() == 0)
        compiledHere = true;
    // The text must be taken while the formula is compiled, hence before the reset below. A
    // formula that was compiled on entry stays so.
    CString text = formula->FirstLineParameterText();
    if (!text.IsEmpty()) {
        CString wrapped;
        wrapped.Format("(%s)", text);
        text = wrapped;
    }
    // What this description compiled is undone again.
    if (compiledHere)
        entry->ResetCompiled();
    return text;
}

}  // namespace

void ConditionItem::Describe(CString* out, const CString* categoryLabel) const
{
    if (!out)
        return;
    // Emptied first, so an unknown type, or an indicator type without a category label, ends as an
    // empty text.
    out->Empty();
    const CString parameters = ParameterSuffix(*this);
    int index = -1;
    const CString periodName = PeriodName(period, &index);
    switch (type) {
    // Period 6, label L, formula F with parameters (5,10), line X and the comparison 大于3 give
    // "[日线]L:F(5,10)指标线X大于3". A period outside 1 to 9, such as the default 64, leaves the brackets
    // empty.
    case 1:
        if (categoryLabel)
            out->Format("[%s]%s:%s%s指标线%s%s", periodName, *categoryLabel, formulaName, parameters, lineName,
                        DescribeConditionOperator(op));
        break;
    case 2:
    case 4:
    case 8:
        if (categoryLabel)
            out->Format("[%s]%s:%s%s", periodName, *categoryLabel, formulaName, parameters);
        break;
    case 18:
        out->Format("%s:[%s]%s", formulaName, lineName, DescribeConditionOperator(op));
        break;
    default:
        break;
    }
}

CString DescribeConditionOperator(const ConditionOperator& op)
{
    const CString value1 = TrimNumberText(op.value1);
    const CString value2 = TrimNumberText(op.value2);
    CString text;
    // The code doubles as the index into the operator names, and code 3 alone uses both values:
    // 介于3与5之间. A fresh operator has code 255 and gives an empty text.
    switch (op.code) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
        text.Format("%s%s", kOperatorNames[op.code], value1);
        break;
    case 3:
        text.Format("%s%s与%s之间", kOperatorNames[op.code], value1, value2);
        break;
    default:
        // Codes 6 and 7 have no operator word of their own; the editors never
        // produce them.
        break;
    }
    return text;
}

// Code 6 gives 日线 and index 5. Outside 1 to 9 the name is empty and the index -1, so a caller can
// tell that there is nothing to select.
CString PeriodName(int code, int* index)
{
    if (code >= 1 && code <= 9) {
        if (index)
            *index = code - 1;
        return kPeriodNames[code - 1];
    }
    if (index)
        *index = -1;
    return CString();
}

// An unknown or empty name counts as the daily period, 6, so a code that PeriodName could not name
// does not survive the way there and back.
int PeriodCodeOf(const CString& name)
{
    for (int i = 0; i < 9; ++i) {
        if (name.CompareNoCase(kPeriodNames[i]) == 0)
            return i + 1;
    }
    return 6;
}

// The entry at position i stands for code i + 1, matching PeriodName's index, provided the box
// starts empty and does not sort.
void FillPeriodList(HWND comboBox)
{
    if (!EngineIsWindow(comboBox))
        return;
    for (const char* name : kPeriodNames)
        EngineSendMessage(comboBox, kComboAddString, 0, reinterpret_cast<LPARAM>(name));
}

// The array is static: it lasts as long as the program and the caller must not free it.
const char* const* ConditionOperatorNames(int* count)
{
    if (count)
        *count = 6;
    return kOperatorNames;
}
