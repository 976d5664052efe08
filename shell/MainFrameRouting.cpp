// The main window is the address outside programs, the transport, the
// formula library and the program's own windows use; the page frames do the
// work. This file passes messages, commands and keys on to the active page.

#include <cstdio>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "platform/base/Time.h"
#include "platform/base/Com.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/ShellFolder.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "platform/frame/ExtPopupMenuWnd.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/frame/Shell.h"
#include "platform/frame/View.h"
#include "platform/window/WinThread.h"
#include "platform/window/WinApp.h"
#include "frames/ChildFrame.h"
#include "shell/MainFrame.h"

namespace {

constexpr UINT kVirtualKeyF10 = 121;
constexpr UINT kVirtualKeyF11 = 122;
constexpr UINT kVirtualKeyBack = 8;
constexpr UINT kVirtualKeyReturn = 13;

// The high bit means the key is down, as of the message being handled rather than at this very
// instant.
bool KeyDown(int virtualKey) { return (::GetKeyState(virtualKey) & 0x8000) != 0; }

// The forwarding rule: the same message to the active page frame; 0 when
// there is none or the frame found is the main frame itself.
LRESULT ForwardToActivePage(CMainFrame* frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Sent, not posted, so the page's answer can be returned. The test against the frame matters:
    // the main frame's handlers call this function, and sending to itself would recurse without
    // end.
    CFrameWnd* page = GetActiveChildFrame(frame);
    if (!page || page == frame)
        return 0;
    return page->SendMessage(message, wParam, lParam);
}

// Packs the local date as year, month, day in decimal, so 5 March 2024 becomes 20240305 and
// comparing two such numbers compares the dates.
int TodayDate()
{
    const CTime now = CTime::GetCurrentTime();
    return now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
}

}  // namespace

// A null frame stands for the program's main window. The result is nullptr if that is not a
// CMainFrame, so callers must test it.
CFrameWnd* GetActiveChildFrame(CMainFrame* frame)
{
    if (!frame)
        frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    return frame ? GetActiveChildFrameOf(frame) : nullptr;
}

// Skips a show or hide that the window's visibility already satisfies; other commands, such as
// SW_MAXIMIZE, are passed on each time. Returns the command, or 0 for a null window.
int ShowWindowIfNeeded(CWnd* wnd, int showCommand)
{
    if (!wnd)
        return 0;
    const bool visible = wnd->IsWindowVisible();
    if ((showCommand == SW_HIDE && visible) || (showCommand == SW_SHOW && !visible) ||
        (showCommand != SW_HIDE && showCommand != SW_SHOW))
        wnd->ShowWindow(showCommand);
    return showCommand;
}

// The outside program packs the code's digits as hexadecimal: 0x600000 becomes "600000" and 0x1
// becomes "000001". The mask keeps the low 32 bits, so the text fits the buffer easily.
CString OutsideStockCodeText(WPARAM wParam)
{
    char text[32];
    std::snprintf(text, sizeof text, "%06lX", static_cast<unsigned long>(wParam & 0xFFFFFFFFu));
    return CString(text);
}

BOOL UpdateReminderAllowsForward(int reminderDate, int today)
{
    return reminderDate == 0 || reminderDate == -1 || reminderDate > today;
}

// Narrows the base class's answer: a child whose window is gone, or one that is pseudo-inactive
// and also hidden, counts as no active page. The maximized flag is then reset, since the base call
// may have set it for the rejected child.
CMDIChildWnd* CMainFrame::MDIGetActive(BOOL* pbMaximized) const
{
    CMDIChildWnd* child = CMDIFrameWnd::MDIGetActive(pbMaximized);
    if (child && ::IsWindow(child->m_hWnd) && (!child->m_bPseudoInactive || child->IsWindowVisible()))
        return child;
    if (pbMaximized)
        *pbMaximized = FALSE;
    return nullptr;
}

// Never null: without an active page the main frame itself is returned, so a caller that wants a
// page has to compare.
CFrameWnd* CMainFrame::GetActiveFrame()
{
    if (CMDIChildWnd* child = MDIGetActive())
        return child;
    return this;
}

// The order decides who gets a key: program close, the page's F10 and F11, the menu bar, the base
// class, the active page, the three-modifier keys, this frame's accelerators and last the MDI
// keys. TRUE means the message is used up and is not dispatched.
BOOL CMainFrame::PreTranslateMessage(MSG* pMsg)
{
    // Alt+F4 closes the program as the system menu's close does (asking
    // first), whichever window has the focus: the pages take every other
    // system key as a plain key, and F4 alone is a page key.
    if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam == VK_F4 && (pMsg->lParam & (1 << 29)) &&
        !KeyDown(VK_CONTROL)) {
        SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    // F10 and F11 belong to the page (F10 is its stock's information), even
    // though F10 arrives as a system key that would open the menu bar.
    if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) &&
        (pMsg->wParam == kVirtualKeyF10 || pMsg->wParam == kVirtualKeyF11) && !KeyDown(VK_CONTROL) &&
        !KeyDown(VK_MENU)) {
        // The view receives WM_KEYDOWN even when the key came as WM_SYSKEYDOWN. The key is used up
        // even without a page or view; otherwise F10 would reach the default handling and enter
        // the menu bar.
        if (CMDIChildWnd* active = MDIGetActive()) {
            if (CView* view = active->GetActiveView())
                view->SendMessage(WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
        }
        return TRUE;
    }
    // Asked before the page, so the menu bar's own keys win over the page's.
    if (m_menuBar.GetSafeHwnd() && m_menuBar.TranslateMainFrameMessage(pMsg))
        return TRUE;
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    CMDIChildWnd* child = MDIGetActive();
    if (child && child->PreTranslateMessage(pMsg))
        return TRUE;
    // Everything below deals with keys, so other messages leave here for normal dispatch.
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return FALSE;
    const bool allThree = KeyDown(VK_CONTROL) && KeyDown(VK_MENU) && KeyDown(VK_SHIFT);
    if (allThree && pMsg->wParam == kVirtualKeyReturn) {
        if (auto* page = dynamic_cast<CQKChildFrame*>(child))
            page->TogglePageSettingsMode();
        return TRUE;
    }
    // Used up without any action, so neither the accelerators nor the focused window see this
    // combination.
    if (allThree && pMsg->wParam == kVirtualKeyBack)
        return TRUE;
    if (m_hAccelTable && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg))
        return TRUE;
    // With an active view the key goes on to the focused window, and the MDI shortcuts such as
    // Ctrl+F6 are not tried.
    if (GetActiveView())
        return FALSE;
    if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) && m_hWndMDIClient &&
        ::TranslateMDISysAccel(m_hWndMDIClient, pMsg))
        return TRUE;
    return FALSE;
}

// The active page has the first say, and a nonzero answer ends the matter. The call then goes to
// CFrameWnd, past the MDI frame class, whose own handler would offer the command to the active
// child again.
BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CMDIChildWnd* child = MDIGetActive()) {
        if (child->SendMessage(WM_COMMAND, wParam, lParam))
            return TRUE;
    }
    if (CFrameWnd::OnCommand(wParam, lParam))
        return TRUE;
    // Ids from 0xF000 to 0xFFFF that come from no control are left to the default window
    // procedure: 0xF120 passes the mask test, 0x1234 does not.
    if (lParam == 0 && (LOWORD(wParam) & 0xF000) == 0xF000) {
        DefWindowProc(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

LRESULT CMainFrame::OnPymCommData(WPARAM wParam, LPARAM lParam)
{
    return ForwardToActivePage(this, RWM_PYM_COMM_DATA, wParam, lParam);
}

// The page's answer is dropped and the sender always gets 0, unlike in the handlers that return
// what the page said.
LRESULT CMainFrame::OnPymWindowDataExchange(WPARAM wParam, LPARAM lParam)
{
    ForwardToActivePage(this, RWM_PYM_WINDOW_DATA_EXCHANGE, wParam, lParam);
    return 0;
}

// The block is returned as an address inside the public data. The caller does not own it, and the
// address means something only within this process.
LRESULT CMainFrame::OnCompileData(WPARAM wParam, LPARAM lParam)
{
    // wParam 0 asks for the host-link block of the public data.
    if (wParam == 0)
        return reinterpret_cast<LRESULT>(&GetPublicData()->GetHostLinks());
    return ForwardToActivePage(this, RWM_COMPILE_DATA, wParam, lParam);
}

LRESULT CMainFrame::OnCompileUpdateData(WPARAM wParam, LPARAM lParam)
{
    // The handles are collected first because a receiver may create or destroy frames, which would
    // change the linked list during the walk. For the same reason each handle is tested again
    // before sending.
    std::vector<HWND> targets;
    for (CFrameWnd* frame = AfxGetModuleThreadState()->m_frameList.GetHead(); frame; frame = frame->m_pNextFrameWnd)
        if (frame != this && ::IsWindow(frame->m_hWnd))
            targets.push_back(frame->m_hWnd);
    // The frame list is kept newest first; the broadcast goes in creation order.
    LRESULT result = 0;
    // The result is that of the last frame reached, the newest one, or 0 without any frame. The
    // main frame was left out above, as sending to it would enter this handler again.
    for (auto it = targets.rbegin(); it != targets.rend(); ++it)
        if (::IsWindow(*it))
            result = ::SendMessageA(*it, RWM_COMPILE_UPDATE_DATA, wParam, lParam);
    return result;
}

LRESULT CMainFrame::OnCompileDragData(WPARAM wParam, LPARAM lParam)
{
    return ForwardToActivePage(this, RWM_COMPILE_DRAG_DATA, wParam, lParam);
}

LRESULT CMainFrame::OnDownloadMessage(WPARAM wParam, LPARAM lParam)
{
    return ForwardToActivePage(this, RWM_DOWNLOAD_QK_MESSAGE, wParam, lParam);
}

LRESULT CMainFrame::OnGetPymMain(WPARAM wParam, LPARAM lParam)
{
    return ForwardToActivePage(this, RWM_PYM_GET_PYMMAIN, wParam, lParam);
}

LRESULT CMainFrame::OnMenuSelectMsg(WPARAM wParam, LPARAM lParam)
{
    return ForwardToActivePage(this, RWM_QK_MENU_SELECT_MSG, wParam, lParam);
}

LRESULT CMainFrame::OnDownloadOtherMsg(WPARAM wParam, LPARAM lParam)
{
    ForwardToActivePage(this, RWM_PYM_DOWNLOADDATA_OTHER_MSG, wParam, lParam);
    return 0;
}

LRESULT CMainFrame::OnInformationRequest(WPARAM wParam, LPARAM lParam)
{
    ForwardToActivePage(this, RWM_PYM_ZIXUN_DATA_REQUEST, wParam, lParam);
    return 0;
}

LRESULT CMainFrame::OnForwardAllMenu(WPARAM wParam, LPARAM lParam)
{
    return ForwardToActivePage(this, RWM_PYM_ALL_MENU_MSG, wParam, lParam);
}

LRESULT CMainFrame::OnDownloadDataMsg(WPARAM wParam, LPARAM lParam)
{
    const CString updateIni = GetFolderPath(FOLDER_SETTING) + "update.ini";
    // Read afresh for each message, so a changed setting counts at once. A missing entry gives 0,
    // which lets the message through.
    const int reminder = ReadIniIntOr("更新设置", "下次更新提示时间", 0, updateIni.GetString());
    if (!UpdateReminderAllowsForward(reminder, TodayDate()))
        return 0;
    return ForwardToActivePage(this, RWM_PYM_DOWNLOADDATA_MSG, wParam, lParam);
}

LRESULT CMainFrame::OnOutsideShowStock(WPARAM wParam, LPARAM)
{
    CFrameWnd* page = GetActiveChildFrame(this);
    if (!page)
        return 0;
    // The record lives on this stack frame, so the page may use its address only during the call.
    // If the code finds no stock, the cleared record is still sent.
    DragDataRecord record{};
    record.Clear();
    if (CStockInfo* stock = FindStock(OutsideStockCodeText(wParam).GetString(), 0, 1, TRUE))
        record.SetStock(&stock->m_code);
    tidemark::window::SendPayload<drag::SelectStock>(page->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
    return 0;
}

void CMainFrame::OnHelpTopics()
{
    const CString help = GetFolderPath(FOLDER_SETTING) + "HELP.CHM";
    ::ShellExecuteA(m_hWnd, "open", help.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CMainFrame::OnContextHelp()
{
    ForwardToActivePage(this, WM_COMMAND, 57669, 0);
}

// Shows the menu and returns the chosen command id, or 0 for a dismissed menu, a bad argument or a
// failure. The menu's ids must therefore be nonzero. The caller keeps ownership of the menu.
UINT TrackOwnerDrawPopupMenu(CWnd* owner, CMenu* menu, int x, int y, UINT flags)
{
    if (!owner || !menu || !::IsWindow(owner->m_hWnd))
        return 0;
    CExtPopupMenuWnd popup;
    if (!popup.UpdateFromMenu(owner->m_hWnd, menu, ::GetSubMenu(menu->m_hMenu, 0) != nullptr))
        return 0;
    // The commands are answered to the caller, which has no handlers for
    // them: a frame owner must not grey them out while the menu opens.
    auto* frame = dynamic_cast<CFrameWnd*>(owner);
    const BOOL autoEnable = frame ? frame->m_bAutoMenuEnable : FALSE;
    if (frame)
        frame->m_bAutoMenuEnable = FALSE;
    UINT chosen = 0;
    const BOOL tracked = popup.TrackPopupMenu(flags, x, y, nullptr, &chosen);
    // The owner may have been destroyed while the menu was open, so the saved setting is put back
    // only if its window still exists.
    if (frame && ::IsWindow(frame->m_hWnd))
        frame->m_bAutoMenuEnable = autoEnable;
    return tracked ? chosen : 0;
}

// Borrows the screen's DC when none is given and releases only that one; a DC passed in stays the
// caller's. 8 bits per pixel count as low colour, 16 or 32 do not, and neither does a query that
// yields 0.
BOOL IsLowColorDisplay(HDC dc)
{
    HDC screen = dc ? nullptr : ::GetDC(::GetDesktopWindow());
    const int bits = ::GetDeviceCaps(dc ? dc : screen, BITSPIXEL);
    if (screen)
        ::ReleaseDC(::GetDesktopWindow(), screen);
    return bits >= 1 && bits <= 8;
}

CString BrowseForFolderPath(const char* title, UINT flags)
{
    char name[MAX_PATH] = {};
    BROWSEINFOA info{};
    CWnd* main = AfxGetMainWnd();
    info.hwndOwner = main ? main->m_hWnd : nullptr;
    info.pszDisplayName = name;
    info.lpszTitle = title;
    info.ulFlags = flags;
    LPITEMIDLIST chosen = ::SHBrowseForFolderA(&info);
    if (!chosen)
        return {};
    char path[MAX_PATH] = {};
    // The shell's item list belongs to this function, so it is freed before the result is judged,
    // on both paths. Folders without a file-system path, such as virtual ones, fail here and give
    // an empty string.
    const BOOL read = ::SHGetPathFromIDListA(chosen, path);
    ::CoTaskMemFree(chosen);
    if (!read || !path[0])
        return {};
    CString folder(path);
    if (folder.Right(1) != "\\" && folder.Right(1) != "/")
        folder += "\\";
    return folder;
}
