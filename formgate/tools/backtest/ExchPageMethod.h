#pragma once
// CExchPageMethod ("选择方法"): the formula to test, picked from the
// technical indicators, trading systems and screening formulas, its
// analysis period and whether prices are exactly adjusted for ex-rights.

#include <memory>

#include "formgate/manager/FormulaTabCtrl.h"
#include "formgate/tools/backtest/ExchPageBase.h"

class CEditEidolon;
class CExpression;

class CExchPageMethod : public CExchPageBase {
public:
    static constexpr UINT IDD = 134;
    enum : int {
        IDC_PICKER = 1080,
        IDC_PERIOD = 32796,
        IDC_EXACT = 7118,
        IDC_FIND = 1640,
        IDC_GUIDE = 1639,
        IDC_WIZARD_FRAME = 1093,
        IDC_WIZARD = 1001,
    };

    explicit CExchPageMethod(CWnd* parent);
    ~CExchPageMethod() override;
    int AttachSettings(const ExchSettingPart& part) override;
    BOOL OnKillActive(int direction) override;
    int GetNextPageId() override { return 0; }
    CString Title() const override { return "选择方法"; }

    // The picker's choice, as a click in its tree gives it.
    void Choose(CExpression* formula);
    CFormulaTabCtrl& Picker() { return m_picker; }
    const ExchMethodSet& Method() const { return m_method; }
    CEditEidolon* Wizard() const { return m_wizard.get(); }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateWizard();
    // The chosen formula's parameters in the wizard, edited in place.
    void ShowParameters(CExpression* formula);

    CFormulaTabCtrl m_picker;
    std::unique_ptr<CEditEidolon> m_wizard;
    ExchMethodSet m_method;
};
