/*
 * Builds the popup menus for technical groups, stock commands, rankings, markets and blocks from
 * settings files, the market table and the block definitions. The Append and Insert functions fill
 * a menu that belongs to the caller, while the Show functions create one, track it at a screen
 * point and destroy it. ShowMarketMenu is the dispatcher that picks the market, block or ranking
 * menu by id. Since the Show functions do not ask for the choice, it reaches the owner window as a
 * command, and command ids come from a base plus an index or from the records themselves.
 */
#include "pages/ReportTabMenus.h"

#include <algorithm>
#include <cstring>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "draw/base/PublicData.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"

namespace {

// The name is joined on directly, so the folder path has to end with its separator.
CString SettingsFile(const char* name) { return GetFolderPath(FOLDER_SETTING) + name; }

CString FixedText(const char* field, size_t size)
{
    // The field may be filled to its last byte without a closing zero, so the length is bounded by
    // its size.
    return CString(field, static_cast<int>(strnlen(field, size)));
}

// A header's text without its leading "[" and trailing "]" characters.
CString GroupName(CString header)
{
    header.Trim();
    header.TrimLeft('[');
    header.TrimRight(']');
    return header;
}

// The command counter is shared by all groups: if the first group has 3 lines, the second starts
// at the first command + 3.
void AppendGroup(CMenu& menu, const CString& header, const CStringArray& lines, UINT& command)
{
    // A header without lines makes no popup. This also covers the first header of the file, when
    // nothing has been collected yet.
    if (lines.GetSize() == 0)
        return;
    CMenu group;
    group.CreatePopupMenu();
    for (int i = 0; i < lines.GetSize(); ++i)
        group.AppendMenu(MF_STRING, command++, lines[i]);
    // Detach hands the submenu over to the parent menu; otherwise the local object would destroy
    // it on return.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(group.Detach()), GroupName(header));
}

CString Numbered(int n, const char* field)
{
    CString text;
    text.Format("%i、%s", n, FixedText(field, 32).GetString());
    return text;
}

bool Excluded(const std::vector<uint16_t>& excluded, uint16_t value)
{
    return std::find(excluded.begin(), excluded.end(), value) != excluded.end();
}

}  // namespace

BOOL AppendTechGroupMenu(CMenu& menu, CString* header)
{
    CStdioFile file;
    if (!file.Open(SettingsFile("NewTechList.ini"), CFile::modeRead | CFile::typeText))
        return FALSE;
    CString current;
    CStringArray lines;
    UINT command = kTechGroupFirstCommand;
    CString line;
    while (file.ReadString(line)) {
        line.Trim();
        if (line.IsEmpty())
            continue;
        // A header ends the group before it, so that group is added now, under the header kept in
        // current. A "[" anywhere in the line makes it a header.
        if (line.Find('[') >= 0) {
            AppendGroup(menu, current, lines, command);
            lines.RemoveAll();
            current = line;
        } else {
            // The position of a line among all such lines fixes its command id, so reordering the
            // file changes what an id stands for.
            lines.Add(line);
        }
    }
    // The lines after the last header are a group as well.
    AppendGroup(menu, current, lines, command);
    // The caller gets the last header of the file, with its brackets.
    if (header)
        *header = current;
    return TRUE;
}

BOOL AppendStockMenuItems(CMenu& menu)
{
    const CString path = SettingsFile("STockMenu.ini");
    if (!PathFileExists(path))
        return FALSE;
    CStringArray keys;
    CPublicData::ReadIniKeys("新增菜单", keys, path);
    for (int i = 0; i < keys.GetSize(); ++i) {
        CString value;
        CPublicData::ReadSetting("新增菜单", keys[i], &value, path);
        // Counts the comma-separated pieces: "a,b,c" has 3 and is taken, "a,b" has 2 and is
        // skipped, and an empty value has 0.
        int pieces = value.IsEmpty() ? 0 : 1;
        for (int at = value.Find(','); at >= 0; at = value.Find(',', at + 1))
            ++pieces;
        const int comma = value.Find(',');
        const CString first = comma < 0 ? value : value.Left(comma);
        if (pieces > 2 && !first.IsEmpty())
            menu.AppendMenu(MF_STRING, kStockMenuFirstCommand + static_cast<UINT>(i), first);
    }
    // TRUE says that the file exists, even when no entry was fit to be added.
    return TRUE;
}

std::vector<RankMenuItem> ReadRankMenuItems()
{
    std::vector<RankMenuItem> items;
    const char* profile = GetProgramProfilePath();
    CStringArray keys;
    CPublicData::ReadIniKeys("排名菜单项目", keys, profile);
    for (int i = 0; i < keys.GetSize(); ++i) {
        // The record is cleared first, and it is kept only if the text was long enough to fill it
        // completely.
        RankMenuItem item{};
        // The reader answers the length of the text: two letters a byte.
        if (ReadIniHex("排名菜单项目", keys[i], &item, sizeof(item), profile) >= static_cast<int>(2 * sizeof(item)))
            items.push_back(item);
    }
    return items;
}

int AppendRankItems(CMenu& menu, const std::vector<RankMenuItem>& items, int currentId, int direction)
{
    // One number runs through both commands of the records: two records with two commands each are
    // numbered 1 to 4.
    int n = 1;
    for (size_t j = 0; j < items.size(); ++j) {
        const RankMenuItem& item = items[j];
        // A record can be current in two ways, and the direction decides which of its two rows
        // gets the check mark: 0 the first, any other value the second.
        const bool current = item.id == currentId;
        if (item.commandA) {
            UINT flags = MF_STRING | (current && direction == 0 ? MF_CHECKED : 0);
            // The breaks count records and not rows, so skipped or doubled rows do not shift them.
            if (j != 0 && j % 20 == 0)
                flags |= MF_MENUBARBREAK | MF_MENUBREAK;
            menu.AppendMenu(flags, static_cast<UINT_PTR>(item.commandA), Numbered(n++, item.nameA));
        }
        if (item.commandB) {
            UINT flags = MF_STRING | (current && direction != 0 ? MF_CHECKED : 0);
            if (j != 0 && j % 15 == 0)
                flags |= MF_MENUBREAK;
            menu.AppendMenu(flags, static_cast<UINT_PTR>(item.commandB), Numbered(n++, item.nameB));
        }
    }
    // The number of rows added, as n already stands at the next one.
    return n - 1;
}

BOOL InsertRankItems(CMenu* menu, UINT placeholderId, int index, const std::vector<RankMenuItem>& items,
                     int currentId, int direction, int* count)
{
    if (!menu)
        return FALSE;
    // At least the placeholder itself is deleted, even with no items. The deletion comes before
    // the inserts, so index must be a position in the menu as it is afterwards.
    for (UINT id = placeholderId; id < placeholderId + std::max<UINT>(1, static_cast<UINT>(items.size())); ++id)
        menu->DeleteMenu(id, MF_BYCOMMAND);
    int n = 1;
    for (size_t j = 0; j < items.size(); ++j) {
        const RankMenuItem& item = items[j];
        const bool current = item.id == currentId;
        const UINT breakFlag = j != 0 && j % 15 == 0 ? MF_MENUBREAK : 0;
        // The index moves on with each inserted row, which keeps the rows in record order and
        // leaves it at the place for the separator.
        if (item.commandA)
            menu->InsertMenu(static_cast<UINT>(index++), MF_BYPOSITION | MF_STRING | breakFlag |
                                                             (current && direction == 0 ? MF_CHECKED : 0),
                             static_cast<UINT_PTR>(item.commandA), Numbered(n++, item.nameA));
        if (item.commandB)
            menu->InsertMenu(static_cast<UINT>(index++), MF_BYPOSITION | MF_STRING | breakFlag |
                                                             (current && direction != 0 ? MF_CHECKED : 0),
                             static_cast<UINT_PTR>(item.commandB), Numbered(n++, item.nameB));
    }
    // The separator closes the ranking items, after the last of them.
    if (!items.empty())
        menu->InsertMenu(static_cast<UINT>(index), MF_BYPOSITION | MF_SEPARATOR);
    // This is the size of the whole menu, separators included, and not the number of rows
    // inserted.
    if (count)
        *count = static_cast<int>(menu->GetMenuItemCount());
    return TRUE;
}

BOOL AppendMarketItems(CMenu& menu, uint16_t marketType, uint16_t current, const std::vector<uint16_t>& excluded)
{
    // The type 0x1140 has no table entry of its own here: it stands for the slots from 30 on in
    // the table of 0x1100.
    const bool categories = marketType == 0x1140;
    const CMarketData* market = GetMarketInfoByType(categories ? uint16_t{0x1100} : marketType);
    if (!market || market->m_nSubMarkets <= 0)
        return FALSE;
    const int first = categories ? 30 : 0;
    // The category slots are walked to the end of the array whatever the sub-market count says; a
    // plain market stops at its count, bounded by the array size.
    const int last = categories ? MAX_SUB_MARKETS : std::min<int>(market->m_nSubMarkets, MAX_SUB_MARKETS);
    BOOL added = FALSE;
    for (int slot = first; slot < last; ++slot) {
        const SubMarketInfo& sub = market->m_subMarkets[slot];
        CString name = market->GetSubMarketDisplayName(slot).c_str();
        name.Trim();
        const int command = market->m_nCommandIds[slot];
        // A slot without a name or a command cannot be offered.
        if (name.IsEmpty() || command <= 0)
            continue;
        bool checked = false;
        if (categories) {
            // Categories are matched by their low bits: a type 0x1142 is left out if the list
            // holds 0x2 or 0x42.
            if (Excluded(excluded, sub.m_wType & 0xF) || Excluded(excluded, sub.m_wType & 0xFF))
                continue;
            checked = (sub.m_wType & 0xFF) == (current & 0xFF);
        } else {
            // Plain sub-markets are matched by their full type, and those without stocks are left
            // out.
            if (sub.m_nStockCount <= 0 || Excluded(excluded, sub.m_wType))
                continue;
            checked = sub.m_wType == current;
        }
        menu.AppendMenu(MF_STRING | (checked ? MF_CHECKED : 0), static_cast<UINT_PTR>(command), name);
        added = TRUE;
    }
    return added;
}

std::vector<uint16_t> MarketTypesOfClass(uint16_t marketClass)
{
    CPtrArray markets;
    CollectMarkets(marketClass, &markets);
    std::vector<uint16_t> types;
    for (int i = 0; i < markets.GetSize(); ++i)
        if (const auto* market = static_cast<const CMarketData*>(markets[i]))
            types.push_back(market->m_wType);
    // The menu order thus follows the type numbers and not the order in which the markets were
    // collected.
    std::sort(types.begin(), types.end());
    return types;
}

BOOL ShowMarketBlockMenu(UINT mode, int x, int y, CWnd* owner, const std::vector<uint16_t>& markets,
                         const std::vector<uint16_t>& excluded, const CString& text,
                         const ReportRequestParam* current)
{
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return FALSE;
    // 0 when the current request is not for a market.
    const uint16_t currentMarket = current && current->BlockClass() == 0x100 ? current->stock.m_wMarket : 0;
    bool marketItems = false;
    for (size_t i = 0; i < markets.size(); ++i) {
        if (i > 0)
            menu.AppendMenu(MF_SEPARATOR);
        // The call stands before the || so that it runs for each market; the other way round, the
        // first success would stop later markets from being added.
        marketItems = AppendMarketItems(menu, markets[i], currentMarket, excluded) || marketItems;
    }
    if (mode == 0x200 || mode == 0x300) {
        const UINT base = mode == 0x300 ? 26237 : 26265;
        const CString title = mode == 0x300 ? CString("自定义板块") : text.IsEmpty() ? CString("查看系统板块") : text;
        const CString currentBlock =
            current && (current->flags == 0x8200 || current->flags == 0x8300) ? current->GetBlockName() : CString();
        // Sets the block popup apart in a column of its own when market items come before it.
        if (marketItems)
            menu.AppendMenu(MF_SEPARATOR | MF_MENUBARBREAK);
        CStringArray names;
        if (CPublicData* data = GetPublicData())
            data->LoadBlockDefinitions(mode == 0x300 ? 1 : 2, &names, nullptr);
        CMenu blocks;
        blocks.CreatePopupMenu();
        // The id is the base plus the index in the loaded names. The test for an empty name keeps
        // an unnamed entry from being checked when no block is current.
        for (int i = 0; i < names.GetSize(); ++i)
            blocks.AppendMenu(MF_STRING | (names[i] == currentBlock && !currentBlock.IsEmpty() ? MF_CHECKED : 0),
                              base + static_cast<UINT>(i), names[i]);
        // A grayed entry keeps the popup from being empty.
        if (names.GetSize() == 0)
            blocks.AppendMenu(MF_STRING | MF_GRAYED, 0, "无");
        menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(blocks.Detach()), title);
    }
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, owner);
    // Destroying the menu also destroys the block popup attached to it. The TRUE below means that
    // the menu was shown, not that something was chosen.
    menu.DestroyMenu();
    return TRUE;
}

BOOL ShowMarketMenu(CWnd* owner, int x, int y, int id, DWORD style, const CString& text,
                    const ReportRequestParam* current)
{
    // The ids look like bits but are compared as whole values, so a combination such as 0x3 falls
    // to the default and gives FALSE.
    switch (id) {
    case 0x1: {
        // With the style bit set, 0x1100 and 0x1200 drop out of the two plain lists by full type,
        // and 0x40 drops the category with that low byte.
        const std::vector<uint16_t> excluded =
            (style & 0x100000) ? std::vector<uint16_t>{0x40, 0x1100, 0x1200} : std::vector<uint16_t>{};
        return ShowMarketBlockMenu(0, x, y, owner, {0x1100, 0x1200, 0x1140}, excluded, CString(), current);
    }
    case 0x2:
    case 0x4:
    case 0x8:
    case 0x10: {
        const uint16_t marketClass = id == 0x2 ? 0x2000 : id == 0x4 ? 0x4000 : id == 0x8 ? 0x5000 : 0x8000;
        const std::vector<uint16_t> types = MarketTypesOfClass(marketClass);
        // Without a market of the class no empty popup is opened.
        if (types.empty())
            return FALSE;
        return ShowMarketBlockMenu(0, x, y, owner, types, {}, CString(), current);
    }
    case 0x20: return ShowMarketBlockMenu(0x200, x, y, owner, {}, {}, text, current);
    case 0x40: return ShowMarketBlockMenu(0x300, x, y, owner, {}, {}, CString(), current);
    case 0x80: return ShowRankMenu(x, y, owner);
    default: return FALSE;
    }
}

BOOL ShowRankMenu(int x, int y, CWnd* owner, int currentId, int direction)
{
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return FALSE;
    // The items are read from the profile at each opening, so a changed profile shows the next
    // time.
    AppendRankItems(menu, ReadRankMenuItems(), currentId, direction);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, owner);
    menu.DestroyMenu();
    return TRUE;
}
