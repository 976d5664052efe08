/*
 * Keeps a notification-area icon registered with the shell and turns clicks on it into raising the
 * main window. AddIcon makes a hidden window and names it in m_iconData; the shell reports to that
 * window, and WindowProc hands the report to OnTrayNotification. The record is kept because
 * changing and removing the icon need the same window and id.
 */
#include "controls/PymSystemTray.h"

#include <cstring>

#include "platform/window/WinApp.h"

IMPLEMENT_DYNAMIC(CPymSystemTray, CWnd)

namespace {

uint32_t HandleValue(const void* handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

}  // namespace

CPymSystemTray::CPymSystemTray() = default;

CPymSystemTray::~CPymSystemTray()
{
    // The icon goes first, as NIM_DELETE identifies it by the window destroyed next.
    RemoveIcon();
    DestroyWindow();
}

BOOL CPymSystemTray::AddIcon(HICON icon, LPCSTR tip, UINT iconId)
{
    // For an icon already shown only the image changes; tip and iconId are ignored.
    if (m_shown)
        return SetIcon(icon);
    if (!m_hWnd && !CreateEx(0, nullptr, "tray", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr))
        return FALSE;
    m_iconData = {};
    m_iconData.cbSize = sizeof m_iconData;
    m_iconData.hWnd = HandleValue(m_hWnd);
    m_iconData.uID = iconId;
    m_iconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_iconData.uCallbackMessage = kCallbackMessage;
    m_iconData.hIcon = HandleValue(icon);
    // The record was zeroed above, so copying one byte less than szTip holds leaves a terminator
    // even after a long tip.
    if (tip)
        std::strncpy(m_iconData.szTip, tip, sizeof m_iconData.szTip - 1);
    m_shown = ::Shell_NotifyIconA(NIM_ADD, &m_iconData);
    return m_shown;
}

BOOL CPymSystemTray::RemoveIcon()
{
    if (!m_shown)
        return FALSE;
    m_shown = FALSE;
    return ::Shell_NotifyIconA(NIM_DELETE, &m_iconData);
}

BOOL CPymSystemTray::SetIcon(HICON icon)
{
    if (!m_shown)
        return FALSE;
    m_iconData.uFlags = NIF_ICON;
    m_iconData.hIcon = HandleValue(icon);
    return ::Shell_NotifyIconA(NIM_MODIFY, &m_iconData);
}

LRESULT CPymSystemTray::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The callback id is 0 until AddIcon fills it, and WM_NULL is 0 too; the first test keeps such
    // a message out.
    if (m_iconData.uCallbackMessage != 0 && message == m_iconData.uCallbackMessage)
        return OnTrayNotification(wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CPymSystemTray::OnTrayNotification(WPARAM id, LPARAM mouseMessage)
{
    if (id != m_iconData.uID)
        return 0;
    if (mouseMessage == WM_LBUTTONDOWN || mouseMessage == WM_LBUTTONDBLCLK || mouseMessage == WM_RBUTTONUP) {
        if (!m_mainWnd)
            m_mainWnd = AfxGetMainWnd();
        if (m_mainWnd && ::IsWindow(m_mainWnd->m_hWnd)) {
            if (m_mainWnd->IsIconic() || !m_mainWnd->IsWindowVisible())
                m_mainWnd->ShowWindow(SW_RESTORE);
            m_mainWnd->SetForegroundWindow();
        }
    }
    return 1;
}

CPymSystemTray& GetSystemTray(int index)
{
    // Built at the first call; every index other than 0 gives the second icon.
    static CPymSystemTray trays[2];
    return trays[index == 0 ? 0 : 1];
}
