// The loopback server's fund-flow days: one record per weekday up to the
// last day, oldest first, for the stock asked about; 超大 takes in more
// than it pays out and 散户 pays out more every day.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "apps/loopback_server/FundFlowDaysAnswer.h"

namespace {

// The shortest request that is answered, 28 bytes: the type, a serial at 2 and the eight-byte
// stock code at 20.
std::vector<uint8_t> Request(const char* code)
{
    std::vector<uint8_t> request(28, 0);
    const uint16_t type = loopback::PKT_FUND_FLOW_DAYS;
    std::memcpy(request.data(), &type, 2);
    request[2] = 9;
    StockCode stock;
    stock.Set(0x1101, code);
    std::memcpy(request.data() + 20, &stock, 8);
    return request;
}

// Records are 160 bytes each behind a 20-byte header and begin with their date, so record 2 is
// read at 340.
int32_t DateAt(const std::vector<uint8_t>& answer, size_t i)
{
    int32_t date = 0;
    std::memcpy(&date, answer.data() + 20 + 160 * i, 4);
    return date;
}

TEST(FundFlowDaysAnswer, WeekdaysUpToTheLastDayForTheStockAsked)
{
    const std::vector<uint8_t> request = Request("600036");
    // 2024-05-06 is a Monday.
    const std::vector<uint8_t> answer = loopback::AnswerFundFlowDays(request.data(), 28, 20240506);
    ASSERT_GE(answer.size(), 20u);
    EXPECT_EQ(answer[2], 9) << "the serial is echoed";
    int32_t n = 0;
    std::memcpy(&n, answer.data() + 16, 4);
    // About a year of weekdays; the check also keeps the n - 2 index below valid.
    ASSERT_GT(n, 250);
    ASSERT_EQ(answer.size(), 20 + 160 * static_cast<size_t>(n));
    EXPECT_EQ(DateAt(answer, static_cast<size_t>(n - 1)), 20240506);
    EXPECT_EQ(DateAt(answer, static_cast<size_t>(n - 2)), 20240503) << "the weekend is left out";
    // Strictly rising dates prove both the order and that no day is repeated.
    for (int i = 1; i < n; ++i)
        ASSERT_LT(DateAt(answer, static_cast<size_t>(i - 1)), DateAt(answer, static_cast<size_t>(i))) << i;
    // In the first record the code's text comes after the four-byte date and the two-byte market
    // type.
    EXPECT_EQ(std::memcmp(answer.data() + 20 + 6, "600036", 6), 0);

    // Class 0 is the one that takes in more and class 3 the one that pays out more.
    for (int32_t date : {20240506, 20240507}) {
        const loopback::FundFlowDayClass large = loopback::FundFlowDayFigures(0, date);
        const loopback::FundFlowDayClass small = loopback::FundFlowDayFigures(3, date);
        EXPECT_GT(large.firstAmount, large.secondAmount) << date;
        EXPECT_LT(small.firstAmount, small.secondAmount) << date;
    }
    // One byte short cuts into the stock code; the next line's date has month 13 and day 32.
    EXPECT_TRUE(loopback::AnswerFundFlowDays(request.data(), 27, 20240506).empty()) << "a short request";
    EXPECT_TRUE(loopback::AnswerFundFlowDays(request.data(), 28, 20241332).empty()) << "no date";
}

}  // namespace
