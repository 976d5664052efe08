#include "web/QKIEView.h"

#include <cstring>

#include "core/startup/RegisteredMessages.h"
#include "platform/window/WinApp.h"
#include "web/QKHtmlView.h"

namespace {

constexpr UINT kRunRule = WM_APP + 0x143;
constexpr UINT kStockPoolCommand = 40625;
constexpr int kTechnicalAction = 105;
constexpr int kDayPeriod = 6;

}  // namespace

IEAddressRule ClassifyIEAddress(const CString& address, int blocked, bool inManager)
{
    IEAddressRule rule;
    if (blocked != 0) {
        rule.kind = IEAddressRule::Blocked;
        return rule;
    }
    CString upper = address;
    upper.MakeUpper();
    if (upper.Find("STOCK:") >= 0) {
        rule.kind = IEAddressRule::Stock;
        const uint16_t market = upper.Find("SH.") >= 0 ? 0x1100 : upper.Find("SZ.") >= 0 ? 0x1200 : 0;
        rule.code.Set(market, address.Right(6).GetString());
        return rule;
    }
    if (upper.Find("LOCAL:POPOOL") >= 0) {
        rule.kind = IEAddressRule::StockPool;
        return rule;
    }
    if (upper.Find("CLOSEWINDOW") >= 0 && inManager)
        rule.kind = IEAddressRule::CloseTab;
    return rule;
}

IMPLEMENT_DYNCREATE(CQKIEView, CHtmlView)

BEGIN_MESSAGE_MAP(CQKIEView, CHtmlView)
    ON_MESSAGE(kRunRule, OnRunRule)
END_MESSAGE_MAP()

void CQKIEView::OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName,
                                  CByteArray& baPostedData, LPCSTR lpszHeaders, BOOL* pbCancel)
{
    CHtmlView::OnBeforeNavigate2(lpszURL, nFlags, lpszTargetFrameName, baPostedData, lpszHeaders, pbCancel);
    const CString address = lpszURL ? lpszURL : "";
    CWinApp* app = AfxGetApp();
    const int blocked = app && !address.IsEmpty() ? static_cast<int>(app->GetProfileInt("过滤地址", address, 0)) : 0;
    CWnd* parent = GetParent();
    const bool inManager = parent && parent->GetRuntimeClass() &&
                           std::strcmp(parent->GetRuntimeClass()->m_lpszClassName, "CQKHtmlManView") == 0;
    const IEAddressRule rule = ClassifyIEAddress(address, blocked, inManager);
    if (rule.kind == IEAddressRule::Navigate)
        return;
    if (pbCancel)
        *pbCancel = TRUE;
    // Acted on once the browser has returned: the tab may close.
    m_pending = rule;
    PostMessage(kRunRule);
}

LRESULT CQKIEView::OnRunRule(WPARAM, LPARAM)
{
    const IEAddressRule rule = m_pending;
    switch (rule.kind) {
    case IEAddressRule::Stock: {
        // The technical-analysis page on the stock; a stock the market of
        // the link does not hold is found by its code alone.
        PageStockRecord record{};
        record.m_nPageKind = kTechnicalAction;
        record.m_nParam = kDayPeriod;
        record.m_code = rule.code;
        OpenRecordOnPage(-1, record);
        break;
    }
    case IEAddressRule::StockPool:
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_COMMAND, kStockPoolCommand, 0);
        break;
    case IEAddressRule::CloseTab:
        if (CWnd* manager = GetParent())
            manager->PostMessage(RWM_HTML_MSG_CLICKURL, RWM_HTML_MSG_CLICKURL, 0);
        break;
    case IEAddressRule::Blocked:
    case IEAddressRule::Navigate:
        break;
    }
    return 0;
}
