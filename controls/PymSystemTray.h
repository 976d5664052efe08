#pragma once
// CPymSystemTray: a notification-area icon. Clicks on it bring the main
// window back: restored when minimised or hidden, then in front. The
// program keeps two for its whole run (GetSystemTray).

#include "platform/frame/Shell.h"
#include "platform/window/Wnd.h"

class CPymSystemTray : public CWnd {
    DECLARE_DYNAMIC(CPymSystemTray)
public:
    // The callback message the icon's clicks come back with.
    static constexpr UINT kCallbackMessage = WM_USER + 0x2F0;

    CPymSystemTray();
    ~CPymSystemTray() override;

    // Puts the icon in the notification area (a hidden window of its own
    // receives the clicks); TRUE when shown.
    BOOL AddIcon(HICON icon, LPCSTR tip, UINT iconId = 1);
    // Takes the icon out again.
    BOOL RemoveIcon();
    // Changes a shown icon; FALSE and nothing changed when not shown.
    BOOL SetIcon(HICON icon);
    BOOL IsShown() const { return m_shown; }
    const NOTIFYICONDATA& GetIconData() const { return m_iconData; }
    // The window the clicks bring back; looked up from the thread when not set.
    void SetMainWindow(CWnd* window) { m_mainWnd = window; }

    virtual LRESULT OnTrayNotification(WPARAM id, LPARAM mouseMessage);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL m_shown = FALSE;
    NOTIFYICONDATA m_iconData{};
    CWnd* m_mainWnd = nullptr;
};

// The program's two icons (0 and 1); the first follows the connection state.
CPymSystemTray& GetSystemTray(int index);
