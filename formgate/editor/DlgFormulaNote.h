#pragma once
// CDlgFormulaNote: one text of a formula in a small modeless window
// (template 239): its usage notes (mode 0), its parameter-wizard text
// (mode 1) or its parameters in the parameter wizard (mode 2). In mode 2
// every change of a number is passed to the host with "Compile Update Data"
// (0, the formula), so the charts that use the formula draw it again with
// the new values at once.
//
// The library keeps two instances for the manager and the host's requests
// (GetUsageDlg, GetParamDlg: usage notes, 0x200, and parameters, 0x300);
// the formula editor makes two of its own (usage, wizard text).

#include <memory>

#include "platform/base/Array.h"
#include "controls/PymBaseDialog.h"
#include "controls/PymEdit.h"

class CEditEidolon;
class CExpression;
class CSymbolMap;

class CDlgFormulaNote : public CPymBaseDialog {
    DECLARE_DYNAMIC(CDlgFormulaNote)
public:
    static constexpr UINT IDD = 239;
    static constexpr UINT IDC_USAGE = 1199;
    static constexpr UINT IDC_WIZARD_TEXT = 1200;
    static constexpr UINT IDC_WIZARD = 1001;
    enum Mode { kUsage = 0, kWizardText = 1, kParams = 2 };

    explicit CDlgFormulaNote(CWnd* parent = nullptr);
    ~CDlgFormulaNote() override;

    // Creates the window modeless (hidden) under parent and sets the mode.
    BOOL CreateNote(CWnd* parent, int mode);

    void ShowUsage(const CString& text, const CString& name);
    void ShowWizardText(const CString& text, const CString& name);
    void ShowParamText(const CString& text, CSymbolMap* parameters, const CString& name);
    void ShowParamLines(CStringArray* lines, CSymbolMap* parameters, const CString& name);
    // The formula's parameters in the wizard: its wizard text when it has
    // one, else one line per parameter; the formula is attached.
    void ShowFormulaParams(CExpression* formula);
    CString GetText() const;
    void Reset();
    // Shows or hides as ShowDialog does; shown with the wizard, the focus
    // is on its first field (the dialog would give it to the first button).
    void Show(int kind);

    int GetMode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    CExpression* GetFormula() const { return m_formula; }
    void AttachFormula(CExpression* formula);
    CEditEidolon* GetWizard() const { return m_wizard.get(); }

    // The library's two instances, made (hidden, children of parent) on
    // first use; DestroyInstances is the manager's tear-down of them.
    static CDlgFormulaNote* GetUsageDlg(CWnd* parent);
    static CDlgFormulaNote* GetParamDlg(CWnd* parent);
    // The usage window when it stands on the screen, else null (never made).
    static CDlgFormulaNote* ShownUsageDlg();
    static void DestroyInstances();

    BOOL OnInitDialog() override;

protected:
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg LRESULT OnCompileUpdateData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void LayoutControls();
    void ShowModeControls();
    // The table's formula under the attached formula's name and type; null
    // when the attached formula was none of the table's.
    CExpression* TableFormula() const;

    CPymEdit m_usageEdit;
    CPymEdit m_wizardEdit;
    std::unique_ptr<CEditEidolon> m_wizard;
    CExpression* m_formula = nullptr;
    // The attached formula's name and type: a formula compiled anew while
    // the window stood is another object, found again by them.
    CString m_formulaName;
    uint8_t m_formulaType = 0;
    int m_mode = kUsage;
    // The lines the wizard shows in line mode: the wizard keeps a pointer.
    CStringArray m_lines;
};
