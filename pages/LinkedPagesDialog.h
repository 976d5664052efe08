#pragma once
// The link settings of a split page cell: the frame's other cells on the
// left, the cells linked to this one in their order on the right. The
// links are kept in the page's settings under the cell's unit number as
// "n,n,...".

#include "platform/controls/ListBox.h"
#include "controls/PymBaseDialog.h"

class CQKSplitViewBase;

class CLinkedPagesDialog : public CPymBaseDialog {
public:
    static constexpr UINT kTemplateId = 30850;

    explicit CLinkedPagesDialog(CQKSplitViewBase* owner);

    // The page whose settings keep the links: the cell's own page frame, or
    // the active one.
    CString PageName() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnAdd();
    afx_msg void OnAddAll();
    afx_msg void OnRemove();
    afx_msg void OnRemoveAll();
    afx_msg void OnUp();
    afx_msg void OnDown();
    DECLARE_MESSAGE_MAP()

private:
    void FillLists();
    BOOL AddSelected();
    void Swap(int upper);

    CQKSplitViewBase* m_owner;
    CListBox m_available;
    CListBox m_chosen;
};
