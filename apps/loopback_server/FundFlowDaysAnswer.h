#pragma once
// The fund-flow days of the loopback server (0x0B0D): for the stock of the
// request (its code at +20) one 160-byte record per weekday of the year up
// to the last day, oldest first: the date, the code and four order-size
// classes of 30 bytes from +14, 超大 first, each {first count, second
// count, first amount, second amount} (amounts in hundredths). The figures
// are made up from the class and the date, so a test knows them: 超大 takes
// in more than it pays out, 散户 pays out more than it takes in.

#include <cstdint>
#include <vector>

#include "core/StockCode.h"

namespace loopback {

constexpr uint16_t PKT_FUND_FLOW_DAYS = 0x0B0D;
constexpr size_t kFundFlowDayBytes = 160;

struct FundFlowDayClass {
    int32_t firstCount = 0;
    int32_t secondCount = 0;
    float firstAmount = 0;   // hundredths
    float secondAmount = 0;  // hundredths
};
// Class 0 is 超大, 3 散户.
FundFlowDayClass FundFlowDayFigures(int cls, int32_t date);
// The answer: header echoed, record count at +16, records from +20; none
// for a short request or a last day that is no date.
std::vector<uint8_t> AnswerFundFlowDays(const uint8_t* request, int length, int32_t lastDay);

}  // namespace loopback
