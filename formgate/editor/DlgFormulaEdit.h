#pragma once
// CDlgFormulaEdit: the formula editor, a modeless dialog in which the user
// writes or changes one formula: its name, description, group, password,
// chart placement, parameters and source text. Compiling puts a formula
// that compiles into the shared formula table at once, files it in the
// manager's tree and tells the host ("Compile Update Data"), so charts
// showing it draw it anew; saving compiles, keeps the source the formula
// had before as its default (FomulaDefault.cfg) and closes the editor.
// One editor per library, made by the formula manager and kept hidden
// between uses.

#include <cstdint>
#include <memory>
#include <vector>

#include "formgate/editor/FormulaDefaultEntry.h"
#include "platform/controls/ComboBox.h"
#include "controls/PymBaseDialog.h"

class CDlgCompileResult;
class CDlgFormulaMan;
class CDlgFormulaNote;
class CDlgFunctionMan;
class CExpression;
class CFormulaTreeCtrl;
class CMenuBar;
class CParamGridCtrl;
class CScriptEditViewFormula;
class CSymbolMap;

class CDlgFormulaEdit : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 314;
    static constexpr int IDC_NAME = 1074;
    static constexpr int IDC_DESCRIPTION = 1075;
    static constexpr int IDC_PROTECT = 1087;
    static constexpr int IDC_PASSWORD = 1003;
    static constexpr int IDC_GROUP = 7019;
    static constexpr int IDC_MAIN_CHART = 1095;
    static constexpr int IDC_SUB_CHART = 1096;
    static constexpr int IDC_GRID_PLACE = 7021;
    static constexpr int IDC_VIEW_PLACE = 7022;
    static constexpr int IDC_COMPILE = 1006;
    static constexpr int IDC_SAVE = 7056;
    static constexpr int IDC_STATUS = 1090;
    static constexpr int IDC_RESULT_TAB = 7091;
    static constexpr int IDC_RESTORE = 7055;
    static constexpr int IDC_GRID = 1025;
    static constexpr int IDC_VIEW = 1026;
    static constexpr int IDC_USAGE = 1077;
    static constexpr int IDC_WIZARD_TEXT = 1637;
    static constexpr int IDC_INSERT_FUNCTION = 7000;
    static constexpr int IDC_INSERT_FORMULA = 7001;
    static constexpr int IDC_FUNCTIONS = 1014;
    static constexpr int IDC_PERIODS = 1021;
    static constexpr int IDC_INSERT_TREE = 7002;

    // Open states.
    static constexpr uint16_t kOpening = 1;
    static constexpr uint16_t kModifying = 2;
    static constexpr uint16_t kNewFormula = 4;
    static constexpr uint16_t kTellHost = 8;

    // Parameter rows the grid starts with; it grows for a formula with more.
    static constexpr int kParamRows = 100;

    // Creates the modeless dialog (hidden) with the manager as parent.
    explicit CDlgFormulaEdit(CDlgFormulaMan* manager);
    ~CDlgFormulaEdit() override;

    // WM_FORMULA_OPEN: 1 when the formula was loaded.
    LRESULT OpenFormula(CExpression* formula);
    void ResetForNewFormula();
    void SetCaption(int type, const CString& text);
    int ShowDialog(int kind) override;

    // The compile of the dialog's fields and source; the new formula, null
    // when it failed, or CCompileEditView::kEmptySource for an empty text.
    CExpression* Compile();
    // Save (7056, OK): compiles, keeps the default, files, closes.
    void Save();
    void RestoreDefault();

    void SetFormulaType(int type) { m_formulaType = type; }
    int GetFormulaType() const { return m_formulaType; }
    void SetOpenState(uint16_t state) { m_openState = state; }
    uint16_t GetOpenState() const { return m_openState; }
    int GetSaved() const { return m_saved; }
    CScriptEditViewFormula* GetView() const { return m_view; }
    CParamGridCtrl* GetGrid() const { return m_grid.get(); }
    CDlgFormulaNote* GetUsageNote() const { return m_usageNote.get(); }
    CDlgFormulaNote* GetWizardNote() const { return m_wizardNote.get(); }
    CDlgFunctionMan* GetFunctionBrowser() const { return m_functionBrowser; }
    CFormulaTreeCtrl* GetInsertTree() const { return m_insertTree.get(); }
    CMenuBar* GetMenuBar() const { return m_menuBar.get(); }
    const CString& GetConfirmedPassword() const { return m_confirmedPassword; }
    CDlgCompileResult* GetResultPane() const { return m_result.get(); }
    CComboBox& GroupList() { return m_groups; }
    const FormulaDefaultEntry& GetDefaultEntry() const { return m_default; }

    // A formula body inserted into the source brings its parameters along.
    void AppendParameters(const CExpression* formula);
    // The popup tree of built-in functions (functions true) or formulas,
    // over the right half of the source view; choosing an item inserts it.
    void ShowInsertTree(bool functions);
    // The function browser (339), made on first use.
    void ShowFunctionBrowser();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    afx_msg LRESULT OnFormulaOpen(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnInsertFormula(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnDestroy();
    afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL systemMenu);
    afx_msg LRESULT OnConfirmPassword(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // The template's menu (7125) as a bar across the top; the controls move
    // down below it.
    void CreateMenuBar();
    void PasswordLostFocus();
    // The typed password asked again ("确认密码") unless it is empty, was
    // confirmed, or the field is off; false when the user cancelled.
    bool ConfirmPassword();
    void FillInsertTree(bool functions);

    void LayoutControls(int width, int height);
    void ShowResultPane();
    void SetSubChart(int subChart);
    void CloseEditor(int saved);
    void MoveToChosenGroup(CExpression* formula);
    CString ChosenGroupName();
    bool Refuse(const char* text, int focusId, bool selectAll);

    CDlgFormulaMan* m_manager;
    CScriptEditViewFormula* m_view = nullptr;  // deletes itself with its window
    std::unique_ptr<CParamGridCtrl> m_grid;
    std::unique_ptr<CDlgCompileResult> m_result;
    // The formula's usage text and parameter-wizard text, edited in two
    // note windows that come and go with the editor.
    std::unique_ptr<CDlgFormulaNote> m_usageNote;
    std::unique_ptr<CDlgFormulaNote> m_wizardNote;
    bool m_usageNoteWasShown = false;
    bool m_wizardNoteWasShown = false;
    CDlgFunctionMan* m_functionBrowser = nullptr;  // deletes itself when closed
    std::unique_ptr<CFormulaTreeCtrl> m_insertTree;
    std::unique_ptr<CMenuBar> m_menuBar;
    int m_menuBarHeight = 0;
    CComboBox m_groups;
    FormulaDefaultEntry m_default;
    CString m_openingName;
    CString m_confirmedPassword;
    uint32_t m_flagCopy = 0;
    int m_subChart = 1;
    int m_formulaType = -1;
    uint16_t m_openState = 0;
    int m_saved = 0;
    bool m_resultShown = false;
    bool m_confirming = false;
};

// The editor that the view's compile key and the insert messages reach.
CDlgFormulaEdit* ActiveFormulaEditor();
void SetActiveFormulaEditor(CDlgFormulaEdit* editor);
