/*
 * Puts a tab strip over a single formula tree and refills that tree from the formula manager's
 * trees when another tab is chosen. The tabs and tree are built through OnCreate when the control
 * is created as a window, or through PreSubclassWindow when it is attached to an existing one. A
 * tab change arrives reflected in OnChildNotify, which calls FillTab with the copy flags of that
 * tab's page.
 */
#include "formgate/manager/FormulaTabCtrl.h"

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/manager/FormulaPickers.h"
#include "platform/window/WinUser.h"

BEGIN_MESSAGE_MAP(CFormulaTabCtrl, CPymTabCtrl)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CFormulaTabCtrl::~CFormulaTabCtrl()
{
    if (m_tree.m_hWnd)
        m_tree.DestroyWindow();
}

BOOL CFormulaTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Made as a window, the tabs and tree come with WM_CREATE.
    m_creating = true;
    const BOOL made = CPymTabCtrl::Create(dwStyle, rect, pParentWnd, nID);
    m_creating = false;
    return made;
}

void CFormulaTabCtrl::PreSubclassWindow()
{
    CPymTabCtrl::PreSubclassWindow();
    // MFC calls this during creation too, before WM_CREATE has been handled; building the tabs and
    // tree is then left to OnCreate. On attachment no WM_CREATE follows, so it has to happen here.
    if (m_creating)
        return;
    InsertTabsAndTree();
    PlaceTree();
}

int CFormulaTabCtrl::OnCreate(LPCREATESTRUCT create)
{
    if (CPymTabCtrl::OnCreate(create) == -1)
        return -1;
    InsertTabsAndTree();
    return 0;
}

void CFormulaTabCtrl::InsertTabsAndTree()
{
    // Tabs and tree are each skipped when already present, so a repeated call neither doubles the
    // tabs nor creates the tree twice.
    if (GetItemCount() == 0) {
        int index = 0;
        for (const FormulaTabPage& page : kFormulaTabPages)
            InsertItem(index++, page.caption);
    }
    if (m_tree.m_hWnd)
        return;
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                             TVS_SHOWSELALWAYS;
    // Created with an empty rectangle; PlaceTree gives it its size, called directly on attachment
    // and from OnSize otherwise.
    if (m_tree.Create(kStyle, CRect(0, 0, 0, 0), this, kTreeId))
        m_tree.SetMode(kTreeTabPicker);
}

// From one pixel above the bottom of the first tab's header to the bottom
// right of the client area. On a resize too: the tree stays below the
// headers rather than covering them.
void CFormulaTabCtrl::PlaceTree()
{
    if (!m_tree.m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    CRect header;
    if (GetItemCount() > 0 && CTabCtrl::GetItemRect(0, &header))
        client.top = header.bottom - 1;
    m_tree.MoveWindow(&client);
}

void CFormulaTabCtrl::OnSize(UINT type, int cx, int cy)
{
    CPymTabCtrl::OnSize(type, cx, cy);
    PlaceTree();
}

void CFormulaTabCtrl::OnDestroy()
{
    if (m_tree.m_hWnd)
        m_tree.DestroyWindow();
    CPymTabCtrl::OnDestroy();
}

BOOL CFormulaTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_NOTIFY)
        return CPymTabCtrl::OnChildNotify(message, wParam, lParam, pResult);
    const auto* notify = reinterpret_cast<const NMHDR*>(lParam);
    // SetCurSel called from code sends no TCN_SELCHANGE, so a tab selected that way needs its own
    // FillTab call to refill the tree.
    if (notify && notify->code == TCN_SELCHANGE) {
        const int tab = GetCurSel();
        if (tab >= 0 && tab < static_cast<int>(kFormulaTabPages.size()))
            FillTab(kFormulaTabPages[static_cast<size_t>(tab)].copyFlags);
    }
    // The tab control's notifications stop here.
    if (pResult)
        *pResult = 0;
    return TRUE;
}

CFormulaTreeCtrl* CFormulaTabCtrl::ManagerReadyTree()
{
    CDlgFormulaMan* manager = GetFormulaManDlg();
    CFormulaTreeCtrl* tree = GetTree();
    if (!tree || !manager)
        return nullptr;
    tree->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    if (CImageList* images = manager->GetTreeImages())
        tree->SetImageList(images, TVSIL_NORMAL);
    tree->SetOwnerWindow(manager);
    return tree;
}

void CFormulaTabCtrl::FillTab(uint32_t copyFlags)
{
    CFormulaTreeCtrl* tree = ManagerReadyTree();
    if (!tree)
        return;
    // Not null here: ManagerReadyTree returns a tree only while the manager exists.
    CDlgFormulaMan* manager = GetFormulaManDlg();
    int special18 = 0, special17 = 0;
    // Must be read before Clear: the roots in the tree are the only record here of which kinds it
    // offers. Without type roots no formulas are copied.
    const uint32_t types = tree->GetRootTypes(&special18, &special17);
    tree->Clear();
    if (special18)
        tree->InsertSpecialRoot(kCurrentScreenRoot, 3, 18);
    // The combined conditions' own items come with the screening dialogs,
    // which load them under this root.
    if (special17)
        tree->InsertSpecialRoot(kCombinedRoot, 27, 17);
    for (int type : {1, 2, 4, 8}) {
        if (types & static_cast<uint32_t>(type))
            tree->CopyFrom(manager->FindTabTree(type), copyFlags, 0);
    }
    if (HTREEITEM first = tree->GetRootItem()) {
        tree->Expand(first, TVE_EXPAND);
        tree->SelectItem(first);
    }
}
