/*
 * Checks how an answer with reference prices and average volumes is applied to the stocks of the
 * market table. Answer builds the bytes by hand at the offsets the reader expects, and its count
 * is given apart from the items so that it can be wrong. The fixture gives three stocks known
 * values; the tests then look at the return value and at what the stocks hold afterwards.
 */
#include "frames/StockStatusAnswer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "tests/frames/TestMarkets.h"

namespace {

constexpr uint16_t kMarket = 0x4100;

struct Item {
    const char* code;
    int32_t refPrice;
    int32_t volume;
};

std::vector<uint8_t> Answer(const std::vector<Item>& items, int16_t count)
{
    // Filled with zeros, which also ends the name, as it is copied without its terminator.
    std::vector<uint8_t> answer(STOCK_STATUS_ITEMS + items.size() * STOCK_STATUS_ITEM_SIZE, 0);
    const uint16_t type = 0x0105;
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + STOCK_STATUS_COUNT, &count, 2);
    for (size_t i = 0; i < items.size(); ++i) {
        uint8_t* item = answer.data() + STOCK_STATUS_ITEMS + i * STOCK_STATUS_ITEM_SIZE;
        std::memcpy(item, "名称", std::strlen("名称"));
        StockCode code{};
        // Must be the sub-market that SetUp adds, or the lookup of the code finds no stock.
        code.Set(kMarket + 1, items[i].code);
        std::memcpy(item + 16, &code, 8);
        std::memcpy(item + 24, &items[i].refPrice, 4);
        std::memcpy(item + 28, &items[i].volume, 4);
    }
    return answer;
}

CStockInfo* Stock(const char* text)
{
    StockCode code{};
    code.Set(kMarket + 1, text);
    return FindStockByCode(&code, FALSE);
}

class StockStatusAnswerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddTestMarket(kMarket, {{kMarket + 1, {"AAA", "BBB", "CCC"}}});
        for (const char* code : {"AAA", "BBB", "CCC"}) {
            // Stops before the pointer is used if the market was not added as expected.
            ASSERT_TRUE(Stock(code));
            // Every stock starts at 1000 and 500, the values the items are compared with.
            Stock(code)->m_nRefPrice = 1000;
            Stock(code)->m_nAvgVolume5 = 500;
        }
    }
    void TearDown() override { RemoveMarket(kMarket); }
};

}  // namespace

TEST_F(StockStatusAnswerTest, AStockTakesNewValuesOnlyWhenBothChanged)
{
    // AAA changes both values and is the one stock counted. BBB repeats the price 1000, CCC
    // repeats the volume 500, and ZZZ is not in the market.
    const auto answer = Answer({{"AAA", 1100, 600}, {"BBB", 1000, 700}, {"CCC", 1200, 500}, {"ZZZ", 1, 1}}, 4);
    EXPECT_EQ(ApplyStockStatusAnswer(answer.data(), static_cast<int>(answer.size())), 1);
    EXPECT_EQ(Stock("AAA")->m_nRefPrice, 1100);
    EXPECT_EQ(Stock("AAA")->m_nAvgVolume5, 600);
    EXPECT_EQ(Stock("BBB")->m_nAvgVolume5, 500) << "its price did not change";
    EXPECT_EQ(Stock("CCC")->m_nRefPrice, 1000) << "its volume did not change";
}

TEST_F(StockStatusAnswerTest, ACountPastTheBytesChangesNothing)
{
    // The item would change AAA if it were applied, so a price still at 1000 shows that the whole
    // answer was refused.
    const auto one = Answer({{"AAA", 1100, 600}}, 2);
    const auto negative = Answer({{"AAA", 1100, 600}}, -1);
    const auto cut = Answer({{"AAA", 1100, 600}}, 1);
    // The tuples must all have one type for the list to be deduced, hence size_t{10} rather than a
    // plain 10.
    for (const auto& [name, bytes, length] :
         {std::tuple{"count 2 of 1", one, one.size()}, std::tuple{"negative", negative, negative.size()},
          std::tuple{"cut item", cut, cut.size() - 1}, std::tuple{"no header", cut, size_t{10}}}) {
        // A buffer of just the given length, so the bytes cut off are not lying behind it.
        std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(ApplyStockStatusAnswer(copy.data(), static_cast<int>(copy.size())), -1) << name;
        EXPECT_EQ(Stock("AAA")->m_nRefPrice, 1000) << name;
    }
}
