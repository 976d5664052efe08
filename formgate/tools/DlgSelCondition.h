#pragma once
// The condition picker ("选择指标"). Opened for a request of types 0x7xx and
// 0x8xx it picks a formula of the kinds the type names and hands it on as
// the type says: written back into the request, sent to the host as the
// formula of the indicator ranking report (30080, 30081), or dragged to the
// host's chart (0x1003, 0x1004). The combined-condition editors open it on
// one condition instead, which it lets the user change and gives back.

#include <memory>

#include "formgate/manager/FormulaTabCtrl.h"
#include "formgate/tools/ConditionEditor.h"
#include "formula/engine/ConditionRecords.h"
#include "formula/engine/SharedRecords.h"
#include "controls/PymBaseDialog.h"

class CEditEidolon;
class CExpression;
class UnionTree;
struct FormulaTreeItem;

class CDlgSelCondition : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7003;
    enum : int {
        IDC_TABS = 1080,
        IDC_WIZARD_FRAME = 1093,
        IDC_NOTES = 1393,
    };
    enum Mode : uint8_t {
        kPickFormula = 0,    // the formula picker of a request
        kEditCondition = 1,  // one condition of a combined condition
    };
    static constexpr const char* kChooseFormula = " 请选择一个公式! ";

    // The request may be null in condition editing.
    CDlgSelCondition(CWnd* parent, ExpressRequest* request);
    ~CDlgSelCondition() override;

    // Before DoModal: the mode, and for editing the condition to start from.
    void SetMode(Mode mode) { m_mode = mode; }
    void SetCondition(const ConditionItem& condition);
    // The condition as confirmed (condition editing).
    const ConditionItem& GetCondition() const { return m_condition; }
    // The window the picker's choice goes to instead of the library's host.
    void SetOwnerWindow(HWND owner) { m_owner = owner; }

    // Opens the picker on the tree's selected condition and puts back what
    // the user confirms; false when nothing is selected or it was cancelled.
    static bool EditSelected(UnionTree& tree, CWnd* parent);

    BOOL OnInitDialog() override;

protected:
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnDestroy();
    afx_msg void OnOperatorChange();
    afx_msg void OnNotes();
    DECLARE_MESSAGE_MAP()

private:
    void FillTree();
    void CreateWizard();
    void ShowCondition();
    void SelectFirstFormula();
    void OnFormulaSelected(CExpression* formula);
    void OnGroupSelected(const FormulaTreeItem* record);
    void ShowParameters(CExpression* formula);
    CExpression* SelectedFormula();
    // The picker's choice handed on as the request's type says.
    void HandOn(CExpression* formula);
    HWND Receiver() const;

    CFormulaTabCtrl m_tabs;
    CConditionEditor m_editor;
    std::unique_ptr<CEditEidolon> m_wizard;
    ConditionItem m_condition;
    ExpressRequest* m_request;
    HWND m_owner = nullptr;
    Mode m_mode = kPickFormula;
};
