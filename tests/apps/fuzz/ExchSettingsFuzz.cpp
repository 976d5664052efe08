// Fuzz entry of the back-test's settings reader ("exchsetting.cfg"): the
// input is the file as it lies in the settings folder. What reads must
// write back to bytes that read again to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/StockInfo.h"
#include "formgate/tools/backtest/ExchSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 18))
        return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    // Every stored stock resolves to one placeholder, as the host answers;
    // no stored formula is known.
    static CStockInfo placeholder;
    ExchFileLinks links;
    links.findStock = [](const StockCode&) { return &placeholder; };
    const auto content = exch_settings_file::Read(bytes, ExchSharedValues{}, links);
    if (!content)
        return 0;
    (void)content->settings.optimize.CombinationCount();
    const std::vector<uint8_t> written = exch_settings_file::Write(content->settings, content->shared);
    const auto again = exch_settings_file::Read(written, ExchSharedValues{}, links);
    if (!again || exch_settings_file::Write(again->settings, again->shared) != written)
        std::abort();
    return 0;
}
