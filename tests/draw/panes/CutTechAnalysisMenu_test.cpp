/*
 * Checks the technical-analysis pane's saved zooms, context menu ids, shift and zoom commands and
 * magnifier without opening a window. Each test starts from a pane that already holds 300 day
 * bars, handed in through OnAnswer the way a server answer would arrive. The tests then call the
 * key, menu and zoom entries and read the result back through the pane's getters; the magnifier
 * test also counts pixels of an off-screen drawing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutTechAnalysis.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "platform/window/WinUser.h"
#include "tests/support/Pictures.h"
#include "tests/draw/panes/PaneFixtures.h"

namespace {

using namespace pane_fixtures;

constexpr RECT kPaneRect{0, 0, 900, 600};

class TechMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        stock.m_code = Code600000();
        stock.SetName("浦发银行");
        // Outgoing packets are dropped, since the tests hand in the answers themselves.
        SetRequestPacketSender([](const uint8_t*, int, UINT, int) {});
    }
    void TearDown() override { SetRequestPacketSender(nullptr); }
    // The answer carries a freshly taken serial and the pane's own owner key, so that the pane
    // accepts it as the answer to its current request. A simpleMode other than 0 reaches the pane
    // as the last constructor argument.
    std::unique_ptr<CCutTechAnalysis> PaneWithBars(uint8_t simpleMode = 0)
    {
        auto pane = std::make_unique<CCutTechAnalysis>(&kPaneRect, nullptr, &stock, 3, bar_time::kDay, 0, simpleMode);
        const uint8_t serial = NextRequestSerial(1);
        std::vector<uint8_t> answer = HistoryAnswer(stock.m_code, serial, pane->GetOwnerKey(), DayBars(300));
        pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));
        return pane;
    }
    // A fit-bars zoom record whose undo record restores a pitch.
    static ZoomRecord FitRecord()
    {
        ZoomRecord r;
        r.kind = 1;
        r.value = 40.0f;
        r.endBar = 250.0f;
        r.chained = std::make_unique<ZoomRecord>();
        r.chained->kind = 2;
        r.chained->value = 6.0f;
        r.chained->endBar = 299.0f;
        return r;
    }
    CStockInfo stock;
};

TEST_F(TechMenuTest, ZoomRecordsAreSavedAndTakenBackNewestFirst)
{
    auto pane = PaneWithBars();
    ZoomRecord fit = FitRecord();
    // Equal records are not merged: the same record given twice makes a history of two.
    EXPECT_EQ(pane->OnZoomRecord(1025, fit), 1);
    EXPECT_EQ(pane->OnZoomRecord(1025, fit), 1);
    EXPECT_EQ(pane->ZoomHistorySize(), 2);
    ZoomRecord other;
    other.kind = 3;
    EXPECT_EQ(pane->OnZoomRecord(1025, other), 0) << "kind 3 comes with key 1024";
    EXPECT_EQ(pane->ZoomHistorySize(), 2);

    const int level = pane->ZoomLevel();
    // With records saved, a step out pops one (2 to 1) instead of changing the level; Esc below
    // pops the last one.
    pane->ZoomBy(-1);
    EXPECT_EQ(pane->ZoomHistorySize(), 1) << "a step back takes the newest record";
    EXPECT_EQ(pane->ZoomLevel(), level) << "and leaves the level alone";
    EXPECT_EQ(pane->OnKeyDown(VK_ESCAPE, 0, 0), 1);
    EXPECT_EQ(pane->ZoomHistorySize(), 0) << "Esc takes a saved zoom back first";

    EXPECT_EQ(pane->OnZoomRecord(1025, fit), 1);
    ZoomRecord clear;
    clear.kind = 5;
    // Kind 5 under key 1024 empties the history and is not stored itself, so the size is 0 and not
    // 1.
    EXPECT_EQ(pane->OnZoomRecord(1024, clear), 1);
    EXPECT_EQ(pane->ZoomHistorySize(), 0);

    EXPECT_EQ(pane->OnZoomRecord(1025, fit), 1);
    CStockInfo other600004;
    other600004.m_code.Set(0x1101, "600004");
    pane->OnStockChanged(&other600004);
    EXPECT_EQ(pane->ZoomHistorySize(), 0) << "a new stock starts without saved zooms";
}

TEST_F(TechMenuTest, ContextMenusByPlace)
{
    auto pane = PaneWithBars();
    const RECT axis = pane->TimeAxisRect();
    EXPECT_EQ(pane->GetContextMenuId(0, (axis.left + axis.right) / 2, (axis.top + axis.bottom) / 2), 26033);
    EXPECT_EQ(pane->GetContextMenuId(0, 300, 100), 24400);
    // The same point as above gives another menu id here, so the difference comes from the mode
    // alone.
    auto simple = PaneWithBars(1);
    EXPECT_EQ(simple->GetContextMenuId(0, 300, 100), 26034);
}

TEST_F(TechMenuTest, ShiftAndZoomCommands)
{
    auto pane = PaneWithBars();
    const CDrawTechKLine* main = pane->MainFigure();
    ASSERT_NE(main, nullptr);
    const int first = main->FirstBar();
    const int quarter = main->VisibleBars() / 4;
    // With fewer than four visible bars the quarter would be 0, and a shift that did nothing would
    // pass the checks below.
    ASSERT_GT(quarter, 0);
    EXPECT_EQ(pane->OnMenuCommand(28742, 0), 1);
    // The pane starts at the newest bars. With 80 of 300 visible, for example, the first bar goes
    // from 220 to 200 and back to 220.
    EXPECT_EQ(main->FirstBar(), first - quarter);
    EXPECT_EQ(pane->OnMenuCommand(28743, 0), 1);
    EXPECT_EQ(main->FirstBar(), first) << "right by a quarter again shows the end";
    const int level = pane->ZoomLevel();
    EXPECT_EQ(pane->OnMenuCommand(30252, 0), 1);
    EXPECT_EQ(pane->ZoomLevel(), level + 1);
    EXPECT_EQ(pane->OnMenuCommand(30253, 0), 1);
    EXPECT_EQ(pane->ZoomLevel(), level);
    EXPECT_EQ(pane->OnMenuCommand(12345, 0), 0) << "nobody's command";
}

TEST_F(TechMenuTest, MagnifierShowsTheBarsAroundTheCursorWhenTheyAreNarrow)
{
    namespace tt = tidemark::testing;
    auto pane = PaneWithBars();
    // The left key brings in the cursor that the magnifier depends on; Esc at the end takes both
    // away.
    pane->OnKeyDown(VK_LEFT, 0, 0);
    ASSERT_GE(pane->GetCursorBar(), 0);
    EXPECT_FALSE(pane->IsMagnifierShown()) << "the bars are wide enough at the start";
    // Each step narrows the bars. The limit of 20 ends the loop even if the magnifier never comes
    // up, and the assertion after it then reports that.
    for (int i = 0; i < 20 && !pane->IsMagnifierShown(); ++i)
        pane->ZoomBy(-1);
    ASSERT_TRUE(pane->IsMagnifierShown());
    ASSERT_LE(pane->MainFigure()->Pitch(), 3.0);
    const RECT box = pane->MagnifierRect();
    EXPECT_EQ(box.right - box.left, 150);
    EXPECT_EQ(box.bottom - box.top, 120);

    CPublicData* data = GetPublicData();
    tt::ScratchDC scratch(900, 600, data->ColorOf(4));
    pane->Draw(CDC::FromHandle(scratch.dc()), &kPaneRect);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("tech_magnifier.png"));
    const tt::PixelGrid px = scratch.Pixels();
    int marker = 0;
    int bars = 0;
    // The scan stays one pixel inside the box, so the frame cannot be counted as marker or candle.
    for (int y = box.top + 1; y < box.bottom - 1; ++y)
        for (int x = box.left + 1; x < box.right - 1; ++x) {
            marker += px.at(x, y) == RGB(255, 255, 0) ? 1 : 0;
            bars += (px.at(x, y) == data->ColorOf(9) || px.at(x, y) == data->ColorOf(10)) ? 1 : 0;
        }
    EXPECT_GT(marker, 10) << "the dotted line through the cursor's bar";
    EXPECT_GT(bars, 50) << "candles drawn inside the box";
    // Row 60 is halfway down the 120 pixel high box, well away from its corners.
    EXPECT_EQ(px.at(box.left, box.top + 60), data->ColorOf(17)) << "the frame";

    pane->OnKeyDown(VK_ESCAPE, 0, 0);
    EXPECT_FALSE(pane->IsMagnifierShown()) << "no cursor, no magnifier";
}

}  // namespace
