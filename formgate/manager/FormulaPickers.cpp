/*
 * Turns a request type and argument into a list of tree copies, without touching any window.
 * EmbedPickerRecord stores the flags, argument and type; PlanPickerCopies expands that record,
 * handing it to PlanCopyAllTrees when the type's low nibble names no kind. Both planners let at
 * most the first copy carry kCopyClearFirst.
 */
#include "formgate/manager/FormulaPickers.h"

#include <cstddef>

namespace {

constexpr uint8_t kTreeTypes[4] = {1, 2, 4, 8};
// The manager's trees in tab order.
constexpr uint8_t kTabTypes[4] = {1, 4, 2, 8};
constexpr uint32_t kGroupedKindFlags = 0x90008;  // types 0x41x

// A picker is cleared once, by its first copy: clearing again at every
// kind would leave only the last kind asked for.
void KeepClearForTheFirst(std::vector<PickerCopy>& copies)
{
    for (size_t i = 1; i < copies.size(); ++i)
        copies[i].flags &= ~kCopyClearFirst;
}

}  // namespace

uint32_t EmbedCopyFlags(int32_t type, int32_t argument)
{
    uint32_t flags = (type & 0xF0) == 0x10 ? kGroupedKindFlags : kCopyAppend;
    if (argument > 0xFFFFFF)
        flags = (flags & ~kCopyFlat) + 0x220000;
    return flags;
}

PickerRecord EmbedPickerRecord(int32_t type, int32_t argument)
{
    const uint32_t flags = EmbedCopyFlags(type, argument);
    if ((type & 0xF) == 0)
        return {flags, 0, 0};
    return {flags, argument, type};
}

std::vector<PickerCopy> PlanCopyAllTrees(uint32_t flags)
{
    std::vector<PickerCopy> copies;
    for (uint8_t type : kTabTypes) {
        uint32_t used = flags;
        // Only this exact value is split: the first copy clears and the other three append. Other
        // flags go to the four copies alike.
        if (flags == kCopyAppend)
            used = copies.empty() ? kCopyClearFirst : kCopyAppend;
        copies.push_back({type, used, 0});
    }
    KeepClearForTheFirst(copies);
    return copies;
}

std::vector<PickerCopy> PlanPickerCopies(const PickerRecord& record)
{
    if ((record.typeMask & 0xF) == 0)
        return PlanCopyAllTrees(record.copyFlags);
    std::vector<PickerCopy> copies;
    // A mask of 0x16 gives the trees 2 and 4, in that order.
    for (uint8_t type : kTreeTypes)
        if (record.typeMask & type)
            copies.push_back({type, record.copyFlags, record.argument});
    KeepClearForTheFirst(copies);
    return copies;
}
