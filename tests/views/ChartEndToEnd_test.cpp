// The technical-analysis page in a real page frame with the real chart
// panes on a generated data root, its day bars coming from the local data
// server: "600000" and Enter shows 浦发银行's day K-lines, F5 switches to the
// minute chart and back, PgDn steps to the next stock.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/datagen/DataGenerator.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "draw/panes/CutStockTrend.h"
#include "draw/panes/CutTechAnalysis.h"
#include "frames/ChildFrame.h"
#include "frames/ProgramData.h"
#include "frames/QKChildFrame.h"
#include "platform/base/Profile.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/views/ViewsTestSupport.h"
#include "pages/PageFrameBase.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "views/PageMenus.h"
#include "views/ViewGraphAnalyse.h"
#include "views/ViewQuote.h"
#include "tests/support/GeneratedRoot.h"

namespace tt = tidemark::testing;
using namespace views_test;

namespace {

void EnsureDataRoot() { testing_support::EnsureGeneratedRoot(6, 8); }

class ChartEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        EnsureDataRoot();
        GetPublicData()->InitDefaults();
        RegisterChartPanes();
        ShortcutCodeText().Empty();
        main = new CommDataMainWindow;
        ASSERT_TRUE(ShowMainWindow(main, 1000, 700));
        chart = PageTemplate(RUNTIME_CLASS(CViewQuote), RUNTIME_CLASS(CChildFrame));
        RegisterTemplateId(-1, chart);
    }
    void TearDown() override
    {
        TakeDownPages(main, {chart});
        RegisterPaneCreator(PaneClass::TechAnalysis, nullptr);
        RegisterPaneCreator(PaneClass::Trend, nullptr);
    }
    CViewQuote* OpenChartPage()
    {
        CPageFrameBase* frame = OpenPageByTemplateId(-1, TRUE);
        if (!frame)
            return nullptr;
        if (IsProgramDataInitialised())
            OpenLocalDataServer(main->m_hWnd);
        frame->MDIMaximize();
        tt::DrainMessages();
        return dynamic_cast<CViewQuote*>(frame->GetActiveView());
    }
    void Key(CViewCutPage* page, UINT key)
    {
        page->HandleKeyDown(key, 1, 0);
        tt::DrainMessages();
    }

    CommDataMainWindow* main = nullptr;
    CQKMultiDocTemplate* chart = nullptr;
};

TEST_F(ChartEndToEndTest, TypedCodeShowsDayBarsAndF5AndPgDnMoveOn)
{
    CViewQuote* page = OpenChartPage();
    ASSERT_NE(page, nullptr);
    ShortcutCodeText() = "600000";
    Key(page, VK_RETURN);
    auto* pane = dynamic_cast<CCutTechAnalysis*>(page->GetCurrentPane());
    ASSERT_NE(pane, nullptr) << "the technical-analysis pane of the factory";
    tt::DrainMessages();
    ASSERT_NE(pane->MainData(), nullptr);
    EXPECT_GT(pane->MainData()->BarCount(), 200) << "day bars from the local data server";
    EXPECT_EQ(pane->Period(), 6);
    CString title;
    page->GetPageTitle(title);
    EXPECT_NE(title.Find("浦发银行"), -1) << title.GetString();

    tt::DrainMessages();
    page->UpdateWindow();
    tt::SaveWindowPng(main->m_hWnd, testing_support::PicturePath("e2e-daily.png"));
    const tt::PixelGrid px = tt::GrabWindow(page->m_hWnd, true);
    ASSERT_GT(px.width, 0);
    // The newest candle stands at its bar in the rise, fall or level colour.
    CPublicData* pd = GetPublicData();
    const KLineRecord& last = pane->MainData()->Bars().back();
    const int x = pane->BarX(pane->MainData()->BarCount() - 1);
    ASSERT_GE(x, 0);
    CDrawTechKLine* figure = pane->MainFigure();
    // The pane works in the page's logical units.
    POINT high{x, figure->ValueToY(last.m_nHigh)};
    POINT low{x, figure->ValueToY(last.m_nLow)};
    page->LogicalToDevicePoint(&high);
    page->LogicalToDevicePoint(&low);
    int candle = 0;
    for (int y = high.y; y <= low.y; ++y) {
        const COLORREF c = px.at(high.x, y);
        candle += (c == pd->ColorOf(41) || c == pd->ColorOf(44) || c == pd->ColorOf(42)) ? 1 : 0;
    }
    EXPECT_GT(candle, 0);

    Key(page, VK_F5);
    EXPECT_EQ(page->m_context.m_nPageKind, 96);
    EXPECT_NE(dynamic_cast<CCutStockTrend*>(page->GetCurrentPane()), nullptr) << "the minute chart";
    page->UpdateWindow();
    tt::SaveWindowPng(main->m_hWnd, testing_support::PicturePath("e2e-minute.png"));

    Key(page, VK_F5);
    EXPECT_EQ(page->m_context.m_nPageKind, 105);
    ASSERT_NE(dynamic_cast<CCutTechAnalysis*>(page->GetCurrentPane()), nullptr) << "back to the K-lines";

    const CString before = page->m_context.m_code.GetCode();
    Key(page, VK_NEXT);
    EXPECT_NE(page->m_context.m_code.GetCode(), before) << "PgDn steps to the next stock";
    auto* next = dynamic_cast<CCutTechAnalysis*>(page->GetCurrentPane());
    ASSERT_NE(next, nullptr);
    EXPECT_GT(next->MainData()->BarCount(), 200) << "its day bars came too";
    EXPECT_EQ(next->MainData()->m_stock.GetCode(), page->m_context.m_code.GetCode()) << "the pane shows the new stock";
    page->GetPageTitle(title);
    EXPECT_EQ(title.Find("浦发银行"), -1) << title.GetString();
    page->UpdateWindow();
    tt::SaveWindowPng(main->m_hWnd, testing_support::PicturePath("e2e-next.png"));
}

// The graphic-analysis page on the real K-line pane: the last financial
// formula of the profile stands in a chart of its own below the K-lines,
// once however often the indicators are set up again.
TEST_F(ChartEndToEndTest, TheGraphicAnalysisPageShowsTheLastFinancialFormulaBelowTheKLines)
{
    CQKMultiDocTemplate analyse(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CViewGraphAnalyse));
    constexpr int kAnalyseTemplate = 90126;
    RegisterTemplateId(kAnalyseTemplate, &analyse);
    CViewGraphAnalyse::ForgetLastFinanceFormula();
    AfxGetApp()->WriteProfileString("UserData", "LastFinFormula", "KDJ");
    CPageFrameBase* frame = OpenPageByTemplateId(kAnalyseTemplate, TRUE);
    ASSERT_NE(frame, nullptr);
    if (IsProgramDataInitialised())
        OpenLocalDataServer(main->m_hWnd);
    frame->MDIMaximize();
    tt::DrainMessages();
    auto* page = dynamic_cast<CViewGraphAnalyse*>(frame->GetActiveView());
    ASSERT_NE(page, nullptr);
    PageStockRecord block;
    block.m_code.Set(0x1101, "600000");
    page->ChangeStock(&block, 1, 1, 0, 0);
    tt::DrainMessages();
    // Setting the indicators again makes a new pane: each look takes the current one.
    const auto pane = [page] { return dynamic_cast<CCutTechAnalysis*>(page->GetCurrentPane()); };
    ASSERT_NE(pane(), nullptr);
    const auto count = [&pane](const char* name) {
        const std::vector<CString> names = pane()->IndicatorNames();
        return std::count(names.begin(), names.end(), CString(name));
    };
    EXPECT_EQ(count("KDJ"), 1) << pane()->ArrangementText();
    page->InitDailyIndicators(nullptr, 0);
    ASSERT_NE(pane(), nullptr);
    EXPECT_EQ(count("KDJ"), 1) << "shown once: " << pane()->ArrangementText();
    EXPECT_EQ(page->ShowFormulaFigures(), 0);

    page->UpdateWindow();
    tt::SaveWindowPng(main->m_hWnd, testing_support::PicturePath("graphic-analysis.png"));
    CViewGraphAnalyse::ForgetLastFinanceFormula();
    AfxGetApp()->WriteProfileString("UserData", "LastFinFormula", "");
    CloseAllPages();
}

// The minute chart's lower indicator from the page's commands 28403-28406;
// the tick chart keeps its own and says so.
TEST_F(ChartEndToEndTest, TheMinuteChartsLowerIndicatorFollowsThePagesCommands)
{
    CViewQuote* page = OpenChartPage();
    ASSERT_NE(page, nullptr);
    ShortcutCodeText() = "600000";
    Key(page, VK_RETURN);
    Key(page, VK_F5);
    auto* trend = dynamic_cast<CCutStockTrend*>(page->GetCurrentPane());
    ASSERT_NE(trend, nullptr) << "the minute chart";
    struct Case {
        UINT command;
        int type;
    };
    for (const Case& c : {Case{28404, 50}, Case{28405, 49}, Case{28406, 51}, Case{28403, 48}}) {
        page->SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_EQ(trend->ChartType(), c.type) << c.command;
    }
    trend->AddStyle(0x400000);
    tt::MessageBoxSeen seen;
    tt::AnswerNextMessageBox(IDOK, &seen);
    page->SendMessage(WM_COMMAND, 28404, 0);
    EXPECT_EQ(seen.text, "分笔成交图不能切换,请在分时走势下切换。");
    EXPECT_EQ(trend->ChartType(), 48) << "the tick chart keeps its indicator";
    trend->RemoveStyle(0x400000);
}

// No menu or key gives chart type 52: a page record naming it (as a kept
// page's file may) does. The minute chart then shows the fund-line figure
// under the volume, and its right click brings the line menu instead of the
// chart menu: a line picked there is shown and comes checked next time.
TEST_F(ChartEndToEndTest, APageRecordOfChartType52ShowsTheFundLineChartAndItsLineMenu)
{
    CViewQuote* page = OpenChartPage();
    ASSERT_NE(page, nullptr);
    ShortcutCodeText() = "600000";
    Key(page, VK_RETURN);
    Key(page, VK_F5);
    ASSERT_NE(dynamic_cast<CCutStockTrend*>(page->GetCurrentPane()), nullptr) << "the minute chart";
    PageStockRecord record = page->m_context;
    record.m_nParam = (record.m_nParam & ~0xFF) | 52;
    page->ChangeStock(&record, 1, 1, 0, 0);
    tt::DrainMessages();
    auto* trend = dynamic_cast<CCutStockTrend*>(page->GetCurrentPane());
    ASSERT_NE(trend, nullptr);
    ASSERT_EQ(trend->ChartType(), 52);
    ASSERT_EQ(trend->LowerFigure(), &trend->EtfLineFigure());
    RECT price{}, volume{}, lines{};
    trend->TrendFigure().GetRect(&price);
    trend->VolumeFigure().GetRect(&volume);
    trend->EtfLineFigure().GetRect(&lines);
    EXPECT_GT(volume.top, price.top);
    EXPECT_GT(lines.top, volume.bottom - 1) << "the fund lines stand under the volume";
    EXPECT_GT(lines.bottom - lines.top, 40);
    page->UpdateWindow();
    tt::SaveWindowPng(main->m_hWnd, testing_support::PicturePath("e2e-minute-fund-lines.png"));

    // The line menu at a right click on the chart; IOPV曲线 (26) picked.
    std::vector<UINT> ids;
    bool iopvChecked = true;
    auto rightClick = [&](UINT pick) {
        tt::OnNextPopupMenu([&](HMENU menu, HWND) -> UINT {
            ids.clear();
            for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
                if (HMENU sub = ::GetSubMenu(menu, i))
                    for (int k = 0; k < ::GetMenuItemCount(sub); ++k)
                        ids.push_back(::GetMenuItemID(sub, k));
                else
                    ids.push_back(::GetMenuItemID(menu, i));
            iopvChecked = (::GetMenuState(menu, 26, MF_BYCOMMAND) & MF_CHECKED) != 0;
            return pick;
        });
        POINT at{(price.left + price.right) / 2, (price.top + price.bottom) / 2};
        page->LogicalToDevicePoint(&at);
        tt::Click(page->GetSafeHwnd(), at, tt::MouseButton::Right);
        tt::DrainMessages();
        tt::ClearPendingHooks();
    };
    rightClick(26);
    for (UINT id : {2u, 6u, 7u, 11u, 12u, 16u, 17u, 21u, 26u, 30219u})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 28403u), ids.end()) << "not the chart menu";
    EXPECT_FALSE(iopvChecked) << "no line shown at first";
    uint16_t shown[CEtfLineColorMap::kLineCount] = {};
    const int n = trend->EtfLines().ListLineIds(shown, CEtfLineColorMap::kLineCount);
    ASSERT_NE(std::find(shown, shown + n, uint16_t{26}), shown + n) << "IOPV曲线 is shown";
    rightClick(0);
    EXPECT_TRUE(iopvChecked) << "the shown line comes checked";
}

}  // namespace

namespace {

// A combination of the favourites chosen from the page's 指标图选择 menu goes
// through the page frame into the chart as its set of figures.
TEST_F(ChartEndToEndTest, AFavouriteCombinationChosenFromTheMenuSetsTheChartsFigures)
{
    testing_support::TempDir folder;
    const std::string profile = (folder / "LumoStar.ini").string();
    SetProgramProfilePath(profile.c_str());
    WritePrivateProfileStringA("我的收藏夹", "缺省", "VOL;MACD", profile.c_str());
    WritePrivateProfileStringA("我的收藏夹", "两图", "KLINE,MA;KDJ", profile.c_str());

    CViewQuote* page = OpenChartPage();
    ASSERT_NE(page, nullptr);
    ShortcutCodeText() = "600000";
    Key(page, VK_RETURN);
    auto* pane = dynamic_cast<CCutTechAnalysis*>(page->GetCurrentPane());
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->ArrangementText(), "KLINE,MA;KDJ;");

    page->SendMessage(WM_COMMAND, views::kFavoriteFirst + 1, 0);  // the second name, 两图
    tt::DrainMessages();
    pane = dynamic_cast<CCutTechAnalysis*>(page->GetCurrentPane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA;KDJ;");
    page->SendMessage(WM_COMMAND, views::kFavoriteFirst + 5, 0);  // past the names: nothing
    EXPECT_EQ(pane->ArrangementText(), "KLINE,MA;KDJ;");
    SetProgramProfilePath("");
}

}  // namespace
