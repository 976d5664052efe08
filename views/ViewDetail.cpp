/*
 * Connects the detail and report analysis pages to the windows they host. The control bar is made
 * on demand through an installed maker function, and its height is taken off the top of the
 * drawing area that the page base reports. Texts travel up from the report window to the bar, and
 * button presses travel down from the bar to the report, which is looked up afresh each time.
 */
#include "views/ViewDetail.h"

#include <algorithm>
#include <iterator>

#include "core/StockCode.h"
#include "formula/engine/SharedRecords.h"
#include "pages/TableBaseWndReportAnalysis.h"

IMPLEMENT_DYNCREATE(CViewDetail, CViewCutPage)
IMPLEMENT_DYNCREATE(CViewReportAnalysis, CViewCutPage)

int CViewDetail::OfferSelection(int code, const DragDataRecord* record)
{
    if (code != 4096 || !record)
        return 0;
    if (GetMarketClass(record->stock.m_wMarket) != GetMarketClass(m_context.m_code.m_wMarket))
        return 4096;
    // The code must be in place before the key message, because SendMessage runs the key handler
    // before it returns.
    ShortcutCodeText() = record->stock.GetCode();
    SendMessage(WM_KEYDOWN, VK_RETURN, 4096);
    return 1;
}

namespace {

CViewReportAnalysis::TitleStripMaker g_stripMaker = nullptr;

// The buttons of the control bar; a press goes to the report as WM_USER+10.
constexpr UINT kBarButtons[] = {10220, 10222, 10224, 10228, 10229, 10237, 10095};
constexpr UINT kBarMessage = WM_USER + 10;

}  // namespace

BEGIN_MESSAGE_MAP(CViewReportAnalysis, CViewCutPage)
    ON_MESSAGE(0x40A, OnReportMessage)
    ON_MESSAGE(kShowBarTextMessage, OnShowBarText)
    ON_COMMAND_RANGE(10220, 10237, OnBarButton)
    ON_COMMAND(10095, OnBarButton10095)
    ON_WM_SIZE()
END_MESSAGE_MAP()

void CViewReportAnalysis::SetTitleStripMaker(TitleStripMaker maker) { g_stripMaker = maker; }

CWnd* CViewReportAnalysis::GetTitleStrip()
{
    // A call that comes too early, with no maker or no window, makes nothing, and the next call
    // tries again.
    if (!m_titleStrip && g_stripMaker && m_hWnd) {
        g_stripMaker(this, kControlBarTemplate, 1, &m_titleStrip);
        // The texts the report gave before the bar was there.
        auto* report = dynamic_cast<CTableBaseWndReportAnalysis*>(GetHostedReportWindow());
        // A hosted window of another class, or a slot the maker left empty, gives a null item, and
        // its text is skipped.
        for (UINT id : {10221u, 10223u, 10225u})
            if (CWnd* item = report && m_titleStrip ? m_titleStrip->GetDlgItem(static_cast<int>(id)) : nullptr)
                item->SetWindowText(report->GetBarText(id));
    }
    return m_titleStrip;
}

int CViewReportAnalysis::StripHeight() const
{
    if (!m_titleStrip || !::IsWindow(m_titleStrip->m_hWnd))
        return 0;
    CRect strip;
    m_titleStrip->GetWindowRect(&strip);
    return strip.Height();
}

void CViewReportAnalysis::GetDrawRect(RECT* out)
{
    // The base sets the rectangle first. The cap at bottom keeps it from turning inside out: top
    // 0, bottom 20 and a bar of 30 give top 20, an empty area.
    CViewCutPage::GetDrawRect(out);
    // The report stands below the control bar.
    if (out && GetTitleStrip())
        out->top = std::min<LONG>(out->top + StripHeight(), out->bottom);
}

void CViewReportAnalysis::OnSize(UINT nType, int cx, int cy)
{
    if (CWnd* strip = GetTitleStrip(); strip && cx > 0)
        strip->SetWindowPos(nullptr, 0, 0, cx, StripHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
    CViewCutPage::OnSize(nType, cx, cy);
}

LRESULT CViewReportAnalysis::OnShowBarText(WPARAM id, LPARAM text)
{
    CWnd* strip = GetTitleStrip();
    CWnd* item = strip ? strip->GetDlgItem(static_cast<int>(id)) : nullptr;
    if (!item || !text)
        return 0;
    // The string is read through the sender's pointer during the call, so it must stay alive until
    // the message returns.
    item->SetWindowText(*reinterpret_cast<const CString*>(text));
    return 1;
}

void CViewReportAnalysis::OnBarButton(UINT id)
{
    // The mapped range 10220 to 10237 also holds ids that are not buttons, such as the text
    // controls 10221, 10223 and 10225. This test drops them.
    if (std::find(std::begin(kBarButtons), std::end(kBarButtons), id) == std::end(kBarButtons))
        return;
    if (CWnd* report = GetHostedReportWindow(); report && ::IsWindow(report->m_hWnd))
        report->SendMessage(kBarMessage, id, 0);
}

LRESULT CViewReportAnalysis::OnReportMessage(WPARAM wParam, LPARAM lParam)
{
    CWnd* report = GetHostedReportWindow();
    if (!IsInSplit() || !report || !::IsWindow(report->m_hWnd))
        return 0;
    return report->SendMessage(0x40A, wParam, lParam);
}
