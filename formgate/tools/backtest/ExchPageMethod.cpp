/*
 * Lets the user pick the formula to test, its parameters and the analysis period. A choice arrives
 * from the tree or a drop through WindowProc, or from the stored settings in OnInitDialog, and
 * passes through Choose, which tells the sheet, shows the parameters and, for a different formula,
 * resets the engine's buy condition. The period and the ex-rights box are read only in
 * OnKillActive, when the user moves forward. m_method holds the result, and a null formula in it
 * means nothing is chosen.
 */
#include "formgate/tools/backtest/ExchPageMethod.h"
#include "formgate/wizard/PageSheetDialog.h"

#include "formgate/editor/DlgFormulaNote.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaFind.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formgate/trees/FormulaCopyOptions.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formgate/wizard/EditEidolon.h"
#include "formula/engine/Expression.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/controls/ComboBox.h"
#include "platform/window/WinUser.h"

namespace {

constexpr UINT WM_FORMULA_OPEN = 0x468;
// With this wParam, WM_FORMULA_OPEN carries a CExpression pointer in lParam; any other value
// clears the choice.
constexpr WPARAM kFormulaItem = 0x800000;
constexpr WPARAM kDragFormula = 0x1002;
// The position is the period number minus one, both when the combo is filled and when its text is
// read back, so the order must not change.
constexpr const char* kPeriodNames[] = {"1分钟线", "5分钟线", "15分钟线", "30分钟线", "60分钟线",
                                        "日线",    "周线",    "月线",     "多日线"};

}  // namespace

CExchPageMethod::CExchPageMethod(CWnd* parent) : CExchPageBase(IDD, parent) { m_part = &m_method; }

// The window is destroyed while its C++ object still exists; the unique_ptr frees the object
// afterwards. The destructor sits here because the header only forward-declares CEditEidolon, and
// deleting it needs the full type.
CExchPageMethod::~CExchPageMethod()
{
    if (m_wizard && m_wizard->m_hWnd)
        m_wizard->DestroyWindow();
}

int CExchPageMethod::AttachSettings(const ExchSettingPart& part)
{
    const auto* method = dynamic_cast<const ExchMethodSet*>(&part);
    if (!method)
        return 0;
    m_method = *method;
    return 1;
}

BOOL CExchPageMethod::OnInitDialog()
{
    CExchPageBase::OnInitDialog();
    for (const char* name : kPeriodNames)
        SendDlgItemMessage(IDC_PERIOD, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // A stored period outside 1 to 9 falls back to the daily one, so the combo index stays within
    // the nine names.
    const int period = m_method.period >= 1 && m_method.period <= 9 ? m_method.period : kExchPeriodDay;
    SendDlgItemMessage(IDC_PERIOD, CB_SETCURSEL, static_cast<WPARAM>(period - 1));
    if (CWnd* guide = GetDlgItem(IDC_GUIDE))
        guide->ShowWindow(SW_HIDE);
    // Must come before the formula is selected below, because ShowParameters does nothing without
    // the wizard window.
    CreateWizard();
    m_picker.SubclassDlgItem(IDC_PICKER, this);
    if (CFormulaTreeCtrl* tree = m_picker.ManagerReadyTree()) {
        CDlgFormulaMan* manager = GetFormulaManDlg();
        // The first copy clears the tree and the other two append, so this order also sets the
        // order of the groups in the picker.
        tree->CopyFrom(manager->FindTabTree(1), kCopyClearFirst, 0);
        tree->CopyFrom(manager->FindTabTree(4), kCopyAppend, 0);
        tree->CopyFrom(manager->FindTabTree(2), kCopyAppend, 0);
        if (HTREEITEM root = tree->GetRootItem())
            tree->Expand(root, TVE_EXPAND);
        // The pointer equals the stored one, so Choose sees no change and leaves the engine's buy
        // condition as it was.
        if (m_method.formula && tree->SelectFormula(m_method.formula))
            Choose(m_method.formula);
    }
    CheckDlgButton(IDC_EXACT, m_method.exactExRights ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// Uses a placeholder control for the position: its screen rectangle is converted to page
// coordinates and the placeholder is hidden. If creation fails, the object is dropped and the page
// works without a parameter area.
void CExchPageMethod::CreateWizard()
{
    CWnd* place = GetDlgItem(IDC_WIZARD_FRAME);
    if (!place)
        return;
    CRect frame;
    place->GetWindowRect(&frame);
    ScreenToClient(&frame);
    place->ShowWindow(SW_HIDE);
    m_wizard = std::make_unique<CEditEidolon>();
    if (!m_wizard->Create(this, frame, IDC_WIZARD)) {
        m_wizard.reset();
        return;
    }
    m_wizard->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    m_wizard->SetFont(GetFont(), FALSE);
    // Stays hidden until ShowParameters has a formula to lay out.
    m_wizard->ShowWindow(SW_HIDE);
}

void CExchPageMethod::ShowParameters(CExpression* formula)
{
    if (!m_wizard || !m_wizard->m_hWnd || !formula)
        return;
    m_wizard->ShowWindow(SW_SHOW);
    // A formula with notes is laid out from that text with its parameters in place; one without
    // gets plain rows, using its prompts if it has them.
    if (!formula->GetNotes().IsEmpty()) {
        m_wizard->Layout(formula->GetNotes(), formula->GetParams(), FALSE);
    } else {
        // One row per parameter; a formula with a single one keeps its row.
        CStringArray& prompts = formula->GetParamPrompts();
        m_wizard->LayoutLines(prompts.IsEmpty() ? nullptr : &prompts, formula->GetParams(), FALSE);
    }
    m_wizard->Invalidate();
}

void CExchPageMethod::Choose(CExpression* formula)
{
    // Compared before the member is overwritten; afterwards the old choice would be lost.
    const bool changed = formula != m_method.formula;
    m_method.formula = formula;
    // The sheet is told on each call, even when the formula is the same; the reset further down
    // runs only on a change.
    if (CWnd* sheet = GetSheet())
        sheet->SendMessage(GetFormulaMessages().compileData, COMPILE_DATA_EXCH_FORMULA,
                           reinterpret_cast<LPARAM>(formula));
    if (CDlgFormulaNote* usage = formula ? CDlgFormulaNote::ShownUsageDlg() : nullptr)
        usage->ShowUsage(formula->GetDescription(), formula->GetName());
    ShowParameters(formula);
    if (!changed)
        return;
    if (CExchCalcMain* engine = CurrentTestEngine()) {
        // The engine's buy condition starts afresh for the new formula.
        ExchBuySet& buy = engine->Settings().buy;
        // The old condition named an output line of the previous formula, so the line is emptied
        // and the comparison returns to "above 5".
        buy.line.Empty();
        buy.condition.op = kExchAbove;
        buy.condition.first = "5";
        buy.condition.second.Empty();
    }
    ApplyAndLoadParams();
    SetSheetCaption();
}

// Only a forward move saves and needs a formula; a direction of 0 or below leaves m_method as it
// is.
BOOL CExchPageMethod::OnKillActive(int direction)
{
    if (direction < 1)
        return TRUE;
    if (!m_method.formula) {
        ExchMessage(this, "请选择指标!");
        return FALSE;
    }
    m_method.exactExRights = IsDlgButtonChecked(IDC_EXACT) == BST_CHECKED ? 1 : 0;
    CString name;
    GetDlgItemText(IDC_PERIOD, name);
    // The period is found by its text. The second name, "5分钟线", has index 1 and gives period 2;
    // text that matches no name keeps the daily default.
    m_method.period = kExchPeriodDay;
    for (int i = 0; i < 9; ++i)
        if (name == kPeriodNames[i])
            m_method.period = i + 1;
    return ApplySettings() ? TRUE : FALSE;
}

BOOL CExchPageMethod::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_FIND) {
        // Mode 7: the formula types the page's picker offers.
        new CDlgFormulaFind(7, this, GetSheet());
        return TRUE;
    }
    return CExchPageBase::OnCommand(wParam, lParam);
}

LRESULT CExchPageMethod::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_FORMULA_OPEN) {
        if (wParam == kFormulaItem) {
            Choose(reinterpret_cast<CExpression*>(lParam));
        } else {
            // Clears the formula without calling Choose, so the sheet and the engine are not told.
            // OnKillActive then refuses to move forward until a formula is picked.
            m_method.formula = nullptr;
            if (m_wizard && m_wizard->m_hWnd)
                m_wizard->ShowWindow(SW_HIDE);
        }
        return 0;
    }
    if (message == GetFormulaMessages().compileDragData) {
        CFormulaTreeCtrl* tree = m_picker.GetTree();
        // Answers 0 for anything but a formula drop, and 1 once the formula is taken.
        if (wParam != kDragFormula || !lParam || !tree)
            return 0;
        auto* formula = reinterpret_cast<CExpression*>(lParam);
        // Moves the tree's selection to the dropped formula, so the picker and m_method show the
        // same choice.
        tree->SelectFormula(formula);
        Choose(formula);
        return 1;
    }
    return CExchPageBase::WindowProc(message, wParam, lParam);
}
