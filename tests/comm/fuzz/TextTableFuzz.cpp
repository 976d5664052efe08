// Fuzz entry for the text-table decoder: any frame, any length.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "comm/TextTableCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> frame(data, data + size);
    CMapStringToPtr map;
    CString error;
    ParseTextTableReply(map, frame.data(), static_cast<int>(size), error);
    FreeTextTableMap(map);
    return 0;
}
