// The user page of a page style for a stock and a command, and 技术分析 on
// a page: an A share asks for the user page (offering to save it when it is
// missing), a Shanghai index shows its K-lines with kind 36.

#include <gtest/gtest.h>

#include "tests/views/ViewsTestSupport.h"
#include "views/PageNames.h"

using namespace views_test;

namespace {

StockCode Code(uint16_t market, const char* code)
{
    StockCode c;
    c.Set(market, code);
    return c;
}

TEST(PageNamesTest, NamesByStyleMarketAndCommand)
{
    struct Case {
        uint32_t style;
        uint16_t market;  // 0: no stock
        int command;
        int result;
        const char* name;
    } cases[] = {
        {0, 0x1101, 30222, 1, "股票技术"},     {0, 0x1100, 30222, 0, ""},        {0, 0x2001, 30222, 1, "港股技术"},
        {0, 0x4501, 30222, 1, "股指期货技术"}, {0, 0x4401, 30222, 1, "黄金期货分时"}, {0, 0x8001, 30222, 1, "外汇技术"},
        {0, 0, 30222, 1, "期货技术"},          {0, 0x2003, 30223, 1, "股证实时"},  {0, 0x2301, 30223, 1, "港股指数"},
        {0, 0x1101, 30223, 1, "股票分时"},     {0, 0x1101, 26201, 1, "报价"},     {0, 0x1101, 30234, 0, ""},
        {4, 0x1101, 30222, 1, "技术分析图"},   {4, 0x4101, 30223, 1, "期货大利市"}, {2, 0x1101, 30222, 1, "股票技术页"},
        {2, 0x8001, 30223, 1, "外汇分时页"},   {1, 0x1101, 30223, 30112, ""},     {1, 0x1101, 30222, 0, ""},
        {6, 0x1101, 30222, 1, "技术分析图"},
    };
    for (const Case& c : cases) {
        const StockCode code = Code(c.market, "600000");
        CString name;
        EXPECT_EQ(views::PageNameForStock(c.market ? &code : nullptr, c.command, c.style, name), c.result)
            << "style " << c.style << " market " << std::hex << c.market << std::dec << " command " << c.command;
        EXPECT_EQ(name, c.name) << "style " << c.style << " market " << std::hex << c.market;
    }
}

// A page that keeps the pages it offers to save.
class OfferingPage : public CViewCutPage {
public:
    void OfferSavePageAs(const CString& name) override { offered.push_back(name.GetString()); }
    std::vector<std::string> offered;
};

TEST(PageOpeningTest, TechnicalAnalysisOfAShareAndOfAnIndex)
{
    EnsureGui();
    InstallMarket();
    Host host(400, 300);
    auto* page = MakePage<OfferingPage>(host.get());
    ASSERT_NE(page, nullptr);
    page->m_context.m_nPageKind = 96;
    page->m_context.m_nParam = 0x30;

    const StockCode share = Code(0x1101, "600000");
    EXPECT_EQ(page->ShowTechnicalAnalysis(&share), 0) << "a page outside a page frame opens nothing by name";
    EXPECT_EQ(page->offered, std::vector<std::string>{"股票技术"}) << "the missing user page is offered for saving";
    EXPECT_EQ(page->m_context.m_nPageKind, 96) << "unchanged";

    const StockCode index = Code(0x1100, "1A0001");
    EXPECT_EQ(page->ShowTechnicalAnalysis(&index), 1);
    EXPECT_EQ(page->offered.size(), 1u) << "an index has no user page";
    EXPECT_EQ(page->m_context.m_nPageKind, 36);
    EXPECT_EQ(page->m_context.m_nParam & 0xFF, 6);
    EXPECT_EQ(static_cast<uint32_t>(page->m_context.m_nParam) >> 16, 3u);
    EXPECT_EQ(page->m_context.m_code.GetCode(), "1A0001");
}

}  // namespace
