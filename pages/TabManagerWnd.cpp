/*
 * Subclasses the main frame's MDI client window and keeps a strip of page tabs in step with the
 * MDI children. Attach takes over the window and, when restoring, creates the strip, fills it from
 * a work area and starts a one-second timer. MDI create, activate and destroy messages start that
 * timer again, and Refresh then matches windows to tabs by page name or by the window handle kept
 * as item data. Work areas are sections of "WindowTab.ini", while the current one's name is in the
 * program profile. m_bBusy holds Refresh back while frames are being made.
 */
#include "pages/TabManagerWnd.h"

#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "platform/base/File.h"
#include "draw/base/PublicData.h"
#include "platform/base/Profile.h"
#include "platform/base/ShownPath.h"
#include "platform/gdi/DC.h"
#include "pages/PageColors.h"
#include "pages/PageFrameBase.h"
#include "pages/PageSettings.h"
#include "pages/PymCoolTab.h"
#include "pages/QKMultiDocTemplate.h"

namespace {

CTabManagerWnd* g_tabManager = nullptr;

constexpr const char* kWorkAreaSection = "TAB页面分组";
constexpr const char* kStripStyleSection = "页面页签管理项";
constexpr const char* kDynamicSection = "TopTabDynamicItem";
constexpr DWORD kDefaultStripStyle = 0x7000000;
constexpr UINT kRefreshMs = 1000;
constexpr UINT_PTR kRefreshTimerId = 0x7104;

CString PageNameOf(HWND child)
{
    // The permanent lookup creates no temporary wrapper and gives NULL for a window without a CWnd
    // of its own; such a window, or one of another class, goes by its caption.
    auto* frame = DYNAMIC_DOWNCAST(CPageFrameBase, CWnd::FromHandlePermanent(child));
    if (frame)
        return frame->GetPageInfo().m_strName;
    char text[256] = {};
    ::GetWindowTextA(child, text, sizeof(text));
    return text;
}

}  // namespace

CTabManagerWnd* GetTabManager() { return g_tabManager; }
void SetTabManager(CTabManagerWnd* manager) { g_tabManager = manager; }

// Does nothing without a manager, so a TabManagerBusyScope may also be opened before one is set.
void SetTabManagerBusy()
{
    if (g_tabManager)
        g_tabManager->m_bBusy = 1;
}

void ClearTabManagerBusy()
{
    if (g_tabManager)
        g_tabManager->m_bBusy = 0;
}

TabManagerBusyScope::TabManagerBusyScope() { SetTabManagerBusy(); }
TabManagerBusyScope::~TabManagerBusyScope() { ClearTabManagerBusy(); }

std::vector<CString> GetWorkAreaNames()
{
    CStringArray sections;
    // The null section asks for the section names, and each of them is a work area.
    ReadIniSectionKeys(nullptr, sections, GetWindowTabIniPath());
    return std::vector<CString>(sections.begin(), sections.end());
}

CString GetWindowTabIniPath() { return GetFolderPath(FOLDER_SETTING) + "WindowTab.ini"; }

CString GetCurrentWorkArea()
{
    char value[512] = {};
    GetPrivateProfileStringA(kWorkAreaSection, kWorkAreaSection, "", value, sizeof(value), GetProgramProfilePath());
    return value;
}

void SetCurrentWorkArea(LPCSTR name)
{
    WritePrivateProfileStringA(kWorkAreaSection, kWorkAreaSection, name, GetProgramProfilePath());
}

// The page name is both key and value, so saving a page twice rewrites one line and adds no second
// one. LoadWorkArea reads the value.
BOOL SaveWorkAreaPage(const PageInfo* page)
{
    CString area = GetCurrentWorkArea();
    if (!page || area.IsEmpty())
        return FALSE;
    return WritePrivateProfileStringA(area, page->m_strName, page->m_strName, GetWindowTabIniPath());
}

BOOL RemoveWorkAreaPage(LPCSTR name)
{
    CString area = GetCurrentWorkArea();
    // The null check matters: WritePrivateProfileString with a null key deletes the whole section,
    // here the entire work area, while a null value deletes just the one key.
    if (!name || area.IsEmpty())
        return FALSE;
    return WritePrivateProfileStringA(area, name, nullptr, GetWindowTabIniPath());
}

BEGIN_MESSAGE_MAP(CTabManagerWnd, CWnd)
    ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivate)
    ON_MESSAGE(WM_MDICREATE, OnMDICreate)
    ON_MESSAGE(WM_MDIDESTROY, OnMDIDestroy)
    ON_WM_TIMER()
    ON_WM_NCPAINT()
END_MESSAGE_MAP()

CTabManagerWnd::CTabManagerWnd() = default;

CTabManagerWnd::~CTabManagerWnd()
{
    // Harmless after an explicit Detach, which leaves m_pMainFrame null and so makes this call
    // return at once.
    Detach();
    if (g_tabManager == this)
        g_tabManager = nullptr;
}

// A work-area file with bytes but no work area in it is damaged; it stays
// as it is and the page tabs start empty.
void CTabManagerWnd::LogUnreadableWorkAreas()
{
    const CString path = GetWindowTabIniPath();
    CFileStatus status;
    // A missing or zero-length file is the normal state before a work area has been saved, so it
    // is not logged.
    if (!CFile::GetStatus(path, status) || status.m_size == 0)
        return;
    CString line;
    line.Format("工作区文件无法读取:%s", ShownPath(path).GetString());
    WriteErrorLog(MODULE_PROGRAM, "TabManagerWnd", __LINE__, line);
}

BOOL CTabManagerWnd::Attach(CMDIFrameWnd* mainFrame, BOOL restore)
{
    // A manager serves one main frame at a time: a second Attach fails until Detach has cleared
    // m_pMainFrame.
    if (!mainFrame || !::IsWindow(mainFrame->m_hWnd) || m_pMainFrame || !mainFrame->m_hWndMDIClient)
        return FALSE;
    if (!SubclassWindow(mainFrame->m_hWndMDIClient))
        return FALSE;
    m_pMainFrame = mainFrame;
    if (restore) {
        // The strip has to exist first, because LoadWorkArea returns at once without it.
        CreateStrip();
        CString area = GetCurrentWorkArea();
        // Without a stored name the first work area of the file is taken. If there is none either,
        // LoadWorkArea ignores the empty name and the profile entry stays as it was.
        if (area.IsEmpty()) {
            const std::vector<CString> areas = GetWorkAreaNames();
            area = areas.empty() ? CString() : areas.front();
        }
        if (area.IsEmpty())
            LogUnreadableWorkAreas();
        LoadWorkArea(area, FALSE);
        // The layout pass reaches CalcWindowRect, which gives the strip its place above the MDI
        // client.
        m_pMainFrame->RecalcLayout();
        StartRefreshTimer();
    } else {
        m_pMainFrame->RecalcLayout();
    }
    return TRUE;
}

void CTabManagerWnd::Detach()
{
    if (!m_pMainFrame)
        return;
    if (m_nRefreshTimer && ::IsWindow(m_hWnd))
        KillTimer(m_nRefreshTimer);
    m_nRefreshTimer = 0;
    if (m_pStrip) {
        if (::IsWindow(m_pStrip->m_hWnd))
            m_pStrip->DestroyWindow();
        delete m_pStrip;
        m_pStrip = nullptr;
    }
    // The MDI client belongs to the main frame, so it gets its former window procedure back and is
    // not destroyed.
    if (m_hWnd)
        UnsubclassWindow();
    // Laid out after the strip is gone and the subclassing is undone, so that the MDI client takes
    // over the strip's band. m_pMainFrame is needed here and is therefore cleared last.
    if (::IsWindow(m_pMainFrame->m_hWnd))
        m_pMainFrame->RecalcLayout();
    m_pMainFrame = nullptr;
}

BOOL CTabManagerWnd::CreateStrip()
{
    if (m_pStrip)
        return TRUE;
    const CString profile = GetProgramProfilePath();
    DWORD style = GetPrivateProfileIntA(kStripStyleSection, kStripStyleSection, static_cast<int>(kDefaultStripStyle),
                                        profile);
    CString text;
    text.Format("%u", style);
    // Written back even when the default was used, so the setting can be found in the profile;
    // 0x7000000 appears there as 117440512. The bits 0x828000 added below are not stored.
    WritePrivateProfileStringA(kStripStyleSection, kStripStyleSection, text, profile);
    m_pStrip = CreateCoolTab(m_pMainFrame, style | 0x828000);
    if (!m_pStrip)
        return FALSE;
    // The key becomes the tab's text and the value goes into its item record. The item data 0 ties
    // the tab to no window.
    for (const auto& [key, value] : ReadIniSectionPairs(kDynamicSection, profile)) {
        if (value.IsEmpty())
            continue;
        const int index = m_pStrip->InsertItem(TCIF_TEXT | TCIF_PARAM, m_pStrip->GetItemCount(), key, -1, 0, 0x40000000);
        m_pStrip->GetItemRecord(index)->value = value;
    }
    return TRUE;
}

// Takes a band for the strip off the top of the rectangle before the base class sees it. With an
// ideal height of 22 and a top of 100 the strip fills 100 to 126 and the MDI client starts at 126.
void CTabManagerWnd::CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType)
{
    if (m_pStrip && ::IsWindow(m_pStrip->m_hWnd)) {
        const int band = m_pStrip->GetIdealHeight() + 4;
        m_pStrip->MoveWindow(lpClientRect->left, lpClientRect->top, lpClientRect->right - lpClientRect->left, band);
        lpClientRect->top += band;
    }
    CWnd::CalcWindowRect(lpClientRect, nAdjustType);
}

void CTabManagerWnd::AddPageTab(LPCSTR /*key*/, LPCSTR pageName, CWnd* frame, int flags)
{
    if (!m_pMainFrame || !m_pStrip)
        return;
    // Bit 0 of the flags asks for one tab per name; without it a second tab of the same name is
    // added.
    if ((flags & 1) && m_pStrip->FindItem(pageName) >= 0)
        return;
    // The handle as item data is what the MDI handlers search for, and kTabGoesWithWindow makes
    // OnMDIDestroy delete the tab instead of just clearing its handle.
    m_pStrip->InsertItem(TCIF_TEXT | TCIF_PARAM, m_pStrip->GetItemCount(), pageName, -1,
                         reinterpret_cast<LPARAM>(frame ? frame->m_hWnd : nullptr), kTabGoesWithWindow);
}

void CTabManagerWnd::LoadWorkArea(LPCSTR name, BOOL openPages)
{
    if (!m_pMainFrame || !m_pStrip || !name || !*name)
        return;
    m_pStrip->DeleteAllItems();
    PageInfo first;
    bool haveFirst = false;
    for (const auto& [key, value] : ReadIniSectionPairs(name, GetWindowTabIniPath())) {
        PageInfo page;
        // An unreadable page is logged and gets no tab, and the remaining pages are still loaded.
        if (GetPageSettings().ReadPage(value, &page) == 0) {
            CString line;
            line.Format("工作区页面无法打开:%s(%s, %s)", value.GetString(), name, ShownPath(GetWindowTabIniPath()).GetString());
            WriteErrorLog(MODULE_PROGRAM, "TabManagerWnd", __LINE__, line);
            continue;
        }
        // No window is tied to the tab yet; Refresh enters the handle once a shown child has this
        // page name.
        m_pStrip->InsertItem(TCIF_TEXT | TCIF_PARAM, m_pStrip->GetItemCount(), value, -1, 0);
        if (!haveFirst) {
            first = page;
            haveFirst = true;
        }
    }
    if (openPages) {
        // The open frames are closed even when no page of the new area could be read. After that
        // only the first readable page is opened.
        CPageFrameBase::CloseAllFrames();
        if (haveFirst) {
            if (CQKMultiDocTemplate* tmpl = FindTemplateById(first.GetTemplateId())) {
                if (CPageFrameBase* frame = tmpl->OpenPageByName(&first)) {
                    frame->SetPageInfo(&first);
                    frame->RecalcLayout();
                    frame->RequestAllCells();
                }
            }
        }
    }
    SetCurrentWorkArea(name);
}

void CTabManagerWnd::StartRefreshTimer()
{
    // A pending timer is not restarted, so a burst of MDI messages ends in one refresh, counted
    // from the first of them.
    if (m_nRefreshTimer || !::IsWindow(m_hWnd))
        return;
    m_nRefreshTimer = SetTimer(kRefreshTimerId, kRefreshMs, nullptr);
}

LRESULT CTabManagerWnd::OnMDIActivate(WPARAM wParam, LPARAM lParam)
{
    // The former value is restored afterwards, not 0, so a busy scope around the activation stays
    // in force.
    const BYTE busy = m_bBusy;
    m_bBusy = 1;
    LRESULT result = Default();
    if (m_pStrip) {
        for (int i = 0; i < m_pStrip->GetItemCount(); ++i) {
            // wParam is the child being activated. A tab that does not hold its handle yet is not
            // found here and is selected by the next Refresh.
            if (m_pStrip->GetItemData(i) == static_cast<LPARAM>(wParam)) {
                m_pStrip->SetCurSel(i);
                break;
            }
        }
    }
    m_bBusy = busy;
    StartRefreshTimer();
    return result;
}

LRESULT CTabManagerWnd::OnMDICreate(WPARAM, LPARAM)
{
    const BYTE busy = m_bBusy;
    m_bBusy = 1;
    LRESULT result = Default();
    // The result is the new child's handle, 0 on failure. No tab is known to hold that window yet,
    // so the selection is cleared until an activation or Refresh finds one.
    if (result && m_pStrip)
        m_pStrip->SetCurSel(-1);
    m_bBusy = busy;
    StartRefreshTimer();
    return result;
}

LRESULT CTabManagerWnd::OnMDIDestroy(WPARAM wParam, LPARAM)
{
    // Done before the default handling destroys the window, so that no tab found here keeps a dead
    // handle, whose value Windows may give to a later window.
    if (m_pStrip) {
        for (int i = 0; i < m_pStrip->GetItemCount(); ++i) {
            if (m_pStrip->GetItemData(i) != static_cast<LPARAM>(wParam))
                continue;
            CoolTabItem* item = m_pStrip->GetItemRecord(i);
            if (!item || (item->style & kTabGoesWithWindow))
                m_pStrip->DeleteItem(i);
            else
                m_pStrip->SetItemData(i, 0);
            // Stopping at the first match also avoids walking on with indexes shifted by the
            // deletion.
            break;
        }
    }
    LRESULT result = Default();
    StartRefreshTimer();
    return result;
}

void CTabManagerWnd::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kRefreshTimerId) {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    // Windows timers repeat, so this one is killed to fire once. The id must be 0 before
    // StartRefreshTimer is called below, or that call would return without setting a timer.
    KillTimer(nIDEvent);
    m_nRefreshTimer = 0;
    // A refresh due while frames are being made waits for the next second:
    // otherwise the start page, made while the program starts, would keep
    // an unmarked tab until the next page change.
    if (m_bBusy) {
        StartRefreshTimer();
        return;
    }
    Refresh();
}

void CTabManagerWnd::Refresh()
{
    if (m_bBusy || !m_pStrip || !m_pMainFrame)
        return;
    bool changed = false;
    HWND active = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, WM_MDIGETACTIVE, 0, 0));
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const CString name = PageNameOf(child);
        int tab = m_pStrip->FindItem(name);
        // A page renamed under its frame keeps the tab that holds its window.
        if (tab < 0)
            tab = TabOfWindow(child);
        // Refresh adds no tabs: a child without one is passed over.
        if (tab < 0)
            continue;
        if (::IsWindowVisible(child)) {
            // Goes before the uses of tab below, since deleting a tab to its left changes the
            // index, which is passed by reference.
            changed |= DropOtherTabsOf(child, tab);
            if (m_pStrip->GetItemText(tab) != name) {
                m_pStrip->SetItemText(tab, name);
                changed = true;
            }
            if (m_pStrip->GetItemData(tab) == 0) {
                m_pStrip->SetItemData(tab, reinterpret_cast<LPARAM>(child));
                changed = true;
            }
        } else {
            // A hidden child loses its tab whatever the tab's style.
            m_pStrip->DeleteItem(tab);
            changed = true;
        }
    }
    // Every shown page's tab holds its window now.
    const int activeTab = active && ::IsWindowVisible(active) ? TabOfWindow(active) : -1;
    // With no visible active child this is -1, which clears the selection.
    if (activeTab != m_pStrip->GetCurSel()) {
        m_pStrip->SetCurSel(activeTab);
        changed = true;
    }
    // A pass that finds everything in step causes no layout and no repaint.
    if (changed) {
        if (::IsWindow(m_pMainFrame->m_hWnd))
            m_pMainFrame->RecalcLayout();
        m_pStrip->Invalidate();
    }
}

int CTabManagerWnd::TabOfWindow(HWND window) const
{
    for (int i = 0; i < m_pStrip->GetItemCount(); ++i)
        if (m_pStrip->GetItemData(i) == reinterpret_cast<LPARAM>(window))
            return i;
    return -1;
}

// One tab per frame: a tab added under the frame's name before the page
// was named (a new page is made under its kind's name) goes; a work-area
// tab only lets go of the window. `keep` is moved along as tabs go.
bool CTabManagerWnd::DropOtherTabsOf(HWND window, int& keep)
{
    bool dropped = false;
    // Runs backwards so that a deletion does not shift the tabs still to be visited.
    for (int i = m_pStrip->GetItemCount() - 1; i >= 0; --i) {
        if (i == keep || m_pStrip->GetItemData(i) != reinterpret_cast<LPARAM>(window))
            continue;
        const CoolTabItem* item = m_pStrip->GetItemRecord(i);
        if (item && (item->style & kTabGoesWithWindow)) {
            m_pStrip->DeleteItem(i);
            // With keep at 3, deleting tab 1 moves the kept tab to 2.
            if (i < keep)
                --keep;
        } else {
            m_pStrip->SetItemData(i, 0);
        }
        dropped = true;
    }
    return dropped;
}

void CTabManagerWnd::OnNcPaint()
{
    // A 2-pixel frame: a light outer line and the program's frame colour.
    CWindowDC dc(this);
    CRect rect;
    GetWindowRect(&rect);
    // A window DC has its origin at the window's top left corner, so the screen rectangle is moved
    // to 0, 0.
    rect.OffsetRect(-rect.left, -rect.top);
    // A COLORREF stores blue in the highest of its three bytes: this is red 212, green 208, blue
    // 200.
    const COLORREF outer = 0xC8D0D4;
    dc.Draw3dRect(&rect, outer, outer);
    rect.DeflateRect(1, 1);
    const COLORREF inner = PublicColor(PageColorIds::kChartFrame, RGB(128, 0, 0));
    dc.Draw3dRect(&rect, inner, inner);
}
