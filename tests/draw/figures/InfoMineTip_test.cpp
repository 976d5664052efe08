/*
 * Checks which note a price chart reports for the mouse near the icons of its marked bars. Tests
 * set flag bits with Mark and put the matching records into FakeInfoSource, and GetInfoMineTip
 * needs both before it reports a tip. The height of the mouse picks the kind: news near the top of
 * the plot, ex-rights and signals at the bottom, memos a little above those. InfoMineAt takes the
 * same position and answers with the action for a double click.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "tests/draw/figures/BarFixtures.h"

namespace {

constexpr uint16_t kInformation = 0x1;
constexpr uint16_t kExRights = 0x80;
constexpr uint16_t kSignal = 0x100;
constexpr uint16_t kMemo = 0x400;

// The pane's side: lists behind some bars, memos by date.
class FakeInfoSource : public IBarInfoSource {
public:
    bool HasInfoList(int bar) const override { return lists.count(bar) != 0; }
    std::vector<CString> InformationTitles(int bar) const override
    {
        const auto it = lists.find(bar);
        return it == lists.end() ? std::vector<CString>{} : it->second.titles;
    }
    // The result points into lists, so it lasts only as long as the entry of that bar; null stands
    // for a bar without a record.
    const ExRightsEvent* ExRights(int bar) const override
    {
        const auto it = lists.find(bar);
        return it == lists.end() || !it->second.hasExRights ? nullptr : &it->second.exRights;
    }
    int32_t SignalDate(int bar) const override
    {
        const auto it = lists.find(bar);
        return it == lists.end() ? 0 : it->second.signalDate;
    }
    std::vector<CString> MemoTitles(int32_t date) const override
    {
        const auto it = memos.find(date);
        return it == memos.end() ? std::vector<CString>{} : it->second;
    }
    CString SignalName() const override { return "均线多头"; }

    struct List {
        std::vector<CString> titles;
        bool hasExRights = false;
        ExRightsEvent exRights{};
        int32_t signalDate = 0;
    };
    std::map<int, List> lists;
    std::map<int32_t, std::vector<CString>> memos;
};

class InfoMineTipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        bars = bar_fixtures::MakeBars(60);
        figure.AttachIndicator(CreateTechAnalysisObj("KLINE", TRUE));
        figure.SetBars(bars.data(), static_cast<int>(bars.size()));
        figure.SetBarInfoSource(&source);
        // The tests aim at bar 40 and its neighbours, so it has to be on screen.
        ASSERT_GE(figure.GetBarCentreX(40), 0.0f);
    }
    // Called after SetBars, so the tests rely on the figure seeing changes made to this array, and
    // bars must not be resized in between.
    void Mark(int bar, uint16_t flags) { bars[static_cast<size_t>(bar)].m_wFlags |= flags; }
    int X(int bar) const { return static_cast<int>(figure.GetBarCentreX(bar)); }
    int Bottom() const { return figure.GetEngine()->PlotBottom(); }
    int Top() const { return figure.GetEngine()->PlotTop(); }

    RECT rect{0, 0, 800, 400};
    CDrawTechKLine figure{&rect, "K", 4};
    std::vector<KLineRecord> bars;
    FakeInfoSource source;
    ChartTipText tip;
};

TEST_F(InfoMineTipTest, ExRightsBarUnderTheMouseWinsOverASignalOfANeighbour)
{
    Mark(40, kExRights);
    source.lists[40].hasExRights = true;
    // 0.25 a share is reported per ten shares, hence 2.500 in the text.
    source.lists[40].exRights = MakeExRightsEvent(20240210, 0, 0, 0, 0.25f);
    Mark(38, kSignal);
    source.lists[38].signalDate = 20240208;

    ASSERT_TRUE(figure.GetInfoMineTip(&tip, 40, X(40) + 2, Bottom() - 5));
    EXPECT_STREQ(tip.title.GetString(), "除权日提示");
    EXPECT_STREQ(tip.text.GetString(), "2024年02月10日除权(每十股:红利2.500元)");
}

TEST_F(InfoMineTipTest, UnmarkedBarTakesTheFirstMarkedNeighbourOfItsIcons)
{
    // bar + 3 is beyond the icons' reach; bar - 2 comes first.
    Mark(43, kSignal);
    source.lists[43].signalDate = 20240213;
    Mark(38, kSignal);
    source.lists[38].signalDate = 20240208;

    ASSERT_TRUE(figure.GetInfoMineTip(&tip, 40, X(40), Bottom() - 1));
    EXPECT_STREQ(tip.title.GetString(), "选股提示");
    EXPECT_STREQ(tip.text.GetString(), "2024年02月08日 均线多头");

    source.lists.erase(38);  // marked but without its list: no mine there
    // Bar 43 still has its mark and its list but lies three bars away, so it does not step in.
    EXPECT_FALSE(figure.GetInfoMineTip(&tip, 40, X(40), Bottom() - 1));
}

TEST_F(InfoMineTipTest, MemoStripListsTheMemosOfTheBarsDate)
{
    Mark(40, kMemo);
    const int y = Bottom() - 20;
    EXPECT_FALSE(figure.GetInfoMineTip(&tip, 40, X(40), y)) << "no memo of that date";

    source.memos[bars[40].m_nDate] = {"看支撑", "减仓"};
    // The memo of the next bar's date must stay out of the tip, as the strip goes by the bar's own
    // date.
    source.memos[bars[41].m_nDate] = {"别的日子"};
    ASSERT_TRUE(figure.GetInfoMineTip(&tip, 40, X(40), y));
    EXPECT_STREQ(tip.title.GetString(), "备忘录提示");
    EXPECT_STREQ(tip.text.GetString(), "1、看支撑\r\n2、减仓\r\n");
}

TEST_F(InfoMineTipTest, TopStripNumbersTheNewsTitlesTrimmed)
{
    Mark(41, kInformation);
    // Trimming works on the right end: the leading space of the first title stays, while its
    // trailing space and the line break of the second go. The titles belong to bar 41, a neighbour
    // of the bar asked for.
    source.lists[41].titles = {" 年报发布 ", "分红方案\r\n"};
    ASSERT_TRUE(figure.GetInfoMineTip(&tip, 40, X(40), Top() + 3));
    EXPECT_TRUE(tip.title.IsEmpty());
    EXPECT_STREQ(tip.text.GetString(), "1、 年报发布\r\n2、分红方案");
}

TEST_F(InfoMineTipTest, NoTipWhereThereIsNoMine)
{
    Mark(40, kExRights | kInformation);
    source.lists[40].hasExRights = false;  // the mark without its record
    // Filled beforehand to show that a call that finds nothing still empties both fields.
    tip.title = "old";
    tip.text = "old";
    EXPECT_FALSE(figure.GetInfoMineTip(&tip, 40, X(40), Bottom() - 5));
    EXPECT_TRUE(tip.title.IsEmpty());
    EXPECT_TRUE(tip.text.IsEmpty());

    const struct {
        const char* what;
        // The bars are numbered 0 to 59, so 60 is the first index past the end.
        int bar, dx, y;
    } cases[] = {
        {"mid plot", 40, 0, 200},
        {"beside the icons", 40, 12, Bottom() - 5},
        {"bar outside the data", 60, 0, Bottom() - 5},
        {"negative bar", -1, 0, Bottom() - 5},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(figure.GetInfoMineTip(&tip, c.bar, X(40) + c.dx, c.y)) << c.what;

    figure.AttachIndicator(nullptr);
    EXPECT_FALSE(figure.GetInfoMineTip(&tip, 40, X(40), Top() + 3)) << "not a price chart";
}

}  // namespace

namespace {

TEST_F(InfoMineTipTest, DoubleClickOpensWhatTheMineHolds)
{
    using Action = CDrawTechKLine::MineAction;
    Mark(39, kExRights);
    source.lists[39].hasExRights = true;
    source.lists[39].exRights = MakeExRightsEvent(20240209, 0.3f, 0, 0, 0);
    Mark(40, kMemo);
    Mark(42, kInformation);
    source.lists[42].titles = {"公告"};
    int infoBar = -1;

    EXPECT_EQ(figure.InfoMineAt(40, X(40), Bottom() - 3, nullptr), Action::ExRightsData) << "neighbour's record";
    // The flag on the bar is enough for this action: no memo is stored here, while GetInfoMineTip
    // reports nothing for such a bar.
    EXPECT_EQ(figure.InfoMineAt(40, X(40), Bottom() - 25, nullptr), Action::Memo);
    EXPECT_EQ(figure.InfoMineAt(41, X(41), Bottom() - 25, nullptr), Action::None) << "memo mark on 40 only";
    EXPECT_EQ(figure.InfoMineAt(40, X(40), Top() + 2, &infoBar), Action::Information);
    // The news lies two bars to the right of the bar asked for, and infoBar tells the caller which
    // bar holds it.
    EXPECT_EQ(infoBar, 42);
    EXPECT_EQ(figure.InfoMineAt(40, X(40), 200, nullptr), Action::None);

    // hasExRights stays true; a record whose amounts are all zero still counts as empty.
    source.lists[39].exRights = MakeExRightsEvent(20240209, 0, 0, 0, 0);
    EXPECT_EQ(figure.InfoMineAt(40, X(40), Bottom() - 3, nullptr), Action::None) << "an empty record opens nothing";
}

}  // namespace
