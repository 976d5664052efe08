// Fuzz entry of the server screening's answer (0x0408): the stock codes of
// whatever the server sends, read within the packet.

#include <cstddef>
#include <cstdint>

#include "blocks/TukDlgSrvCondition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const StockCode& code : ReadScreeningAnswer(data, size))
        (void)code.GetCode();
    return 0;
}
