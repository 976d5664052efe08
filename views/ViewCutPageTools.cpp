// The page tools: the automatic page turn and the user's menu items of F9
// and F11.

#include "draw/base/PublicData.h"
#include "views/PageKinds.h"
#include "views/StockMenuItems.h"
#include "views/ViewCutPage.h"

BOOL CViewCutPage::SetAutoPageTimer(BOOL on)
{
    if (!GetRootPane())
        return FALSE;
    m_bAutoTurnOn = on ? 1 : 0;
    if (!on) {
        KillTimer(kPageTurnTimer);
        return TRUE;
    }
    COptionItem* option = GetPublicData()->FindOptionItem(kPageTurnOption);
    const views::PageTurnInterval interval =
        views::PageTurnIntervalOf(option ? option->m_strValue.GetString() : nullptr);
    // An option that gives no time is corrected, so the settings page shows what runs.
    if (interval.resetOption && option)
        option->m_strValue = "1";
    SetTimer(kPageTurnTimer, static_cast<UINT>(interval.milliseconds), nullptr);
    return TRUE;
}

void CViewCutPage::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kPageTurnTimer) {
        CQKBaseView::OnTimer(nIDEvent);
        return;
    }
    if (!GetRootPane())
        return;
    KillTimer(kPageTurnTimer);
    m_bAutoTurnOn = 0;
    PageAction(VK_NEXT, 1, 0);
    // The option is read again at every tick, so a changed interval applies at the next one.
    SetAutoPageTimer(TRUE);
}

int CViewCutPage::RunStockMenuItemsF9()
{
    return RunStockMenuItemsForCode(m_context.m_code.GetCode(), views::kStockMenuCodeF9);
}

int CViewCutPage::RunStockMenuItemsF11()
{
    return RunStockMenuItemsForCode(m_context.m_code.GetCode(), views::kStockMenuCodeF11);
}

int CViewCutPage::RunStockMenuItemsForCode(const CString& code, int menuCode)
{
    for (const CString& link : views::StockMenuLinks(views::StockMenuPath(), menuCode, code))
        OpenInfoLink(link);
    return 1024;
}

void CViewCutPage::OpenInfoLink(const CString& link)
{
    if (InfoLinkOpener())
        InfoLinkOpener()(link);
}
