// The detail and analysis report hosts: the kinds and captions of their
// reports, the keys that switch between detail tables, and what their
// strips show.

#include <gtest/gtest.h>

#include <memory>

#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/testing/Window.h"
#include "tests/pages/PagesTestSupport.h"
#include "grid/detail/GridTrendDetail.h"
#include "pages/PageFrameBase.h"
#include "pages/TableBaseWndDetail.h"
#include "pages/TableBaseWndReportAnalysis.h"

namespace tt = tidemark::testing;

namespace {

constexpr uint16_t kShanghaiIndex = 0x1110;  // class 0x1000, market bits set, low nibble 0
// The low nibble is 1 here and 0 in kShanghaiIndex. The kind cases expect trade lists 97 and 98
// for this market, and 102 and 103 for the index one.
constexpr uint16_t kShanghaiA = 0x1101;

// A request of the given kind on the market must come out of NormalizeDetailKind as normal, and
// caption belongs to that resulting kind. The name becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct KindCase {
    const char* name;
    uint16_t market;
    int32_t kind;
    int32_t normal;
    const char* caption;
};

class DetailKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(DetailKindTest, NormalFormAndCaption)
{
    // The caption is looked up from the kind after normalising, so each case checks both steps in
    // a chain: 97 on kShanghaiIndex turns into 102, and 102 is then captioned 大盘一分钟成交明细.
    const KindCase& c = GetParam();
    ReportRequestParam request;
    request.stock.m_wMarket = c.market;
    request.kind = c.kind;
    NormalizeDetailKind(request);
    EXPECT_EQ(request.kind, c.normal);
    EXPECT_STREQ(DetailKindCaption(request.kind).GetString(), c.caption);
}

// The cases pair 97 with 102 and 98 with 103: an index turns the first of each pair into the
// second, a stock does the reverse. Kinds 101, 104 and 144 come back as they went in. Kind 36,
// which is no detail table, becomes the trade list of its market, 102 for an index and 97 for a
// stock.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DetailKindTest,
    ::testing::Values(KindCase{"indexTradeDetail", kShanghaiIndex, 97, 102, "大盘一分钟成交明细"},
                      KindCase{"indexPriceTable", kShanghaiIndex, 98, 103, "大盘五分钟成交明细"},
                      KindCase{"indexDayDetailStays", kShanghaiIndex, 101, 101, "日线成交明细"},
                      KindCase{"indexOutsideKinds", 0x120E, 36, 102, "大盘一分钟成交明细"},
                      KindCase{"stockTradeDetail", kShanghaiA, 97, 97, "成交明细"},
                      KindCase{"stockIndexMinutes", kShanghaiA, 102, 97, "成交明细"},
                      KindCase{"stockIndexFiveMinutes", kShanghaiA, 103, 98, "分价表"},
                      KindCase{"stockOrders", kShanghaiA, 104, 104, "买卖盘明细"},
                      KindCase{"stockOutside", kShanghaiA, 36, 97, "成交明细"},
                      KindCase{"hotBlocksStay", kShanghaiA, 144, 144, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The key is a virtual key code: 112 is F1, 113 is F2 and 13 is Enter. The result is the kind the
// request must hold after the key.
struct KeyCase {
    const char* name;
    uint16_t market;
    int32_t kind;
    UINT key;
    int32_t result;
};

class DetailKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DetailKeyTest, KeyChoosesTheTable)
{
    const KeyCase& c = GetParam();
    ReportRequestParam request;
    request.stock.m_wMarket = c.market;
    request.kind = c.kind;
    // The call reports success for a key that chooses no table as well, since the kind is still
    // normalised. Only kind 144 is refused, and the next check shows that its request is left as
    // it was.
    EXPECT_EQ(SetDetailKindForKey(&request, c.key), c.kind != 144);
    EXPECT_EQ(request.kind, c.result);
}

// F2 gives 98 on a stock and 103 on an index. What F1 gives depends on where it is pressed: from
// kind 36 it leads to the day detail 101, from the price table 98 on an index to the minute list
// 102. Enter only normalises, so 103 on a stock becomes 98.
INSTANTIATE_TEST_SUITE_P(Keys, DetailKeyTest,
                         ::testing::Values(KeyCase{"chartF1", kShanghaiA, 36, 112, 101},
                                           KeyCase{"chartF2Index", kShanghaiIndex, 36, 113, 103},
                                           KeyCase{"detailF1Index", kShanghaiIndex, 98, 112, 102},
                                           KeyCase{"detailF2Stock", kShanghaiA, 97, 113, 98},
                                           KeyCase{"otherKeyNormalises", kShanghaiA, 103, 13, 98},
                                           KeyCase{"hotBlocksUntouched", kShanghaiA, 144, 112, 144}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DetailHostMenus, RightClickOffersTheOtherTableOfTheStock)
{
    // The key is what the menu entry stands for, with the same codes the key cases use: 113 for
    // the price or five-minute table, 112 for the trade or one-minute list.
    struct Case {
        int32_t kind;
        uint16_t market;
        const char* caption;
        UINT key;
    };
    // Kind 101 has a counterpart on both markets and offers the F2 table: 大盘五分钟成交明细 for an index,
    // 分价表 for a stock.
    const Case cases[] = {{97, kShanghaiA, "分价表", 113},          {98, kShanghaiA, "成交明细", 112},
                          {101, kShanghaiIndex, "大盘五分钟成交明细", 113}, {101, kShanghaiA, "分价表", 113},
                          {103, kShanghaiIndex, "大盘一分钟成交明细", 112}};
    for (const Case& c : cases) {
        ReportRequestParam request;
        request.kind = c.kind;
        request.stock.m_wMarket = c.market;
        CString caption;
        UINT key = 0;
        ASSERT_TRUE(CTableBaseWndDetail::OtherViewOf(request, &caption, &key)) << c.kind;
        EXPECT_STREQ(caption.GetString(), c.caption);
        EXPECT_EQ(key, c.key);
    }
    // The order list 104 has no other view. The call returns false, so a caller must look at the
    // result before using the caption and key.
    ReportRequestParam orders;
    orders.kind = 104;
    CString caption;
    UINT key = 0;
    EXPECT_FALSE(CTableBaseWndDetail::OtherViewOf(orders, &caption, &key));
}

TEST(AnalysisCaptions, ByKindAndPeriodAnalysis)
{
    // The second argument decides the caption of kind 136: 30124 gives the turnover ranking, while
    // 1 gives the general 阶段排序. An unknown kind such as 200 yields an empty string.
    EXPECT_STREQ(AnalysisReportCaption(134, 0).GetString(), "指标排列分析");
    EXPECT_STREQ(AnalysisReportCaption(136, 30124).GetString(), "区间分析-换手率排名");
    EXPECT_STREQ(AnalysisReportCaption(136, 1).GetString(), "阶段排序");
    EXPECT_STREQ(AnalysisReportCaption(137, 0).GetString(), "条件选股结果");
    EXPECT_STREQ(AnalysisReportCaption(200, 0).GetString(), "");
}

class HostWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pages_test::EnsureGui();
        ASSERT_TRUE(m_holder.CreateEx(0, nullptr, "holder", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr));
    }
    void TearDown() override
    {
        // A test may stop before it has made a host or the host's window, so both are checked. The
        // host's window goes before its object, and before the holder, whose destruction would
        // take the child window with it.
        if (m_host && ::IsWindow(m_host->m_hWnd))
            m_host->DestroyWindow();
        m_host.reset();
        m_holder.DestroyWindow();
        ::WritePrivateProfileStringA("报表TAB对应的抬头", nullptr, nullptr, GetProgramProfilePath());
        tt::DrainMessages();
    }
    CWnd m_holder;
    std::unique_ptr<CTableBaseWnd> m_host;
};

TEST_F(HostWindowsTest, DetailHostHasNoStripAndNamesItsReport)
{
    // m_host owns the object. The typed pointer is kept beside it because ShowDetail is called
    // through the derived class.
    auto* detail = new CTableBaseWndDetail;
    m_host.reset(detail);
    ASSERT_TRUE(m_host->Create(nullptr, CRect(0, 0, 500, 300), &m_holder, 101));
    ReportRequestParam request;
    request.kind = 97;
    request.stock.m_wMarket = kShanghaiIndex;
    EXPECT_EQ(detail->ShowDetail(&request, 0, 0, 0, 1), 1);
    // A missing request is refused with 0. The title is read only after this call, so it also
    // shows that the refusal leaves the caption of the report before it: kind 97 on an index,
    // captioned as 102.
    EXPECT_EQ(detail->ShowDetail(nullptr, 0, 0, 0, 1), 0);
    CString title;
    m_host->GetWindowText(title);
    EXPECT_STREQ(title.GetString(), "大盘一分钟成交明细");
    CRect strip;
    m_host->GetTabStrip().GetWindowRect(&strip);
    EXPECT_EQ(strip.Height(), 0) << "no tab strip";
    EXPECT_EQ(m_host->GetGrid(), nullptr) << "the detail tables come with the report library";
}

TEST_F(HostWindowsTest, AnalysisReportsDropTheMarketShortcuts)
{
    m_host = std::make_unique<CTableBaseWndReportAnalysis>();
    ASSERT_TRUE(m_host->Create(nullptr, CRect(0, 0, 500, 300), &m_holder, 101));
    CPymCoolTab& strip = m_host->GetTabStrip();
    ASSERT_EQ(strip.GetFixedItemCount(), 3);
    EXPECT_STREQ(strip.GetFixedItem(0)->text.GetString(), "沪深");
    EXPECT_STREQ(strip.GetFixedItem(1)->text.GetString(), "板块");
    EXPECT_STREQ(strip.GetFixedItem(2)->text.GetString(), "自定");

    ReportRequestParam request;
    request.kind = 135;
    // Before a report the strip carries three market shortcuts. Showing kind 135 removes them and
    // leaves one ordinary tab with the report's caption.
    m_host->ShowReport(&request, nullptr, 0);
    EXPECT_EQ(strip.GetFixedItemCount(), 0);
    ASSERT_EQ(strip.GetItemCount(), 1);
    EXPECT_STREQ(strip.GetItemText(0).GetString(), "强弱报表分析");
}

// A page frame of a given page template, split group and kind.
class PanelPageFrame : public CPageFrameBase {
public:
    // The group goes into the inherited page information, while the template id and the multi-view
    // answer reach the host through the two overrides below.
    PanelPageFrame(int templateId, int group, bool multiView) : m_templateId(templateId), m_multiView(multiView)
    {
        m_pageInfo.m_nGroup = group;
    }
    int GetPageTemplateId() const override { return m_templateId; }
    BOOL IsMultiViewFrame() const override { return m_multiView; }

private:
    int m_templateId;
    BOOL m_multiView;
};

struct PanelCase {
    const char* name;
    int templateId;  // 0: the host stands in no page frame
    int group;
    bool multiView;
    int panels;
};

class DetailPanelsTest : public ::testing::TestWithParam<PanelCase> {};

// The trade list of a stock keeps its two panels side by side unless it
// stands in a narrow cell of a split or multi-view page.
TEST_P(DetailPanelsTest, TheTradeListChoosesItsPanelsByItsPageFrame)
{
    const PanelCase& c = GetParam();
    pages_test::EnsureGui();
    // The address of a runtime class is not null, so this holds by itself. What it adds is a
    // reference to the grid class from this test.
    ASSERT_NE(RUNTIME_CLASS(CGridTrendDetail), nullptr);
    pages_test::MainFrameScope main(900, 600);
    CWnd holder;
    CWnd* parent = &holder;
    if (c.templateId != 0) {
        // The frame is not deleted here: a frame window frees itself when its window is destroyed.
        // The holder, in contrast, is a local object.
        auto* frame = new PanelPageFrame(c.templateId, c.group, c.multiView);
        ASSERT_TRUE(frame->Create(nullptr, "page", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                                  main.get()));
        parent = frame;
    } else {
        ASSERT_TRUE(holder.CreateEx(0, nullptr, "holder", WS_POPUP | WS_VISIBLE, 0, 0, 800, 400, nullptr, nullptr));
    }
    CTableBaseWndDetail host;
    ASSERT_TRUE(host.Create(nullptr, CRect(0, 0, 800, 400), parent, 101));
    ReportRequestParam request;
    request.kind = 97;
    request.stock.m_wMarket = kShanghaiA;
    host.ShowReport(&request, nullptr, 0);
    ASSERT_NE(host.GetGrid(), nullptr);
    EXPECT_EQ(host.GetGrid()->GetPanelCount(), c.panels);
    // The host is a local object inside the parent's window, so its own window is closed first,
    // while the object still exists.
    host.DestroyWindow();
    if (c.templateId != 0)
        parent->DestroyWindow();
    else
        holder.DestroyWindow();
    tt::DrainMessages();
}

// A split page 26043 keeps two panels with 5 cells, but has one with 0 or 21. Being multi-view
// does not decide alone: 28497 gives one panel, while 30066 and -1 give two. Without a page frame
// there is one.
INSTANTIATE_TEST_SUITE_P(
    Frames, DetailPanelsTest,
    ::testing::Values(PanelCase{"noPageFrame", 0, 0, false, 1}, PanelCase{"detailPage", 26013, 0, false, 2},
                      PanelCase{"splitPageOfFiveCells", 26043, 5, false, 2},
                      PanelCase{"splitPageWithoutCells", 26043, 0, false, 1},
                      PanelCase{"splitPageOfTooManyCells", 26043, 21, false, 1},
                      PanelCase{"multiViewPage", 28497, 0, true, 1},
                      PanelCase{"multiChartPage", 30066, 0, true, 2},
                      PanelCase{"technicalPage", -1, 0, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
