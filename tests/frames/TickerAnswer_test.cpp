/*
 * Checks how a ticker answer refreshes the prices and breadth words of the status bar. Answer lays
 * the items out by hand, with a count that may disagree with them. The fixture builds a real bar
 * inside a host window and assigns two index stocks to its first fields, since items are matched
 * to fields by stock. ApplyTickerAnswer returns the number of items taken, 0 without a bar and -1
 * for a malformed answer.
 */
#include "frames/TickerAnswer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tests/frames/FramesTestSupport.h"
#include "tests/frames/TestMarkets.h"
#include "pages/QKStatusBarWnd.h"

namespace {

constexpr uint16_t kMarket = 0x4100;

struct Item {
    const char* code;
    int32_t price;
    uint16_t w44;  // a breadth word the bar keeps
};

std::vector<uint8_t> Answer(const std::vector<Item>& items, int16_t count)
{
    // Bytes the tests don't set stay zero, so the other values of an item are known.
    std::vector<uint8_t> answer(TICKER_ANSWER_ITEMS + items.size() * TICKER_ANSWER_ITEM_SIZE, 0);
    const uint16_t type = 0x0A02;
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + TICKER_ANSWER_COUNT, &count, 2);
    for (size_t i = 0; i < items.size(); ++i) {
        uint8_t* item = answer.data() + TICKER_ANSWER_ITEMS + i * TICKER_ANSWER_ITEM_SIZE;
        StockCode code{};
        // The same sub-market as the ticker's fields use, so that code and market both match.
        code.Set(kMarket + 1, items[i].code);
        std::memcpy(item, &code, 8);
        std::memcpy(item + 8, &items[i].price, 4);
        std::memcpy(item + 26, &items[i].w44, 2);
    }
    return answer;
}

class TickerAnswerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the windows below are created.
        frames_test::EnsureGui();
        AddTestMarket(kMarket, {{kMarket + 1, {"IDXA", "IDXB"}}});
        // As an MFC frame window, the host frees itself when its window is destroyed, so it is
        // held by a bare pointer and ended with DestroyWindow, not delete.
        host = new CFrameWnd;
        ASSERT_TRUE(host->Create(nullptr, "host", WS_POPUP, CRect(0, 0, 900, 24)));
        bar = std::make_unique<CQKStatusBarWnd>();
        ASSERT_TRUE(bar->Create(host, CRect(0, 0, 900, 24), 100));
        // The fields must name their stocks before an answer arrives, or its items would have
        // nowhere to go.
        for (int field = 0; field < 2; ++field)
            bar->Ticker().At(0, field).stock.m_code.Set(kMarket + 1, field == 0 ? "IDXA" : "IDXB");
    }
    void TearDown() override
    {
        // The bar goes before its parent; otherwise destroying the host would take the bar's
        // window away under a living object.
        bar.reset();
        // SetUp may have stopped before the window existed.
        if (host && ::IsWindow(host->m_hWnd))
            host->DestroyWindow();
        // Handles the messages still queued for the windows before the market is removed.
        frames_test::PumpPending();
        RemoveMarket(kMarket);
    }
    int32_t Price(int field) { return bar->Ticker().At(0, field).quote.price; }

    CFrameWnd* host = nullptr;
    std::unique_ptr<CQKStatusBarWnd> bar;
};

}  // namespace

TEST_F(TickerAnswerTest, ItemsRefreshTheTickerAndThePairTheBreadth)
{
    const auto answer = Answer({{"IDXA", 3100, 7}, {"IDXB", 9800, 9}}, 2);
    EXPECT_EQ(ApplyTickerAnswer(bar.get(), answer.data(), static_cast<int>(answer.size())), 2);
    EXPECT_EQ(Price(0), 3100);
    EXPECT_EQ(Price(1), 9800);
    // The breadth word of IDXA goes to the first summary and that of IDXB to the second.
    EXPECT_EQ(bar->Summary(0).w44, 7);
    EXPECT_EQ(bar->Summary(1).w44, 9);
    EXPECT_EQ(ApplyTickerAnswer(nullptr, answer.data(), static_cast<int>(answer.size())), 0) << "no bar";
}

TEST_F(TickerAnswerTest, ACountPastTheBytesChangesNothing)
{
    const auto one = Answer({{"IDXA", 3100, 7}}, 2);
    const auto negative = Answer({{"IDXA", 3100, 7}}, -3);
    // Both items are whole here; the cases below cut the answer one byte short of its end or down
    // to 12 bytes.
    const auto two = Answer({{"IDXA", 3100, 7}, {"IDXB", 9800, 9}}, 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> answer;
        size_t length;
    } cases[] = {{"count 2 of 1", one, one.size()},
                 {"negative", negative, negative.size()},
                 {"cut item", two, two.size() - 1},
                 {"no header", two, 12}};
    for (const Case& c : cases) {
        std::vector<uint8_t> copy(c.answer.begin(), c.answer.begin() + static_cast<std::ptrdiff_t>(c.length));
        EXPECT_EQ(ApplyTickerAnswer(bar.get(), copy.data(), static_cast<int>(copy.size())), -1) << c.name;
        // The bar is not reset between the cases, so a value taken in one would also show in the
        // later ones.
        EXPECT_EQ(Price(0), 0) << c.name;
        EXPECT_EQ(bar->Summary(0).w44, 0) << c.name;
    }
}
