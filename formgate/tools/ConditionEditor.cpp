/*
 * Drives one dialog's controls for describing a screening condition and moves the result to and
 * from a ConditionItem. Attach comes first, since the other methods reach their controls through
 * the dialog it stores. SetupFormula or SetupFields then gives the condition its kind and fills
 * the lists, OnOperatorChange keeps the value lists in step with the chosen line and operator, and
 * Capture reads the controls back. ShowCondition goes the other way and expects the lists to be
 * filled already. Row numbers of the operator list double as operator codes, and item data in the
 * line list tells fields from formula lines.
 */
#include "formgate/tools/ConditionEditor.h"

#include <cstdlib>

#include "formgate/tools/ConditionUnionText.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/ComboBox.h"
#include "platform/window/WinUser.h"

namespace {

// Row of the operator that takes two values; OnOperatorChange compares the list's selection with
// it, so it has to match the order of ConditionOperatorNames.
constexpr int kOperatorBetween = 3;
constexpr int kAllOperators = 6;
// Fields get rows 0 to 3, which still includes the two-value operator at row 3.
constexpr int kFieldOperators = 4;
constexpr uint32_t kDefaultField = 11151;  // 总股本(万)
// Fields that are no condition: name, code, speed, row number, ranking item, direction.
constexpr uint32_t kLeftOutFields[] = {10047, 10058, 10068, 10073, 10074, 10125};

// An unchecked cast: the id passed to Item must belong to a combo box, and null stays null.
CComboBox* Combo(CWnd* item) { return static_cast<CComboBox*>(item); }

// A missing control reads as empty text, so dialogs without some of the controls can still be
// captured.
CString ComboText(CWnd* item)
{
    CString text;
    if (item)
        item->GetWindowText(text);
    return text;
}

bool LeftOut(uint32_t id)
{
    for (uint32_t out : kLeftOutFields)
        if (out == id)
            return true;
    return false;
}

// The formula's output line names, "第1条指标线" for unnamed ones.
std::vector<CString> LineNames(CExpression* formula)
{
    // The result has at least one name, so the caller can select the last row without testing for
    // an empty list.
    std::vector<CString> names;
    CValue* entry = nullptr;
    CExpression* compiled = nullptr;
    // The table's entry of the same name and type is preferred for its compiled form; the formula
    // passed in serves when there is no entry or nothing compiled.
    if (formula && LookupFormula(GetFormulaTable(), formula->GetName(), formula->GetType(), entry) && entry)
        compiled = entry->GetCompiledFormula();
    if (!compiled)
        compiled = formula;
    CArray<OutputLineRecord> lines;
    if (compiled)
        compiled->GetOutputLines(nullptr, lines);
    for (int i = 0; i < lines.GetSize(); ++i) {
        // The name is a fixed-size field, so its length is passed along as the bound of the read.
        const CString name(ReadGbkField(lines[i].name, sizeof lines[i].name).c_str());
        names.push_back(name.IsEmpty() ? CString(CConditionEditor::kFirstLine) : name);
    }
    if (names.empty())
        names.emplace_back(CConditionEditor::kFirstLine);
    return names;
}

}  // namespace

void CConditionEditor::Attach(CWnd* dialog, bool withQuoteFields)
{
    m_dialog = dialog;
    m_withQuoteFields = withQuoteFields;
    // The period controls are optional, and this flag keeps the other methods from touching a list
    // the dialog does not have.
    m_hasPeriod = Item(IDC_PERIOD) != nullptr;
    // A list that already has entries is left alone, so attaching again does not double them.
    if (CWnd* period = Item(IDC_PERIOD); period && Combo(period)->GetCount() == 0)
        FillPeriodList(period->m_hWnd);
}

CWnd* CConditionEditor::Item(int id) const { return m_dialog ? m_dialog->GetDlgItem(id) : nullptr; }

void CConditionEditor::Show(int id, bool show) const
{
    if (CWnd* item = Item(id))
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CConditionEditor::HideAll()
{
    for (int id : {IDC_PERIOD_LABEL, IDC_PERIOD, IDC_LINE_LABEL, IDC_LINE, IDC_OPERATOR_LABEL, IDC_OPERATOR, IDC_VALUE1,
                   IDC_AND_LABEL, IDC_VALUE2, IDC_BETWEEN_LABEL})
        Show(id, false);
}

void CConditionEditor::FillOperators(int count)
{
    // The names go in by index and Capture stores the selected row as the operator code, so the
    // list must keep this order. The count is capped by the names available.
    CComboBox* list = Combo(Item(IDC_OPERATOR));
    if (!list)
        return;
    list->ResetContent();
    int total = 0;
    const char* const* names = ConditionOperatorNames(&total);
    for (int i = 0; i < count && i < total; ++i)
        list->AddString(names[i]);
    list->SetCurSel(0);
}

// Makes the condition one of the formula's kind and lays out the controls for it. Everything is
// hidden first, then each kind shows what it needs; a null formula changes neither the condition
// nor the controls.
void CConditionEditor::SetupFormula(ConditionItem& condition, CExpression* formula)
{
    if (!formula)
        return;
    condition.type = formula->GetType();
    condition.formulaName = formula->GetName();
    FillOperators(kAllOperators);
    HideAll();
    if (m_hasPeriod) {
        Show(IDC_PERIOD_LABEL, true);
        Show(IDC_PERIOD, true);
        // Searching from -1 starts at the top of the list, so the daily period is found wherever
        // the selection was.
        Combo(Item(IDC_PERIOD))->SelectString(-1, "日线");
    }
    if (condition.type == 1) {
        m_dialog->SetDlgItemText(IDC_LINE_LABEL, "指标线");
        CComboBox* lines = Combo(Item(IDC_LINE));
        lines->ResetContent();
        for (const CString& name : LineNames(formula))
            lines->AddString(name.GetString());
        // The last output line is preselected; with three lines that is row 2.
        lines->SetCurSel(lines->GetCount() - 1);
        for (int id : {IDC_LINE_LABEL, IDC_LINE, IDC_OPERATOR_LABEL, IDC_OPERATOR, IDC_VALUE1})
            Show(id, true);
        // Comes after the lines are filled and selected, because the value lists are built from
        // them, and it also settles whether the second value shows.
        OnOperatorChange();
        return;
    }
    // A screening formula is true, a trading system signals, a colour K-line indicates.
    condition.op.code = condition.type == 2 ? 8 : condition.type == 4 ? 9 : 10;
    // The codes 8, 9 and 10 just set lie beyond the operator list's rows 0 to 5. Capture leaves
    // them alone for kinds 2, 4 and 8, and ShowCondition does not try to select them.
    if (condition.type == 4) {
        m_dialog->SetDlgItemText(IDC_LINE_LABEL, "发出");
        Show(IDC_LINE_LABEL, true);
    }
}

void CConditionEditor::SetupFields(ConditionItem& condition)
{
    condition.type = kConditionField;
    condition.formulaName = kCurrentScreenRoot;
    HideAll();
    m_dialog->SetDlgItemText(IDC_LINE_LABEL, "财务指标");
    CComboBox* lines = Combo(Item(IDC_LINE));
    lines->ResetContent();
    // Row 0 stays selected when the catalogue does not offer the default field.
    int selected = 0;
    const auto addGroup = [&](const char* group) {
        for (const auto& [id, caption] : FieldCatalogue(group)) {
            if (LeftOut(id))
                continue;
            // The caption is for the user, while the id in the row's item data is what LineText
            // stores and ShowCondition searches for.
            const int row = lines->AddString(caption.GetString());
            lines->SetItemData(row, id);
            if (id == kDefaultField)
                selected = row;
        }
    };
    addGroup("股本数据");
    addGroup("财务数据");
    if (m_withQuoteFields) {
        // The separator carries -1 instead of a field id; FieldCaption answers such a negative id
        // with an empty caption.
        const int row = lines->AddString(kFieldSeparator);
        lines->SetItemData(row, static_cast<DWORD_PTR>(-1));
        addGroup("股票行情字段");
    }
    lines->SetCurSel(selected);
    FillOperators(kFieldOperators);
    for (int id : {IDC_LINE_LABEL, IDC_LINE, IDC_OPERATOR_LABEL, IDC_OPERATOR, IDC_VALUE1})
        Show(id, true);
    OnOperatorChange();
}

void CConditionEditor::OnOperatorChange()
{
    const bool between = Combo(Item(IDC_OPERATOR))->GetCurSel() == kOperatorBetween;
    if (between)
        m_dialog->SetDlgItemText(IDC_AND_LABEL, "与");
    for (int id : {IDC_AND_LABEL, IDC_VALUE2, IDC_BETWEEN_LABEL})
        Show(id, between);
    // A line may be compared with another line of the same formula.
    CComboBox* lines = Combo(Item(IDC_LINE));
    // The chosen line is left out of the value lists, as comparing it with itself says nothing.
    // With lines in rows 0 to 2 and row 2 chosen, rows 0 and 1 are offered.
    const int chosen = lines->GetCurSel();
    for (int id : {IDC_VALUE1, IDC_VALUE2}) {
        CComboBox* values = Combo(Item(id));
        if (!values)
            continue;
        // Saved because ResetContent also clears the edit part of the combo box; an empty text
        // comes back as "0".
        const CString typed = ComboText(values);
        values->ResetContent();
        // Formula lines have item data 0 and fields carry their id, so the loop ends at once for
        // fields and their value lists stay without suggestions.
        for (int i = 0; i < lines->GetCount() && lines->GetItemData(i) == 0; ++i) {
            if (i == chosen)
                continue;
            CString name;
            lines->GetLBText(i, name);
            values->AddString(name.GetString());
        }
        values->SetWindowText(typed.IsEmpty() ? "0" : typed.GetString());
    }
}

// Returns the line in the form a condition stores: a field's id in decimal, such as "11151", a
// formula line's name, or empty text for the placeholder caption of an unnamed line.
CString CConditionEditor::LineText() const
{
    CComboBox* lines = Combo(Item(IDC_LINE));
    const int row = lines ? lines->GetCurSel() : -1;
    if (row >= 0) {
        const auto data = static_cast<int32_t>(lines->GetItemData(row));
        if (data != 0) {
            CString id;
            id.Format("%i", data);
            return id;
        }
    }
    const CString text = ComboText(lines);
    return text == kFirstLine ? CString() : text;
}

void CConditionEditor::Capture(ConditionItem& condition) const
{
    if (m_hasPeriod && condition.type != kConditionField)
        condition.period = static_cast<int16_t>(PeriodCodeOf(ComboText(Item(IDC_PERIOD))));
    // Kinds 2, 4 and 8 have neither line nor values, so leftovers from an earlier indicator are
    // emptied here; the operator code set by SetupFormula stays.
    const int kind = condition.type & 0xFF;
    if (condition.type != kConditionField && (kind == 2 || kind == 4 || kind == 8)) {
        condition.lineName.Empty();
        condition.op.value1.Empty();
        condition.op.value2.Empty();
        return;
    }
    condition.lineName = LineText();
    condition.op.code = static_cast<uint8_t>(Combo(Item(IDC_OPERATOR))->GetCurSel());
    condition.op.value1 = ComboText(Item(IDC_VALUE1));
    condition.op.value2 = ComboText(Item(IDC_VALUE2));
}

void CConditionEditor::ShowCondition(const ConditionItem& condition)
{
    if (m_hasPeriod && condition.type != kConditionField) {
        int index = 0;
        Combo(Item(IDC_PERIOD))->SelectString(-1, PeriodName(condition.period, &index).GetString());
    }
    CComboBox* lines = Combo(Item(IDC_LINE));
    if (condition.type == kConditionField) {
        // A field condition keeps its id as text, so it is turned back into a number and matched
        // against the item data rather than the captions.
        const auto id = static_cast<DWORD_PTR>(std::atoi(condition.lineName.GetString()));
        for (int i = 0; i < lines->GetCount(); ++i)
            if (lines->GetItemData(i) == id)
                lines->SetCurSel(i);
    } else if (!condition.lineName.IsEmpty()) {
        lines->SelectString(-1, condition.lineName.GetString());
    }
    // Codes above 5 stand for kinds without an operator choice and have no row in the list.
    if (condition.op.code <= 5)
        Combo(Item(IDC_OPERATOR))->SetCurSel(condition.op.code);
    // Must run before the values are written: it rebuilds both value lists and puts back what was
    // typed there, which the condition's own values then replace.
    OnOperatorChange();
    m_dialog->SetDlgItemText(IDC_VALUE1, condition.op.value1.GetString());
    m_dialog->SetDlgItemText(IDC_VALUE2, condition.op.value2.GetString());
}
