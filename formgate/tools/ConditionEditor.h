#pragma once
// The group of controls the condition picker and the screening dialogs
// share to describe one condition: the period list, the line list, the
// operator list and the two value lists with their labels. It sets the
// controls up for a formula or for the fundamental fields, follows the
// operator, and captures the condition the controls show.

#include "formula/engine/ConditionRecords.h"
#include "platform/base/CString.h"
#include "platform/window/Wnd.h"

class CExpression;

class CConditionEditor {
public:
    enum : int {
        IDC_PERIOD_LABEL = 1590,
        IDC_PERIOD = 1194,
        IDC_LINE_LABEL = 1812,
        IDC_LINE = 1351,
        IDC_OPERATOR_LABEL = 7016,
        IDC_OPERATOR = 1465,
        IDC_VALUE1 = 1258,
        IDC_AND_LABEL = 1805,
        IDC_VALUE2 = 1278,
        IDC_BETWEEN_LABEL = 7015,
    };
    static constexpr const char* kFirstLine = "第1条指标线";
    static constexpr const char* kFieldSeparator = "---------------";

    // The dialog whose controls these are; withQuoteFields adds the
    // separator and "股票行情字段" to the field list.
    void Attach(CWnd* dialog, bool withQuoteFields);
    // Every control of the group hidden.
    void HideAll();
    // A formula selected: the condition takes its kind and name; the
    // controls follow the kind. Without the period list (the indicator
    // screening has none) the period stays as it is.
    void SetupFormula(ConditionItem& condition, CExpression* formula);
    // The fundamental group selected: kind 18 over the caption catalogue.
    void SetupFields(ConditionItem& condition);
    // "介于" shows the second value; both value lists offer the other lines.
    void OnOperatorChange();
    // The condition as the controls show it.
    void Capture(ConditionItem& condition) const;
    // Shows a condition's period, line, operator and values in the controls.
    void ShowCondition(const ConditionItem& condition);

private:
    CWnd* Item(int id) const;
    void Show(int id, bool show) const;
    void FillOperators(int count);
    CString LineText() const;

    CWnd* m_dialog = nullptr;
    bool m_withQuoteFields = false;
    bool m_hasPeriod = false;
};
