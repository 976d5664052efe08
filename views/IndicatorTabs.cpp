/*
 * Turns the semicolon and comma lists of the settings file into indicator groups and tab entries,
 * and puts the entries into a tab strip. FillDailyTabs is the whole path: it reads the list, lets
 * TabsOfList parse it, falls back to the default indicators when nothing came out, and inserts the
 * result through AddTabs. Parsing does not touch the strip.
 */
#include "views/IndicatorTabs.h"

#include <cstdlib>

#include "core/IniAccess.h"
#include "core/SplitString.h"
#include "draw/base/PublicData.h"
#include "pages/PymCoolTab.h"

namespace views {

namespace {

constexpr const char* kDailyKey = "日线初始指标组合";
// Parsed, this gives four groups, the first being KLINE with the parameters ma and boll; the empty
// field after the last semicolon is skipped.
constexpr const char* kDailyDefault = "KLINE,ma,boll;a1;MACD;a2;";

DWORD StyleOfName(const CString& name)
{
    // A caret in first place does not count: "A^B" is a two-line tab, "^B" a normal one.
    return name.Find('^') > 0 ? kTabStyleTwoLine : kTabStyleNormal;
}

LPARAM FormulaOf(const CString& name)
{
    // The tab carries the formula's address as a number, so the formula must outlive the tab.
    return reinterpret_cast<LPARAM>(GetPublicData()->FindFormula(name, 1));
}

}  // namespace

std::vector<IndicatorGroup> ParseIndicatorCombination(const CString& value)
{
    std::vector<IndicatorGroup> groups;
    for (const CString& group : SplitFields(value, ';')) {
        if (group.IsEmpty())
            continue;
        std::vector<CString> items = SplitFields(group, ',');
        IndicatorGroup record;
        record.name = items.front();
        record.params.assign(items.begin() + 1, items.end());
        groups.push_back(std::move(record));
    }
    return groups;
}

CString ReadDailyIndicatorCombination(const char* advanceFile)
{
    // The same text serves as section and as key.
    return ReadIniStringOr(kDailyKey, kDailyKey, kDailyDefault, advanceFile);
}

std::vector<TabEntry> TabsOfList(const CString& list)
{
    std::vector<TabEntry> tabs;
    if (list.IsEmpty())
        return tabs;
    int index = 0;
    for (const CString& item : SplitFields(list, ';')) {
        if (item.IsEmpty())
            continue;
        const std::vector<CString> parts = SplitFields(item, ',');
        // A missing mode becomes -1, while text that is no number becomes 0 and so makes a title.
        const int mode = parts.size() < 2 ? -1 : std::atoi(parts[1].GetString());
        TabEntry tab;
        tab.text = parts[0];
        tab.style = StyleOfName(parts[0]);
        // "A;B;C,0;D,1,500" gives title A, formula B, title C and command 500. A command without
        // its number is dropped but still counts in index.
        if ((index > 0 || mode != -1) && mode != 0) {
            if (mode == 1) {
                if (parts.size() >= 3) {
                    tab.kind = kTabCommand;
                    tab.value = std::atoi(parts[2].GetString());
                    tabs.push_back(tab);
                }
            } else {
                tab.kind = kTabFormula;
                tab.value = FormulaOf(parts[0]);
                tabs.push_back(tab);
            }
        } else {
            tab.kind = kTabTitle;
            tab.style += kTabStyleTitleMark;
            tabs.push_back(tab);
        }
        ++index;
    }
    // Added only to a list with tabs, since FillDailyTabs takes an empty result as its sign to use
    // the defaults.
    if (!tabs.empty())
        tabs.push_back({"更多...", kTabCommand, kMoreIndicatorsCommand, kTabStyleNormal});
    return tabs;
}

std::vector<TabEntry> TemplateTabs(const std::vector<CString>& names)
{
    std::vector<TabEntry> tabs;
    for (const CString& name : names)
        tabs.push_back({name, kTabTemplate, 0, kTabStyleNormal});
    tabs.push_back({"另存模板...", kTabSaveTemplate, 0, kTabStyleNormal});
    return tabs;
}

void AddTabs(CPymCoolTab& strip, const std::vector<TabEntry>& tabs)
{
    for (const TabEntry& tab : tabs) {
        const int at = strip.InsertItem(TCIF_TEXT | TCIF_PARAM, strip.GetItemCount(), tab.text, -1, tab.value,
                                        tab.style);
        // The kind goes into the inserted record afterwards, because InsertItem is given only
        // text, value and style.
        if (CoolTabItem* record = strip.GetItemRecord(at))
            record->id = tab.kind;
    }
}

void FillDailyTabs(CPymCoolTab& strip, const char* advanceFile, const std::vector<CString>& defaultIndicators)
{
    const CString list = ReadIniStringOr("日线分析", "底部技术指标列表", "", advanceFile);
    std::vector<TabEntry> tabs = TabsOfList(list);
    if (tabs.empty()) {
        for (const CString& name : defaultIndicators)
            if (!name.IsEmpty())
                tabs.push_back({name, kTabFormula, FormulaOf(name), kTabStyleNormal});
        tabs.push_back({"其他指标...", kTabCommand, kMoreIndicatorsCommand, kTabStyleNormal});
    }
    AddTabs(strip, tabs);
}

}  // namespace views
