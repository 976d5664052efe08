/*
 * Keeps a current list of condition unions being edited and a set of named saved lists loaded from
 * a file. The tree edits m_current in place; saving and loading copy between it and m_saved, so
 * the two never share unions. New conditions come from the parent window, which is asked by
 * message and answers through AddCondition. Changes to the saved lists stay in memory, marked by
 * m_savedChanged, until the window is destroyed and WriteSaved puts them in the file.
 */
#include "formgate/tools/DlgUnionList.h"

#include <filesystem>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/tools/ConditionUnionText.h"
#include "formgate/tools/DlgSaveUnion.h"
#include "formgate/tools/DlgSelCondition.h"
#include "formgate/tools/SelUnionDlg.h"
#include "platform/base/PathMap.h"
#include "platform/controls/MessageBox.h"

namespace {

constexpr UINT WM_FORMULA_OPEN = 0x468;
constexpr const char* kCaption = "提示";

// Type, formula name and line name decide, with case ignored in the names, so "MA" equals "ma".
// Whatever else the two conditions hold plays no part.
bool SameCondition(const ConditionItem& a, const ConditionItem& b)
{
    return a.type == b.type && a.formulaName.CompareNoCase(b.formulaName) == 0 &&
           a.lineName.CompareNoCase(b.lineName) == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgUnionList, CPymBaseDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_ADD, OnAdd)
    ON_BN_CLICKED(IDC_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_ALL, OnAll)
    ON_BN_CLICKED(IDC_ANY, OnAny)
    ON_BN_CLICKED(IDC_SAVE, OnSave)
    ON_BN_CLICKED(IDC_LOAD, OnLoad)
    ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, OnTreeSelChanged)
    ON_NOTIFY(TVN_KEYDOWN, IDC_TREE, OnTreeKeyDown)
END_MESSAGE_MAP()

CDlgUnionList::CDlgUnionList(const CString& path)
    : m_path(path.IsEmpty() ? union_file::DefaultPath() : path)
{
    // The list begins with one empty union, so that the first condition has one to join.
    auto entry = std::make_unique<ConditionUnion>();
    SetUnionMode(*entry, kUnionAll);
    m_current.unions.push_back(std::move(entry));
}

CDlgUnionList::~CDlgUnionList() = default;

BOOL CDlgUnionList::Create(CWnd* parent)
{
    m_nFlags = 0;
    return CPymBaseDialog::Create(IDD, parent);
}

BOOL CDlgUnionList::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // A failed read leaves m_saved empty. It can mean a missing file or an unreadable one; the
    // check for existence tells them apart, and only the second case needs a backup before
    // writing.
    if (std::optional<UnionLists> lists = union_file::ReadFile(m_path))
        m_saved = std::move(*lists);
    else
        m_fileDamaged = std::filesystem::exists(ToNativePath(m_path.GetString()));
    auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(IDC_TREE));
    if (CDlgFormulaMan* manager = GetFormulaManDlg(); manager && tree)
        if (CImageList* images = manager->GetTreeImages())
            tree->SetImageList(images, TVSIL_NORMAL);
    // The tree keeps working on this very object, so m_current is changed in place later on, as
    // OnLoad does with CopyFrom.
    m_tree.Attach(tree, &m_current);
    m_tree.Rebuild();
    UpdateButtons();
    return TRUE;
}

void CDlgUnionList::UpdateButtons()
{
    const bool condition = m_tree.SelectedCondition() != nullptr;
    for (int id : {IDC_EDIT, IDC_DELETE})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(condition);
}

void CDlgUnionList::OnTreeSelChanged(NMHDR*, LRESULT* result)
{
    UpdateButtons();
    *result = 0;
}

void CDlgUnionList::OnTreeKeyDown(NMHDR* header, LRESULT* result)
{
    // The key reaches OnDelete even while the Delete button is disabled, so OnDelete can run with
    // no condition selected.
    if (reinterpret_cast<NMTVKEYDOWN*>(header)->wVKey == VK_DELETE)
        OnDelete();
    *result = 0;
}

void CDlgUnionList::OnAdd()
{
    // SendMessage returns after the parent has handled the request, so AddCondition may run inside
    // this call. The LPARAM is a CDlgUnionList pointer and must be cast back to that type.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_FORMULA_OPEN, kAskCondition, reinterpret_cast<LPARAM>(this));
}

bool CDlgUnionList::AddCondition(const ConditionItem& condition)
{
    ConditionUnion* entry = m_tree.SelectedUnion();
    if (!entry)
        return false;
    // Works on a copy because the line name may be cleared below, and the caller's condition is
    // const.
    ConditionItem added(condition);
    const int kind = added.type & 0xFF;
    // The kind is the low byte of the type. For kinds 2 and 8 the line name is dropped before the
    // comparison, so two such conditions that differ in the line name alone count as duplicates.
    // kConditionField is tested as a whole value first and keeps its line name whatever its low
    // byte.
    if (added.type != kConditionField && (kind == 2 || kind == 8))
        added.lineName.Empty();
    const UnionTree::Place place = m_tree.Selected();
    const size_t from = place.IsCondition() ? static_cast<size_t>(place.conditionIndex) : 0;
    // With the condition at index 2 of five selected, entries 2, 3 and 4 are compared and 0 and 1
    // are not. With the union itself selected, the search starts at 0 and covers them all.
    for (size_t i = from; i < entry->items.size(); ++i) {
        if (SameCondition(*entry->items[i], added)) {
            ::MessageBoxA(m_hWnd, "条件重复，请重新选择！", kCaption, MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    m_tree.AddToSelected(added);
    UpdateButtons();
    return true;
}

void CDlgUnionList::OnEdit()
{
    CDlgSelCondition::EditSelected(m_tree, this);
}

void CDlgUnionList::OnDelete()
{
    m_tree.DeleteSelectedCondition();
    UpdateButtons();
}

// This list has no day windows: the plain texts.
void CDlgUnionList::OnAll() { m_tree.SetSelectedMode(kUnionAll); }

void CDlgUnionList::OnAny() { m_tree.SetSelectedMode(kUnionAny); }

// Saves a copy of the current list under a name the user confirms. Nothing in m_saved changes
// until the name is given and any clash is settled, so backing out at either question leaves the
// saved lists as they were.
void CDlgUnionList::OnSave()
{
    if (!HasConditions(m_current)) {
        ::MessageBoxA(m_hWnd, "条件为空，请输入条件再保存,谢谢！", kCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    CString proposed;
    // Proposes the formula names of all unions joined by "_": formulas "MA" and "KDJ" give
    // "MA_KDJ".
    for (const auto& entry : m_current.unions)
        for (const auto& item : entry->items) {
            if (!proposed.IsEmpty())
                proposed += "_";
            proposed += item->formulaName;
        }
    CDlgSaveUnion ask(this, proposed);
    if (ask.DoModal() != IDOK)
        return;
    const CString name = ask.Name();
    for (auto it = m_saved.begin(); it != m_saved.end(); ++it) {
        if ((*it)->name.CompareNoCase(name) != 0)
            continue;
        if (::MessageBoxA(m_hWnd, "有重名,请确认是否覆盖?", "提示：", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // Erasing invalidates the iterator, so the loop must end here. The replacement is appended
        // below and thus moves to the end of the lists.
        m_saved.erase(it);
        break;
    }
    // Saves a separate copy, so later edits of the current list do not alter the saved one. The
    // name goes to the copy alone.
    auto copy = std::make_unique<ConditionUnionList>();
    copy->CopyFrom(m_current);
    copy->name = name;
    m_saved.push_back(std::move(copy));
    m_savedChanged = true;
}

void CDlgUnionList::OnLoad()
{
    const size_t before = m_saved.size();
    CSelUnionDlg pick(this, m_saved);
    const INT_PTR answer = pick.DoModal();
    // Compared before the answer is looked at: if lists were removed while the picker was open,
    // the file must be rewritten even when the user cancels. A change is noticed by the count
    // alone.
    m_savedChanged = m_savedChanged || m_saved.size() != before;
    if (answer != IDOK || !pick.Chosen())
        return;
    m_current.CopyFrom(*pick.Chosen());
    // A saved list without unions would leave AddCondition nothing to add to, so it gets one empty
    // union as in the constructor.
    if (m_current.unions.empty()) {
        auto entry = std::make_unique<ConditionUnion>();
        SetUnionMode(*entry, kUnionAll);
        m_current.unions.push_back(std::move(entry));
    }
    m_tree.Rebuild();
    UpdateButtons();
}

// Rewrites the file with the complete set of saved lists, and leaves it untouched when nothing has
// changed since the last write.
void CDlgUnionList::WriteSaved()
{
    if (!m_savedChanged)
        return;
    if (m_fileDamaged) {
        // The copy goes beside the original with ".bak" appended and replaces an earlier one. The
        // error code overload keeps a failed copy from throwing, and the write goes ahead either
        // way.
        std::error_code ignored;
        const std::string native = ToNativePath(m_path.GetString());
        std::filesystem::copy_file(native, native + ".bak", std::filesystem::copy_options::overwrite_existing, ignored);
    }
    // Borrowed pointers; m_saved keeps the ownership and must not change until WriteFile returns.
    std::vector<const ConditionUnionList*> entries;
    for (const auto& list : m_saved)
        entries.push_back(list.get());
    union_file::WriteFile(m_path, entries);
    m_savedChanged = false;
}

void CDlgUnionList::OnDestroy()
{
    // This is where the saved lists reach the disk, so the window must be destroyed for OnSave and
    // OnLoad changes to last.
    WriteSaved();
    CPymBaseDialog::OnDestroy();
}
