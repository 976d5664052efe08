/*
 * Runs the index trend pane inside a real page frame, from the data request to the pixels on
 * screen. The order matters: data root and defaults come first, then the main window and the page,
 * then the request, whose answers arrive while messages are drained. The labels and the picture
 * are checked after that, since both depend on loaded tables and data.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "draw/base/PublicData.h"
#include "draw/panes/CutMajorIndexTrend.h"
#include "frames/ProgramData.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"
#include "platform/testing/Window.h"
#include "tests/draw/panes/PageFrameSupport.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;
using namespace pane_page;

// The index trend pane in a running page frame with the program's market
// tables: time labels from the market's sessions and the page on screen.
TEST(IndexPanePage, IndexTrendPaneInARunningPage)
{
    EnsureDataRoot();
    GetPublicData()->InitDefaults();
    MainWindow main;
    ASSERT_TRUE(main.get());
    CQKChildFrame* frame = nullptr;
    CPanePageView* view = OpenConnectedPanePage(main.get()->m_hWnd, PaneClass::IndexTrend, 0, &frame);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(view, nullptr);
    auto* pane = dynamic_cast<CCutMajorIndexTrend*>(view->Pane());
    ASSERT_NE(pane, nullptr);
    frame->RequestAllCells();
    tt::DrainMessages();
    EXPECT_GT(pane->Count(), 200) << "the day's minutes came from the local data server";

    // Time labels of the pane base from the market's trading sessions.
    const CMarketData* market = GetMarketInfo(static_cast<uint16_t>(pane->GetCurCode()->m_code.m_wMarket & 0xFFF0));
    // The mask clears the low four bits of the stock's market code before the market is looked up.
    ASSERT_NE(market, nullptr) << "the program's market tables are loaded";
    const int date = market->GetInfo()->m_nTradeDate;
    CString label;
    // The last argument picks the format: 3 gives the time alone, 1 the date and time with
    // separators, 0 digits only. Point 0 is the session's first minute, 09:30.
    pane->GetExportText(&label, 0, CString(), 3);
    EXPECT_STREQ(label.GetString(), "09:30");
    pane->GetExportText(&label, 0, CString(), 1);
    CString want;
    // The date is a number of the form yyyymmdd: for 20240510, dividing by 100 and taking the
    // remainder by 100 gives month 5, and the remainder alone gives day 10, hence "05/10-09:30".
    want.Format("%02d/%02d-09:30", date / 100 % 100, date % 100);
    EXPECT_STREQ(label.GetString(), want.GetString());
    pane->GetExportText(&label, 0, CString(), 0);
    want.Format("%02d%02d0930", date / 100 % 100, date % 100);
    EXPECT_STREQ(label.GetString(), want.GetString());
    // The label still holds the previous text here, so an index before the first point has to
    // clear it.
    pane->GetExportText(&label, -1, CString(), 3);
    EXPECT_TRUE(label.IsEmpty());

    ::InvalidateRect(view->GetSafeHwnd(), nullptr, FALSE);
    // Paints at once instead of waiting for the message loop, so the grab below sees a finished
    // picture.
    view->UpdateWindow();
    const tt::PixelGrid px = tt::GrabWindow(view->GetSafeHwnd(), true);
    tt::SaveWindowPng(view->GetSafeHwnd(), testing_support::PicturePath("page_index_trend.png"), true);
    ASSERT_GT(px.width, 0);
    EXPECT_GT(px.Count(GetPublicData()->ColorOf(4)), px.width * px.height / 4) << "the pane's background fills the page";
    frame->DestroyWindow();
}

}  // namespace
