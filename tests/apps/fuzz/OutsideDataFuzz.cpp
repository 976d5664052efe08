// Fuzz entry of the chart panes' outside data: a packet of the information
// channel at the day chart, the minute chart or the index chart, read
// through the program's outside-library readers. The library's answer is
// outside data like the packet, so the input gives both: the packet is the
// input after its two leading bytes, and the library answers the packet's
// bytes from offset 16 on. The first byte picks the pane, the second
// whether the packet carries the pane's type family and serial.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/QKBase.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/BarTime.h"
#include "draw/panes/OutsideData.h"
#include "tests/apps/fuzz/AnswerReaders.h"
#include "tests/apps/fuzz/FuzzPanes.h"

namespace {

constexpr uint8_t kSerial = 0x5C;

bool LibraryAnswer(const uint8_t* packet, int length, std::vector<uint8_t>* answer)
{
    if (length <= 16)
        return false;
    answer->assign(packet + 16, packet + length);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1u << 20))
        return 0;
    static const bool installed = [] {
        answer_fuzz::InstallMarket();
        OutsideDataReaders readers;
        readers.serial = kSerial;
        SetOutsideDataReaders(OutsideLibraryReaders(readers, &LibraryAnswer));
        return true;
    }();
    (void)installed;
    const int kind = data[0] % 3;
    std::unique_ptr<CQKBase> pane = answer_fuzz::PaneOfKind(kind, answer_fuzz::Stock(false));
    std::vector<uint8_t> packet(data + 2, data + size);
    if (packet.size() >= 3 && (data[1] & 1)) {
        // The family the pane reads (rows for bars, items for minutes) and
        // the serial it takes.
        const uint16_t type = static_cast<uint16_t>(kind == 0 ? 0x0102 : 0x0103);
        std::memcpy(packet.data(), &type, 2);
        packet[2] = kind == 1 ? NextRequestSerial(0) : kSerial;
    }
    pane->OnOutsideData(packet.data(), nullptr, static_cast<int>(packet.size()));
    return 0;
}
