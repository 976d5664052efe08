/*
 * Switches the bottom pane of a connected right area to another page and checks whose data the
 * page's trend then holds. The view's pane leads to the manager, the manager to its bottom pane
 * and that to the page object, each checked before the next step uses it. The series arrives by a
 * deferred request, so the order is switch, clock advance, message drain, then the checks.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/MarketTable.h"
#include "draw/base/PublicData.h"
#include "draw/panes/CutRBottom.h"
#include "draw/panes/CutRMainManager.h"
#include "draw/panes/CutStockTrend.h"
#include "frames/ProgramData.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"
#include "draw/base/RequestGrouping.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "tests/draw/panes/PageFrameSupport.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;
using namespace pane_page;

// The 指 page of a stock's right area shows the minute trend of its
// exchange's index, framed by the index's own previous close.
TEST(RightIndexPage, TheIndexPageOf600000ShowsTheShanghaiComposite)
{
    EnsureDataRoot();
    GetPublicData()->InitDefaults();
    MainWindow main;
    ASSERT_TRUE(main.get());
    CQKChildFrame* frame = nullptr;
    CPanePageView* view = OpenConnectedPanePage(main.get()->m_hWnd, PaneClass::RightManager, 3, &frame);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(view, nullptr);
    auto* manager = dynamic_cast<CCutRMainManager*>(view->Pane());
    ASSERT_NE(manager, nullptr);
    CCutRBottom* bottom = manager->GetRightBottomPane();
    ASSERT_NE(bottom, nullptr);

    // Set up before the switch, so that the deferral runs on this clock and Advance can end it
    // without a real wait.
    tt::ManualTimerClock clock;
    bottom->SwitchPage(40004);
    // The page's request leaves after the request road's delay.
    clock.Advance(std::chrono::milliseconds(REQUEST_DEFER_MS + 10));
    tt::DrainMessages();
    auto* trend = dynamic_cast<CCutStockTrend*>(bottom->PageObject());
    ASSERT_NE(trend, nullptr);
    const CStockInfo* index = FindStockByKey(17);
    ASSERT_NE(index, nullptr) << "the demo root lists the Shanghai composite";
    ASSERT_NE(trend->GetCurCode(), nullptr);
    EXPECT_EQ(trend->GetCurCode()->m_code, index->m_code);
    EXPECT_EQ(trend->GetCurCode()->m_nRefPrice, index->m_nRefPrice) << "framed by the index's previous close";
    // More than 100 points also means the range below is not empty, so low and high can be
    // dereferenced.
    ASSERT_GT(trend->Series().Count(), 100) << "the index's day came from the local data server";
    // The index's prices, not 600000's: within a tenth of its previous close.
    const auto prices = trend->Series().Prices().first(static_cast<size_t>(trend->Series().Count()));
    const auto [low, high] = std::minmax_element(prices.begin(), prices.end());
    // Multiplying before dividing keeps the integer bounds exact: a previous close of 30000 gives
    // 27000 and 33000, both excluded.
    EXPECT_GT(*low, index->m_nRefPrice * 9 / 10);
    EXPECT_LT(*high, index->m_nRefPrice * 11 / 10);

    ::InvalidateRect(view->GetSafeHwnd(), nullptr, FALSE);
    // Paints the invalidated view at once, so the picture shows the loaded series.
    view->UpdateWindow();
    tt::SaveWindowPng(view->GetSafeHwnd(), testing_support::PicturePath("right_index_page.png"), true);
    frame->DestroyWindow();
}

}  // namespace
