/*
 * Fits the main menu and the market table to the markets present and to the filter file.
 * RebuildMainMenu loads a class's menu, drops the entries of classes without markets, then calls
 * ApplyMenuFilter, which removes the listed entries and goes on to FilterMarketMenus; that one
 * changes the market data, not the menu. The load has to come first, as the removals work on the
 * menu then in place. The CMainFrame handlers at the end pass menu updates on to the code that
 * builds the single popups.
 */
#include "shell/MainMenu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "platform/base/Array.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/WinMenu.h"
#include "platform/window/WinApp.h"
#include "platform/controls/Menu.h"
#include "platform/window/CmdTarget.h"
#include "shell/ExternalProgramMenu.h"
#include "shell/InfoTreeMenu.h"
#include "shell/MainFrame.h"
#include "shell/SchemeMenu.h"

namespace {
constexpr int kMenuTextLength = 1024;

bool FilterFileExists(const CString& path)
{
    return GetFileAttributesA(path.GetString()) != INVALID_FILE_ATTRIBUTES;
}

// The hexadecimal sub-market types of a "市场菜单" value.
std::vector<uint16_t> KeptTypes(std::string_view list)
{
    // Items that do not start with a hex number are skipped: strtoul leaves `end` at the start,
    // and the 0 it returns would otherwise count as a type. "1001,,1002" gives 0x1001 and 0x1002.
    std::vector<uint16_t> kept;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string item(list.substr(0, comma));
        char* end = nullptr;
        const unsigned long value = std::strtoul(item.c_str(), &end, 16);
        if (end != item.c_str())
            kept.push_back(static_cast<uint16_t>(value));
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return kept;
}

// Blanks both copies of the name but leaves the slot, its type and the count in place, so the
// other slots keep their indexes and a second filter run still matches the type.
void HideSubMarket(MarketInfo& info, int slot)
{
    std::memset(info.m_subMarkets[slot].m_szName, 0, sizeof info.m_subMarkets[slot].m_szName);
    std::memset(info.m_szSubNames[slot], 0, sizeof info.m_szSubNames[slot]);
    info.m_subMarkets[slot].m_nFirstIndex = 0;
}

void FilterMarket(uint16_t type, const std::vector<uint16_t>& kept)
{
    CMarketData* market = GetMarketInfoByType(type);
    if (!market)
        return;
    // A low hex digit of 0 means the whole market: 0x1000 checks all used slots, while 0x1001
    // checks just those of type 0x1001. A checked slot is hidden when its type is not in `kept`,
    // so an empty list for 0x1000 hides them all.
    const bool whole = (type & 0xF) == 0;
    const int used = std::clamp<int>(market->m_nSubMarkets, 0, MAX_SUB_MARKETS);
    for (int slot = 0; slot < used; ++slot) {
        const uint16_t subType = market->m_subMarkets[slot].m_wType;
        if (!whole && subType != type)
            continue;
        if (std::find(kept.begin(), kept.end(), subType) == kept.end())
            HideSubMarket(*market, slot);
    }
    if (whole)
        market->ClearStockKeys();
}

// Entries of the first popup that lead to markets of a class.
struct ClassEntries {
    uint16_t marketClass;
    std::vector<const char*> texts;
};

// The texts must match the menu's wording apart from case and surrounding blanks, or
// RemoveMenuItemByText finds nothing and the entry stays.
const ClassEntries kClassEntries[] = {
    {0x4000, {"国内期货", "股指期货"}},
    {0x1000, {"沪深排名"}},
    {0x5000, {"国际市场"}},
    {0x8000, {"外汇市场"}},
    {0x2000, {"香港股市", "港股综合排名"}},
};

}  // namespace

CString FilterMenuPath() { return GetFolderPath(FOLDER_SETTING) + "FilterMenu.cfg"; }

BOOL RemoveMenuItemByText(const char* text, int position, HMENU menu)
{
    if (!menu) {
        CWnd* main = AfxGetMainWnd();
        menu = main ? ::GetMenu(main->m_hWnd) : nullptr;
    }
    if (!menu || !text || position < 0 || position >= ::GetMenuItemCount(menu))
        return FALSE;
    HMENU popup = ::GetSubMenu(menu, position);
    if (!popup)
        return FALSE;
    // Reading the count once is enough because the method returns right after the first deletion;
    // a second item with the same text stays.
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
    if (!FilterFileExists(path))
        return;
    CStringArray keys;
    ReadIniSectionKeys("主菜单", keys, path.GetString());
    HMENU menu = frame ? ::GetMenu(frame->m_hWnd) : nullptr;
    for (int i = 0; i < keys.GetSize(); ++i) {
        // Deleting inside a popup does not shift the top-level popups, so the file's positions
        // hold whatever the order of the keys. The default -1 is refused by RemoveMenuItemByText.
        const int position = ReadIniIntOr("主菜单", keys[i].GetString(), -1, path.GetString());
        RemoveMenuItemByText(keys[i].GetString(), position, menu);
    }
    FilterMarketMenus();
    if (frame && frame->MenuBar().GetSafeHwnd())
        frame->MenuBar().UpdateMenuBar();
}

void FilterMarketMenus()
{
    const CString path = FilterMenuPath();
    if (!FilterFileExists(path))
        return;
    for (const auto& [key, value] : ReadIniSectionPairs("市场菜单", path.GetString())) {
        char* end = nullptr;
        const unsigned long type = std::strtoul(key.GetString(), &end, 16);
        // A key that is no hex number is passed over, and so is one whose low 16 bits are 0, such
        // as "10000".
        if (end == key.GetString() || (type & 0xFFFF) == 0)
            continue;
        FilterMarket(static_cast<uint16_t>(type), KeptTypes(value.GetString()));
    }
}

BOOL RebuildMainMenu(CMainFrame* frame, int menuResource)
{
    if (!frame || menuResource == -1)
        return FALSE;
    CExtMenuControlBar& bar = frame->MenuBar();
    if (!bar.GetSafeHwnd())
        return FALSE;
    // Not every market class has a menu of its own: the frame's menu serves.
    if (!bar.LoadMenuBar(static_cast<UINT>(menuResource)) && !bar.LoadMenuBar(IDR_MAINFRAME))
        return FALSE;
    HMENU menu = ::GetMenu(frame->m_hWnd);
    for (const ClassEntries& entries : kClassEntries) {
        CPtrArray markets;
        if (CollectMarkets(entries.marketClass, &markets) > 0)
            continue;
        for (const char* text : entries.texts)
            RemoveMenuItemByText(text, 0, menu);
    }
    ApplyMenuFilter(frame);
    // ApplyMenuFilter returns early without a filter file, so the bar is updated here too, for the
    // class entries removed above.
    bar.UpdateMenuBar();
    return TRUE;
}

// Deleting by command finds the entry wherever it stands, and a deletion that finds nothing does
// no harm. Deleting before inserting keeps repeated calls from piling up copies.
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

void CMainFrame::OnUpdateSchemeList(CCmdUI* pCmdUI)
{
    if (pCmdUI)
        BuildSchemeMenu(pCmdUI, pCmdUI->m_nID);
}

void CMainFrame::OnUpdateSchemeEntry(CCmdUI* pCmdUI) { UpdateSchemeEntry(pCmdUI); }

void CMainFrame::OnSchemeEntry(UINT nID) { ChooseMenuScheme(nID); }

void CMainFrame::OnUpdateServiceNotice(CCmdUI* pCmdUI)
{
    // m_pMenu is null when the update is for a control such as a tool-bar button; there is no
    // popup to change then.
    if (pCmdUI && pCmdUI->m_pMenu) {
        ResetServiceNoticeEntry(pCmdUI->m_pMenu->GetSafeHmenu());
        pCmdUI->m_bEnableChanged = TRUE;  // the entry moved: grey nothing in its old place
    }
}
