/*
 * Runs a check-list tree of formulas, either to write the ticked ones to a package or to hand them
 * to the formula manager. OnInitDialog fills the tree from a package, from older records or from
 * the manager's four tabs, according to m_nImport, m_strPath and m_pOlderRecords, so these must be
 * set before the window is made. On an import the items stand on a private symbol table, which
 * FreeOwnTable takes down before the window closes. OnOK settles name clashes first, then imports
 * or writes. RunImportRequest takes the same import path through a hidden window, without OnOK.
 */
#include "formgate/manager/DlgFormulaInOut.h"
#include "platform/base/ShownPath.h"

#include <exception>

#include "formgate/entry/ControlColorScheme.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/manager/DlgSameNameHint.h"
#include "formgate/manager/LegacyFormulaImport.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaPackage.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "platform/controls/Button.h"
#include "platform/window/WinUser.h"

namespace {

constexpr UINT WM_INSERT_FORMULA = 0x467;

// Every formula in sight: roots and groups open.
void ExpandAll(CFormulaTreeCtrl& tree, HTREEITEM parent = TVI_ROOT)
{
    HTREEITEM child = parent == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(parent);
    for (; child; child = tree.GetNextSiblingItem(child)) {
        if (tree.GetChildItem(child)) {
            tree.Expand(child, TVE_EXPAND);
            ExpandAll(tree, child);
        }
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgFormulaInOut, CPymBaseDialog)
    ON_MESSAGE(WM_INSERT_FORMULA, OnInsertFormula)
    ON_BN_CLICKED(IDC_SAME_NAME, OnSameNameContent)
END_MESSAGE_MAP()

CDlgFormulaInOut::CDlgFormulaInOut(CWnd* parent) : CPymBaseDialog(IDD, parent) {}

CDlgFormulaInOut::~CDlgFormulaInOut()
{
    // Does nothing when OnOK, OnCancel or RunImportRequest has already freed the table.
    FreeOwnTable();
}

BOOL CDlgFormulaInOut::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_tree.SubclassDlgItem(IDC_TREE, this);
    m_tree.SetMode(kTreeCheckList);
    const ControlColorScheme& scheme = GetLibraryColorScheme();
    if (scheme.brushes[6])
        m_tree.SetBkColor(scheme.GroupColour(6));
    // Besides the images, this makes the manager the tree's owner window.
    if (m_pManager)
        m_pManager->AttachTreeImages(&m_tree);
    if (m_nImport)
        FillForImport();
    else if (!m_strPath.IsEmpty())
        FillForExport();
    // The keyboard starts on the first root, so Space ticks it all.
    if (HTREEITEM first = m_tree.GetRootItem())
        m_tree.SelectItem(first);
    m_tree.SetFocus();
    // FALSE keeps the focus set on the tree; TRUE would let the system give it to the first
    // control.
    return FALSE;
}

void CDlgFormulaInOut::FillForImport()
{
    m_ownTable = std::make_unique<CSymbolMap>();
    // The tree gets a bare pointer while m_ownTable keeps ownership, so FreeOwnTable has to take
    // the pointer back before the table goes.
    m_tree.SetOwnTable(m_ownTable.get());
    if (m_pOlderRecords) {
        for (const LegacyFormulaRecord& record : *m_pOlderRecords) {
            LegacyPlacement placement;
            bool isNew = false;
            CValue* entry = AddLegacyRecord(m_ownTable.get(), m_wOptions, record, &placement, &isNew);
            CExpValue* formulaEntry = CExpValue::FromValue(entry);
            // A record that made no new entry gets no tree item.
            if (!isNew || !formulaEntry)
                continue;
            HTREEITEM item = m_tree.InsertFormulaItem(placement.root, placement.type, placement.group, formulaEntry);
            const CExpression* formula = formulaEntry->GetFormula();
            if (item && formula && CFormulaTreeCtrl::ClashesWithShared(*formula))
                m_tree.SetItemState(item, TVIS_BOLD, TVIS_BOLD);
        }
        // The list belongs to the caller (a local of ImportFromFile), so it is emptied but not
        // deleted, and the pointer is dropped.
        m_pOlderRecords->clear();
        m_pOlderRecords = nullptr;
    } else if (!m_strPath.IsEmpty()) {
        // A package that cannot be read leaves the tree empty.
        // A package that cannot be read leaves the tree empty and the
        // formulas as they were; the user is told why nothing is offered.
        if (!m_tree.TransferPackage(TRUE, m_strPath, m_wOptions)) {
            LogFormgateError(__FILE__, __LINE__, "formula import: the package cannot be read");
            if (!m_bQuiet)
                ::MessageBoxA(m_hWnd, "公式文件已损坏或不完整，不能引入。", "提示", MB_OK | MB_ICONINFORMATION);
        }
    }
    ExpandAll(m_tree);
}

void CDlgFormulaInOut::FillForExport()
{
    SetWindowText(CString(" 输出公式 - \" ") + m_strPath + " \"");
    // The first tab clears the tree and tabs 1 to 3 append to it; clearing each time would leave
    // just the last tab. Without a manager the loop does not run.
    for (int i = 0; i < 4 && m_pManager; ++i)
        m_tree.CopyFrom(m_pManager->GetTabTree(i), i == 0 ? kCopyClearFirst : kCopyAppend, 0);
    ExpandAll(m_tree);
    SetHint("请在要输出的公式名前或公式组前打钩。");
}

void CDlgFormulaInOut::SetHint(const CString& text)
{
    m_strHint = text;
    SetDlgItemText(IDC_HINT, text);
}

void CDlgFormulaInOut::ShowFormula(const CExpression* formula)
{
    SetDlgItemText(IDC_DESCRIPTION, formula ? formula->GetFullName() : CString());
    SetDlgItemText(IDC_NOTES, formula ? formula->GetNotes() : CString());
    SetDlgItemText(IDC_SOURCE, formula ? formula->GetSource() : CString());
}

LRESULT CDlgFormulaInOut::OnInsertFormula(WPARAM wParam, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const FormulaTreeItem*>(lParam);
    const CExpression* formula = wParam == 0 && record && (record->kind & kItemFormula) ? record->GetFormula() : nullptr;
    if (!formula)
        return 0;
    // Kept for the comparison button. Notices without a formula return above and leave the last
    // selection and its texts in place.
    m_selected = formula;
    CWnd* sameName = GetDlgItem(IDC_SAME_NAME);
    // A clash matters only on import; an export hides the comparison button.
    if (m_nImport && CFormulaTreeCtrl::ClashesWithShared(*formula)) {
        SetHint("系统存在同名公式,再次点击名称可以更名。");
        if (sameName)
            sameName->ShowWindow(SW_SHOW);
    } else {
        SetHint(CString());
        if (sameName)
            sameName->ShowWindow(SW_HIDE);
    }
    ShowFormula(formula);
    return 0;
}

// While the button is down the system's formula of the same name is shown,
// and the tree waits.
void CDlgFormulaInOut::OnSameNameContent()
{
    if (IsDlgButtonChecked(IDC_SAME_NAME) && m_selected) {
        CValue* shared = nullptr;
        const CExpValue* entry = nullptr;
        // The lookup takes name and type together. When nothing is found, ShowFormula gets null
        // and empties the three text fields.
        if (LookupFormula(GetFormulaTable(), m_selected->GetName(), m_selected->GetType(), shared))
            entry = CExpValue::FromValue(shared);
        ShowFormula(entry ? const_cast<CExpValue*>(entry)->GetFormula() : nullptr);
        m_tree.EnableWindow(FALSE);
        return;
    }
    ShowFormula(m_selected);
    m_tree.EnableWindow(TRUE);
}

// Returns true without asking when no clash is left, and m_wOptions then stays as it was.
bool CDlgFormulaInOut::SettleClashes(uint32_t clashOptions)
{
    if (!m_tree.FindFirstClash(clashOptions))
        return true;
    CDlgSameNameHint hint(this);
    if (hint.DoModal() != IDOK)
        return false;
    // Clears the three answer bits so that just one is set afterwards, and keeps the rest. For
    // example 0x8002 becomes 0x8000 here, and 0x8001 once overwrite is chosen, so a temporary
    // import stays temporary.
    m_wOptions &= static_cast<uint16_t>(~(kOverwrite | kRenameOnClash | kGoBack));
    switch (hint.m_nChoice) {
    case CDlgSameNameHint::IDC_OVERWRITE: m_wOptions |= kOverwrite; break;
    case CDlgSameNameHint::IDC_RENAME: m_wOptions |= kRenameOnClash; break;
    default: m_wOptions |= kGoBack; return false;
    }
    return true;
}

void CDlgFormulaInOut::ImportTicked()
{
    if (!m_pManager)
        return;
    // Only records of formula level go to ImportFormula. There kOverwrite replaces the formula
    // inside the existing entry; without it a clashing name is made unique.
    m_tree.ImportToManager(
        [this](FormulaPackageRecord& record) {
            if (record.level == kPackageFormula)
                m_pManager->ImportFormula(record, m_wOptions);
        },
        m_wOptions);
}

void CDlgFormulaInOut::OnOK()
{
    // Returning here leaves the dialog open with its ticks and table, so the user can rename and
    // press OK again.
    if (m_nImport && !SettleClashes(CFormulaTreeCtrl::kOnlyCheckList))
        return;
    try {
        if (m_nImport)
            ImportTicked();
        else if (!m_strPath.IsEmpty() && !m_tree.TransferPackage(FALSE, m_strPath, 0)) {
            CString text;
            text.Format("公式没有输出：不能写入文件 \"%s\"。", ShownPath(m_strPath).GetString());
            ::MessageBoxA(m_hWnd, text, "提示", MB_OK | MB_ICONINFORMATION);
        }
    } catch (const std::exception& error) {
        LogFormgateError(__FILE__, __LINE__, error.what());
    }
    // Done before the base class closes the dialog, while the tree window can still be cleared.
    FreeOwnTable();
    CPymBaseDialog::OnOK();
}

void CDlgFormulaInOut::OnCancel()
{
    FreeOwnTable();
    CPymBaseDialog::OnCancel();
}

BOOL CDlgFormulaInOut::PreTranslateMessage(MSG* pMsg)
{
    // Enter never closes the dialog: it ends a label edit in the tree, or
    // goes to the tree when the tree has the focus.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && m_tree.m_hWnd) {
        HWND focus = ::GetFocus();
        // IsChild is false for the tree itself, so this catches the label edit inside it.
        // Dispatching directly keeps the dialog's own key handling away from Enter.
        if (focus && ::IsChild(m_tree.m_hWnd, focus)) {
            ::DispatchMessage(pMsg);
            return TRUE;
        }
        if (focus == m_tree.m_hWnd)
            m_tree.SendMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
        return TRUE;
    }
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

void CDlgFormulaInOut::FreeOwnTable()
{
    // No table means an export or a second call, so repeated calls are harmless.
    if (!m_ownTable)
        return;
    if (m_tree.m_hWnd)
        m_tree.Clear();
    m_tree.SetOwnTable(nullptr);
    // On an import this points at a formula of the table about to be emptied.
    m_selected = nullptr;
    CSymbolMap::DeleteAll(m_ownTable.get(), false);
    m_ownTable.reset();
}

int CDlgFormulaInOut::RunImportRequest(CDlgFormulaMan* manager, const CString& path, uint16_t options)
{
    // A self-deleting instance: its window goes at the end and takes it along.
    CDlgFormulaInOut* dialog = new CDlgFormulaInOut(manager);
    // The test of dialog after the import relies on this link to the local pointer, since a clash
    // question runs a message loop in between.
    dialog->SetOwnerLink(&dialog);
    dialog->m_pManager = manager;
    dialog->m_wOptions = options;
    dialog->m_strPath = path;
    dialog->m_bQuiet = true;
    // Create runs OnInitDialog, which reads the package at once, so the fields above must be set
    // first. m_nImport keeps its default of 1.
    if (!dialog->Create(IDD, manager)) {
        LogFormgateError(__FILE__, __LINE__, "formula import: the import window could not be made");
        delete dialog;
        return 0;
    }
    dialog->ShowWindow(SW_HIDE);
    try {
        // Nothing is ticked here: the word's 0x10 decides whether anything goes.
        const bool settled = (options & kOverwrite) ||
                             dialog->SettleClashes(CFormulaTreeCtrl::kOnlyCheckList | CFormulaTreeCtrl::kEveryItem);
        // With options 0x11 the overwrite bit skips the question and the import goes ahead. With
        // 0x10 a clash opens CDlgSameNameHint, and cancelling it or going back imports nothing.
        if (settled)
            dialog->ImportTicked();
    } catch (const std::exception& error) {
        LogFormgateError(__FILE__, __LINE__, error.what());
    }
    if (dialog) {
        dialog->FreeOwnTable();
        dialog->DestroyWindow();
    }
    // Also returned when the user declined or an exception was logged, so 1 is no proof that a
    // formula came in.
    return 1;
}
