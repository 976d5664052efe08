// Fuzz entry of the right-side tables' answer readers (tick, price, summary,
// title, index, statistics, fund-flow and big quote tables; the Hong Kong
// quote, order-book, static, value, text and broker-queue tables; the
// futures information and position tables): an input is a
// reader kind, its mode and an answer, handed over as the view hands it,
// with exactly the bytes received. Every count and record must be judged
// against them; the sanitizers catch a read past the packet.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/QKBase.h"
#include "tests/apps/fuzz/AnswerReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1u << 20))
        return 0;
    answer_fuzz::InstallMarket();
    const int kind = data[0] % answer_fuzz::kTableKinds;
    const bool history = (data[1] & 1) != 0;
    // The tick table's index mode (kind 1) and the index summary (kind 5)
    // show an index.
    CStockInfo* stock = answer_fuzz::StockOfTable(kind, kind == 1 || kind == 5 || (data[1] & 2) != 0);
    std::unique_ptr<CQKBase> object = answer_fuzz::MakeTable(kind, stock, history);
    std::vector<uint8_t> packet = answer_fuzz::ReachingPacket(data + 2, size - 2, *object, *stock);
    const int length = static_cast<int>(packet.size());
    // The view's own judgement first (it drops what no object may see),
    // then the object's, which must hold without it.
    (void)AnswerFault(AnswerBytes(packet.data(), length));
    object->OnUpdate(packet.data(), nullptr, length);
    return 0;
}
