/*
 * Builds one process-wide table that maps menu command ids to the unit each one opens, together
 * with the menus that offer those ids. BuildAnalysisUnitTable has to run before the lookup and the
 * menu getters return anything, and FreeAnalysisUnitTable invalidates every pointer they gave out.
 * The copying and flattening functions at the end also work on menus that do not belong to the
 * table.
 */
#include "pages/AnalysisUnitTable.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/base/Object.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "pages/RightTableNames.h"

namespace {

// Owns everything the table hands out. The popups in submenus are attached to the unit menu by
// handle, while insertCopy holds raw pointers that are deleted by CopyMenuItems with clear -1 or
// by FreeAnalysisUnitTable.
struct UnitTable {
    std::unique_ptr<CMenu> unitMenu;
    std::unique_ptr<CMenu> cellMenu;
    std::map<int, std::unique_ptr<AnalysisUnitRecord>> records;
    std::vector<std::unique_ptr<CMenu>> submenus;
    std::vector<CMenu*> insertCopy;
};

UnitTable& Table()
{
    static UnitTable table;
    return table;
}

// Inserts at the end; an item that would be the 16th, 31st ... starts a
// new column.
void InsertItem(CMenu& menu, UINT flags, UINT_PTR id, const char* text)
{
    const UINT count = menu.GetMenuItemCount();
    if (count > 0 && count % 15 == 0)
        flags |= MF_MENUBREAK;
    menu.InsertMenu(count, flags | MF_STRING | MF_BYPOSITION, id, text);
}

// The table owns the popup. The returned pointer stays valid while submenus grows, because the
// vector moves only the unique_ptr and not the menu.
CMenu* NewPopup()
{
    auto menu = std::make_unique<CMenu>();
    menu->CreatePopupMenu();
    Table().submenus.push_back(std::move(menu));
    return Table().submenus.back().get();
}

// A second call with the same id destroys the earlier record and puts the new one in its place, so
// a pointer to the earlier one must not be kept while the table is being built.
AnalysisUnitRecord& AddRecord(int id, const char* text, const PageStockRecord& link, const char* viewClass)
{
    auto record = std::make_unique<AnalysisUnitRecord>();
    record->commandId = id;
    record->menuText = text;
    record->link = link;
    record->viewClassName = viewClass;
    auto& slot = Table().records[id];
    slot = std::move(record);
    return *slot;
}

PageStockRecord Link(int kind, int param, uint16_t market, const char* code)
{
    PageStockRecord link{};
    link.m_nPageKind = kind;
    link.m_nParam = param;
    link.m_code.Set(market, code);
    return link;
}

// Uses *nextId for both the menu item and its record, then advances it, so a run of calls yields
// consecutive ids.
void AddReportUnit(CMenu& menu, const char* text, PageStockRecord link, int* nextId)
{
    InsertItem(menu, 0, static_cast<UINT_PTR>(*nextId), text);
    AddRecord(*nextId, text, link, "CViewReport");
    ++*nextId;
}

struct RightTable {
    int tableId;
    int commandId;
};

// Adds a popup with one item per table and a record for the set itself. The pair {40010, 40542}
// becomes an item with command id 40542 whose link carries 40010 as its parameter. The record
// under recordId has no menu item, since the title opens the popup; it is reached by id only.
void AddRightPanelSet(CMenu& unitMenu, const char* title, int recordId, const char* code,
                      std::initializer_list<RightTable> tables)
{
    CMenu* popup = NewPopup();
    for (const RightTable& table : tables) {
        CString name;
        GetRightTableName(&name, static_cast<UINT>(table.tableId), FALSE);
        InsertItem(*popup, 0, static_cast<UINT_PTR>(table.commandId), name);
        // A table shared with an earlier set keeps that set's id and an
        // identical record.
        AddRecord(table.commandId, name, Link(0, table.tableId, 0x1101, "000001"), "CViewRight");
    }
    AddRecord(recordId, title, Link(0, 0, 0x1101, code), "CViewRight");
    InsertItem(unitMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup->GetSafeHmenu()), title);
}

}  // namespace

// The name is resolved on each call, so the table can be built before the class is registered.
CRuntimeClass* AnalysisUnitRecord::GetViewClass() const
{
    return viewClassName.IsEmpty() ? nullptr : CRuntimeClass::FromName(viewClassName);
}

void BuildAnalysisUnitTable()
{
    UnitTable& table = Table();
    // The unit menu doubles as the mark that the table is built.
    if (table.unitMenu)
        return;
    table.cellMenu = std::make_unique<CMenu>();
    // A failed load does not stop the build: records and unit menu are still made, and only the
    // insertion into the cell menu is skipped.
    const bool cellLoaded = table.cellMenu->LoadMenu(26042) != FALSE;
    table.unitMenu = std::make_unique<CMenu>();
    table.unitMenu->CreatePopupMenu();
    CMenu& unitMenu = *table.unitMenu;

    // 1-2: the quote boards of five markets.
    int nextId = 40591;
    CMenu* boards = NewPopup();
    const struct {
        const char* text;
        uint16_t market;
    } markets[] = {{"沪深报价", 0x1101}, {"港股报价", 0x210B}, {"期货报价", 0x4201}, {"外盘报价", 0x5100},
                   {"外汇报价", 0x8100}};
    // Ids follow the order of the array, 40591 for the first market to 40595 for the fifth. A
    // sixth entry would take 40596, which the record below already uses.
    for (const auto& m : markets)
        AddReportUnit(*boards, m.text, Link(0x82, 0x8100, m.market, "000001"), &nextId);
    AddRecord(40596, "行情报价表", Link(0x82, 0x8100, 0x1101, "000001"), "CViewReport");
    InsertItem(unitMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(boards->GetSafeHmenu()), "行情报价表");

    // 3: the level-2 popup.
    CMenu* level2 = NewPopup();
    InsertItem(*level2, 0, 40597, "沃澜实时监控");
    AddRecord(40597, "沃澜实时监控", Link(118, 0, 0x1101, "000001"), "CViewTopPage");
    InsertItem(*level2, 0, 40598, "沃澜分类统计");
    AddRecord(40598, "沃澜分类统计", Link(119, 0, 0x1101, "000001"), "CViewTopPage");

    // 4: records without a menu item.
    AddRecord(40531, "行情报价表", Link(0x82, 0x8100, 0x1101, "000001"), "CViewReport");
    AddRecord(40532, "排名报价表", Link(0x110, 0x140, 0x1101, "000001"), "CViewReport");

    // 5-7: charts and information.
    const struct {
        int id;
        const char* text;
        int kind;
        int param;
        uint16_t market;
        const char* code;
        const char* viewClass;
        bool menu;
    } units[] = {
        {40533, "走势图", 96, 48, 0x1101, "000001", "CViewQuote", true},
        {40534, "多日分时图", 115, 48, 0x1101, "000001", "CViewQuote", true},
        {40536, "日线图", 105, 6, 0x1101, "000001", "CViewQuote", true},
        {40537, "大盘分析", 17, 0, 0x1101, "1A0001", "CViewQuote", true},
        {40538, "资讯索引", 163, 0, 0, "000001", "CViewInfoIndex", false},
        {40539, "个股资料", 80, 96, 0, "000001", "CViewInfo", true},
        {40584, "成交明细表", 97, 0, 0x1101, "000001", "CViewDetail", true},
        {40585, "分价表", 98, 0, 0x1101, "000001", "CViewDetail", false},
        {40586, "浏览器", 80, 28490, 0x1101, "", "CViewInfo", true},
        // The cell that keeps its stock's day bars in a local file.
        {40599, "日线存档", 105, 6, 0x1101, "600000", "CViewJiqSmall", true},
    };
    for (const auto& u : units) {
        // Each unit gets a record, but those with menu false, 40538 and 40585, get no item and are
        // found by id only.
        AddRecord(u.id, u.text, Link(u.kind, u.param, u.market, u.code), u.viewClass);
        if (u.menu)
            InsertItem(unitMenu, 0, static_cast<UINT_PTR>(u.id), u.text);
    }

    // 10: the level-2 popup in the unit menu.
    AddRecord(40587, "Level2", Link(80, 28490, 0x1101, ""), "CViewReport");
    InsertItem(unitMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(level2->GetSafeHmenu()), "Level2");

    // 11: the right-panel table sets.
    AddRightPanelSet(unitMenu, "股票信息", 40553, "000001",
                     {{40000, 40541}, {40010, 40542}, {40002, 40543}, {40003, 40544}, {40004, 40545}, {40030, 40546},
                      {40031, 40547}, {40032, 40548}, {40008, 40549}, {40034, 40550}, {40039, 40551}, {40040, 40552}});
    // Sets may share a command id only with the same table id, as with 40543 for table 40002: the
    // record added last wins for all of them.
    AddRightPanelSet(unitMenu, "港股信息", 40563, "0001",
                     {{40012, 40554}, {40010, 40542}, {40002, 40543}, {40003, 40544}, {40013, 40555}, {40014, 40556},
                      {40015, 40557}, {40016, 40558}, {40017, 40559}, {40018, 40560}, {40019, 40561}, {40020, 40562}});
    AddRightPanelSet(unitMenu, "股证信息", 40569, "9001",
                     {{40021, 40566}, {40010, 40542}, {40002, 40543}, {40003, 40544}, {40022, 40567}, {40023, 40568}});
    AddRightPanelSet(unitMenu, "期货信息", 40576, "9001",
                     {{40026, 40572}, {40025, 40573}, {40002, 40543}, {40003, 40544}, {40024, 40574}, {40028, 40575}});
    AddRightPanelSet(unitMenu, "外汇信息", 40580, "9001",
                     {{40027, 40579}, {40010, 40542}, {40003, 40544}});

    if (cellLoaded) {
        // The path to the insertion point is by position, first popup and then its third entry;
        // FreeAnalysisUnitTable follows the same path, so both must change together.
        CMenu* context = table.cellMenu->GetSubMenu(0);
        CMenu* operations = context ? context->GetSubMenu(2) : nullptr;
        if (operations)
            operations->AppendMenu(MF_POPUP | MF_BYPOSITION, reinterpret_cast<UINT_PTR>(unitMenu.GetSafeHmenu()),
                                   "插入内容");
    }
}

void FreeAnalysisUnitTable()
{
    UnitTable& table = Table();
    // The cell menu holds the unit menu as a popup: take it out first so
    // each menu is destroyed once.
    if (table.cellMenu && table.cellMenu->GetSafeHmenu()) {
        // RemoveMenu detaches the popup without destroying it. It takes the last entry, so nothing
        // may be appended after the unit menu.
        if (CMenu* context = table.cellMenu->GetSubMenu(0))
            if (CMenu* operations = context->GetSubMenu(2))
                operations->RemoveMenu(operations->GetMenuItemCount() - 1, MF_BYPOSITION);
    }
    table.cellMenu.reset();
    for (CMenu* copy : table.insertCopy)
        delete copy;
    table.insertCopy.clear();
    table.records.clear();
    table.unitMenu.reset();
    table.submenus.clear();
}

// Null for an unknown id or before the table is built; the record stays the table's property.
const AnalysisUnitRecord* FindUnitRecord(int commandId)
{
    auto it = Table().records.find(commandId);
    return it == Table().records.end() ? nullptr : it->second.get();
}

CMenu* GetUnitMenu() { return Table().unitMenu.get(); }
CMenu* GetCellMenu() { return Table().cellMenu.get(); }

CMenu* BuildInsertContentMenu()
{
    UnitTable& table = Table();
    if (!table.unitMenu)
        return nullptr;
    auto* copy = new CMenu;
    copy->CreatePopupMenu();
    // The new menu joins insertCopy only after this call, because clear -1 deletes everything in
    // the list, including the previous copy. The caller must not delete the result, which lasts
    // until the next call or until the table is freed.
    CopyMenuItems(table.insertCopy, copy, table.unitMenu.get(), -1, 1);
    table.insertCopy.push_back(copy);
    return copy;
}

// Popups are copied by recursion with clear 0, so those already made survive, and with keepAll 1,
// so the text filter works on the top level only. Copying the unit menu with keepAll 0 drops
// "期货信息" with its whole popup but keeps "期货报价" inside "行情报价表".
int CopyMenuItems(std::vector<CMenu*>& created, CMenu* destination, CMenu* source, int clear, int keepAll)
{
    if (!destination || !source)
        return 0;
    if (clear == -1) {
        for (CMenu* menu : created)
            delete menu;
        created.clear();
    }
    const UINT count = source->GetMenuItemCount();
    for (UINT pos = 0; pos < count; ++pos) {
        CString text;
        source->GetMenuString(pos, text, MF_BYPOSITION);
        if (!keepAll && text.Find("期货") >= 0)
            continue;
        const UINT state = source->GetMenuState(pos, MF_BYPOSITION);
        // Popups are tested before separators because the state of a popup carries its item count
        // in the high byte: 8 items give 0x0800, which equals MF_SEPARATOR.
        if (CMenu* sub = source->GetSubMenu(static_cast<int>(pos))) {
            auto* popup = new CMenu;
            popup->CreatePopupMenu();
            created.push_back(popup);
            CopyMenuItems(created, popup, sub, 0, 1);
            destination->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup->GetSafeHmenu()), text);
        } else if (state & MF_SEPARATOR) {
            destination->AppendMenu(MF_SEPARATOR);
        } else {
            // Only the grayed, disabled and checked bits are carried over; a column break is not.
            destination->AppendMenu(MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
                                    source->GetMenuItemID(static_cast<int>(pos)), text);
        }
    }
    return 1;
}

HMENU CopyAsPopup(CMenu* source)
{
    CMenu popup;
    if (!source || !popup.CreatePopupMenu())
        return nullptr;
    std::vector<CMenu*> created;
    CopyMenuItems(created, &popup, source, 0, 1);
    for (CMenu* sub : created) {
        // Detaching keeps the handle alive when the wrapper is deleted; the popup now belongs to
        // the menu it was appended to. The caller receives the top handle and has to destroy it or
        // attach it to a menu.
        sub->Detach();
        delete sub;
    }
    return popup.Detach();
}

// Flattens depth first, each popup's own entry directly before its items. A popup at position 0
// gives an entry with id -1 and level -1, then its items with level 1. Entries are appended to out
// and added to *count, so neither is reset here, and count may be null.
int CollectMenuItems(std::vector<MenuItemRecord>& out, int* count, CMenu* source, int level, int skipDisabled)
{
    if (!source)
        return 0;
    const UINT items = source->GetMenuItemCount();
    for (UINT pos = 0; pos < items; ++pos) {
        CString text;
        source->GetMenuString(pos, text, MF_BYPOSITION);
        MenuItemRecord record;
        const UINT state = source->GetMenuState(pos, MF_BYPOSITION);
        if (CMenu* sub = source->GetSubMenu(static_cast<int>(pos))) {
            // Copies at most 63 bytes; the zeroed record supplies the terminator.
            std::strncpy(record.text, text.GetString(), sizeof(record.text) - 1);
            record.commandId = -1;
            record.level = -1;
            out.push_back(record);
            if (count)
                ++*count;
            // Passing 0 keeps disabled items inside popups, whatever the caller asked for at the
            // top level.
            CollectMenuItems(out, count, sub, static_cast<int>(pos) + 1, 0);
            continue;
        }
        if (state & MF_SEPARATOR) {
            std::strcpy(record.text, "-");
            record.commandId = 0;
            record.level = static_cast<int16_t>(level);
        } else {
            if (skipDisabled && (state & (MF_GRAYED | MF_DISABLED)))
                continue;
            std::strncpy(record.text, text.GetString(), sizeof(record.text) - 1);
            record.commandId = static_cast<int32_t>(source->GetMenuItemID(static_cast<int>(pos)));
            record.level = static_cast<int16_t>(level);
            record.state = static_cast<int32_t>(state);
        }
        out.push_back(record);
        if (count)
            ++*count;
    }
    return 1;
}
