/*
 * Draws a stock's event lines directly on the panel: ShowStock rebuilds m_rows and requests a
 * repaint, and OnPaint fills the background and prints the rows downwards.
 */
#include "views/DefRightPlacing.h"

#include "platform/gdi/DC.h"
#include "views/RightPlacingRows.h"

BEGIN_MESSAGE_MAP(CDefRightPlacing, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {
constexpr int kTopMargin = 2;  // the grid starts 2 pixels below the top
}

BOOL CDefRightPlacing::CreatePanel(CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), parent, id);
}

void CDefRightPlacing::ShowStock(const StockCode& code)
{
    m_rows = PlacingRows(&code);
    // Rows may be set before the window exists; its first paint then shows them.
    if (::IsWindow(GetSafeHwnd()))
        Invalidate(FALSE);
}

void CDefRightPlacing::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kPlacingBackground);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kPlacingText);
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    // A text height of 14 gives lines of 16 pixels, which is also the fallback when the metrics
    // stay zero.
    const int lineHeight = metrics.tmHeight > 0 ? metrics.tmHeight + 2 : 16;
    int y = client.top + kTopMargin;
    for (const CString& row : m_rows) {
        if (y >= client.bottom)
            break;
        dc.TextOut(client.left + 2, y, row);
        y += lineHeight;
    }
}
