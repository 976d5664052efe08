#pragma once
// CFormulaTabCtrl: the formula picker the library's tool dialogs place on
// their templates: four tabs ("公式组", "所有", "常用", "自编") over one
// formula tree that each tab fills from the manager's trees with its own
// copy flags. The kinds offered are the type roots the owning dialog puts
// in the tree before the first tab change.

#include "formgate/trees/FormulaTreeCtrl.h"
#include "controls/PymTabCtrl.h"

class CFormulaTabCtrl : public CPymTabCtrl {
public:
    static constexpr UINT kTreeId = 1001;

    CFormulaTabCtrl() = default;
    ~CFormulaTabCtrl() override;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;

    // The embedded tree once its window exists, else null.
    CFormulaTreeCtrl* GetTree() { return m_tree.m_hWnd ? &m_tree : nullptr; }
    // The tree made ready to take the manager's formulas (framed, with the
    // manager's images and the manager as its owner); null without a tree
    // or a manager.
    CFormulaTreeCtrl* ManagerReadyTree();
    // Refills the tree from the manager's trees of the kinds it holds.
    void FillTab(uint32_t copyFlags);

protected:
    // Attachment to a dialog's control: the tabs, the tree, placed below the headers.
    void PreSubclassWindow() override;
    int OnCreate(LPCREATESTRUCT create) override;
    void OnSize(UINT type, int cx, int cy) override;
    afx_msg void OnDestroy();
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    DECLARE_MESSAGE_MAP()

private:
    void InsertTabsAndTree();
    void PlaceTree();

    CFormulaTreeCtrl m_tree;
    bool m_creating = false;
};
