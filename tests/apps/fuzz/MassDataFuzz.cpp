// Fuzz entry of the big-order grid's readers: the first byte picks the
// server's big-order list (0x0901, even) or a quote push (0x0A01, odd); the
// rest is the packet. A list that reads keeps no more trades than its count
// and no trade outside the class; a push keeps no trade outside it either.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "reports/analysis/GridMassData.h"
#include "tests/apps/fuzz/AnswerReaders.h"
#include "tests/support/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    answer_fuzz::InstallMarket();
    const uint8_t* input = data + 1;
    const size_t length = size - 1;
    std::vector<MassTrade> trades;
    if (data[0] % 2 == 0) {
        std::array<uint8_t, 128> statistics{};
        if (!ReadMassAnswer(input, length, 4, 8, &trades, &statistics))
            return 0;
        int32_t count = 0;
        std::memcpy(&count, input + 144, sizeof count);
        FUZZ_CHECK(count > 0 && trades.size() <= static_cast<size_t>(count));
        FUZZ_CHECK(static_cast<size_t>(count) <= (length - 148) / 24);
        for (const MassTrade& trade : trades)
            FUZZ_CHECK(trade.stock && trade.lots >= 400 && trade.lots < 800);
        return 0;
    }
    if (!ReadPushedMassTrades(input, length, 4, 8, &trades))
        return 0;
    for (const MassTrade& trade : trades)
        FUZZ_CHECK(trade.stock && trade.pushed);
    return 0;
}
