// The rules of the page keys and the wheel, as tables.

#include <gtest/gtest.h>

#include "views/PageKinds.h"

namespace {

// The tests pin down the rules behind the page keys as tables of input and expected result,
// without a window or a page. Most rules are plain functions of a kind, period or market; the F5
// switch instead rewrites the kind and parameter of the block it is given. Where a rule does not
// apply, the answer is a neutral value such as 0, -1 or a zero count, which callers have to tell
// from a real step.
TEST(PageKindsTest, IndexPagesCycleWithPgUpAndPgDn)
{
    // The two directions are not exact opposites. PgDn goes from 20 to 24 and skips 21, yet from
    // 21 it also reaches 24 and PgUp leads back to 20. A kind outside the cycle, such as 105,
    // gives 0 both ways.
    struct Case {
        int kind;
        int next;
        int prev;
    } cases[] = {{34, 16, 33}, {16, 17, 34}, {18, 19, 17}, {20, 24, 19}, {21, 24, 20}, {33, 34, 29}, {105, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(views::NextIndexKind(c.kind), c.next) << "PgDn on kind " << c.kind;
        EXPECT_EQ(views::PrevIndexKind(c.kind), c.prev) << "PgUp on kind " << c.kind;
    }
}

TEST(PageKindsTest, IndexIndicatorRingsFollowTheMarket)
{
    EXPECT_EQ(views::StepIndexIndicator(23, 0x1100, true), 17) << "'/' on 23 of a Shanghai index";
    EXPECT_EQ(views::StepIndexIndicator(26, 0x1200, false), 32) << "'*' on 26 of a Shenzhen index";
    EXPECT_EQ(views::StepIndexIndicator(26, 0x1100, true), 0) << "26 is not in the Shanghai ring";
    // Market 0x4501 has no indicator ring, so even 17, which the Shanghai ring contains, gives 0.
    EXPECT_EQ(views::StepIndexIndicator(17, 0x4501, true), 0);
}

TEST(PageKindsTest, PeriodKeys)
{
    // Periods 1 to 9 form a ring, so F8 on 9 gives 1 and F7 on 1 gives 9. Values outside it, 0 and
    // 10, go to 6 in both directions.
    struct Case {
        int period;
        int f8;
        int f7;
    } cases[] = {{9, 1, 8}, {1, 2, 9}, {7, 8, 6}, {10, 6, 6}, {6, 7, 5}, {0, 6, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(views::NextKeyPeriod(c.period), c.f8) << "F8 on " << views::PeriodName(c.period);
        EXPECT_EQ(views::PrevKeyPeriod(c.period), c.f7) << "F7 on " << views::PeriodName(c.period);
    }
    EXPECT_STREQ(views::PeriodName(9), "多日线");
    EXPECT_STREQ(views::PeriodName(10), "180分");
}

TEST(PageKindsTest, F5SwitchesBetweenTrendAndKLine)
{
    // The switch replaces the low byte and clears the 0x30000 bits; the rest of the parameter
    // stays. 0x0103AB30 thus becomes 0x0100AB06 on the way to the daily chart. A linked display
    // then sets 0x20000, which turns 0x00000006 into 0x00020006.
    struct Case {
        const char* name;
        int kind;
        uint32_t param;
        bool linked;
        int newKind;
        uint32_t newParam;
    } cases[] = {
        {"minute to daily", 96, 0x00030030, false, 105, 0x00000006},
        {"minute to daily, high byte kept", 96, 0x0103AB30, false, 105, 0x0100AB06},
        {"minute to daily on a linked display", 96, 0x00030030, true, 105, 0x00020006},
        {"K-line to minute", 105, 0x00030006, false, 96, 0x00000030},
        {"index trend to index K-line", 17, 0x00000012, false, 36, 0x00000006},
        {"index K-line to the stock's kind", 36, 0x01030106, false, 40, 0x01000100},
    };
    for (const Case& c : cases) {
        PageStockRecord block;
        block.m_nPageKind = c.kind;
        block.m_nParam = static_cast<int32_t>(c.param);
        // The 40 is the kind to return to from the index K-line: 36 becomes 40 with a low byte of
        // 0. Kind 105 ignores it and goes to 96 with a low byte of 0x30.
        EXPECT_EQ(views::ToggleTrendKLine(&block, 40, c.linked), 1) << c.name;
        EXPECT_EQ(block.m_nPageKind, c.newKind) << c.name;
        EXPECT_EQ(static_cast<uint32_t>(block.m_nParam), c.newParam) << c.name;
    }
    PageStockRecord list;
    list.m_nPageKind = 130;
    // A result of 0 means that nothing was switched, and the block must be left as it was.
    EXPECT_EQ(views::ToggleTrendKLine(&list, 96, false), 0) << "a block list has no F5 switch";
    EXPECT_EQ(list.m_nPageKind, 130);
}

TEST(PageKindsTest, WheelNotchesBecomePageKeys)
{
    // A notch is 120 units and gives one key press: 33 is Page Up for positive deltas, 34 Page
    // Down for negative ones. -360 gives three presses, and anything short of a full notch, such
    // as 119 or -119, gives none.
    struct Case {
        int delta;
        int key;
        int count;
    } cases[] = {{240, 33, 2}, {119, 0, 0}, {-119, 0, 0}, {-360, 34, 3}, {120, 33, 1}};
    for (const Case& c : cases) {
        const views::WheelKeys keys = views::WheelKeysOfDelta(c.delta);
        EXPECT_EQ(keys.count, c.count) << "delta " << c.delta;
        // With a count of 0 no key is sent, so the key field is not compared.
        if (c.count)
            EXPECT_EQ(keys.key, c.key) << "delta " << c.delta;
    }
}

TEST(PageKindsTest, PageTurnInterval)
{
    // The option is in seconds and may have a fraction: 2.5 gives 2500. Text that is not a number,
    // or zero, gives 1000 and asks for the option to be reset.
    struct Case {
        const char* text;
        int ms;
        bool reset;
    } cases[] = {{"2.5", 2500, false}, {"abc", 1000, true}, {"0", 1000, true}, {"3", 3000, false}};
    for (const Case& c : cases) {
        const views::PageTurnInterval interval = views::PageTurnIntervalOf(c.text);
        EXPECT_EQ(interval.milliseconds, c.ms) << c.text;
        EXPECT_EQ(interval.resetOption, c.reset) << c.text;
    }
    // A null text also gives 1000 but sets no reset flag, which sets a missing option apart from a
    // bad one.
    EXPECT_EQ(views::PageTurnIntervalOf(nullptr).milliseconds, 1000) << "no option";
    EXPECT_FALSE(views::PageTurnIntervalOf(nullptr).resetOption) << "a missing option is not created";
}

TEST(PageKindsTest, DisplayKindsAndIndexCommands)
{
    // The two lookups are independent: 16 has a display kind but no command (-1), while 144 has a
    // command but display kind 0. Kind 133 has neither.
    struct Case {
        int kind;
        int display;
        int command;
    } cases[] = {{16, 6, -1}, {27, 9, -1}, {31, 7, -1}, {36, 5, 30863}, {105, 4, 30863}, {96, 3, 30864},
                 {115, 3, 30864}, {114, 15, -1}, {116, 17, -1}, {133, 0, -1}, {144, 0, 30862}, {272, 0, 30862}};
    for (const Case& c : cases) {
        EXPECT_EQ(views::DisplayKindOfPageKind(c.kind), c.display) << "kind " << c.kind;
        EXPECT_EQ(views::IndexPageCommandOfKind(c.kind), c.command) << "kind " << c.kind;
    }
}

TEST(PageKindsTest, IndexBarByKindAndMarket)
{
    // Kind, market and code all count. Kind 96 shows the bar for 0x1201 but hides it for 0x1109,
    // and market 0x1100 shows it for 1A0001 on kind 16 but not on kind 21. Tabs appear in the two
    // mainland share cases, not for indexes or the Hong Kong stock.
    struct Case {
        const char* what;
        int kind;
        uint16_t market;
        const char* code;
        bool show;
        bool tabs;
    } cases[] = {
        {"a K-line page hides it", 105, 0x1201, "000002", false, false},
        {"a Shenzhen A share's minute trend shows it with tabs", 96, 0x1201, "000002", true, true},
        {"a Shanghai share's tick chart shows it with tabs", 113, 0x1101, "600000", true, true},
        {"the Shanghai composite shows it without tabs", 16, 0x1100, "1A0001", true, false},
        {"the Shenzhen composite shows it without tabs", 25, 0x1200, "2A01", true, false},
        {"another Shanghai index hides it", 96, 0x1100, "1A0002", false, false},
        {"a Shanghai type of sub-market 9 hides it", 96, 0x1109, "900901", false, false},
        {"a Hong Kong stock shows it without tabs", 96, 0x2101, "00001", true, false},
        {"an index kind outside the list hides it", 21, 0x1100, "1A0001", false, false},
    };
    for (const Case& c : cases) {
        const views::IndexBarState bar = views::IndexBarOfBlock(c.kind, c.market, c.code);
        EXPECT_EQ(bar.show, c.show) << c.what;
        EXPECT_EQ(bar.withTabs, c.tabs) << c.what;
    }
}

}  // namespace
