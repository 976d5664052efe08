/*
 * Paints one text in the object's rectangle and leaves the DC's font, colour and background mode
 * as they were. The font is a single pointer shared by all titles and fetched at each paint, so
 * installing another affects every title when it is next drawn.
 */
#include "draw/base/DrawTitle.h"

#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"

IMPLEMENT_DYNCREATE(CDrawTitle, CQKDrawObj)

namespace {
CFont* g_titleFont = nullptr;
}

CFont* GetSharedTitleFont() { return g_titleFont ? g_titleFont : GetPublicData()->FontOf(2013); }
// Stores the pointer only: the font must live while installed, and NULL brings the public data's
// font back.
void SetSharedTitleFont(CFont* font) { g_titleFont = font; }

CDrawTitle::CDrawTitle() = default;

CDrawTitle::CDrawTitle(const RECT* rect, const char* text, const COLORREF* color, UINT format)
    : CQKDrawObj(rect), m_strText(text ? text : ""), m_pColor(color), m_nFormat(format)
{
}

void CDrawTitle::Draw(CDC* dc, const RECT*)
{
    if (!dc || m_strText.IsEmpty())
        return;
    CFont* font = GetSharedTitleFont();
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    int oldMode = dc->SetBkMode(TRANSPARENT);
    COLORREF oldColor = dc->SetTextColor(m_pColor ? *m_pColor : RGB(255, 255, 255));
    // A copy, because DrawText may change the rectangle it is given, for example with DT_CALCRECT.
    RECT r = m_rect;
    dc->DrawText(m_strText, &r, m_nFormat);
    dc->SetTextColor(oldColor);
    dc->SetBkMode(oldMode);
    if (oldFont)
        dc->SelectObject(oldFont);
}

void CDrawTitle::SetText(const char* text, CQKView* view)
{
    m_strText = text ? text : "";
    m_oldRect = m_rect;
    if (view)
        view->InvalidateObject(this);
}
