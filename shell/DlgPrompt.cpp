#include "shell/DlgPrompt.h"

#include <algorithm>

#include "platform/gdi/DC.h"

namespace {

// Private messages: other threads reach the window through these.
constexpr UINT kSetText = WM_USER + 0x51;  // lParam: const CString*
constexpr UINT kShow = WM_USER + 0x52;     // wParam: SW_SHOW or SW_HIDE

}  // namespace

IMPLEMENT_DYNAMIC(CDlgPrompt, CWnd)

CDlgPrompt::CDlgPrompt(const CString& text, CDlgPrompt** slot) : m_text(text), m_slot(slot) {}

BOOL CDlgPrompt::CreatePrompt()
{
    const LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE));
    // It never takes the keyboard: the user goes on typing in the page
    // while a wait or an alarm's lines show.
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, cls, m_text, WS_POPUP | WS_BORDER, 0, 0, kWidth,
                  kHeight, nullptr, nullptr))
        return FALSE;
    if (m_slot)
        *m_slot = this;
    FitToText();
    return TRUE;
}

void CDlgPrompt::SetPromptText(const CString& text)
{
    m_text = text;
    if (m_hWnd) {
        SetWindowText(m_text);  // so the text can be read from any thread
        FitToText();
        Invalidate(TRUE);
    }
}

BOOL CDlgPrompt::ShowPrompt(int nCmdShow)
{
    if (nCmdShow != SW_HIDE && m_text.IsEmpty())
        return 0;
    return ShowWindow(nCmdShow == SW_SHOW ? SW_SHOWNOACTIVATE : nCmdShow);
}

CRect CDlgPrompt::TextRect(CDC& dc) const
{
    CRect text(0, 0, kMaxTextWidth, 0);
    dc.DrawText(m_text, &text, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    return text;
}

void CDlgPrompt::FitToText()
{
    CRect text;
    {
        CClientDC dc(this);
        dc.SelectStockObject(DEFAULT_GUI_FONT);
        text = TextRect(dc);
    }
    CRect window;
    GetWindowRect(&window);
    CRect client;
    GetClientRect(&client);
    const int frameX = window.Width() - client.Width();
    const int frameY = window.Height() - client.Height();
    const int width = std::max<int>(kWidth, text.Width() + 2 * kMargin + frameX);
    const int height = std::max<int>(kHeight, text.Height() + 2 * kMargin + frameY);
    if (width == window.Width() && height == window.Height())
        return;
    // It grows and shrinks about its centre, where it was placed.
    const CPoint centre = window.CenterPoint();
    SetWindowPos(nullptr, centre.x - width / 2, centre.y - height / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgPrompt::SetPromptTextOf(HWND hWnd, const CString& text)
{
    ::SendMessageA(hWnd, kSetText, 0, reinterpret_cast<LPARAM>(&text));
}

BOOL CDlgPrompt::ShowPromptOf(HWND hWnd, int nCmdShow)
{
    return static_cast<BOOL>(::SendMessageA(hWnd, kShow, static_cast<WPARAM>(nCmdShow), 0));
}

LRESULT CDlgPrompt::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kSetText:
        SetPromptText(*reinterpret_cast<const CString*>(lParam));
        return 0;
    case kShow:
        return ShowPrompt(static_cast<int>(wParam));
    case WM_PAINT:
        Paint();
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CDlgPrompt::Paint()
{
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    // One line stands in the middle; several (an alarm's report) stand as a
    // block in the middle, each line from the block's left.
    const CRect measured = TextRect(dc);
    const bool oneLine = measured.Height() <= dc.GetTextExtent(CString("A")).cy;
    CRect block(CPoint((client.right - measured.Width()) / 2, (client.bottom - measured.Height()) / 2), measured.Size());
    dc.DrawText(m_text, &block,
                (oneLine ? DT_CENTER : DT_LEFT) | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
}

void CDlgPrompt::PostNcDestroy()
{
    if (m_slot)
        *m_slot = nullptr;
    delete this;
}
