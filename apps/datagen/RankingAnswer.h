#pragma once
// The comprehensive ranking answer (0x0205) of a generated trading day: the
// nine rankings of the ranking page built from every share's day, as a quote
// server would send them, so the local data server can answer the page's
// ranking request from the stored answer.

#include <cstdint>
#include <vector>

#include "core/StockCode.h"

// What one share's day gives the rankings. Prices in thousandths of a yuan,
// volumes in lots, the amount in yuan.
struct RankingSample {
    StockCode code;
    int32_t last = 0;
    int32_t previousClose = 0;
    // The last prices of the day's closing minutes: [0] five minutes before
    // the close, [5] the close.
    int32_t closingMinutes[6] = {};
    int32_t high = 0;
    int32_t low = 0;
    int64_t bidVolume = 0;       // the five bid levels together
    int64_t askVolume = 0;       // the five ask levels together
    int64_t volume = 0;
    int64_t averageVolume = 0;   // of the last five days
    double amount = 0.0;
};

// The answer for the market with all nine rankings of `rows` items each (fewer
// shares leave the rest of each ranking empty): header with the market in its
// stock code, kind bits 0x1FF, the row count, the minutes of the short-term
// rankings (1 to 5; 0 means five and is stored as 0), then per
// ranking bit in increasing order the 16-byte items {market, code, last
// price, ranking value}. Values: change x 1000 and five-minute change x 100
// in percent, order ratio, range and volume ratio x 100, amount in units of
// 100 yuan (ten-thousands with two decimals).
std::vector<uint8_t> BuildRankingAnswer(uint16_t market, const std::vector<RankingSample>& samples, int rows,
                                        int minutes);
