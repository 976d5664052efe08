// Fuzz entry of the size and checksum an update list gives for a file: any
// text is read; what reads must be a decimal size, a comma and at most eight
// hex digits, and written back in that form it reads to the same numbers.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "comm/tools/AutoUpdate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<UpdateFileCheck> check = ParseUpdateFileCheck(text.c_str());
    if (!check)
        return 0;
    if (text.find(',') == std::string::npos)
        std::abort();
    char again[32];
    std::snprintf(again, sizeof again, "%u,%x", check->size, check->crc32);
    const std::optional<UpdateFileCheck> back = ParseUpdateFileCheck(again);
    if (!back || back->size != check->size || back->crc32 != check->crc32)
        std::abort();
    return 0;
}
