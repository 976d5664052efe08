#pragma once
// The money flow of the loopback server (0x0B07 today's, 0x0B0C the
// latest): for each stock slot of the request (8-byte codes from +20, empty
// slots skipped) a 156-byte item with the code at +0 and four order-size
// bands of 30 bytes from +10 (out count, in count, in amount, out amount).
// The amounts are made up from the code, so a test knows them.

#include <cstdint>
#include <vector>

#include "core/StockCode.h"

namespace loopback {

constexpr uint16_t PKT_MONEY_FLOW_TODAY = 0x0B07;
constexpr uint16_t PKT_MONEY_FLOW = 0x0B0C;
constexpr size_t kMoneyFlowItemBytes = 156;

bool IsMoneyFlowRequest(uint16_t type);
// The inflow of a band (0-3) of a stock, in yuan; the outflow is 60% of it.
float MoneyFlowInflow(const StockCode& code, int band);
// The answer: header echoed, item count at +16, items from +20. No answer
// for a short request.
std::vector<uint8_t> AnswerMoneyFlow(const uint8_t* request, int length);

}  // namespace loopback
