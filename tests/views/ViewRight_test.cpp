// The right small-chart view: its tab strip for an A share, a Hong Kong
// stock and a futures contract, keypad + and - stepping round the tabs, and
// the placing panel with the stock's ex-rights events, grabbed for a person
// to look at.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ExRightsTable.h"
#include "draw/base/PublicData.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/ViewRight.h"

using namespace views_test;
namespace tt = tidemark::testing;

namespace {

StockCode Code(uint16_t market, const char* code)
{
    StockCode c;
    c.Set(market, code);
    return c;
}

std::string Tabs(const CTabRight* strip)
{
    std::string texts;
    for (int i = 0; i < strip->GetItemCount(); ++i)
        texts += std::string(strip->GetItemText(i).GetString()) + " ";
    return texts;
}

class RightViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        ResetExRightsTable();
        CPtrArray events;
        events.Add(new ExRightsEvent(MakeExRightsEvent(20050617, 0.3f, 0, 0, 0.12f)));
        events.Add(new ExRightsEvent(MakeExRightsEvent(20060620, 0, 0, 0, 0.1f)));
        ASSERT_TRUE(AddExRightsList("600000", events));
        host = std::make_unique<Host>(260, 360);
        view = MakePage<CViewRight>(host->get());
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->GetTabStrip(), nullptr) << "the strip is made with the view";
    }
    void TearDown() override
    {
        host.reset();
        Pump();
        FreeExRightsMap(FALSE);
    }

    std::unique_ptr<Host> host;
    CViewRight* view = nullptr;
};

TEST_F(RightViewTest, TabsFollowTheMarketClass)
{
    CTabRight* strip = view->GetTabStrip();
    view->ShowStockPanels(Code(0x1101, "600000"), 0);
    EXPECT_EQ(Tabs(strip), "笔 价 势 指 配 财 值 成 ");
    EXPECT_EQ(view->GetCurPanelId(), 40001) << "the first tab's panel";
    view->ShowStockPanels(Code(0x2101, "00005"), 0);
    EXPECT_EQ(Tabs(strip), "笔 价 势 买 卖 关 值 ");
    view->SelectPanel(40018);
    view->ShowStockPanels(Code(0x2103, "08001"), 0);
    EXPECT_EQ(Tabs(strip), "笔 价 势 买 卖 关 值 ") << "another Hong Kong sub-market keeps the set";
    EXPECT_EQ(view->GetCurPanelId(), 40018) << "and the current panel";
    view->ShowStockPanels(Code(0x4101, "IF2406"), 0);
    EXPECT_EQ(Tabs(strip), "笔 价 势 ");
}

TEST_F(RightViewTest, KeypadPlusAndMinusWrapRound)
{
    CTabRight* strip = view->GetTabStrip();
    view->ShowStockPanels(Code(0x1101, "600000"), 0);
    ASSERT_EQ(strip->GetCurSel(), 0);
    EXPECT_EQ(view->HandleKeyDown(VK_SUBTRACT, 1, 0), 1);
    EXPECT_EQ(strip->GetCurSel(), 7) << "minus on the first selects the last";
    EXPECT_EQ(view->GetCurPanelId(), 40008);
    view->HandleKeyDown(VK_ADD, 1, 0);
    EXPECT_EQ(strip->GetCurSel(), 0) << "plus on the last selects the first";
    view->HandleKeyDown(VK_ADD, 1, 0);
    EXPECT_EQ(view->GetCurPanelId(), 40002);
}

TEST_F(RightViewTest, PlacingPanelListsTheEvents)
{
    view->ShowStockPanels(Code(0x1101, "600000"), 0);
    view->SelectPanel(kPanelPlacing);
    CDefRightPlacing* placing = view->GetPlacingPanel();
    ASSERT_NE(placing, nullptr);
    ASSERT_EQ(placing->GetRows().size(), 2u);
    EXPECT_STREQ(placing->GetRows()[0].GetString(), "05/06/17 10送3.000 10派1.200元");
    EXPECT_EQ(view->GetTabStrip()->GetCurSel(), 4) << "配";

    tt::DrainMessages();
    view->UpdateWindow();
    tt::SaveWindowPng(host->get()->m_hWnd, testing_support::PicturePath("right-view-placing.png"));
    tt::PixelGrid grab = tt::GrabWindow(view->m_hWnd, true);
    CRect panel;
    placing->GetWindowRect(&panel);
    view->ScreenToClient(&panel);
    EXPECT_EQ(grab.at(panel.right - 3, panel.bottom - 3), kPlacingBackground) << "below the two lines";
    int lit = 0;
    for (int y = panel.top; y < panel.top + 40; ++y)
        for (int x = panel.left; x < panel.right; ++x)
            lit += grab.at(x, y) != kPlacingBackground;
    EXPECT_GT(lit, 50) << "the event lines are drawn";
    CRect strip;
    view->GetTabStrip()->GetWindowRect(&strip);
    view->ScreenToClient(&strip);
    EXPECT_GT(strip.Height(), 0);
    EXPECT_EQ(strip.bottom, grab.height) << "the strip along the bottom";

    // A stock without events leaves no stale lines.
    view->ShowStockPanels(Code(0x1101, "600001"), 0);
    EXPECT_TRUE(placing->GetRows().empty());
}

TEST_F(RightViewTest, PageFileKeepsTheCurrentPanel)
{
    view->ShowStockPanels(Code(0x1101, "600000"), 0);
    view->SelectPanel(kPanelPlacing);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        view->SerializeRightState(ar);
        ar.Close();
    }
    view->SelectPanel(40001);
    ASSERT_NE(view->GetCurPanelId(), static_cast<int>(kPanelPlacing));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    view->SerializeRightState(ar);
    EXPECT_EQ(view->GetCurPanelId(), static_cast<int>(kPanelPlacing));
    EXPECT_EQ(view->GetTabStrip()->GetCurSel(), 4) << "配 selected again";
    EXPECT_TRUE(view->GetPlacingPanel()->IsWindowVisible());
}

}  // namespace
