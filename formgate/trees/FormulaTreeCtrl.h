#pragma once
// CFormulaTreeCtrl: the tree in which the library shows formulas. Type
// roots (one per formula kind, plus the recycle bin and special roots),
// groups under them and formula items referring to entries of the shared
// formula table. A tree is built from the table, or copied from another
// tree (the manager's trees into pickers) with an option word that filters
// formulas by flags, leaves groups out or clears the target first.
// The tree owns the item records; the entries belong to the formula table.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "formgate/trees/FormulaCopyOptions.h"
#include "formgate/trees/FormulaDropTarget.h"
#include "platform/base/CString.h"
#include "platform/controls/TreeCtrl.h"
#include "platform/window/MessageMap.h"

class CExpression;
class CExpValue;
class CSymbolMap;
class CValue;
struct FormulaPackageRecord;

// What a tree is used for; some behaviour depends on it.
enum FormulaTreeMode : int {
    kTreePlain = 0,
    kTreeManager = 2,      // a tab of the formula manager
    kTreePicker = 3,       // embedded in a host window
    kTreeEditorText = 4,
    kTreeEditorFormula = 5,
    kTreeCheckList = 6,
    kTreeTabPicker = 7,    // inside the tool dialogs' tab control
};

// Item record kinds; kItemNoFormula set means "no formula" to every reader.
enum : uint8_t {
    kItemRoot = 0x1,
    kItemGroup = 0x2,
    kItemFormula = 0x4,
    kItemNoFormula = 0x10,
};

// Root texts whose types the trees know.
inline constexpr const char* kRecycleBinRoot = "回收站";
inline constexpr const char* kCombinedRoot = "组合条件";
inline constexpr const char* kCurrentScreenRoot = "当前<基本面/行情>选股";

struct FormulaTreeItem {
    uint8_t kind = 0;
    HTREEITEM item = nullptr;
    CExpValue* entry = nullptr;  // formula items; never owned
    int32_t specialType = 0;     // special roots: 17 or 18

    // The formula of a formula record; null for records without one.
    CExpression* GetFormula() const;
};

// What WM_FORMULA_PASSWORD points at: the record and its tree item.
struct FormulaPasswordPair {
    FormulaTreeItem* record = nullptr;
    HTREEITEM item = nullptr;
};

// Commands of a formula tree's context menu (menu 133).
enum : UINT {
    ID_TREE_COMMON = 32771,
    ID_TREE_NEW_GROUP = 32776,
    ID_TREE_EXPAND = 32777,
    ID_TREE_COLLAPSE = 32778,
    ID_TREE_NEW_FORMULA = 32779,
    ID_TREE_DELETE_FORMULA = 32780,
    ID_TREE_MODIFY_FORMULA = 32781,
    ID_TREE_DELETE_GROUP = 32782,
    ID_TREE_DELETE_UNION = 32783,
};

class CFormulaTreeCtrl : public CTreeCtrl {
public:
    explicit CFormulaTreeCtrl(const CString& name = CString());
    ~CFormulaTreeCtrl() override;

    // The type a root text (or tree name) stands for: 1, 2, 4, 8, 16
    // (recycle bin), 17 (combined conditions), 18 (only from
    // GetRootTypes), 0 for anything else.
    static int TypeOfRootName(const CString& text);
    int GetTreeType() const { return TypeOfRootName(m_name); }
    const CString& GetTreeName() const { return m_name; }

    int GetMode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    CWnd* GetOwnerWindow() const { return m_owner; }
    void SetOwnerWindow(CWnd* owner) { m_owner = owner; }

    // Builds the tree from its package file in the settings folder, whose
    // formulas enter the shared formula table; from the table's formulas
    // when the file is missing or damaged. A root named after the tree and
    // the recycle bin are always there. Nothing without a formula table.
    void LoadTree(const CString& name, int type, int rootImage);
    // Reads a package into the tree (load) or writes the tree to one; an
    // empty path is the tree's own file (settings folder, file stem, .exp).
    // Option bit 0x8000 marks the read formulas as imported for now.
    BOOL TransferPackage(BOOL load, const CString& path, uint32_t options);
    BOOL SaveTree() { return TransferPackage(FALSE, CString(), 0); }
    // One record read from a package (or copied): its entry goes into the
    // shared formula table (taking over an entry of the same key), and the
    // root, group or formula item is found or made. Returns the item.
    HTREEITEM AddPackageItem(HTREEITEM parent, FormulaPackageRecord& record, uint32_t options);
    // A root with the name and image, then one item per formula of the
    // type in the table, sorted by text. Returns the root.
    HTREEITEM FillFromTable(const CString& rootName, int type, int rootImage);
    // Frees the records and deletes the items; a picker keeps the roots
    // that are not formula kinds (its host's own).
    void Clear();

    // Finds or makes the root and group, then adds the formula under them
    // (the insertion of imports).
    HTREEITEM InsertFormulaItem(const CString& rootName, int type, const CString& groupName, CExpValue* entry);
    // A formula the editor made: under the group or root of the selected
    // item (the tree's own root when the selection is in the recycle bin or
    // there is none), sorted, selected, its parent open; the pickers are
    // refilled. Needs the shared formula table.
    HTREEITEM AddFormula(const CString& name, CExpValue* entry);
    // After an edit: the formula of that name in table gets its item's text
    // anew in the item's group (an item is added there when it has none)
    // and the type; the group is opened and the pickers refilled.
    HTREEITEM UpdateFormulaItem(const CString& name, int type, HTREEITEM item, CSymbolMap* table);
    // A built-in function as an item without record: "name-syntax" under
    // parent, or under the group and root of those names, found or made.
    HTREEITEM InsertFunctionItem(const CString& rootName, const CString& groupName, CValue* function,
                                 HTREEITEM parent = nullptr);
    // Option bit of MoveFormulaToGroup: the moved item is shown.
    static constexpr uint32_t kShowMoved = 0x2;
    // Moves a formula item under group (found by name, or made under the
    // formula's root, when no group item is given). Refuses a target that
    // holds a formula or lies in the bin; a formula already there stays and
    // counts as moved. The formula's item afterwards, or null.
    HTREEITEM MoveFormulaToGroup(HTREEITEM item, HTREEITEM group, const CString& groupName, uint32_t options);
    // Among the item's level (when it is a formula) and then its children,
    // the formula item of that name, without regard to case.
    HTREEITEM FindFormulaItem(const CString& name, HTREEITEM item) const;
    // A root at the end whose record carries a special type (17 or 18).
    HTREEITEM InsertSpecialRoot(const CString& text, int image, int32_t type);

    // The root whose text equals name without regard to case; an empty
    // name stands for the tree name.
    HTREEITEM FindRootItem(const CString& name) const;
    // A group of that text under start, or under any root but the recycle
    // bin without start.
    HTREEITEM FindChildGroup(const CString& name, HTREEITEM start) const;
    // Bits 1, 2, 4, 8 of the type roots present; special18 := 18 when the
    // root of the current screening exists, special17 := 17 for the
    // combined conditions (0 otherwise).
    uint32_t GetRootTypes(int* special18, int* special17) const;

    // Copies the roots, groups and formulas of source (never its recycle
    // bin) by the option word; required, when not 0, is a formula flag
    // every copied formula must have.
    void CopyFrom(CFormulaTreeCtrl* source, uint32_t options, uint32_t required);
    // Deletes every group and root child left without items below the
    // roots (or below start), then expands the first root.
    void RemoveEmptyItems(HTREEITEM start = nullptr);

    // ---- check-list trees (mode 6) ----
    // A formula table of the tree's own: read formulas go there instead of
    // the shared table, and renames happen there. Not owned.
    void SetOwnTable(CSymbolMap* table) { m_ownTable = table; }
    CSymbolMap* GetOwnTable() const { return m_ownTable; }
    // The check mark of an item: 1 unchecked, 2 checked, 3 partly checked
    // (0 without check boxes).
    int GetItemCheck(HTREEITEM item) const;
    // The user's tick: the item and its subtree take the new mark, then each
    // level above is worked out from its children.
    void ToggleItemCheck(HTREEITEM item);
    // Whether a formula's key exists in the shared formula table.
    static bool ClashesWithShared(const CExpression& formula);
    // Option bits of the two functions below.
    static constexpr uint32_t kOnlyCheckList = 0x8;
    static constexpr uint32_t kEveryItem = 0x10;
    // Selects the first formula (ticked ones only, unless kEveryItem) whose
    // key exists in the shared table, scrolled to the top; 8 when one was
    // found, 0 otherwise. kOnlyCheckList: only in a check-list tree.
    int FindFirstClash(uint32_t options);
    // Hands the items, in tree order, to sink as package records (the
    // recycle bin left out): roots as level 1 with their type, groups as
    // level 2, formulas as level 4 with their entry and the parent's text as
    // name. In a check-list tree only items ticked, partly ticked or above a
    // ticked one go, unless kEveryItem.
    void ImportToManager(const std::function<void(FormulaPackageRecord&)>& sink, uint32_t options,
                         bool tickFirstRoot = false);

    FormulaTreeItem* GetRecord(HTREEITEM item) const;
    // The formula an item stands for, or null.
    CExpression* GetItemFormula(HTREEITEM item) const;

    // ---- commands on the tree (context menu, keys, mouse) ----
    using CTreeCtrl::DeleteItem;
    // Moves the item with its subtree to the end of the recycle bin (toBin)
    // or deletes it for good. Type roots are never deleted. A protected
    // formula goes only with its password; for good, an item whose formula
    // was not given up stays, with its formula, and so do the items above it.
    BOOL DeleteItem(HTREEITEM item, BOOL toBin);
    // Gives up the record of an item deleted for good: false when it stays
    // (its formula stands elsewhere outside the bin, or was not given up).
    bool DeleteRecord(HTREEITEM item, bool ask);
    // Whether an item outside the recycle bin refers to the record's formula
    // (other than the item given).
    bool IsFormulaInTree(const FormulaTreeItem* record, HTREEITEM except = nullptr) const;
    // The password of a protected formula item, asked; true when the item
    // holds no protected formula or the user gave it.
    bool CheckItemPassword(HTREEITEM item);
    bool IsInRecycleBin(HTREEITEM item) const;
    // A root of types 1 to 8, or an item under one.
    bool IsInTypeRoot(HTREEITEM item) const;
    // The first item (groups only below the roots) whose text is name,
    // outside the recycle bin; warn tells the user the group exists.
    HTREEITEM FindGroup(const CString& name, bool warn, HTREEITEM start = nullptr);
    // The item and all below it (every root without item) expanded or collapsed.
    void ExpandAll(HTREEITEM item, UINT code);
    // Whether item may be dropped on target: target holds no formula, is
    // not the item, not below it, not its parent and not in the recycle bin.
    bool CanDrop(HTREEITEM item, HTREEITEM target) const;
    // Moves the item with its subtree under group, sorted, and selects it;
    // a formula moved into a type root takes that root's type. The new item.
    HTREEITEM MoveItem(HTREEITEM item, HTREEITEM group);
    // The entries of the context menu for an item in this tree's mode:
    // command ids in order, 0 for a separator; empty: no menu.
    std::vector<UINT> MenuEntries(HTREEITEM item) const;
    // Runs a command of menu 133 on the selected item.
    void RunCommand(UINT id);
    // Selects the formula's item (the first formula item without formula),
    // its parent expanded and the item scrolled into view; false when none.
    bool SelectFormula(const CExpression* formula);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    // Every tree window takes drags, whether created or made from a dialog's control.
    void PreSubclassWindow() override;
    afx_msg void OnSelChanged(NMHDR* notify, LRESULT* result);
    afx_msg void OnDoubleClick(NMHDR* notify, LRESULT* result);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnBeginLabelEdit(NMHDR* notify, LRESULT* result);
    afx_msg void OnEndLabelEdit(NMHDR* notify, LRESULT* result);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnKillFocus(CWnd* newFocus);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    // The records of the tree's items in pre-order, roots first; the
    // formulas take the type of the root they stand under.
    void WriteItems(std::vector<FormulaPackageRecord>& records) const;
    CString PackagePath(const CString& path) const;
    FormulaTreeItem* MakeRecord(uint8_t kind, HTREEITEM item, CExpValue* entry);
    HTREEITEM InsertWithRecord(const CString& text, int image, HTREEITEM parent, HTREEITEM after, uint8_t kind,
                               CExpValue* entry, bool bold);
    // Deletes the item with everything below it and their records.
    void DeleteItemAndRecords(HTREEITEM item);
    void CopyChildren(const CFormulaTreeCtrl& source, HTREEITEM from, HTREEITEM to, int rootType, uint32_t options,
                      uint32_t required);
    // The item with this text and no formula under parent, made when missing.
    HTREEITEM FindOrMakeGroup(const CString& text, int image, int selectedImage, HTREEITEM parent);
    bool HasFormulaItem(HTREEITEM parent, const CExpValue* entry) const;
    // The first item below parent; the first root for TVI_ROOT.
    HTREEITEM FirstChild(HTREEITEM parent) const;
    void NotifySelection(HTREEITEM item);
    // A picker's choice: the formula goes to the host window.
    void SendFormulaToHost(CExpression* formula);

    void SetCheckMark(HTREEITEM item, int mark);
    // Whether the item or one below it is ticked (2).
    bool HasTickBelow(HTREEITEM item) const;
    // The table formulas of this tree live in: its own, else the shared one.
    CSymbolMap* ItemTable() const;

    // The tree's question about a formula leaving (WM_FORMULA_PASSWORD):
    // to the editor's text view when there is one, else asked here.
    LRESULT AskRemoval(HTREEITEM item, bool remove);
    // Every formula item of the subtree (the item included).
    void CollectFormulaItems(HTREEITEM item, std::vector<HTREEITEM>& items) const;
    HTREEITEM TopRoot(HTREEITEM item) const;
    // Inserts a copy of item with its subtree under parent (records moved
    // with the items); the copy.
    HTREEITEM CopySubtree(HTREEITEM item, HTREEITEM parent, HTREEITEM after);
    void DeleteCommand(bool group);
    void NewGroupCommand();
    void ToggleCommonCommand();
    void ModifyCommand();
    void Activate(HTREEITEM item);
    // The drag loop: 0 no effect, 1 handled inside the tree, 2 released
    // outside the tree over a window.
    int DragTrack(HTREEITEM item, CPoint start);
    void SendDragToHost(HTREEITEM item);
    void RefreshManager();

    int m_mode = kTreePlain;
    CWnd* m_owner = nullptr;
    CSymbolMap* m_ownTable = nullptr;
    CString m_name;
    CString m_fileStem;
    std::vector<std::unique_ptr<FormulaTreeItem>> m_records;
    std::unordered_set<const FormulaTreeItem*> m_recordSet;  // to tell records from other item data
    HTREEITEM m_previousSelection = nullptr;  // a refused password selects it again
    bool m_reselecting = false;
    // Drags from other windows (registered while the window lives).
    CFormulaDropTarget m_dropTarget;
};

// Item text of a formula: its name, and its full name (公式描述) after the
// separator when it has one. Items read from a package or renamed by the user
// join the two with two blanks, all others with "-".
inline constexpr const char* kPackageItemSeparator = "  ";
CString FormulaItemText(const CExpression& formula, const char* separator = "-");
CString FormulaItemText(const CString& name, const CExpression& formula, const char* separator = "-");
