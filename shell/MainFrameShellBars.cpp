/*
 * Gives the page frames access to the main window's bars through the IShellBars interface. Nearly
 * every method passes its call on to a free function of the same name. InstallShellBars has to run
 * before a page uses the interface.
 */
#include "shell/MainFrameShellBars.h"

#include "draw/base/HotKeyTarget.h"
#include "platform/window/WinApp.h"
#include "shell/DlgToolBarRight.h"
#include "shell/FrameBars.h"
#include "pages/HotKeys.h"
#include "shell/LeftTreeBar.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/OpenPromptThread.h"

CWnd* CMainFrameShellBars::GetLeftTreeBar(BOOL create)
{
    // The leading :: is needed here and in the methods below: without it the name would find the
    // member itself and recurse.
    return ::GetLeftTreeBar(create != FALSE);
}

CWnd* CMainFrameShellBars::ShowLeftTreeBar(int showCommand) { return ::ShowLeftTreeBar(showCommand); }

CWnd* CMainFrameShellBars::GetMainWndData(int id)
{
    CLeftTreeBar* bar = ::GetLeftTreeBar();
    return bar ? bar->GetFolderWindow(id) : nullptr;
}

CControlBar* CMainFrameShellBars::CreateFrameBar(CMapWordToPtr* map, CFrameWnd* frame, CView* pageView, UINT type)
{
    return ::CreateFrameBar(map, frame, pageView, type);
}

CControlBar* CMainFrameShellBars::FindFrameBar(CMapWordToPtr* map, UINT type) { return ::FindFrameBar(map, type); }

CMapWordToPtr* CMainFrameShellBars::OwnerBarMapOf(CWnd* parent) { return ::OwnerBarMapOf(parent); }

void CMainFrameShellBars::RemoveAllFrameBars(CMapWordToPtr* map, BOOL destroy) { ::RemoveAllFrameBars(map, destroy); }

CWnd* CMainFrameShellBars::GetBarView(CControlBar* bar)
{
    // Only right-hand dialog bars host a view; a null bar or one of another class gives nullptr.
    auto* right = dynamic_cast<CDlgToolBarRightBase*>(bar);
    return right ? right->HostedView() : nullptr;
}

void CMainFrameShellBars::ShowPromptText(const CString& text) { ::ShowPromptText(text); }

BOOL CMainFrameShellBars::RebuildMainMenu(int menuResource)
{
    return ::RebuildMainMenu(dynamic_cast<CMainFrame*>(AfxGetMainWnd()), menuResource);
}

void InstallShellBars()
{
    // Static, so the pointer handed over stays valid after this function returns.
    static CMainFrameShellBars bars;
    SetShellBars(&bars);
    SetHotKeyLookup(&HotKeyBoundAction);
}
