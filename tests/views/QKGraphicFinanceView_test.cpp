// The financial chart page as a window: its request for the stock, an
// answer reduced to one report per year and drawn as bars under the caption
// with the stock's name and code, answers of another serial or type left
// alone, and the scrolling of the charts by key and wheel.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/FinanceFigure.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/views/ViewsTestSupport.h"
#include "pages/PageFrameBase.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"
#include "views/QKGraphicFinanceView.h"

using namespace views_test;
namespace tt = tidemark::testing;

namespace {

// An answer of the reports, each with item 1 (应收款) = 1000 x (i + 1)
// and item 22 (主营收入) = 5000.
std::vector<uint8_t> Answer(uint8_t serial, uint16_t type, const std::vector<int32_t>& dates)
{
    // A header of 20 bytes is followed by 160 bytes for each report, so three dates make 500
    // bytes. The vector starts zeroed, which leaves the items not set below at 0.
    std::vector<uint8_t> packet(20 + 160 * dates.size());
    // The header has the type at offset 0, the serial at 2 and the number of reports at 16. Fields
    // are copied with memcpy because the byte buffer promises no alignment.
    std::memcpy(packet.data(), &type, 2);
    packet[2] = serial;
    const auto count = static_cast<uint16_t>(dates.size());
    std::memcpy(&packet[16], &count, 2);
    for (size_t i = 0; i < dates.size(); ++i) {
        uint8_t* record = &packet[20 + 160 * i];
        std::memcpy(record, &dates[i], 4);
        const float receivable = 1000.0f * static_cast<float>(i + 1);
        const float income = 5000.0f;
        std::memcpy(record + 4, &receivable, 4);
        // A record starts with its date, and item n follows at 4 + 4 x (n - 1). Item 1 is
        // therefore at 4 and item 22 at 88.
        std::memcpy(record + 4 + 4 * 21, &income, 4);
    }
    return packet;
}

class FinanceViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        InstallMarket();
    }
    // Creates the page and gives it a stock through ChangeStock, as a user's selection would.
    // Returns null if the page could not be made, so callers check the result first.
    CQKGraphicFinanceView* Show(Host& host)
    {
        auto* page = MakePage<CQKGraphicFinanceView>(host.get());
        if (!page)
            return nullptr;
        PageStockRecord block;
        block.m_code.Set(0x1101, "600000");
        page->ChangeStock(&block, 1, 1, 0, 0);
        return page;
    }
};

TEST_F(FinanceViewTest, RequestsTheStocksReportsAndDrawsOneBarPerYear)
{
    Host host(640, 480);
    CQKGraphicFinanceView* page = Show(host);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPageTitleText(), "财务图示");
    EXPECT_EQ(page->m_context.m_nPageKind, 117);

    FinanceRequest request;
    // The serial is supplied by the caller and comes back unchanged in the request, together with
    // the stock written twice.
    ASSERT_TRUE(page->BuildRequest(7, &request));
    EXPECT_EQ(request.type, 0x0802);
    EXPECT_EQ(request.serial, 7);
    EXPECT_EQ(request.count, 1);
    EXPECT_EQ(request.stock.GetCode(), "600000");
    EXPECT_TRUE(request.stockAgain == request.stock);

    // An answer is accepted only under the page's present serial, so it is read here and not
    // assumed.
    const uint8_t serial = page->GetRequestSerial();
    const std::vector<uint8_t> answer = Answer(serial, 0x0802, {20030630, 20031231, 20040630});
    ASSERT_EQ(page->ProcessFinanceAnswer(answer.data(), answer.size()), 1);
    ASSERT_EQ(page->GetRecords().size(), 2u) << "2003 (its December report) and 2004";
    // Two of the three dates fall in 2003, and the later one is kept for that year.
    EXPECT_EQ(page->GetRecords()[0].date, 20031231);
    CQKGraphicFinanceFigure* first = page->GetFigure(0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->Bars().size(), 2u);
    // The December report is the second in the packet, so its item 1 is 1000 x 2 = 2000. The June
    // report would have given 1000.
    EXPECT_FLOAT_EQ(static_cast<float>(first->Bars()[0].value), 2000.0f) << "应收款 of 2003-12-31";
    EXPECT_NE(first->Title().Find("应收款"), -1) << first->Title().GetString();
    // The second chart shows item 22 of the record, so the order of the charts is not the order of
    // the items in the packet.
    EXPECT_NE(page->GetFigure(1)->Title().Find("主营收入"), -1);

    tt::DrainMessages();
    page->UpdateWindow();
    tt::SaveWindowPng(host.get()->m_hWnd, testing_support::PicturePath("finance-chart.png"));
    const tt::PixelGrid grab = tt::GrabWindow(page->m_hWnd, true);
    // Counts pixels of the text colour against a low limit, so the check does not depend on the
    // exact shapes of the font.
    EXPECT_GT(grab.Count(0xC0C000), 20) << "the stock's name in the caption";
    EXPECT_GT(grab.Count(0x00C0C0), 20) << "its code";

    // The cast lets serial 255 become 0, which still differs from the page's serial.
    const std::vector<uint8_t> other = Answer(static_cast<uint8_t>(serial + 1), 0x0802, {20050630});
    EXPECT_EQ(page->ProcessFinanceAnswer(other.data(), other.size()), 0) << "another serial";
    // The serial is the right one here, so the type alone causes the refusal.
    const std::vector<uint8_t> wrongType = Answer(serial, 0x0801, {20050630});
    EXPECT_EQ(page->ProcessFinanceAnswer(wrongType.data(), wrongType.size()), 0) << "another type";
    // Neither refused packet replaced the two reports already held.
    EXPECT_EQ(page->GetRecords().size(), 2u);
}

TEST_F(FinanceViewTest, KeysAndTheWheelScrollTheCharts)
{
    Host host(640, 480);
    CQKGraphicFinanceView* page = Show(host);
    ASSERT_NE(page, nullptr);
    page->HandleKeyDown(VK_END, 1, 0);
    // GetFirstItem counts from zero, so 16 means that the seventeenth item comes first.
    EXPECT_EQ(page->GetFirstItem(), 16) << "the last row: items 17-19";
    EXPECT_NE(page->GetFigure(2)->Title().Find("长期负债"), -1) << page->GetFigure(2)->Title().GetString();
    page->HandleKeyDown(VK_HOME, 1, 0);
    EXPECT_EQ(page->GetFirstItem(), 0);
    page->HandleKeyDown(VK_NEXT, 1, 0);
    // Page Down moves on by three charts, and the wheel notch below takes the same three back.
    EXPECT_EQ(page->GetFirstItem(), 3);
    // The wheel distance is in the high word of the parameter; a positive value means the wheel
    // was turned forward.
    page->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    tt::DrainMessages();
    EXPECT_EQ(page->GetFirstItem(), 0) << "a notch forward pages up";
}

}  // namespace

namespace {

class FinanceChartCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        InstallMarket();
        main = new CMDIFrameWnd;
        ASSERT_TRUE(ShowMainWindow(main, 900, 640));
        chart = PageTemplate(RUNTIME_CLASS(CViewCutPage));
        finance = PageTemplate(RUNTIME_CLASS(CQKGraphicFinanceView));
        // The templates are registered under ids because the command finds its target page that
        // way: the test opens the chart page itself but never the financial one.
        RegisterTemplateId(-1, chart);
        RegisterTemplateId(30859, finance);
    }
    void TearDown() override
    {
        TakeDownPages(main, {chart, finance});
    }

    // These start as null because TearDown also runs when the ASSERT in SetUp stops it before the
    // templates are made.
    CMDIFrameWnd* main = nullptr;
    CQKMultiDocTemplate* chart = nullptr;
    CQKMultiDocTemplate* finance = nullptr;
};

TEST_F(FinanceChartCommandTest, ShowsTheChartPagesStockInTheFinancialChartPage)
{
    CPageFrameBase* frame = OpenPageByTemplateId(-1, TRUE);
    ASSERT_NE(frame, nullptr);
    auto* page = dynamic_cast<CViewCutPage*>(frame->GetActiveView());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ShowFinanceChart(), 0) << "a page without a stock shows nothing";
    // The template has no document, so the refused command did not open an empty page either.
    EXPECT_EQ(finance->GetFirstDocPosition(), nullptr);

    PageStockRecord block;
    block.m_nPageKind = 105;
    block.m_code.Set(0x1101, "600000");
    // The stock goes in through ChangeStock, after which the same command succeeds on the same
    // page.
    page->ChangeStock(&block, 1, 1, 0, 0);
    ASSERT_EQ(page->ShowFinanceChart(), 1);
    tt::DrainMessages();
    // Asked from the program and not taken from the frame opened above, because the financial
    // chart has a frame of its own that must now be the active one.
    CPageFrameBase* shown = GetActivePageFrame();
    ASSERT_NE(shown, nullptr);
    auto* view = dynamic_cast<CQKGraphicFinanceView*>(shown->GetActiveView());
    ASSERT_NE(view, nullptr) << "the financial chart page is in front";
    EXPECT_EQ(view->m_context.m_code.GetCode(), "600000");
    shown->MDIMaximize();
    tt::DrainMessages();
    view->UpdateWindow();
    tt::SaveWindowPng(main->m_hWnd, testing_support::PicturePath("finance-chart-page.png"));
    const tt::PixelGrid grab = tt::GrabWindow(view->m_hWnd, true);
    EXPECT_GT(grab.Count(0xC0C000), 20) << "浦发银行 in the caption";
}

}  // namespace
