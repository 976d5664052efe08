#pragma once
// The technical-analysis part of a page's layout record: chart kind,
// period, period name, zoom level and the indicator groups, kept in a
// 2048-byte group area (per group a member count, per member its
// indicator flag and a 32-byte name).

#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct TechStyleRecord {
    uint8_t chartKind;
    int32_t period;
    char periodName[32];
    int32_t zoomLevel;
    int32_t reserved[4];  // fields of the page the pane does not touch
    int32_t groupCount;
    uint8_t groupArea[2048];
};
#pragma pack(pop)
static_assert(sizeof(TechStyleRecord) == 1 + 4 + 32 + 4 + 16 + 4 + 2048, "layout record part is packed");

struct StyleMember {
    std::string name;  // UTF-8; stored as GBK, cut to 32 bytes
    int32_t flag = 0;
};
using StyleGroup = std::vector<StyleMember>;

namespace tech_style {

// Fills the record. Groups that do not fit the area whole are left out and
// the group count says how many were written, so a reader never meets a
// cut group.
void Export(TechStyleRecord* record, uint8_t chartKind, int32_t period, const std::string& periodName,
            int32_t zoomLevel, const std::vector<StyleGroup>& groups);
// The groups of a record; reading stops at the end of the area.
std::vector<StyleGroup> ReadGroups(const TechStyleRecord& record);

}  // namespace tech_style
