// Fuzz entry of the interval statistics' trade answers (0x0601, 0x0602,
// 0x0607): the input is the answer; the trades read from it are summed as
// the dialog sums them, over the whole day and over a time of day.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "views/AreaStatisticsDlg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    bool taken = false;
    const std::vector<views::TradeRecord> trades = views::ReadTradeAnswer(data, size, &taken);
    views::TradeIntervalInput in;
    in.stock.Set(0x1101, "600000");
    in.threshold = size > 0 ? data[0] : 500;
    views::MakeTradeIntervalTexts(in, trades);
    in.start = 1300;
    in.end = 1330;
    views::MakeTradeIntervalTexts(in, trades);
    return 0;
}
