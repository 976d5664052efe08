/*
 * Shows a small topmost popup with one centred line of text. The static calls send private
 * messages, so changing or showing it from another thread runs in the window's own thread.
 * CreatePrompt fills the caller's slot and destruction empties it, so the slot tells whether the
 * prompt exists.
 */
#include "ui/shell/DlgPrompt.h"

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
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, cls, m_text, WS_POPUP | WS_BORDER, 0, 0, kWidth, kHeight, nullptr,
                  nullptr))
        return FALSE;
    if (m_slot)
        *m_slot = this;
    return TRUE;
}

void CDlgPrompt::SetPromptText(const CString& text)
{
    m_text = text;
    if (m_hWnd) {
        SetWindowText(m_text);  // so the text can be read from any thread
        Invalidate(TRUE);
    }
}

BOOL CDlgPrompt::ShowPrompt(int nCmdShow)
{
    // An empty prompt is not shown, but hiding works whatever the text.
    if (nCmdShow != SW_HIDE && m_text.IsEmpty())
        return 0;
    return ShowWindow(nCmdShow);
}

// SendMessage returns only after the window has taken over the text, so the caller's string need
// only live for this call.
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
    dc.DrawText(m_text, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The window's last call: the object frees itself here, so it must be made with new and not
// touched after DestroyWindow.
void CDlgPrompt::PostNcDestroy()
{
    if (m_slot)
        *m_slot = nullptr;
    delete this;
}
