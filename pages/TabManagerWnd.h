#pragma once
// The page-tab manager: the strip of page tabs above the MDI area. It
// subclasses the main frame's MDI client to keep the tabs in step with the
// page frames, reserves the strip's band at the top of the MDI area, and
// loads work areas (named lists of pages in "WindowTab.ini").

#include <vector>

#include "platform/frame/Frame.h"
#include "platform/window/Window.h"

class CPymCoolTab;
class PageInfo;

class CTabManagerWnd : public CWnd {
public:
    CTabManagerWnd();
    ~CTabManagerWnd() override;

    BOOL Attach(CMDIFrameWnd* mainFrame, BOOL restore);
    void Detach();
    // Appends a tab; with flag bit 1 nothing is added when a tab of that
    // text exists.
    void AddPageTab(LPCSTR key, LPCSTR pageName, CWnd* frame, int flags);
    // Shows the work area's pages as tabs; with openPages every page frame
    // closes and the work area's first page opens.
    void LoadWorkArea(LPCSTR name, BOOL openPages);
    void StartRefreshTimer();
    // The timed refresh: links frames to tabs, drops tabs of hidden frames,
    // selects the active frame's tab.
    void Refresh();

    CPymCoolTab* GetStrip() const { return m_pStrip; }
    CMDIFrameWnd* GetMainFrame() const { return m_pMainFrame; }
    BYTE m_bBusy = 0;

    void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = 0) override;

protected:
    BOOL CreateStrip();
    void LogUnreadableWorkAreas();
    int TabOfWindow(HWND window) const;
    bool DropOtherTabsOf(HWND window, int& keep);

    afx_msg LRESULT OnMDIActivate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMDICreate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMDIDestroy(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnNcPaint();
    DECLARE_MESSAGE_MAP()

    CPymCoolTab* m_pStrip = nullptr;
    CMDIFrameWnd* m_pMainFrame = nullptr;
    UINT_PTR m_nRefreshTimer = 0;
};

// The program-wide page-tab manager (set by the main frame), or NULL.
CTabManagerWnd* GetTabManager();
void SetTabManager(CTabManagerWnd* manager);

// Holds the page-tab manager's busy flag while frames are made or switched.
class TabManagerBusyScope {
public:
    TabManagerBusyScope();
    ~TabManagerBusyScope();
    TabManagerBusyScope(const TabManagerBusyScope&) = delete;
    TabManagerBusyScope& operator=(const TabManagerBusyScope&) = delete;
};
void SetTabManagerBusy();
void ClearTabManagerBusy();

// "WindowTab.ini" in the settings folder.
CString GetWindowTabIniPath();
// The current work area of the program profile ("TAB页面分组").
CString GetCurrentWorkArea();
void SetCurrentWorkArea(LPCSTR name);
// The work areas in file order: the sections of "WindowTab.ini".
std::vector<CString> GetWorkAreaNames();

// The style mark of a tab added for an opened page (not one the current work
// area keeps): the tab goes when its page frame goes.
constexpr DWORD kTabGoesWithWindow = 0x4;

// Adds the page to / removes it from the current work area; nothing
// without one.
BOOL SaveWorkAreaPage(const PageInfo* page);
BOOL RemoveWorkAreaPage(LPCSTR name);
