// The chart page's wiring to its panes, with the real panes on a generated
// data root: a line-study kind picked from the K-line chart's right-click
// menu reaches the technical-analysis pane, the mouse draws the study, the
// menu's store keeps it for the next page; a double click reaches the
// pane; the right view's tabs and panel commands switch the right area.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "comm/CommChannel.h"
#include "comm/CommDataManager.h"
#include "comm/Packet.h"
#include "comm/RelaywireApi.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/ObjectAction.h"
#include "draw/base/PublicData.h"
#include "draw/figures/LineStudyFile.h"
#include "draw/figures/LineToolBase.h"
#include "draw/panes/CutRBottom.h"
#include "draw/panes/CutRMainManager.h"
#include "draw/panes/CutTechAnalysis.h"
#include "draw/panes/OutsideData.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/Expression.h"
#include "frames/ChildFrame.h"
#include "frames/ProgramData.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "tests/support/GeneratedRoot.h"
#include "tests/support/Pictures.h"
#include "tests/views/ViewsTestSupport.h"
#include "pages/PageFrameBase.h"
#include "pages/PymCoolTab.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "views/DlgDrawLineList.h"
#include "views/ViewQuote.h"
#include "views/ViewRight.h"

namespace tt = tidemark::testing;
using namespace views_test;

namespace {

// A transport that is always connected and sends nowhere.
class CStandInTransport : public CRelaywireApi {
public:
    CStandInTransport() : CRelaywireApi(NoLibrary{}) {}
    int PymCommInit(const char*, SiteRecord*) override { return 1; }
    uint32_t PymConnect(SiteRecord*) override { return 0; }
    int PymIsConnect(uint32_t) override { return 1; }
    int PymDisconnect(uint32_t) override { return 1; }
    int PymSendData(uint32_t, const void*, int length) override { return length; }
};

// The ids and popup titles of a menu, depth first.
void Collect(HMENU menu, std::vector<UINT>& ids, std::vector<std::string>& popups)
{
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            char text[128] = {};
            ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            popups.emplace_back(text);
            Collect(sub, ids, popups);
        } else {
            ids.push_back(::GetMenuItemID(menu, i));
        }
    }
}

class ChartPageWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        testing_support::EnsureGeneratedRoot(6, 8);
        GetPublicData()->InitDefaults();
        RegisterChartPanes();
        RegisterRightManagerPane();
        ShortcutCodeText().Empty();
        main = new CommDataMainWindow;
        ASSERT_TRUE(ShowMainWindow(main, 1000, 700));
        chart = PageTemplate(RUNTIME_CLASS(CViewQuote), RUNTIME_CLASS(CChildFrame));
        RegisterTemplateId(-1, chart);
    }
    void TearDown() override
    {
        tt::ClearPendingHooks();
        TakeDownPages(main, {chart});
        RegisterPaneCreator(PaneClass::TechAnalysis, nullptr);
        RegisterPaneCreator(PaneClass::Trend, nullptr);
    }
    // The chart page on 600000's day bars; its pane, or NULL.
    CCutTechAnalysis* OpenDayChart()
    {
        CPageFrameBase* frame = OpenPageByTemplateId(-1, TRUE);
        if (!frame)
            return nullptr;
        if (IsProgramDataInitialised())
            OpenLocalDataServer(main->m_hWnd);
        frame->MDIMaximize();
        tt::DrainMessages();
        page = dynamic_cast<CViewQuote*>(frame->GetActiveView());
        if (!page)
            return nullptr;
        ShortcutCodeText() = "600000";
        page->HandleKeyDown(VK_RETURN, 1, 0);
        tt::DrainMessages();
        auto* pane = dynamic_cast<CCutTechAnalysis*>(page->GetCurrentPane());
        return pane && pane->MainData() && pane->MainData()->BarCount() > 20 ? pane : nullptr;
    }
    POINT Device(int x, int y)
    {
        POINT p{x, y};
        page->LogicalToDevicePoint(&p);
        return p;
    }
    // A right click on the chart whose menu the user answers with the command.
    std::vector<std::string> RightClickChoosing(POINT at, UINT command, std::vector<UINT>* ids = nullptr)
    {
        std::vector<std::string> popups;
        tt::OnNextPopupMenu([&](HMENU menu, HWND) -> UINT {
            std::vector<UINT> shown;
            Collect(menu, shown, popups);
            if (ids)
                *ids = shown;
            return command;
        });
        tt::Click(page->GetSafeHwnd(), at, tt::MouseButton::Right);
        tt::DrainMessages();
        tt::ClearPendingHooks();
        return popups;
    }
    static void ForgetStudies()
    {
        StockCode code{};
        code.Set(0x1101, "600000");
        ::DeleteFileA(LineStudyFilePath(code));
        ::DeleteFileA(LegacyLineStudyFilePath(code));
    }

    CommDataMainWindow* main = nullptr;
    CQKMultiDocTemplate* chart = nullptr;
    CViewQuote* page = nullptr;
};

TEST_F(ChartPageWiringTest, AStudyKindPickedFromTheChartMenuIsDrawnWithTheMouseAndStoredForTheNextPage)
{
    ForgetStudies();
    CCutTechAnalysis* pane = OpenDayChart();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->MainFigure()->LineStudies().empty());
    RECT plot{};
    pane->MainFigure()->GetEngine()->GetPlotRect(&plot);
    const int first = pane->MainFigure()->FirstBar();
    const POINT a{pane->BarX(first + 3), plot.top + 40};
    const POINT b{pane->BarX(first + 12), plot.top + 110};

    // The chart's menu offers the studies in a popup of their own; 线段 is picked.
    std::vector<UINT> ids;
    const std::vector<std::string> popups = RightClickChoosing(Device(a.x, plot.bottom - 20), 30294, &ids);
    EXPECT_NE(std::find(popups.begin(), popups.end(), "画线工具"), popups.end());
    for (UINT id : {30292u, 30294u, 30310u, 30311u, 30312u, 30316u, 30317u})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    EXPECT_EQ(page->m_nDrawingTool, 30294u) << "the kind reached the pane through the page";

    const HWND hwnd = page->GetSafeHwnd();
    tt::MousePress(hwnd, Device(a.x, a.y));
    tt::MouseMove(hwnd, Device((a.x + b.x) / 2, (a.y + b.y) / 2));
    tt::MouseMove(hwnd, Device(b.x, b.y));
    tt::MouseRelease(hwnd, Device(b.x, b.y));
    tt::DrainMessages();
    ASSERT_EQ(pane->MainFigure()->LineStudies().size(), 1u);
    auto* line = dynamic_cast<CLineToolBase*>(pane->MainFigure()->LineStudies()[0].get());
    ASSERT_NE(line, nullptr);
    const StudyAnchors anchors = line->Anchors();
    const COLORREF pen = line->PenColor();
    page->Invalidate(TRUE);
    page->UpdateWindow();
    tt::SaveWindowPng(hwnd, testing_support::PicturePath("chart-wiring-study-drawn.png"), true);
    {
        const tt::PixelGrid px = tt::GrabWindow(hwnd, true);
        const POINT mid = Device((a.x + b.x) / 2, (a.y + b.y) / 2);
        int hits = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                hits += px.at(mid.x + dx, mid.y + dy) == pen;
        EXPECT_GT(hits, 0) << "the line runs through its middle";
    }

    // The menu's store keeps it; the next page of the stock shows it again.
    RightClickChoosing(Device(b.x + 40, plot.bottom - 20), 30316);
    EXPECT_GT(::GetFileAttributesA(LineStudyFilePath(pane->MainData()->m_stock)), 0u);
    page->GetParentFrame()->DestroyWindow();
    tt::DrainMessages();
    pane = OpenDayChart();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->MainFigure()->LineStudies().size(), 1u);
    line = dynamic_cast<CLineToolBase*>(pane->MainFigure()->LineStudies()[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Anchors().bar1, anchors.bar1);
    EXPECT_EQ(line->Anchors().value2, anchors.value2);

    // 画线列表... lists the study by name; 删除 there deletes it.
    std::vector<std::string> listed;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        const HWND rows = d.Item(CDlgDrawLineList::kList);
        for (int i = 0; i < static_cast<int>(::SendMessage(rows, LB_GETCOUNT, 0, 0)); ++i) {
            char text[128] = {};
            ::SendMessage(rows, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            listed.emplace_back(text);
        }
        d.GrabPng(testing_support::PicturePath("chart-wiring-study-list.png"));
        d.Click(CDlgDrawLineList::kDelete);
        EXPECT_EQ(::SendMessage(rows, LB_GETCOUNT, 0, 0), 0);
        d.Click(IDCANCEL);
    });
    RightClickChoosing(Device(b.x + 40, plot.bottom - 20), 30311);
    ASSERT_EQ(listed.size(), 1u) << "the list shows the one study";
    EXPECT_NE(listed[0].find("线段"), std::string::npos) << listed[0];
    EXPECT_TRUE(pane->MainFigure()->LineStudies().empty());

    // 恢复画线 brings the stored study back; 清除所有画线 empties the chart.
    RightClickChoosing(Device(b.x + 40, plot.bottom - 20), 30317);
    ASSERT_EQ(pane->MainFigure()->LineStudies().size(), 1u);
    RightClickChoosing(Device(b.x + 40, plot.bottom - 20), 30312);
    EXPECT_TRUE(pane->MainFigure()->LineStudies().empty());
    ForgetStudies();
}

// A packet of the information channel reaches the day chart through the
// page frame and its page, and the outside data library's rows mark the
// bars of their dates; the same packet on the quote channel is no outside
// data.
TEST_F(ChartPageWiringTest, TheInformationChannelsPacketsReachTheChartsOutsideDataEntry)
{
    CCutTechAnalysis* pane = OpenDayChart();
    ASSERT_NE(pane, nullptr);
    const KLineDataHolder* bars = pane->MainData();
    const int marked = bars->BarCount() - 3;
    const int32_t date = bars->Bars()[static_cast<size_t>(marked)].m_nDate;

    constexpr uint8_t kSerial = 0x5C;
    std::vector<uint8_t> library;  // the rows the library answers: one item of the date
    const auto put = [&library](const void* p, size_t n) {
        library.insert(library.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    const uint32_t count = 1;
    const uint16_t group = 0;
    put(&count, 4);
    put(&date, 4);
    put(&group, 2);
    library.push_back(4);
    put("news", 4);
    std::vector<uint8_t> handed;
    OutsideDataReaders readers = GetOutsideDataReaders();
    readers.serial = kSerial;
    SetOutsideDataReaders(OutsideLibraryReaders(readers, [&](const uint8_t* packet, int length, std::vector<uint8_t>* out) {
        handed.assign(packet, packet + length);
        *out = library;
        return true;
    }));

    CCommChannel::SetTransportFactory([] { return std::unique_ptr<CRelaywireApi>(new CStandInTransport); });
    CCommDataManager* manager = GetCommDataManager();
    for (int channel : {1, 3})
        if (!manager->GetChannel(channel))
            manager->AddChannel(channel, main->m_hWnd, ConnectKindOfChannel(channel), 0, nullptr);
    ASSERT_NE(manager->GetChannel(1), nullptr);
    ASSERT_NE(manager->GetChannel(3), nullptr);
    manager->GetChannel(1)->SetHandle(0x7101);
    manager->GetChannel(3)->SetHandle(0x7103);

    std::vector<uint8_t> packet(24, 0);
    const uint16_t type = 0x2132;  // low nibble 2, middle nibble 1: rows for the bars
    std::memcpy(packet.data(), &type, 2);
    packet[2] = kSerial;
    const auto receive = [&](uint32_t handle) {
        CommEvent event;
        event.m_hConnection = handle;
        event.m_nEvent = COMM_EVENT_DATA;
        event.m_nState = COMM_DATA_COMPLETE;
        event.m_nTotal = event.m_nReceived = static_cast<int32_t>(packet.size());
        event.m_pData = packet.data();
        main->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    };
    receive(0x7101);
    EXPECT_TRUE(handed.empty()) << "the quote channel's packets are answers, not outside data";
    EXPECT_FALSE(pane->HasInfoList(marked));
    receive(0x7103);
    EXPECT_EQ(handed, packet) << "the library gets the packet whole";
    EXPECT_TRUE(pane->HasInfoList(marked));
    ASSERT_EQ(pane->InformationTitles(marked).size(), 1u);
    EXPECT_STREQ(pane->InformationTitles(marked)[0].GetString(), "news");

    manager->GetChannel(1)->SetHandle(0);
    manager->GetChannel(3)->SetHandle(0);
    CCommChannel::SetTransportFactory(nullptr);
    SetOutsideDataReaders({});
}

TEST_F(ChartPageWiringTest, AStudyKindIsRefusedWhileTheChartPans)
{
    CCutTechAnalysis* pane = OpenDayChart();
    ASSERT_NE(pane, nullptr);
    page->GetRootPane()->AddStyle(0x8000);
    tt::MessageBoxSeen seen;
    tt::AnswerNextMessageBox(IDOK, &seen);
    page->SendMessage(WM_COMMAND, 30294);
    tt::DrainMessages();
    EXPECT_EQ(seen.text, "在平移状态下不能画线!");
    EXPECT_EQ(page->m_nDrawingTool, 0u) << "no tool while panning";
    page->GetRootPane()->RemoveStyle(0x8000);
    page->SendMessage(WM_COMMAND, 30294);
    EXPECT_EQ(page->m_nDrawingTool, 30294u);
}

TEST_F(ChartPageWiringTest, TheRightViewsTabsAndPanelCommandsSwitchTheRightArea)
{
    // The chart page brings the markets and the data server up.
    ASSERT_NE(OpenDayChart(), nullptr);
    Host host(260, 420);
    auto* right = MakePage<CViewRight>(host.get());
    ASSERT_NE(right, nullptr);
    StockCode code{};
    code.Set(0x1101, "600000");
    CStockInfo* stock = FindStockByCode(&code, FALSE);
    ASSERT_NE(stock, nullptr);
    PageStockRecord record{};
    record.m_code = stock->m_code;
    right->OnPartnerContextChanged(record);
    tt::DrainMessages();
    auto* manager = dynamic_cast<CCutRMainManager*>(right->GetRightManager());
    ASSERT_NE(manager, nullptr) << "the right main pane made for the stock";
    CTabRight* strip = right->GetTabStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_GE(strip->FindPanelTab(40002), 0);
    auto bottomPage = [&] { return manager->GetRightBottomPane() ? manager->GetRightBottomPane()->CurrentPage() : 0u; };

    // A click on the 价 tab (the strip's own notification).
    const int priceTab = strip->FindPanelTab(40002);
    CRect area;
    strip->GetClientRect(&area);
    std::optional<POINT> onTab;
    for (int x = area.left; x < area.right && !onTab; ++x)
        if (strip->HitTestTab(CPoint(x, area.CenterPoint().y)) == priceTab)
            onTab = POINT{x + 3, area.CenterPoint().y};
    ASSERT_TRUE(onTab) << "the 价 tab is on the strip";
    tt::Click(strip->GetSafeHwnd(), *onTab);
    tt::DrainMessages();
    EXPECT_EQ(right->GetCurPanelId(), 40002);
    EXPECT_EQ(bottomPage(), 40002u) << "the tab switched the right-bottom pane";

    // The panel commands of the menus.
    right->SendMessage(WM_COMMAND, 40003);
    tt::DrainMessages();
    EXPECT_EQ(strip->GetCurSel(), strip->FindPanelTab(40003));
    EXPECT_EQ(bottomPage(), 40003u);

    // A double click on a tab and a notification of another strip change nothing.
    CoolTabNotify notify{kCoolTabDoubleClick, strip};
    right->SendMessage(CoolTabChangeMessage(), static_cast<WPARAM>(priceTab), reinterpret_cast<LPARAM>(&notify));
    EXPECT_EQ(bottomPage(), 40003u);
    CoolTabNotify foreign{kCoolTabSelect, nullptr};
    right->SendMessage(CoolTabChangeMessage(), static_cast<WPARAM>(priceTab), reinterpret_cast<LPARAM>(&foreign));
    EXPECT_EQ(bottomPage(), 40003u);

    // Keypad + steps to the next tab and its page.
    const int next = strip->GetCurSel() + 1;
    ASSERT_LT(next, strip->GetItemCount());
    const UINT nextId = strip->GetPanelAt(next);
    right->HandleKeyDown(VK_ADD, 1, 0);
    tt::DrainMessages();
    EXPECT_EQ(right->GetCurPanelId(), static_cast<int>(nextId));
    right->Invalidate(TRUE);
    right->UpdateWindow();
    tt::SaveWindowPng(right->GetSafeHwnd(), testing_support::PicturePath("right-view-tab-switched.png"), true);
}

}  // namespace

namespace {

// A pane that keeps where it was double-clicked.
class DoubleClickPane : public CQKDrawObj {
public:
    BOOL OnLButtonDblClk(UINT, int x, int y, void*) override
    {
        clicks.push_back(POINT{x, y});
        return TRUE;
    }
    void Draw(CDC*, const RECT*) override {}
    std::vector<POINT> clicks;
};

TEST(PageDoubleClickTest, ADoubleClickOnAnyPageReachesItsPaneInLogicalUnits)
{
    EnsureGui();
    Host host(300, 200);
    auto* page = MakePage<CViewCutPage>(host.get());
    ASSERT_NE(page, nullptr);
    DoubleClickPane pane;
    page->AddObject(&pane);
    tt::MouseDoubleClick(page->GetSafeHwnd(), POINT{60, 40});
    tt::DrainMessages();
    ASSERT_EQ(pane.clicks.size(), 1u);
    POINT expected{60, 40};
    page->DeviceToLogicalPoint(&expected);
    EXPECT_EQ(pane.clicks[0].x, expected.x);
    EXPECT_EQ(pane.clicks[0].y, expected.y);
    page->RemoveObject(&pane);
}

// A formula chosen for the page's views ("Compile Drag Data" 4098, as the
// indicator menus send it) reaches the chart in the pane's formula record:
// the first sub-chart takes it.
TEST_F(ChartPageWiringTest, AFormulaHandedToThePageBecomesTheChartsFirstSubChart)
{
    CCutTechAnalysis* pane = OpenDayChart();
    ASSERT_NE(pane, nullptr);
    // The formula library's own formula object, as its lists send it.
    CExpression formula;
    formula.SetName("PWR");
    formula.SetType(1);
    const std::string before = pane->ArrangementText();
    ASSERT_EQ(before.find("PWR"), std::string::npos) << before;
    tidemark::window::SendPayload<drag::FormulaToViews>(page->m_hWnd, RegisterWindowMessageA("Compile Drag Data"),
                                                        &formula);
    tt::DrainMessages();
    const std::string after = pane->ArrangementText();
    const size_t first = after.find(';');
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(after.substr(first + 1, 4), "PWR;") << after;
}

// A grid hands a row dropped on the page with its own window handle as
// wParam. A handle whose slot bits include 0x8000 (the pan command's bit)
// still switches the page to the dropped stock, with no pan mode.
TEST_F(ChartPageWiringTest, AGridRowDroppedOnThePageSwitchesItsStockWhateverTheGridsHandle)
{
    ASSERT_NE(OpenDayChart(), nullptr);
    StockCode code{};
    code.Set(0x1101, "600519");
    const CStockInfo* dropped = FindStockByCode(&code, FALSE);
    ASSERT_NE(dropped, nullptr);
    CWnd grid;
    grid.m_hWnd = reinterpret_cast<HWND>(uintptr_t{0x00038001});
    POINT centre{200, 200};
    page->ClientToScreen(&centre);
    ::SetCursorPos(centre.x, centre.y);
    tt::MessageBoxSeen seen;
    tt::AnswerNextMessageBox(IDOK, &seen);
    const PaneStockCommand drop{1, &grid, dropped};
    tidemark::window::SendPayloadWith<ObjectActionMessage>(page->m_hWnd, kObjectActionMessage,
                                                           reinterpret_cast<WPARAM>(grid.m_hWnd), &drop);
    tt::DrainMessages();
    tt::ClearPendingHooks();
    grid.m_hWnd = nullptr;
    EXPECT_TRUE(seen.text.empty()) << seen.text;
    EXPECT_FALSE(page->IsPanMode());
    ASSERT_NE(page->GetCurStockInfo(0), nullptr);
    EXPECT_EQ(CString(page->GetCurStockInfo(0)->m_code.GetCode()), "600519");
}

// The stock picker asks the page to overlay a stock (WM_USER+101 with the
// main chart's command word and code 13): the stock's bars come from the
// data server and stand over the day chart as a K-line figure of their own,
// in the overlay's colour, on the main chart's value axis.
TEST_F(ChartPageWiringTest, AStockThePickerOverlaysStandsOverTheDayChartAsItsOwnCandles)
{
    CCutTechAnalysis* pane = OpenDayChart();
    ASSERT_NE(pane, nullptr);
    StockCode code{};
    code.Set(0x1101, "600519");
    const CStockInfo* other = FindStockByCode(&code, FALSE);
    ASSERT_NE(other, nullptr) << "the generated root lists 600519";
    const PaneStockCommand command{kOverlayStockCommand, page, other};
    tidemark::window::SendPayloadWith<ObjectActionMessage>(page->m_hWnd, kObjectActionMessage, kOverlayCommandTarget,
                                                           &command);
    tt::DrainMessages();
    ASSERT_EQ(pane->OverlayCount(), 1);
    const KLineDataHolder* overlay = pane->Holder(1);
    ASSERT_GT(overlay->BarCount(), 0) << "its bars came";
    EXPECT_EQ(overlay->BarCount(), pane->MainData()->BarCount()) << "one bar per main bar";
    CDrawTechKLine* figure = pane->FindFigure(overlay->m_nFigureId);
    ASSERT_NE(figure, nullptr);
    EXPECT_TRUE(figure->TestStyle(0x40000));
    CDrawTechKLine* main = pane->MainFigure();
    RECT a{}, b{};
    main->GetRect(&a);
    figure->GetRect(&b);
    EXPECT_TRUE(::EqualRect(&a, &b)) << "over the main chart";

    page->Invalidate(TRUE);
    page->UpdateWindow();
    const HWND hwnd = page->GetSafeHwnd();
    tt::SaveWindowPng(hwnd, testing_support::PicturePath("chart-wiring-overlay.png"), true);
    EXPECT_EQ(main->m_valueMax.value, figure->m_valueMax.value) << "one value axis";
    EXPECT_EQ(main->m_valueMin.value, figure->m_valueMin.value);
    const COLORREF colour = GetPublicData()->GetIndicatorLineColor(overlay->m_wNumber)->m_crColor;
    RECT plot{};
    main->GetEngine()->GetPlotRect(&plot);
    const tt::PixelGrid px = tt::GrabWindow(hwnd, true);
    int inColour = 0;
    for (int y = plot.top; y < plot.bottom; ++y)
        for (int x = plot.left; x < plot.right; ++x) {
            POINT p = Device(x, y);
            inColour += px.at(p.x, p.y) == colour;
        }
    EXPECT_GT(inColour, 200) << "the overlay's candles are drawn in its colour";

    // Delete takes the overlay away with its figure.
    const UINT id = overlay->m_nFigureId;
    EXPECT_EQ(pane->OnKeyDown(VK_DELETE, 1, 0), 1);
    EXPECT_EQ(pane->OverlayCount(), 0);
    EXPECT_EQ(pane->FindFigure(id), nullptr);
}

}  // namespace
