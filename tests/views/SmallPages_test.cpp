// The small page classes: the quote-table cell shows its stock and asks for
// its quote, the graphic-analysis page turns any block into daily K-lines
// of the stock's own kind, the stock-pool page is a split page, and the
// block cell hands wizard keys to the technical-analysis page and groups
// its partners' requests (reason 13) apart from its own (reason 41).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/DrawBigQuoteTable.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "draw/base/RequestGrouping.h"
#include "platform/testing/TimerClock.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/views/ViewsTestSupport.h"
#include "pages/ChildFrameSplit.h"
#include "pages/PageFrameBase.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/TableBaseWnd.h"
#include "pages/TableBaseWndDetail.h"
#include "views/ViewBlockPage.h"
#include "views/ViewGraphAnalyse.h"
#include "views/ViewSuperStock.h"
#include "views/ViewZRMSmall.h"

using namespace views_test;
namespace tt = tidemark::testing;
using namespace std::chrono_literals;

namespace {

// Drives the small page classes in windows under a test host and reads the outcome back from their
// context block, child windows, packets and pixels. The first three tests fill a PageStockRecord,
// hand it to ChangeStock and look at what the page made of it. The block cell tests replace the
// packet sender with one that records, and use a pane that writes its own request, so each request
// can be traced to the cell or to a partner. Time there is moved by hand, and the message queue is
// drained before the sent packets are looked at.
class SmallPagesTest : public PagesTest {};

TEST_F(SmallPagesTest, TheQuoteCellShowsItsStockAndAsksForItsQuote)
{
    Host host(400, 300);
    AfxGetApp()->m_pMainWnd = host.get();
    auto* cell = MakePage<CViewZRMSmall>(host.get());
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->GetQuoteTable(), nullptr);
    EXPECT_EQ(cell->GetRootPane(), cell->GetQuoteTable()) << "the table is the cell's root pane";
    PageStockRecord block;
    block.m_code.Set(0x1101, "600000");
    cell->ChangeStock(&block, 1, 1, 0, 0);
    EXPECT_EQ(cell->m_context.m_code.GetCode(), "600000");
    EXPECT_EQ(cell->GetQuoteTable()->GetStockCount(), 1);

    CPtrArray packets;
    CWordArray lengths;
    short count = 0;
    CStockInfo* stock = nullptr;
    ASSERT_EQ(cell->GatherRequests(&stock, 9, &count, 0, nullptr, &packets, &lengths), 1);
    ASSERT_EQ(packets.GetSize(), 1);
    const auto* packet = static_cast<const uint8_t*>(packets[0]);
    // The packet's number is stored low byte first, so the bytes 0x01 and 0x02 read as 0x0201. The
    // code is compared by a fixed length of six, which needs no terminator in the packet.
    EXPECT_EQ(packet[0] | (packet[1] << 8), 0x0201);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet + 22), 6), "600000");
    // The packet was gathered and not sent, so the test has to free it itself.
    FreeRequestPacket(packets[0]);

    // Waiting messages are handled and the cell is painted before the pictures are taken;
    // otherwise the pixel below could come from a window not yet drawn.
    tt::DrainMessages();
    cell->UpdateWindow();
    tt::SaveWindowPng(host.get()->m_hWnd, testing_support::PicturePath("quote-cell.png"));
    const tt::PixelGrid grab = tt::GrabWindow(cell->m_hWnd, true);
    EXPECT_EQ(grab.at(2, 2), GetPublicData()->ColorOf(57)) << "the dialog background";
}

TEST_F(SmallPagesTest, TheGraphicAnalysisPageShowsDailyKLinesOfTheStocksOwnKind)
{
    Host host(400, 300);
    auto* page = MakePage<CViewGraphAnalyse>(host.get());
    ASSERT_NE(page, nullptr);
    struct Case {
        uint16_t market;
        const char* code;
        int kind;
    };
    // Both blocks arrive with kind 96 and parameter 0x30, and neither value may survive: the same
    // input has to end as kind 105 for 600000 and as kind 36 for 1A0001.
    for (const Case& c : {Case{0x1101, "600000", 105}, Case{0x1100, "1A0001", 36}}) {
        PageStockRecord block;
        block.m_nPageKind = 96;
        block.m_nParam = 0x30;
        block.m_code.Set(c.market, c.code);
        page->ChangeStock(&block, 1, 1, 0, 0);
        EXPECT_EQ(page->m_context.m_nPageKind, c.kind) << c.code;
        // The parameter packs several values: the period is in the low byte and another number in
        // bits 16 to 23. 0x00010006 would pass both checks.
        EXPECT_EQ(page->m_context.m_nParam & 0xFF, 6) << "daily";
        EXPECT_EQ((page->m_context.m_nParam >> 16) & 0xFF, 1);
        EXPECT_EQ(page->m_context.m_code.GetCode(), c.code);
    }
    // The formula is remembered outside the page object. It is forgotten here so that the profile
    // text is really read, and again at the end so that ROE does not reach a later test.
    CViewGraphAnalyse::ForgetLastFinanceFormula();
    AfxGetApp()->WriteProfileString("UserData", "LastFinFormula", "ROE");
    page->InitDailyIndicators(nullptr, 0);
    ASSERT_EQ(page->GetFormulaList().GetSize(), 1);
    EXPECT_EQ(page->GetFormulaList()[0], "ROE");
    AfxGetApp()->WriteProfileString("UserData", "LastFinFormula", "EPS");
    page->InitDailyIndicators(nullptr, 0);
    EXPECT_EQ(page->GetFormulaList()[0], "ROE") << "read once per run";
    CViewGraphAnalyse::ForgetLastFinanceFormula();
}

// A linked cell of a list kind shows the report itself: kind 272 in the
// board's report window, made once and kept; a detail kind in a detail
// window, which then is the cell's report window, the other one hidden.
TEST_F(SmallPagesTest, ALinkedCellShowsItsListInAReportWindowOfItsOwn)
{
    Host host(400, 300);
    auto* cell = MakePage<CViewBlockPage>(host.get());
    ASSERT_NE(cell, nullptr);
    cell->MoveWindow(0, 0, 400, 300);
    cell->AddViewStyle(2, TRUE);
    PageStockRecord block;
    block.m_nPageKind = 272;
    block.m_nParam = 320;
    // Only the market is set, without a stock code: a list is shown for a market and needs no
    // single stock.
    block.m_code.m_wMarket = 0x1101;
    cell->ChangeStock(&block, 1, 1, 0, 0);
    auto* report = dynamic_cast<CTableBaseWnd*>(cell->GetHostedReportWindow());
    ASSERT_NE(report, nullptr) << "no report window in the cell";
    // The first cast would also succeed for a class derived from CTableBaseWnd, so the detail
    // class is ruled out separately.
    EXPECT_EQ(dynamic_cast<CTableBaseWndDetail*>(report), nullptr);
    EXPECT_EQ(report->GetParent(), cell);
    ASSERT_NE(report->GetGrid(), nullptr);
    CRect inside;
    report->GetWindowRect(&inside);
    EXPECT_EQ(inside.Size(), CSize(400, 300)) << "the report fills the cell";
    // The handle is kept because ::IsWindow can be asked about it even after its window is gone,
    // which a pointer to the window object would not allow.
    const HWND first = report->m_hWnd;
    cell->ChangeStock(&block, 1, 1, 0, 0);
    EXPECT_EQ(cell->GetHostedReportWindow()->m_hWnd, first) << "the same window shows the list again";

    block.m_nPageKind = 97;
    cell->ChangeStock(&block, 1, 1, 0, 0);
    EXPECT_NE(dynamic_cast<CTableBaseWndDetail*>(cell->GetHostedReportWindow()), nullptr) << "a detail window";
    EXPECT_TRUE(::IsWindow(first)) << "the list's window is kept for the next list";
    EXPECT_FALSE(::IsWindowVisible(first)) << "and hidden under the detail window";
    block.m_nPageKind = 272;
    cell->ChangeStock(&block, 1, 1, 0, 0);
    EXPECT_EQ(cell->GetHostedReportWindow()->m_hWnd, first);
    EXPECT_TRUE(::IsWindowVisible(first));
}

TEST_F(SmallPagesTest, TheStockPoolIsASplitPage)
{
    EXPECT_TRUE(RUNTIME_CLASS(CViewSuperStock)->IsDerivedFrom(RUNTIME_CLASS(CViewNewSplit)));
    EXPECT_EQ(CRuntimeClass::FromName("CViewSuperStock"), RUNTIME_CLASS(CViewSuperStock));
}

// A pane that lists a quote request of its stock itself.
class ListingPane : public CQKDrawObj {
public:
    explicit ListingPane(const char* code) : m_code(code) {}
    // Writes a 28-byte packet: number 0x0201 low byte first, the serial, the market at offset 20
    // and the code at 22, which ends it exactly (22 + 6 = 28). The packet and its length go into
    // the two arrays, one entry each, so the return value can stay null.
    void* MakeRequest(CStockInfo**, BYTE serial, short* length, int, CPtrArray*, CPtrArray* packets,
                      CWordArray* lengths) override
    {
        uint8_t* packet = AllocRequestPacket(28);
        packet[0] = 0x01;
        packet[1] = 0x02;
        packet[2] = serial;
        packet[16] = 1;
        const uint16_t market = 0x1100;
        std::memcpy(packet + 20, &market, 2);
        // Exactly six bytes are copied, so the pane has to be made with a six-character code.
        std::memcpy(packet + 22, m_code.c_str(), 6);
        packets->Add(packet);
        lengths->Add(28);
        // The length pointer may be null; the length is in the array in either case.
        if (length)
            *length = 28;
        return nullptr;
    }
    void Draw(CDC*, const RECT*) override {}

private:
    std::string m_code;
};

class BlockCellTest : public SmallPagesTest {
protected:
    void SetUp() override
    {
        SmallPagesTest::SetUp();
        // The bytes are copied with their length, so zeros inside a packet are kept and the record
        // does not depend on the packet's memory.
        SetRequestPacketSender([this](const uint8_t* packet, int length, UINT, int) {
            sent.emplace_back(reinterpret_cast<const char*>(packet), static_cast<size_t>(length));
        });
    }
    // Looks for the code anywhere in a packet, so the test does not depend on the offset or on how
    // many stocks share one packet. This works because no code used here is part of another.
    bool SentCode(const char* code) const
    {
        return std::any_of(sent.begin(), sent.end(), [&](const std::string& b) { return b.find(code) != std::string::npos; });
    }
    std::vector<std::string> sent;
};

TEST_F(BlockCellTest, PartnersRequestsGoApartFromTheCellsOwn)
{
    // Made before the pages, so that timers started later wait for Advance and not for real time.
    tt::ManualTimerClock clock;
    Host host(600, 300);
    auto* cell = MakePage<CViewBlockPage>(host.get());
    ASSERT_NE(cell, nullptr);
    ListingPane own("1B0007");
    cell->SetCurrentPane(&own);
    std::vector<CViewZRMSmall*> partners;
    for (const char* code : {"600001", "600004"}) {
        auto* partner = MakePage<CViewZRMSmall>(host.get(), AFX_IDW_PANE_FIRST + static_cast<UINT>(partners.size()) + 1);
        ASSERT_NE(partner, nullptr);
        partner->ShowStock(FindStock(code, 0x1101, FIND_BY_CODE, FALSE));
        cell->AddPartner(partner);
        partners.push_back(partner);
    }

    EXPECT_EQ(cell->GatherLinkedRequests(41, 2), 2);
    // Gathering need not send at once. Without the 200 ms and the drained queue, the checks that a
    // code was not sent could pass merely because nothing had gone out yet.
    clock.Advance(200ms);
    tt::DrainMessages();
    EXPECT_TRUE(SentCode("1B0007")) << "reason 41: the cell's own request";
    EXPECT_FALSE(SentCode("600001"));

    // The first round's packets would otherwise still hold 1B0007 and fail the last check.
    sent.clear();
    EXPECT_EQ(cell->GatherLinkedRequests(13, 2), 2);
    clock.Advance(200ms);
    tt::DrainMessages();
    EXPECT_TRUE(SentCode("600001") && SentCode("600004")) << "reason 13: the partners' requests";
    EXPECT_FALSE(SentCode("1B0007"));
    // The pane is a local that is destroyed before the host, so the cell has to let go of it
    // first.
    cell->SetCurrentPane(nullptr);
}

TEST_F(BlockCellTest, OnlyWizardKeysLeaveTheCellForTheChartPage)
{
    auto* main = new CMDIFrameWnd;
    ASSERT_TRUE(ShowMainWindow(main, 800, 600));
    auto* chart = PageTemplate(RUNTIME_CLASS(RecordingPage));
    // The recording page stands in for the chart page under template id -1, so the key that
    // arrives there can be read back.
    auto* blocks = PageTemplate(RUNTIME_CLASS(CViewBlockPage));
    RegisterTemplateId(-1, chart);
    RegisterTemplateId(28791, blocks);
    CPageFrameBase* frame = OpenPageByTemplateId(28791, TRUE);
    ASSERT_NE(frame, nullptr);
    auto* cell = dynamic_cast<CViewBlockPage*>(frame->GetActiveView());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->HandleKeyDown(VK_DOWN, 1, 0), 0) << "a plain arrow does nothing in the cell";
    EXPECT_EQ(chart->GetFirstDocPosition(), nullptr);
    // The wizard mark travels in the argument that holds the repeat count for a plain key, as in
    // the call with VK_DOWN above.
    EXPECT_EQ(cell->HandleKeyDown(VK_RETURN, kWizardKeyEvent, 0), 1);
    tt::DrainMessages();
    ASSERT_NE(chart->GetFirstDocPosition(), nullptr) << "the technical-analysis page opened";
    auto* page = dynamic_cast<RecordingPage*>(GetActivePageFrame()->GetActiveView());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->keys, std::vector<UINT>{VK_RETURN});

    TakeDownPages(main, {chart, blocks});
}

}  // namespace
