/*
 * Extends a page's context menu with two popups, after checking in turn that the menu exists, the
 * profile does not forbid it and the view qualifies.
 */
#include "frames/WindowPermission.h"

#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/QKView.h"
#include "platform/controls/Menu.h"
#include "pages/AnalysisUnitTable.h"

namespace {

constexpr UINT kWindowMenu = 26012;
constexpr DWORD kNoWindowMenus = 0x1000000;

bool Forbidden()
{
    const CString profile = GetFolderPath(4) + "LumoStar.ini";
    // The default 0 means that a profile without the key permits the menus.
    return ReadIniIntOr("拆分许可", "不许可", 0, profile) != 0;
}

}  // namespace

BOOL CheckWindowPermission(CMenu* menu, CQKView* view, BOOL force)
{
    if (!menu || !::IsMenu(menu->GetSafeHmenu()))
        return FALSE;
    if (Forbidden())
        return FALSE;
    // Force skips only the view test; the profile's ban above holds for it too.
    if (!force) {
        if (!view || !view->IsSmallView() || view->HasViewStyle(kNoWindowMenus))
            return TRUE;
    }
    menu->AppendMenu(MF_SEPARATOR);
    CMenu loaded;
    if (loaded.LoadMenu(kWindowMenu)) {
        // The loaded menu goes away with this function, so a copy is appended rather than its own
        // popup.
        if (HMENU operations = CopyAsPopup(loaded.GetSubMenu(0)))
            menu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(operations), "窗口操作");
    }
    if (HMENU contents = CopyAsPopup(GetUnitMenu()))
        menu->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(contents), "插入内容");
    return TRUE;
}
