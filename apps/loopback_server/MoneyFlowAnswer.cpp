/*
 * Answers a money-flow request in two passes: the non-empty stock slots are gathered first,
 * because their number fixes the answer's size, and then one item is filled for each. The amounts
 * come from MoneyFlowInflow, which depends on nothing but the code and the band. No state is kept,
 * so calling it again gives the same figure that was sent.
 */
#include "apps/loopback_server/MoneyFlowAnswer.h"

#include <cstring>

namespace loopback {

namespace {

constexpr size_t kSlotsAt = 20;
constexpr size_t kItemsAt = 20;

template <typename T>
void Put(uint8_t* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

}  // namespace

bool IsMoneyFlowRequest(uint16_t type) { return type == PKT_MONEY_FLOW_TODAY || type == PKT_MONEY_FLOW; }

float MoneyFlowInflow(const StockCode& code, int band)
{
    unsigned digits = 0;
    for (char c : code.m_szCode)
        digits = digits * 10 + static_cast<unsigned>(c >= '0' && c <= '9' ? c - '0' : 0);
    // For the code 600000, 600000 % 89 is 51, plus 11 is 62, so band 0 gets 620000 and band 1 gets
    // 1240000. The added 11 keeps the inflow above zero, and the largest result, 3960000, is still
    // exact in a float.
    return static_cast<float>((digits % 89 + 11) * 10000u * static_cast<unsigned>(band + 1));
}

std::vector<uint8_t> AnswerMoneyFlow(const uint8_t* request, int length)
{
    if (!request || length < static_cast<int>(kSlotsAt))
        return {};
    std::vector<StockCode> codes;
    // Trailing bytes too few for a whole code are ignored; a request of just 20 bytes gets an
    // answer with no items.
    for (size_t at = kSlotsAt; at + sizeof(StockCode) <= static_cast<size_t>(length); at += sizeof(StockCode)) {
        StockCode code;
        std::memcpy(&code, request + at, sizeof code);
        if (code.m_wMarket != 0)
            codes.push_back(code);
    }
    std::vector<uint8_t> answer(kItemsAt + codes.size() * kMoneyFlowItemBytes, 0);
    std::memcpy(answer.data(), request, 16);
    answer[3] = 0;
    Put(answer.data() + 16, static_cast<int32_t>(codes.size()));
    for (size_t i = 0; i < codes.size(); ++i) {
        uint8_t* item = answer.data() + kItemsAt + i * kMoneyFlowItemBytes;
        std::memcpy(item, &codes[i], sizeof(StockCode));
        for (int band = 0; band < 4; ++band) {
            // Bands start at +10, +40, +70 and +100. Only the first 16 bytes of each are filled;
            // the rest of the item stays zero.
            uint8_t* b = item + 10 + 30 * band;
            const float in = MoneyFlowInflow(codes[i], band);
            Put(b, int32_t{40 + band});
            Put(b + 4, int32_t{50 + band});
            Put(b + 8, in);
            Put(b + 12, in * 0.6f);
        }
    }
    return answer;
}

}  // namespace loopback
