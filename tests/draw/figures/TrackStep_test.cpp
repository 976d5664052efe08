/*
 * Checks how a K-line figure turns one step of a mouse track into requests to its pane. The
 * fixture loads 300 bars, shows them from bar 100 and attaches a pane that only records; the tests
 * build steps from two points and an optional action code, then compare the recorded lines in
 * order. Since the recorder scrolls nothing, the first bar stays at 100 from one step to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "tests/draw/figures/BarFixtures.h"

namespace {

// Writes down what the figure asks of its pane, one line per call.
class RecordingPane : public IFigurePane {
public:
    explicit RecordingPane(const CDrawTechKLine* self) : m_self(self) {}
    void ScrollFigures(int value, int action) override { Log("all " + Pair(value, action)); }
    void ScrollFigure(CDrawTechKLine* figure, int value, int action) override
    {
        // The prefix comes from comparing addresses, so a request that names a different figure
        // gives a line the expected lists do not contain.
        Log(std::string(figure == m_self ? "self " : "other ") + Pair(value, action));
    }
    void ScrollGroup(CDrawTechKLine* member, int firstBar) override
    {
        Log(std::string(member == m_self ? "group " : "other-group ") + std::to_string(firstBar));
    }
    void DragValueAxes(CDrawTechKLine* member, int dy, int action) override
    {
        Log(std::string(member == m_self ? "axes " : "other-axes ") + Pair(dy, action));
    }
    void Repaint() override { Log("repaint"); }

    std::vector<std::string> calls;

private:
    static std::string Pair(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }
    void Log(std::string line) { calls.push_back(std::move(line)); }
    const CDrawTechKLine* m_self;
};

class TrackStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        bars = bar_fixtures::MakeBars(300);
        figure.SetBars(bars.data(), 300);
        figure.SetFirstBar(100);
        // The pane is attached after the first bar is set, so the setup itself leaves nothing in
        // the recorded calls.
        figure.SetPane(&pane);
        ASSERT_EQ(figure.FirstBar(), 100);
        ASSERT_GT(figure.GetEndIndex(), 130);
    }
    // The x of the bar's slot in the shown window.
    int X(int bar) const { return static_cast<int>(figure.GetBarCentreX(bar)); }
    BOOL Step(POINT from, POINT to, int action)
    {
        const uint8_t code = static_cast<uint8_t>(action);
        // A negative action stands for a step without a code: the pointer is null, and the 255
        // that the cast makes of -1 is not passed on.
        return figure.OnTrackStep(TrackStep{1, from, to, action < 0 ? nullptr : &code});
    }

    // Members are initialised in this order: the figure's constructor takes the address of rect,
    // and the pane's takes the address of the figure.
    RECT rect{0, 0, 800, 400};
    CDrawTechKLine figure{&rect, "K", 4};
    std::vector<KLineRecord> bars;
    RecordingPane pane{&figure};
};

using Calls = std::vector<std::string>;

TEST_F(TrackStepTest, BarDragScrollsThePanesFiguresByTheBarsDragged)
{
    // Dragging from bar 110 to bar 104 (right to left) shows six later bars.
    ASSERT_TRUE(Step({X(110), 50}, {X(104), 50}, -1));
    EXPECT_EQ(pane.calls, (Calls{"all 106,0", "repaint"}));

    pane.calls.clear();
    ASSERT_TRUE(Step({X(104), 50}, {X(110), 60}, 17));
    EXPECT_EQ(pane.calls, (Calls{"all 94,17", "repaint"})) << "17 drags no value axis";
}

TEST_F(TrackStepTest, VerticalDistanceMovesTheValueAxesOfTheGroups)
{
    // Two bars to the left give 100 + 2 = 102, and y gives 50 - 80 = -30. The axes move and
    // repaint before the scroll.
    ASSERT_TRUE(Step({X(110), 50}, {X(108), 80}, -1));
    EXPECT_EQ(pane.calls, (Calls{"axes -30,8", "repaint", "all 102,0", "repaint"}));
}

TEST_F(TrackStepTest, TimeAxisStretchesScrollOnlyThisFigureByTheXDistance)
{
    const struct {
        int action;
        Calls calls;
    } cases[] = {
        {9, {"axes 5,11", "repaint", "self 40,9"}},
        {10, {"axes 5,8", "repaint", "self 40,10"}},
        {18, {"self 40,18"}},
    };
    for (const auto& c : cases) {
        pane.calls.clear();
        // The distances are start minus end: 340 - 300 = 40 in x and 60 - 55 = 5 in y.
        EXPECT_TRUE(Step({340, 60}, {300, 55}, c.action)) << c.action;
        EXPECT_EQ(pane.calls, c.calls) << c.action;
    }
}

TEST_F(TrackStepTest, ScrollMarksAndWholeHistoryPassTheFirstBar)
{
    const struct {
        int action;
        Calls calls;
    } cases[] = {
        {5, {"all 100,5", "repaint"}},
        {6, {"all 100,6", "repaint"}},
        {7, {"group 100", "repaint"}},
    };
    for (const auto& c : cases) {
        pane.calls.clear();
        EXPECT_TRUE(Step({X(110), 50}, {X(120), 90}, c.action)) << c.action;
        EXPECT_EQ(pane.calls, c.calls) << c.action;
    }
}

TEST_F(TrackStepTest, StepsThatWouldLeaveTheDataOrMoveNothingAreRefused)
{
    const int end = figure.GetEndIndex();
    // A drag from bar 100 to bar 200 would give 100 - 100 = 0, and one from end - 1 to 100 would
    // give end - 1. A refused step must also leave the pane uncalled.
    const struct {
        const char* what;
        POINT from, to;
    } cases[] = {
        {"same slot", {X(110), 50}, {X(110) + 1, 50}},
        {"first bar would be 0", {X(100), 50}, {X(200), 50}},
        {"past end - 3", {X(end - 1), 50}, {X(100) , 50}},
        {"point off the bars", {X(110), 50}, {-500, 50}},
    };
    for (const auto& c : cases) {
        pane.calls.clear();
        EXPECT_FALSE(Step(c.from, c.to, -1)) << c.what;
        EXPECT_EQ(pane.calls, Calls{}) << c.what;
    }

    figure.SetPane(nullptr);
    EXPECT_FALSE(Step({X(110), 50}, {X(104), 50}, -1)) << "no pane";
}

}  // namespace
