// Fuzz entry of the chart panes' answer readers (the day and minute K-line
// pane, the minute-trend pane): an input is a pane kind, whether it shows an
// index, and an answer handed over with exactly the bytes received.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/QKBase.h"
#include "tests/apps/fuzz/AnswerReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1u << 20))
        return 0;
    answer_fuzz::InstallMarket();
    CStockInfo* stock = answer_fuzz::Stock((data[1] & 2) != 0);
    std::unique_ptr<CQKBase> pane = answer_fuzz::MakePane(data[0], stock);
    std::vector<uint8_t> packet = answer_fuzz::ReachingPacket(data + 2, size - 2, *pane, *stock);
    pane->OnUpdate(packet.data(), nullptr, static_cast<int>(packet.size()));
    return 0;
}
