#pragma once
// CDlgFunctionMan: the built-in functions by category (template 339, "函数
// 管理"): choosing a category lists its functions, choosing a function
// shows its help text, and 插入 (or a double click, which the report list
// hands over as 0x465 with the row's function) inserts the chosen one
// into the formula editor. Modeless; it deletes itself when closed and
// clears the owner's pointer.
//
// Hook for the editor: the insertion goes to `insertTarget`, the editor's
// source view, as WM_INSERT_FORMULA (0x467) with wParam 0 and an
// {short caret offset; CString* text} record; the editor passes itself as
// the parent.

#include "controls/PymBaseDialog.h"
#include "controls/PymEdit.h"
#include "formgate/manager/ReportListCtrl.h"

class CFunExpresion;
class CSymbolMap;

// The help text: a right click with nothing selected selects it all, ready
// to be copied.
class CFunctionHelpEdit : public CPymEdit {
protected:
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CDlgFunctionMan : public CPymBaseDialog {
    DECLARE_DYNAMIC(CDlgFunctionMan)
public:
    static constexpr UINT IDD = 339;
    static constexpr UINT IDC_HELP_TEXT = 1023;
    static constexpr UINT IDC_CATEGORIES = 1308;
    static constexpr UINT IDC_FUNCTIONS = 1309;
    static constexpr UINT IDC_INSERT = 1094;
    static constexpr int kCategoryCount = 12;

    CDlgFunctionMan(CWnd* editor, CWnd* insertTarget, CSymbolMap* builtins, CSymbolMap* formulas,
                    CDlgFunctionMan** ownerSlot);
    ~CDlgFunctionMan() override;

    // Creates the window (modeless, the editor as parent) and shows it.
    BOOL CreateAndShow();
    // Lists the functions of category c (0: all but the extensions).
    void FillFunctions(int category);
    // Inserts the function the list's selection mark names.
    void InsertSelected();

    CListCtrl& Categories() { return m_categories; }
    CListCtrl& Functions() { return m_functions; }
    CString GetHelpText() const;

    BOOL OnInitDialog() override;

protected:
    void PostNcDestroy() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg LRESULT OnCompileResult(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Insert(CFunExpresion* function);

    CFunctionHelpEdit m_help;
    CReportListCtrl m_categories;
    CReportListCtrl m_functions;
    CWnd* m_editor;
    CWnd* m_insertTarget;
    CSymbolMap* m_builtins;
    CSymbolMap* m_formulas;
    CDlgFunctionMan** m_ownerSlot;
};
