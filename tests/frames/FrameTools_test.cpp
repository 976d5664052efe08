/*
 * Drives the frame helpers against real MFC windows, so a main frame must exist before a page is
 * opened through its template. The quote test follows a full round trip: a board asks for data,
 * the answer comes back to the page view as a window message, and the grid turns it into a price
 * cell. The other tests check where update notices go, which channel number is picked, and that
 * K-line maintenance opens one window per chart page. Small view, frame and chart doubles record
 * or supply just what each test needs.
 */
#include "frames/FrameTools.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "apps/datagen/DataGenerator.h"
#include "comm/tools/ExRightsEditing.h"
#include "comm/CommDataManager.h"
#include "comm/Packet.h"
#include "comm/tools/DataMaintainDlg.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/MarketTable.h"
#include "core/MarketTableLoader.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/ChildFrame.h"
#include "frames/ProgramData.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "grid/table/QKGridTable.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/TableBaseWnd.h"
#include "tests/support/GeneratedRoot.h"

using namespace frames_test;

namespace {

constexpr int kCurrentPriceColumn = 10049;

// A page that shows one quote board, handing the board's answers to its
// grid as the report pages do.
class CBoardView : public CQKBaseView {
    DECLARE_DYNCREATE(CBoardView)
public:
    // Owned here but a child window of this view, so the test destroys its window and resets it
    // while the frame is still alive. It is null until the test creates it, hence the check in
    // WindowProc.
    std::unique_ptr<CTableBaseWnd> board;
    int quoteAnswers = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RWM_PYM_COMM_DATA && board && board->GetGrid()) {
            const auto* event = reinterpret_cast<const CommEvent*>(lParam);
            CQKGridTable* grid = board->GetGrid();
            uint16_t type = 0;
            uint32_t owner = 0;
            // The length is tested before the header is read. A missing or short packet leaves
            // type at 0, which cannot match 0x0201, so the message falls through to the base
            // class.
            if (event && event->m_pData && event->m_nTotal >= 20) {
                std::memcpy(&type, event->m_pData, 2);
                std::memcpy(&owner, event->m_pData + 4, 4);
            }
            // The owner field has 32 bits, so the grid's handle is cut to its low 32 bits before
            // comparing. An answer meant for another window is left to the base class.
            if (type == 0x0201 && owner == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(grid->m_hWnd))) {
                ++quoteAnswers;
                grid->OnAnswerQuotes(event->m_pData, static_cast<size_t>(event->m_nTotal));
                return 1;
            }
        }
        return CQKBaseView::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(CBoardView, CQKBaseView)

// A page frame that keeps the update notices it gets.
class CNoticeFrame : public CChildFrame {
    DECLARE_DYNCREATE(CNoticeFrame)
public:
    std::vector<LPARAM> updates;
    LRESULT OnCompileUpdateData(WPARAM, LPARAM what) override
    {
        updates.push_back(what);
        return 0;
    }
};
IMPLEMENT_DYNCREATE(CNoticeFrame, CChildFrame)

void EnsureDataRoot() { testing_support::EnsureGeneratedRoot(8, 1); }

TEST(FrameTools, TheQuoteBoardsRequestReachesTheLocalDataServerAndItsAnswerFillsThePrices)
{
    EnsureDataRoot();
    MainFrameScope main;
    ASSERT_TRUE(main.get());
    main->ShowWindow(SW_SHOW);
    SetProgramRequestSender(nullptr);
    // The stock tables must be loaded before the lookup of 600000 below, and the local server is
    // opened on the main window before the board asks it for anything.
    if (IsProgramDataInitialised()) {
        ReadStockByFile("");
        ReloadMarketCaches();
        OpenLocalDataServer(main->m_hWnd);
    }
    ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CBoardView))->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    ASSERT_TRUE(frame);
    auto* view = dynamic_cast<CBoardView*>(frame->GetActiveBaseView());
    ASSERT_TRUE(view);

    ReportRequestParam request;
    request.kind = 0x82;
    request.flags = 0x100;
    request.stock.m_wMarket = 0x1101;
    view->board = std::make_unique<CTableBaseWnd>();
    ASSERT_TRUE(view->board->Create(&request, CRect(0, 0, 600, 300), view, 101));
    CQKGridTable* grid = view->board->GetGrid();
    // The grid may not exist straight after Create; in that case ShowReport is called and the grid
    // is fetched again.
    if (!grid) {
        view->board->ShowReport(&request, nullptr, 1);
        grid = view->board->GetGrid();
    }
    ASSERT_TRUE(grid);
    StockCode code{};
    code.Set(0x1101, "600000");
    const CStockInfo* stock = FindStockByCode(&code, FALSE);
    ASSERT_TRUE(stock) << "the generated market has the stock";
    grid->SetRecords({stock});
    const int priceColumn = grid->FindColumnIndex(kCurrentPriceColumn);
    ASSERT_GE(priceColumn, 0);
    // Read before the request goes out, as the baseline for the later comparison. The only record
    // is read at row 1, not row 0.
    const CString before = grid->GetItemText(1, priceColumn);

    InstallFrameTools();
    view->board->RequestData(-1, -1);
    CTableBaseWnd::SetRequestSender(nullptr);

    // The test runs no message loop after RequestData, so the answer must have reached the view by
    // now. Exactly one is expected; a repeated answer would fail here too.
    EXPECT_EQ(view->quoteAnswers, 1) << "the local data server answered the board through the page";
    CString price = grid->GetItemText(1, priceColumn);
    EXPECT_FALSE(price.Trim().IsEmpty());
    EXPECT_NE(price, before) << "the price cell was filled from the answer";
    // The cell's first character is its colour mark (up, down or flat).
    const std::string text(static_cast<const char*>(price));
    // Guards text[1] below. With a mark followed by 12.34, text[1] is the digit 1 and substr(1)
    // parses as 12.34.
    ASSERT_GT(text.size(), 1u);
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[1]))) << text;
    EXPECT_GT(std::stod(text.substr(1)), 0.0) << text;
    view->board->DestroyWindow();
    view->board.reset();
    frame->DestroyWindow();
}

TEST(FrameTools, ExRightsChangesAndDataJobsGoToTheActivePageFrame)
{
    InstallFrameTools();
    NotifyExRightsChange(3);  // no page open: told to nobody, and no harm
    EXPECT_EQ(ActivePageFrameWindow(), nullptr);

    MainFrameScope main;
    ASSERT_TRUE(main.get());
    main->ShowWindow(SW_SHOW);
    ProcessTemplate(RUNTIME_CLASS(CNoticeFrame), RUNTIME_CLASS(CQKBaseView))->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = dynamic_cast<CNoticeFrame*>(GetActivePageFrame());
    ASSERT_TRUE(frame);
    EXPECT_EQ(ActivePageFrameWindow(), frame->m_hWnd);
    NotifyExRightsChange(7);
    // Exactly one notice is expected: the 3 sent before this frame existed must not turn up later.
    EXPECT_EQ(frame->updates, std::vector<LPARAM>{7});
    frame->DestroyWindow();
}

TEST(FrameTools, CommunicationSettingsTakeAChannelByItsNumber)
{
    MainFrameScope main;
    ASSERT_TRUE(main.get());
    CCommDataManager manager;
    EXPECT_EQ(CommSettingsChannel(manager), 0) << "no channel: nothing opens";
    // Two channels on: the count (2) is no channel of this manager.
    ASSERT_TRUE(manager.AddChannel(5, main->m_hWnd, 263, 0, nullptr));
    ASSERT_TRUE(manager.AddChannel(3, main->m_hWnd, 262, 0, nullptr));
    // Channel 5 was added first, yet 3 is expected, so the first channel added does not simply
    // win.
    EXPECT_EQ(CommSettingsChannel(manager), 3);
    ASSERT_TRUE(manager.AddChannel(1, main->m_hWnd, 257, 0, nullptr));
    EXPECT_EQ(CommSettingsChannel(manager), 1) << "the quote channel first";
    // The channels were given the main window's handle, so they are closed while that window still
    // exists.
    manager.CloseAll();
}

// A chart pane with no bars.
class EmptyChart : public KLineMaintenanceTarget {
public:
    int PanePeriod() const override { return 1; }
    // With no bars there is no valid index, so -1 stands for no current bar.
    int CurrentBarIndex() const override { return -1; }
    // A non-null address although the chart holds no bars; the object's own address serves as the
    // series identity.
    const void* MainSeries() const override { return this; }
    StockCode SeriesCode() const override { return StockCode{}; }
    std::vector<KLineRecord> ShownBars() const override { return {}; }
    std::vector<KLineRecord> BaseBars() const override { return {}; }
    void SetBars(const std::vector<KLineRecord>&) override {}
    bool SetStock(const StockCode&) override { return false; }
    void Redraw() override {}
    void ShowNewestBars() override {}
};

}  // namespace

// A chart page as the frame sees one: it makes the maintenance window for
// itself on the frame's request.
class CMaintainingView : public CQKBaseView {
    DECLARE_DYNCREATE(CMaintainingView)
public:
    // The record parameter carries a pointer to the request. The new window is stored through the
    // request's slot, which is also passed to the window itself; 1 reports the command handled, 0
    // that it was not.
    int ExecutePageCommand(UINT command, WPARAM, LPARAM record) override
    {
        auto* request = reinterpret_cast<DataMaintainRequest*>(record);
        if (command != KLINE_MAINTENANCE_ID || !request)
            return 0;
        *request->slot = new CDataMaintainDlg(request->chart, this, request->slot);
        return 1;
    }
};
IMPLEMENT_DYNCREATE(CMaintainingView, CQKBaseView)

namespace {

TEST(FrameTools, KLineMaintenanceOpensOverThePagesChartOnce)
{
    MainFrameScope main;
    ASSERT_TRUE(main.get());
    main->ShowWindow(SW_SHOW);
    CQKMultiDocTemplate* tmpl = ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CMaintainingView));
    tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    ASSERT_TRUE(frame);
    EXPECT_EQ(OpenKLineMaintenance(*frame), nullptr) << "no chart side installed: nothing opens";

    EmptyChart chart;
    // The lambda holds a reference to the local chart, so the source has to be cleared before this
    // test returns.
    SetKLineTargetSource([&](CQKBaseView*) { return &chart; });
    frame->SendMessage(WM_COMMAND, KLINE_MAINTENANCE_COMMAND, 0);
    CWnd* window = OpenKLineMaintenance(*frame);
    SetKLineTargetSource(nullptr);
    ASSERT_TRUE(window);
    EXPECT_TRUE(::IsWindow(window->m_hWnd));
    // The source is already cleared, and without one a fresh open gives null, as checked above.
    // Getting the same pointer therefore shows that the existing window was found, not a second
    // one made.
    EXPECT_EQ(OpenKLineMaintenance(*frame), window) << "the open window comes forward";
    // Closed before the frame and before the local chart goes out of scope, since the window was
    // built with a pointer to that chart.
    window->DestroyWindow();
    frame->DestroyWindow();
}

}  // namespace
