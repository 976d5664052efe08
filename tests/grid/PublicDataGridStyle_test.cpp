// The grids take their colours, fonts and line options from the public data
// once the program installs it as their source.

#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "draw/base/PublicData.h"
#include "grid/control/PublicDataGridStyle.h"
#include "grid/control/QKGridCtrl.h"
#include "tests/support/MessageLoop.h"

namespace {

// The style source is set through a free function and outlives a test, so TearDown clears it. The
// defaults are set up before the public data becomes the source, so the grids never ask an
// unfilled one.
class PublicDataGridStyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetPublicData()->InitDefaults());
        UsePublicDataForGrids();
    }
    void TearDown() override { SetGridStyleSource(nullptr); }
};

// A grid of the financial analysis kind, whose line option is 26190.
class FinanceGrid : public CQKGridCtrl {
public:
    // The grid is a local variable of the test, so it must not delete itself when its window is
    // destroyed.
    FinanceGrid() : CQKGridCtrl(3, 3, 1, 1) { m_deleteOnDestroy = 0; }
    int GetGridLineOptionID() override { return 26190; }
};

TEST_F(PublicDataGridStyleTest, ColoursAndFontsAreThePublicDataItems)
{
    CPublicData* data = GetPublicData();
    for (int id : {kColorBackground, kColorRise, kColorFall, kColorHorzLine, kColorHeaderText})
        EXPECT_EQ(GridColor(id), data->ColorOf(id)) << "colour item " << id;
    for (int id : {kFontHeader, kFontData, kFontBig})
        EXPECT_EQ(GridFont(id), data->FontOf(id)) << "font item " << id;
}

TEST_F(PublicDataGridStyleTest, LineOptionGivesTheGridLines)
{
    grid_test::HostWnd host;
    ASSERT_TRUE(host.CreateHost(200, 100));
    FinanceGrid grid;
    ASSERT_NE(grid.Create(CRect(0, 0, 200, 100), &host, 0, WS_CHILD | WS_VISIBLE), 0u);
    // The mask leaves only the line bits, so equality also proves that no other line bit is set.
    EXPECT_EQ(grid.GetGridFlags() & kGridLineBits, GGF_HORZ_LINES) << "\"1,横向表格线\"";
    // The child goes before its host, and the queue is emptied while both objects still exist.
    grid.DestroyWindow();
    host.DestroyWindow();
    testing_support::DrainQueue();
}

TEST(GridStyle, BuiltInSchemeWithoutASource)
{
    // Cleared here as well, so the result does not depend on which tests ran before.
    SetGridStyleSource(nullptr);
    EXPECT_EQ(GridColor(kColorBackground), RGB(0, 0, 0));
    EXPECT_NE(GridFont(kFontData), nullptr);
    EXPECT_TRUE(GridOptionText(26190).IsEmpty());
}

}  // namespace
