#include "draw/panes/OutsideData.h"

#include <cstring>

namespace {

OutsideDataReaders& Readers()
{
    static OutsideDataReaders readers;
    return readers;
}

}  // namespace

void SetOutsideDataReaders(OutsideDataReaders readers) { Readers() = std::move(readers); }

const OutsideDataReaders& GetOutsideDataReaders() { return Readers(); }

bool IsOutsideBarRowsType(uint16_t type) { return (type & 0x0F0F) == 0x0102; }

bool IsOutsideMinuteItemsType(uint16_t type) { return (type & 0x0F0F) == 0x0103; }

bool ReadOutsideMinuteItems(const uint8_t* packet, std::vector<InfoMineGroup>* groups)
{
    const OutsideDataReaders& readers = GetOutsideDataReaders();
    if (!packet || !readers.minuteItems)
        return false;
    uint16_t type = 0;
    std::memcpy(&type, packet, 2);
    return IsOutsideMinuteItemsType(type) && readers.minuteItems(packet, -1, groups);
}
