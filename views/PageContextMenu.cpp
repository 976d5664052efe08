/*
 * Builds the context menu of report and list pages and reshapes it for the kind of grid under it.
 * FillPageMenu lays down the common items, AdaptPageMenuForGrid then adds and removes items,
 * largely by fixed position, and the alarm and export entries go in last. That order matters,
 * because an entry inserted earlier would shift the positions the adaptation counts on.
 */
#include "views/PageContextMenu.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "platform/controls/Menu.h"
#include "views/PageMenus.h"

namespace views {

namespace {

using Item = std::pair<UINT, const char*>;

// Each item goes in at the position, before the one put there before it.
void InsertEachBefore(CMenu& popup, UINT position, std::initializer_list<Item> items)
{
    // The position stays the same, so the items end up in reverse of the list: the last one listed
    // stands on top.
    for (const Item& item : items)
        popup.InsertMenu(position, MF_BYPOSITION | MF_STRING, item.first, item.second);
}

void InsertSeparator(CMenu& popup, UINT position) { popup.InsertMenu(position, MF_BYPOSITION | MF_SEPARATOR); }

}  // namespace

void FillPageMenu(CMenu& popup, bool reportPage)
{
    // These items take positions 0 to 7; on a report page the separator is 8, 设置显示字段... 9 and 全屏显示
    // 10. AdaptPageMenuForGrid relies on these numbers, so adding or moving an item here means
    // changing them there.
    static constexpr Item items[] = {
        {30219, "返回\tEsc"},          {30223, "分时走势\tF5"},        {30222, "技术分析\tF5"},
        {30224, "个股资料\tF10"},      {30014, "备忘录..."},           {30255, "所属板块...\tCtrl+R"},
        {30208, "加入到板块...\tCtrl+Z"}, {30249, "批量加入板块..."},
    };
    for (const Item& item : items)
        popup.AppendMenu(MF_STRING, item.first, item.second);
    if (reportPage) {
        popup.AppendMenu(MF_SEPARATOR);
        popup.AppendMenu(MF_STRING, 30243, "设置显示字段...");
        popup.AppendMenu(MF_STRING, 30206, "全屏显示\tALT+ENTER");
    }
}

void AddAlarmEntry(CMenu& popup)
{
    // After the block entries of a stock's row; a menu without them (the
    // block report's) is not about a stock.
    const int count = static_cast<int>(popup.GetMenuItemCount());
    // The whole menu is searched for 30249 before 30208 is tried, so the entry goes below the
    // lower of the two block items when both are there.
    for (UINT after : {30249u, 30208u})
        for (int at = 0; at < count; ++at)
            if (popup.GetMenuItemID(at) == after) {
                popup.InsertMenu(static_cast<UINT>(at + 1), MF_BYPOSITION | MF_STRING, kAddToAlarmCommand, "加入预警...");
                return;
            }
}

void AddReportTextEntry(CMenu& popup)
{
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, kExportReportTextCommand, "导出报表文本");
}

ReportGridKind ReportGridKindOfClass(const char* className)
{
    static const std::pair<const char*, ReportGridKind> kKinds[] = {
        {"CGridIntensityReport", ReportGridKind::Intensity}, {"CGridPhaseReport", ReportGridKind::Phase},
        {"CGridBlockReport", ReportGridKind::Block},         {"CGridTechSortResult", ReportGridKind::TechSort},
        {"CGridHisBuySellOrder", ReportGridKind::HisBuySellOrder},
    };
    // The match is exact and case-sensitive. A null or unknown name gives Plain; None is never
    // returned and has to be chosen by the caller.
    for (const auto& [name, kind] : kKinds)
        if (className && std::strcmp(className, name) == 0)
            return kind;
    return ReportGridKind::Plain;
}

void AdaptPageMenuForGrid(CMenu& popup, int request, ReportGridKind grid, bool canSwitchTabGroup, bool laterDay)
{
    // This request only adds commands, placed under the first item with a separator above them.
    // None of the page's own items is removed, and Plain and HisBuySellOrder grids change nothing.
    if (request == kGridMenuRequest) {
        switch (grid) {
        case ReportGridKind::Intensity:
            InsertEachBefore(popup, 1, {{30130, "时间股票设置"}, {30131, "设定强度参数"}});
            InsertSeparator(popup, 1);
            break;
        case ReportGridKind::Phase:
            InsertEachBefore(popup, 1, {{30128, "更改参数设置"}});
            InsertSeparator(popup, 1);
            break;
        case ReportGridKind::Block:
            // The block report's own commands stay in the menu: nothing is
            // taken out after them.
            InsertEachBefore(popup, 1, {{30082, "重新计算"}, {30131, "选择股票分类"}});
            InsertSeparator(popup, 1);
            break;
        case ReportGridKind::TechSort:
            InsertEachBefore(popup, 1, {{30129, "添加分析指标"}, {30131, "更改分析指标"}, {30130, "时间股票设置"}});
            InsertSeparator(popup, 1);
            break;
        default:
            break;
        }
        return;
    }
    // Removal moves the later items up, so the fixed positions in the switch below then refer to a
    // shorter menu.
    if (grid == ReportGridKind::None || !canSwitchTabGroup) {
        const int fields = FindMenuItemByText(&popup, "设置显示字段...", true, false);
        if (fields > 0)
            popup.DeleteMenu(static_cast<UINT>(fields - 1), MF_BYPOSITION);
        popup.DeleteMenu(30243, MF_BYCOMMAND);
        if (grid == ReportGridKind::None)
            return;
    }
    switch (grid) {
    case ReportGridKind::Intensity:
        // In the full report menu, position 10 is 全屏显示, so the grid's commands land between
        // 设置显示字段... and that item.
        InsertEachBefore(popup, 10, {{30131, "设定强度参数"}, {30130, "时间股票设置"}});
        break;
    case ReportGridKind::TechSort:
        InsertEachBefore(popup, 10, {{30129, "添加分析指标"}, {30131, "更改分析指标"}, {30130, "时间股票设置"}});
        break;
    case ReportGridKind::Phase:
        InsertEachBefore(popup, 10, {{30128, "更改参数设置"}});
        break;
    case ReportGridKind::Block: {
        InsertEachBefore(popup, 10,
                         {{30131, "选择股票分类"}, {30082, "重新计算"}, {30146, "打开领跌股票"}, {30145, "打开领涨股票"}});
        // Each deletion moves the next item up to position 1, so seven rounds clear the former
        // positions 1 to 7, from 分时走势 to 批量加入板块..., and leave 返回 in place.
        for (int i = 0; i < 7; ++i)
            popup.DeleteMenu(1, MF_BYPOSITION);
        // With this menu's items the next-to-last one is 选择股票分类, just
        // put in: the report's only road to its categories stays.
        const UINT count = popup.GetMenuItemCount();
        if (count >= 2 && popup.GetMenuItemID(static_cast<int>(count - 2)) != 30131)
            popup.DeleteMenu(count - 2, MF_BYPOSITION);
        popup.DeleteMenu(30249, MF_BYCOMMAND);
        break;
    }
    default:
        // In the full report menu this is 设置显示字段.... HisBuySellOrder comes through here too, and
        // its items go in at 3 only afterwards, since they would push this position down.
        popup.DeleteMenu(9, MF_BYPOSITION);
        break;
    }
    if (grid == ReportGridKind::HisBuySellOrder) {
        // Each insertion pushes the earlier ones down, so the menu reads separator, 选择日期, 后一日 if
        // offered, 前一日, and then the former item 3.
        InsertEachBefore(popup, 3, {{26234, "前一日"}});
        if (laterDay)
            InsertEachBefore(popup, 3, {{26235, "后一日"}});
        InsertEachBefore(popup, 3, {{26217, "选择日期"}});
        InsertSeparator(popup, 3);
    }
}

}  // namespace views
