// What a user does in a formula tree: the context menu and its commands,
// deleting through the recycle bin, new groups, the frequently-used mark,
// activation, and dragging items between groups or out to the host window.

#include <algorithm>

#include "formgate/editor/EditorMessages.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/manager/DlgPassword.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SymbolMap.h"
#include "platform/controls/Menu.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "formula/engine/DragCodes.h"

namespace {

constexpr UINT kMenuResource = 133;
constexpr UINT kDragCursor = 28548;
constexpr UINT kNewFormulaCommand = 1069;
// SendDragToHost passes a formula with this flag to the host by name only, not by pointer.
constexpr uint32_t kFormulaProtected = 0x20000000;

// Names that are never deleted: the roots every tree keeps.
constexpr const char* kKeptRoots[] = {"技术指标", "条件选股", "交易系统", "五彩Ｋ线", "回收站", "组合条件"};

// Only the text is compared, without regard to case and at any level, so a group that bears a
// root's name cannot be deleted either.
bool IsKeptRootText(const CString& text)
{
    return std::any_of(std::begin(kKeptRoots), std::end(kKeptRoots),
                       [&](const char* name) { return text.CompareNoCase(name) == 0; });
}

int Ask(CWnd* owner, const CString& text)
{
    // No is the default button, so a hasty Return deletes nothing.
    return ::MessageBoxA(owner->m_hWnd, text, "提示：", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
}

}  // namespace

// A root is its own top root, and null gives null.
HTREEITEM CFormulaTreeCtrl::TopRoot(HTREEITEM item) const
{
    while (item && GetParentItem(item))
        item = GetParentItem(item);
    return item;
}

bool CFormulaTreeCtrl::IsInRecycleBin(HTREEITEM item) const
{
    HTREEITEM root = TopRoot(item);
    // TypeOfRootName gives 16 for the recycle bin. The answer comes from the root's text, so it
    // holds at any depth.
    return root && TypeOfRootName(GetItemText(root)) == 16;
}

bool CFormulaTreeCtrl::IsInTypeRoot(HTREEITEM item) const
{
    HTREEITEM root = TopRoot(item);
    const int type = root ? TypeOfRootName(GetItemText(root)) : 0;
    // Types 1 to 8 are the roots that formulas belong to; a null item counts as type 0 and fails.
    return type >= 1 && type <= 8;
}

void CFormulaTreeCtrl::ExpandAll(HTREEITEM item, UINT code)
{
    if (!m_hWnd)
        return;
    // The lambda receives itself as an argument, since it cannot name itself to recurse. Without
    // an item the walk covers every root.
    auto walk = [&](auto& self, HTREEITEM at) -> void {
        Expand(at, code);
        for (HTREEITEM child = GetChildItem(at); child; child = GetNextSiblingItem(child))
            self(self, child);
    };
    if (item) {
        walk(walk, item);
        return;
    }
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root))
        walk(walk, root);
}

HTREEITEM CFormulaTreeCtrl::FindGroup(const CString& name, bool warn, HTREEITEM start)
{
    if (!m_hWnd)
        return nullptr;
    // Groups are looked for among the items that hold no formula, at every
    // level: groups sort after the formulas beside them, so a level is not
    // judged by its first item.
    auto level = [&](auto& self, HTREEITEM first) -> HTREEITEM {
        for (HTREEITEM item = first; item; item = GetNextSiblingItem(item)) {
            // Formulas are passed over together with whatever hangs below them, and so is the
            // whole recycle bin, so the name of a deleted group can be used again.
            if (GetItemFormula(item) || (!GetParentItem(item) && TypeOfRootName(GetItemText(item)) == 16))
                continue;
            if (GetItemText(item).CompareNoCase(name) == 0)
                return item;
            if (HTREEITEM found = self(self, GetChildItem(item)))
                return found;
        }
        return nullptr;
    };
    // A given start item is searched along with the siblings after it, not just its own children.
    HTREEITEM found = level(level, start ? start : GetRootItem());
    if (found && warn) {
        CString text;
        text.Format("\"%s\"组名已经存在...", name.GetString());
        ::MessageBoxA(m_hWnd, text, "提示", MB_OK);
    }
    return found;
}

bool CFormulaTreeCtrl::IsFormulaInTree(const FormulaTreeItem* record, HTREEITEM except) const
{
    const CExpression* formula = record ? record->GetFormula() : nullptr;
    if (!formula)
        return false;
    bool found = false;
    auto walk = [&](auto& self, HTREEITEM first) -> void {
        for (HTREEITEM item = first; item && !found; item = GetNextSiblingItem(item)) {
            // Formulas are matched by pointer, not by name. The item about to go and copies in the
            // recycle bin do not count as places where the formula still stands.
            if (item != except && GetItemFormula(item) == formula && !IsInRecycleBin(item))
                found = true;
            self(self, GetChildItem(item));
        }
    };
    walk(walk, GetRootItem());
    return found;
}

LRESULT CFormulaTreeCtrl::AskRemoval(HTREEITEM item, bool remove)
{
    // The pair lives on this stack frame, which is enough because SendMessage returns only after
    // the view has answered. Callers take the answer 2 as a refusal.
    FormulaPasswordPair pair{GetRecord(item), item};
    if (HWND view = GetFormulaEditorView(); view && ::IsWindow(view))
        return ::SendMessage(view, WM_FORMULA_PASSWORD, remove ? 1 : 0, reinterpret_cast<LPARAM>(&pair));
    // No editor yet: the tree asks itself, so that a protected formula is
    // never deleted, nor kept in the table, only because no editor was open.
    return AnswerFormulaPassword(this, pair.record, remove);
}

bool CFormulaTreeCtrl::CheckItemPassword(HTREEITEM item)
{
    return AskFormulaPassword(this, GetItemFormula(item));
}

void CFormulaTreeCtrl::CollectFormulaItems(HTREEITEM item, std::vector<HTREEITEM>& items) const
{
    // The item itself counts, so a single formula and a whole group can be handed in alike.
    if (GetItemFormula(item))
        items.push_back(item);
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
        CollectFormulaItems(child, items);
}

// Moves a branch rather than doubling it: the records pass to the new items and the old ones are
// left without data. The caller must therefore delete the old branch afterwards. Children are
// appended last, which keeps their order whatever place the top item is given.
HTREEITEM CFormulaTreeCtrl::CopySubtree(HTREEITEM item, HTREEITEM parent, HTREEITEM after)
{
    int image = 0, selected = 0;
    GetItemImage(item, image, selected);
    HTREEITEM copy = InsertItem(GetItemText(item), image, selected, parent, after);
    if (!copy)
        return nullptr;
    // Text and images do not include the bold mark or the state image, so these are carried over
    // separately.
    SetItemState(copy, GetItemState(item, TVIS_BOLD | TVIS_STATEIMAGEMASK), TVIS_BOLD | TVIS_STATEIMAGEMASK);
    const DWORD_PTR data = GetItemData(item);
    SetItemData(copy, data);
    // The record points back at its item and must follow the move, or it would hold the handle of
    // an item about to be deleted.
    if (FormulaTreeItem* record = GetRecord(item))
        record->item = copy;
    SetItemData(item, 0);  // the record went with the copy
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
        CopySubtree(child, copy, TVI_LAST);
    return copy;
}

// True means that the item may go, which includes an item without a record. False means that it
// must stay, because the formula stands elsewhere or the password question was refused.
bool CFormulaTreeCtrl::DeleteRecord(HTREEITEM item, bool ask)
{
    FormulaTreeItem* record = GetRecord(item);
    if (!record)
        return true;
    if (IsFormulaInTree(record, item))
        return false;  // the formula still stands elsewhere: it stays
    if (ask && record->GetFormula() && AskRemoval(item, true) == 2)
        return false;
    // The item's data and the set's entry are cleared before the owning list frees the record, so
    // neither is left pointing at freed memory.
    SetItemData(item, 0);
    m_recordSet.erase(record);
    std::erase_if(m_records, [record](const std::unique_ptr<FormulaTreeItem>& r) { return r.get() == record; });
    return true;
}

BOOL CFormulaTreeCtrl::DeleteItem(HTREEITEM item, BOOL toBin)
{
    if (!m_hWnd || !item || IsKeptRootText(GetItemText(item)))
        return FALSE;
    if (toBin) {
        // Every protected formula that would go asks for its password first.
        std::vector<HTREEITEM> formulas;
        CollectFormulaItems(item, formulas);
        // All questions come before the first change, so one refusal among several formulas leaves
        // the whole branch where it was.
        for (HTREEITEM formula : formulas)
            if (AskRemoval(formula, false) == 2)
                return FALSE;
        HTREEITEM bin = FindRootItem(CString(kRecycleBinRoot));
        if (!bin)
            bin = InsertItem(CString(kRecycleBinRoot), 0, 0, TVI_ROOT, TVI_LAST);
        HTREEITEM moved = CopySubtree(item, bin, TVI_LAST);
        CTreeCtrl::DeleteItem(item);
        if (moved) {
            Expand(bin, TVE_EXPAND);
            SelectItem(moved);
            EnsureVisible(moved);
        }
        return moved != nullptr;
    }
    // For good, from the bottom up: what the editor would not give up stays,
    // and so do the items above it, so no formula is left without its item.
    auto remove = [&](auto& self, HTREEITEM at) -> bool {
        bool gone = true;
        for (HTREEITEM child = GetChildItem(at); child;) {
            // The next sibling is fetched first, because the child's handle is no longer valid
            // after its deletion.
            const HTREEITEM next = GetNextSiblingItem(child);
            // The base class deletes here; this class's own DeleteItem would repeat the root check
            // and the removal for an item already dealt with.
            if (self(self, child))
                CTreeCtrl::DeleteItem(child);
            else
                gone = false;
            child = next;
        }
        // The item's own record is tried only when every child has gone. If a group holds A and B
        // and B is refused, A is deleted, B and the group stay, and DeleteItem returns FALSE.
        return gone && DeleteRecord(at, true);
    };
    if (!remove(remove, item))
        return FALSE;
    CTreeCtrl::DeleteItem(item);
    return TRUE;
}

bool CFormulaTreeCtrl::CanDrop(HTREEITEM item, HTREEITEM target) const
{
    // A target must be a group or root outside the recycle bin, and neither the item itself nor
    // its present parent.
    if (!item || !target || target == item || GetItemFormula(target) || GetParentItem(item) == target ||
        IsInRecycleBin(target))
        return false;
    // Climbing from the target finds the case where it lies inside the dragged branch; the copy
    // would then be deleted along with the original.
    for (HTREEITEM up = GetParentItem(target); up; up = GetParentItem(up))
        if (up == item)
            return false;
    return true;
}

HTREEITEM CFormulaTreeCtrl::MoveItem(HTREEITEM item, HTREEITEM group)
{
    if (!CanDrop(item, group))
        return nullptr;
    // Only the top item is sorted into its new group; CopySubtree keeps the order below it.
    // Handles into the old branch are invalid afterwards, so callers must go on with the returned
    // item.
    HTREEITEM moved = CopySubtree(item, group, TVI_SORT);
    if (!moved)
        return nullptr;
    CTreeCtrl::DeleteItem(item);
    // A formula taken out of the recycle bin into a type root is of that
    // type again, under that type's key.
    const int rootType = TypeOfRootName(GetItemText(TopRoot(moved)));
    std::vector<HTREEITEM> formulas;
    CollectFormulaItems(moved, formulas);
    CSymbolMap* table = ItemTable();
    for (HTREEITEM at : formulas) {
        FormulaTreeItem* record = GetRecord(at);
        CExpression* formula = GetItemFormula(at);
        // Only formulas whose type differs from the root's need work. Under a type 2 root, a
        // formula of type 1 goes on to be changed and one of type 2 is skipped, as is everything
        // when the root is not of type 1 to 8.
        if (!record || !formula || rootType < 1 || rootType > 8 || formula->GetType() == rootType || !table)
            continue;
        // The old key is looked up by the table entry before the type changes, because GetKey
        // below is asked for the key under the new type.
        const CString oldKey = table->FindKeyOf(record->entry);
        formula->SetType(static_cast<uint8_t>(rootType));
        CValue* taken = nullptr;
        // An entry that already holds the new key is not overwritten; the table changes only when
        // that key is free.
        if (!oldKey.IsEmpty() && !table->Lookup(formula->GetKey(), taken)) {
            table->RemoveKey(oldKey);
            table->AddFormula(formula->GetKey(), record->entry);
        }
    }
    SelectItem(moved);
    EnsureVisible(moved);
    return moved;
}

HTREEITEM CFormulaTreeCtrl::MoveFormulaToGroup(HTREEITEM item, HTREEITEM group, const CString& groupName,
                                               uint32_t options)
{
    if (!m_hWnd || !GetItemFormula(item))
        return nullptr;
    if (!group && !groupName.IsEmpty()) {
        // By name: the group under the formula's own root, made when missing.
        HTREEITEM root = TopRoot(item);
        if (IsInRecycleBin(root))
            root = FindRootItem(CString());
        if (!root)
            return nullptr;
        // A name equal to the root's own text means the root itself, so no group of that name is
        // made beneath it.
        group = GetItemText(root) == groupName ? root : FindChildGroup(groupName, root);
        if (!group)
            group = InsertWithRecord(groupName, 2, root, TVI_SORT, kItemGroup, nullptr, false);
    }
    // This check also covers a group handed in by the caller, which may be a formula item or lie
    // in the recycle bin.
    if (!group || GetItemFormula(group) || IsInRecycleBin(group))
        return nullptr;
    // A formula already in the group is returned as it is. MoveItem would answer null here, since
    // CanDrop refuses the present parent, and that would look like a failure.
    HTREEITEM moved = GetParentItem(item) == group ? item : MoveItem(item, group);
    if (moved && (options & kShowMoved)) {
        Expand(group, TVE_EXPAND);
        EnsureVisible(moved);
    }
    return moved;
}

bool CFormulaTreeCtrl::SelectFormula(const CExpression* formula)
{
    if (!m_hWnd)
        return false;
    HTREEITEM found = nullptr;
    auto walk = [&](auto& self, HTREEITEM first) -> void {
        for (HTREEITEM item = first; item && !found; item = GetNextSiblingItem(item)) {
            const CExpression* held = GetItemFormula(item);
            // A null formula matches the first formula met, so the call then selects the first one
            // in the tree.
            if (held && (!formula || held == formula))
                found = item;
            else
                self(self, GetChildItem(item));
        }
    };
    walk(walk, GetRootItem());
    if (!found)
        return false;
    if (HTREEITEM parent = GetParentItem(found))
        Expand(parent, TVE_EXPAND);
    SelectItem(found);
    EnsureVisible(found);
    return true;
}

void CFormulaTreeCtrl::RefreshManager()
{
    // The manager dialog may not be open, and then there is nothing to refresh.
    if (CDlgFormulaMan* manager = GetFormulaManDlg())
        manager->TreesChanged();
}

// ---- the context menu ----

std::vector<UINT> CFormulaTreeCtrl::MenuEntries(HTREEITEM item) const
{
    // The list holds command ids in display order, with 0 for a separator, and OnRButtonDown
    // builds the menu from it. An empty list means no menu at all.
    if (!item || m_mode == kTreeEditorText || m_mode == kTreeEditorFormula || m_mode == kTreeCheckList)
        return {};
    const bool formula = GetItemFormula(item) != nullptr;
    const HTREEITEM parent = GetParentItem(item);
    if (m_mode == kTreePicker || m_mode == kTreeTabPicker) {
        // Direct children of a type 17 root are the combined conditions, and these alone get the
        // command that deletes them.
        if (parent && !GetParentItem(parent) && TypeOfRootName(GetItemText(parent)) == 17)
            return {ID_TREE_EXPAND, ID_TREE_COLLAPSE, 0, ID_TREE_DELETE_UNION};
        if (formula)
            return {};
        return {ID_TREE_EXPAND, ID_TREE_COLLAPSE};
    }
    if (m_mode == kTreeManager) {
        // What the manager offers depends on the root. Formulas under a type root can be created,
        // modified, deleted and marked, while elsewhere, as in the recycle bin, they can only be
        // deleted. Roots get no delete entry.
        const bool typed = IsInTypeRoot(item);
        if (formula && typed)
            return {ID_TREE_EXPAND, ID_TREE_COLLAPSE,     0, ID_TREE_NEW_FORMULA, ID_TREE_MODIFY_FORMULA, 0,
                    ID_TREE_DELETE_FORMULA, 0, ID_TREE_COMMON};
        if (formula)
            return {ID_TREE_DELETE_FORMULA};
        if (!parent)
            return typed ? std::vector<UINT>{ID_TREE_NEW_GROUP, ID_TREE_EXPAND, ID_TREE_COLLAPSE}
                         : std::vector<UINT>{ID_TREE_EXPAND, ID_TREE_COLLAPSE};
        if (typed)
            return {ID_TREE_EXPAND, ID_TREE_COLLAPSE, 0, ID_TREE_NEW_FORMULA, ID_TREE_DELETE_GROUP};
        return {ID_TREE_EXPAND, ID_TREE_COLLAPSE, 0, ID_TREE_DELETE_GROUP};
    }
    return {ID_TREE_NEW_GROUP, ID_TREE_EXPAND,         ID_TREE_COLLAPSE, 0, ID_TREE_NEW_FORMULA,
            ID_TREE_MODIFY_FORMULA, 0, ID_TREE_DELETE_FORMULA, ID_TREE_DELETE_GROUP, 0, ID_TREE_COMMON};
}

void CFormulaTreeCtrl::OnRButtonDown(UINT flags, CPoint point)
{
    CTreeCtrl::OnRButtonDown(flags, point);
    HTREEITEM item = HitTest(point);
    if (!item)
        return;
    // The commands work on the selected item, so the item under the cursor has to be selected
    // before the menu opens.
    SelectItem(item);
    const std::vector<UINT> entries = MenuEntries(item);
    CMenu menu;
    if (entries.empty() || !menu.LoadMenu(kMenuResource))
        return;
    // The resource menu supplies the texts only. A new popup is filled with the entries that fit
    // this item, so their wording stays in the resource.
    CMenu* source = menu.GetSubMenu(0);
    CMenu popup;
    if (!source || !popup.CreatePopupMenu())
        return;
    for (UINT id : entries) {
        if (id == 0) {
            popup.AppendMenu(MF_SEPARATOR);
            continue;
        }
        CString text;
        source->GetMenuString(id, text, MF_BYCOMMAND);
        popup.AppendMenu(MF_STRING, id, text);
    }
    // A radio range of one entry shows a bullet beside the mark command when the formula already
    // carries the flag.
    if (const CExpression* formula = GetItemFormula(item); formula && formula->TestFlags(kFormulaCommon))
        popup.CheckMenuRadioItem(ID_TREE_COMMON, ID_TREE_COMMON, ID_TREE_COMMON, MF_BYCOMMAND);
    // TrackPopupMenu expects screen coordinates, while the point comes in client coordinates. The
    // chosen command returns to this window through OnCommand.
    CPoint screen = point;
    ClientToScreen(&screen);
    popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

BOOL CFormulaTreeCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // A zero lParam tells a menu command from a control's notification. The range check relies on
    // the tree's command ids lying between these two.
    if (lParam == 0 && id >= ID_TREE_COMMON && id <= ID_TREE_DELETE_UNION) {
        RunCommand(id);
        return TRUE;
    }
    return CTreeCtrl::OnCommand(wParam, lParam);
}

void CFormulaTreeCtrl::RunCommand(UINT id)
{
    HTREEITEM item = GetSelectedItem();
    switch (id) {
    case ID_TREE_NEW_GROUP: NewGroupCommand(); break;
    case ID_TREE_EXPAND: ExpandAll(item, TVE_EXPAND); break;
    case ID_TREE_COLLAPSE: ExpandAll(item, TVE_COLLAPSE); break;
    case ID_TREE_NEW_FORMULA:
        // Creating a formula is left to the owner window; without one the command does nothing.
        if (m_owner && m_owner->m_hWnd)
            m_owner->SendMessage(WM_COMMAND, kNewFormulaCommand, 0);
        break;
    case ID_TREE_MODIFY_FORMULA: ModifyCommand(); break;
    case ID_TREE_DELETE_FORMULA: DeleteCommand(false); break;
    case ID_TREE_DELETE_GROUP: DeleteCommand(true); break;
    case ID_TREE_COMMON: ToggleCommonCommand(); break;
    case ID_TREE_DELETE_UNION:
        // The combined conditions of the screening dialogs are theirs to keep.
        if (item && m_mode == kTreeTabPicker)
            DeleteItemAndRecords(item);
        break;
    default: break;
    }
}

void CFormulaTreeCtrl::NewGroupCommand()
{
    HTREEITEM item = GetSelectedItem();
    if (!item)
        return;
    CDlgPassword dialog(this, CString("新建公式组"), CString("请输入公式组名"), CDlgPassword::kNameMode);
    dialog.m_strText = "新组";
    if (dialog.DoModal() != IDOK)
        return;
    // The new group is placed directly under the root of the selection, even when a nested group
    // is selected.
    HTREEITEM root = TopRoot(item);
    // The name is compared with groups in the whole tree except the recycle bin, and FindGroup
    // itself tells the user about a clash.
    if (FindGroup(dialog.m_strText, true))
        return;
    InsertWithRecord(dialog.m_strText, 2, root, TVI_SORT, kItemGroup, nullptr, false);
    Expand(root, TVE_EXPAND);
    RefreshManager();
}

void CFormulaTreeCtrl::ModifyCommand()
{
    HTREEITEM item = GetSelectedItem();
    // Items outside the type roots are not opened, so a formula in the recycle bin must be moved
    // out before it can be modified.
    if (!item || !IsInTypeRoot(item))
        return;
    CExpression* formula = GetItemFormula(item);
    // In this mode the tree sits in a tab control inside a dialog, so the message goes to the
    // grandparent. It carries 2 with a formula, or 7 with the record of an item that has none.
    if (m_mode == kTreeTabPicker) {
        CWnd* tabs = GetParent();
        if (CWnd* dialog = tabs ? tabs->GetParent() : nullptr) {
            if (formula)
                dialog->SendMessage(WM_FORMULA_OPEN, 2, reinterpret_cast<LPARAM>(formula));
            else
                dialog->SendMessage(WM_FORMULA_OPEN, 7, reinterpret_cast<LPARAM>(GetRecord(item)));
        }
        return;
    }
    if (formula && m_owner && m_owner->m_hWnd)
        m_owner->SendMessage(WM_FORMULA_OPEN, 2, reinterpret_cast<LPARAM>(formula));
}

void CFormulaTreeCtrl::DeleteCommand(bool group)
{
    HTREEITEM item = GetSelectedItem();
    if (!item)
        return;
    // One test settles both the wording of the question and the kind of deletion: outside the
    // recycle bin the item moves there, inside it is deleted for good. The group parameter changes
    // the wording only.
    const bool inBin = IsInRecycleBin(item);
    CString question;
    question.Format(group ? "您真的确定删除公式组\"%s\"？(%s)" : "您真的确定删除公式\"%s\"？(%s)",
                    GetItemText(item).GetString(), inBin ? "公式回收站里的删除将是永久删除" : "将删除到公式回收站里");
    if (Ask(this, question) != IDYES)
        return;
    DeleteItem(item, !inBin);
    RefreshManager();
}

void CFormulaTreeCtrl::ToggleCommonCommand()
{
    HTREEITEM item = GetSelectedItem();
    CExpression* formula = GetItemFormula(item);
    if (!formula)
        return;
    // The host hears of the change through the manager's refresh of its
    // lists; the notify hook's 32-bit entry cannot carry this library's pointer.
    if (formula->TestFlags(kFormulaCommon)) {
        // The bold text mirrors the flag, so both are changed together.
        formula->ClearFlags(kFormulaCommon);
        SetItemState(item, 0, TVIS_BOLD);
    } else {
        formula->SetFlags(kFormulaCommon);
        SetItemState(item, TVIS_BOLD, TVIS_BOLD);
    }
    RefreshManager();
}

void CFormulaTreeCtrl::Activate(HTREEITEM item)
{
    if (!item)
        return;
    // What activation does depends on where the tree is used: the manager opens the formula, the
    // editor's lists send a text or a formula entry to their parent, and the check list reports
    // only items without a record.
    switch (m_mode) {
    case kTreeManager: RunCommand(ID_TREE_MODIFY_FORMULA); break;
    case kTreeEditorText:
        if (CWnd* parent = GetParent(); parent && !GetItemText(item).IsEmpty()) {
            const CString text = GetItemText(item);
            tidemark::window::SendPayload<insert_formula::FunctionItem>(parent->m_hWnd, WM_INSERT_FORMULA, &text);
        }
        break;
    case kTreeEditorFormula:
        if (CWnd* parent = GetParent(); parent && GetItemFormula(item))
            tidemark::window::SendPayload<insert_formula::FormulaItem>(parent->m_hWnd, WM_INSERT_FORMULA,
                                                                       GetRecord(item)->entry);
        break;
    case kTreeCheckList:
        if (CWnd* parent = GetParent(); parent && !GetRecord(item))
            parent->SendMessage(WM_INSERT_FORMULA, 0, 0);
        break;
    default: break;
    }
}

// The editor's popup lists go when they lose the focus.
void CFormulaTreeCtrl::OnKillFocus(CWnd* newFocus)
{
    CTreeCtrl::OnKillFocus(newFocus);
    // The list is hidden, not destroyed, so its items are still there when it is shown again.
    if (m_mode == kTreeEditorText || m_mode == kTreeEditorFormula)
        ShowWindow(SW_HIDE);
}

// "Compile Drag Data" 0x1002 names a formula the tree selects.
LRESULT CFormulaTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message number is known only at run time, hence the comparison here. The answer is 1
    // even when the formula is not in this tree.
    if (message == GetFormulaMessages().compileDragData && wParam == 0x1002 && lParam) {
        SelectFormula(reinterpret_cast<const CExpression*>(lParam));
        return 1;
    }
    // WM_NCDESTROY is the last message a window gets, so the drop target is withdrawn while the
    // handle still exists.
    if (message == WM_NCDESTROY)
        m_dropTarget.Revoke();
    return CTreeCtrl::WindowProc(message, wParam, lParam);
}

// ---- dragging ----

void CFormulaTreeCtrl::SendDragToHost(HTREEITEM item)
{
    HWND host = GetFormgateHostWindow();
    if (!item || !host || !::IsWindow(host))
        return;
    const UINT dragData = GetFormulaMessages().compileDragData;
    CExpression* formula = GetItemFormula(item);
    // The host gets the formula itself only if it is not protected; a protected formula or a group
    // travels as its text.
    if (formula && !formula->TestFlags(kFormulaProtected)) {
        tidemark::window::SendPayload<drag::DraggedFormula>(host, dragData, formula);
    } else {
        const CString text = GetItemText(item);
        tidemark::window::SendPayload<drag::FavoritesName>(host, dragData, &text);
    }
    ::SetFocus(host);
}

// Follows the mouse from press to release in a message loop of its own. The result is 0 for no
// drag, 1 when it ended inside this tree's window, and 2 when it ended over another window.
int CFormulaTreeCtrl::DragTrack(HTREEITEM item, CPoint start)
{
    const bool ownTree = m_mode == kTreeManager || m_mode == kTreePicker;
    CRect textRect;
    if (ownTree) {
        const FormulaTreeItem* record = GetRecord(item);
        // In these modes an item with a record but no formula cannot be dragged, and the press
        // must be on the text itself, not on the icon or the space beside it.
        if ((record && !GetItemFormula(item)) || !GetItemRect(item, &textRect, TRUE) || !textRect.PtInRect(start))
            return 0;
    }
    static HCURSOR dragCursor = AfxGetApp() ? AfxGetApp()->LoadCursor(kDragCursor) : nullptr;
    SetCapture();
    bool moved = false;
    bool escaped = false;
    HTREEITEM candidate = nullptr;
    CPoint last = start;
    MSG msg{};
    // Losing the capture to another window ends the loop as well, so the tracking cannot outlive
    // it.
    while (::GetCapture() == m_hWnd) {
        // GetMessage returns 0 for WM_QUIT. The quit is posted again so that the outer message
        // loop also receives it and the program can end.
        if (!::GetMessage(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Keys other than Escape are swallowed, so nothing can be typed during a drag.
        if (msg.message == WM_KEYDOWN) {
            if (msg.wParam == VK_ESCAPE) {
                escaped = true;
                break;
            }
            continue;
        }
        if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONDOWN) {
            // The cast to short keeps the sign for points left of or above the window: a low word
            // of 0xFFFB is -5, not 65531.
            last = CPoint(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
            // The loop takes messages for every window of this thread, so a point may be in
            // another window's coordinates and is converted to the tree's.
            if (msg.hwnd != m_hWnd) {
                ::ClientToScreen(msg.hwnd, &last);
                ScreenToClient(&last);
            }
            break;
        }
        if (msg.message == WM_MOUSEMOVE && (msg.wParam & (MK_LBUTTON | MK_RBUTTON)) == MK_LBUTTON) {
            CPoint at(static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)));
            if (msg.hwnd != m_hWnd) {
                ::ClientToScreen(msg.hwnd, &at);
                ScreenToClient(&at);
            }
            // Movement that stays on the item's own text does not count as a drag, so a click with
            // an unsteady hand moves nothing.
            if (ownTree && textRect.PtInRect(at))
                continue;
            moved = true;
            CRect client;
            GetClientRect(&client);
            if (!client.PtInRect(at)) {
                if (dragCursor)
                    ::SetCursor(dragCursor);
                continue;
            }
            ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
            if (ownTree) {
                HTREEITEM under = HitTest(at);
                if (under && under != candidate) {
                    // The direction comes from comparing with the last point inside the client
                    // area. Moving down brings the item after the one under the cursor into view,
                    // so the tree scrolls ahead of the drag.
                    const bool down = candidate && at.y > last.y;
                    candidate = under;
                    // A formula cannot take a drop, so the mark is removed while the cursor is
                    // over one.
                    SelectDropTarget(GetItemFormula(under) ? nullptr : under);
                    if (down)
                        if (HTREEITEM next = GetNextVisibleItem(under))
                            EnsureVisible(next);
                }
            }
            last = at;
            continue;
        }
        ::DispatchMessage(&msg);
    }
    // A button release or Escape leaves the loop with the capture still held, so it is given back
    // here.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    SelectDropTarget(nullptr);
    if (escaped || !moved)
        return 0;
    CRect window;
    GetWindowRect(&window);
    CPoint screen = last;
    ClientToScreen(&screen);
    // The window rectangle is in screen coordinates, which is why the point was converted. Outside
    // it the drop belongs to whatever window lies there, and this tree stays unchanged.
    if (!window.PtInRect(screen))
        return ::WindowFromPoint(screen) ? 2 : 0;
    if (ownTree) {
        HTREEITEM target = HitTest(last);
        if (target && !GetItemFormula(target)) {
            if (CanDrop(item, target)) {
                // A single formula takes the path that also opens the group and scrolls to the
                // moved item. Anything else moves as a branch, with its records and children.
                if (GetItemFormula(item))
                    MoveFormulaToGroup(item, target, CString(), kShowMoved);
                else
                    MoveItem(item, target);
                RefreshManager();
            } else {
                ::MessageBeep(0);
            }
        }
    }
    return 1;
}
