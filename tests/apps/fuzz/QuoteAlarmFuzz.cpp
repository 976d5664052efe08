// Fuzz entry of the quote alarm's readers: the settings file "HqAlarm.Dat"
// (first byte 0, then the file) and the quote answers the alarm walks
// (first byte 1, then the answer, handed over with exactly its length).
// A settings file that reads writes back to bytes that read again to the
// same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "settings/alarm/HQAlarmManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 18))
        return 0;
    CHQAlarmManager engine{CString()};
    if (data[0] == 0) {
        if (engine.LoadBytes(data + 1, size - 1) != 1)
            return 0;
        const std::vector<uint8_t> written = engine.SaveBytes();
        CHQAlarmManager again{CString()};
        if (again.LoadBytes(written.data(), written.size()) != 1 || again.SaveBytes() != written)
            std::abort();
        return 0;
    }
    // Two watched stocks in the two markets of the answers.
    for (const char* code : {"600000", "000001"}) {
        StockCode c;
        c.Set(code[0] == '6' ? 0x1101 : 0x1201, code);
        engine.stocks.push_back(std::make_unique<HQAlarmStock>(c, -1, 10.0, 0.05));
    }
    engine.mask = 0x7FF;
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[size - 1]);
    if (size > 1)
        std::memcpy(exact.get(), data + 1, size - 1);
    engine.CheckQuotePacket(exact.get(), size - 1);
    engine.CheckQuotePacket(exact.get(), size - 1);
    return 0;
}
