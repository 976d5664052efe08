// Fuzz entry of the report-tab settings' value split: a block's value in
// "ReportTab.ini" or the user's "ReportTabUsr.ini" (any text a user leaves
// there) read for the market under which the block is listed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "views/ReportTabMarket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)ReportTabMarketOfValue(CString(text.c_str()));
    return 0;
}
