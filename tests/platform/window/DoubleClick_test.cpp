/*
 * Feeds scripted mouse presses to DoubleClickTracker and checks which of them complete a double
 * click. Times and positions are plain arguments, so neither a clock nor a real window is needed.
 * Each table case gets a fresh tracker and runs its presses in order, because an answer depends on
 * the presses before it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/window/detail/DoubleClick.h"

using tidemark::window::detail::DoubleClickTracker;

namespace {

constexpr std::uint32_t kInterval = 500;
// The box is centred on the first press, so a 4 x 4 box allows 2 pixels either way: from (100,
// 100), (102, 98) pairs but (103, 100) does not.
const QSize kBox(4, 4);

// Made-up handles that serve only to be compared. The base keeps them non-null, since null means
// that no first press is remembered.
HWND Window(int n) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000 + n)); }

struct PressAt {
    int window;
    int button;
    int x;
    int y;
    std::uint64_t timeMs;
    bool twice;  // expected: completes a double click
};

struct Case {
    const char* name;
    std::vector<PressAt> presses;
};

class DoubleClickTest : public ::testing::TestWithParam<Case> {};

TEST_P(DoubleClickTest, PairsOnlyPressesCloseInTimePlaceWindowAndButton)
{
    DoubleClickTracker tracker;
    const Case& c = GetParam();
    for (size_t i = 0; i < c.presses.size(); ++i) {
        const PressAt& p = c.presses[i];
        EXPECT_EQ(tracker.Press(Window(p.window), p.button, QPoint(p.x, p.y), p.timeMs, kInterval, kBox), p.twice)
            << "press " << i;
    }
}

// The interval is inclusive: 1500 - 1000 = 500 pairs and 501 does not. A completed pair is used
// up, so four quick presses give false, true, false, true. The case names become test names, so
// they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DoubleClickTest,
    ::testing::Values(
        Case{"QuickPairInPlace", {{1, 1, 100, 100, 1000, false}, {1, 1, 100, 100, 1200, true}}},
        Case{"AtTheIntervalStillPairs", {{1, 1, 100, 100, 1000, false}, {1, 1, 100, 100, 1500, true}}},
        Case{"PastTheInterval", {{1, 1, 100, 100, 1000, false}, {1, 1, 100, 100, 1501, false}}},
        Case{"EdgeOfTheBox", {{1, 1, 100, 100, 1000, false}, {1, 1, 102, 98, 1100, true}}},
        Case{"OutsideTheBox", {{1, 1, 100, 100, 1000, false}, {1, 1, 103, 100, 1100, false}}},
        Case{"OutsideTheBoxDownwards", {{1, 1, 100, 100, 1000, false}, {1, 1, 100, 103, 1100, false}}},
        Case{"AnotherWindow", {{1, 1, 100, 100, 1000, false}, {2, 1, 100, 100, 1100, false}}},
        Case{"AnotherButton", {{1, 1, 100, 100, 1000, false}, {1, 2, 100, 100, 1100, false}}},
        Case{"ThirdPressStartsAnew",
             {{1, 1, 100, 100, 1000, false},
              {1, 1, 100, 100, 1100, true},
              {1, 1, 100, 100, 1200, false},
              {1, 1, 100, 100, 1300, true}}},
        Case{"QuickClickElsewhereAfterAPairIsSingle",
             {{1, 1, 100, 100, 1000, false}, {1, 1, 100, 100, 1100, true}, {1, 1, 40, 100, 1200, false}}},
        Case{"PairsWithTheLatestPressOnly",
             {{1, 1, 0, 0, 1000, false}, {1, 1, 50, 0, 1100, false}, {1, 1, 50, 0, 1200, true}}},
        Case{"ClockRunningBackIsNoPair", {{1, 1, 100, 100, 1000, false}, {1, 1, 100, 100, 900, false}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(DoubleClickTrackerTest, ResetForgetsTheFirstPress)
{
    DoubleClickTracker tracker;
    EXPECT_FALSE(tracker.Press(Window(1), 1, QPoint(5, 5), 1000, kInterval, kBox));
    EXPECT_EQ(tracker.FirstWindow(), Window(1));
    tracker.Reset();
    EXPECT_EQ(tracker.FirstWindow(), nullptr);
    // Only 100 ms later at the same spot, this would complete a pair if Reset had kept the first
    // press.
    EXPECT_FALSE(tracker.Press(Window(1), 1, QPoint(5, 5), 1100, kInterval, kBox));
}

}  // namespace
