/*
 * Colours an edit box by answering the colour message its parent reflects back, using colours and
 * a brush held in the object. Each setter stores its colour and repaints at once, which makes the
 * new value visible.
 */
#include "controls/Text.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"

IMPLEMENT_DYNCREATE(CText, CPymEdit)

BEGIN_MESSAGE_MAP(CText, CPymEdit)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_CREATE()
END_MESSAGE_MAP()

CText::CText() : m_background(::GetSysColor(COLOR_WINDOW)), m_text(::GetSysColor(COLOR_WINDOWTEXT))
{
    // A virtual call made during construction runs CText's own version, not a derived override.
    CreateBkBrush();
    LOGFONTA font{};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    m_font.CreateFontIndirect(&font);
}

void CText::CreateBkBrush()
{
    m_brush.DeleteObject();
    m_brush.CreateSolidBrush(m_background);
}

int CText::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    const int result = CPymEdit::OnCreate(lpCreateStruct);
    SetFont(&m_font);
    return result;
}

void CText::PreSubclassWindow()
{
    // Attaching to an existing window sends no WM_CREATE, so the font must be set on this path
    // too.
    CPymEdit::PreSubclassWindow();
    SetFont(&m_font);
}

void CText::Redraw()
{
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

COLORREF CText::SetBkColor(COLORREF colour)
{
    const COLORREF old = m_background;
    m_background = colour;
    CreateBkBrush();
    Redraw();
    return old;
}

COLORREF CText::SetTextColor(COLORREF colour)
{
    const COLORREF old = m_text;
    m_text = colour;
    Redraw();
    return old;
}

HBRUSH CText::CtlColor(CDC* pDC, UINT)
{
    pDC->SetTextColor(m_text);
    pDC->SetBkColor(m_background);
    return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}
