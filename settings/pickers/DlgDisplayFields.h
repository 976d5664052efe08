#pragma once
// CDlgDisplayFields: the two-list chooser of report columns. Its template
// picks the job: 10002 the columns of a field group (named column set) with
// the field groups and the user-defined columns; 30842 the columns of the
// ranking menu with their friendly names; 10138 the star field's X and Y
// columns. The available list (left) marks chosen items with "*".

#include <functional>
#include <map>
#include <memory>

#include "platform/controls/ComboBox.h"
#include "platform/controls/ListBox.h"
#include "controls/PymBaseDialog.h"
#include "pages/ReportTabMenus.h"

class CExpression;
struct ExpressRequest;

class CDlgDisplayFields : public CPymBaseDialog {
public:
    static constexpr UINT kFieldsJob = 10002;
    static constexpr UINT kRankingJob = 30842;
    static constexpr UINT kStarFieldJob = 10138;

    static constexpr int kFieldGroupCombo = 10013;
    static constexpr int kGroupCombo = 10007;
    static constexpr int kChosenList = 10008;
    static constexpr int kAvailableList = 10004;
    static constexpr int kAdd = 10009;
    static constexpr int kAddAll = 10139;
    static constexpr int kRemove = 1218;
    static constexpr int kRemoveAll = 1219;
    static constexpr int kUp = 10010;
    static constexpr int kDown = 10011;
    static constexpr int kSaveGroup = 10017;
    static constexpr int kSaveGroupAs = 10015;
    static constexpr int kDeleteGroup = 10016;
    static constexpr int kNewField = 10012;
    static constexpr int kDeleteField = 10006;
    static constexpr int kFieldProperties = 10005;
    static constexpr int kAscendingName = 10185;
    static constexpr int kDescendingName = 10186;
    static constexpr int kXAxis = 10291;
    static constexpr int kYAxis = 10292;

    // The user-defined columns and the ranking menu's command ids.
    static constexpr int kUserColumnFirst = 11324;
    static constexpr int kUserColumnLast = 11523;
    static constexpr int kRankCommandFirst = 27221;
    static constexpr int kRankCommandEnd = 27280;  // never handed out
    static constexpr int kRankItemLimit = 59;

    CDlgDisplayFields(CWnd* parent, UINT templateId);
    ~CDlgDisplayFields() override;

    // The job of the dialog constructed last.
    static UINT& CurrentJob();
    // The indicator picker of "新建字段"; by default the formula library's.
    using IndicatorPicker = std::function<const CExpression*(CWnd* owner, ExpressRequest& request)>;
    static void SetIndicatorPicker(IndicatorPicker picker);

    // The first user-defined column id neither the profile section
    // "自定义" nor the catalogue holds yet; 0 when all 200 are taken.
    static int FreeUserColumnId();
    // The ranking records the chosen columns get, command ids handed out
    // from 27221 while they stay below 27280 (an entry that would need
    // 27280 or more gets none, and the walk ends there).
    static std::vector<RankMenuItem> AssignRankCommands(const std::vector<int>& columnIds,
                                                         const std::map<int, RankMenuItem>& names);

    // The field group the dialog starts with (job 10002); the report grid
    // that opens it gives its own.
    CString m_strStartGroup;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnAdd();
    afx_msg void OnAddAll();
    afx_msg void OnRemove();
    afx_msg void OnRemoveAll();
    afx_msg void OnUp();
    afx_msg void OnDown();
    afx_msg void OnGroupChange();
    afx_msg void OnFieldGroupChange();
    afx_msg void OnAvailableChange();
    afx_msg void OnChosenChange();
    afx_msg void OnSaveGroup();
    afx_msg void OnSaveGroupAs();
    afx_msg void OnDeleteGroup();
    afx_msg void OnNewField();
    afx_msg void OnDeleteField();
    afx_msg void OnFieldProperties();
    afx_msg void OnAxisChange();
    DECLARE_MESSAGE_MAP()

private:
    enum Source { kFieldGroup = 1, kCatalogueGroup = 2, kRankingMenu = 4 };
    int FillFieldList(CListBox& list, Source source, const CString& name, const CString& selection);
    bool MoveFieldItem(bool add);
    void UpdateButtons();
    CString GroupText() const;
    CString FieldGroupText() const;
    std::vector<int> ChosenIds() const;
    bool IsSystemFieldGroup(const CString& name) const;
    bool NormalizeFixedColumns();
    void SaveFieldGroup(const CString& name);
    void StoreFriendlyNames();
    void StoreAxis();
    void SaveRankingMenu();
    void SaveStarField();

    CComboBox m_fieldGroupCombo;
    CComboBox m_groupCombo;
    CListBox m_chosen;
    CListBox m_available;
    int m_nNamedIndex = -1;
    int m_nAxis = -1;
    int m_xIds[20] = {};
    int m_yIds[20] = {};
    UINT m_nJob;
};

// The ranking menu's names, kept while the dialog edits them.
std::map<int, RankMenuItem>& RankMenuItemMap();
