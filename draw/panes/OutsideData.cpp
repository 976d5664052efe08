#include "draw/panes/OutsideData.h"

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
