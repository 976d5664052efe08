/*
 * Answers a request for several stocks' daily bars straight from the history files.
 * AnswerAlarmFeed limits the count to the codes the request has room for, loads each file through
 * DayFile and appends an item per stock with bars. The item count is written last, when it is
 * known.
 */
#include "apps/loopback_server/AlarmFeedAnswer.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "comm/local/HistoryFiles.h"
#include "core/KLineRecord.h"
#include "core/StockCode.h"
#include "platform/base/PathMap.h"

namespace loopback {

namespace {

constexpr size_t kCountAt = 28;
constexpr size_t kCodesAt = 32;
constexpr size_t kPeriodAt = 22;
constexpr size_t kItemsAt = 24;
constexpr size_t kItemHead = 12;
constexpr size_t kBar = 40;
constexpr int kDefaultBars = 70;

template <class T>
T Field(const uint8_t* at)
{
    T value{};
    std::memcpy(&value, at, sizeof value);
    return value;
}

// A file that cannot be opened gives an empty vector, which the caller skips like a file without
// one whole bar.
std::vector<uint8_t> DayFile(const StockCode& code)
{
    const int16_t period = 1;
    const CString path = FindHistoryFilePath(&code, HISTORY_KIND_DAY, HISTORY_PATH_CODE, nullptr, &period);
    std::ifstream in(ToNativePath(path.GetString()), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::vector<uint8_t> AnswerAlarmFeed(const uint8_t* request, int length)
{
    if (!request || length < static_cast<int>(kCodesAt))
        return {};
    const auto size = static_cast<size_t>(length);
    const uint32_t asked = Field<uint32_t>(request + kCountAt);
    // The smaller number wins: a request of 52 bytes has room for (52 - 32) / 8 = 2 codes, even if
    // it asks for 5.
    const size_t count = std::min<size_t>(asked, (size - kCodesAt) / sizeof(StockCode));
    int wanted = Field<uint16_t>(request + kPeriodAt);
    if (wanted < 1 || wanted > 150)
        wanted = kDefaultBars;
    std::vector<uint8_t> answer(request, request + 20);
    answer.resize(kItemsAt, 0);
    int32_t items = 0;
    for (size_t i = 0; i < count; ++i) {
        const StockCode code = Field<StockCode>(request + kCodesAt + i * sizeof(StockCode));
        const std::vector<uint8_t> file = DayFile(code);
        const size_t bars = file.size() / kBar;
        if (bars == 0)
            continue;
        const size_t kept = std::min<size_t>(bars, static_cast<size_t>(wanted));
        const auto n = static_cast<int32_t>(kept);
        const size_t at = answer.size();
        answer.resize(at + kItemHead + kBar * (kept + 1), 0);
        std::memcpy(answer.data() + at, &n, sizeof n);
        std::memcpy(answer.data() + at + 4, &code, sizeof code);
        // The copy takes the end of the file: with 250 bars and 70 wanted it starts at record 180.
        // The extra record stays zero and is not counted in n.
        std::memcpy(answer.data() + at + kItemHead, file.data() + (bars - kept) * kBar, kept * kBar);
        ++items;
    }
    std::memcpy(answer.data() + 20, &items, sizeof items);
    return answer;
}

}  // namespace loopback
