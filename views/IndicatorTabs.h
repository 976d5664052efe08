#pragma once
// The indicator lists of the chart pages and the tabs made from them: the
// initial daily indicator combination ("KLINE,ma,boll;a1;MACD;a2;"), the
// tab lists of "AdvanceFile.cfg" ("name,mode[,command];..."), and the
// template tabs of a template section.

#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CPymCoolTab;

namespace views {

// Kinds of a tab (kept in the tab record's id); the tab's data holds the
// command id of a command tab and the formula of a formula tab.
inline constexpr int kTabCommand = -2;
inline constexpr int kTabFormula = -3;
inline constexpr int kTabTemplate = -6;
inline constexpr int kTabSaveTemplate = -7;
inline constexpr int kTabTitle = 4096;
// Styles: normal, two lines ("^" in a name after its first character), and
// the mark of a title tab.
inline constexpr DWORD kTabStyleNormal = 8203;
inline constexpr DWORD kTabStyleTwoLine = 12299;
inline constexpr DWORD kTabStyleTitleMark = 0x10000000;
// Command of the "更多..." and "其他指标..." tabs.
inline constexpr int kMoreIndicatorsCommand = 30072;

struct IndicatorGroup {
    CString name;
    std::vector<CString> params;
};

// Groups separated by ";", items by ","; empty groups are skipped.
std::vector<IndicatorGroup> ParseIndicatorCombination(const CString& value);
// The initial daily combination of "AdvanceFile.cfg" (its default when the
// file has none).
CString ReadDailyIndicatorCombination(const char* advanceFile);

struct TabEntry {
    CString text;
    int kind = 0;
    LPARAM value = 0;
    DWORD style = kTabStyleNormal;
};
// The tabs of a tab list, ending with "更多..."; empty for an empty list.
std::vector<TabEntry> TabsOfList(const CString& list);
// Template tabs of the key names, then "另存模板...".
std::vector<TabEntry> TemplateTabs(const std::vector<CString>& names);

// Appends the tabs to the strip (kind in the tab record's id).
void AddTabs(CPymCoolTab& strip, const std::vector<TabEntry>& tabs);
// The K-line strip: the list under "日线分析" of the settings file, else the
// given indicator names as formula tabs and "其他指标...".
void FillDailyTabs(CPymCoolTab& strip, const char* advanceFile, const std::vector<CString>& defaultIndicators);

}  // namespace views
