/*
 * Fills the main menu's popups from the market data, the open page frames, the page settings and
 * the files of a folder. The market popups are rebuilt through UpdateMarketMenu, which picks a
 * builder by item id and then moves the menu walker past the new items. The page popups replace
 * only the items of their own id range, so neighbouring items stay. An item's id is its only link
 * to what it stands for, so the order and the skipping of entries here decide what a command id
 * means.
 */
#include "frames/FrameMenus.h"

#include <algorithm>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockCode.h"
#include "draw/base/PublicData.h"
#include "frames/QKChildFrame.h"
#include "platform/base/Array.h"
#include "platform/window/CmdTarget.h"
#include "pages/ReportTabMenus.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/Menu.h"
#include "pages/PageInfo.h"
#include "pages/PageSettings.h"

namespace {

// Removes the items of the id range, wherever they are; the position of the
// first one removed, else the given position.
UINT RemoveRange(CMenu* menu, UINT first, UINT last, UINT position)
{
    // Walking from the end keeps the positions still to be visited valid after a deletion. The
    // last assignment is then the lowest position: with matches at 2, 3 and 5 the result is 2.
    UINT at = position;
    for (int i = static_cast<int>(menu->GetMenuItemCount()) - 1; i >= 0; --i) {
        const UINT id = menu->GetMenuItemID(i);
        if (id >= first && id <= last) {
            menu->DeleteMenu(static_cast<UINT>(i), MF_BYPOSITION);
            at = static_cast<UINT>(i);
        }
    }
    // Deletions may have left the given position past the end; it then becomes the end.
    return std::min(at, menu->GetMenuItemCount());
}

void DeleteAll(CMenu* menu)
{
    while (menu->GetMenuItemCount() > 0)
        menu->DeleteMenu(0, MF_BYPOSITION);
}

CString SubMarketName(const CMarketData& market, int slot)
{
    // Trimmed so that a name of blanks counts as empty for the callers, which skip it.
    CString name(market.GetSubMarketDisplayName(slot).c_str());
    name.Trim();
    return name;
}

// Shenzhen's index sub-markets: a non-zero second nibble and a low nibble 0 or E.
bool IsShenzhenIndexType(uint16_t type)
{
    // For example 0x120E passes with second nibble 2 and low nibble E, while 0x1201 fails on its
    // low nibble and 0x1000 on its second.
    return type >= 0x1000 && type <= 0x1FFF && (type & 0x0F00) != 0 && ((type & 0xF) == 0 || (type & 0xF) == 0xE);
}

// Appends the qualifying sub-markets of the market; the number appended.
template <typename Keep>
int AppendSubMarkets(CMenu* menu, const CMarketData* market, Keep keep)
{
    if (!market)
        return 0;
    int added = 0;
    // The count comes with the market data, so it is held to the size of the slot array before it
    // is used as an index limit.
    const int count = std::clamp<int>(market->m_nSubMarkets, 0, MAX_SUB_MARKETS);
    for (int i = 0; i < count; ++i) {
        const SubMarketInfo& sub = market->m_subMarkets[i];
        const CString name = SubMarketName(*market, i);
        if (name.IsEmpty() || sub.m_nStockCount <= 0 || !keep(sub.m_wType))
            continue;
        const int command = CPublicData::LookupMarketType(sub.m_wType, 0);
        menu->AppendMenu(MF_STRING, static_cast<UINT>(command + 471), name);
        ++added;
    }
    return added;
}

const CMarketData* ExactMarket(uint16_t type)
{
    // A market found under another type counts as absent, so a popup is not filled from a
    // different market.
    const CMarketData* market = GetMarketInfo(type);
    return market && market->m_wType == type ? market : nullptr;
}

}  // namespace

int FillHongKongMarketMenu(CMenu* menu)
{
    if (!menu)
        return 0;
    DeleteAll(menu);
    const CMarketData* main = ExactMarket(0x2100);
    const CMarketData* growth = ExactMarket(0x2200);
    // Both markets must be present. The popup is already empty here, so it stays empty when one is
    // missing.
    if (!main || !growth || main->m_nSubMarkets + growth->m_nSubMarkets <= 0)
        return 0;
    // The Hong Kong indices are sub-market 0x2300.
    auto notIndex = [](uint16_t type) { return !IsIndexType(type) && (type & 0xFF00) != 0x2300; };
    AppendSubMarkets(menu, main, notIndex);
    menu->AppendMenu(MF_SEPARATOR);
    AppendSubMarkets(menu, growth, notIndex);
    // The separator is counted too, so this is not the number of sub-markets.
    return static_cast<int>(menu->GetMenuItemCount());
}

int FillDomesticMarketMenu(CMenu* menu)
{
    if (!menu)
        return 0;
    DeleteAll(menu);
    // Types with bit 0x40 set are left out along with the indices.
    const int shanghai = AppendSubMarkets(menu, ExactMarket(0x1100), [](uint16_t type) {
        return !IsIndexType(type) && (type & 0x40) == 0;
    });
    if (shanghai > 0)
        menu->AppendMenu(MF_SEPARATOR);
    const int shenzhen =
        AppendSubMarkets(menu, ExactMarket(0x1200), [](uint16_t type) { return !IsShenzhenIndexType(type); });
    // Keeps the popup from being empty when neither market has a qualifying sub-market.
    if (shanghai + shenzhen == 0)
        menu->AppendMenu(MF_STRING, 0, "");
    return static_cast<int>(menu->GetMenuItemCount());
}

int FillFuturesMenu(CMenu* menu)
{
    // Without a menu or the futures market this returns before anything is deleted, so the old
    // items remain.
    const CMarketData* futures = menu ? ExactMarket(0x4000) : nullptr;
    if (!futures)
        return 0;
    DeleteAll(menu);
    const int count = std::clamp<int>(futures->m_nSubMarkets, 0, MAX_SUB_MARKETS);
    if (count <= 0) {
        menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, 0, "服务端不支持期货数据源");
        return 1;
    }
    CStringArray blocks;
    ReadIniSectionKeys("@期货特别分类@", blocks, GetFolderPath(FOLDER_MARKET_BLOCK) + "UsrDefblock.def");
    int added = 0;
    // Slot 0 is left out here because it is added below under its own fixed id.
    for (int i = 1; i < count; ++i) {
        const CString name = SubMarketName(*futures, i);
        if (name.IsEmpty())
            continue;
        const int command = CPublicData::LookupMarketType(futures->m_subMarkets[i].m_wType, 0);
        menu->AppendMenu(MF_STRING, static_cast<UINT>(command + 471), name);
        ++added;
    }
    if (added > 0)
        menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, FUTURES_FIRST_BLOCK_ID, SubMarketName(*futures, 0));
    menu->AppendMenu(MF_SEPARATOR);
    // Block ids start count above the fixed id: with 5 sub-markets the first block gets 26581 and
    // the second 26582. A handler needs the same count to get back to the block.
    for (INT_PTR i = 0; i < blocks.GetSize(); ++i)
        menu->AppendMenu(MF_STRING, FUTURES_FIRST_BLOCK_ID + static_cast<UINT>(count + i), blocks[i]);
    menu->AppendMenu(MF_SEPARATOR);
    return static_cast<int>(menu->GetMenuItemCount());
}

int FillMarketClassMenus(CMenu* menu)
{
    if (!menu)
        return 0;
    // Items 0 to 2 stay. Each deletion moves the next item into position 3.
    while (menu->GetMenuItemCount() > 3)
        menu->DeleteMenu(3, MF_BYPOSITION);
    bool previousAdded = false;
    for (uint16_t marketClass : {0x1000, 0x2000, 0x4000, 0x5000, 0x8000}) {
        // A separator follows only a class that added something, so an empty class does not cause
        // two in a row.
        if (previousAdded)
            menu->AppendMenu(MF_SEPARATOR);
        bool added = false;
        for (uint16_t type : MarketTypesOfClass(marketClass))
            added = AppendMarketItems(*menu, type, 0, {}) || added;
        previousAdded = added;
    }
    return static_cast<int>(menu->GetMenuItemCount());
}

bool UpdateMarketMenu(CCmdUI* ui)
{
    if (!ui || !ui->m_pMenu)
        return false;
    // A placeholder heading a popup of the menu being opened: its popup is
    // filled when it opens itself.
    if (ui->m_pSubMenu)
        return ui->m_nID == HONG_KONG_MARKET_MENU || ui->m_nID == DOMESTIC_MARKET_MENU ||
               ui->m_nID == FUTURES_MARKET_MENU || ui->m_nID == MARKET_CLASS_MENUS || ui->m_nID == RANK_MENU;
    CMenu* menu = ui->m_pMenu;
    int count = 0;
    switch (ui->m_nID) {
    case HONG_KONG_MARKET_MENU: count = FillHongKongMarketMenu(menu); break;
    case DOMESTIC_MARKET_MENU: count = FillDomesticMarketMenu(menu); break;
    case FUTURES_MARKET_MENU: count = FillFuturesMenu(menu); break;
    case MARKET_CLASS_MENUS: count = FillMarketClassMenus(menu); break;
    case RANK_MENU:
        // When the ranking items are not inserted the update still counts as handled, and the
        // walker's position is left alone.
        if (!InsertRankItems(menu, RANK_MENU, static_cast<int>(ui->m_nIndex), ReadRankMenuItems(), -1, 255, &count))
            return true;
        break;
    default: return false;
    }
    // The walker goes on after the last item the builder made.
    ui->m_nIndexMax = static_cast<UINT>(menu->GetMenuItemCount());
    // The walker steps on by one itself, so it is put on the last item: 5 items give a maximum of
    // 5 and an index of 4. An empty menu gives 0, since subtracting from an unsigned 0 would wrap.
    ui->m_nIndex = ui->m_nIndexMax > 0 ? ui->m_nIndexMax - 1 : 0;
    // As in MFC, this marks the enabled state as decided, so the item is not greyed for want of a
    // command handler.
    ui->m_bEnableChanged = TRUE;
    (void)count;
    return true;
}

CString OpenPageItemText(int number, const CString& title, const CString& pageName)
{
    CString text;
    // Only the first dash splits the title: number 2 with "A-B-C" gives "2、[A]B-C".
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
    // The registry's order: the open-windows command counts the same way.
    for (CQKChildFrame* frame : CQKChildFrame::RegisteredPageFrames()) {
        // A dead frame uses up no number, so ids and numbers stay without gaps.
        if (!frame || !::IsWindow(frame->m_hWnd))
            continue;
        const UINT id = OPEN_PAGES_FIRST_ID + static_cast<UINT>(count);
        // The range has room for 21 frames; further ones get no item.
        if (id > OPEN_PAGES_LAST_ID)
            break;
        // The frame keeps its caption to itself: its title is the frame's own.
        const CString title = frame->GetTitle();
        const UINT check = frame->m_hWnd == activeFrame ? MF_CHECKED : MF_UNCHECKED;
        // Raised after the id is taken and before the text is made: the first frame has id 29368
        // and number 1.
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
        // Skipped pages use no id, so an id's offset counts the shown pages and is not an index
        // into the vector.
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

int FillPageFilesMenu(CMenu* menu, UINT position, const CString& folder)
{
    if (!menu)
        return 0;
    UINT at = RemoveRange(menu, PAGE_FILES_FIRST_ID, PAGE_FILES_LAST_ID, position);
    std::vector<CString> names;
    CFileFind finder;
    for (BOOL more = finder.FindFile(folder + "*.page"); more;) {
        // FindNextFile loads the entry that the calls below read, and its result tells whether
        // another follows. The last file is therefore still handled after it returned FALSE.
        more = finder.FindNextFile();
        if (!finder.IsDirectory() && !finder.IsDots())
            names.push_back(finder.GetFileName());
    }
    // The listing's order is the file system's: sorted, the menu is the same every time.
    std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
    int count = 0;
    for (const CString& name : names) {
        const UINT id = PAGE_FILES_FIRST_ID + static_cast<UINT>(count);
        if (id > PAGE_FILES_LAST_ID)
            break;
        menu->InsertMenu(at++, MF_BYPOSITION | MF_STRING, id, name);
        ++count;
    }
    // Removed by id, so the inserted items do not matter to it, and it goes even when the folder
    // has no page files.
    menu->DeleteMenu(PAGE_FILES_PLACEHOLDER_ID, MF_BYCOMMAND);
    return count;
}

std::vector<PageInfo> ReadMainMenuPages()
{
    CStringArray names;
    GetPageSettings().GetSectionNames(names);
    std::vector<PageInfo> pages;
    for (int i = 0; i < names.GetSize(); ++i) {
        PageInfo page;
        // A section that cannot be read as a page is dropped; the others keep the order of the
        // settings.
        if (GetPageSettings().ReadPage(names[i], &page) != 0)
            pages.push_back(page);
    }
    return pages;
}
