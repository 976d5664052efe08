// SetControlColor: mode 1 keeps the host's scheme, other modes copy its
// nine colour groups and remake every brush.

#include "formgate/entry/ControlColorScheme.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Applies mode 1, a null scheme and a full copy in turn to the one scheme the library shares,
// comparing its colours after each step.
TEST(ControlColorScheme, ModeOneKeepsTheHostSchemeOtherModesCopyTheColours)
{
    ControlColorScheme& own = GetLibraryColorScheme();
    ControlColorScheme host;
    host.firstGroup[0] = RGB(1, 2, 3);
    host.firstGroup[1] = RGB(4, 5, 6);
    for (int i = 0; i < 8; ++i)
        host.groups[i][0] = RGB(10 * i, 20, 30);

    const COLORREF before = own.firstGroup[0];
    ApplyControlColor(1, &host);
    EXPECT_EQ(own.hostScheme, &host);
    EXPECT_EQ(own.firstGroup[0], before) << "mode 1 changes no colour";

    ApplyControlColor(0, nullptr);
    EXPECT_EQ(own.firstGroup[0], before) << "a null scheme changes nothing";

    ApplyControlColor(0, &host);
    EXPECT_EQ(own.firstGroup[1], RGB(4, 5, 6));
    // Group 8 is the last filled above, `groups[7]`: 10 * 7 = 70.
    EXPECT_EQ(own.GroupColour(8), RGB(70, 20, 30));
    std::set<HBRUSH> brushes(std::begin(own.brushes), std::end(own.brushes));
    EXPECT_EQ(brushes.size(), 9u) << "nine brushes of their own";
    EXPECT_EQ(brushes.count(nullptr), 0u);
    // The shared scheme outlives this test while `host` does not, so its brushes and the pointer
    // to `host` are cleared.
    own.DeleteBrushes();
    own.hostScheme = nullptr;
}

}  // namespace
