#include "frames/FrameMenus.h"

#include <algorithm>

#include "frames/QKChildFrame.h"
#include "platform/controls/Menu.h"
#include "ui/pages/PageInfo.h"
#include "ui/pages/PageSettings.h"

namespace {

// Removes the items of the id range, wherever they are; the position of the
// first one removed, else the given position.
UINT RemoveRange(CMenu* menu, UINT first, UINT last, UINT position)
{
    UINT at = position;
    for (int i = static_cast<int>(menu->GetMenuItemCount()) - 1; i >= 0; --i) {
        const UINT id = menu->GetMenuItemID(i);
        if (id >= first && id <= last) {
            menu->DeleteMenu(static_cast<UINT>(i), MF_BYPOSITION);
            at = static_cast<UINT>(i);
        }
    }
    return std::min(at, menu->GetMenuItemCount());
}

}  // namespace

CString OpenPageItemText(int number, const CString& title, const CString& pageName)
{
    CString text;
    const int dash = title.Find('-');
    if (dash >= 0)
        text.Format("%i、[%s]%s", number, static_cast<const char*>(title.Left(dash)),
                    static_cast<const char*>(title.Mid(dash + 1)));
    else
        text.Format("%i、%s", number, static_cast<const char*>(pageName));
    return text;
}

int FillOpenPagesMenu(CMenu* menu, UINT position, HWND activeFrame)
{
    if (!menu)
        return 0;
    UINT at = RemoveRange(menu, OPEN_PAGES_FIRST_ID, OPEN_PAGES_LAST_ID, position);
    int count = 0;
    for (CPageFrameBase* frame : CPageFrameBase::Frames()) {
        if (!frame || !::IsWindow(frame->m_hWnd) || frame->GetPageInfo().m_strName.IsEmpty())
            continue;
        const UINT id = OPEN_PAGES_FIRST_ID + static_cast<UINT>(count);
        if (id > OPEN_PAGES_LAST_ID)
            break;
        // The frame keeps its caption to itself: its title is the frame's own.
        const CString title = frame->GetTitle();
        const UINT check = frame->m_hWnd == activeFrame ? MF_CHECKED : MF_UNCHECKED;
        ++count;
        menu->InsertMenu(at++, MF_BYPOSITION | MF_STRING | check, id,
                         OpenPageItemText(count, title, frame->GetPageInfo().m_strName));
    }
    return count;
}

int FillPageMenu(CMenu* menu, UINT position, const std::vector<PageInfo>& pages)
{
    if (!menu)
        return 0;
    UINT at = RemoveRange(menu, PAGE_MENU_FIRST_ID, PAGE_MENU_LAST_ID, position);
    int count = 0;
    for (const PageInfo& page : pages) {
        if (!page.m_nShowInMainMenu || page.m_strName.IsEmpty())
            continue;
        const UINT id = PAGE_MENU_FIRST_ID + static_cast<UINT>(count);
        if (id > PAGE_MENU_LAST_ID)
            break;
        ++count;
        CString text;
        text.Format("%i、%s\t%s", count, static_cast<const char*>(page.m_strName),
                    static_cast<const char*>(page.m_strHotKey));
        menu->InsertMenu(at++, MF_BYPOSITION | MF_STRING, id, text);
    }
    return count;
}

std::vector<PageInfo> ReadMainMenuPages()
{
    CStringArray names;
    GetPageSettings().GetSectionNames(names);
    std::vector<PageInfo> pages;
    for (int i = 0; i < names.GetSize(); ++i) {
        PageInfo page;
        if (GetPageSettings().ReadPage(names[i], &page) != 0)
            pages.push_back(page);
    }
    return pages;
}
