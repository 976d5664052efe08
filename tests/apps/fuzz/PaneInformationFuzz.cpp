// Fuzz entry of the chart panes' information answers read through the
// program's installed readers: the after-close list (kind 105) that marks the
// day chart's bars and the minute information (kind 0x60) that marks the
// minute and index charts. An input is a pane kind, whether the answer is on
// the pane's stock, and the answer with exactly the bytes received; the day
// pane holds sixty bars first, so rows have bars to mark.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/QKBase.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/BarTime.h"
#include "info/views/InfoViewHooks.h"
#include "tests/apps/fuzz/AnswerReaders.h"
#include "tests/apps/fuzz/FuzzPanes.h"

namespace {

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1u << 20))
        return 0;
    static const bool installed = [] {
        answer_fuzz::InstallMarket();
        InstallPaneInformationReaders();
        return true;
    }();
    (void)installed;
    std::unique_ptr<CQKBase> pane = answer_fuzz::PaneOfKind(data[0], answer_fuzz::Stock(false));
    const CStockInfo* stock = pane->GetCurCode();
    std::vector<uint8_t> packet(data + 2, data + size);
    if (packet.size() >= 3)
        packet[2] = NextRequestSerial(0);
    if (stock && packet.size() >= 16 && (data[1] & 1))
        std::memcpy(packet.data() + 8, &stock->m_code, 8);
    pane->OnUpdate(packet.data(), nullptr, static_cast<int>(packet.size()));
    return 0;
}
