// Fuzz entry of the readers of the alarm monitor's files: the first byte
// picks "AlarmCondition.dat" or "AlarmInfo.dat", the rest is the file as it
// lies in the settings folder. What reads must write back to bytes that
// read again to the same records.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/StockInfo.h"
#include "formgate/tools/alarm/AlarmFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 18))
        return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1) {
        std::optional<hit_file::Content> content = hit_file::Read(bytes);
        if (!content)
            return 0;
        const std::vector<uint8_t> written = hit_file::Write(content->options, content->hits);
        std::optional<hit_file::Content> again = hit_file::Read(written);
        if (!again || again->hits.size() != content->hits.size() || hit_file::Write(again->options, again->hits) != written)
            std::abort();
        return 0;
    }
    // Every stored stock resolves to the one placeholder, as the host answers.
    static CStockInfo placeholder;
    const AlarmStockResolver resolve = [](const StockCode&) { return &placeholder; };
    std::optional<AlarmList> alarms = alarm_file::Read(bytes, resolve);
    if (!alarms)
        return 0;
    std::vector<const AlarmCondition*> list;
    for (const auto& alarm : *alarms) {
        (void)alarm->KindText();
        list.push_back(alarm.get());
    }
    const std::vector<uint8_t> written = alarm_file::Write(list);
    std::optional<AlarmList> again = alarm_file::Read(written, resolve);
    if (!again || again->size() != alarms->size())
        std::abort();
    return 0;
}
