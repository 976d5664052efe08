/*
 * Runs the editing of one formula at a time: opening or resetting fills the controls, compiling
 * turns them into a new CExpression held by an entry of the formula table, and saving compiles,
 * files the formula in its group and hides the window. m_openState and m_openingName, set on
 * opening, decide whether compiling adds, replaces or renames an entry. The notes, result list,
 * insert tree and function browser are windows of their own that must be hidden and destroyed
 * along with the editor. Closing merely hides the editor, so its state lasts until the next
 * opening.
 */
#include "formgate/editor/DlgFormulaEdit.h"

#include <algorithm>
#include <exception>

#include "formgate/editor/BuiltinFunctions.h"
#include "formgate/editor/CompletionList.h"
#include "formgate/editor/DlgCompileResult.h"
#include "formgate/editor/DlgDisablePeriod.h"
#include "formgate/editor/DlgFormulaNote.h"
#include "formgate/editor/DlgFunctionMan.h"
#include "formgate/editor/EditorMessages.h"
#include "formgate/editor/ScriptEditViewFormula.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/manager/DlgPassword.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formgate/wizard/ParamGridCtrl.h"
#include "formula/engine/CompileError.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SymbolMap.h"
#include "platform/controls/Button.h"
#include "platform/controls/ListCtrl.h"
#include "platform/controls/Menu.h"
#include "platform/controls/TabCtrl.h"
#include "platform/frame/MenuBar.h"
#include "platform/window/WinUser.h"
#include "formula/engine/DragCodes.h"

namespace {

// Returns a reference to the one static pointer, so the setter, the destructor and OnDestroy all
// write the same slot.
CDlgFormulaEdit*& ActiveEditorSlot()
{
    static CDlgFormulaEdit* editor = nullptr;
    return editor;
}

constexpr int kMinWidth = 517;
constexpr int kMinHeight = 359;
constexpr const char* kNewGroup = "自定义";
// Posted by the password field when it lost the focus: wParam = the
// control that took it. Asking from inside the focus change would move the
// focus again while it is being moved.
constexpr UINT WM_CONFIRM_PASSWORD = WM_USER + 0x31;
// The insert tree's size at first.
constexpr int kTreeWidth = 300;
constexpr int kTreeHeight = 200;
// Built-in categories the insert tree lists (the drawing functions are no
// insertable category there).
constexpr int kTreeCategories = 11;

// The types are single bits, not a running number. An unknown type gives an empty text, and the
// caption then begins with the dash.
const char* TypeName(int type)
{
    switch (type) {
    case 1: return "技术指标";
    case 2: return "条件选股";
    case 4: return "交易系统";
    case 8: return "五彩Ｋ线";
    default: return "";
    }
}

CString Trimmed(CString text)
{
    text.Trim();
    return text;
}

// The tree item holding entry, anywhere below parent.
HTREEITEM FindEntryItem(CFormulaTreeCtrl& tree, const CExpValue* entry, HTREEITEM parent = TVI_ROOT)
{
    // The search goes depth first, looking at an item before its children. It compares entry
    // pointers, not names, so formulas of equal name but different type are not mixed up.
    HTREEITEM child = parent == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(parent);
    for (; child; child = tree.GetNextSiblingItem(child)) {
        if (FormulaTreeItem* record = tree.GetRecord(child); record && record->entry == entry &&
                                                              (record->kind & kItemFormula))
            return child;
        if (HTREEITEM found = FindEntryItem(tree, entry, child))
            return found;
    }
    return nullptr;
}

}  // namespace

CDlgFormulaEdit* ActiveFormulaEditor() { return ActiveEditorSlot(); }
void SetActiveFormulaEditor(CDlgFormulaEdit* editor) { ActiveEditorSlot() = editor; }

BEGIN_MESSAGE_MAP(CDlgFormulaEdit, CPymBaseDialog)
    ON_MESSAGE(WM_FORMULA_OPEN, OnFormulaOpen)
    ON_MESSAGE(WM_INSERT_FORMULA, OnInsertFormula)
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_DESTROY()
    ON_WM_INITMENUPOPUP()
    ON_MESSAGE(WM_CONFIRM_PASSWORD, OnConfirmPassword)
END_MESSAGE_MAP()

CDlgFormulaEdit::CDlgFormulaEdit(CDlgFormulaMan* manager) : CPymBaseDialog(IDD, manager), m_manager(manager)
{
    // WM_INITDIALOG arrives during Create, so OnInitDialog runs while this constructor is still
    // active; m_manager is already set by then, but an override in a derived class would not be
    // reached.
    Create(IDD, manager);
}

CDlgFormulaEdit::~CDlgFormulaEdit()
{
    if (ActiveEditorSlot() == this)
        ActiveEditorSlot() = nullptr;
    // The window must go while the members are still alive, since OnDestroy uses them; by the time
    // the base destructor runs they are gone.
    if (m_hWnd)
        DestroyWindow();
    // The browser deletes itself with its window; one still standing goes here.
    if (m_functionBrowser) {
        // The slot is emptied first and the work goes on with a copy, because the browser holds
        // the address of that slot and writes to it as it dies.
        CDlgFunctionMan* browser = m_functionBrowser;
        m_functionBrowser = nullptr;
        if (browser->m_hWnd)
            browser->DestroyWindow();
        else
            delete browser;
    }
}

// ---- set-up and layout ----

BOOL CDlgFormulaEdit::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    CreateMenuBar();
    m_groups.SubclassDlgItem(IDC_GROUP, this);
    CRect gridPlace;
    // The template's placeholder controls mark where the grid and the view belong. GetWindowRect
    // gives screen coordinates, so they are converted before a child window is created from them.
    if (CWnd* placeHolder = GetDlgItem(IDC_GRID_PLACE)) {
        placeHolder->GetWindowRect(&gridPlace);
        ScreenToClient(&gridPlace);
    }
    m_grid = std::make_unique<CParamGridCtrl>();
    if (!m_grid->Create(gridPlace, this, IDC_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) {
        LogFormgateError(__FILE__, __LINE__, "formula editor: its parameter grid could not be created");
        // An empty m_grid is a legal state: the editor goes on without parameters, and later uses
        // test the pointer first.
        m_grid.reset();
    } else {
        m_grid->SetFont(GetFont(), FALSE);
        m_grid->SetupParamTable(kParamRows);
    }
    CRect place;
    if (CWnd* viewPlace = GetDlgItem(IDC_VIEW_PLACE)) {
        viewPlace->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    // The view is a plain pointer because it goes with its window; no unique_ptr may own it. Its
    // size of 300 by 100 is provisional, as LayoutControls sets the real one.
    m_view = new CScriptEditViewFormula;
    if (!m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(place.left, place.top, place.left + 300, place.top + 100),
                        this, IDC_VIEW)) {
        LogFormgateError(__FILE__, __LINE__, "formula editor: its source view could not be created");
        // The editor still opens without a view; Compile then returns null, and the other methods
        // test m_view before using it.
        m_view = nullptr;
    } else {
        m_view->SetTables(GetFormulaTable(), GetSharedTable(), GetBuiltinTable());
        m_view->BuildKeywords();
    }
    SetActiveFormulaEditor(this);
    m_usageNote = std::make_unique<CDlgFormulaNote>(this);
    if (!m_usageNote->CreateNote(this, CDlgFormulaNote::kUsage))
        m_usageNote.reset();
    m_wizardNote = std::make_unique<CDlgFormulaNote>(this);
    if (!m_wizardNote->CreateNote(this, CDlgFormulaNote::kWizardText))
        m_wizardNote.reset();
    m_result = std::make_unique<CDlgCompileResult>(this);
    if (m_result->Create(CDlgCompileResult::IDD, this)) {
        // The two are linked both ways: the result window knows the view, and the view gets the
        // list to report into.
        m_result->SetView(m_view);
        if (m_view)
            m_view->SetResultList(&m_result->List());
    }
    if (auto* tab = static_cast<CTabCtrl*>(GetDlgItem(IDC_RESULT_TAB)))
        tab->InsertItem(0, "编译结果");
    CheckDlgButton(IDC_SUB_CHART, BST_CHECKED);
    CRect window;
    GetWindowRect(&window);
    // This has to follow CreateMenuBar, which fills in m_menuBarHeight. The change of size also
    // brings OnSize, which lays out the controls created above.
    SetWindowPos(nullptr, 0, 0, kMinWidth, kMinHeight + m_menuBarHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void CDlgFormulaEdit::CreateMenuBar()
{
    // Without a menu in the dialog template m_menuBar stays empty, and layout and key handling
    // pass over it.
    if (!::GetMenu(m_hWnd))
        return;
    m_menuBar = CreateDialogMenuBar(this, m_menuBarHeight);
    if (!m_menuBar)
        LogFormgateError(__FILE__, __LINE__, "formula editor: its menu bar could not be created");
}

void CDlgFormulaEdit::OnSize(UINT nType, int cx, int cy)
{
    CPymBaseDialog::OnSize(nType, cx, cy);
    // A minimised window reports a size of 0 by 0; skipping it keeps the last layout.
    if (cx > 0 && cy > 0)
        LayoutControls(cx, cy);
}

void CDlgFormulaEdit::LayoutControls(int width, int height)
{
    if (m_menuBar && m_menuBar->m_hWnd)
        m_menuBar->MoveWindow(0, 0, width, m_menuBarHeight);
    // WM_SIZE can arrive while the dialog is still being created, before there is a view to place.
    if (!m_view || !m_view->m_hWnd)
        return;
    CRect place;
    if (CWnd* viewPlace = GetDlgItem(IDC_VIEW_PLACE)) {
        viewPlace->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    // The view starts at its placeholder's corner and leaves 40 pixels at the bottom. With height
    // 400 and top 100 it gets 400 - 40 - 100 = 260 pixels and ends at 360. The lower bound of 1
    // keeps a very small window from giving a negative size.
    m_view->MoveWindow(place.left, place.top, std::max(width - place.left, 1), std::max(height - 40 - place.top, 1));
    // The status line and the result window share this rectangle, so ShowResultPane has to hide
    // the one before it shows the other.
    const CRect bottom(place.left, height - 39, width, height - 1);
    if (CWnd* status = GetDlgItem(IDC_STATUS))
        status->MoveWindow(bottom);
    if (m_result && m_result->m_hWnd)
        m_result->MoveWindow(bottom);
    // Starting at width + 5, the tab lies beyond the right edge of the client area.
    if (CWnd* tab = GetDlgItem(IDC_RESULT_TAB))
        tab->MoveWindow(width + 5, height - 39, 90, 60);
}

void CDlgFormulaEdit::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // These are the same sizes OnInitDialog gives the window, so the user can enlarge the editor
    // but not shrink it below its first size.
    info->ptMinTrackSize.x = kMinWidth;
    info->ptMinTrackSize.y = kMinHeight + m_menuBarHeight;
}

void CDlgFormulaEdit::ShowResultPane()
{
    if (!m_result || !m_result->m_hWnd)
        return;
    if (CWnd* status = GetDlgItem(IDC_STATUS))
        status->ShowWindow(SW_HIDE);
    m_result->ShowWindow(SW_SHOW);
    m_resultShown = true;
}

// A parent gets WM_DESTROY before its children are destroyed, so their windows can still be used
// here. The insert tree and menu bar objects are freed at once; the notes and the result window
// lose their windows but keep their objects until the editor is deleted, which is why other
// methods test m_hWnd as well as the pointer.
void CDlgFormulaEdit::OnDestroy()
{
    if (ActiveEditorSlot() == this)
        ActiveEditorSlot() = nullptr;
    if (m_insertTree && m_insertTree->m_hWnd)
        m_insertTree->DestroyWindow();
    m_insertTree.reset();
    if (m_menuBar && m_menuBar->m_hWnd)
        m_menuBar->DestroyWindow();
    m_menuBar.reset();
    for (auto* note : {m_usageNote.get(), m_wizardNote.get()})
        if (note && note->m_hWnd)
            note->DestroyWindow();
    if (m_functionBrowser && m_functionBrowser->m_hWnd)
        m_functionBrowser->DestroyWindow();  // clears m_functionBrowser
    if (m_result && m_result->m_hWnd)
        m_result->DestroyWindow();
    m_view = nullptr;  // the view goes with its window
    CPymBaseDialog::OnDestroy();
}

void CDlgFormulaEdit::SetCaption(int type, const CString& text)
{
    CString caption;
    caption.Format("%s-%s", TypeName(type), text.GetString());
    SetWindowText(caption);
}

// The buttons are enabled for technical formulas alone, so m_formulaType must be set before this
// is called, as OpenFormula does.
void CDlgFormulaEdit::SetSubChart(int subChart)
{
    m_subChart = subChart;
    CheckDlgButton(IDC_MAIN_CHART, subChart ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(IDC_SUB_CHART, subChart ? BST_CHECKED : BST_UNCHECKED);
    for (int id : {IDC_MAIN_CHART, IDC_SUB_CHART})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(m_formulaType == kFormulaTechnical);
}

// ---- parameters ----

void CDlgFormulaEdit::AppendParameters(const CExpression* formula)
{
    if (formula && m_grid)
        m_grid->FillParamRows(formula->GetParams(), true);
}

// ---- satellites ----

void CDlgFormulaEdit::ShowFunctionBrowser()
{
    if (!m_functionBrowser) {
        // The browser gets the address of m_functionBrowser so that it can clear it when its
        // window goes; the next call then makes a new browser. The slot is set before
        // CreateAndShow so that the check after a failure can tell whether the object still
        // exists.
        auto* browser = new CDlgFunctionMan(this, m_view, GetBuiltinTable(),
                                            m_view ? m_view->GetFormulaTable() : nullptr, &m_functionBrowser);
        m_functionBrowser = browser;
        if (!browser->CreateAndShow()) {
            // A window that came and went deleted its object and cleared the slot.
            if (m_functionBrowser == browser) {
                m_functionBrowser = nullptr;
                delete browser;
            }
        }
        return;
    }
    m_functionBrowser->ShowDialog(1);
}

void CDlgFormulaEdit::FillInsertTree(bool functions)
{
    CFormulaTreeCtrl& tree = *m_insertTree;
    const int mode = functions ? kTreeEditorText : kTreeEditorFormula;
    // A tree already filled for this mode is kept. Switching between functions and formulas
    // rebuilds it, since both share the one control.
    if (tree.GetMode() == mode && tree.GetCount() > 0)
        return;
    if (functions) {
        tree.DeleteAllItems();
        tree.SetMode(mode);
        CSymbolMap* builtins = GetBuiltinTable();
        for (int category = 0; category < kTreeCategories && builtins; ++category) {
            // Every category has its node, even one without functions.
            const CString name(kFunctionCategoryNames[category]);
            HTREEITEM node = tree.InsertItem(name, 0, 0);
            tree.SetItemState(node, TVIS_BOLD, TVIS_BOLD);
            // The whole table is walked once for each category. Category 0 takes every function
            // offered, so one of category 3 appears under node 0 and again under node 3, while one
            // of category 11 or above appears under node 0 alone.
            ForEachBuiltinFunction(*builtins, [&](CFunExpresion* function) {
                // The id is judged as a signed 16-bit number: 0x8001 becomes -32767 and is
                // skipped.
                if (static_cast<int16_t>(function->GetId()) < 0)
                    return;  // the extension functions are never offered
                if (category != 0 && function->GetCategory() != category)
                    return;
                tree.InsertFunctionItem(name, CString(), function, node);
            });
        }
        return;
    }
    if (!m_manager)
        return;
    tree.Clear();
    tree.DeleteAllItems();
    tree.SetMode(mode);
    m_manager->CopyAllTrees(&tree, kCopyAppend);
}

void CDlgFormulaEdit::ShowInsertTree(bool functions)
{
    // Formulas are copied from the manager's trees, so that mode needs a manager; the functions
    // come from the built-in table and do not.
    if (!m_view || (!functions && !m_manager))
        return;
    if (!m_insertTree) {
        // The tree is created on first use and held locally until its window exists. A failure
        // thus leaves m_insertTree empty, and the next call tries again.
        auto tree = std::make_unique<CFormulaTreeCtrl>();
        constexpr DWORD kStyle =
            WS_POPUP | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
        if (!tree->CreateEx(WS_EX_CLIENTEDGE, kStyle, CRect(0, 0, kTreeWidth, kTreeHeight), this, IDC_INSERT_TREE)) {
            LogFormgateError(__FILE__, __LINE__, "formula editor: its insert tree could not be created");
            return;
        }
        tree->SetFont(GetFont(), FALSE);
        if (m_manager && m_manager->GetTreeImages())
            tree->SetImageList(m_manager->GetTreeImages(), TVSIL_NORMAL);
        m_insertTree = std::move(tree);
    }
    if (m_insertTree->IsWindowVisible())
        return;
    CRect view;
    m_view->GetWindowRect(&view);
    const int half = view.Width() / 2;
    // The tree is a popup, so it takes the screen coordinates of GetWindowRect unconverted. It
    // covers the right half of the view: with left 100 and width 600 it starts at 400 and is 300
    // wide.
    m_insertTree->MoveWindow(view.left + half, view.top, half, view.Height());
    FillInsertTree(functions);
    m_insertTree->ShowWindow(SW_SHOW);
    m_insertTree->SetFocus();
}

// ---- opening ----

LRESULT CDlgFormulaEdit::OnFormulaOpen(WPARAM, LPARAM lParam)
{
    return OpenFormula(reinterpret_cast<CExpression*>(lParam));
}

// Loads an existing formula into the controls. Returns 1 when it is open, and 0 for no formula, a
// view without a formula table, or a password that was not given.
LRESULT CDlgFormulaEdit::OpenFormula(CExpression* formula)
{
    if (!formula || (m_view && !m_view->GetFormulaTable()))
        return 0;
    CString remembered;
    GetDlgItemText(IDC_NAME, remembered);
    // The type comes first because SetSubChart and SetCaption below depend on it.
    m_formulaType = formula->GetType();
    const CString name = formula->GetName();
    SetDlgItemText(IDC_NAME, name);
    m_openingName = name;
    m_openState = kModifying;
    if (CWnd* edit = GetDlgItem(IDC_NAME))
        edit->EnableWindow(FALSE);
    SetSubChart(formula->TestFlags(kFormulaMainChart) ? 0 : 1);
    // All flags are copied, but Compile hands on just the top byte; the chart flag is taken from
    // m_subChart instead.
    m_flagCopy = formula->GetFlags();
    const bool protectedFormula = !formula->GetPassword().IsEmpty();
    if (protectedFormula && !AskFormulaPassword(this, formula)) {
        SetDlgItemText(IDC_NAME, remembered);
        return 0;
    }
    SetDlgItemText(IDC_PASSWORD, formula->GetPassword());
    // The stored password counts as confirmed, so ConfirmPassword asks again only after the user
    // changes the field.
    m_confirmedPassword = formula->GetPassword();
    // Whether the field is enabled carries meaning: ConfirmPassword passes a disabled one, and
    // Compile then sets no password on the new formula.
    if (CWnd* password = GetDlgItem(IDC_PASSWORD))
        password->EnableWindow(protectedFormula);
    CheckDlgButton(IDC_PROTECT, protectedFormula ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_DESCRIPTION, formula->GetFullName());
    if (m_usageNote)
        m_usageNote->ShowUsage(formula->GetDescription(), name);
    if (m_wizardNote)
        m_wizardNote->ShowWizardText(formula->GetNotes(), name);
    if (m_grid)
        m_grid->FillParamRows(formula->GetParams(), false);
    if (m_view) {
        m_view->GetRichEditCtrl().SetSel(0, -1);
        // The change colours the new text as typing would.
        m_view->GetRichEditCtrl().ReplaceSel(formula->GetSource(), TRUE);
        m_view->GetRichEditCtrl().SetSel(0, 0);
    }
    // The key and source as opened are kept for Save, which compares the text with the edited one,
    // and for RestoreDefault.
    m_default.key = formula->GetKey();
    m_default.text = formula->GetSource();
    if (m_view)
        m_view->SetFocus();
    SetCaption(m_formulaType, name);
    // The group list filled here carries tree items as its data, which MoveToChosenGroup reads
    // when saving.
    if (m_manager)
        m_manager->FillEditorGroups(this, formula);
    if (m_result && m_result->m_hWnd)
        m_result->List().DeleteAllItems();
    return 1;
}

void CDlgFormulaEdit::ResetForNewFormula()
{
    if (m_result && m_result->m_hWnd)
        m_result->List().DeleteAllItems();
    // An empty key makes Save skip Transfer(true), so a formula started from scratch takes no part
    // in it.
    m_default.key.Empty();
    m_default.text.Empty();
    if (m_view && !m_view->GetFormulaTable())
        return;
    m_openState = kNewFormula;
    m_openingName.Empty();
    if (m_view) {
        m_view->GetRichEditCtrl().SetSel(0, -1);
        m_view->GetRichEditCtrl().ReplaceSel("", TRUE);
    }
    SetDlgItemText(IDC_NAME, "");
    if (CWnd* edit = GetDlgItem(IDC_NAME)) {
        // OpenFormula disables the name field, so it has to be enabled again for a new formula.
        edit->EnableWindow(TRUE);
        edit->SetFocus();
    }
    SetSubChart(1);
    m_flagCopy = 0;
    SetDlgItemText(IDC_PASSWORD, "");
    if (CWnd* password = GetDlgItem(IDC_PASSWORD))
        password->EnableWindow(FALSE);
    CheckDlgButton(IDC_PROTECT, BST_UNCHECKED);
    SetDlgItemText(IDC_DESCRIPTION, "");
    // With nothing confirmed, the first password typed for the new formula has to be entered
    // twice.
    m_confirmedPassword.Empty();
    for (auto* note : {m_usageNote.get(), m_wizardNote.get()})
        if (note)
            note->Reset();
    if (m_grid)
        m_grid->FillParamRows(nullptr, false);
    // The period dialog keeps its choices while hidden; without the reset the previous formula's
    // default period would pass to the new one in Compile.
    if (CDlgDisablePeriod* periods = m_view ? m_view->GetPeriodDialog() : nullptr)
        periods->Reset();
}

// ---- compiling ----

bool CDlgFormulaEdit::Refuse(const char* text, int focusId, bool selectAll)
{
    ::MessageBoxA(m_hWnd, text, "提示", MB_OK | MB_ICONINFORMATION);
    if (CWnd* control = GetDlgItem(focusId)) {
        control->SetFocus();
        // Selecting the whole text lets the user's next keystroke replace the refused name.
        if (selectAll)
            control->SendMessage(EM_SETSEL, 0, -1);
    }
    return false;
}

// Builds a new formula from the controls and puts it into the table. Returns null when it was
// refused or did not parse, and the marker kEmptySource for an empty source; callers must compare
// with that marker before using the pointer. Any other result is already owned by its table entry
// and must not be deleted by the caller.
CExpression* CDlgFormulaEdit::Compile()
{
    if (m_result && m_result->m_hWnd)
        m_result->List().DeleteAllItems();
    if (!m_view)
        return nullptr;
    // A password typed once is never stored: it is confirmed first.
    if (!ConfirmPassword())
        return nullptr;
    m_view->SetFocus();
    CString source;
    m_view->GetWindowText(source);
    if (source.IsEmpty())
        return CCompileEditView::kEmptySource;
    CString name;
    GetDlgItemText(IDC_NAME, name);
    if (name.IsEmpty()) {
        Refuse("请输入名称！", IDC_NAME, false);
        return nullptr;
    }
    // Names are looked up trimmed and in upper case, so " ma5 " becomes "MA5".
    name = Trimmed(name);
    name.MakeUpper();
    CSymbolMap* table = m_view->GetFormulaTable();
    const auto type = static_cast<uint8_t>(m_formulaType);
    CString clash;
    clash.Format("公式 \"%s\" 已经存在，请改名保存", name.GetString());
    CValue* found = nullptr;
    CValue* entryValue = nullptr;
    bool renamed = false;
    // Without kModifying, a name already in use is refused for a new formula; if kNewFormula is
    // not set either, the entry found is taken over and its formula replaced.
    if (!(m_openState & kModifying)) {
        if (LookupFormula(table, name, type, found) && found) {
            if (m_openState & kNewFormula) {
                Refuse(clash, IDC_NAME, true);
                return nullptr;
            }
            entryValue = found;
        }
    } else {
        // The comparison ignores case because the name has just been put in upper case: opening
        // "Ma5" and compiling "MA5" is no rename. A real rename must not hit another formula of
        // the same type.
        renamed = name.CompareNoCase(m_openingName) != 0;
        if (renamed && LookupFormula(table, name, type, found) && found) {
            Refuse(clash, IDC_NAME, true);
            return nullptr;
        }
        // The entry is looked up under the name it was opened with, since the new name is not in
        // the table yet.
        LookupFormula(table, m_openingName, type, entryValue);
    }
    // The new formula is built beside the old one, so a source with errors leaves the table and
    // the stored formula untouched. The parameters go in before parsing, so the parser finds them
    // in place.
    auto* formula = new CExpression(table, m_view->GetSharedTable(), m_view->GetBuiltinTable());
    if (m_grid)
        m_grid->ReadParamsInto(formula);
    if (formula->ParseFormula(source) > 0) {
        ShowResultPane();
        // No entry owns the formula yet, so it has to be deleted here.
        delete formula;
        return nullptr;
    }
    CExpValue* entry = CExpValue::FromValue(entryValue);
    const bool isNew = entry == nullptr;
    formula->SetType(type);
    // The old key is removed, but the same entry is filled and added under the new key below. Tree
    // items that hold its pointer can therefore still be found by FindEntryItem.
    if (!isNew && renamed)
        RemoveFormula(table, m_openingName, type);
    if (isNew)
        entry = new CExpValue;
    // The entry lets its previous formula go.
    entry->SetData(formula);
    formula->SetName(name);
    formula->SetFlags(m_subChart ? kFormulaOwnPane : kFormulaMainChart);
    // Only the top byte passes: a copy of 0x10000003 hands on 0x10000000. That byte includes the
    // two menu toggles, while the low bits of the old formula are dropped.
    formula->SetFlags(m_flagCopy & 0xFF000000u);
    // An entry replaced under its own name is in the table already and needs no second adding.
    if (isNew || renamed)
        table->AddFormula(formula->GetKey(), entry);
    CString text;
    GetDlgItemText(IDC_DESCRIPTION, text);
    formula->SetFullName(text);
    if (CWnd* password = GetDlgItem(IDC_PASSWORD); password && password->IsWindowEnabled()) {
        GetDlgItemText(IDC_PASSWORD, text);
        formula->SetPassword(text);
    }
    if (m_usageNote)
        formula->SetDescription(m_usageNote->GetText());
    if (m_wizardNote)
        formula->SetNotes(m_wizardNote->GetText());
    if (CDlgDisablePeriod* periods = m_view->GetPeriodDialog()) {
        // No period chosen (the dialog refuses that on OK) keeps the formula's.
        if (const uint16_t period = periods->GetDefaultPeriod())
            formula->SetPeriods(period);
    }
    if (m_manager && isNew) {
        if (CFormulaTreeCtrl* tree = m_manager->FindTabTree(type)) {
            SetCaption(type, name);
            tree->AddFormula(name, entry);
            // From here on the new formula counts as an opened one; otherwise a second compile
            // would find its own name in the table and refuse it as a clash. The name field stays
            // enabled, so compiling again under another name is a rename. The kTellHost bit is
            // carried over for Save.
            if (m_openState & kNewFormula) {
                m_openingName = name;
                formula->SetFlags(kFormulaEditorOption);
                m_openState = static_cast<uint16_t>(kModifying | (m_openState & kTellHost));
            }
        }
    }
    if (m_manager && !isNew) {
        // The item shows the new name and description at once.
        if (CFormulaTreeCtrl* tree = m_manager->FindTabTree(type))
            if (HTREEITEM item = FindEntryItem(*tree, entry))
                tree->UpdateFormulaItem(name, type, item, table);
    }
    // The message is sent, not posted, and comes after every field is set, so the host sees the
    // finished formula and is done before Compile returns.
    if (HWND host = GetFormgateHostWindow(); host && ::IsWindow(host))
        ::SendMessageA(host, GetFormulaMessages().compileUpdateData, 0, reinterpret_cast<LPARAM>(formula));
    if (m_result && m_result->m_hWnd)
        m_result->SendMessage(WM_COMPILE_RESULT, 0, 0);
    ShowResultPane();
    return formula;
}

// ---- saving and closing ----

CString CDlgFormulaEdit::ChosenGroupName()
{
    // A chosen line wins over typed text, and an empty result falls back to kNewGroup, so callers
    // never get an empty name.
    CString group;
    if (!m_groups.m_hWnd)
        return kNewGroup;
    if (const int chosen = m_groups.GetCurSel(); chosen >= 0)
        m_groups.GetLBText(chosen, group);
    else
        m_groups.GetWindowText(group);
    group = Trimmed(group);
    return group.IsEmpty() ? CString(kNewGroup) : group;
}

void CDlgFormulaEdit::MoveToChosenGroup(CExpression* formula)
{
    CFormulaTreeCtrl* tree = m_manager ? m_manager->FindTabTree(formula->GetType()) : nullptr;
    CValue* entryValue = nullptr;
    if (!tree || !LookupFormula(GetFormulaTable(), formula->GetName(), formula->GetType(), entryValue))
        return;
    CExpValue* entry = CExpValue::FromValue(entryValue);
    HTREEITEM item = entry ? FindEntryItem(*tree, entry) : nullptr;
    if (!item)
        return;
    // The chosen line names its group's item; a typed name is looked for or made.
    HTREEITEM group = nullptr;
    if (const int chosen = m_groups.m_hWnd ? m_groups.GetCurSel() : -1; chosen >= 0)
        group = static_cast<HTREEITEM>(m_groups.GetItemDataPtr(chosen));
    // The list was filled when the editor opened: its group may be gone since.
    bool standing = false;
    // The remembered handle is only compared with the items now standing one level below the
    // roots, and is not used until it has been found there. If it is gone, the move goes by the
    // group's name.
    for (HTREEITEM root = tree->GetRootItem(); root && group && !standing; root = tree->GetNextSiblingItem(root))
        for (HTREEITEM at = tree->GetChildItem(root); at && !standing; at = tree->GetNextSiblingItem(at))
            standing = at == group;
    if (!standing)
        group = nullptr;
    if (HTREEITEM moved = tree->MoveFormulaToGroup(item, group, group ? CString() : ChosenGroupName(),
                                                   CFormulaTreeCtrl::kShowMoved))
        tree->SelectItem(moved);
}

// Any refusal returns before CloseEditor, so the editor stays open with the user's text. The
// formula is moved to its group after compiling, since it must be in the table to be found.
void CDlgFormulaEdit::Save()
{
    CExpression* formula = nullptr;
    if (m_view) {
        CString source;
        m_view->GetWindowText(source);
        if (source.IsEmpty()) {
            ::MessageBoxA(m_hWnd, "必须至少有一个表达式，请重试！", "提示", MB_OK | MB_ICONINFORMATION);
            return;
        }
        formula = Compile();
        if (!formula || formula == CCompileEditView::kEmptySource)
            return;
        m_view->HideDataTip();
    }
    m_saved = 1;
    CString current;
    if (m_view)
        m_view->GetWindowText(current);
    // Blanks at either end do not count as a change. Transfer(true) works on m_default, not on the
    // edited text, and a formula without a key is left out.
    if (Trimmed(m_default.text) != Trimmed(current) && !current.IsEmpty() && !m_default.key.IsEmpty())
        m_default.Transfer(true);
    if (formula)
        MoveToChosenGroup(formula);
    // The host is told about the formula just when the editor was opened with kTellHost.
    if ((m_openState & kTellHost) && formula)
        if (HWND host = GetFormgateHostWindow(); host && ::IsWindow(host))
            tidemark::window::SendPayload<drag::ChartFormula>(host, GetFormulaMessages().compileDragData, formula);
    if (m_manager)
        m_manager->RefreshPickers();
    CloseEditor(1);
}

void CDlgFormulaEdit::CloseEditor(int saved)
{
    // This must be set before ShowDialog, which turns it into the IDOK or IDCANCEL a waiting modal
    // caller receives.
    m_saved = saved;
    ShowDialog(0);
    if (m_manager)
        m_manager->ActivateManagerOrHost(this);
}

void CDlgFormulaEdit::OnOK() { Save(); }

// Cancelling closes the editor without undoing anything: a formula compiled earlier has already
// replaced the one in its entry.
void CDlgFormulaEdit::OnCancel()
{
    if (m_view)
        m_view->HideDataTip();
    CloseEditor(0);
}

void CDlgFormulaEdit::RestoreDefault()
{
    // Transfer may leave the text empty; the remembered source is then used, so the view is not
    // blanked. The text goes into the view alone, and the stored formula changes at the next
    // compile.
    const CString remembered = m_default.text;
    m_default.Transfer(false);
    if (m_default.text.IsEmpty())
        m_default.text = remembered;
    if (m_view) {
        m_view->GetRichEditCtrl().SetSel(0, -1);
        m_view->GetRichEditCtrl().ReplaceSel(m_default.text, TRUE);
    }
}

// Shows the editor with its satellites, or hides them all for kind 0. Returns 0 when the editor
// has no window.
int CDlgFormulaEdit::ShowDialog(int kind)
{
    // The notes go and come back with the editor; a note the user had not
    // opened does not pop up when the editor shows.
    const std::pair<CDlgFormulaNote*, bool*> notes[] = {{m_usageNote.get(), &m_usageNoteWasShown},
                                                       {m_wizardNote.get(), &m_wizardNoteWasShown}};
    for (auto [note, wasShown] : notes) {
        if (!note || !note->m_hWnd)
            continue;
        // Visibility has to be read before the note is hidden, as this flag decides whether it
        // comes back with the editor.
        if (kind == 0) {
            *wasShown = note->IsWindowVisible() != FALSE;
            note->Show(0);
        } else if (*wasShown) {
            note->Show(kind);
        }
    }
    if (m_manager)
        m_manager->EnableControls(TRUE, nullptr);
    // Hiding always reaches the browser, but showing reaches it just when it is still visible, so
    // one hidden with the editor stays hidden until it is asked for again.
    if (m_functionBrowser && m_functionBrowser->m_hWnd && (kind == 0 || m_functionBrowser->IsWindowVisible()))
        m_functionBrowser->ShowDialog(kind);
    if (!m_hWnd)
        return 0;
    if (kind == 0) {
        if (m_view)
            m_view->HideCompletionList();
        // The insert tree is a popup, not a child, and is hidden here explicitly.
        if (m_insertTree && m_insertTree->m_hWnd)
            m_insertTree->ShowWindow(SW_HIDE);
        ShowWindow(SW_HIDE);
        // A caller waiting for the editor (a new formula asked for by a
        // tool dialog) goes on once it is closed.
        if (m_nFlags & WF_CONTINUEMODAL)
            EndModalLoop(m_saved ? IDOK : IDCANCEL);
    } else {
        ShowWindow(SW_SHOWNORMAL);
    }
    return 1;
}

// ---- commands and keys ----

void CDlgFormulaEdit::OnInitMenuPopup(CMenu* popup, UINT, BOOL)
{
    // The property toggles show their state, as a frame's menu does.
    if (!popup)
        return;
    popup->CheckMenuItem(10070, MF_BYCOMMAND | ((m_flagCopy & 0x10000000u) ? MF_CHECKED : MF_UNCHECKED));
    popup->CheckMenuItem(10071, MF_BYCOMMAND | ((m_flagCopy & 0x20000000u) ? MF_CHECKED : MF_UNCHECKED));
}

BOOL CDlgFormulaEdit::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_PASSWORD && code == EN_KILLFOCUS) {
        PasswordLostFocus();
        return TRUE;
    }
    // Menu commands carry code 0, the same as BN_CLICKED, and accelerators carry 1. Other
    // notifications, such as text changes in a field, go to the base class.
    if (code != BN_CLICKED && code != 0 && code != 1)
        return CPymBaseDialog::OnCommand(wParam, lParam);
    switch (id) {
    case IDC_COMPILE:
    case 10000:
        // The empty source needs its message here, because Compile returns the marker without one;
        // name clashes it reports itself.
        if (Compile() == CCompileEditView::kEmptySource)
            ::MessageBoxA(m_hWnd, "必须至少有一个表达式，请重试！", "提示", MB_OK | MB_ICONINFORMATION);
        return TRUE;
    case IDC_SAVE:
    case IDOK:
    case 10001: Save(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    case IDC_MAIN_CHART: m_subChart = 0; return TRUE;
    case IDC_SUB_CHART: m_subChart = 1; return TRUE;
    case IDC_PROTECT: {
        const bool checked = IsDlgButtonChecked(IDC_PROTECT) == BST_CHECKED;
        // The field is emptied before it is disabled, so no leftover password shows up when the
        // box is ticked again.
        if (!checked)
            SetDlgItemText(IDC_PASSWORD, "");
        if (CWnd* password = GetDlgItem(IDC_PASSWORD))
            password->EnableWindow(checked);
        return TRUE;
    }
    case IDC_RESTORE:
    case 10052: RestoreDefault(); return TRUE;
    case IDC_USAGE:
    case 10050:
        if (m_usageNote)
            m_usageNote->Show(1);
        return TRUE;
    case IDC_WIZARD_TEXT:
    case 10051:
        if (m_wizardNote)
            m_wizardNote->Show(1);
        return TRUE;
    case IDC_INSERT_FUNCTION:
    case 10024: ShowInsertTree(true); return TRUE;
    case IDC_INSERT_FORMULA:
    case 10025: ShowInsertTree(false); return TRUE;
    case IDC_FUNCTIONS:
    case 10026: ShowFunctionBrowser(); return TRUE;
    case 32773:
        if (m_grid)
            m_grid->SetFocus();
        return TRUE;
    case IDC_PERIODS:
        if (m_view)
            m_view->SendMessage(WM_COMMAND, 1007, 0);
        return TRUE;
    case 7003:
    case 57641:
    case 7005:
    case 57637:
        if (m_view) {
            m_view->SetFocus();
            // 7003 and 7005 are translated to the view's find and copy commands; the other two ids
            // pass unchanged. The focus goes to the view first.
            const UINT forwarded = id == 7003 ? ID_EDIT_FIND : id == 7005 ? ID_EDIT_COPY : id;
            m_view->SendMessage(WM_COMMAND, forwarded, 0);
        }
        return TRUE;
    // The exclusive or flips one bit: 0x00000001 becomes 0x10000001 and the next click turns it
    // back. The change reaches the formula when it is compiled.
    case 10070: m_flagCopy ^= 0x10000000u; return TRUE;
    case 10071: m_flagCopy ^= 0x20000000u; return TRUE;
    default: break;
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

// Returning FALSE for Enter bypasses the base class, whose dialog handling would turn the key into
// IDOK, and OnCommand takes that as Save. TRUE means the message is used up.
BOOL CDlgFormulaEdit::PreTranslateMessage(MSG* pMsg)
{
    // Enter reaches the focused control as it is: a new line in the view,
    // acceptance in the completion list.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN)
        return FALSE;
    // Alt with a menu title's letter, and F10, open the menu bar.
    if (m_menuBar && m_menuBar->TranslateFrameMessage(pMsg))
        return TRUE;
    if (pMsg->message == WM_KEYDOWN && m_view) {
        // The editor's keys: F7 compile, Ctrl+Space the
        // completion list at the caret (F7 in the view is the view's own).
        const bool control = ::GetKeyState(VK_CONTROL) < 0;
        // GetKeyState is negative while a key is held down. F7 pressed in the view itself is let
        // through, so it does not compile twice.
        if (pMsg->wParam == VK_F7 && pMsg->hwnd != m_view->m_hWnd) {
            CCompileEditView::CompileFormula(this, 0);
            return TRUE;
        }
        if (pMsg->wParam == VK_SPACE && control && pMsg->hwnd == m_view->m_hWnd) {
            m_view->SendMessage(WM_COMMAND, 32774, 0);
            return TRUE;
        }
    }
    if (pMsg->message == WM_LBUTTONDOWN && m_view) {
        // A click outside the completion list closes it but still goes on to its target; a click
        // inside must leave the list open to receive it.
        if (CCompletionList* list = m_view->GetCompletionList(); list && list->m_hWnd && pMsg->hwnd != list->m_hWnd)
            m_view->HideCompletionList();
    }
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

// Passes an item picked in a tree on to the view: a function travels as its insert text with an
// offset, a formula as a pointer.
LRESULT CDlgFormulaEdit::OnInsertFormula(WPARAM wParam, LPARAM lParam)
{
    if (!m_view)
        return 0;
    if (wParam == kInsertFunctionItem) {
        const CString* itemText = tidemark::window::PayloadOf<insert_formula::FunctionItem>(wParam, lParam);
        if (!itemText)
            return 0;
        CString name = *itemText;
        // The item text holds the name before its first dash: "MA-average" is cut to "MA" and then
        // looked up among the built-in functions.
        if (const int dash = name.Find('-'); dash >= 0)
            name = name.Left(dash);
        name.MakeUpper();
        CValue* value = nullptr;
        CFunExpresion* function = GetBuiltinTable() && GetBuiltinTable()->Lookup(name, value) ? CFunExpresion::FromValue(value) : nullptr;
        if (!function)
            return 0;
        CString text;
        const int offset = function->GetInsertText(&text);
        // The record and the text it points to live on this stack frame, so they are valid during
        // the call alone and the view must not keep the pointers.
        InsertFormulaRecord record{static_cast<short>(offset), &text, nullptr};
        tidemark::window::SendPayload<insert_formula::Text>(m_view->m_hWnd, WM_INSERT_FORMULA, &record);
    } else if (wParam == kInsertFormulaItem) {
        CValue* value = tidemark::window::PayloadOf<insert_formula::FormulaItem>(wParam, lParam);
        if (CExpression* formula = value ? value->GetFormula() : nullptr) {
            InsertFormulaRecord record{0, nullptr, formula};
            tidemark::window::SendPayload<insert_formula::Body>(m_view->m_hWnd, WM_INSERT_FORMULA, &record);
        }
    }
    return 0;
}


// ---- password confirmation ----

void CDlgFormulaEdit::PasswordLostFocus()
{
    CString typed;
    GetDlgItemText(IDC_PASSWORD, typed);
    // While the confirmation is open, m_confirming keeps its own focus changes from raising a
    // second question.
    if (typed.IsEmpty() || typed == m_confirmedPassword || m_confirming)
        return;
    // The focus has already moved: the control that took it decides. The
    // check box may empty the field; compile and save confirm first themselves.
    HWND taker = ::GetFocus();
    // The id counts only if the focus went to a direct child of this dialog. Focus in another
    // window or program gives 0, and the question is posted.
    const int takerId = taker && ::GetParent(taker) == m_hWnd ? ::GetDlgCtrlID(taker) : 0;
    if (takerId == IDC_PROTECT || takerId == IDC_COMPILE || takerId == IDC_SAVE || takerId == IDOK ||
        takerId == IDCANCEL)
        return;
    PostMessage(WM_CONFIRM_PASSWORD, 0, 0);
}

LRESULT CDlgFormulaEdit::OnConfirmPassword(WPARAM, LPARAM)
{
    // The editor may have been hidden between posting and arrival; no question is then asked.
    if (IsWindowVisible())
        ConfirmPassword();
    return 0;
}

// Returns true when there is nothing to confirm, that is for a disabled or empty field or an
// unchanged password, and otherwise when the second entry succeeds. Compile stops on false.
bool CDlgFormulaEdit::ConfirmPassword()
{
    CWnd* edit = GetDlgItem(IDC_PASSWORD);
    if (!edit || !edit->IsWindowEnabled())
        return true;
    CString typed;
    GetDlgItemText(IDC_PASSWORD, typed);
    if (typed.IsEmpty() || typed == m_confirmedPassword)
        return true;
    // With a question already open the answer is not known yet, so a compile started meanwhile is
    // refused and no second dialog is stacked on the first.
    if (m_confirming)
        return false;
    m_confirming = true;
    CDlgPassword confirm(this, CString("确认密码"), CString("请将密码重新输入一遍:"), 0);
    confirm.m_strReference = typed;
    const bool confirmed = confirm.DoModal() == IDOK;
    m_confirming = false;
    if (!confirmed) {
        edit->SetFocus();
        return false;
    }
    // Remembering the text keeps the same password from being asked for again; changing one
    // character makes the comparison fail and brings the question back.
    m_confirmedPassword = typed;
    return true;
}
