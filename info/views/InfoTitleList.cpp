/*
 * Fills a list control and a parallel vector from one source of information titles.
 * FillInfoTitleList picks the source, orders its records and passes them to Insert, which adds the
 * row, keeps the line and ties the two together through the item data. A flag shared by those
 * calls gives the selection to the first line that matches the current title.
 */
#include "info/views/InfoTitleList.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/RunLog.h"
#include "platform/controls/ListCtrl.h"

namespace {

void Insert(CListCtrl& list, std::vector<InfoTitleLine>& lines, const InfoTitleLine& line,
            const InfoTitleRecord* current, bool* selected, const char* logFile)
{
    const int row = list.GetItemCount();
    const int image = line.stored ? kStoredTitleImage : 0;
    const int at = list.InsertItem(LVIF_TEXT | LVIF_IMAGE, row, InfoTitleLineText(line.record.title), 0, 0, image, 0);
    // A failed insertion leaves `lines` untouched, so no line is kept without a row.
    if (at < 0) {
        WriteErrorLog(MODULE_PROGRAM, logFile, __LINE__, "插入失败");
        return;
    }
    lines.push_back(line);
    list.SetItemData(at, static_cast<DWORD_PTR>(lines.size() - 1));
    // The compare covers the bytes of the whole title record. For day groups the date has already
    // been replaced by the group's, so `current` must carry that date to match.
    if (current && !*selected && std::memcmp(&line.record.title, current, sizeof *current) == 0) {
        list.SetItemState(at, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list.EnsureVisible(at, FALSE);
        *selected = true;
    }
}

}  // namespace

CString InfoTitleLineText(const InfoTitleRecord& title)
{
    CString when;
    // 20240315 gives 2024年03月15日, and a secondKey of 93005 gives 09:30:05. Zero means absent, so a
    // time of exactly midnight is left out.
    if (title.date != 0)
        when.Format("%04d年%02d月%02d日", title.date / 10000, title.date / 100 % 100, title.date % 100);
    if (title.secondKey != 0) {
        CString time;
        time.Format("%02d:%02d:%02d", title.secondKey / 10000, title.secondKey / 100 % 100, title.secondKey % 100);
        when += time;
    }
    return when.IsEmpty() ? title.Title() : when + "   " + title.Title();
}

void FillInfoTitleList(CListCtrl& list, std::vector<InfoTitleLine>& lines, const InfoTitleSources& sources,
                       const InfoTitleRecord* current, const char* logFile)
{
    bool selected = false;
    if (sources.stored) {
        for (const InfoRecord& record : *sources.stored)
            Insert(list, lines, {record, true}, current, &selected, logFile);
    } else if (sources.titles) {
        std::vector<const InfoTitleRecord*> sorted;
        std::copy_if(sources.titles->begin(), sources.titles->end(), std::back_inserter(sorted),
                     [](const InfoTitleRecord* r) { return r != nullptr; });
        // Date and time join into one number, 20240315 and 93005 giving 20240315093005, which
        // needs 64 bits.
        const auto key = [](const InfoTitleRecord* r) { return int64_t{r->date} * 1000000 + r->secondKey; };
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const InfoTitleRecord* a, const InfoTitleRecord* b) { return key(a) > key(b); });
        for (const InfoTitleRecord* record : sorted) {
            InfoTitleLine line;
            line.record.title = *record;
            Insert(list, lines, line, current, &selected, logFile);
        }
    } else if (sources.groups) {
        std::vector<const InfoDateGroup*> days;
        for (const InfoDateGroup& group : *sources.groups)
            days.push_back(&group);
        // Only the days are sorted; records within a day keep their order.
        std::stable_sort(days.begin(), days.end(),
                         [](const InfoDateGroup* a, const InfoDateGroup* b) { return a->date > b->date; });
        for (const InfoDateGroup* day : days)
            for (const auto& record : day->records) {
                if (!record) {
                    WriteErrorLog(MODULE_PROGRAM, logFile, __LINE__, "有错误的内存块");
                    continue;
                }
                InfoTitleLine line;
                line.record.title = *record;
                line.record.title.date = day->date;
                Insert(list, lines, line, current, &selected, logFile);
            }
    }
    if (!selected && list.GetItemCount() > 0) {
        list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list.EnsureVisible(0, FALSE);
    }
}
