#pragma once
// CTukTabManageSet ("定义常用TAB页"): which tabs a report tab strip shows and
// in which order. The left tree offers markets, sub-markets, block groups
// and blocks; the right list holds the chosen tabs, each with its tab
// definition value ("82;8100;1101;股票;1"). In market-category mode the
// category's section of "ReportTabUsr.ini" is edited ("ReportTab.ini" gives
// the defaults); in list mode the caller's name=value lines are.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/TreeCtrl.h"
#include "controls/PymBaseDialog.h"

struct TabEntry {
    int32_t code = 0;  // market type, 0 for a list of codes, -1 for block tabs
    CString value;
};

// The value and code a tree node becomes under the category shown (empty in
// list mode): node text and data (-1 for block groups and blocks, else the
// node's market type).
TabEntry TabEntryOfNode(const CString& text, int32_t data, const CString& category);
// The entry of a stored definition; false with fewer than three fields.
bool TabEntryOfValue(const CString& value, TabEntry* entry);

// The named tab definitions of an ini section, in key order, each value
// read as TabEntryOfValue reads it (keys whose value is not a definition
// are left out).
std::vector<std::pair<CString, TabEntry>> ReadTabSection(const CString& section, const CString& file);
// The same of "name=value" lines (a list's definitions).
std::vector<std::pair<CString, TabEntry>> TabEntriesOfLines(const CStringArray& lines);

// Every sub-market of the class (0: of all classes) a tab can stand for:
// named, with stocks and a command id; with its display name and type.
void ForEachTabSubMarket(uint16_t marketClass, const std::function<void(const CString& name, int32_t type)>& add);

class CTukTabManageSet : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 30863;
    static constexpr int kList = 10366;
    static constexpr int kCategories = 10367;
    static constexpr int kTree = 10305;
    static constexpr int kAdd = 10009;
    static constexpr int kDelete = 1218;
    static constexpr int kDeleteAll = 1219;
    static constexpr int kUp = 10010;
    static constexpr int kDown = 10011;
    static constexpr int kProperties = 10005;
    static constexpr int kRestore = 10417;
    static constexpr int kNew = 10418;

    explicit CTukTabManageSet(CWnd* parent);

    CStringArray m_arrDefinitions;
    BYTE m_byMode = 0;  // 0 market category, 1 list
    CString m_strCategory;

    CListBox& List() { return m_list; }
    CTreeCtrl& Tree() { return m_tree; }
    // The entry of a list line.
    const TabEntry* EntryAt(int line);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    afx_msg void OnDeleteAll();
    afx_msg void OnUp();
    afx_msg void OnDown();
    afx_msg void OnRestore();
    afx_msg void OnProperties();
    afx_msg void OnListFocus();
    afx_msg void OnTreeFocus(NMHDR* header, LRESULT* result);
    afx_msg void OnNewCategory();
    afx_msg void OnCategoryChange();
    afx_msg void OnTreeDoubleClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void FillCategories();
    void BuildTree();
    void LoadList();
    void LoadSection(const CString& section, const CString& file, bool fallBack);
    void AddLine(const CString& name, const TabEntry& entry);
    void Move(int step);
    CString Section() const;

    CListBox m_list;
    CComboBox m_categories;
    std::vector<std::unique_ptr<TabEntry>> m_entries;
    CTreeCtrl m_tree;
};

// The tab strip's 设置 edits its tabs here, and its 设置商品分类 picks a block
// through the block wizard.
void InstallTabManager();
