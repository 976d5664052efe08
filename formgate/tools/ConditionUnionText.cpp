/*
 * Turns screening conditions and their unions into display text, and looks up field captions in
 * the catalogue the host supplies. The catalogue is fetched anew on each call and may be null, in
 * which case captions and lists come back empty. A union carries its headline as its name, which
 * the two setters renew whenever mode or window changes. DescribeUnionList prints that stored name
 * and adds a line from ConditionText for each condition.
 */
#include "formgate/tools/ConditionUnionText.h"

#include <cstdlib>
#include <map>

#include "formula/engine/HostLink.h"

namespace {

// The host's caption catalogue: group name to id to caption.
using CaptionCatalogue = std::map<CString, std::map<uint32_t, CString>>;

// Uses find rather than indexing, so a missing group or id gives empty text and the host's maps
// gain no entries.
CString CaptionIn(const CaptionCatalogue& catalogue, const char* group, uint32_t id)
{
    const auto found = catalogue.find(CString(group));
    if (found == catalogue.end())
        return CString();
    const auto caption = found->second.find(id);
    return caption == found->second.end() ? CString() : caption->second;
}

}  // namespace

CString UnionText(const ConditionUnion& entry)
{
    // Any mode other than kUnionAny reads as "all", the same test UnionImage makes, so text and
    // image agree.
    const char* condition = entry.mode != kUnionAny ? kAllConditionsText : kAnyConditionText;
    // Without a window the headline is the mode text alone. With 0 and 5 and all conditions
    // required it becomes "向前0-5天之间,下列条件同时成立".
    if (entry.values[0] == 0 && entry.values[1] == 0)
        return condition;
    CString text;
    text.Format("向前%i-%i天之间,%s", entry.values[0], entry.values[1], condition);
    return text;
}

// Change the mode through here: a direct write would leave the old headline in the name, which
// DescribeUnionList shows.
void SetUnionMode(ConditionUnion& entry, uint8_t mode)
{
    entry.mode = mode;
    entry.name = UnionText(entry);
}

void SetUnionWindow(ConditionUnion& entry, int32_t fromDays, int32_t toDays)
{
    entry.values[0] = fromDays;
    entry.values[1] = toDays;
    entry.name = UnionText(entry);
}

int UnionImage(const ConditionUnion& entry) { return entry.mode != kUnionAny ? kUnionAllImage : kUnionAnyImage; }

CString ConditionKindPrefix(int32_t kind)
{
    switch (kind) {
    case 1: return "技术指标";
    case 2: return "条件选股";
    case 4: return "交易系统";
    case 8: return "五彩Ｋ线";
    default: return CString();
    }
}

CString FieldCaption(int32_t id)
{
    const auto* catalogue = static_cast<const CaptionCatalogue*>(GetHostColumnGroups());
    // Negative ids are turned away before the cast, which would make large unsigned keys of them.
    if (!catalogue || id < 0)
        return CString();
    const auto key = static_cast<uint32_t>(id);
    CString caption = CaptionIn(*catalogue, "财务数据", key);
    return caption.IsEmpty() ? CaptionIn(*catalogue, "股本数据", key) : caption;
}

std::vector<std::pair<uint32_t, CString>> FieldCatalogue(const char* group)
{
    // The entries are copied, so callers hold nothing of the host's maps; the map's order puts
    // them in ascending id.
    std::vector<std::pair<uint32_t, CString>> entries;
    const auto* catalogue = static_cast<const CaptionCatalogue*>(GetHostColumnGroups());
    if (!catalogue)
        return entries;
    if (const auto found = catalogue->find(CString(group)); found != catalogue->end())
        entries.assign(found->second.begin(), found->second.end());
    return entries;
}

CString ConditionText(const ConditionItem& item)
{
    CString text;
    if (item.type == kConditionField) {
        // Described with the caption; the condition keeps its id.
        ConditionItem shown(item);
        // Only the copy gets the caption, because the id in the original is what a later lookup
        // needs.
        shown.lineName = FieldCaption(std::atoi(item.lineName.GetString()));
        shown.Describe(&text, nullptr);
        return text;
    }
    const CString prefix = ConditionKindPrefix(item.type);
    item.Describe(&text, &prefix);
    return text;
}

bool HasConditions(const ConditionUnionList& list)
{
    // Null unions are skipped. The screening dialog uses the answer to decide whether an edited
    // list is kept or dropped.
    for (const auto& entry : list.unions)
        if (entry && !entry->items.empty())
            return true;
    return false;
}

CString DescribeUnionList(const ConditionUnionList* list)
{
    CString text;
    if (!list)
        return text;
    int u = 0;
    for (const auto& entry : list->unions) {
        if (!entry)
            continue;
        // Null entries take no number, so the numbering has no gaps: a null followed by a union
        // with two conditions gives "1.", "1.1" and "1.2".
        ++u;
        CString line;
        line.Format("%i.", u);
        text += line + entry->name + "\r\n";
        int c = 0;
        for (const auto& item : entry->items) {
            if (!item)
                continue;
            ++c;
            line.Format("%i.%i", u, c);
            text += line + ConditionText(*item) + "\r\n";
        }
    }
    return text;
}
