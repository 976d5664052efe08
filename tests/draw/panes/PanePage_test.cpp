#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "apps/datagen/DataGenerator.h"
#include "comm/Packet.h"
#include "comm/local/QKDisk.h"
#include "core/MarketTable.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/figures/LineStudyFile.h"
#include "draw/figures/LineToolBase.h"
#include "draw/panes/CutTechAnalysis.h"
#include "frames/ProgramData.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"
#include "platform/base/File.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/draw/panes/PageFrameSupport.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;
using namespace pane_page;

class PanePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureDataRoot();
        GetPublicData()->InitDefaults();
        // The points below are placed against value axes on the left.
        GetPublicData()->ClearStyleFlags(CDrawTechKLine::kOptionValueAxisRight, 0);
        ASSERT_TRUE(main.get());
    }
    // Opens the page of the pane class and lets the local data server answer.
    CCutTechAnalysis* OpenTechPage(int period)
    {
        view = OpenConnectedPanePage(main.get()->m_hWnd, PaneClass::TechAnalysis, period, &frame);
        if (view == nullptr)
            return nullptr;
        frame->RequestAllCells();
        tt::DrainMessages();
        return dynamic_cast<CCutTechAnalysis*>(view->Pane());
    }

    // What the quote server would answer to the pane's history request,
    // read from the generated files.
    static void GiveServerAnswer(CCutTechAnalysis& pane)
    {
        short length = 0;
        CStockInfo* stock = nullptr;
        auto* request = static_cast<uint8_t*>(
            pane.MakeRequest(&stock, NextRequestSerial(1), &length, 0, nullptr, nullptr, nullptr));
        ASSERT_NE(request, nullptr);
        CQKDisk disk;
        KLineBuffer* bars = disk.ReadKLine(request, length, 1, 0);
        ASSERT_NE(bars, nullptr);
        const int n = bars->m_nCount;
        std::vector<uint8_t> answer(20 + 32 * static_cast<size_t>(n));
        std::memcpy(answer.data(), request, 16);
        std::memcpy(answer.data() + 16, &n, 4);
        for (int i = 0; i < n; ++i)
            std::memcpy(answer.data() + 20 + 32 * static_cast<size_t>(i), &bars->m_pRecords[i], 32);
        FreeRequestPacket(request);
        pane.OnAnswer(answer.data(), static_cast<int>(answer.size()));
    }

    // The tests of one program share its data root: each line-study test
    // starts from no stored studies of 600000.
    static void ForgetStoredLineStudies()
    {
        StockCode code{};
        code.Set(0x1101, "600000");
        ::DeleteFileA(LineStudyFilePath(code));
        ::DeleteFileA(LegacyLineStudyFilePath(code));
    }

    // The whole view painted afresh, so the grab shows the pane as it stands
    // now rather than what the view's partial repaints left.
    void RepaintWhole()
    {
        ::InvalidateRect(view->GetSafeHwnd(), nullptr, FALSE);
        view->UpdateWindow();
    }

    MainWindow main;
    CQKChildFrame* frame = nullptr;
    CPanePageView* view = nullptr;
};

TEST_F(PanePageTest, DayBarsOf600000FromTheLocalDataServer)
{
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->MainData(), nullptr);
    ASSERT_GT(pane->MainData()->BarCount(), 200) << "a year of day bars came from the local data server";
    EXPECT_EQ(pane->MainData()->Bars().back().m_nDate, DataGenOptions{}.date);
    EXPECT_EQ(pane->ZoomLevel(), 12);

    RepaintWhole();
    const tt::PixelGrid px = tt::GrabWindow(view->GetSafeHwnd(), true);
    tt::SaveWindowPng(view->GetSafeHwnd(), testing_support::PicturePath("page_tech_600000.png"), true);
    ASSERT_GT(px.width, 0);
    CPublicData* pd = GetPublicData();
    // The newest candle stands at its bar, in the rise or fall colour somewhere
    // along its column between high and low.
    const KLineRecord& last = pane->MainData()->Bars().back();
    const int x = pane->BarX(pane->MainData()->BarCount() - 1);
    ASSERT_GE(x, 0);
    CDrawTechKLine* main = pane->MainFigure();
    // The pane works in the view's logical units; the grab is in pixels.
    POINT high{x, main->ValueToY(last.m_nHigh)};
    POINT low{x, main->ValueToY(last.m_nLow)};
    view->LogicalToDevicePoint(&high);
    view->LogicalToDevicePoint(&low);
    int candle = 0;
    for (int y = high.y; y <= low.y; ++y) {
        const COLORREF c = px.at(high.x, y);
        candle += (c == pd->ColorOf(41) || c == pd->ColorOf(44) || c == pd->ColorOf(42)) ? 1 : 0;
    }
    EXPECT_GT(candle, 0);
    POINT splitter{pane->SplitterRect(0).left + 400, pane->SplitterRect(0).top};
    view->LogicalToDevicePoint(&splitter);
    EXPECT_EQ(px.at(splitter.x, splitter.y), pd->ColorOf(17));
    // The time axis marks the first month start in view with a tick and "2024/05".
    CString label;
    const int start = pane->FindPeriodStart(main->FirstBar(), &label);
    ASSERT_GE(start, 0);
    EXPECT_STREQ(label.GetString(), "2024/05");
    POINT tick{pane->BarX(start), pane->TimeAxisRect().top + 3};
    view->LogicalToDevicePoint(&tick);
    EXPECT_NE(px.at(tick.x, tick.y), pd->ColorOf(4)) << "the tick of the month start";
    EXPECT_EQ(px.at(tick.x - 3, tick.y), pd->ColorOf(4));
}

TEST_F(PanePageTest, TheTitleRowsStandWholeAboveThePlots)
{
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    ASSERT_GT(pane->MainData()->BarCount(), 200);
    RepaintWhole();
    const tt::PixelGrid px = tt::GrabWindow(view->GetSafeHwnd(), true);
    tt::SaveWindowPng(view->GetSafeHwnd(), testing_support::PicturePath("page_tech_titles.png"), true);
    const COLORREF background = GetPublicData()->ColorOf(4);
    // The main chart ("KLINE(5,10,20,60) MA5 ...") and the volume chart below it.
    for (const UINT id : {kFigureMain, kFigureVolume}) {
        SCOPED_TRACE(id == kFigureMain ? "KLINE" : "VOL");
        CDrawTechKLine* figure = pane->FindFigure(id);
        ASSERT_NE(figure, nullptr);
        const int top = static_cast<int>(figure->m_rect.top);
        EXPECT_GE(figure->GetEngine()->PlotTop(), top + 14) << "the plot starts below the title row";
        // The glyphs' lower half lies in the row too: the title is not
        // centred on the figure's top edge with its upper half cut off.
        const int left = figure->GetEngine()->PlotLeft() + 2;
        int lower = 0, upper = 0;
        for (int x = left; x < left + 40; ++x) {
            for (int y = top + 1; y < top + 14; ++y) {
                POINT p{x, y};
                view->LogicalToDevicePoint(&p);
                if (px.at(p.x, p.y) != background)
                    ++(y >= top + 8 ? lower : upper);
            }
        }
        EXPECT_GT(upper, 10) << "the upper half of the name";
        EXPECT_GT(lower, 10) << "the lower half of the name";
    }
}

TEST_F(PanePageTest, APushedQuoteUpdatesTheDayBarOfTheTradingDate)
{
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    const int bars = pane->MainData()->BarCount();
    ASSERT_GT(bars, 200);
    const KLineRecord before = pane->MainData()->Bars().back();
    ASSERT_EQ(before.m_nDate, DataGenOptions{}.date);

    // One pushed record of 600000 (304 bytes: the quote block at 192) at minute 100.
    std::vector<uint8_t> answer(20 + 304, 0);
    const uint16_t type = 0x0A01;
    const int32_t count = 1;
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + 16, &count, 4);
    uint8_t* record = answer.data() + 20;
    StockCode code{};
    code.Set(0x1101, "600000");
    std::memcpy(record, &code, 8);
    const uint16_t minute = 100;
    std::memcpy(record + 8, &minute, 2);
    const int32_t block[6] = {before.m_nOpen, before.m_nHigh + 500, before.m_nLow, before.m_nHigh + 300, 0, 0};
    std::memcpy(record + 192, block, sizeof block);
    pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));

    ASSERT_EQ(pane->MainData()->BarCount(), bars) << "the quote belongs to the last day";
    const KLineRecord& after = pane->MainData()->Bars().back();
    EXPECT_EQ(after.m_nClose, before.m_nHigh + 300);
    EXPECT_EQ(after.m_nHigh, before.m_nHigh + 500);
    EXPECT_EQ(after.m_nDate, before.m_nDate);
}

// A pushed quote counts the day's volume in shares; the day bars count lots
// of 100 shares, and so must the bar the quote updates, or the volume
// figure scales to it and the other days' bars shrink to nothing.
TEST_F(PanePageTest, APushedQuotesVolumeInSharesLandsInTheDayBarAsLots)
{
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    const int bars = pane->MainData()->BarCount();
    ASSERT_GT(bars, 200);
    const KLineRecord before = pane->MainData()->Bars().back();
    const int32_t lots = before.m_nVolume + 40;

    std::vector<uint8_t> answer(20 + 304, 0);
    const uint16_t type = 0x0A01;
    const int32_t count = 1;
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + 16, &count, 4);
    uint8_t* record = answer.data() + 20;
    StockCode code{};
    code.Set(0x1101, "600000");
    std::memcpy(record, &code, 8);
    const uint16_t minute = 120;
    std::memcpy(record + 8, &minute, 2);
    // Open, high, low, last, volume in shares; the lot-size word stays 0.
    const int32_t block[5] = {before.m_nOpen, before.m_nHigh, before.m_nLow, before.m_nClose, lots * 100};
    std::memcpy(record + 192, block, sizeof block);
    pane->OnAnswer(answer.data(), static_cast<int>(answer.size()));

    ASSERT_EQ(pane->MainData()->BarCount(), bars);
    EXPECT_EQ(pane->MainData()->Bars().back().m_nVolume, lots);

    // Seen: the tallest of the earlier volume bars in view still reaches
    // above the middle of the volume figure's plot.
    RepaintWhole();
    const tt::PixelGrid px = tt::GrabWindow(view->GetSafeHwnd(), true);
    tt::SaveWindowPng(view->GetSafeHwnd(), testing_support::PicturePath("page_tech_pushed_volume.png"), true);
    CDrawTechKLine* volume = pane->FindFigure(kFigureVolume);
    ASSERT_NE(volume, nullptr);
    const std::span<const KLineRecord> all = pane->MainData()->Bars();
    int tallest = volume->FirstBar();
    for (int i = volume->FirstBar(); i < bars - 1 && pane->BarX(i) >= 0; ++i)
        if (all[static_cast<size_t>(i)].m_nVolume > all[static_cast<size_t>(tallest)].m_nVolume)
            tallest = i;
    const int top = volume->GetEngine()->PlotTop();
    const int bottom = volume->GetEngine()->PlotBottom();
    POINT middle{pane->BarX(tallest), (top + bottom) / 2};
    view->LogicalToDevicePoint(&middle);
    // Rows around the middle with some of the bar's pixels (a hollow bar
    // shows only its sides; a grid row covers one row, not seven).
    int rows = 0;
    for (int y = middle.y - 3; y <= middle.y + 3; ++y) {
        bool drawn = false;
        for (int x = middle.x - 3; x <= middle.x + 3; ++x)
            drawn = drawn || px.at(x, y) != GetPublicData()->ColorOf(4);
        rows += drawn ? 1 : 0;
    }
    EXPECT_EQ(rows, 7) << "the tallest earlier bar (day " << all[static_cast<size_t>(tallest)].m_nDate
                       << ") reaches mid-plot";
}

TEST_F(PanePageTest, F8AndTheMouseDriveThePane)
{
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kMonth);
    ASSERT_NE(pane, nullptr);
    const int months = pane->MainData()->BarCount();
    ASSERT_GT(months, 6);

    // F8 through the view: multi-day, then one-minute bars of the generated
    // days, whose packed dates lie above 2^31.
    tt::Key(view->GetSafeHwnd(), VK_F8);
    tt::DrainMessages();
    EXPECT_STREQ(pane->PeriodName(), "10日线") << "the multi-day option is empty: ten days";
    tt::Key(view->GetSafeHwnd(), VK_F8);
    tt::DrainMessages();
    EXPECT_STREQ(pane->PeriodName(), "1分钟");
    // The local data server leaves minute bars to the quote server: its
    // answer is made here from the generated one-minute file of the stock.
    GiveServerAnswer(*pane);
    ASSERT_GT(pane->MainData()->BarCount(), 200) << "the minute bars were kept";
    const CString last = pane->FormatBarDateText(pane->MainData()->BarCount() - 1);
    EXPECT_EQ(std::string(last.GetString()).substr(0, 10), "2024/05/10");
    tt::Key(view->GetSafeHwnd(), VK_F8);
    tt::DrainMessages();
    EXPECT_STREQ(pane->PeriodName(), "5分钟");
    GiveServerAnswer(*pane);
    EXPECT_GT(pane->MainData()->BarCount(), 100);
    EXPECT_EQ(std::string(pane->FormatBarDateText(pane->MainData()->BarCount() - 1).GetString()).substr(0, 10),
              "2024/05/10");

    // A press in the main group switches the cross cursor on; moves carry it.
    // Input comes in pixels, the pane works in the view's logical units.
    auto device = [this](int x, int y) {
        POINT p{x, y};
        view->LogicalToDevicePoint(&p);
        return p;
    };
    const RECT g = pane->GroupRect(0);
    const int bar = pane->MainFigure()->FirstBar() + 3;
    tt::MousePress(view->GetSafeHwnd(), device(pane->BarX(bar), g.top + 60));
    tt::MouseRelease(view->GetSafeHwnd(), device(pane->BarX(bar), g.top + 60));
    tt::DrainMessages();
    EXPECT_EQ(pane->GetCursorBar(), bar);
    tt::MouseMove(view->GetSafeHwnd(), device(pane->BarX(bar + 4), g.top + 90));
    tt::DrainMessages();
    EXPECT_EQ(pane->GetCursorBar(), bar + 4);
    EXPECT_NEAR(pane->CrossY(), g.top + 90, 1);
    RepaintWhole();
    const tt::PixelGrid px = tt::GrabWindow(view->GetSafeHwnd(), true);
    tt::SaveWindowPng(view->GetSafeHwnd(), testing_support::PicturePath("page_tech_cross.png"), true);
    // The horizontal cross line runs through the empty value strip on the
    // left, and the vertical one through the sub-chart below at the bar.
    const COLORREF background = GetPublicData()->ColorOf(4);
    const POINT left = device(g.left + 2, pane->CrossY());
    EXPECT_NE(px.at(left.x, left.y), background);
    const POINT below = device(pane->BarX(bar + 4), pane->GroupRect(2).top + 30);
    EXPECT_NE(px.at(below.x, below.y), background);
    EXPECT_EQ(px.at(below.x + 3, below.y), background);
}

// The main chart's studies, as their tool base.
std::vector<CLineToolBase*> Studies(CCutTechAnalysis& pane)
{
    std::vector<CLineToolBase*> out;
    for (const auto& s : pane.MainFigure()->LineStudies())
        out.push_back(dynamic_cast<CLineToolBase*>(s.get()));
    return out;
}

// The length of a file, -1 when it cannot be opened.
long long FileLength(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return -1;
    return static_cast<long long>(file.GetLength());
}

// Pixels of the colour within two rows of the point.
int PixelsNear(const tt::PixelGrid& px, POINT p, COLORREF color)
{
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy)
        n += px.at(p.x, p.y + dy) == color ? 1 : 0;
    return n;
}

TEST_F(PanePageTest, LineStudiesDrawnMovedAndDeletedWithTheMouseSurviveARestartOfThePage)
{
    ForgetStoredLineStudies();
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    ASSERT_GT(pane->MainData()->BarCount(), 200);
    ASSERT_TRUE(pane->MainFigure()->LineStudies().empty());
    const CString file = LineStudyFilePath(pane->MainData()->m_stock);
    HWND hwnd = view->GetSafeHwnd();
    auto device = [this](int x, int y) {
        POINT p{x, y};
        view->LogicalToDevicePoint(&p);
        return p;
    };
    RECT plot{};
    pane->MainFigure()->GetEngine()->GetPlotRect(&plot);
    // Points at bar centres: a study's ends stand on bars.
    const int first = pane->MainFigure()->FirstBar();
    const POINT a{pane->BarX(first + 2), plot.top + 30};
    const POINT b{pane->BarX(first + 7), plot.top + 90};
    const int dx = pane->BarX(first + 4) - a.x;

    // The trend line picked from the line-study commands, then pressed at
    // its first point and released at its second.
    EXPECT_EQ(pane->OnMenuCommand(30294, 0), 1);
    EXPECT_EQ(view->m_nDrawingTool, 30294u);
    tt::MousePress(hwnd, device(a.x, a.y));
    tt::MouseMove(hwnd, device((a.x + b.x) / 2, (a.y + b.y) / 2));
    tt::MouseMove(hwnd, device(b.x, b.y));
    tt::MouseRelease(hwnd, device(b.x, b.y));
    tt::DrainMessages();
    ASSERT_EQ(Studies(*pane).size(), 1u);
    EXPECT_EQ(view->m_nDrawingTool, 0u) << "the drawing state ends with the press";
    RECT drawn = Studies(*pane)[0]->AnchorPixels();
    EXPECT_NEAR(drawn.left, a.x, 1);
    EXPECT_NEAR(drawn.top, a.y, 1);
    EXPECT_NEAR(drawn.right, b.x, 1);
    EXPECT_NEAR(drawn.bottom, b.y, 1);
    EXPECT_EQ(pane->GetCursorBar(), pane->MainData()->BarCount() - 1) << "drawing left the cross cursor alone";

    // Pressing on its middle and dragging moves the whole line.
    const POINT middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
    tt::MousePress(hwnd, device(middle.x, middle.y));
    tt::MouseMove(hwnd, device(middle.x + dx, middle.y + 40));
    tt::MouseRelease(hwnd, device(middle.x + dx, middle.y + 40));
    tt::DrainMessages();
    ASSERT_EQ(Studies(*pane).size(), 1u);
    drawn = Studies(*pane)[0]->AnchorPixels();
    EXPECT_NEAR(drawn.left, a.x + dx, 1);
    EXPECT_NEAR(drawn.top, a.y + 40, 1);
    EXPECT_NEAR(drawn.right, b.x + dx, 1);
    EXPECT_NEAR(drawn.bottom, b.y + 40, 1);
    const StudyAnchors anchors = Studies(*pane)[0]->Anchors();

    // The figures are made again on new data: the study stays, selected.
    pane->SetBarMode(kBarModePlain);
    ASSERT_EQ(Studies(*pane).size(), 1u);
    EXPECT_EQ(Studies(*pane)[0]->Anchors().bar1, anchors.bar1);
    EXPECT_EQ(Studies(*pane)[0]->Anchors().value1, anchors.value1);
    EXPECT_NE(pane->MainFigure()->SelectedStudy(), nullptr);

    RepaintWhole();
    const COLORREF pen = Studies(*pane)[0]->PenColor();
    const POINT moved = device(middle.x + dx, middle.y + 40);
    {
        const tt::PixelGrid px = tt::GrabWindow(hwnd, true);
        tt::SaveWindowPng(hwnd, testing_support::PicturePath("page_tech_study_drawn.png"), true);
        EXPECT_GT(PixelsNear(px, moved, pen), 0) << "the line runs through its moved middle";
        EXPECT_EQ(PixelsNear(px, device(middle.x, middle.y), pen), 0) << "and no longer where it was";
    }

    // Stored, then the page is closed and opened again: the line is back
    // once the stock's bars are.
    EXPECT_EQ(pane->OnMenuCommand(30316, 0), TRUE);
    EXPECT_EQ(FileLength(file), 20 + 4 + 153) << "header, count, the trend line's id and record";
    frame->DestroyWindow();
    tt::DrainMessages();
    pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(Studies(*pane).size(), 1u);
    EXPECT_EQ(Studies(*pane)[0]->Anchors().bar1, anchors.bar1);
    EXPECT_EQ(Studies(*pane)[0]->Anchors().value2, anchors.value2);
    RepaintWhole();
    {
        const tt::PixelGrid px = tt::GrabWindow(hwnd = view->GetSafeHwnd(), true);
        tt::SaveWindowPng(hwnd, testing_support::PicturePath("page_tech_study_reloaded.png"), true);
        EXPECT_GT(PixelsNear(px, moved, pen), 0) << "the reloaded line stands where it was stored";
    }

    // Selected with a press and deleted with the Delete key; stored empty,
    // the next page shows none.
    tt::MousePress(hwnd, device(middle.x + dx, middle.y + 40));
    tt::MouseRelease(hwnd, device(middle.x + dx, middle.y + 40));
    tt::DrainMessages();
    ASSERT_NE(pane->MainFigure()->SelectedStudy(), nullptr);
    tt::Key(hwnd, VK_DELETE);
    tt::DrainMessages();
    EXPECT_TRUE(pane->MainFigure()->LineStudies().empty());
    RepaintWhole();
    {
        const tt::PixelGrid px = tt::GrabWindow(hwnd, true);
        EXPECT_EQ(PixelsNear(px, moved, pen), 0) << "the deleted line is gone from the chart";
    }
    EXPECT_EQ(pane->OnMenuCommand(30316, 0), TRUE);
    EXPECT_EQ(FileLength(file), 20);
    frame->DestroyWindow();
    tt::DrainMessages();
    pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->MainFigure()->LineStudies().empty());
}

TEST_F(PanePageTest, AnotherStockShowsItsOwnLineStudiesAndUnstoredOnesAreGone)
{
    ForgetStoredLineStudies();
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    const HWND hwnd = view->GetSafeHwnd();
    auto drawLine = [&] {
        RECT plot{};
        pane->MainFigure()->GetEngine()->GetPlotRect(&plot);
        const int first = pane->MainFigure()->FirstBar();
        POINT a{pane->BarX(first + 1), plot.top + 40};
        POINT b{pane->BarX(first + 6), plot.top + 120};
        view->LogicalToDevicePoint(&a);
        view->LogicalToDevicePoint(&b);
        pane->OnMenuCommand(30294, 0);
        tt::MousePress(hwnd, a);
        tt::MouseMove(hwnd, b);
        tt::MouseRelease(hwnd, b);
        tt::DrainMessages();
    };
    auto switchTo = [&](const char* code) {
        StockCode wanted{};
        wanted.Set(0x1101, code);
        const CStockInfo* stock = FindStockByCode(&wanted, FALSE);
        ASSERT_NE(stock, nullptr);
        pane->OnStockChanged(stock);
        pane->RequestData();
        tt::DrainMessages();
        ASSERT_GT(pane->MainData()->BarCount(), 200);
    };
    drawLine();
    ASSERT_EQ(pane->MainFigure()->LineStudies().size(), 1u);
    EXPECT_EQ(pane->OnMenuCommand(30316, 0), TRUE);

    switchTo("600519");
    EXPECT_TRUE(pane->MainFigure()->LineStudies().empty()) << "600000's line is not drawn on 600519";
    drawLine();
    drawLine();
    ASSERT_EQ(pane->MainFigure()->LineStudies().size(), 2u);

    switchTo("600000");
    EXPECT_EQ(pane->MainFigure()->LineStudies().size(), 1u) << "the stored line comes back once";
    switchTo("600519");
    EXPECT_TRUE(pane->MainFigure()->LineStudies().empty()) << "lines never stored are gone";

    // Older bars asked for later do not load the file a second time.
    switchTo("600000");
    GiveServerAnswer(*pane);
    EXPECT_EQ(pane->MainFigure()->LineStudies().size(), 1u);
}

TEST_F(PanePageTest, TheViewsCostPanelFollowsTheCrossCursorOnTheDayChart)
{
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    // The page's cost panel: the cost-panel K-line figure over the lower left.
    CDrawTechKLine panel;
    const RECT at{10, 420, 210, 600};
    panel.SetRect(&at, view);
    view->AddObject(&panel);
    CPublicData* pd = GetPublicData();
    const uint32_t options = pd->m_dwOptionLow;
    pd->m_dwOptionLow = (options | 0x400000) & ~0x200000u;  // in the panel, not over the chart
    EXPECT_EQ(pane->CostPanel(), &panel);
    EXPECT_TRUE(pane->ShowsCostDistribution());

    const RECT g = pane->GroupRect(0);
    const int bar = pane->MainFigure()->FirstBar() + 4;
    POINT p{pane->BarX(bar), g.top + 80};
    view->LogicalToDevicePoint(&p);
    tt::MousePress(view->GetSafeHwnd(), p);
    tt::MouseRelease(view->GetSafeHwnd(), p);
    tt::DrainMessages();
    ASSERT_EQ(pane->GetCursorBar(), bar);
    RepaintWhole();
    EXPECT_EQ(panel.Bars(), pane->MainData()->Bars().data()) << "the panel takes the chart's bars";
    EXPECT_EQ(panel.BarCount(), pane->MainData()->BarCount());

    // Other periods have none.
    tt::Key(view->GetSafeHwnd(), VK_F8);
    tt::DrainMessages();
    EXPECT_FALSE(pane->ShowsCostDistribution());
    view->RemoveObject(&panel);
    pd->m_dwOptionLow = options;
}

TEST_F(PanePageTest, TheRightButtonOnALineStudyOpensItsMenuWhoseDeleteRemovesIt)
{
    ForgetStoredLineStudies();
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    const HWND hwnd = view->GetSafeHwnd();
    RECT plot{};
    pane->MainFigure()->GetEngine()->GetPlotRect(&plot);
    const int first = pane->MainFigure()->FirstBar();
    auto device = [this](int x, int y) {
        POINT p{x, y};
        view->LogicalToDevicePoint(&p);
        return p;
    };
    const POINT a{pane->BarX(first + 1), plot.top + 40};
    const POINT b{pane->BarX(first + 9), plot.top + 40};
    for (int k = 0; k < 2; ++k) {
        pane->OnMenuCommand(30294, 0);
        tt::MousePress(hwnd, device(a.x, a.y + 60 * k));
        tt::MouseMove(hwnd, device(b.x, b.y + 60 * k));
        tt::MouseRelease(hwnd, device(b.x, b.y + 60 * k));
        tt::DrainMessages();
    }
    ASSERT_EQ(pane->MainFigure()->LineStudies().size(), 2u);
    const CLineStudy* second = pane->MainFigure()->LineStudies()[1].get();

    // A right click on the second line: its menu, "删除" chosen.
    const POINT on = device((a.x + b.x) / 2, a.y + 60);
    tt::PickNextPopupMenuItem(30315);
    tt::MousePress(hwnd, on, tt::MouseButton::Right);
    tt::MouseRelease(hwnd, on, tt::MouseButton::Right);
    tt::DrainMessages();
    ASSERT_EQ(pane->MainFigure()->LineStudies().size(), 1u);
    EXPECT_NE(pane->MainFigure()->LineStudies()[0].get(), second) << "the clicked line went, the other stays";

    // Off the lines the right button is the page's: no study menu. (The
    // press waits for its release to tell a click from an interval drag.)
    const POINT off = device((a.x + b.x) / 2, a.y + 200);
    ::PostMessageA(hwnd, WM_RBUTTONUP, 0, MAKELPARAM(off.x, off.y));
    EXPECT_FALSE(pane->OnRButtonDown(MK_RBUTTON, (a.x + b.x) / 2, a.y + 200, view, nullptr));
    EXPECT_FALSE(pane->OnRButtonUp(0, (a.x + b.x) / 2, a.y + 200, view, nullptr));
    EXPECT_EQ(pane->MainFigure()->LineStudies().size(), 1u);
}

TEST_F(PanePageTest, ADamagedLineStudyFileLoadsWhatCanBeReadAndStaysOnDisk)
{
    ForgetStoredLineStudies();
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    RECT plot{};
    pane->MainFigure()->GetEngine()->GetPlotRect(&plot);
    const int first = pane->MainFigure()->FirstBar();
    POINT a{pane->BarX(first + 1), plot.top + 40};
    POINT b{pane->BarX(first + 6), plot.top + 100};
    view->LogicalToDevicePoint(&a);
    view->LogicalToDevicePoint(&b);
    pane->OnMenuCommand(30294, 0);
    tt::MousePress(view->GetSafeHwnd(), a);
    tt::MouseMove(view->GetSafeHwnd(), b);
    tt::MouseRelease(view->GetSafeHwnd(), b);
    tt::DrainMessages();
    ASSERT_EQ(pane->OnMenuCommand(30316, 0), TRUE);
    const CString path = LineStudyFilePath(pane->MainData()->m_stock);
    ASSERT_EQ(FileLength(path), 177);

    // The count says two studies; the second's record is cut short.
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeReadWrite));
        const int32_t two = 2, trend = 30294;
        file.Seek(16, CFile::begin);
        file.Write(&two, 4);
        file.SeekToEnd();
        file.Write(&trend, 4);
        const char partial[10] = {};
        file.Write(partial, sizeof partial);
    }
    frame->DestroyWindow();
    tt::DrainMessages();
    pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->MainFigure()->LineStudies().size(), 1u) << "the whole study is shown";
    EXPECT_EQ(FileLength(path), 177 + 14) << "the user's file is left as it was";
}

TEST_F(PanePageTest, ALineStudysEndDragsAloneAndTheArrowKeysMoveIt)
{
    ForgetStoredLineStudies();
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    const HWND hwnd = view->GetSafeHwnd();
    auto device = [this](POINT p) {
        view->LogicalToDevicePoint(&p);
        return p;
    };
    RECT plot{};
    pane->MainFigure()->GetEngine()->GetPlotRect(&plot);
    const int first = pane->MainFigure()->FirstBar();
    const POINT a{pane->BarX(first + 2), plot.top + 40};
    const POINT b{pane->BarX(first + 8), plot.top + 100};
    pane->OnMenuCommand(30294, 0);
    tt::MousePress(hwnd, device(a));
    tt::MouseMove(hwnd, device(b));
    tt::MouseRelease(hwnd, device(b));
    tt::DrainMessages();
    ASSERT_EQ(pane->MainFigure()->LineStudies().size(), 1u);
    auto* line = dynamic_cast<CLineToolBase*>(pane->MainFigure()->LineStudies()[0].get());
    ASSERT_NE(line, nullptr);

    // The first end pressed and dragged: the second stays.
    const POINT c{pane->BarX(first + 4), plot.top + 150};
    tt::MousePress(hwnd, device(a));
    tt::MouseMove(hwnd, device(c));
    tt::MouseRelease(hwnd, device(c));
    tt::DrainMessages();
    // A pixel becomes a value and the value a pixel again, each cut to
    // whole pixels: an end may come back up to two pixels off.
    RECT ends = line->AnchorPixels();
    EXPECT_NEAR(ends.left, c.x, 2);
    EXPECT_NEAR(ends.top, c.y, 2);
    EXPECT_NEAR(ends.right, b.x, 2);
    EXPECT_NEAR(ends.bottom, b.y, 2);

    // Up moves the selected line by its key step, four pixels.
    ASSERT_NE(pane->MainFigure()->SelectedStudy(), nullptr);
    const int bar = pane->GetCursorBar();
    tt::Key(hwnd, VK_UP);
    tt::DrainMessages();
    const RECT up = line->AnchorPixels();
    EXPECT_NEAR(up.top, ends.top - 4, 1);
    EXPECT_NEAR(up.bottom, ends.bottom - 4, 1);
    EXPECT_EQ(pane->ZoomLevel(), 12) << "the key moved the line, it did not zoom";
    EXPECT_EQ(pane->GetCursorBar(), bar);

    // New data makes the figures again in the middle of a drag: the drag
    // goes on with the same end of the same line.
    const POINT d1{pane->BarX(first + 9), plot.top + 120};
    const POINT d2{pane->BarX(first + 10), plot.top + 130};
    tt::MousePress(hwnd, device(POINT{up.right, up.bottom}));
    tt::MouseMove(hwnd, device(d1));
    tt::DrainMessages();
    pane->SetBarMode(kBarModePlain);
    tt::MouseMove(hwnd, device(d2));
    tt::MouseRelease(hwnd, device(d2));
    tt::DrainMessages();
    ASSERT_EQ(pane->MainFigure()->LineStudies().size(), 1u);
    line = dynamic_cast<CLineToolBase*>(pane->MainFigure()->LineStudies()[0].get());
    const RECT dragged = line->AnchorPixels();
    EXPECT_NEAR(dragged.right, d2.x, 1);
    EXPECT_NEAR(dragged.bottom, d2.y, 1);
    EXPECT_NEAR(dragged.left, up.left, 1) << "the other end stayed";
}

// The bottom figure (last group's last member) and a figure's value-axis strip.
CDrawTechKLine* BottomFigure(CCutTechAnalysis& pane)
{
    const RECT last = pane.GroupRect(pane.GroupCount() - 1);
    return pane.FindFigureAt((last.left + last.right) / 2, last.top + 20);
}

RECT ValueStrip(const CDrawTechKLine& figure)
{
    RECT strip{};
    const auto* engine = figure.GetEngine();
    engine->GetAxisRect(&strip, (engine->GetStyle() & CHART_RIGHT_STRIP) ? CHART_RIGHT_STRIP : CHART_LEFT_STRIP);
    return strip;
}

// Presses reach the figures: a press on a value axis makes its figure the
// active one (the main group's stands for the bottom figure), whose title
// frames its value strip; a drag along the time axis drags the whole
// history under it.
TEST_F(PanePageTest, ThePressOnAValueAxisMakesItsFigureActiveAndTheTimeAxisDragsTheHistory)
{
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->GroupCount(), 3);
    auto device = [this](int x, int y) {
        POINT p{x, y};
        view->LogicalToDevicePoint(&p);
        return p;
    };
    const HWND hwnd = view->GetSafeHwnd();
    CDrawTechKLine* volume = pane->FindFigure(kFigureVolume);
    ASSERT_NE(volume, nullptr);
    const RECT strip = ValueStrip(*volume);
    ASSERT_GT(strip.right - strip.left, 4);
    const POINT onVolumeAxis = device((strip.left + strip.right) / 2, (strip.top + strip.bottom) / 2);
    tt::MousePress(hwnd, onVolumeAxis);
    tt::MouseRelease(hwnd, onVolumeAxis);
    tt::DrainMessages();
    EXPECT_EQ(pane->ActiveFigure(), kFigureVolume);
    EXPECT_TRUE(pane->IsActiveFigure(volume));
    EXPECT_FALSE(pane->IsActiveFigure(pane->MainFigure()));

    // The title painter frames the strip the figure's axis is drawn in: this
    // pane keeps its value axes on the left even with "日线图, 纵坐标右边显示"
    // on, so the frame stays there too.
    CPublicData* pd = GetPublicData();
    const uint32_t options = pd->m_dwOptionLow;
    pd->m_dwOptionLow = options | 0x100000u;
    CDrawTechKLine* bottom = BottomFigure(*pane);
    ASSERT_NE(bottom, nullptr);
    const RECT bottomStrip = ValueStrip(*bottom);
    RepaintWhole();
    const tt::PixelGrid before = tt::GrabWindow(hwnd, true);
    const RECT mainStrip = ValueStrip(*pane->MainFigure());
    const POINT onMainAxis = device((mainStrip.left + mainStrip.right) / 2, (mainStrip.top + mainStrip.bottom) / 2);
    tt::MousePress(hwnd, onMainAxis);
    tt::MouseRelease(hwnd, onMainAxis);
    tt::DrainMessages();
    EXPECT_EQ(pane->ActiveFigure(), bottom->GetObjectId()) << "the main group speaks for the bottom figure";
    EXPECT_TRUE(pane->IsActiveFigure(bottom));
    RepaintWhole();
    const tt::PixelGrid after = tt::GrabWindow(hwnd, true);
    tt::SaveWindowPng(hwnd, testing_support::PicturePath("page_tech_active_figure.png"), true);
    pd->m_dwOptionLow = options;
    // The bottom figure's title frames its value strip now.
    const COLORREF frameColor = GetPublicData()->ColorOf(21);
    int framed = 0;
    const POINT a = device(bottomStrip.left, bottomStrip.top);
    const POINT b = device(bottomStrip.right, bottomStrip.bottom);
    for (int y = a.y; y < b.y; ++y)
        for (int x = a.x; x < b.x; ++x)
            framed += (after.at(x, y) == frameColor ? 1 : 0) - (before.at(x, y) == frameColor ? 1 : 0);
    EXPECT_GT(framed, b.y - a.y) << "a frame line at least the strip's height";
    // Nothing framed right of the plot, where no axis is.
    const RECT plot{bottom->GetEngine()->PlotRight() + 1, bottomStrip.top, static_cast<int>(bottom->m_rect.right),
                    bottomStrip.bottom};
    const POINT c = device(plot.left, plot.top);
    const POINT d = device(plot.right, plot.bottom);
    int framedRight = 0;
    for (int y = c.y; y < d.y; ++y)
        for (int x = c.x; x < d.x; ++x)
            framedRight += (after.at(x, y) == frameColor ? 1 : 0) - (before.at(x, y) == frameColor ? 1 : 0);
    EXPECT_LT(framedRight, d.y - c.y) << "no frame line right of the plot";

    // Dragged right along the time axis by six bars, earlier bars come in.
    CDrawTechKLine* main = pane->MainFigure();
    const int first = main->FirstBar();
    ASSERT_GT(first, 20);
    const RECT axis = pane->TimeAxisRect();
    const int bar = first + 10;
    const int y = (axis.top + axis.bottom) / 2;
    tt::MousePress(hwnd, device(pane->BarX(bar), y));
    tt::MouseMove(hwnd, device(pane->BarX(bar + 3), y), {});
    tt::MouseMove(hwnd, device(pane->BarX(bar + 6), y), {});
    tt::MouseRelease(hwnd, device(pane->BarX(bar + 6), y));
    tt::DrainMessages();
    EXPECT_EQ(main->FirstBar(), first - 6);
    EXPECT_EQ(pane->FindFigure(kFigureVolume)->FirstBar(), first - 6) << "every figure follows";
}

// A value-axis drag reported by a figure moves the scale of every figure of
// its group, and of no other group.
TEST_F(PanePageTest, AValueAxisDragMovesTheScaleOfTheWholeGroup)
{
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    CDrawTechKLine* main = pane->MainFigure();
    const KLineRecord& bar = pane->MainData()->Bars()[static_cast<size_t>(main->FirstBar() + 5)];
    // The axes are fixed as the pan state fixes them, then dragged.
    for (CDrawTechKLine* f : pane->GroupOf(main))
        f->OnScrollAction(0, 7);
    pane->FindFigure(kFigureVolume)->OnScrollAction(0, 7);
    const int y0 = main->ValueToY(bar.m_nClose);
    const float low = main->GetScaleLowPos();
    const float volumeLow = pane->FindFigure(kFigureVolume)->GetScaleLowPos();
    pane->DragValueAxes(main, 20, 8);
    EXPECT_NE(main->ValueToY(bar.m_nClose), y0);
    EXPECT_FLOAT_EQ(main->GetScaleLowPos(), low - 20);
    for (const CDrawTechKLine* f : pane->GroupOf(main)) {
        if (f->IsValueAxisDragged()) {
            EXPECT_FLOAT_EQ(f->GetScaleLowPos(), main->GetScaleLowPos()) << f->GetObjectId();
        }
    }
    EXPECT_FLOAT_EQ(pane->FindFigure(kFigureVolume)->GetScaleLowPos(), volumeLow) << "another group";
    pane->DragValueAxes(nullptr, 20, 8);  // no figure: nothing to move
}

// A double click reaches the figure first (a title row asks for the
// indicator's parameters); one on a sub-chart's plot, which no figure
// takes, shows that sub-chart alone and the next brings the others back.
TEST_F(PanePageTest, ADoubleClickReachesTheFiguresBeforeThePane)
{
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->GroupCount(), 3);
    auto device = [this](int x, int y) {
        POINT p{x, y};
        view->LogicalToDevicePoint(&p);
        return p;
    };
    const HWND hwnd = view->GetSafeHwnd();
    std::vector<std::pair<UINT, std::string>> asked;
    CTechAnalysisObj::SetCommandRunner([&](UINT id, const CString& name) {
        asked.emplace_back(id, name.GetString());
        return TRUE;
    });
    CDrawTechKLine* bottom = BottomFigure(*pane);
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(bottom->GetIndicator(), nullptr) << "the sub-chart is bound to its formula";
    RECT row{};
    bottom->GetTitleRect(&row);
    ASSERT_GT(row.right, row.left);
    tt::MouseDoubleClick(hwnd, device((row.left + row.right) / 2, (row.top + row.bottom) / 2));
    tt::DrainMessages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, std::string(bottom->GetIndicator()->m_title.m_strName.GetString()));
    EXPECT_EQ(pane->GroupCount(), 3) << "the figure took it";
    CTechAnalysisObj::SetCommandRunner(nullptr);

    const RECT last = pane->GroupRect(2);
    const POINT plot = device(pane->BarX(pane->MainFigure()->FirstBar() + 5), (last.top + last.bottom) / 2 + 10);
    tt::MouseDoubleClick(hwnd, plot);
    tt::DrainMessages();
    EXPECT_EQ(pane->GroupCount(), 2) << "the sub-chart alone";
    tt::MouseDoubleClick(hwnd, plot);
    tt::DrainMessages();
    EXPECT_EQ(pane->GroupCount(), 3) << "the sub-charts back";
}

// A figure dragged with the mouse: dropped on another group it joins it;
// Esc during the drag leaves everything as it was.
TEST_F(PanePageTest, AFigureDraggedOntoAnotherGroupJoinsItAndEscCancels)
{
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->GroupCount(), 3);
    auto device = [this](int x, int y) {
        POINT p{x, y};
        view->LogicalToDevicePoint(&p);
        return p;
    };
    const HWND hwnd = view->GetSafeHwnd();
    CDrawTechKLine* bottom = BottomFigure(*pane);
    ASSERT_NE(bottom, nullptr);
    const UINT id = bottom->GetObjectId();
    const RECT last = pane->GroupRect(2);
    const RECT volume = pane->GroupRect(1);
    const int x = (last.left + last.right) / 2;
    const POINT from{x, (last.top + last.bottom) / 2};
    const POINT drop = device(x, (volume.top + volume.bottom) / 2);

    // The input waits in the queue; the drag's own loop takes it.
    tt::MouseMove(hwnd, drop, {});
    tt::KeyDown(hwnd, VK_ESCAPE);
    tt::MouseRelease(hwnd, drop);
    EXPECT_EQ(pane->DragFigure(id, from.x, from.y), 0) << "Esc";
    tt::DrainMessages();
    EXPECT_EQ(pane->GroupCount(), 3);

    tt::MouseMove(hwnd, device(x, from.y - 10), {});
    tt::MouseMove(hwnd, drop, {});
    tt::MouseRelease(hwnd, drop);
    EXPECT_EQ(pane->DragFigure(id, from.x, from.y), 1);
    tt::DrainMessages();
    ASSERT_EQ(pane->GroupCount(), 2) << "merged into the volume group";
    const std::vector<CDrawTechKLine*> members = pane->GroupOf(pane->FindFigure(kFigureVolume));
    EXPECT_EQ(members.size(), 2u);
    EXPECT_NE(std::find(members.begin(), members.end(), pane->FindFigure(id)), members.end());
    EXPECT_EQ(::GetCapture(), nullptr) << "the capture went with the drag";
    RepaintWhole();
    tt::SaveWindowPng(hwnd, testing_support::PicturePath("page_tech_figure_dragged.png"), true);

    // Dropped where no group is (the time axis), nothing moves.
    const RECT axis = pane->TimeAxisRect();
    const POINT nowhere = device(x, (axis.top + axis.bottom) / 2);
    tt::MouseMove(hwnd, nowhere, {});
    tt::MouseRelease(hwnd, nowhere);
    EXPECT_EQ(pane->DragFigure(kFigureVolume, x, (volume.top + volume.bottom) / 2), 0);
    tt::DrainMessages();
    EXPECT_EQ(pane->GroupCount(), 2);
}

// Figures merged into one group share its value axis: only the first one
// writes axis labels, so the merged figure's labels never overlap them.
TEST_F(PanePageTest, AMergedGroupWritesOneSetOfValueAxisLabels)
{
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->GroupCount(), 3);
    CDrawTechKLine* bottom = BottomFigure(*pane);
    ASSERT_NE(bottom, nullptr);
    // The move makes the figures afresh: keep the id, not the figure.
    const UINT id = bottom->GetObjectId();
    ASSERT_EQ(pane->MoveFigureToGroup(id, static_cast<int>(kFigureVolume), false), 1);
    ASSERT_EQ(pane->GroupCount(), 2);
    CDrawTechKLine* volume = pane->FindFigure(kFigureVolume);
    CDrawTechKLine* merged = pane->FindFigure(id);
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(merged, nullptr);
    RepaintWhole();
    const tt::PixelGrid px = tt::GrabWindow(view->GetSafeHwnd(), true);
    tt::SaveWindowPng(view->GetSafeHwnd(), testing_support::PicturePath("page_tech_merged_axis.png"), true);

    // Both figures have the group's rows, so their labels would stand on the
    // same lines: the strip's text columns must read as the first figure's
    // alone, drawn with the merged one hidden.
    const AxisLayout own = volume->GetEngine()->LeftAxisLayout(1);
    ASSERT_FALSE(own.labels.empty());
    const RECT strip = ValueStrip(*volume);
    merged->ShowObject(FALSE, nullptr);
    RepaintWhole();
    const tt::PixelGrid alone = tt::GrabWindow(view->GetSafeHwnd(), true);
    merged->ShowObject(TRUE, nullptr);
    POINT a{strip.left + 2, strip.top + 2};
    POINT b{own.labels.front().x - 1, strip.bottom - 2};
    view->LogicalToDevicePoint(&a);
    view->LogicalToDevicePoint(&b);
    const COLORREF background = GetPublicData()->ColorOf(4);
    int text = 0, differ = 0;
    for (int y = a.y; y < b.y; ++y)
        for (int x = a.x; x < b.x; ++x) {
            text += alone.at(x, y) != background ? 1 : 0;
            differ += px.at(x, y) != alone.at(x, y) ? 1 : 0;
        }
    EXPECT_GT(text, 20) << "the first figure's labels are written";
    EXPECT_EQ(differ, 0) << "pixels of the strip the merged figure changed";
}

// The chart-type commands of the price chart's menu reach the main figure's
// indicator, which the menu marks and the figure draws: candles fill their
// bodies, the close line and the US bars are lines only.
TEST_F(PanePageTest, TheChartTypeCommandsGoToThePriceChart)
{
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    CTechAnalysisObj* price = pane->MainFigure()->GetIndicator();
    ASSERT_NE(price, nullptr);
    const HWND hwnd = view->GetSafeHwnd();
    const COLORREF fall = GetPublicData()->GetColorItem(44)->m_crColor;
    const RECT plot = pane->MainFigure()->DrawingRect();
    POINT a{plot.left, plot.top};
    POINT b{plot.right, plot.bottom};
    view->LogicalToDevicePoint(&a);
    view->LogicalToDevicePoint(&b);
    std::map<UINT, int> falling;
    for (UINT id : {28725u, 28726u, 28727u, 28728u, 28731u, 28724u}) {
        EXPECT_EQ(pane->OnMenuCommand(id, 0), 1) << id;
        EXPECT_EQ(price->GetChartType(), id);
        RepaintWhole();
        const tt::PixelGrid px = tt::GrabWindow(hwnd, true);
        tt::SaveWindowPng(hwnd, testing_support::PicturePath("page_tech_chart_type_" + std::to_string(id) + ".png"),
                          true);
        int n = 0;
        for (int y = a.y; y < b.y; ++y)
            for (int x = a.x; x < b.x; ++x)
                n += px.at(x, y) == fall ? 1 : 0;
        falling[id] = n;
        EXPECT_GT(n, 0) << id << ": falling bars drawn";
    }
    EXPECT_GT(falling[28724], 2 * falling[28725]) << "candles against the close line";
    EXPECT_GT(falling[28724], 2 * falling[28726]) << "candles against US bars";
}

// A right press on the price chart's title strip opens its chart-type menu;
// the type chosen there is the chart's, and the release opens no other menu.
TEST_F(PanePageTest, TheTitleStripsMenuPicksTheChartType)
{
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    CDrawTechKLine* main = pane->MainFigure();
    CTechAnalysisObj* price = main->GetIndicator();
    ASSERT_NE(price, nullptr);
    RECT strip{};
    main->GetEngine()->GetTitleRect(&strip);
    const int x = main->TitleEnd() + 30;
    ASSERT_LT(x, strip.right - 60) << "room right of the title";
    POINT p{x, (strip.top + strip.bottom) / 2};
    view->LogicalToDevicePoint(&p);
    const HWND hwnd = view->GetSafeHwnd();
    tt::PickNextPopupMenuItem(28727);
    tt::MousePress(hwnd, p, tt::MouseButton::Right);
    tt::MouseRelease(hwnd, p, tt::MouseButton::Right);
    tt::DrainMessages();
    EXPECT_EQ(price->GetChartType(), 28727u) << "towers";
    EXPECT_EQ(pane->OnRButtonUp(0, p.x, p.y, view, nullptr), FALSE) << "the release was taken once";
    pane->OnMenuCommand(28724, 0);
}

// With "drag lines" on (the default), a click on a candle still places the
// cross cursor: the main chart is not dragged between groups.
TEST_F(PanePageTest, AClickOnACandlePlacesTheCrossCursor)
{
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(GetPublicData()->TestOption(0x1000));
    CDrawTechKLine* main = pane->MainFigure();
    const int bar = main->FirstBar() + 7;
    const KLineRecord& k = pane->MainData()->Bars()[static_cast<size_t>(bar)];
    POINT p{pane->BarX(bar), main->ValueToY((k.m_nHigh + k.m_nLow) / 2.0)};
    view->LogicalToDevicePoint(&p);
    tt::MousePress(view->GetSafeHwnd(), p);
    tt::MouseRelease(view->GetSafeHwnd(), p);
    tt::DrainMessages();
    EXPECT_EQ(pane->GetCursorBar(), bar);
    EXPECT_EQ(pane->GroupCount(), 3);
}

// In the pan state a left drag over the chart moves the bars and the value
// axes of the group under it, which then keep their place.
TEST_F(PanePageTest, InThePanStateALeftDragMovesBarsAndValueAxis)
{
    CCutTechAnalysis* pane = OpenTechPage(bar_time::kDay);
    ASSERT_NE(pane, nullptr);
    pane->AddStyle(0x8000);
    RepaintWhole();
    CDrawTechKLine* main = pane->MainFigure();
    ASSERT_TRUE(pane->TestActiveStyle(0x8000));
    const int first = main->FirstBar();
    const int bar = first + 10;
    const KLineRecord& k = pane->MainData()->Bars()[static_cast<size_t>(bar)];
    const RECT g = pane->GroupRect(0);
    const int y = (g.top + g.bottom) / 2;
    const int closeY = main->ValueToY(k.m_nClose);
    auto device = [this](int x, int yy) {
        POINT p{x, yy};
        view->LogicalToDevicePoint(&p);
        return p;
    };
    const HWND hwnd = view->GetSafeHwnd();
    tt::MousePress(hwnd, device(pane->BarX(bar), y));
    tt::MouseMove(hwnd, device(pane->BarX(bar + 2), y + 15), {});
    tt::MouseMove(hwnd, device(pane->BarX(bar + 4), y + 30), {});
    tt::MouseRelease(hwnd, device(pane->BarX(bar + 4), y + 30));
    tt::DrainMessages();
    EXPECT_LT(main->FirstBar(), first) << "earlier bars came in";
    EXPECT_TRUE(main->IsValueAxisDragged());
    EXPECT_NE(main->ValueToY(k.m_nClose), closeY);
    RepaintWhole();
    tt::SaveWindowPng(hwnd, testing_support::PicturePath("page_tech_pan_drag.png"), true);
    pane->RemoveStyle(0x8000 | 0x10000 | 0x20000);
}

}  // namespace
