#pragma once
// The combined-condition editor: a named list of unions, each of whose
// conditions must all hold ("条件相与") or any one ("条件相或"), optionally
// within a window of days back ("向前 n 天至 m 天之间"). New mode makes a list
// with one union; edit mode works on a copy of a given list that OK hands
// back. Conditions are picked and changed in the condition picker.

#include <memory>

#include "formgate/tools/UnionTree.h"
#include "formula/engine/ConditionRecords.h"
#include "controls/PymBaseDialog.h"

class CDlgUnionCondition : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 385;
    enum : int {
        IDC_NAME = 1321,
        IDC_TREE = 1802,
        IDC_ALL = 1301,
        IDC_ANY = 1302,
        IDC_EDIT = 1073,
        IDC_ADD = 1069,
        IDC_DELETE = 1016,
        IDC_FROM_DAYS = 1019,
        IDC_TO_DAYS = 1020,
        IDC_ADD_WINDOW = 1797,
        IDC_RESET_WINDOW = 1798,
        IDC_ADVANCED = 1156,
    };

    // New mode: a list with one union "下列条件同时成立".
    explicit CDlgUnionCondition(CWnd* parent);
    // Edit mode on a copy of `list`.
    CDlgUnionCondition(CWnd* parent, const ConditionUnionList& list);
    ~CDlgUnionCondition() override;

    // The list as edited (after IDOK: named); the caller keeps it when it
    // holds a condition.
    ConditionUnionList& List() { return *m_list; }
    std::unique_ptr<ConditionUnionList> TakeList() { return std::move(m_list); }

    BOOL OnInitDialog() override;

protected:
    void OnOK() override;
    afx_msg void OnAll();
    afx_msg void OnAny();
    afx_msg void OnAdd();
    afx_msg void OnEdit();
    afx_msg void OnDelete();
    afx_msg void OnAddWindow();
    afx_msg void OnResetWindow();
    afx_msg void OnAdvanced();
    afx_msg void OnTreeSelChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnTreeDoubleClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void UpdateButtons();
    void ShowWindowDays();
    // The two day numbers of the edits; false (with the message) when they
    // are missing or not in order.
    bool ReadWindowDays(int32_t& from, int32_t& to);
    void SetAdvanced(bool shown);

    std::unique_ptr<ConditionUnionList> m_list;
    UnionTree m_tree;
    CRect m_fullRect;
    bool m_advanced = false;
};
