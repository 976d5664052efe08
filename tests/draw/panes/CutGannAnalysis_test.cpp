/*
 * Checks the pane that holds the Gann tools: it picks a tool by the kind in its context block,
 * passes keys on to it, builds its request and paints it. A tool is made the first time its kind
 * is asked for, then hidden or shown again as the kind changes. The fixture supplies a stock and a
 * view and replaces the global packet sender, so nothing is sent.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutGannAnalysis.h"
#include "draw/panes/CutTechAnalysis.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "platform/window/WinUser.h"
#include "tests/draw/panes/PaneFixtures.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

constexpr RECT kRect{0, 0, 640, 480};

class GannPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        stock.m_code = pane_fixtures::Code600000();
        stock.SetName("浦发银行");
        stock.m_nRefPrice = 10250;
        SetRequestPacketSender([](const uint8_t*, int, UINT, int) {});
    }
    // The sender is global, so it is taken out again before the next test.
    void TearDown() override { SetRequestPacketSender(nullptr); }
    void Analyse(CCutGannAnalysis& pane, int kind)
    {
        PageStockRecord record;
        record.m_nParam = kind;
        // The block must be set before CreateTool, which receives only the stock and has to find
        // the wanted kind there.
        pane.SetContextBlock(&record);
        pane.CreateTool(&stock);
    }
    CQKView view;
    CStockInfo stock;
};

TEST_F(GannPaneTest, EachToolIsMadeOnceAndFoundAgainById)
{
    CCutGannAnalysis pane(&kRect, &view, &stock);
    Analyse(pane, CCutGannAnalysis::kSquareKind);
    CDrawGannBase* square = pane.Tool();
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->GetObjectId(), CCutGannAnalysis::kSquareId);
    EXPECT_STREQ(pane.GetName(), "[江恩正方]");
    Analyse(pane, CCutGannAnalysis::kHexagonKind);
    ASSERT_NE(pane.Tool(), nullptr);
    EXPECT_EQ(pane.Tool()->GetObjectId(), CCutGannAnalysis::kHexagonId);
    EXPECT_FALSE(square->IsVisible()) << "the other tool is hidden";
    Analyse(pane, CCutGannAnalysis::kSquareKind);
    // The same address as before shows that the hidden square was reused and not made a second
    // time.
    EXPECT_EQ(pane.Tool(), square);
    EXPECT_TRUE(square->IsVisible());
    EXPECT_EQ(pane.ToolCount(), 2);
    Analyse(pane, 5);
    EXPECT_EQ(pane.Tool(), nullptr) << "no tool for another kind";
    EXPECT_EQ(pane.OnKeyDown(VK_NEXT, 0, 0), 0);
    EXPECT_EQ(pane.OnMouseMove(0, 1, 1, nullptr), TRUE);
}

TEST_F(GannPaneTest, KeysZoomWithinTheLimitsAndOtherKeysAreTaken)
{
    CCutGannAnalysis pane(&kRect, &view, &stock);
    Analyse(pane, CCutGannAnalysis::kSquareKind);
    // More presses than needed, to run into the limits: Page Up stops at 5 and Page Down at 20.
    // End goes back to 10.
    for (int i = 0; i < 8; ++i)
        pane.OnKeyDown(VK_PRIOR, 0, 0);
    EXPECT_EQ(pane.Tool()->Zoom(), 5);
    for (int i = 0; i < 20; ++i)
        pane.OnKeyDown(VK_NEXT, 0, 0);
    EXPECT_EQ(pane.Tool()->Zoom(), 20);
    pane.OnKeyDown(VK_END, 0, 0);
    EXPECT_EQ(pane.Tool()->Zoom(), 10);
    EXPECT_EQ(pane.OnKeyDown('A', 0, 0), 1);
    // The tool exists here too, so the 0 for an unused key comes from the missing view; with a
    // view the same key returns 1.
    CCutGannAnalysis viewless(&kRect, nullptr, &stock);
    Analyse(viewless, CCutGannAnalysis::kSquareKind);
    EXPECT_EQ(viewless.OnKeyDown('A', 0, 0), 0);
}

TEST_F(GannPaneTest, RequestBorrowsTheLinkedObjectsAndAddsOnlyTheStock)
{
    CCutGannAnalysis pane(&kRect, &view, &stock);
    CPtrArray stocks, packets;
    CWordArray lengths;
    // Starting at 7 shows that the call itself sets the length to 0 when it returns no packet.
    short length = 7;
    EXPECT_EQ(pane.MakeRequest(nullptr, 1, &length, 0, &stocks, &packets, &lengths), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(stocks.GetSize(), 1);
    EXPECT_EQ(packets.GetSize(), 0) << "no linked view";
    // The stock list is optional: passing null must be accepted.
    EXPECT_EQ(pane.MakeRequest(nullptr, 1, &length, 0, nullptr, &packets, &lengths), nullptr);
}

TEST_F(GannPaneTest, GannSquareOf600000FromTheFactory)
{
    // The pane classes have to be registered before CreatePane can make one.
    RegisterChartPanes();
    PageStockRecord record;
    record.m_nParam = CCutGannAnalysis::kSquareKind;
    PaneCreateArgs args;
    args.stock = &stock;
    args.record = &record;
    std::unique_ptr<CQKDrawObj> made(CreatePane(PaneClass::Gann, args));
    auto* pane = dynamic_cast<CCutGannAnalysis*>(made.get());
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->Tool(), nullptr);
    // The creation arguments set no rectangle here, so the pane gets its place before it draws.
    pane->SetRect(&kRect, nullptr);
    CPublicData* data = GetPublicData();
    // The unusual fill colour marks untouched pixels: any left after drawing would show a gap.
    tt::ScratchDC scratch(640, 480, RGB(1, 2, 3));
    pane->Draw(CDC::FromHandle(scratch.dc()), &kRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("gann_square.png"));
    const tt::PixelGrid px = scratch.Pixels();
    EXPECT_EQ(px.Count(RGB(1, 2, 3)), 0) << "the tool paints the whole pane";
    EXPECT_GT(px.Count(data->ColorOf(4)), 0);
}

}  // namespace
