/*
 * Draws a static text through the reflected colour message and opens a target when clicked. The
 * click goes to a replaceable callable, which the constructor sets to a shell launch.
 */
#include "controls/TextStatic.h"

#include "platform/frame/Shell.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"

BEGIN_MESSAGE_MAP(CTextStatic, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CTextStatic::CTextStatic() : m_text(::GetSysColor(COLOR_WINDOWTEXT))
{
    m_brush.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    LOGFONTA font{};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    m_font.CreateFontIndirect(&font);
    m_open = [](const std::string& target) {
        ::ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    };
}

void CTextStatic::SetTextColor(COLORREF colour)
{
    m_text = colour;
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CTextStatic::SetBkColor(COLORREF colour)
{
    m_brush.DeleteObject();
    m_brush.CreateSolidBrush(colour);
}

void CTextStatic::EnableLink(bool enable)
{
    m_link = enable;
    // Without SS_NOTIFY a static control lets mouse input fall through to its parent, so clicks
    // would not arrive here.
    if (m_hWnd)
        ModifyStyle(enable ? 0 : SS_NOTIFY, enable ? SS_NOTIFY : 0);
}

HBRUSH CTextStatic::CtlColor(CDC* pDC, UINT)
{
    pDC->SelectObject(&m_font);
    pDC->SetTextColor(m_text);
    // Transparent text lets the returned brush show behind the letters.
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}

BOOL CTextStatic::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (m_cursor) {
        ::SetCursor(m_cursor);
        // Returning TRUE ends cursor processing, so the class cursor does not replace this one.
        return TRUE;
    }
    return CStatic::OnSetCursor(pWnd, nHitTest, message);
}

void CTextStatic::OnLButtonDown(UINT nFlags, CPoint point)
{
    // A target that was set wins; otherwise the caption itself is opened.
    std::string target = m_target;
    if (target.empty()) {
        CString caption;
        GetWindowText(caption);
        target = static_cast<LPCSTR>(caption);
    }
    // An empty callable would throw if invoked, so it is tested first.
    if (m_open)
        m_open(target);
    CStatic::OnLButtonDown(nFlags, point);
}
