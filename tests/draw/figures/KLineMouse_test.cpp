// Clicks, double clicks and right clicks in the regions of the K-line
// figure, the data tip over a group, and the commands handed to the main
// context, with a pane that records what the figure asks of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/LineToolBase.h"
#include "draw/figures/TechAnalysisObj.h"
#include "draw/figures/TechKLine.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "platform/controls/Menu.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"
#include "platform/testing/Pixels.h"
#include "tests/draw/figures/BarFixtures.h"
#include "tests/formula/EngineTables.h"
#include "tests/support/Pictures.h"

namespace {

// What the figure showed, sent and asked for.
class RecordingPane : public IFigurePane {
public:
    void ScrollFigures(int value, int action) override { scrolls.push_back({value, action}); }
    void ScrollFigure(CDrawTechKLine*, int value, int action) override { stretches.push_back({value, action}); }
    void ScrollGroup(CDrawTechKLine*, int firstBar) override { groupScrolls.push_back(firstBar); }
    void DragValueAxes(CDrawTechKLine*, int, int) override {}
    void Repaint() override {}

    int TrackMode() const override { return trackMode; }
    // The default bottom of -1 puts no point with y of 0 or more in the strip. A test moves the
    // bottom down to bring a point inside.
    bool IsInPeriodStrip(int, int y) const override { return y < periodStripBottom; }
    bool IsForexStock() const override { return forex; }
    // True when at least one bit of the mask is set, not only when the whole mask is.
    bool TestActiveStyle(UINT mask) const override { return (activeStyle & mask) != 0; }
    void SetActiveStyle(UINT mask, bool on) override { activeStyle = on ? activeStyle | mask : activeStyle & ~mask; }
    // Copies the ids, marks and default item into plain values during the call, so a test can
    // inspect the menu later without touching the popup again. The TRUE result tells the figure
    // that the menu was shown.
    BOOL PopupObjectMenu(CMenu* popup, int, int, bool mainOwner) override
    {
        Shown menu;
        menu.mainOwner = mainOwner;
        for (UINT i = 0; i < popup->GetMenuItemCount(); ++i) {
            const UINT id = popup->GetMenuItemID(static_cast<int>(i));
            // Separators have id 0 and are left out, so the recorded items are commands only.
            if (id == 0)
                continue;
            menu.items.push_back(id);
            if (popup->GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED)
                menu.checked.push_back(id);
        }
        // The FALSE asks for the default item's id rather than its position.
        menu.defaultItem = popup->GetDefaultItem(0, FALSE);
        menus.push_back(menu);
        return TRUE;
    }
    BOOL PostViewCommand(UINT id, intptr_t arg) override
    {
        commands.push_back({id, arg});
        return TRUE;
    }
    // Only counts the request. The figure stays alive, which lets a test click the close box again
    // and look at what the handlers did after asking for deletion.
    BOOL DeleteFigure(CDrawTechKLine*) override
    {
        ++deleted;
        return TRUE;
    }
    // An empty group stands for a figure alone in its group, so tests that don't care about groups
    // need no setup.
    std::vector<CDrawTechKLine*> GroupOf(CDrawTechKLine* figure) const override
    {
        return group.empty() ? std::vector<CDrawTechKLine*>{figure} : group;
    }
    int CrossCursorBar() const override { return cursorBar; }
    // With active left null no real figure matches, so none is drawn as the active one until a
    // test names it.
    bool IsActiveFigure(const CDrawTechKLine* figure) const override { return figure == active; }

    struct Shown {
        std::vector<UINT> items;
        std::vector<UINT> checked;
        UINT defaultItem = 0;
        bool mainOwner = false;
        bool Has(UINT id) const { return std::find(items.begin(), items.end(), id) != items.end(); }
    };
    // Kept in the order shown, so tests address a menu by its index and clear the list when they
    // want to count from 0 again.
    std::vector<Shown> menus;
    std::vector<std::pair<UINT, intptr_t>> commands;
    std::vector<std::pair<int, int>> scrolls;
    std::vector<std::pair<int, int>> stretches;
    std::vector<int> groupScrolls;
    std::vector<CDrawTechKLine*> group;
    int deleted = 0;
    int trackMode = 0;
    int periodStripBottom = -1;
    bool forex = false;
    UINT activeStyle = 0;
    int cursorBar = -1;
    const CDrawTechKLine* active = nullptr;
};

// Holds a price chart above a PMACD sub-chart, both bound to one recording pane. SetUp fills the
// shared public data and formula tables, attaches the indicators and paints once; the tests then
// aim clicks at points computed from the painted layout. EngineTables supplies the install and
// remove calls and the formula map.
class KLineMouseTest : public ::testing::Test, protected EngineTables {
protected:
    void SetUp() override
    {
        // The public data is shared between tests and several of them change its options, so each
        // test begins by resetting it.
        GetPublicData()->InitDefaults();
        // The points below are placed against a value axis on the left.
        GetPublicData()->ClearStyleFlags(CDrawTechKLine::kOptionValueAxisRight, 0);
        // Must come before the formula is added and bound: m_formulas receives the entry below,
        // and BindFormula looks PMACD up by name.
        InstallEngineTables([](CSymbolMap*& table) { RegisterBuiltinFunctions(&table); });
        auto* formula = new CExpression;
        formula->SetName("PMACD");
        // The type is the second argument of BindFormula, so both have to be 1 for the lookup to
        // match.
        formula->SetType(1);
        // Two outputs give two lines in source order: index 0 is DIF and index 1 is DEA. Tests
        // that call OnLine or read m_lines rely on this order.
        formula->SetSource("DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);");
        auto* entry = new CExpValue;
        entry->SetData(formula);
        m_formulas->AddFormula(formula->GetKey(), entry);

        bars = bar_fixtures::MakeBars(300);
        main.SetBars(bars.data(), 300);
        main.AttachIndicator(CreateTechAnalysisObj("KLINE", TRUE));
        main.SetPane(&pane);
        sub.SetShowBars(false);
        auto macd = std::make_unique<CTechAnalysisObj>();
        EXPECT_TRUE(macd->BindFormula("PMACD", 1));
        sub.AttachIndicator(std::move(macd));
        sub.SetBars(bars.data(), 300);
        sub.SetPane(&pane);
        // Painting comes last because title hits depend on the painted layout, which needs the
        // bars and indicators already in place.
        Paint(main);
        Paint(sub);
    }
    void TearDown() override
    {
        // The runner is static and tests install lambdas that capture their own locals by
        // reference. Clearing it here keeps it from outliving them, even when an ASSERT leaves a
        // test early.
        CTechAnalysisObj::SetCommandRunner(nullptr);
        RemoveEngineTables();
    }
    // Painting lays the title rows out.
    static void Paint(CDrawTechKLine& figure)
    {
        RECT r{};
        figure.GetRect(&r);
        // The bitmap reaches from the origin to the figure's right and bottom edges, so the figure
        // paints at its own coordinates. For the sub-chart that is 700 x 500, of which it uses the
        // rows from 320 on.
        tidemark::testing::ScratchDC scratch(r.right, r.bottom, GetPublicData()->ColorOf(4));
        figure.Draw(CDC::FromHandle(scratch.dc()), &r);
    }
    static POINT AxisPoint(const CDrawTechKLine& f)
    {
        // Ten pixels left of the plot at half its height. This lies on the value axis only while
        // the axis is on the left, which is why SetUp clears the option for the right side.
        return POINT{f.GetEngine()->PlotLeft() - 10, (f.GetEngine()->PlotTop() + f.GetEngine()->PlotBottom()) / 2};
    }
    static POINT TitleStripPoint(const CDrawTechKLine& f)
    {
        RECT strip{};
        f.GetEngine()->GetTitleRect(&strip);
        // Near the right end of the engine's title strip, past the written title, so a click there
        // reaches the strip and not the title row.
        return POINT{strip.right - 5, (strip.top + strip.bottom) / 2};
    }
    // The pixel where a line passes a bar: the bar's centre for x and the series value mapped
    // through the figure's scale for y. Neither index is checked, so the line and the bar must
    // exist.
    POINT OnLine(const CDrawTechKLine& f, int line, int bar) const
    {
        const double v = f.GetIndicator()->m_lines[static_cast<size_t>(line)]->series[static_cast<size_t>(bar)].value;
        return POINT{static_cast<int>(f.GetBarCentreX(bar)), f.ValueToY(v)};
    }

    std::vector<KLineRecord> bars;
    // The rectangles are declared before the figures because members are initialised in
    // declaration order and the figures take their addresses. The sub-chart starts at y 320, where
    // the main chart ends.
    RECT mainRect{0, 0, 700, 320};
    RECT subRect{0, 320, 700, 500};
    CDrawTechKLine main{&mainRect, "KLINE", 4};
    CDrawTechKLine sub{&subRect, "PMACD", 4};
    RecordingPane pane;
};

TEST_F(KLineMouseTest, TheValueAxisBringsItsMenusAndTheRegionCode)
{
    const POINT at = AxisPoint(main);
    // The action is reset to the plain click so that the code checked afterwards must have been
    // written by the handler.
    uint8_t action = CDrawTechKLine::kActionPlainClick;
    EXPECT_TRUE(main.OnFigureClick(1, at.x, at.y, &action));
    EXPECT_EQ(action, CDrawTechKLine::kActionAxisOrTitleRow);
    EXPECT_TRUE(pane.menus.empty()) << "a left click outside the period strip shows nothing";

    EXPECT_TRUE(main.OnFigureClick(2, at.x, at.y, &action));
    ASSERT_EQ(pane.menus.size(), 1u);
    EXPECT_TRUE(pane.menus[0].Has(28732));
    EXPECT_FALSE(pane.menus[0].Has(28734)) << "反汇率 only for foreign exchange";
    EXPECT_EQ(pane.menus[0].checked, std::vector<UINT>{28733}) << "percent axis: the engine lacks 0x2000000";
    EXPECT_FALSE(pane.menus[0].mainOwner);
    EXPECT_EQ(CDrawTechKLine::LastAxisClick().x, at.x);

    // IsInPeriodStrip compares with y < bottom, so at.y + 1 is the smallest value that takes the
    // clicked point in.
    pane.periodStripBottom = at.y + 1;
    EXPECT_TRUE(main.OnFigureClick(1, at.x, at.y, &action));
    ASSERT_EQ(pane.menus.size(), 2u);
    EXPECT_TRUE(pane.menus[1].Has(30059)) << "the period menu";
    EXPECT_FALSE(pane.menus[1].Has(30063)) << "180分钟线 only for foreign exchange";
    EXPECT_TRUE(pane.menus[1].mainOwner);

    // The point is still inside the period strip and still on the axis, so only the track mode can
    // be what keeps the menu count at 2.
    pane.trackMode = 3;
    EXPECT_TRUE(main.OnFigureClick(2, at.x, at.y, &action)) << "consumed";
    EXPECT_EQ(pane.menus.size(), 2u) << "track mode 3 shows no menu";
}

TEST_F(KLineMouseTest, TitleRowHighlightsTitleStripShowsTheFiguresMenuButtonsActOrDelete)
{
    // The figure's own title rectangle covers the title as painted, unlike the engine's strip used
    // by TitleStripPoint. Its width exists only because SetUp painted the figure.
    RECT row{};
    main.GetTitleRect(&row);
    ASSERT_GT(row.right, row.left) << "the painted title has a width";
    uint8_t action = CDrawTechKLine::kActionPlainClick;
    const int rowY = (row.top + row.bottom) / 2;
    EXPECT_TRUE(main.OnFigureClick(1, row.left + 3, rowY, &action));
    EXPECT_EQ(action, CDrawTechKLine::kActionAxisOrTitleRow);
    RECT highlight{};
    main.GetEngine()->GetHighlightRect(&highlight);
    EXPECT_EQ(highlight.left, row.left) << "the row becomes the engine's highlight";
    // The move reports a hit over the title row and none 40 pixels lower.
    EXPECT_TRUE(main.OnMouseMove(0, row.left + 3, rowY, nullptr));
    EXPECT_FALSE(main.OnMouseMove(0, row.left + 3, rowY + 40, nullptr));

    const POINT strip = TitleStripPoint(main);
    EXPECT_TRUE(main.OnFigureClick(1, strip.x, strip.y, &action));
    EXPECT_EQ(action, CDrawTechKLine::kActionTitleArea);
    ASSERT_EQ(pane.menus.size(), 1u);
    EXPECT_TRUE(pane.menus[0].Has(28731)) << "the chart-type menu for the price chart";
    EXPECT_EQ(pane.menus[0].checked, std::vector<UINT>{28724});
    EXPECT_TRUE(sub.OnFigureClick(2, TitleStripPoint(sub).x, TitleStripPoint(sub).y, &action));
    EXPECT_TRUE(pane.menus[1].Has(28721)) << "the indicator menu for a formula";

    // The buttons stand 16 pixels apart from the value strip's left edge.
    sub.SetTitleButtons(0x20 | 0x40);
    // Two pixels inside the first button. With a strip starting at x = L, the first button covers
    // L to L + 15 and the second starts at L + 16, so bx + 16 = L + 18 falls in the close box.
    const int bx = sub.GetEngine()->InnerRect().left + 2;
    const int by = sub.GetEngine()->InnerRect().top + 5;
    action = CDrawTechKLine::kActionPlainClick;
    EXPECT_TRUE(sub.OnFigureClick(1, bx, by, &action));
    EXPECT_EQ(action, CDrawTechKLine::kActionTitleItem);
    ASSERT_EQ(pane.commands.size(), 1u);
    // The button's own flag travels as the command's argument, which lets one command id serve
    // several buttons.
    EXPECT_EQ(pane.commands[0], (std::pair<UINT, intptr_t>{28741, 0x20}));
    EXPECT_TRUE(sub.OnFigureClick(1, bx + 16, by, &action)) << "the close box";
    EXPECT_EQ(pane.deleted, 1);

    const POINT plot{main.GetEngine()->PlotLeft() + 5, main.GetEngine()->PlotBottom() - 5};
    EXPECT_FALSE(main.OnFigureClick(1, plot.x, plot.y, &action)) << "the plot is no region";
}

TEST_F(KLineMouseTest, RightReleaseSendsOrShowsTheMenuOfTheFigure)
{
    uint8_t action = CDrawTechKLine::kActionPlainClick;
    const POINT at = AxisPoint(main);
    EXPECT_TRUE(main.OnRButtonUp(2, at.x, at.y, nullptr, &action));
    ASSERT_FALSE(pane.commands.empty());
    EXPECT_EQ(pane.commands.back().first, 26009u) << "a region hit: the chart-type menu id goes to the view";
    // The point is packed into one value, x in the low word and y in the high word.
    EXPECT_EQ(pane.commands.back().second, static_cast<intptr_t>(MAKELPARAM(at.x, at.y)));
    // The style 0x40000 makes the figure count as an overlay, which ranks above its indicator when
    // the menu is chosen. It is removed again below because the later sub-chart release expects
    // the indicator menu.
    sub.AddStyle(0x40000);
    EXPECT_TRUE(sub.OnRButtonUp(2, AxisPoint(sub).x, AxisPoint(sub).y, nullptr, &action));
    EXPECT_EQ(pane.commands.back().first, 26080u) << "an overlaid stock's figure";
    sub.RemoveStyle(0x40000);

    pane.menus.clear();
    // A plot point hits no region, so the figure shows the menu itself through PopupObjectMenu. On
    // the axis above it posted the menu id as a view command instead.
    const POINT plot{main.GetEngine()->PlotLeft() + 5, main.GetEngine()->PlotBottom() - 5};
    EXPECT_TRUE(main.OnRButtonUp(38, plot.x, plot.y, nullptr, &action));
    ASSERT_EQ(pane.menus.size(), 1u);
    EXPECT_TRUE(pane.menus[0].Has(28714)) << "the interval menu after an interval drag";
    EXPECT_TRUE(sub.OnRButtonUp(2, plot.x, plot.y + 320, nullptr, &action));
    EXPECT_TRUE(pane.menus[1].Has(28721)) << "the indicator menu";
    EXPECT_FALSE(sub.OnRButtonUp(0, plot.x, plot.y + 320, nullptr, &action)) << "type 0 shows nothing";
}

TEST_F(KLineMouseTest, ARightPressSelectsTheStudyUnderItAndItsReleaseShowsTheStudyMenu)
{
    // The factory is global, so it is installed just for the one creation and taken away before
    // the ASSERT, which could otherwise leave it set for later tests.
    SetLineStudyFactory(CreateBuiltinLineStudy);
    RECT r{100, 100, 300, 200};
    std::unique_ptr<CLineStudy> study = main.CreateLineStudy(30292, &r);
    SetLineStudyFactory(nullptr);
    ASSERT_NE(study, nullptr);
    main.AddLineStudy(std::move(study));
    ASSERT_EQ(main.LineStudies().size(), 1u);
    // An x of 0 means not found yet. The scan starts at 100, so a real hit cannot be mistaken for
    // it.
    int x = 0, y = 0;
    // Some point of the study's segment answers its hit test.
    for (int px = 100; px <= 300 && x == 0; ++px)
        for (int py = 95; py <= 205; ++py)
            if (main.LineStudies()[0]->HitTestHandle(px, py) != 0) {
                x = px;
                y = py;
                break;
            }
    ASSERT_NE(x, 0);
    uint8_t action = CDrawTechKLine::kActionPlainClick;
    // The press makes the selection and the release reads it: the study's menu comes up because a
    // study is selected by then.
    EXPECT_TRUE(main.OnRButtonDown(2, x, y, nullptr, &action));
    EXPECT_EQ(main.SelectedStudy(), main.LineStudies()[0].get());
    EXPECT_TRUE(main.OnRButtonUp(2, x, y, nullptr, &action));
    ASSERT_EQ(pane.menus.size(), 1u);
    EXPECT_TRUE(pane.menus[0].Has(30312));
    EXPECT_EQ(pane.menus[0].defaultItem, 30313u) << "属性 is the default item";

    // The point (600, 120) lies well right of the study's rectangle, which ends at x 300.
    EXPECT_TRUE(main.OnRButtonDown(2, 600, 20 + 100, nullptr, &action));
    EXPECT_EQ(main.SelectedStudy(), nullptr) << "a press elsewhere drops the selection";
    EXPECT_EQ(action, CDrawTechKLine::kActionOwnRightClick) << "without a view window the click is the figure's";
}

TEST_F(KLineMouseTest, APressOnALineStartsItsDragWhenLinesMayBeDragged)
{
    const int bar = sub.FirstBar() + 30;
    const POINT on = OnLine(sub, 0, bar);
    // Keeps the x of the line and moves y to just inside an edge of the plot, so the miss is due
    // to height alone.
    const POINT off{on.x, on.y > 200 ? sub.GetEngine()->PlotTop() + 2 : sub.GetEngine()->PlotBottom() - 2};
    uint8_t action = CDrawTechKLine::kActionPlainClick;
    // The drag option lives in the shared public data. It is cleared first to test the refusal,
    // set for the hits, and cleared again at the end.
    GetPublicData()->ClearStyleFlags(0x1000, 0);
    EXPECT_FALSE(sub.OnLButtonDown(1, on.x, on.y, &action)) << "option off";
    GetPublicData()->SetStyleFlags(0x1000, 0);
    EXPECT_TRUE(sub.OnLButtonDown(1, on.x, on.y, &action));
    EXPECT_FALSE(sub.OnLButtonDown(1, off.x, off.y, &action));
    EXPECT_FALSE(sub.OnLButtonDown(1, on.x, on.y, nullptr)) << "no action code";
    GetPublicData()->ClearStyleFlags(0x1000, 0);
}

TEST_F(KLineMouseTest, DoubleClicksOpenTheParametersOrRefitInWholeHistory)
{
    std::vector<std::pair<UINT, std::string>> asked;
    // Stands in for the main context: it notes the command and the formula name, and its TRUE
    // becomes the answer OnCommand gives.
    CTechAnalysisObj::SetCommandRunner([&](UINT id, const CString& name) {
        asked.emplace_back(id, name.GetString());
        return TRUE;
    });
    uint8_t action = CDrawTechKLine::kActionPlainClick;
    const POINT strip = TitleStripPoint(sub);
    EXPECT_TRUE(sub.OnLButtonDblClk(1, strip.x, strip.y, &action));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::pair<UINT, std::string>{28721, "PMACD"})) << "调整指标参数 with the formula's name";

    // A plot point away from the title strip: the double click is refused until the pane's active
    // style has 0x8000, after which the same point triggers the refit.
    const POINT plot{sub.GetEngine()->PlotLeft() + 50, sub.GetEngine()->PlotTop() + 20};
    EXPECT_FALSE(sub.OnLButtonDblClk(1, plot.x, plot.y, &action));
    pane.activeStyle = 0x8000;
    EXPECT_TRUE(sub.OnLButtonDblClk(1, plot.x, plot.y, &action));
    // The group is scrolled to the bar that is already first, so the refit does not move the view
    // to other bars.
    EXPECT_EQ(pane.groupScrolls, std::vector<int>{sub.FirstBar()}) << "whole history refits the group";

    EXPECT_TRUE(sub.GetIndicator()->OnCommand(28723, 0));
    EXPECT_EQ(asked.back(), (std::pair<UINT, std::string>{28723, "PMACD"})) << "other commands reach the context";
    CTechAnalysisObj::SetCommandRunner(nullptr);
    EXPECT_FALSE(sub.GetIndicator()->OnCommand(28723, 0)) << "no main context";
    // The runner is already gone, so this success cannot come from it: the price chart answers
    // without asking the main context.
    EXPECT_TRUE(main.GetIndicator()->EditParams()) << "the price chart has nothing to edit";
}

TEST_F(KLineMouseTest, DataTipOfTheGroupMemberWithALineAtThePoint)
{
    ChartTipText tip;
    const int bar = main.FirstBar() + 20;
    const KLineRecord& b = bars[static_cast<size_t>(bar)];
    // Halfway between open and close is inside the candle's body whichever of the two is higher.
    const POINT body{static_cast<int>(main.GetBarCentreX(bar)), main.ValueToY((b.m_nOpen + b.m_nClose) / 2.0)};
    ASSERT_TRUE(main.GetTipText(&tip, bar, body));
    EXPECT_EQ(std::string(tip.title.GetString()), "KLINE");
    // Find returning 0 means the text begins with the date row; what follows it is not compared.
    EXPECT_EQ(tip.text.Find(("日   期:  " + std::to_string(b.m_nDate)).c_str()), 0);
    EXPECT_EQ(std::string(tip.extra.GetString()), std::to_string(b.m_nDate));

    // A bar where the two lines lie well apart, so the point is on one only.
    int lineBar = sub.FirstBar() + 10;
    while (lineBar + 2 < sub.GetEndIndex() &&
           (std::abs(OnLine(sub, 0, lineBar).y - OnLine(sub, 1, lineBar).y) < 12 ||
            std::abs(OnLine(sub, 0, lineBar + 1).y - OnLine(sub, 1, lineBar).y) < 12 ||
            std::abs(OnLine(sub, 0, lineBar - 1).y - OnLine(sub, 1, lineBar).y) < 12))
        ++lineBar;
    const POINT on = OnLine(sub, 1, lineBar);
    ASSERT_TRUE(sub.GetTipText(&tip, lineBar, on));
    EXPECT_EQ(std::string(tip.title.GetString()), "PMACD 指标");
    char expected[64];
    // The value is left-aligned in ten characters with two decimals and followed by a space: 1.5
    // would give "DEA:1.50" plus seven spaces.
    std::snprintf(expected, sizeof expected, "DEA:%-10.2lf ", sub.GetIndicator()->m_lines[1]->series[lineBar].value);
    EXPECT_EQ(std::string(tip.text.GetString()), expected);

    // Picks a height near the far end of the sub-chart's 320 to 500 range: 336 when the line is in
    // the lower part, 495 otherwise.
    EXPECT_FALSE(sub.GetTipText(&tip, lineBar, POINT{on.x, on.y > 400 ? 336 : 495})) << "no line there";
    // The tip still held the title of the successful call above, so a miss has to clear it.
    EXPECT_TRUE(tip.title.IsEmpty());
    EXPECT_FALSE(sub.GetTipText(&tip, -1, on));

    // The group's members are asked in order over the asked figure's window:
    // the candle under the point answers for the sub-chart laid over it.
    pane.group = {&sub, &main};
    const POINT candle{body.x, body.y};
    // The sub-chart comes first in the group but has no line at this point, so the question passes
    // on to the main chart.
    ASSERT_TRUE(main.GetTipText(&tip, bar, candle));
    EXPECT_EQ(std::string(tip.title.GetString()), "KLINE");
}

TEST_F(KLineMouseTest, AReleaseOrDoubleClickOnTheCloseBoxUsesNothingOfTheDeletedFigure)
{
    std::vector<UINT> asked;
    CTechAnalysisObj::SetCommandRunner([&](UINT id, const CString&) {
        asked.push_back(id);
        return TRUE;
    });
    // With the close box as the only button it takes the first place, so no 16-pixel offset is
    // added to bx here.
    sub.SetTitleButtons(0x40);
    const int bx = sub.GetEngine()->InnerRect().left + 2;
    const int by = sub.GetEngine()->InnerRect().top + 5;
    uint8_t action = CDrawTechKLine::kActionPlainClick;
    // The pane deletes the figure here: the handlers end at once.
    EXPECT_TRUE(sub.OnRButtonUp(2, bx, by, nullptr, &action));
    EXPECT_EQ(pane.deleted, 1);
    EXPECT_TRUE(pane.commands.empty()) << "no menu id sent for a figure that is gone";
    // A second close request is possible because the recording pane only counts deletions.
    EXPECT_TRUE(sub.OnLButtonDblClk(1, bx, by, &action));
    EXPECT_EQ(pane.deleted, 2);
    EXPECT_TRUE(asked.empty()) << "no parameters edited for a figure that is gone";
}

TEST_F(KLineMouseTest, TitleButtonsAreDrawnWhereTheClicksFindThem)
{
    // Icon k of the chart image list: a 16 x 16 square of colour (k, 7, 9).
    tidemark::testing::ScratchDC strip(16 * 80, 16, RGB(0, 0, 0));
    // The red channel carries the icon's index, so one pixel read from the picture tells which
    // icon was drawn there.
    for (int k = 0; k < 80; ++k) {
        RECT cell{16 * k, 0, 16 * k + 16, 16};
        CDC::FromHandle(strip.dc())->FillSolidRect(&cell, RGB(k, 7, 9));
    }
    CImageList list;
    list.Create(16, 16, ILC_COLOR24, 80, 0);
    // The typed null selects the overload that takes a mask bitmap; a bare null could also be read
    // as a mask colour.
    list.Add(CBitmap::FromHandle(strip.bitmap()), static_cast<CBitmap*>(nullptr));
    // The public data now points at a list local to this test. The saved pointer has to go back
    // before the test ends, or later painting would use a destroyed list.
    CImageList* saved = std::exchange(GetPublicData()->m_pImageList, &list);
    sub.SetTitleButtons(0x20 | 0x40);
    tidemark::testing::ScratchDC scratch(700, 500, GetPublicData()->ColorOf(4));
    sub.Draw(CDC::FromHandle(scratch.dc()), &subRect);
    tidemark::testing::SavePng(scratch.dc(), testing_support::PicturePath("title_buttons.png"));
    GetPublicData()->m_pImageList = saved;
    const tidemark::testing::PixelGrid px = scratch.Pixels();
    const int top = sub.GetEngine()->InnerRect().top;
    // The red values are icon indices: 12 for the 0x20 button and 49 for the close box. The x
    // values 6 and 22 are 16 apart, the width of one icon, and the click below reuses 22 to tie
    // the drawing to the hit test.
    EXPECT_EQ(px.at(6, top + 3), RGB(12, 7, 9)) << "the first button";
    EXPECT_EQ(px.at(22, top + 3), RGB(49, 7, 9)) << "the close box after it";
    uint8_t action = CDrawTechKLine::kActionPlainClick;
    EXPECT_TRUE(sub.OnFigureClick(1, 22, top + 3, &action));
    EXPECT_EQ(pane.deleted, 1) << "a click on the drawn close box";
}

TEST_F(KLineMouseTest, ASelectedSubChartShowsItsTitleInvertedAndTakesTheSelectionFromTheOther)
{
    const COLORREF background = GetPublicData()->ColorOf(4);
    RECT row{};
    sub.GetTitleRect(&row);
    const int rowY = (row.top + row.bottom) / 2;
    uint8_t action = CDrawTechKLine::kActionPlainClick;
    RECT mainRow{};
    main.GetTitleRect(&mainRow);
    ASSERT_TRUE(main.OnFigureClick(1, mainRow.left + 3, (mainRow.top + mainRow.bottom) / 2, &action));
    // A right edge of 0 is how an empty highlight reads, so a nonzero one shows that the main
    // chart is selected before the sub-chart is clicked.
    EXPECT_NE(main.GetEngine()->HighlightArea().right, 0);
    ASSERT_TRUE(sub.OnFigureClick(1, row.left + 3, rowY, &action));
    EXPECT_EQ(main.GetEngine()->HighlightArea().right, 0) << "one selected figure per pane";
    EXPECT_EQ(sub.GetEngine()->HighlightArea().right, row.right) << "the row the click hit";

    tidemark::testing::ScratchDC scratch(700, 500, background);
    sub.Draw(CDC::FromHandle(scratch.dc()), &subRect);
    tidemark::testing::SavePng(scratch.dc(), testing_support::PicturePath("selected_title.png"));
    // Read only after the drawing, because painting fits the highlight to the title's real extent;
    // before it, the area was the row the click hit. It is a copy, so the coordinates remain
    // usable after ClearHighlight below.
    const RECT shown = sub.GetEngine()->HighlightArea();
    EXPECT_EQ(shown.left, sub.GetEngine()->PlotLeft()) << "from where the title starts";
    EXPECT_LT(shown.right, sub.GetEngine()->PlotRight() - 100) << "to where it ends, not across the row";
    EXPECT_GT(shown.right, shown.left + 40);
    const tidemark::testing::PixelGrid px = scratch.Pixels();
    // Each channel is taken from 255, so a black background (0, 0, 0) would turn white (255, 255,
    // 255).
    const COLORREF inverse = RGB(255 - GetRValue(background), 255 - GetGValue(background), 255 - GetBValue(background));
    // One pixel in from the corner lies in the margin before the text, so the sample shows the
    // background and not a letter.
    EXPECT_EQ(px.at(shown.left + 1, shown.top + 1), inverse) << "the title's background is inverted";
    EXPECT_EQ(px.at(shown.right + 4, shown.top + 1), background) << "after the title it is not";

    // Unselected, the same title is painted plainly.
    sub.GetEngine()->ClearHighlight();
    tidemark::testing::ScratchDC plain(700, 500, background);
    sub.Draw(CDC::FromHandle(plain.dc()), &subRect);
    EXPECT_EQ(plain.Pixels().at(shown.left + 1, shown.top + 1), background);
}

TEST_F(KLineMouseTest, TheLineHitBeyondAFormulaVariableIsTheOneThatShowsTheSelectionMarks)
{
    auto* formula = new CExpression;
    formula->SetName("PVAR");
    formula->SetType(1);
    // TMP is assigned with := and so is a variable, not an output, yet it still takes a place
    // among the lines: FAST is 0, TMP is 1 and SLOW is 2. A count of outputs alone would give SLOW
    // the index 1.
    formula->SetSource("FAST:EMA(CLOSE,3);TMP:=CLOSE;SLOW:EMA(CLOSE,30);");
    auto* entry = new CExpValue;
    entry->SetData(formula);
    m_formulas->AddFormula(formula->GetKey(), entry);
    auto obj = std::make_unique<CTechAnalysisObj>();
    ASSERT_TRUE(obj->BindFormula("PVAR", 1));
    // Takes the place of the PMACD indicator from SetUp, so OnLine and m_lines now refer to PVAR.
    sub.AttachIndicator(std::move(obj));
    const COLORREF background = GetPublicData()->ColorOf(4);
    tidemark::testing::ScratchDC plain(700, 500, background);
    // This reference picture must be drawn before the hit test, because the hit test itself
    // selects the line and changes the next drawing.
    sub.Draw(CDC::FromHandle(plain.dc()), &subRect);

    const int bar = sub.FirstBar() + sub.VisibleBars() / 2;
    const POINT on = OnLine(sub, 2, bar);
    const CTechAnalysisObj::LineHit hit =
        sub.GetIndicator()->HitTestLines(on.x, on.y, sub.FirstBar(), sub.GetEndIndex() - sub.FirstBar(), 0);
    ASSERT_EQ(hit.line, 2) << "the third line, past the variable";
    tidemark::testing::ScratchDC marked(700, 500, background);
    sub.Draw(CDC::FromHandle(marked.dc()), &subRect);
    tidemark::testing::SavePng(marked.dc(), testing_support::PicturePath("selected_line.png"));

    // Every pixel the selection changed lies on the slow line.
    const auto& slow = sub.GetIndicator()->m_lines[2]->series;
    const tidemark::testing::PixelGrid a = plain.Pixels(), b = marked.Pixels();
    int changed = 0;
    for (int x = sub.GetEngine()->PlotLeft(); x < sub.GetEngine()->PlotRight(); ++x)
        for (int y = sub.GetEngine()->PlotTop(); y < sub.GetEngine()->PlotBottom(); ++y) {
            if (a.at(x, y) == b.at(x, y))
                continue;
            ++changed;
            // Finds the bar whose centre is closest to this column, since a mark is several pixels
            // wide and may cover columns beside the centre.
            int nearest = sub.FirstBar();
            for (int i = sub.FirstBar(); i < sub.GetEndIndex(); ++i)
                if (std::abs(sub.GetBarCentreX(i) - x) < std::abs(sub.GetBarCentreX(nearest) - x))
                    nearest = i;
            // Eight pixels allow for the size of a mark and the slope of the line between two
            // bars.
            EXPECT_LE(std::abs(sub.ValueToY(slow[static_cast<size_t>(nearest)].value) - y), 8) << x << "," << y;
        }
    // Without this the loop would also pass if the two pictures were identical.
    EXPECT_GT(changed, 0) << "the selected line carries its marks";
}

// A selection formula marks bars under their lows: a press on the strip
// under a marked bar hits it and marks the formula as picked; the bar's own
// body and an unmarked bar's strip do not.
TEST_F(KLineMouseTest, ASelectionFormulasMarkIsHitInTheStripUnderItsBar)
{
    auto* formula = new CExpression;
    formula->SetName("PSEL");
    formula->SetType(1);
    // The condition yields a nonzero value for bars that close above their open, and those are the
    // marked bars.
    formula->SetSource("UP:CLOSE>OPEN;");
    auto* entry = new CExpValue;
    entry->SetData(formula);
    m_formulas->AddFormula(formula->GetKey(), entry);
    RECT rect{0, 0, 700, 320};
    CDrawTechKLine chart{&rect, "KLINE", 4};
    chart.SetBars(bars.data(), 300);
    auto selection = std::make_unique<CTechAnalysisObj>();
    ASSERT_TRUE(selection->BindFormula("PSEL", 1));
    // The flag is what makes the indicator a selection formula. It is set before attaching and
    // painting, so both see it.
    selection->m_typeFlags = TECH_SELECTION;
    chart.AttachIndicator(std::move(selection));
    chart.SetPane(&pane);
    Paint(chart);
    CTechAnalysisObj& sel = *chart.GetIndicator();
    const auto& marks = sel.m_lines[0]->series;
    int marked = -1, unmarked = -1;
    // The conditional picks which variable receives i, and the loop runs until both are filled. An
    // index may be overwritten on the way: marked bars 0 and 1 followed by unmarked bar 2 leave
    // marked = 1 and unmarked = 2.
    for (int i = chart.FirstBar(); i < chart.GetEndIndex() && (marked < 0 || unmarked < 0); ++i)
        (marks[static_cast<size_t>(i)].value != 0 ? marked : unmarked) = i;
    ASSERT_GE(marked, 0);
    ASSERT_GE(unmarked, 0);
    const int first = chart.FirstBar(), count = chart.GetEndIndex() - chart.FirstBar();
    // Eight pixels below the bar's low, in the strip where a mark would be drawn.
    const auto under = [&](int bar) {
        return POINT{static_cast<int>(chart.GetBarCentreX(bar)), chart.ValueToY(bars[static_cast<size_t>(bar)].m_nLow) + 8};
    };
    struct Case {
        const char* what;
        POINT at;
        int bar;
    };
    // The hit comes last, so the picked flag read after the loop follows a successful test and not
    // a miss.
    const Case cases[] = {
        {"the bar's body", POINT{static_cast<int>(chart.GetBarCentreX(marked)),
                                 chart.ValueToY((bars[static_cast<size_t>(marked)].m_nOpen + bars[static_cast<size_t>(marked)].m_nClose) / 2.0)},
         -1},
        {"under an unmarked bar", under(unmarked), -1},
        {"under the marked bar", under(marked), marked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sel.HitTestLines(c.at.x, c.at.y, first, count, 0).result, c.bar);
    }
    EXPECT_TRUE(sel.m_typeFlags & 0x20000000) << "the formula is marked as picked";
}

TEST_F(KLineMouseTest, AFigureOverAnotherOfItsGroupContinuesItsTitleRowBehindASeparator)
{
    // Icon k of the chart image list: a 16 x 16 square of colour (k, 7, 9).
    tidemark::testing::ScratchDC strip(16 * 30, 16, RGB(0, 0, 0));
    for (int k = 0; k < 30; ++k) {
        RECT cell{16 * k, 0, 16 * k + 16, 16};
        CDC::FromHandle(strip.dc())->FillSolidRect(&cell, RGB(k, 7, 9));
    }
    CImageList list;
    list.Create(16, 16, ILC_COLOR24, 30, 0);
    list.Add(CBitmap::FromHandle(strip.bitmap()), static_cast<CBitmap*>(nullptr));
    CImageList* saved = std::exchange(GetPublicData()->m_pImageList, &list);

    // Shares the sub-chart's rectangle and formula, so the two titles would cover each other if
    // both started at the plot's left. The equal formula also makes the title widths comparable at
    // the end.
    CDrawTechKLine over{&subRect, "PMACD", 4};
    over.SetShowBars(false);
    auto macd = std::make_unique<CTechAnalysisObj>();
    ASSERT_TRUE(macd->BindFormula("PMACD", 1));
    over.AttachIndicator(std::move(macd));
    over.SetBars(bars.data(), 300);
    over.SetPane(&pane);
    // The order matters: the figure listed first keeps the start of the row and the later one
    // continues after it.
    pane.group = {&sub, &over};
    tidemark::testing::ScratchDC scratch(700, 500, GetPublicData()->ColorOf(4));
    // The sub-chart is drawn first because the second title starts from the place where the first
    // one ended.
    sub.Draw(CDC::FromHandle(scratch.dc()), &subRect);
    over.Draw(CDC::FromHandle(scratch.dc()), &subRect);
    tidemark::testing::SavePng(scratch.dc(), testing_support::PicturePath("group_titles.png"));
    GetPublicData()->m_pImageList = saved;

    const int first = sub.TitleEnd();
    ASSERT_GT(first, sub.GetEngine()->PlotLeft());
    // 16 pixels for the separator icon plus at least 40 for the second title's own text.
    EXPECT_GT(over.TitleEnd(), first + 16 + 40) << "the second title follows the first";
    const int top = over.GetEngine()->InnerRect().top;
    // The separator starts 2 pixels after the first title, and adding 8 reaches the middle of its
    // 16-pixel square. Red 12 identifies the icon.
    EXPECT_EQ(scratch.Pixels().at(first + 2 + 8, top + 8), RGB(12, 7, 9)) << "an indicator's separator";

    // Alone in its group the figure writes from the plot's left again.
    pane.group.clear();
    tidemark::testing::ScratchDC alone(700, 500, GetPublicData()->ColorOf(4));
    over.Draw(CDC::FromHandle(alone.dc()), &subRect);
    // Same formula, same rectangle and no figure before it, so the title ends exactly where the
    // sub-chart's did.
    EXPECT_EQ(over.TitleEnd(), first);
}

TEST_F(KLineMouseTest, ThePanesActiveFigureFramesItsValueStrip)
{
    tidemark::testing::ScratchDC strip(16, 16, RGB(0, 0, 0));
    CImageList list;
    list.Create(16, 16, ILC_COLOR24, 1, 0);
    list.Add(CBitmap::FromHandle(strip.bitmap()), static_cast<CBitmap*>(nullptr));
    CImageList* saved = std::exchange(GetPublicData()->m_pImageList, &list);
    const COLORREF frame = GetPublicData()->ColorOf(21);
    const RECT inner = sub.GetEngine()->InnerRect();
    const int x = inner.left + 1;
    const int y = (sub.GetEngine()->PlotTop() + sub.GetEngine()->PlotBottom()) / 2 + 3;
    // Draws the sub-chart on a fresh bitmap with each call and returns the pixel at the strip's
    // edge, so a frame from an earlier drawing cannot show through.
    auto at = [&] {
        tidemark::testing::ScratchDC scratch(700, 500, GetPublicData()->ColorOf(4));
        sub.Draw(CDC::FromHandle(scratch.dc()), &subRect);
        return scratch.Pixels().at(x, y);
    };
    // The figure keeps its value axis on the left, and its frame goes there
    // whichever side "日线图, 纵坐标右边显示" names; nothing right of the plot.
    const int rightX = sub.GetEngine()->PlotRight() + 1;
    // A reference to the shared option word, so the assignments in the loop take effect on the
    // next drawing. The saved value goes back after the loop.
    uint32_t& options = GetPublicData()->m_dwOptionLow;
    const uint32_t savedOptions = options;
    for (const bool rightOption : {false, true}) {
        options = rightOption ? (savedOptions | 0x100000u) : (savedOptions & ~0x100000u);
        pane.active = nullptr;
        // Taken before the figure is made active, to show that the pixel does not already have the
        // frame's colour for some other reason.
        const COLORREF inactive = at();
        pane.active = &sub;
        tidemark::testing::ScratchDC scratch(700, 500, GetPublicData()->ColorOf(4));
        sub.Draw(CDC::FromHandle(scratch.dc()), &subRect);
        const tidemark::testing::PixelGrid px = scratch.Pixels();
        EXPECT_NE(inactive, frame) << "right option " << rightOption;
        EXPECT_EQ(px.at(x, y), frame) << "the left strip's edge, right option " << rightOption;
        EXPECT_NE(px.at(rightX, y), frame) << "no frame right of the plot, right option " << rightOption;
    }
    options = savedOptions;
    GetPublicData()->m_pImageList = saved;
}

}  // namespace
