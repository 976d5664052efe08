/*
 * Drives a tabbed view of information pages. AddInfoUnit makes a page, gives it its stock block
 * and refreshes the strip; strip messages are split into fixed items, handled at once, and
 * ordinary tabs, passed to OnTabNotify. A tab's item data holds its page's window pointer, which
 * is how an index leads to a view. The linked page, when set, supplies the base block for a reload
 * and must stay alive while it is set.
 */
#include "info/views/PymSplitViewInfo.h"

#include "core/StockInfo.h"
#include "frames/ChildFrame.h"
#include "frames/DlgToolBarBase.h"
#include "info/views/DialogBarBaseEx.h"
#include "info/views/ViewInfo.h"
#include "pages/PymCoolTab.h"

IMPLEMENT_DYNCREATE(CPymSplitViewInfo, CQKSplitViewBase)

namespace {
// ON_REGISTERED_MESSAGE keeps the address of these variables, so they must last as long as the
// message map.
UINT g_stripChange = CoolTabChangeMessage();
UINT g_stripRightUp = CoolTabRightUpMessage();
}  // namespace

BEGIN_MESSAGE_MAP(CPymSplitViewInfo, CQKSplitViewBase)
    ON_WM_CONTEXTMENU()
    ON_REGISTERED_MESSAGE(g_stripChange, OnStripNotify)
    ON_REGISTERED_MESSAGE(g_stripRightUp, OnStripRightButton)
END_MESSAGE_MAP()

void CPymSplitViewInfo::AddFixedItems()
{
    CPymCoolTab* strip = GetStrip();
    if (!strip || strip->GetFixedItemCount() > 0)
        return;
    // "^" at the left, "操" among the right icon items.
    strip->BuildMarketTabs(kTabListItem | kBarMenuItem);
}

LRESULT CPymSplitViewInfo::OnStripNotify(WPARAM wParam, LPARAM lParam)
{
    const auto* notify = reinterpret_cast<const CoolTabNotify*>(lParam);
    const int code = notify ? notify->code : kCoolTabSelect;
    if (code == kCoolTabHover)
        return 0;
    if (code == kCoolTabFixedItem || code == kCoolTabFixedItemRight) {
        // For fixed items wParam carries a pointer to the item, not a tab index, so the code has
        // to be checked before wParam is read.
        const auto* item = reinterpret_cast<const CoolTabItem*>(wParam);
        if (!item || !GetStrip())
            return 0;
        if (item->id == kBarMenuItem) {
            if (auto* bar = dynamic_cast<CDlgToolBarBase*>(GetParent()))
                bar->ShowBarMenu();
            return 0;
        }
        if (item->id == kTabListItem) {
            const int chosen = GetStrip()->ShowTabListMenu();
            // The menu counts from 1: a choice of 3 activates tab 2, and 0 or less activates
            // nothing.
            if (chosen > 0 && dynamic_cast<CView*>(reinterpret_cast<CWnd*>(GetStrip()->GetItemData(chosen - 1)))) {
                ActivateTab(chosen - 1);
                return 1;
            }
        }
        return 0;
    }
    return OnTabNotify(static_cast<int>(wParam), code);
}

LRESULT CPymSplitViewInfo::OnStripRightButton(WPARAM wParam, LPARAM lParam)
{
    // No strip menu here: a right click acts as a click on its tab.
    const auto* notify = reinterpret_cast<const CoolTabNotify*>(lParam);
    const int index = static_cast<int>(wParam);
    if (notify && index == notify->code)
        return 0;
    // OnTabNotify only asks whether the code is a double click, so this one activates the tab.
    return OnTabNotify(index, kCoolTabFixedItemRight);
}

CView* CPymSplitViewInfo::AddInfoUnit(const SplitUnitRecord* record, BOOL activate)
{
    if (!record || !record->viewClass)
        return nullptr;
    CView* view = CreateNamedView(record->viewClass, record->name, activate, -1);
    if (!view)
        return nullptr;
    // A view that is not a CQKView is still added, just without a stock.
    if (auto* page = dynamic_cast<CQKView*>(view))
        page->ChangeStock(&record->block, 1, 1, 0, 0);
    AddFixedItems();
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
    // A double click skips the activation and goes on to the reload.
    if (code != kCoolTabDoubleClick)
        ActivateTab(index);
    // From here on the result is 1 even if nothing is reloaded, since the notification was for a
    // valid tab.
    if (!dynamic_cast<CViewCutPage*>(GetActiveWnd()) || !GetActiveChildFrameOf())
        return 1;
    CStockInfo* stock = tab->GetCurStockInfo(0);
    if (!stock)
        return 1;
    // Works on a copy. The stock, page kind and parameter come from the tab; the linked page
    // contributes only the remaining fields.
    PageStockRecord block = m_pLinkedPage ? *m_pLinkedPage->GetContextBlock() : *tab->GetContextBlock();
    block.m_code = stock->m_code;
    block.m_nPageKind = tab->GetContextBlock()->m_nPageKind;
    block.m_nParam = tab->GetContextBlock()->m_nParam;
    tab->ChangeStock(&block, 1, 1, 0, 0);
    tab->RequestData();
    return 1;
}
