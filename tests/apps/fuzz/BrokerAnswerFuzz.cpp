// Fuzz entry of the broker seat list's reader of the server's 0x0805
// answers: the first byte picks every group or seat "1000" only; the rest
// is the answer. No row may come from beyond the answer's bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "settings/tools/DlgBrokerList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 18))
        return 0;
    const auto rows = ReadBrokerQueues(data + 1, size - 1, (data[0] & 1) != 0, "1000");
    // Each row takes 12 bytes of the answer after its 20-byte head.
    if (size - 1 < 20 && !rows.empty())
        std::abort();
    if (!rows.empty() && rows.size() > (size - 1 - 20) / 12)
        std::abort();
    return 0;
}
