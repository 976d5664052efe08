// The tray indicator: repeated levels change nothing, traffic steps cycle
// three icons, and a lost connection shows whether every channel is up.

#include <gtest/gtest.h>

#include <cmath>

#include "frames/TrayIconState.h"

namespace {

struct Step {
    double level;
    bool any;
    bool all;
    TrayIconKind expected;
};

TEST(TrayIconState, FollowsTheLevelsItIsGivenInTurn)
{
    using K = TrayIconKind;
    const Step steps[] = {
        {0, true, true, K::Unchanged},          // the stored level starts at 0
        {NAN, true, true, K::Unchanged},
        {1, true, true, K::Connected},
        {1, true, true, K::Unchanged},          // a repeat changes nothing
        {0, true, true, K::First},              // traffic starts
        {0.5, true, true, K::First},
        {0.6, true, true, K::Second},
        {0.7, true, true, K::Idle},
        {0.8, true, true, K::First},
        {-1, true, false, K::PartlyConnected},
        {-2, true, true, K::Connected},
        {1, false, false, K::Offline},          // no channel is up
    };
    CTrayIconState state;
    int index = 0;
    for (const Step& step : steps) {
        EXPECT_EQ(state.Update(step.level, step.any, step.all), step.expected) << "step " << index;
        ++index;
    }
}

}  // namespace
