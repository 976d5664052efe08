#pragma once
// The combined-condition list a screening dialog embeds: the current list
// (unions of conditions the parent's condition editor supplies), its
// condition buttons, and the user's saved lists, saved into and loaded
// from Union.exp. The saved lists are written back when the list goes.

#include "formgate/tools/UnionFile.h"
#include "formgate/tools/UnionTree.h"
#include "controls/PymBaseDialog.h"

class CDlgUnionList : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7077;
    enum : int {
        IDC_TREE = 1802,
        IDC_ADD = 1069,
        IDC_EDIT = 1073,
        IDC_DELETE = 1016,
        IDC_ALL = 1301,
        IDC_ANY = 1302,
        IDC_SAVE = 1017,
        IDC_LOAD = 1018,
    };
    // WM_FORMULA_OPEN's code with which "新增条件" asks the parent for the
    // condition of its editor; the parent answers with AddCondition.
    static constexpr WPARAM kAskCondition = 153;

    // `path` empty: the settings folder's Union.exp.
    explicit CDlgUnionList(const CString& path = CString());
    ~CDlgUnionList() override;

    BOOL Create(CWnd* parent);

    // A copy of the condition joins the selected union unless that union
    // (from the selected condition on) holds it already; false when refused.
    bool AddCondition(const ConditionItem& condition);
    const ConditionUnionList& Current() const { return m_current; }

    BOOL OnInitDialog() override;

protected:
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnAdd();
    afx_msg void OnEdit();
    afx_msg void OnDelete();
    afx_msg void OnAll();
    afx_msg void OnAny();
    afx_msg void OnSave();
    afx_msg void OnLoad();
    afx_msg void OnDestroy();
    afx_msg void OnTreeSelChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnTreeKeyDown(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void UpdateButtons();
    void WriteSaved();

    CString m_path;
    ConditionUnionList m_current;
    UnionLists m_saved;
    UnionTree m_tree;
    bool m_savedChanged = false;
    // A Union.exp that could not be read is kept aside before it is replaced.
    bool m_fileDamaged = false;
};
