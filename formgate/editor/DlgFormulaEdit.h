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
#include "ui/controls/PymBaseDialog.h"

class CDlgCompileResult;
class CDlgFormulaMan;
class CExpression;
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

    // Open states.
    static constexpr uint16_t kOpening = 1;
    static constexpr uint16_t kModifying = 2;
    static constexpr uint16_t kNewFormula = 4;
    static constexpr uint16_t kTellHost = 8;

    // The most parameters a formula of the editor keeps.
    static constexpr int kMaxParameters = 100;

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
    CDlgCompileResult* GetResultPane() const { return m_result.get(); }
    CComboBox& GroupList() { return m_groups; }
    const FormulaDefaultEntry& GetDefaultEntry() const { return m_default; }

    // A formula body inserted into the source brings its parameters along.
    void AppendParameters(const CExpression* formula);
    void ShowPeriodDialog(CWnd* view);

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
    DECLARE_MESSAGE_MAP()

private:
    // The parameter rows the formula is compiled with: name and numbers.
    struct ParamRow {
        CString name;
        double minimum = 0;
        double maximum = 0;
        double value = 0;
        double step = 0;
    };
    void FillParamRows(const CSymbolMap* params, bool append);
    void ReadParamsInto(CExpression* formula) const;

    void LayoutControls(int width, int height);
    void ShowResultPane();
    void SetSubChart(int subChart);
    void CloseEditor(int saved);
    void MoveToChosenGroup(CExpression* formula);
    CString ChosenGroupName();
    bool Refuse(const char* text, int focusId, bool selectAll);

    CDlgFormulaMan* m_manager;
    CScriptEditViewFormula* m_view = nullptr;  // deletes itself with its window
    std::unique_ptr<CDlgCompileResult> m_result;
    CComboBox m_groups;
    std::vector<ParamRow> m_params;
    FormulaDefaultEntry m_default;
    CString m_openingName;
    CString m_confirmedPassword;
    // The usage notes and the parameter-wizard text of the formula: the
    // notes dialogs edit them where they are built; a compile keeps them.
    CString m_usageText;
    CString m_wizardText;
    uint32_t m_flagCopy = 0;
    int m_subChart = 1;
    int m_formulaType = -1;
    uint16_t m_openState = 0;
    int m_saved = 0;
    bool m_resultShown = false;
};

// The editor that the view's compile key and the insert messages reach.
CDlgFormulaEdit* ActiveFormulaEditor();
void SetActiveFormulaEditor(CDlgFormulaEdit* editor);
