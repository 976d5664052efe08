/*
 * Packs indicator groups into the fixed byte area of a layout record and unpacks them again.
 * Export and ReadGroups walk the area with the same running offset: a 4-byte member count, then
 * one fixed-size entry per member. A change to the layout has to be made in both.
 */
#include "draw/panes/TechStyleRecord.h"

#include <cstring>

#include "platform/base/TextEncoding.h"

namespace tech_style {

namespace {

constexpr size_t kMemberSize = 4 + 32;

}  // namespace

void Export(TechStyleRecord* record, uint8_t chartKind, int32_t period, const std::string& periodName,
            int32_t zoomLevel, const std::vector<StyleGroup>& groups)
{
    record->chartKind = chartKind;
    record->period = period;
    CopyToGbkField(record->periodName, sizeof record->periodName, periodName, false);
    record->zoomLevel = zoomLevel;
    // Clears what an earlier, longer export left, so the bytes after the last group are zero.
    std::memset(record->groupArea, 0, sizeof record->groupArea);
    size_t at = 0;
    int32_t written = 0;
    for (const StyleGroup& group : groups) {
        const size_t need = 4 + kMemberSize * group.size();
        // A group of 56 members needs 4 + 36 x 56 = 2020 bytes and fits an empty area; 57 need
        // 2056 and do not. The first misfit ends the export, even if a later group were small
        // enough.
        if (at + need > sizeof record->groupArea)
            break;
        const auto count = static_cast<int32_t>(group.size());
        // Copied bytewise because the offset in the packed record has no guaranteed alignment.
        std::memcpy(record->groupArea + at, &count, 4);
        at += 4;
        for (const StyleMember& m : group) {
            std::memcpy(record->groupArea + at, &m.flag, 4);
            CopyToGbkField(reinterpret_cast<char*>(record->groupArea + at + 4), 32, m.name, false);
            at += kMemberSize;
        }
        ++written;
    }
    record->groupCount = written;
}

std::vector<StyleGroup> ReadGroups(const TechStyleRecord& record)
{
    std::vector<StyleGroup> groups;
    size_t at = 0;
    for (int32_t g = 0; g < record.groupCount; ++g) {
        if (at + 4 > sizeof record.groupArea)
            break;
        int32_t count = 0;
        std::memcpy(&count, record.groupArea + at, 4);
        at += 4;
        // Dividing the space left keeps a huge count from overflowing a product. A bad count ends
        // the reading, and the groups read before it are still returned.
        if (count < 0 || static_cast<size_t>(count) > (sizeof record.groupArea - at) / kMemberSize)
            break;
        StyleGroup group;
        for (int32_t k = 0; k < count; ++k) {
            StyleMember m;
            std::memcpy(&m.flag, record.groupArea + at, 4);
            m.name = ReadGbkField(reinterpret_cast<const char*>(record.groupArea + at + 4), 32);
            at += kMemberSize;
            group.push_back(std::move(m));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace tech_style
