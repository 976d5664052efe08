#include "info/views/PymSplitViewInfo.h"

#include "core/StockInfo.h"
#include "info/views/DialogBarBaseEx.h"
#include "info/views/ViewInfo.h"
#include "ui/pages/PymCoolTab.h"
#include "ui/shell/MainFrame.h"

IMPLEMENT_DYNCREATE(CPymSplitViewInfo, CQKSplitViewBase)

BEGIN_MESSAGE_MAP(CPymSplitViewInfo, CQKSplitViewBase)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CView* CPymSplitViewInfo::AddInfoUnit(const SplitUnitRecord* record, BOOL activate)
{
    if (!record || !record->viewClass)
        return nullptr;
    CView* view = CreateNamedView(record->viewClass, record->name, activate, -1);
    if (!view)
        return nullptr;
    if (auto* page = dynamic_cast<CQKView*>(view))
        page->ChangeStock(&record->block, 1, 1, 0, 0);
    UpdateTabStrip(kViewStyleTabsShown);
    return view;
}

CDialogBarBaseEx* CPymSplitViewInfo::GetParentBar() const { return dynamic_cast<CDialogBarBaseEx*>(GetParent()); }

BOOL CPymSplitViewInfo::OnTabNotify(int index, int code)
{
    CPymCoolTab* strip = GetStrip();
    if (!strip || index < 0 || index >= strip->GetItemCount())
        return 0;
    auto* tab = dynamic_cast<CViewCutPage*>(reinterpret_cast<CWnd*>(strip->GetItemData(index)));
    if (!tab)
        return 0;
    if (code != kCoolTabDoubleClick)
        ActivateTab(index);
    if (!dynamic_cast<CViewCutPage*>(GetActiveWnd()) || !GetActiveChildFrame())
        return 1;
    CStockInfo* stock = tab->GetCurStockInfo(0);
    if (!stock)
        return 1;
    PageStockRecord block = m_pLinkedPage ? *m_pLinkedPage->GetContextBlock() : *tab->GetContextBlock();
    block.m_code = stock->m_code;
    block.m_nPageKind = tab->GetContextBlock()->m_nPageKind;
    block.m_nParam = tab->GetContextBlock()->m_nParam;
    tab->ChangeStock(&block, 1, 1, 0, 0);
    tab->RequestData();
    return 1;
}
