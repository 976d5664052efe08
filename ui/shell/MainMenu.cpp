/*
 * Trims the main menu by the filter file, puts back the notice entry and forwards the frame's
 * menu-update handlers to the functions that build each menu. ApplyMenuFilter hands each key of
 * the section with its number to RemoveMenuItemByText, which deletes at most one item a call, and
 * finally asks the frame's menu bar window to update itself.
 */
#include "ui/shell/MainMenu.h"

#include <cstdlib>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/Array.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/WinMenu.h"
#include "platform/window/WinApp.h"
#include "platform/controls/Menu.h"
#include "platform/window/CmdTarget.h"
#include "ui/shell/ExternalProgramMenu.h"
#include "ui/shell/InfoTreeMenu.h"
#include "ui/shell/MainFrame.h"

namespace {
constexpr int kMenuTextLength = 1024;
}

CString FilterMenuPath() { return GetFolderPath(FOLDER_SETTING) + "FilterMenu.cfg"; }

BOOL RemoveMenuItemByText(const char* text, int position, HMENU menu)
{
    if (!menu) {
        CWnd* main = AfxGetMainWnd();
        menu = main ? ::GetMenu(main->m_hWnd) : nullptr;
    }
    // This also turns away -1, the default ApplyMenuFilter uses for an entry whose position it
    // can't read.
    if (!menu || !text || position < 0 || position >= ::GetMenuItemCount(menu))
        return FALSE;
    HMENU popup = ::GetSubMenu(menu, position);
    if (!popup)
        return FALSE;
    // The count is taken only once; that holds because the loop ends at the first deletion.
    for (int i = 0, n = ::GetMenuItemCount(popup); i < n; ++i) {
        char buffer[kMenuTextLength] = {};
        ::GetMenuStringA(popup, static_cast<UINT>(i), buffer, kMenuTextLength, MF_BYPOSITION);
        CString itemText(buffer);
        itemText.Trim();
        if (itemText.CompareNoCase(text) == 0) {
            ::DeleteMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
            return TRUE;
        }
    }
    return FALSE;
}

void ApplyMenuFilter(CMainFrame* frame)
{
    const CString path = FilterMenuPath();
    if (GetFileAttributesA(path.GetString()) == INVALID_FILE_ATTRIBUTES)
        return;
    CStringArray keys;
    ReadIniSectionKeys("主菜单", keys, path.GetString());
    HMENU menu = frame ? ::GetMenu(frame->m_hWnd) : nullptr;
    // Items go from inside the popups, so the top-level positions the file gives stay valid
    // through the whole loop.
    for (int i = 0; i < keys.GetSize(); ++i) {
        const int position = ReadIniIntOr("主菜单", keys[i].GetString(), -1, path.GetString());
        RemoveMenuItemByText(keys[i].GetString(), position, menu);
    }
    if (frame && frame->MenuBar().GetSafeHwnd())
        frame->MenuBar().UpdateMenuBar();
}

void ResetServiceNoticeEntry(HMENU popup)
{
    if (!popup)
        return;
    ::DeleteMenu(popup, ID_SERVICE_NOTICE, MF_BYCOMMAND);
    ::InsertMenuA(popup, 0, MF_BYPOSITION | MF_STRING, ID_SERVICE_NOTICE, "请登陆!用户功能限制");
}

void CMainFrame::OnUpdateInfoMenu(CCmdUI* pCmdUI) { UpdateInfoTreeMenu(pCmdUI); }

void CMainFrame::OnUpdateMainMenuAdditions(CCmdUI* pCmdUI) { UpdateMainMenuAdditions(pCmdUI); }

void CMainFrame::OnUpdateExternalPrograms(CCmdUI* pCmdUI) { UpdateExternalProgramsMenu(pCmdUI); }

void CMainFrame::OnUpdateServiceNotice(CCmdUI* pCmdUI)
{
    // A command update may come from something other than a menu, and then carries no m_pMenu.
    if (pCmdUI && pCmdUI->m_pMenu)
        ResetServiceNoticeEntry(pCmdUI->m_pMenu->GetSafeHmenu());
}
