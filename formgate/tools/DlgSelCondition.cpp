/*
 * Lets the user choose a formula from a tree, either to answer a request or to edit one condition.
 * OnInitDialog fills the tree according to m_mode and then makes a first selection; selections
 * arrive as WM_FORMULA_OPEN and go to OnFormulaSelected or OnGroupSelected. In edit mode these set
 * up m_editor around m_condition, and OnOK captures the controls back into it. In pick mode OnOK
 * takes the formula from the tree and HandOn sends it where the bits of the request's type say.
 */
#include "formgate/tools/DlgSelCondition.h"

#include <climits>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/tools/ConditionUnionText.h"
#include "formgate/tools/ScreeningHost.h"
#include "formgate/tools/UnionTree.h"
#include "formgate/trees/FormulaCopyOptions.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formgate/wizard/EditEidolon.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"
#include "formula/engine/DragCodes.h"

namespace {

constexpr UINT WM_FORMULA_OPEN = 0x468;
constexpr WPARAM kOpenFormula = 0x800000;
constexpr WPARAM kOpenGroup = 7;
constexpr WPARAM kDragFormula = 0x1002;
constexpr uint32_t kGroupedKinds = 0x90008;
constexpr uint8_t kFormulaKinds[] = {1, 2, 4, 8};

// The report command a picker of the ranking report answers (0: none).
WPARAM ReportCommandOf(int32_t type)
{
    // Types without a 0x700 bit are turned away first: 0x720 gives COMPILE_DATA_INDICATOR_SORT and
    // 0x730 the ALT command, but 0x820 gives 0 although its 0xF0 part is 0x20 as well.
    if (!(type & 0x700))
        return 0;
    switch (type & 0xF0) {
    case 0x20: return COMPILE_DATA_INDICATOR_SORT;
    case 0x30: return COMPILE_DATA_INDICATOR_SORT_ALT;
    default: return 0;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSelCondition, CPymBaseDialog)
    ON_WM_DESTROY()
    ON_CBN_SELCHANGE(CConditionEditor::IDC_OPERATOR, OnOperatorChange)
    ON_BN_CLICKED(IDC_NOTES, OnNotes)
END_MESSAGE_MAP()

CDlgSelCondition::CDlgSelCondition(CWnd* parent, ExpressRequest* request)
    : CPymBaseDialog(IDD, parent), m_request(request)
{
}

CDlgSelCondition::~CDlgSelCondition() = default;

// The picker edits its own copy, so cancelling leaves the caller's condition as it was.
void CDlgSelCondition::SetCondition(const ConditionItem& condition) { m_condition.CopyFrom(condition); }

HWND CDlgSelCondition::Receiver() const { return ScreeningHostWindow(m_owner); }

BOOL CDlgSelCondition::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_editor.Attach(this, false);
    m_tabs.SubclassDlgItem(IDC_TABS, this);
    CreateWizard();
    if (m_mode == kEditCondition) {
        SetWindowText("选择条件");
    } else if (const CString title = m_request ? m_request->text.CaptionText() : CString(); !title.IsEmpty()) {
        SetWindowText(title.GetString());
    }
    m_editor.HideAll();
    // This has to come before the first selection, because OnFormulaSelected shows the notes
    // button and the parameter window again.
    if (m_mode == kPickFormula) {
        if (CWnd* notes = GetDlgItem(IDC_NOTES))
            notes->ShowWindow(SW_HIDE);
        if (m_wizard && m_wizard->m_hWnd)
            m_wizard->ShowWindow(SW_HIDE);
    }
    // The tree must be filled before ShowCondition, SelectFormula or SelectFirstFormula can find
    // an item in it.
    FillTree();
    if (m_mode == kEditCondition) {
        ShowCondition();
    } else {
        CFormulaTreeCtrl* tree = m_tabs.GetTree();
        const CExpression* given = m_request ? m_request->data.Formula() : nullptr;
        // An 0x8xx request's data is where the choice goes; it may hold the
        // formula chosen last time.
        if (!given || !tree || !tree->SelectFormula(given))
            SelectFirstFormula();
    }
    if (CFormulaTreeCtrl* tree = m_tabs.GetTree()) {
        tree->SetFocus();
        return FALSE;
    }
    return TRUE;
}

bool CDlgSelCondition::EditSelected(UnionTree& tree, CWnd* parent)
{
    ConditionItem* condition = tree.SelectedCondition();
    if (!condition)
        return false;
    CDlgSelCondition picker(parent, nullptr);
    picker.SetMode(kEditCondition);
    picker.SetCondition(*condition);
    if (picker.DoModal() != IDOK)
        return false;
    // The picker may have run a nested loop that rebuilt nothing: the
    // selection still names this condition.
    ConditionItem* same = tree.SelectedCondition();
    if (!same)
        return false;
    *same = picker.GetCondition();
    // The tree's entry is redrawn only after the condition has been replaced, so that it reflects
    // the new values.
    tree.RefreshSelected();
    return true;
}

void CDlgSelCondition::FillTree()
{
    CFormulaTreeCtrl* tree = m_tabs.ManagerReadyTree();
    if (!tree)
        return;
    CDlgFormulaMan* manager = GetFormulaManDlg();
    tree->Clear();
    // Condition editing counts as type 0 and so offers the formulas of all trees. Otherwise the
    // low four bits name the kinds: 0x713 has 3 there, so the trees of kinds 1 and 2 are added,
    // with kGroupedKinds because its 0xF0 part is 0x10.
    const int32_t type = m_request && m_mode == kPickFormula ? m_request->type : 0;
    if ((type & 0xF) == 0) {
        manager->CopyAllTrees(tree, kCopyClearFirst);
    } else {
        uint32_t flags = (type & 0x700) && (type & 0xF0) == 0x10 ? kGroupedKinds : kCopyAppend;
        // A nonzero type comes only from m_request, so the request can be read here without a null
        // check.
        if (m_request->argument > 0xFFFFFF)
            flags |= kCopyFlat;
        for (uint8_t kind : kFormulaKinds)
            if (type & kind)
                tree->CopyFrom(manager->FindTabTree(kind), flags, 0);
    }
    // Added after the copying, since clearing the tree would remove it. ShowCondition finds this
    // root again by the same name.
    if (m_mode == kEditCondition)
        tree->InsertSpecialRoot(kCurrentScreenRoot, 3, kConditionField);
}

// The frame control only marks the place: its rectangle is taken and it is hidden. Without it
// m_wizard stays null, and if Create fails the object exists without a window, which is why other
// methods test both m_wizard and m_hWnd.
void CDlgSelCondition::CreateWizard()
{
    CWnd* place = GetDlgItem(IDC_WIZARD_FRAME);
    if (!place)
        return;
    CRect frame;
    place->GetWindowRect(&frame);
    ScreenToClient(&frame);
    place->ShowWindow(SW_HIDE);
    m_wizard = std::make_unique<CEditEidolon>();
    if (m_wizard->Create(this, frame, IDC_WIZARD_FRAME + 1)) {
        m_wizard->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
        m_wizard->SetFont(GetFont(), FALSE);
    }
}

// Condition editing starts on the condition given: its formula (or the
// fundamental group) selected, then its period, line, operator and values.
void CDlgSelCondition::ShowCondition()
{
    // Selecting an item below can bring on OnFormulaSelected, which passes m_condition to the
    // editor's set-up. The copy keeps the values that are to be shown at the end.
    const ConditionItem given = [&] {
        ConditionItem copy;
        copy.CopyFrom(m_condition);
        return copy;
    }();
    CFormulaTreeCtrl* tree = m_tabs.GetTree();
    // A type of INT_MIN marks a condition for which nothing has been chosen yet; OnOK tests for
    // the same value.
    if (!tree || given.type == INT_MIN)
        return;
    if (given.type == kConditionField) {
        if (HTREEITEM root = tree->FindRootItem(kCurrentScreenRoot))
            tree->SelectItem(root);
    } else {
        CValue* entry = nullptr;
        CExpression* formula = nullptr;
        if (LookupFormula(GetFormulaTable(), given.formulaName, static_cast<uint8_t>(given.type & 0xFF), entry) && entry)
            formula = entry->GetFormula();
        if (!formula || !tree->SelectFormula(formula))
            return;
    }
    // Comes last, because the selection made above sets up the controls that these values go into.
    m_editor.ShowCondition(given);
}

void CDlgSelCondition::SelectFirstFormula()
{
    CFormulaTreeCtrl* tree = m_tabs.GetTree();
    HTREEITEM item = tree ? tree->GetRootItem() : nullptr;
    if (!item)
        return;
    // Follows first children only, without looking at siblings, so a first group that is empty is
    // itself selected.
    while (HTREEITEM child = tree->GetChildItem(item))
        item = child;
    tree->EnsureVisible(item);
    tree->SelectItem(item);
}

CExpression* CDlgSelCondition::SelectedFormula()
{
    CFormulaTreeCtrl* tree = m_tabs.GetTree();
    HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
    return item ? tree->GetItemFormula(item) : nullptr;
}

void CDlgSelCondition::ShowParameters(CExpression* formula)
{
    if (!m_wizard || !m_wizard->m_hWnd || !formula)
        return;
    // A formula with notes has its parameters laid out within that text; one without gets an empty
    // set of lines and the parameters alone.
    if (!formula->GetNotes().IsEmpty()) {
        m_wizard->Layout(formula->GetNotes(), formula->GetParams(), FALSE);
    } else {
        CStringArray lines;
        m_wizard->LayoutLines(&lines, formula->GetParams(), FALSE);
    }
    m_wizard->ShowWindow(SW_SHOW);
    m_wizard->Invalidate();
}

void CDlgSelCondition::OnFormulaSelected(CExpression* formula)
{
    if (!formula)
        return;
    if (m_mode == kEditCondition)
        m_editor.SetupFormula(m_condition, formula);
    if (CWnd* notes = GetDlgItem(IDC_NOTES))
        notes->ShowWindow(SW_SHOW);
    ShowParameters(formula);
}

// Only the root added for condition fields matters here; other groups leave the editor as it is.
// The parameter window of a formula chosen earlier is hidden.
void CDlgSelCondition::OnGroupSelected(const FormulaTreeItem* record)
{
    if (m_mode != kEditCondition || !record || record->specialType != kConditionField)
        return;
    m_editor.SetupFields(m_condition);
    if (m_wizard && m_wizard->m_hWnd)
        m_wizard->ShowWindow(SW_HIDE);
}

void CDlgSelCondition::OnOperatorChange() { m_editor.OnOperatorChange(); }

void CDlgSelCondition::OnNotes()
{
    CExpression* formula = SelectedFormula();
    CDlgFormulaMan* manager = GetFormulaManDlg();
    if (!formula) {
        MessageBox(kChooseFormula, " 提示 ", MB_OK);
        return;
    }
    if (manager) {
        ExpressRequest request(EXPRESS_FORMULA_USAGE);
        request.data = formula;
        manager->ShowFormulaNote(request, false);
    }
}

void CDlgSelCondition::OnOK()
{
    if (m_mode == kEditCondition) {
        // The test reads m_condition and not the tree's formula, so that a condition on fields can
        // be confirmed as well.
        if (m_condition.type == INT_MIN) {
            MessageBox(kChooseFormula, " 提示 ", MB_OK);
            return;
        }
        m_editor.Capture(m_condition);
        EndDialog(IDOK);
        return;
    }
    CExpression* formula = SelectedFormula();
    if (!formula) {
        MessageBox(kChooseFormula, " 提示 ", MB_OK);
        return;
    }
    HandOn(formula);
    EndDialog(IDOK);
}

void CDlgSelCondition::HandOn(CExpression* formula)
{
    if (!m_request)
        return;
    const int32_t type = m_request->type;
    // The order of the tests decides the route. 0x801 is written back into the request; 0x720 goes
    // to the report; 0x710 is sent as a DraggedFormula and 0x740 as a ChartFormula. 0x80F matches
    // none, as its low part is above 8 and it has no 0x700 bit. A type with both 0x800 and 0x700
    // bits is written back if its low part is at most 8.
    if ((type & 0x800) && (type & 0xF) <= 8) {
        m_request->data = formula;
        return;
    }
    if (!(type & 0x700))
        return;
    if (const WPARAM report = ReportCommandOf(type)) {
        SendCompileData(Receiver(), report, reinterpret_cast<LPARAM>(formula));
        return;
    }
    HWND receiver = Receiver();
    if (!receiver)
        return;
    using tidemark::window::SendPayload;
    const UINT message = GetFormulaMessages().compileDragData;
    if ((type & 0xF0) == 0x10)
        SendPayload<drag::DraggedFormula>(receiver, message, formula);
    else
        SendPayload<drag::ChartFormula>(receiver, message, formula);
}

void CDlgSelCondition::OnCancel()
{
    // The ranking report waits for the picker's answer either way.
    if (m_mode == kPickFormula && m_request)
        if (const WPARAM report = ReportCommandOf(m_request->type))
            SendCompileData(Receiver(), report, kIndicatorSortCancelled);
    EndDialog(IDCANCEL);
}

void CDlgSelCondition::OnDestroy()
{
    // Destroys only the window, while its parent still exists; the object itself lives until
    // m_wizard goes with the dialog object.
    if (m_wizard && m_wizard->m_hWnd)
        m_wizard->DestroyWindow();
    CPymBaseDialog::OnDestroy();
}

LRESULT CDlgSelCondition::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_FORMULA_OPEN) {
        // The code in wParam decides what lParam points to, a formula or a tree record, so the two
        // casts must not be swapped. Other codes are swallowed.
        if (wParam == kOpenFormula)
            OnFormulaSelected(reinterpret_cast<CExpression*>(lParam));
        else if (wParam == kOpenGroup)
            OnGroupSelected(reinterpret_cast<const FormulaTreeItem*>(lParam));
        return 0;
    }
    // A formula found by the find dialog.
    if (message == GetFormulaMessages().compileDragData && wParam == kDragFormula && lParam) {
        auto* formula = reinterpret_cast<CExpression*>(lParam);
        // Moving the tree's selection is enough, since in pick mode OnOK reads the choice from
        // there.
        if (CFormulaTreeCtrl* tree = m_tabs.GetTree())
            tree->SelectFormula(formula);
        return 0;
    }
    return CPymBaseDialog::WindowProc(message, wParam, lParam);
}
