/*
 * Keeps a tree of roots, groups and formulas in step with a formula table and with package files
 * on disk. A formula item carries a FormulaTreeItem record in its item data; the record points at
 * the table's entry, and the tree owns the record but not the entry. Trees are filled from a
 * package, from the table directly, from another tree, or item by item. The mode in m_mode then
 * decides what selecting, ticking, double-clicking, typing or renaming does and which window is
 * told. Root titles are translated to type numbers, and that number is used to look formulas up,
 * to filter roots and to stamp formulas when they are written out.
 */
#include "formgate/trees/FormulaTreeCtrl.h"

#include <algorithm>

#include "core/FolderTable.h"
#include "formgate/entry/ControlColorScheme.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaPackage.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/manager/DlgPassword.h"
#include "platform/window/WinUser.h"
#include "formula/engine/DragCodes.h"

namespace {

// wParam tells the receiver how to read lParam. NotifySelection sends 0 with a formula pointer or
// null to the owner, 7 with a record, 0x800000 with a formula, and 0x8000000 with raw item data.
constexpr UINT WM_FORMULA_OPEN = 0x468;
constexpr UINT WM_INSERT_FORMULA = 0x467;

// Ties a root's visible title to its type number. Types 1, 2, 4 and 8 are single bits that can be
// ORed together; 16, 17 and 18 are plain numbers and must be compared whole, since 17 has the same
// low bit as type 1.
struct RootName {
    const char* text;
    int type;
};
constexpr RootName kRootNames[] = {
    {"技术指标", 1}, {"条件选股", 2}, {"交易系统", 4}, {"五彩Ｋ线", 8},
    {kRecycleBinRoot, 16}, {kCombinedRoot, 17}, {kCurrentScreenRoot, 18},
};

// Compares whole values instead of testing bits: 17 fails although its lowest bit is set, and so
// does a combination such as 1 | 2 = 3.
bool IsFormulaKind(int type) { return type == 1 || type == 2 || type == 4 || type == 8; }

CExpValue* EntryOf(CValue* value) { return CExpValue::FromValue(value); }

// Passes null through, so callers can chain it after EntryOf and test the formula alone. An entry
// that holds no data gives null as well.
CExpression* FormulaOf(CExpValue* entry) { return entry ? static_cast<CExpression*>(entry->GetData()) : nullptr; }

// Whether a formula passes a copy's filters: one of the flags of the
// option's low bits (none given: any), and the required flag (0: any).
bool PassesFilters(const CExpression& formula, uint32_t options, uint32_t required)
{
    const uint32_t filter = options & kCopyFlagFilter;
    if (filter && !formula.TestFlags(filter))
        return false;
    // Both tests have to pass. With no filter bits in the options and required 0, every formula
    // gets through.
    return !required || formula.TestFlags(required);
}

}  // namespace

// kItemNoFormula wins over a set entry, so an item flagged with it reads as having no formula
// whatever else its record holds.
CExpression* FormulaTreeItem::GetFormula() const
{
    if ((kind & kItemNoFormula) || !entry)
        return nullptr;
    return FormulaOf(entry);
}

CString FormulaItemText(const CExpression& formula, const char* separator)
{
    return FormulaItemText(formula.GetName(), formula, separator);
}

// The separator appears only when there is a full name to follow it. Name "MA" with full name
// "Average" and separator "-" gives "MA-Average"; without a full name the result is just "MA". The
// name is passed separately so that AddFormula can show one that differs from the formula's own.
CString FormulaItemText(const CString& name, const CExpression& formula, const char* separator)
{
    // The tree shows what 公式描述 holds, never the usage notes.
    const CString fullName = formula.GetFullName();
    if (fullName.IsEmpty())
        return name;
    return name + separator + fullName;
}

// The reflected notifications are ones a tree view sends to its parent. Handling them here means
// the tree reacts to them itself and the parent's own handlers for them do not run, which is why
// the handlers below send explicit messages to the windows concerned.
BEGIN_MESSAGE_MAP(CFormulaTreeCtrl, CTreeCtrl)
    ON_WM_CREATE()
    ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
    ON_NOTIFY_REFLECT(NM_DBLCLK, OnDoubleClick)
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONDOWN()
    ON_NOTIFY_REFLECT(TVN_BEGINLABELEDIT, OnBeginLabelEdit)
    ON_NOTIFY_REFLECT(TVN_ENDLABELEDIT, OnEndLabelEdit)
    ON_WM_RBUTTONDOWN()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CFormulaTreeCtrl::CFormulaTreeCtrl(const CString& name) : m_name(name) {}

// The window has to go while this object is still whole: its last messages may reach handlers that
// read m_records and m_recordSet, and those members are destroyed only after this body ends.
CFormulaTreeCtrl::~CFormulaTreeCtrl()
{
    if (m_hWnd)
        DestroyWindow();
}

// Ignores case and returns 0 for a title that is not in the table. Callers use 0 to mean a root of
// no known type, so no table row may have type 0.
int CFormulaTreeCtrl::TypeOfRootName(const CString& text)
{
    for (const RootName& root : kRootNames) {
        if (text.CompareNoCase(root.text) == 0)
            return root.type;
    }
    return 0;
}

// Returning -1 makes window creation fail. The mode is taken from the style the window is created
// with, so TVS_CHECKBOXES must be set by then for the tree to become a check list here.
int CFormulaTreeCtrl::OnCreate(LPCREATESTRUCT create)
{
    if (CTreeCtrl::OnCreate(create) == -1)
        return -1;
    if (GetStyle() & TVS_CHECKBOXES)
        m_mode = kTreeCheckList;
    // The library's scheme, once the host has given one; the window colour before.
    const ControlColorScheme& scheme = GetLibraryColorScheme();
    if (scheme.brushes[6])
        SetBkColor(scheme.GroupColour(6));
    return 0;
}

void CFormulaTreeCtrl::PreSubclassWindow()
{
    CTreeCtrl::PreSubclassWindow();
    // Revoking first lets this run again for a window that takes over the same drop target, since
    // a target has to be free before it can be registered.
    m_dropTarget.Revoke();
    m_dropTarget.Register(this);
}

// Ownership sits in m_records, while m_recordSet holds the same addresses for lookup; the two must
// change together. Records live on the heap, so the pointers kept as item data stay valid when the
// vector grows.
FormulaTreeItem* CFormulaTreeCtrl::MakeRecord(uint8_t kind, HTREEITEM item, CExpValue* entry)
{
    auto record = std::make_unique<FormulaTreeItem>();
    record->kind = kind;
    record->item = item;
    record->entry = entry;
    // Must come before the move below, after which record.get() would be null.
    m_recordSet.insert(record.get());
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

// The item data is only compared as an address and not followed, so foreign values are harmless
// here. An item without data gives null because null is not in the set.
FormulaTreeItem* CFormulaTreeCtrl::GetRecord(HTREEITEM item) const
{
    if (!item || !m_hWnd)
        return nullptr;
    // Items may carry data of others (the combined conditions' lists): only
    // the tree's own records are records.
    auto* data = reinterpret_cast<FormulaTreeItem*>(GetItemData(item));
    return m_recordSet.contains(data) ? data : nullptr;
}

// Needs the kItemFormula bit and a usable entry. A package item inserted with kItemFormula |
// kItemNoFormula therefore gives null and is handled like an item without a formula.
CExpression* CFormulaTreeCtrl::GetItemFormula(HTREEITEM item) const
{
    const FormulaTreeItem* record = GetRecord(item);
    return record && (record->kind & kItemFormula) ? record->GetFormula() : nullptr;
}

// Kind 0 leaves the item data unset, so GetRecord returns null for such an item; the roots made
// while reading a package are of this sort. The entry is stored as a bare pointer and stays the
// property of its table.
HTREEITEM CFormulaTreeCtrl::InsertWithRecord(const CString& text, int image, HTREEITEM parent, HTREEITEM after,
                                             uint8_t kind, CExpValue* entry, bool bold)
{
    HTREEITEM item = InsertItem(text, image, image, parent, after);
    if (!item)
        return nullptr;
    if (kind)
        SetItemData(item, reinterpret_cast<DWORD_PTR>(MakeRecord(kind, item, entry)));
    if (bold)
        SetItemState(item, TVIS_BOLD, TVIS_BOLD);
    return item;
}

// Works in three steps: gather the records of the whole subtree, delete the item, then free the
// records. Handles can no longer be walked once the item is gone, so the gathering has to come
// first.
void CFormulaTreeCtrl::DeleteItemAndRecords(HTREEITEM item)
{
    std::unordered_set<const FormulaTreeItem*> gone;
    auto collect = [&](auto& self, HTREEITEM at) -> void {
        if (const FormulaTreeItem* record = GetRecord(at))
            gone.insert(record);
        for (HTREEITEM child = GetChildItem(at); child; child = GetNextSiblingItem(child))
            self(self, child);
    };
    collect(collect, item);
    DeleteItem(item);
    // The records outlive the deletion because removing a selected item moves the selection, and
    // the handler for that looks records up. The addresses leave the lookup set before the objects
    // are freed, so GetRecord cannot hand out a dead one.
    for (const FormulaTreeItem* record : gone)
        m_recordSet.erase(record);
    std::erase_if(m_records, [&gone](const std::unique_ptr<FormulaTreeItem>& r) { return gone.contains(r.get()); });
}

void CFormulaTreeCtrl::Clear()
{
    if (!m_hWnd)
        return;
    // Outside picker mode everything goes, items before records, for the same reason as in
    // DeleteItemAndRecords.
    if (m_mode != kTreePicker) {
        DeleteAllItems();
        m_recordSet.clear();
        m_records.clear();
        return;
    }
    // A picker's host may have put roots of its own in it: those stay.
    for (HTREEITEM root = GetRootItem(); root;) {
        // The sibling is read first, because the root's handle is no longer valid after the
        // deletion. Only roots of types 1, 2, 4 and 8 are removed; the recycle bin and types 17
        // and 18 stay.
        const HTREEITEM next = GetNextSiblingItem(root);
        if (IsFormulaKind(TypeOfRootName(GetItemText(root))))
            DeleteItemAndRecords(root);
        root = next;
    }
}

void CFormulaTreeCtrl::LoadTree(const CString& name, int type, int rootImage)
{
    if (!m_hWnd || !GetFormulaTable())
        return;
    Clear();
    // Has to be set before TransferPackage, which is given an empty path here and so builds the
    // file name from this stem.
    m_fileStem = name;
    // A missing or damaged package never leaves the tree empty: the table's formulas fill it.
    if (!TransferPackage(TRUE, CString(), 0)) {
        Clear();
        FillFromTable(name, type, rootImage);
    }
    // A package may lack either root, so both are ensured afterwards. Roots added here have no
    // record, which also makes OnBeginLabelEdit refuse to rename them.
    for (const CString& root : {name, CString(kRecycleBinRoot)}) {
        if (!FindRootItem(root))
            InsertItem(root, 0, 0, TVI_ROOT, TVI_LAST);
    }
    // Selecting runs OnSelChanged, so whoever listens to this tree is told of the first root at
    // once.
    SelectItem(GetRootItem());
}

// Collects the table's formulas of exactly this type, sorts them by displayed text without regard
// to case, and appends them in that order. The result is flat: groups are known only to packages.
// Returns null when there is no window or table.
HTREEITEM CFormulaTreeCtrl::FillFromTable(const CString& rootName, int type, int rootImage)
{
    const CSymbolMap* table = GetFormulaTable();
    if (!m_hWnd || !table)
        return nullptr;
    HTREEITEM root = InsertItem(rootName, rootImage, rootImage, TVI_ROOT, TVI_LAST);
    struct Row {
        CString text;
        CExpValue* entry;
        bool common;
    };
    std::vector<Row> rows;
    table->ForEach([&](const CString&, CValue* value) {
        CExpValue* entry = EntryOf(value);
        const CExpression* formula = FormulaOf(entry);
        if (formula && formula->GetType() == type)
            rows.push_back({FormulaItemText(*formula), entry, formula->TestFlags(kFormulaCommon) != 0});
    });
    // The stable sort keeps rows whose texts differ only in case in the order the table gave them.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.text.CompareNoCase(b.text) < 0; });
    for (const Row& row : rows)
        InsertWithRecord(row.text, row.common ? 3 : 4, root, TVI_LAST, kItemFormula, row.entry, false);
    return root;
}

// Finds or makes the root, then the group if one is named, and puts the formula there in sorted
// order. An existing item for the same entry is not looked for, so calling twice adds two items.
// The type picks the icon only; the formula's own type is left alone.
HTREEITEM CFormulaTreeCtrl::InsertFormulaItem(const CString& rootName, int type, const CString& groupName,
                                              CExpValue* entry)
{
    const CExpression* formula = FormulaOf(entry);
    if (!m_hWnd || !formula)
        return nullptr;
    HTREEITEM parent = FindRootItem(rootName);
    if (!parent)
        parent = InsertWithRecord(rootName, 27, TVI_ROOT, TVI_LAST, 0, nullptr, true);
    if (!groupName.IsEmpty()) {
        // With a start item given, only direct children of this root are searched, so a group of
        // the same name under another root is not picked up.
        HTREEITEM group = FindChildGroup(groupName, parent);
        parent = group ? group : InsertWithRecord(groupName, 28, parent, TVI_SORT, kItemGroup, nullptr, true);
    }
    const CString text = FormulaItemText(*formula, kPackageItemSeparator);
    return InsertWithRecord(text, FormulaTypeIcon(static_cast<uint8_t>(type)), parent, TVI_SORT, kItemFormula, entry,
                            false);
}

// Shows a formula that already has an entry as a new item near the user's selection, then selects
// it and refreshes the manager. Returns null when no parent can be found, leaving the tree
// unchanged. The displayed name is the one passed in, not the one read from the formula.
HTREEITEM CFormulaTreeCtrl::AddFormula(const CString& name, CExpValue* entry)
{
    const CExpression* formula = FormulaOf(entry);
    if (!m_hWnd || !formula || !GetFormulaTable())
        return nullptr;
    // The group the user is in: the selected item's, climbing over formulas.
    HTREEITEM parent = GetSelectedItem();
    // If formula A inside group G is selected, the loop stops at G and the new item becomes A's
    // sibling. A selected group or root is used as it is.
    while (parent && GetItemFormula(parent))
        parent = GetParentItem(parent);
    // A new formula is never born in the recycle bin.
    if (!parent || IsInRecycleBin(parent))
        parent = FindRootItem(CString());
    if (!parent)
        return nullptr;
    const CString text = FormulaItemText(name, *formula);
    HTREEITEM item = InsertWithRecord(text, 1, parent, TVI_SORT, kItemFormula, entry, false);
    if (!item)
        return nullptr;
    Expand(parent, TVE_EXPAND);
    SelectItem(item);
    EnsureVisible(item);
    RefreshManager();
    return item;
}

// For a formula item the search covers its siblings and itself; for any other item, or if that
// fails, the direct children. It does not go deeper. Names are compared with the formula's own
// name ignoring case, not with the item text, which may have the full name attached.
HTREEITEM CFormulaTreeCtrl::FindFormulaItem(const CString& name, HTREEITEM item) const
{
    if (!m_hWnd || !item)
        return nullptr;
    auto named = [&](HTREEITEM first) -> HTREEITEM {
        for (HTREEITEM at = first; at; at = GetNextSiblingItem(at))
            if (const CExpression* formula = GetItemFormula(at); formula && formula->GetName().CompareNoCase(name) == 0)
                return at;
        return nullptr;
    };
    if (GetItemFormula(item)) {
        HTREEITEM parent = GetParentItem(item);
        // A formula at the top level has no parent, so its siblings are the roots.
        if (HTREEITEM found = named(parent ? GetChildItem(parent) : GetRootItem()))
            return found;
    }
    return named(GetChildItem(item));
}

// Looks the name up in the given table under the given type, then refreshes the matching item in
// the group or adds one. Returns null, with the tree unchanged, when the lookup fails, the entry
// holds no formula or there is no group to use.
HTREEITEM CFormulaTreeCtrl::UpdateFormulaItem(const CString& name, int type, HTREEITEM item, CSymbolMap* table)
{
    CValue* value = nullptr;
    if (!m_hWnd || !table || !LookupFormula(table, name, static_cast<uint8_t>(type), value))
        return nullptr;
    CExpValue* entry = EntryOf(value);
    CExpression* formula = FormulaOf(entry);
    if (!formula)
        return nullptr;
    // The item's group: the parent of a formula item, else the item itself.
    HTREEITEM group = item && GetItemFormula(item) ? GetParentItem(item) : item;
    if (!group)
        group = FindRootItem(CString());
    if (!group)
        return nullptr;
    HTREEITEM at = FindFormulaItem(name, group);
    if (at) {
        SetItemText(at, FormulaItemText(*formula));
        // The lookup may have returned a different entry from the one the item showed before, so
        // the record has to follow it; otherwise the item would go on referring to the old entry.
        if (FormulaTreeItem* record = GetRecord(at))
            record->entry = entry;
    } else {
        at = InsertWithRecord(FormulaItemText(*formula), 1, group, TVI_SORT, kItemFormula, entry, false);
    }
    // This writes to the table's formula itself, so other items that point at the same entry see
    // the new type too.
    formula->SetType(static_cast<uint8_t>(type));
    Expand(group, TVE_EXPAND);
    RefreshManager();
    return at;
}

// Builds the function list: root, optional group, then the function. A given parent is used
// directly and both names are ignored. Root and group are matched by exact text, so functions of
// one group gather under one item, in the order they are added.
HTREEITEM CFormulaTreeCtrl::InsertFunctionItem(const CString& rootName, const CString& groupName, CValue* function,
                                               HTREEITEM parent)
{
    CFunExpresion* builtin = CFunExpresion::FromValue(function);
    if (!m_hWnd || !builtin)
        return nullptr;
    // Found or made by text; function lists carry no records.
    auto child = [&](HTREEITEM under, const CString& text, int image) -> HTREEITEM {
        for (HTREEITEM at = FirstChild(under); at; at = GetNextSiblingItem(at))
            if (GetItemText(at) == text)
                return at;
        HTREEITEM made = InsertItem(text, image, image, under, TVI_LAST);
        if (made)
            SetItemState(made, TVIS_BOLD, TVIS_BOLD);
        return made;
    };
    if (!parent) {
        parent = child(TVI_ROOT, rootName, 0);
        if (parent && !groupName.IsEmpty())
            parent = child(parent, groupName, 2);
    }
    if (!parent)
        return nullptr;
    CString text = builtin->GetName();
    if (const CString syntax = builtin->GetSyntaxText(); !syntax.IsEmpty())
        text.Format("%s-%s", text.GetString(), syntax.GetString());
    return InsertItem(text, 4, 4, parent, TVI_LAST);
}

// kItemNoFormula makes the root read as having no formula, while its record still carries the
// type. If insertion fails, GetRecord of a null item gives null, so the assignment is skipped and
// null is returned.
HTREEITEM CFormulaTreeCtrl::InsertSpecialRoot(const CString& text, int image, int32_t type)
{
    HTREEITEM root = InsertWithRecord(text, image, TVI_ROOT, TVI_LAST, kItemNoFormula, nullptr, false);
    if (FormulaTreeItem* record = GetRecord(root))
        record->specialType = type;
    return root;
}

// An empty name means the tree's own root, m_name. Titles are compared ignoring case and the first
// match wins.
HTREEITEM CFormulaTreeCtrl::FindRootItem(const CString& name) const
{
    if (!m_hWnd)
        return nullptr;
    const CString& wanted = name.IsEmpty() ? m_name : name;
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root)) {
        if (GetItemText(root).CompareNoCase(wanted) == 0)
            return root;
    }
    return nullptr;
}

// Matches items whose kind is exactly kItemGroup and whose text is identical, case included. With
// a start item it searches that item's direct children; without one it tries the children of each
// root in turn, passing over the recycle bin, and takes the first match.
HTREEITEM CFormulaTreeCtrl::FindChildGroup(const CString& name, HTREEITEM start) const
{
    if (!m_hWnd)
        return nullptr;
    auto under = [&](HTREEITEM parent) -> HTREEITEM {
        for (HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child)) {
            const FormulaTreeItem* record = GetRecord(child);
            if (record && record->kind == kItemGroup && GetItemText(child) == name)
                return child;
        }
        return nullptr;
    };
    if (start)
        return under(start);
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root)) {
        if (TypeOfRootName(GetItemText(root)) == 16)
            continue;
        if (HTREEITEM group = under(root))
            return group;
    }
    return nullptr;
}

// ORs the types of the formula roots: roots of types 1 and 4 give 5. Types 17 and 18 go out
// through the two pointers, because ORing them in would set bits of the formula types. Each
// pointer may be null; otherwise it receives the number, or 0 if that root is absent. The recycle
// bin is not reported.
uint32_t CFormulaTreeCtrl::GetRootTypes(int* special18, int* special17) const
{
    uint32_t types = 0;
    int a = 0, b = 0;
    for (HTREEITEM root = m_hWnd ? GetRootItem() : nullptr; root; root = GetNextSiblingItem(root)) {
        const int type = TypeOfRootName(GetItemText(root));
        if (IsFormulaKind(type))
            types |= static_cast<uint32_t>(type);
        else if (type == 18)
            a = 18;
        else if (type == 17)
            b = 17;
    }
    if (special18)
        *special18 = a;
    if (special17)
        *special17 = b;
    return types;
}

// TVI_ROOT is a marker, not a real item, and its children are the roots. This lets the search and
// copy loops treat the top level like any other.
HTREEITEM CFormulaTreeCtrl::FirstChild(HTREEITEM parent) const
{
    return parent == TVI_ROOT ? GetRootItem() : GetChildItem(parent);
}

HTREEITEM CFormulaTreeCtrl::FindOrMakeGroup(const CString& text, int image, int selectedImage, HTREEITEM parent)
{
    for (HTREEITEM child = FirstChild(parent); child; child = GetNextSiblingItem(child)) {
        // A formula item whose text happens to equal the group's title is passed over, so groups
        // are not nested under formulas.
        if (!GetItemFormula(child) && GetItemText(child) == text)
            return child;
    }
    const bool root = parent == TVI_ROOT;
    // Roots keep the order of their source (the manager's tab order); groups are sorted.
    HTREEITEM item = InsertItem(text, image, selectedImage, parent, root ? TVI_LAST : TVI_SORT);
    if (item)
        SetItemData(item, reinterpret_cast<DWORD_PTR>(MakeRecord(root ? kItemRoot : kItemGroup, item, nullptr)));
    return item;
}

// Compares entry addresses and looks one level down, so the same entry in another group does not
// count. CopyChildren relies on this to keep repeated copies from adding doubles.
bool CFormulaTreeCtrl::HasFormulaItem(HTREEITEM parent, const CExpValue* entry) const
{
    for (HTREEITEM child = FirstChild(parent); child; child = GetNextSiblingItem(child)) {
        const FormulaTreeItem* record = GetRecord(child);
        if (record && record->kind == kItemFormula && record->entry == entry)
            return true;
    }
    return false;
}

// Merges another tree into this one. Roots and groups with the same text are reused, and formulas
// already present in the target group are left out, so copying twice gives the same tree as
// copying once.
void CFormulaTreeCtrl::CopyFrom(CFormulaTreeCtrl* source, uint32_t options, uint32_t required)
{
    if (!source || !source->m_hWnd || !m_hWnd)
        return;
    // Appending and clearing first are accepted from a manager tree alone. The test stands before
    // Clear, so a refused source leaves this tree's contents in place.
    if ((options & (kCopyAppend | kCopyClearFirst)) && source->GetMode() != kTreeManager)
        return;
    if (options & kCopyClearFirst)
        Clear();
    for (HTREEITEM root = source->GetRootItem(); root; root = source->GetNextSiblingItem(root)) {
        const int type = TypeOfRootName(source->GetItemText(root));
        if (type == 16)
            continue;  // the recycle bin is never copied
        HTREEITEM target = TVI_ROOT;
        // With kCopyNoKnownRoots a root of known type is not recreated and its children land at
        // the top level. Roots of type 0 are still copied as roots.
        if (!((options & kCopyNoKnownRoots) && type != 0)) {
            int image = 0, selected = 0;
            source->GetItemImage(root, image, selected);
            target = FindOrMakeGroup(source->GetItemText(root), image, selected, TVI_ROOT);
        }
        CopyChildren(*source, root, target, type, options, required);
    }
}

// Recurses through one source branch. Formulas are looked up again in the shared table by name and
// root type, and one that is not found there is skipped, so the copy does not depend on the
// source's records.
void CFormulaTreeCtrl::CopyChildren(const CFormulaTreeCtrl& source, HTREEITEM from, HTREEITEM to, int rootType,
                                    uint32_t options, uint32_t required)
{
    const CSymbolMap* table = GetFormulaTable();
    for (HTREEITEM child = source.GetChildItem(from); child; child = source.GetNextSiblingItem(child)) {
        if (const CExpression* formula = source.GetItemFormula(child)) {
            // The copy refers to the table's entry of the name under the root's type.
            CValue* value = nullptr;
            if (!table || !LookupFormula(table, formula->GetName(), static_cast<uint8_t>(rootType), value))
                continue;
            CExpValue* entry = EntryOf(value);
            const CExpression* found = FormulaOf(entry);
            // The filters test the table's formula, which may differ from the one in the source
            // tree.
            if (!found || !PassesFilters(*found, options, required) || HasFormulaItem(to, entry))
                continue;
            const bool bold = (source.GetItemState(child, TVIS_BOLD) & TVIS_BOLD) != 0;
            InsertWithRecord(FormulaItemText(*found), FormulaTypeIcon(found->GetType()), to, TVI_SORT, kItemFormula,
                             entry, bold);
            continue;
        }
        HTREEITEM group = to;
        // With kCopyFlat the target is passed down unchanged, so group levels vanish. If A stands
        // in both G1 and G2 under one root, the first visit inserts A and HasFormulaItem stops the
        // second.
        if (!(options & kCopyFlat)) {
            int image = 0, selected = 0;
            source.GetItemImage(child, image, selected);
            group = FindOrMakeGroup(source.GetItemText(child), image, selected, to);
        }
        CopyChildren(source, child, group, rootType, options, required);
    }
}

// Deletes items that have neither a formula nor children. The start item, or each root when none
// is given, stays even if it ends up empty.
void CFormulaTreeCtrl::RemoveEmptyItems(HTREEITEM start)
{
    if (!m_hWnd)
        return;
    auto prune = [&](auto& self, HTREEITEM parent) -> void {
        for (HTREEITEM child = GetChildItem(parent); child;) {
            const HTREEITEM next = GetNextSiblingItem(child);
            if (!GetItemFormula(child)) {
                // Children are pruned before the item is tested, so a group that held nothing but
                // empty groups is empty by then and goes as well.
                self(self, child);
                if (!GetChildItem(child))
                    DeleteItemAndRecords(child);
            }
            child = next;
        }
    };
    if (start) {
        prune(prune, start);
    } else {
        for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root))
            prune(prune, root);
    }
    if (HTREEITEM first = GetRootItem())
        Expand(first, TVE_EXPAND);
}

void CFormulaTreeCtrl::OnSelChanged(NMHDR* notify, LRESULT* result)
{
    const auto* change = reinterpret_cast<const NMTREEVIEW*>(notify);
    *result = 0;
    HTREEITEM item = change->itemNew.hItem;
    // SelectItem in the refusal branch below sends this notification again while the first is
    // still being handled. The flag drops that inner call, which would otherwise ask for a
    // password or notify the dialog a second time.
    if (m_reselecting)
        return;
    // A protected formula of a tick list is shown only with its password;
    // a refusal goes back to the item chosen before.
    if (m_mode == kTreeCheckList && item && !CheckItemPassword(item)) {
        m_reselecting = true;
        SelectItem(m_previousSelection);
        m_reselecting = false;
        return;
    }
    // Reached only when the choice is accepted, so after a refusal this still names the last
    // accepted item.
    m_previousSelection = item;
    NotifySelection(item);
}

// Tells one listener of the new selection, chosen by mode: the dialog around the tab control, the
// parent of a check list, or m_owner in the remaining modes. SendMessage waits for the receiver,
// so its reaction is complete before this returns.
void CFormulaTreeCtrl::NotifySelection(HTREEITEM item)
{
    SelectDropTarget(item);
    if (m_mode == kTreeTabPicker) {
        // To the dialog that holds the tab control around this tree.
        CWnd* tabs = GetParent();
        CWnd* dialog = tabs ? tabs->GetParent() : nullptr;
        if (!dialog || !item)
            return;
        const HTREEITEM parent = GetParentItem(item);
        // True for an item directly under the type 17 root: it has a parent, and that parent has
        // none. Such items may hold data that is not one of this tree's records, so the raw value
        // is sent instead of going through GetRecord.
        if (parent && !GetParentItem(parent) && TypeOfRootName(GetItemText(parent)) == 17) {
            dialog->SendMessage(WM_FORMULA_OPEN, 0x8000000, static_cast<LPARAM>(GetItemData(item)));
            return;
        }
        if (CExpression* formula = GetItemFormula(item)) {
            dialog->SendMessage(WM_FORMULA_OPEN, 0x800000, reinterpret_cast<LPARAM>(formula));
            return;
        }
        // For a group or root the receiver gets the record, which is null for items inserted
        // without one.
        dialog->SendMessage(WM_FORMULA_OPEN, 7, reinterpret_cast<LPARAM>(GetRecord(item)));
        return;
    }
    if (m_mode == kTreeCheckList) {
        // The dialog around the tick list shows the chosen formula.
        if (CWnd* parent = GetParent(); parent && item)
            parent->SendMessage(WM_INSERT_FORMULA, 0, reinterpret_cast<LPARAM>(GetRecord(item)));
        return;
    }
    if (!m_owner || !m_owner->m_hWnd)
        return;
    // Formulas outside the type roots (the recycle bin, the combined
    // conditions) are no choice.
    CExpression* formula = GetItemFormula(item);
    HTREEITEM root = item;
    while (root && GetParentItem(root))
        root = GetParentItem(root);
    const int rootType = root ? TypeOfRootName(GetItemText(root)) : 0;
    // Leaves out 0 for an unknown root as well as 16, 17 and 18. The owner still gets the message,
    // with a null formula, so it can drop what it showed before.
    const bool inTypeRoot = rootType >= 1 && rootType <= 8;
    m_owner->SendMessage(WM_FORMULA_OPEN, 0, reinterpret_cast<LPARAM>(inTypeRoot ? formula : nullptr));
}

void CFormulaTreeCtrl::SendFormulaToHost(CExpression* formula)
{
    HWND host = GetFormgateHostWindow();
    if (!formula || !host || !::IsWindow(host))
        return;
    const UINT dragData = GetFormulaMessages().compileDragData;
    ::SendMessage(host, dragData, 0x100B, 0);
    // The same message number is used for both sends. The first has returned before the payload
    // goes out, so the host sees them in this order.
    tidemark::window::SendPayload<drag::FormulaToViews>(host, dragData, formula);
}

void CFormulaTreeCtrl::OnDoubleClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    // This notification carries no mouse position, so the cursor is read and converted to client
    // coordinates for HitTest.
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    HTREEITEM item = HitTest(point);
    // A picker acts on the item under the cursor alone: a formula goes to the host window and the
    // keyboard focus follows it, while a group is merely selected.
    if (m_mode == kTreePicker) {
        if (!item)
            return;
        SelectItem(item);
        if (CExpression* formula = GetItemFormula(item)) {
            SendFormulaToHost(formula);
            if (HWND host = GetFormgateHostWindow(); host && ::IsWindow(host))
                ::SetFocus(host);
        }
        return;
    }
    if (item && (m_mode == kTreeEditorText || m_mode == kTreeEditorFormula || m_mode == kTreeCheckList))
        SelectItem(item);
    // The editor and check-list modes have just moved the selection to the item under the cursor.
    // The manager and tab picker use the current selection, even if the double-click fell on empty
    // space.
    Activate(GetSelectedItem());
}

void CFormulaTreeCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    HTREEITEM item = GetSelectedItem();
    // Space ticks as a click on the check box does, subtree and all.
    if (m_mode == kTreeCheckList && key == VK_SPACE) {
        // Returning without calling the base class keeps the tree view from toggling the same box
        // by itself.
        ToggleItemCheck(item);
        return;
    }
    constexpr UINT kTreeKeys[] = {VK_RETURN, VK_DELETE, VK_PRIOR, VK_NEXT, VK_END, VK_HOME,
                                  VK_LEFT,   VK_UP,     VK_RIGHT, VK_DOWN};
    // Keys outside the list are passed to the parent and then still go on through this method. A
    // letter therefore reaches both, while the arrow keys stay with the tree. The lParam packs the
    // repeat count low and the flags high, as WM_KEYDOWN expects.
    if (CWnd* parent = GetParent(); parent && std::find(std::begin(kTreeKeys), std::end(kTreeKeys), key) == std::end(kTreeKeys))
        parent->SendMessage(WM_KEYDOWN, key, MAKELPARAM(repeat, flags));
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    // Deletion from the keyboard needs Ctrl+Shift+Delete in a manager tree, and the question has
    // No as its default button. Whatever the answer, the key goes no further.
    if (m_mode == kTreeManager && key == VK_DELETE && ctrl && shift && item) {
        CString question;
        question.Format("您真的确定删除\"%s\"？(y/n)", GetItemText(item).GetString());
        if (::MessageBoxA(m_hWnd, question, "提示：", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
            DeleteItem(item, FALSE);
            RefreshManager();
        }
        return;
    }
    if (key == VK_LEFT || key == VK_RIGHT) {
        CDlgFormulaMan* manager = GetFormulaManDlg();
        // The manager gets the left and right arrows first. If it does not switch tabs, the key
        // falls through and collapses or expands items as usual.
        if (m_mode == kTreeManager && manager && manager->SwitchTabByKey(key))
            return;
    }
    if (key == VK_RETURN && m_mode != kTreePicker) {
        Activate(item);
        CTreeCtrl::OnKeyDown(key, repeat, flags);
        return;
    }
    // Past this test there is only Return on an item of a picker: a formula goes to the host, and
    // any other item is opened or closed.
    if (m_mode != kTreePicker || key != VK_RETURN || !item) {
        CTreeCtrl::OnKeyDown(key, repeat, flags);
        return;
    }
    if (CExpression* formula = GetItemFormula(item)) {
        SendFormulaToHost(formula);
        return;
    }
    const bool expanded = (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    Expand(item, expanded ? TVE_COLLAPSE : TVE_EXPAND);
    EnsureVisible(item);
}

// ---- packages ----

CString CFormulaTreeCtrl::PackagePath(const CString& path) const
{
    // An explicit path is used as given. An empty one means the settings folder plus m_fileStem,
    // so LoadTree must have set the stem before.
    return path.IsEmpty() ? GetFolderPath(FOLDER_SETTING) + m_fileStem + ".exp" : path;
}

// Writes the tree to a package or adds a package's items to the tree, without clearing what is
// there. FALSE on loading means the file could not be read, which is LoadTree's cue to fill from
// the table. The options matter for reading only.
BOOL CFormulaTreeCtrl::TransferPackage(BOOL load, const CString& path, uint32_t options)
{
    if (!m_hWnd)
        return FALSE;
    if (!load) {
        // A picker shows its host's trees, and an empty tree would wipe the file.
        if (m_mode == kTreePicker || !GetRootItem())
            return FALSE;
        std::vector<FormulaPackageRecord> records;
        WriteItems(records);
        // A destination that cannot be written is a failure the caller hears of.
        return formula_package::WriteFile(PackagePath(path), m_name, records) ? TRUE : FALSE;
    }
    std::optional<std::vector<FormulaPackageRecord>> records =
        formula_package::ReadFile(PackagePath(path), (options & kFormulaNotStored) != 0);
    if (!records)
        return FALSE;
    HTREEITEM root = nullptr;
    HTREEITEM parent = nullptr;
    // The package is a flat list, and nesting is rebuilt from each record's level. For root R,
    // group G, formula A, group H, formula B, the result is A under G, H under R and B under H. A
    // formula that directly follows a root goes under the root. The level has no depth, so each
    // group is attached to the root.
    for (FormulaPackageRecord& record : *records) {
        HTREEITEM item = AddPackageItem(record.level == kPackageGroup ? root : parent, record, 0x10000);
        if (record.level == kPackageRoot)
            root = parent = item;
        else if (record.level == kPackageGroup)
            parent = item;
    }
    return TRUE;
}

// Stores the record's formula in the table first and then adds the matching item, so that the item
// points at the entry the table keeps. Root and group records return an existing item of that name
// when there is one, which lets a second package merge into the tree.
HTREEITEM CFormulaTreeCtrl::AddPackageItem(HTREEITEM parent, FormulaPackageRecord& record, uint32_t)
{
    if (!record.entry && record.level != kPackageRoot && record.level != kPackageGroup)
        return nullptr;
    // A plain copy of the pointer, taken before ownership may move to the table, because the item
    // needs the address afterwards.
    CExpValue* entry = record.entry;
    // A check-list tree keeps what it reads in its own table, so that an
    // import shows the package's formulas without touching the shared ones.
    CSymbolMap* table = m_mode == kTreeCheckList ? m_ownTable : GetFormulaTable();
    if (entry && (!table || !GetFormulaTable())) {
        entry = nullptr;  // nowhere to keep it: the item stands without formula
    } else if (entry && record.owned) {
        CValue* existing = nullptr;
        const CExpression* formula = FormulaOf(entry);
        // The match needs both name and type, so two formulas of one name but different types keep
        // separate entries.
        if (formula && LookupFormula(table, formula->GetName(), formula->GetType(), existing) && EntryOf(existing)) {
            // The table's entry stays (others point at it) and takes the read formula.
            CExpValue* kept = EntryOf(existing);
            kept->Clear();
            kept->CopyFormulaFrom(formula);
            entry = kept;
        } else {
            // The release hands the new entry to the table. In the branch above the record keeps
            // the entry it read, and only the formula was copied.
            table->AddFormula(entry->GetKey(), record.owned.release());
        }
    }
    if (record.level == kPackageRoot) {
        HTREEITEM root = FindRootItem(record.name);
        return root ? root : InsertWithRecord(record.name.IsEmpty() ? m_name : record.name, 27, TVI_ROOT, TVI_LAST, 0,
                                              nullptr, true);
    }
    // Covers groups and formulas that come before any root record: they go under the tree's own
    // root, which is made if needed.
    if (!parent) {
        parent = FindRootItem(m_name);
        if (!parent)
            parent = InsertWithRecord(m_name, 27, TVI_ROOT, TVI_LAST, 0, nullptr, true);
    }
    if (record.level == kPackageGroup) {
        HTREEITEM group = FindChildGroup(record.name, parent);
        return group ? group : InsertWithRecord(record.name, 28, parent, TVI_SORT, kItemGroup, nullptr, true);
    }
    const CExpression* formula = FormulaOf(entry);
    // An entry without a formula still gets a visible item under the record's name. Its flags make
    // GetItemFormula return null, so it is not written back as a formula.
    if (!formula)
        return InsertWithRecord(record.name, FormulaTypeIcon(record.type), parent, TVI_SORT,
                                kItemFormula | kItemNoFormula, nullptr, false);
    const CString text = FormulaItemText(*formula, kPackageItemSeparator);
    // In a check-list tree bold also marks a name the system has already.
    const bool bold = formula->TestFlags(kFormulaCommon) != 0 ||
                      (m_mode == kTreeCheckList && ClashesWithShared(*formula));
    return InsertWithRecord(text, FormulaTypeIcon(record.type), parent, TVI_SORT, kItemFormula, entry, bold);
}

// Walks the tree depth first and appends one record per item, parents before their children, the
// order TransferPackage needs when it reads the list back. The records point at live entries
// without owning them, so they have to be used while the table still holds those entries.
void CFormulaTreeCtrl::WriteItems(std::vector<FormulaPackageRecord>& records) const
{
    // A check-list tree writes what the user ticked, with the items above it.
    const bool checkList = m_mode == kTreeCheckList;
    auto images = [this](HTREEITEM item, FormulaPackageRecord& record) {
        int image = 0, selected = 0;
        GetItemImage(item, image, selected);
        record.image = image;
        record.selectedImage = selected;
    };
    auto children = [&](auto& self, HTREEITEM parent, uint8_t rootType) -> void {
        for (HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child)) {
            FormulaPackageRecord record;
            record.type = rootType;
            images(child, record);
            const FormulaTreeItem* item = GetRecord(child);
            // Trees without check boxes count each item as ticked. For check lists, 2 is a full
            // tick and 3 a partial one.
            const int mark = checkList ? GetItemCheck(child) : 2;
            if (CExpression* formula = GetItemFormula(child)) {
                if (mark != 2 && mark != 3)
                    continue;
                // A formula goes with its root's kind (the recycle bin's too).
                if (rootType)
                    formula->SetType(rootType);
                record.level = kPackageFormula;
                record.name = formula->GetName();
                record.entry = item->entry;
                records.push_back(std::move(record));
                continue;
            }
            // A group depends on the ticks beneath it and not on its own mark, so a ticked group
            // without ticked items is left out. A ticked root is kept even when it is empty.
            if (checkList && !HasTickBelow(child))
                continue;
            record.level = kPackageGroup;
            record.name = GetItemText(child);
            records.push_back(std::move(record));
            self(self, child, rootType);
        }
    };
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root)) {
        if (checkList && GetItemCheck(root) != 2 && !HasTickBelow(root))
            continue;
        FormulaPackageRecord record;
        record.level = kPackageRoot;
        record.name = GetItemText(root);
        const auto type = static_cast<uint8_t>(TypeOfRootName(record.name));
        record.type = type;
        images(root, record);
        records.push_back(std::move(record));
        children(children, root, type);
    }
}

// ---- check-list trees ----

CSymbolMap* CFormulaTreeCtrl::ItemTable() const
{
    // Has to agree with the choice in AddPackageItem, so that a rename acts on the table the
    // item's entry was stored in.
    return m_mode == kTreeCheckList ? m_ownTable : GetFormulaTable();
}

// A clash needs the same name and the same type in the shared table; the contents of the formulas
// are not compared. Without a shared table nothing clashes.
bool CFormulaTreeCtrl::ClashesWithShared(const CExpression& formula)
{
    CValue* existing = nullptr;
    const CSymbolMap* shared = GetFormulaTable();
    return shared && LookupFormula(shared, formula.GetName(), formula.GetType(), existing) && existing;
}

// The tree view keeps the check mark as a state image index in bits 12 to 15: state 0x2000 shifted
// right by 12 gives 2. Here 1 is unticked, 2 ticked, 3 partly ticked, and 0 means no box or no
// item.
int CFormulaTreeCtrl::GetItemCheck(HTREEITEM item) const
{
    if (!item || !m_hWnd)
        return 0;
    return static_cast<int>((GetItemState(item, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12);
}

void CFormulaTreeCtrl::SetCheckMark(HTREEITEM item, int mark)
{
    SetItemState(item, INDEXTOSTATEIMAGEMASK(static_cast<UINT>(mark)), TVIS_STATEIMAGEMASK);
}

// The item's own mark is not looked at. A partial mark does not count by itself, but the search
// goes on below it until it meets a full tick.
bool CFormulaTreeCtrl::HasTickBelow(HTREEITEM item) const
{
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
        if (GetItemCheck(child) == 2 || HasTickBelow(child))
            return true;
    }
    return false;
}

// Sets the whole subtree to one mark, then recomputes the ancestors. Leaves are marked directly
// and the items above them are derived from their children, so marks stay consistent at each
// level.
void CFormulaTreeCtrl::ToggleItemCheck(HTREEITEM item)
{
    if (!item || !m_hWnd)
        return;
    // A partial tick counts as not ticked, so the first toggle completes it and the next one
    // clears it.
    const int mark = GetItemCheck(item) == 2 ? 1 : 2;
    auto markOf = [&](HTREEITEM parent) {
        bool all = true;
        bool any = false;
        for (HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child)) {
            const int childMark = GetItemCheck(child);
            all = all && childMark == 2;
            any = any || childMark == 2 || childMark == 3;
        }
        // Children 2, 2 give 2; children 2, 1 give 3; children 1, 1 give 1. A single child marked
        // 3 also gives 3, so a partial tick carries upwards.
        return all ? 2 : any ? 3 : 1;
    };
    // Ticking a protected formula asks for its password; a refused one stays
    // unticked, and the groups above it show a partial tick.
    auto down = [&](auto& self, HTREEITEM at) -> void {
        if (!GetChildItem(at)) {
            // The password is asked for only when ticking; clearing a tick needs none.
            SetCheckMark(at, mark == 2 && !CheckItemPassword(at) ? 1 : mark);
            return;
        }
        for (HTREEITEM child = GetChildItem(at); child; child = GetNextSiblingItem(child))
            self(self, child);
        // Has to follow the loop, since markOf reads the children's new marks. If one of three
        // children was refused, the group becomes 3 instead of 2.
        SetCheckMark(at, mark == 2 ? markOf(at) : 1);
    };
    down(down, item);
    // Runs from the nearest parent upwards, because each level is worked out from the one just
    // updated below it.
    for (HTREEITEM parent = GetParentItem(item); parent; parent = GetParentItem(parent))
        SetCheckMark(parent, markOf(parent));
}

// Searches depth first and returns 8 for a clash or 0 for none, no window, or a tree of another
// mode when kOnlyCheckList is given. kEveryItem ignores the ticks; otherwise only fully ticked
// formulas are compared.
int CFormulaTreeCtrl::FindFirstClash(uint32_t options)
{
    if (!m_hWnd || ((options & kOnlyCheckList) && m_mode != kTreeCheckList))
        return 0;
    const bool everyItem = (options & kEveryItem) != 0;
    auto search = [&](auto& self, HTREEITEM parent) -> HTREEITEM {
        for (HTREEITEM child = FirstChild(parent); child; child = GetNextSiblingItem(child)) {
            const CExpression* formula = GetItemFormula(child);
            if (formula && (everyItem || GetItemCheck(child) == 2) && ClashesWithShared(*formula))
                return child;
            if (HTREEITEM found = self(self, child))
                return found;
        }
        return nullptr;
    };
    HTREEITEM clash = search(search, TVI_ROOT);
    if (!clash)
        return 0;
    // This moves the user's selection and runs OnSelChanged, so in a check list the password check
    // and the message to the dialog follow from it.
    SelectItem(clash);
    EnsureVisible(clash);
    SelectSetFirstVisible(clash);
    return 8;
}

// Hands the chosen items to the sink one record at a time, parents before children, leaving out
// the recycle bin. Each record is a local that ends after its call, so the sink must take what it
// needs before returning. Entries remain the property of their table.
void CFormulaTreeCtrl::ImportToManager(const std::function<void(FormulaPackageRecord&)>& sink, uint32_t options,
                                       bool tickFirstRoot)
{
    if (!m_hWnd || !sink)
        return;
    // Must run before the walk, which reads the marks. It is a toggle: it ticks the first root's
    // subtree unless that root is at mark 2 already, and may ask for passwords on the way.
    if (tickFirstRoot && GetRootItem())
        ToggleItemCheck(GetRootItem());
    const bool filtered = m_mode == kTreeCheckList && !(options & kEveryItem);
    auto goes = [&](HTREEITEM item) {
        const int mark = GetItemCheck(item);
        // An item also goes if something below it is ticked, so the sink receives the root and
        // groups that a ticked formula needs above it.
        return !filtered || mark == 2 || mark == 3 || HasTickBelow(item);
    };
    auto children = [&](auto& self, HTREEITEM parent, uint8_t rootType) -> void {
        for (HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child)) {
            if (!goes(child))
                continue;
            FormulaPackageRecord record;
            int image = 0, selected = 0;
            GetItemImage(child, image, selected);
            record.image = image;
            record.selectedImage = selected;
            record.type = rootType;
            if (CExpression* formula = GetItemFormula(child)) {
                if (rootType)
                    formula->SetType(rootType);
                record.level = kPackageFormula;
                record.entry = GetRecord(child)->entry;
                // Unlike in WriteItems, a formula's record carries the text of the item above it,
                // so the sink learns the group from here and the formula's name from the entry.
                record.name = GetItemText(parent);
                sink(record);
                continue;
            }
            record.level = kPackageGroup;
            record.name = GetItemText(child);
            sink(record);
            self(self, child, rootType);
        }
    };
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root)) {
        const int type = TypeOfRootName(GetItemText(root));
        if (type == 16 || !goes(root))
            continue;
        FormulaPackageRecord record;
        record.level = kPackageRoot;
        record.type = static_cast<uint8_t>(type);
        // The root record has no name set; the sink has to tell roots apart by type, which is 0
        // for an unknown title.
        sink(record);
        children(children, root, static_cast<uint8_t>(type));
    }
}

// A press on a check box ticks the item with its subtree and does nothing
// else; the platform's own toggle, which knows nothing of subtrees, never runs.
void CFormulaTreeCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_mode == kTreeCheckList) {
        UINT where = 0;
        if (HTREEITEM item = HitTest(point, &where); item && (where & TVHT_ONITEMSTATEICON)) {
            ToggleItemCheck(item);
            return;
        }
    }
    CTreeCtrl::OnLButtonDown(flags, point);
    // The base class call above can change the selection and so send messages to other windows.
    // The window handle is tested again in case one of them closed this tree.
    if (m_mode == kTreeCheckList || !m_hWnd)
        return;
    HTREEITEM item = HitTest(point);
    if (!item)
        return;
    if (DragTrack(item, point) != 2)
        return;
    // In the two editor modes a drag has the same effect as Activate from a double-click or
    // Return; the other modes hand the item to the host.
    if (m_mode == kTreeEditorText || m_mode == kTreeEditorFormula)
        Activate(item);
    else
        SendDragToHost(item);
}

void CFormulaTreeCtrl::OnBeginLabelEdit(NMHDR* notify, LRESULT* result)
{
    *result = 0;
    // Result 0 lets the edit begin and 1 forbids it. Modes other than these two are not restricted
    // here.
    if (m_mode != kTreeManager && m_mode != kTreeCheckList)
        return;
    const auto* info = reinterpret_cast<const NMTVDISPINFOA*>(notify);
    const FormulaTreeItem* record = GetRecord(info->item.hItem);
    // Roots stay as they are; a check-list tree renames only in a table of its own.
    if (!record || (record->kind & kItemRoot) || !GetParentItem(info->item.hItem) ||
        (m_mode == kTreeCheckList && (record->kind & kItemFormula) && !m_ownTable)) {
        *result = 1;
        return;
    }
    // The edit shows the formula's name alone.
    if (const CExpression* formula = GetItemFormula(info->item.hItem))
        if (CEdit* edit = GetEditControl()) {
            // The item text may hold the full name after a separator. If it stayed in the edit,
            // OnEndLabelEdit would take all of it as the new name.
            edit->SetWindowText(formula->GetName());
            edit->SetSel(0, -1);
        }
}

void CFormulaTreeCtrl::OnEndLabelEdit(NMHDR* notify, LRESULT* result)
{
    // The tree sets the text itself: the edit's own result is refused.
    *result = 0;
    if (m_mode != kTreeManager && m_mode != kTreePicker && m_mode != kTreeCheckList)
        return;
    const auto* info = reinterpret_cast<const NMTVDISPINFOA*>(notify);
    // The text is null when the user cancelled the edit. An empty name is dropped in the same way,
    // so the old label stays.
    if (!info->item.pszText || !*info->item.pszText)
        return;
    CString text(info->item.pszText);
    text.MakeUpper();
    HTREEITEM item = info->item.hItem;
    const FormulaTreeItem* record = GetRecord(item);
    CExpression* formula = GetItemFormula(item);
    if (!formula) {
        // A group exists only as an item, so changing its text is the whole rename. Items without
        // a record and roots keep their text.
        if (record && record->kind == kItemGroup)
            SetItemText(item, text);
        return;
    }
    // The record cannot be null here, because GetItemFormula found the formula through it. Any
    // result but the two tested below leaves the old label standing.
    const int renamed = record->entry->Rename(text, ItemTable());
    if (renamed != kRenameChanged && renamed != kRenameChangedShared)
        return;
    // Built from the formula after the rename, so the label shows the stored name and gets back
    // the full name that was hidden during the edit.
    SetItemText(item, FormulaItemText(*formula, kPackageItemSeparator));
    // Bold is cleared for kRenameChanged alone; after kRenameChangedShared the item keeps the
    // weight it had.
    if (renamed == kRenameChanged)
        SetItemState(item, 0, TVIS_BOLD);
}
