// The multi-chart page in a page frame: four cells over a list of ten
// stocks paged together (PgDn from start 8 gives start 2), one stock in
// eight periods, and the day each cell of a multi-day page shows. The
// paged grid is grabbed for a person to look at.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/testing/Window.h"
#include "tests/support/Pictures.h"
#include "tests/views/ViewsTestSupport.h"
#include "ui/pages/PageFrameBase.h"
#include "ui/pages/QKDoc.h"
#include "ui/pages/QKMultiDocTemplate.h"
#include "views/ViewMulti.h"

using namespace views_test;
namespace tt = tidemark::testing;

namespace {

constexpr int kTemplate = 30066;

// One colour per stock of the list, by the last digit of its code.
constexpr std::array<COLORREF, 10> kStockColours{
    RGB(200, 40, 40),  RGB(40, 160, 40),  RGB(40, 40, 200),  RGB(200, 160, 40), RGB(160, 40, 200),
    RGB(40, 180, 180), RGB(120, 120, 40), RGB(220, 100, 160), RGB(90, 60, 30),   RGB(30, 90, 60),
};

COLORREF ColourOf(const CString& code)
{
    return code.IsEmpty() ? RGB(0, 0, 0) : kStockColours[(code[code.GetLength() - 1] - '0') % 10];
}

// Stands in for a chart pane: fills its rectangle in its stock's colour.
class StockPane : public CQKDrawObj {
public:
    StockPane(CQKView* view, CStockInfo* stock)
    {
        if (stock)
            m_code = stock->m_code.GetCode();
        SetView(view);
    }
    void Draw(CDC* dc, const RECT* rect) override
    {
        CBrush brush(ColourOf(m_code));
        dc->FillRect(rect, &brush);
    }
    int OnKeyDown(UINT, UINT, UINT) override { return 0; }

private:
    CString m_code;
};

void InstallTenStocks()
{
    FreeAllMarkets();
    auto* market = new CMarketData(0x1100);
    market->m_nTradeDate = 20240506;
    CPtrArray* array = market->AllocMarketStocks(10);
    for (int i = 0; i < 10; ++i) {
        auto* stock = static_cast<CStockInfo*>(array->GetAt(i));
        CString code, name;
        code.Format("%06d", 600000 + i);
        name.Format("股票%d", i);
        stock->m_code.Set(0x1101, code);
        stock->SetName(name);
        market->AddStockKeys(code, name, "", i);
    }
    market->m_nSubMarkets = 2;
    market->m_subMarkets[1].m_wType = 0x1101;
    market->m_subMarkets[1].m_nStockCount = 10;
    AddMarket(market);
}

PageStockRecord BlockOf(const char* code, int kind = 96, int param = 48)
{
    PageStockRecord block;
    block.m_nPageKind = kind;
    block.m_nParam = param;
    block.m_code.Set(0x1101, code);
    return block;
}

std::vector<std::string> CellCodes(const CViewMulti* page)
{
    std::vector<std::string> codes;
    for (int i = 0; i < page->GetCellCount(); ++i)
        codes.emplace_back(page->GetCell(i)->m_context.m_code.GetCode().GetString());
    return codes;
}

class MultiChartPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        GetPublicData()->InitDefaults();
        InstallTenStocks();
        for (PaneClass cls : {PaneClass::Trend, PaneClass::TechAnalysis})
            RegisterPaneCreator(cls, [](const PaneCreateArgs& args) -> CQKDrawObj* {
                return new StockPane(args.view, args.stock);
            });
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Tidemark", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600)));
        AfxGetApp()->m_pMainWnd = main;
        CPageFrameBase::SetProgramClosing(FALSE);
        multi = new CQKMultiDocTemplate(129, RUNTIME_CLASS(CQKDoc), RUNTIME_CLASS(CPageFrameBase),
                                        RUNTIME_CLASS(CViewMulti));
        RegisterTemplateId(kTemplate, multi);
    }
    void TearDown() override
    {
        CPageFrameBase::SetProgramClosing(TRUE);
        CPageFrameBase::CloseAllFrames();
        CPageFrameBase::SetProgramClosing(FALSE);
        Pump();
        ClearTemplateIds();
        delete multi;
        if (::IsWindow(main->m_hWnd))
            main->DestroyWindow();
        AfxGetApp()->m_pMainWnd = nullptr;
        Pump();
        RegisterPaneCreator(PaneClass::TechAnalysis, nullptr);
        RegisterPaneCreator(PaneClass::Trend, nullptr);
    }
    CViewMulti* Open(int mode)
    {
        CPageFrameBase* frame = OpenPageByTemplateId(kTemplate, TRUE);
        if (!frame)
            return nullptr;
        frame->MDIMaximize();
        tt::DrainMessages();
        auto* page = dynamic_cast<CViewMulti*>(frame->GetActiveView());
        if (page)
            page->SetMultiMode(mode);
        return page;
    }
    tt::PixelGrid Grab(CWnd* window, const char* name)
    {
        tt::DrainMessages();
        window->UpdateWindow();
        tt::SaveWindowPng(main->m_hWnd, testing_support::PicturePath(name));
        return tt::GrabWindow(window->m_hWnd, true);
    }

    CMDIFrameWnd* main = nullptr;
    CQKMultiDocTemplate* multi = nullptr;
};

TEST_F(MultiChartPageTest, FourCellsPageThroughTenStocksTogether)
{
    CViewMulti* page = Open(kMultiStock);
    ASSERT_NE(page, nullptr) << "the template makes a CViewMulti";
    const PageStockRecord block = BlockOf("600008");
    ASSERT_EQ(page->Build(&block, ""), 4);
    EXPECT_EQ(page->GetGridSize(), (MultiGridSize{2, 2}));
    EXPECT_EQ(page->GetStockList().size(), 10u);
    EXPECT_EQ(page->GetStartIndex(), 8) << "the stock the page was opened on comes first";
    EXPECT_EQ(page->GetFirstStock().GetCode(), "600008");
    EXPECT_EQ(CellCodes(page), (std::vector<std::string>{"600008", "600009", "600000", "600001"}));
    EXPECT_STREQ(page->GetPageTitleText().GetString(), "多股票组合");

    // PgDn in a cell moves every cell: start (8 + 4) mod 10.
    ASSERT_EQ(page->GetCell(3)->HandleKeyDown(VK_NEXT, 1, 0), 1);
    EXPECT_EQ(page->GetStartIndex(), 2);
    EXPECT_EQ(CellCodes(page), (std::vector<std::string>{"600002", "600003", "600004", "600005"}));

    tt::PixelGrid grab = Grab(page, "multi-chart-four-cells.png");
    CRect client;
    page->GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    const std::array<CPoint, 4> centres{CPoint(w / 4, h / 4), CPoint(3 * w / 4, h / 4), CPoint(w / 4, 3 * h / 4),
                                        CPoint(3 * w / 4, 3 * h / 4)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(grab.at(centres[i].x, centres[i].y), kStockColours[2 + i]) << "cell " << i;

    ASSERT_EQ(page->GetCell(0)->HandleKeyDown(VK_PRIOR, 1, 0), 1);
    EXPECT_EQ(page->GetStartIndex(), 8);
    page->GetCell(0)->HandleKeyDown(VK_END, 1, 0);
    EXPECT_EQ(CellCodes(page), (std::vector<std::string>{"600006", "600007", "600008", "600009"}));
    EXPECT_EQ(page->GetStartIndex(), 8) << "End shows the last stocks but keeps the start";
}

TEST_F(MultiChartPageTest, AShortListRepeatsAndDoesNotPage)
{
    CViewMulti* page = Open(kMultiStock);
    ASSERT_NE(page, nullptr);
    std::vector<CStockInfo*> three;
    for (const char* code : {"600000", "600001", "600002"})
        three.push_back(FindStock(code, 0x1101, FIND_BY_CODE, FALSE));
    ASSERT_NE(three.back(), nullptr);
    const PageStockRecord block = BlockOf("600000");
    ASSERT_EQ(page->Build(&block, "2*2", three), 3);
    EXPECT_EQ(CellCodes(page), (std::vector<std::string>{"600000", "600001", "600002", "600000"}));
    page->GetCell(0)->HandleKeyDown(VK_NEXT, 1, 0);
    EXPECT_EQ(page->GetStartIndex(), 0) << "the list fits the cells";
}

TEST_F(MultiChartPageTest, OneStockInEightPeriods)
{
    CViewMulti* page = Open(kMultiPeriod);
    ASSERT_NE(page, nullptr);
    const PageStockRecord block = BlockOf("600003");
    ASSERT_EQ(page->Build(&block, "1*1"), 8);
    EXPECT_EQ(page->GetGridSize(), (MultiGridSize{2, 4})) << "the option text is not read";
    EXPECT_EQ(page->GetCell(0)->m_context.m_nPageKind, 96) << "the minute trend first";
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(page->GetCell(i)->m_context.m_nPageKind, 105) << "cell " << i;
        EXPECT_EQ(page->GetCell(i)->m_context.m_nParam & 0xFF, i + 1) << "5分钟 to 月线";
    }
    EXPECT_EQ(CellCodes(page), std::vector<std::string>(8, "600003"));
}

TEST_F(MultiChartPageTest, MultiDayCellsEndWithToday)
{
    CViewMulti* page = Open(kMultiDayTrend);
    ASSERT_NE(page, nullptr);
    const PageStockRecord block = BlockOf("600001");
    ASSERT_EQ(page->Build(&block, "2*3"), 6);
    std::vector<int> offsets;
    for (int i = 0; i < page->GetCellCount(); ++i)
        offsets.push_back(page->GetCell(i)->GetDayOffset());
    EXPECT_EQ(offsets, (std::vector<int>{-5, -4, -3, -2, -1, 0}));
}

}  // namespace
