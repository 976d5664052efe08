// The locks of a split page's cells as the split page's splitter keeps
// them: 锁定宽度 and 锁定高度 tell it, 关闭当前页面 lifts both, and a locked
// cell's bar does not move it, nor the bar of a split above it. The cell
// operations of a cell that shows a page are the page's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "pages/AnalysisUnitTable.h"
#include "pages/QKSplitViewBase.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/ST_SplitterWnd.h"
#include "views/ViewCutPage.h"

using namespace views_test;

namespace {

class SplitCellLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        BuildAnalysisUnitTable();
        page = new CQKSplitViewBase;
        ASSERT_TRUE(page->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 300), host.get(), 1));
        ASSERT_NE(page->InsertCell(TRUE, FALSE), nullptr);
        splitter = dynamic_cast<ST_SplitterWnd*>(page->GetCellSplitter());
        ASSERT_NE(splitter, nullptr) << "the split page's own splitter";
        left = page->GetFirstCell();
        Pump();
    }
    void TearDown() override { FreeAnalysisUnitTable(); }

    // The left cell's width after its bar is dragged to x 200.
    int WidthAfterDrag()
    {
        splitter->RecalcLayout();
        splitter->TrackColumnSize(200, 0);
        splitter->RecalcLayout();
        int width = 0;
        int minimum = 0;
        splitter->GetColumnInfo(0, width, minimum);
        return width;
    }

    Host host{600, 300};
    CQKSplitViewBase* page = nullptr;
    ST_SplitterWnd* splitter = nullptr;
    CQKSplitViewBase* left = nullptr;
};

TEST_F(SplitCellLockTest, TheSplitterKeepsALockedCellsWidth)
{
    int before = 0;
    int minimum = 0;
    splitter->GetColumnInfo(0, before, minimum);
    ASSERT_GT(before, 250);

    struct Step {
        int command;
        bool widthLocked;
        bool heightLocked;
        bool barMoves;
    };
    const Step steps[] = {
        {40512, false, true, true},   // a height lock leaves a side-by-side bar free
        {40511, true, true, false},   // 锁定宽度
        {40508, false, false, true},  // 关闭当前页面 lifts both
        {40511, false, false, true},  // the bit was still set: this clears it
        {40511, true, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        splitter->SetColumnInfo(0, before, 0);
        ASSERT_EQ(left->OnUnitCommand(step.command, FALSE), 1);
        EXPECT_EQ(splitter->IsCellLocked(left, TRUE) != FALSE, step.widthLocked);
        EXPECT_EQ(splitter->IsCellLocked(left, FALSE) != FALSE, step.heightLocked);
        EXPECT_EQ(WidthAfterDrag() != before, step.barMoves);
    }
    // The other cell's bar is the same bar: locked from that side too.
    EXPECT_EQ(page->GetSecondCell()->OnUnitCommand(40511, FALSE), 1);
    EXPECT_EQ(left->OnUnitCommand(40511, FALSE), 1);
    splitter->SetColumnInfo(0, before, 0);
    EXPECT_EQ(WidthAfterDrag(), before) << "the right cell's lock holds the bar";
}

// A divided cell takes no unit command; its parts do, and the part that
// keeps the units keeps the cell's locks with its new splitter, until the
// cell is whole again.
TEST_F(SplitCellLockTest, ADividedCellPassesItsLocksToThePartThatKeepsItsUnits)
{
    EXPECT_EQ(page->OnUnitCommand(40511, FALSE), 0) << "the divided cell is not ready";
    ASSERT_EQ(left->OnUnitCommand(40512, FALSE), 1);
    CQKSplitViewBase* fresh = left->InsertCell(FALSE, TRUE);
    ASSERT_NE(fresh, nullptr);
    auto* inner = dynamic_cast<ST_SplitterWnd*>(left->GetCellSplitter());
    ASSERT_NE(inner, nullptr);
    CQKSplitViewBase* kept = left->GetSecondCell();
    EXPECT_TRUE(inner->IsCellLocked(kept, FALSE));
    EXPECT_FALSE(inner->IsCellLocked(fresh, FALSE));
    EXPECT_FALSE(splitter->IsCellLocked(left, FALSE)) << "the divided cell is sized by its parts";

    // The new part deleted, the cell holds the units again, locked.
    ASSERT_TRUE(fresh->DeleteCell());
    EXPECT_EQ(left->GetCellSplitter(), nullptr);
    EXPECT_TRUE(splitter->IsCellLocked(left, FALSE));
}

// The right cell divided into two rows, its upper part's width locked: the
// bar between the left cell and the right part keeps the right part from
// getting narrower (the part's width is its least), but lets it grow; once
// the lock is lifted the bar moves either way.
TEST_F(SplitCellLockTest, ALockedWidthInADividedCellHoldsTheBarAboveIt)
{
    CQKSplitViewBase* right = page->GetSecondCell();
    ASSERT_NE(right->InsertCell(FALSE, FALSE), nullptr);
    CQKSplitViewBase* upper = right->GetFirstCell();
    Pump();
    splitter->RecalcLayout();
    int before = 0;
    int rightWidth = 0;
    int minimum = 0;
    splitter->GetColumnInfo(0, before, minimum);
    splitter->GetColumnInfo(1, rightWidth, minimum);
    ASSERT_GT(before, 250);
    ASSERT_GT(rightWidth, 250);

    ASSERT_EQ(upper->OnUnitCommand(40511, FALSE), 1);
    splitter->GetColumnInfo(1, rightWidth, minimum);
    EXPECT_EQ(minimum, rightWidth) << "the right part's width is its least";
    const auto leftAfterDrag = [&](int x) {
        splitter->RecalcLayout();
        splitter->TrackColumnSize(x, 0);
        splitter->RecalcLayout();
        int width = 0;
        int least = 0;
        splitter->GetColumnInfo(0, width, least);
        return width;
    };
    EXPECT_EQ(leftAfterDrag(450), before) << "the locked part got narrower";
    const int grown = leftAfterDrag(200);
    EXPECT_LT(grown, 210) << "the locked part may grow";

    ASSERT_EQ(upper->OnUnitCommand(40511, FALSE), 1);
    splitter->GetColumnInfo(1, rightWidth, minimum);
    EXPECT_EQ(minimum, 0);
    EXPECT_GT(leftAfterDrag(450), 440) << "the lifted lock still holds the bar";
}

// A page that counts the cell operations it is given.
class CountingPage : public CViewCutPage {
    DECLARE_DYNCREATE(CountingPage)
public:
    CWnd* InsertCellRight(BOOL before) override
    {
        ++given;
        return CViewCutPage::InsertCellRight(before);
    }
    CWnd* InsertCellBelow(BOOL before) override
    {
        ++given;
        return CViewCutPage::InsertCellBelow(before);
    }
    BOOL DeleteCell() override
    {
        ++given;
        return CViewCutPage::DeleteCell();
    }
    static inline int given = 0;
};
IMPLEMENT_DYNCREATE(CountingPage, CViewCutPage)

// A cell showing a page hands the cell operations to the page, which acts
// on the cell: 下插入 puts an empty cell below the page's, 删除单元 takes the
// page's cell away (the empty one has the area). An empty cell does them
// itself.
TEST_F(SplitCellLockTest, ACellShowingAPageHandsItTheCellOperations)
{
    CountingPage::given = 0;
    CQKSplitViewBase* right = page->GetSecondCell();
    auto* unit = dynamic_cast<CountingPage*>(right->CreateNamedView(RUNTIME_CLASS(CountingPage), "unit", TRUE, -1));
    ASSERT_NE(unit, nullptr);

    ASSERT_EQ(right->OnCellCommand(30195), 1);
    EXPECT_EQ(CountingPage::given, 1);
    CQKSplitViewBase* upper = right->GetFirstCell();
    CQKSplitViewBase* lower = right->GetSecondCell();
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(upper->GetActiveWnd(), unit) << "the page stays in the upper part";
    EXPECT_EQ(lower->GetActiveWnd(), nullptr);

    // The empty part's own: nothing reaches the page.
    ASSERT_EQ(lower->OnCellCommand(30194), 1);
    EXPECT_EQ(CountingPage::given, 1);
    ASSERT_NE(lower->GetCellSplitter(), nullptr);

    ASSERT_EQ(upper->OnCellCommand(30196), 1);
    EXPECT_EQ(CountingPage::given, 2);
    EXPECT_NE(right->GetCellSplitter(), nullptr) << "the survivor's division took the area";
    EXPECT_EQ(right->GetActiveWnd(), nullptr) << "the page went with its cell";
}

}  // namespace
