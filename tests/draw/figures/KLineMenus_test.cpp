/*
 * Loads the chart's menu resources, lets the static helpers of CDrawTechKLine prepare them, and
 * checks which items remain and which carry a mark. A second group of tests asks which menu a
 * right release brings for a given type, overlay flag and indicator. The last test sends menu
 * commands to a real figure and follows them either to the attached indicator or to the zoom sink.
 * The Prepare helpers edit the popup in place, so tests load a fresh menu for each state that
 * needs a clean start.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "tests/draw/figures/BarFixtures.h"
#include "platform/controls/Menu.h"

namespace {

// GetMenuState answers all bits set for an id the menu lacks, so a missing item reads as checked
// here. A false result therefore proves that the item is present as well as unmarked.
bool Checked(CMenu* popup, UINT id) { return (popup->GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
bool Present(CMenu* popup, UINT id) { return popup->GetMenuState(id, MF_BYCOMMAND) != static_cast<UINT>(-1); }

// The axis items of the value-axis menu.
const std::vector<UINT> kAxisItems{28732, 28733, 28744, 28745, 28746, 28747};

TEST(KLineMenusTest, AxisMenuChecksExactlyTheAxisOfTheModeAndDropsInverseRateOutsideForex)
{
    // Modes 7, 8 and 5 are tried with style 0. Mode 0 appears twice because there the style
    // decides: 0x2000000 marks 28732, while 0 marks 28733.
    const struct {
        int mode;
        UINT style;
        UINT checked;
    } cases[] = {
        {7, 0, 28747}, {8, 0, 28745}, {5, 0, 28746}, {4, 0x2000000, 28744}, {0, 0x2000000, 28732}, {0, 0, 28733},
    };
    for (const auto& c : cases) {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(26010));
        CMenu* popup = menu.GetSubMenu(0);
        ASSERT_NE(popup, nullptr);
        CDrawTechKLine::AxisMenuState state;
        state.axisMode = c.mode;
        state.engineStyle = c.style;
        state.inverseRate = true;  // no mark without the item
        CDrawTechKLine::PrepareAxisMenu(popup, state);
        for (UINT id : kAxisItems)
            EXPECT_EQ(Checked(popup, id), id == c.checked) << "mode " << c.mode << " item " << id;
        EXPECT_FALSE(Present(popup, 28734)) << "反汇率 is for foreign exchange only";
        EXPECT_FALSE(Checked(popup, 28736));
        // The six axis items and 28736 make seven, so one further entry is counted.
        EXPECT_EQ(popup->GetMenuItemCount(), 8u);
    }
}

TEST(KLineMenusTest, ForexAxisMenuKeepsInverseRateWithItsMarkAndFlipMark)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(26010));
    CMenu* popup = menu.GetSubMenu(0);
    CDrawTechKLine::AxisMenuState state;
    // 0x8123 has to count as forex here, or 28734 would be dropped. 0x9000 below shares the 0x8000
    // bit and is still refused, so that bit alone does not decide.
    state.forex = CDrawTechKLine::IsForexMarket(0x8123);
    state.flipped = true;
    state.inverseRate = true;
    CDrawTechKLine::PrepareAxisMenu(popup, state);
    EXPECT_TRUE(Checked(popup, 28734));
    EXPECT_TRUE(Checked(popup, 28736));
    EXPECT_TRUE(Checked(popup, 28733));
    EXPECT_FALSE(CDrawTechKLine::IsForexMarket(0x9000));
    EXPECT_FALSE(CDrawTechKLine::IsForexMarket(0x1800));
}

TEST(KLineMenusTest, PeriodMenuShows180MinutesOnlyForForexWithoutADoubledSeparator)
{
    for (bool forex : {false, true}) {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(26033));
        CMenu* popup = menu.GetSubMenu(0);
        CDrawTechKLine::PreparePeriodMenu(popup, forex);
        EXPECT_EQ(Present(popup, 30063), forex);
        const UINT count = popup->GetMenuItemCount();
        // Outside forex two entries go, not one: 15 less item 30063 would be 14, and the expected
        // 13 means a separator left beside another goes too.
        EXPECT_EQ(count, forex ? 15u : 13u);
        for (UINT i = 1; i < count; ++i)
            EXPECT_FALSE((popup->GetMenuState(i - 1, MF_BYPOSITION) & MF_SEPARATOR) &&
                         (popup->GetMenuState(i, MF_BYPOSITION) & MF_SEPARATOR))
                << "two separators at " << i;
    }
}

TEST(KLineMenusTest, ChartTypeMenuMarksTheBarTypeShown)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(26009));
    CMenu* popup = menu.GetSubMenu(0);
    CDrawTechKLine::PrepareChartTypeMenu(popup, CHART_TWR);
    for (UINT id = CHART_KLINE; id <= CHART_CNDEQV; ++id)
        EXPECT_EQ(Checked(popup, id), id == CHART_TWR) << id;
    // The popup is reused on purpose, so the mark from the first call is still there to be kept.
    CDrawTechKLine::PrepareChartTypeMenu(popup, CHART_XO);  // not one of the five: marks stay
    EXPECT_FALSE(Checked(popup, CHART_XO));
    EXPECT_TRUE(Checked(popup, CHART_TWR));
}

TEST(KLineMenusTest, RightReleaseChoosesTheMenuOfWhatIsUnderIt)
{
    const auto price = CreateTechAnalysisObj("KLINE", TRUE);
    CTechAnalysisObj plain;
    // The rows show the precedence: type 38 wins over the overlay flag, the overlay flag wins over
    // the indicator, and only then does a price chart differ from another indicator or none. Type
    // 0 gives 0, meaning no menu.
    const struct {
        int type;
        bool overlay;
        const CTechAnalysisObj* indicator;
        UINT menu;
    } cases[] = {
        {38, true, price.get(), 26005}, {2, true, price.get(), 26080}, {2, false, price.get(), 26009},
        {2, false, &plain, 26006},      {2, false, nullptr, 26006},    {0, false, price.get(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDrawTechKLine::ContextMenuId(c.type, c.overlay, c.indicator), c.menu) << c.type;
}

TEST(KLineMenusTest, LineStudyMenuDefaultsToProperties)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(26015));
    EXPECT_EQ(menu.GetSubMenu(0)->GetDefaultItem(0), 30313u);
    for (UINT id : {26005u, 26006u, 26080u}) {
        CMenu other;
        EXPECT_TRUE(other.LoadMenu(id)) << id;
    }
}

}  // namespace

namespace {

// An indicator that notes the commands it gets.
class CommandLog : public CTechAnalysisObj {
public:
    BOOL OnCommand(UINT id, int arg) override
    {
        // Packs both arguments into one number: id 28721 with arg 1 becomes 287211. This stays
        // unambiguous only while arg is a single digit.
        commands->push_back(id * 10 + static_cast<UINT>(arg));
        return TRUE;
    }
    // Borrowed from the test, and it must be set before the first command because OnCommand does
    // not check it.
    std::vector<UINT>* commands = nullptr;
};

TEST(KLineMenusTest, MenuCommandsGoWhereTheFigureStateSends)
{
    GetPublicData()->InitDefaults();
    RECT r{0, 0, 600, 300};
    CDrawTechKLine figure(&r, "K", 4);
    std::vector<UINT> commands;
    auto log = std::make_unique<CommandLog>();
    log->commands = &commands;
    CommandLog* indicator = log.get();
    figure.AttachIndicator(std::move(log));

    EXPECT_FALSE(figure.OnMenuCommand(28721, 1)) << "no selection, no highlight, plain type";
    // A selected line, the highlight style and the type flag each open the way to the indicator.
    // The first two are undone before the next is tried, so every success has one cause.
    figure.GetEngine()->m_nSelectedLine = 2;
    EXPECT_TRUE(figure.OnMenuCommand(28721, 1));
    figure.GetEngine()->m_nSelectedLine = -1;
    figure.GetEngine()->AddStyle(CHART_HIGHLIGHT);
    EXPECT_TRUE(figure.OnMenuCommand(28722, 2));
    figure.GetEngine()->RemoveStyle(CHART_HIGHLIGHT);
    indicator->m_typeFlags = 0x20000000;
    EXPECT_TRUE(figure.OnMenuCommand(28723, 3));
    EXPECT_EQ(commands, (std::vector<UINT>{287211, 287222, 287233}));

    // Zoom goes to the sink only after an interval drag left its record.
    int sent = 0;
    figure.SetZoomSink([&](int key, ZoomRecord& record) {
        EXPECT_EQ(key, 1025);
        EXPECT_EQ(record.kind, 1);
        ++sent;
    });
    EXPECT_FALSE(figure.OnMenuCommand(28714, 0));
    EXPECT_EQ(sent, 0);
    EXPECT_FALSE(figure.OnMenuCommand(28739, 0)) << "no interval to copy";

    std::vector<KLineRecord> bars = bar_fixtures::MakeBars(100);
    figure.SetBars(bars.data(), 100);
    // Passed by address as the action code that tells OnTrackEnd which kind of drag ended.
    uint8_t intervalDrag = 12;
    ASSERT_TRUE(figure.OnTrackEnd(static_cast<int>(figure.GetBarCentreX(10)), 50,
                                  static_cast<int>(figure.GetBarCentreX(14)), 60, &intervalDrag));
    EXPECT_EQ(sent, 0) << "the interval menu asks first";
    EXPECT_TRUE(figure.OnMenuCommand(28714, 0));
    EXPECT_EQ(sent, 1);
}

}  // namespace
