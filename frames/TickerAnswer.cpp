/*
 * Feeds the index quotes of an answer to the status bar one by one, then the market breadth once.
 * Count and length are checked before the first update, so a refused answer never changes part of
 * the bar. Breadth needs two items, and the bar gets null pointers when fewer came.
 */
#include "frames/TickerAnswer.h"

#include <cstring>

#include "core/RunLog.h"
#include "core/StockCode.h"
#include "platform/base/CString.h"
#include "pages/QKStatusBarWnd.h"

namespace {

// Within an item: the quote after the code, the breadth words in its tail.
constexpr int kItemQuote = 8;
constexpr int kItemBreadth = 20;

void LogDrop(int length)
{
    CString line;
    line.Format("指数应答被丢弃 (count past the bytes received), 长度 %d", length);
    WriteErrorLog(MODULE_PROGRAM, "TickerAnswer", __LINE__, line);
}

BreadthRecord BreadthOf(const uint8_t* item)
{
    // Six 16-bit words from offset 20 end at 32, the item's end; they are also the last 12 bytes
    // of the quote read from offset 8.
    uint16_t words[6];
    std::memcpy(words, item + kItemBreadth, sizeof words);
    return BreadthRecord{words[0], words[1], words[2], words[3], words[4], words[5]};
}

}  // namespace

int ApplyTickerAnswer(CQKStatusBarWnd* bar, const uint8_t* answer, int length)
{
    // Tested before the answer, so without a bar even a bad answer gives 0 and no log line.
    if (!bar)
        return 0;
    if (!answer || length < TICKER_ANSWER_ITEMS) {
        LogDrop(length);
        return -1;
    }
    int16_t count = 0;
    std::memcpy(&count, answer + TICKER_ANSWER_COUNT, sizeof count);
    if (count < 0 || count > (length - TICKER_ANSWER_ITEMS) / TICKER_ANSWER_ITEM_SIZE) {
        LogDrop(length);
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t* item = answer + TICKER_ANSWER_ITEMS + i * TICKER_ANSWER_ITEM_SIZE;
        StockCode code{};
        TickerQuote quote;
        std::memcpy(&code, item, sizeof code);
        std::memcpy(&quote, item + kItemQuote, sizeof quote);
        bar->UpdateIndexTicker(&code, &quote);
    }
    if (count >= 2) {
        const BreadthRecord first = BreadthOf(answer + TICKER_ANSWER_ITEMS);
        const BreadthRecord second = BreadthOf(answer + TICKER_ANSWER_ITEMS + TICKER_ANSWER_ITEM_SIZE);
        bar->UpdateMarketBreadth(&first, &second);
    } else {
        bar->UpdateMarketBreadth(nullptr, nullptr);
    }
    return count;
}
