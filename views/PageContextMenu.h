#pragma once
// The page menu of report and list pages: its items, and how a report grid
// of the page adapts it (its own commands added, the page commands it has no
// use for taken out).

#include "platform/base/WinTypes.h"

class CMenu;

namespace views {

// The kinds of report grid that bring items of their own.
enum class ReportGridKind { None, Plain, Intensity, Phase, Block, TechSort, HisBuySellOrder };

// The request of a report grid asking for the page menu.
inline constexpr int kGridMenuRequest = 31906;

// The items of the page menu; a report page also has 设置显示字段... and
// 全屏显示.
void FillPageMenu(CMenu& popup, bool reportPage);
// The grid's adaptation of the page menu. laterDay: the historical order
// grid shows a day before the market's latest (后一日 is offered).
// The kind of an analysis report grid by its class name; Plain for any other
// grid (the day's order grid needs its day as well, and its page says so).
ReportGridKind ReportGridKindOfClass(const char* className);
void AdaptPageMenuForGrid(CMenu& popup, int request, ReportGridKind grid, bool canSwitchTabGroup, bool laterDay);
// 加入预警... after the adapted menu's block entries of the row's stock.
void AddAlarmEntry(CMenu& popup);
// 导出报表文本 after a separator at the foot, where no counted entry moves.
void AddReportTextEntry(CMenu& popup);

}  // namespace views
