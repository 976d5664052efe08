#pragma once
// CDlgFormulaInOut: the user picks which formulas go into a formula
// package (export) or come out of one (import) by ticking them in a
// check-list tree. An import reads the package into a formula table of the
// dialog's own, shows the names the system has already in bold, lets the
// user compare them with the system's formula and rename them in place, and
// asks (CDlgSameNameHint) how to treat the clashes left before it hands the
// ticked formulas to the formula manager.

#include <cstdint>
#include <memory>
#include <vector>

#include "formgate/trees/FormulaTreeCtrl.h"
#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"

class CDlgFormulaMan;
class CExpression;
class CSymbolMap;
struct LegacyFormulaRecord;

class CDlgFormulaInOut : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 307;
    static constexpr int IDC_TREE = 1557;
    static constexpr int IDC_HINT = 1566;
    static constexpr int IDC_SAME_NAME = 1452;
    static constexpr int IDC_DESCRIPTION = 1089;
    static constexpr int IDC_NOTES = 1004;
    static constexpr int IDC_SOURCE = 1053;

    // Option word bits.
    static constexpr uint16_t kOverwrite = 0x1;
    static constexpr uint16_t kRenameOnClash = 0x2;
    static constexpr uint16_t kGoBack = 0x4;
    static constexpr uint16_t kEveryItem = 0x10;
    static constexpr uint16_t kTemporary = 0x8000;

    explicit CDlgFormulaInOut(CWnd* parent = nullptr);
    ~CDlgFormulaInOut() override;

    // The import request: the package's items go to the manager at once,
    // with the request's option word, through a window never shown; a
    // clash the word does not settle is asked about. Returns 1 when the
    // dialog ran.
    static int RunImportRequest(CDlgFormulaMan* manager, const CString& path, uint16_t options);

    CFormulaTreeCtrl& Tree() { return m_tree; }
    CSymbolMap* GetOwnTable() const { return m_ownTable.get(); }

    CString m_strHint;
    CDlgFormulaMan* m_pManager = nullptr;
    std::vector<LegacyFormulaRecord>* m_pOlderRecords = nullptr;
    uint16_t m_wOptions = 0;
    CString m_strPath;
    int m_nImport = 1;
    // The host's import request runs without a person to tell: failures go
    // to the run log only.
    bool m_bQuiet = false;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    afx_msg LRESULT OnInsertFormula(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSameNameContent();
    DECLARE_MESSAGE_MAP()

private:
    void FillForImport();
    void FillForExport();
    // Asks how to treat clashes when one is left; false when the user went
    // back or cancelled (nothing is imported then).
    bool SettleClashes(uint32_t clashOptions);
    void ImportTicked();
    void ShowFormula(const CExpression* formula);
    void SetHint(const CString& text);
    // The tree's items go first: they point at the table's entries.
    void FreeOwnTable();

    CFormulaTreeCtrl m_tree;
    std::unique_ptr<CSymbolMap> m_ownTable;
    const CExpression* m_selected = nullptr;
};
