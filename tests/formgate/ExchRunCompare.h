/*
 * Checks that two runs are identical, not merely close. Differences in values are reported and the
 * walk goes on, while a difference in size ends it, because the indexing that follows needs equal
 * lengths. A failed ASSERT leaves only this function, so the calling test continues.
 */
#pragma once
// Two parameter runs of the back-test engine compared field by field: the
// same values, statistics, stock runs and trades, byte for byte.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "formgate/tools/backtest/ExchRecords.h"

inline void ExpectSameRun(const ExchParamRun& a, const ExchParamRun& b, const std::string& at)
{
    // Compares object bytes, so doubles must match bit for bit: 0.0 and -0.0 differ here, though
    // == calls them equal.
    const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    EXPECT_EQ(a.index, b.index) << at;
    EXPECT_EQ(a.values, b.values) << at;
    EXPECT_TRUE(same(a.total, b.total)) << at;
    ASSERT_EQ(a.stocks.size(), b.stocks.size()) << at;
    ASSERT_EQ(a.StockRecords().size(), b.StockRecords().size()) << at;
    for (size_t s = 0; s < a.stocks.size(); ++s) {
        const ExchStockRun& x = *a.stocks[s];
        const ExchStockRun& y = *b.stocks[s];
        EXPECT_TRUE(same(a.StockRecords()[s], b.StockRecords()[s])) << at << " stock " << s;
        ASSERT_EQ(x.trades.size(), y.trades.size()) << at << " stock " << s;
        // An empty vector may give a null data(), which memcmp must not receive even for zero
        // bytes, so emptiness is tested first.
        EXPECT_TRUE(x.trades.empty() ||
                    std::memcmp(x.trades.data(), y.trades.data(), x.trades.size() * sizeof(ExchTrade)) == 0)
            << at << " stock " << s;
        EXPECT_EQ(x.name, y.name) << at << " stock " << s;
        EXPECT_EQ(x.cash, y.cash) << at << " stock " << s;
        EXPECT_EQ(x.bestFloating, y.bestFloating) << at << " stock " << s;
        EXPECT_EQ(x.worstFloating, y.worstFloating) << at << " stock " << s;
        EXPECT_EQ(std::tie(x.buySignals, x.successes, x.rise5, x.rise10, x.rise20, x.riseTarget, x.signalBars),
                  std::tie(y.buySignals, y.successes, y.rise5, y.rise10, y.rise20, y.riseTarget, y.signalBars))
            << at << " stock " << s;
    }
}
