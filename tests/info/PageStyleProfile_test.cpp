/*
 * Writes style settings through a CPageStyleProfile and loads them back into a PageStyleRecord.
 * The current style's name is looked up first, then the section of that name gives the page, index
 * bar and stock. LoadPageStyle fills in defaults for a missing section, while LoadCurrentPageStyle
 * changes nothing when no current style is set.
 */
#include "info/PageStyleProfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/info/InfoTestApp.h"
#include "tests/support/TempDir.h"

namespace {

// A style file of its own, with the styles the cases need.
class PageStyleProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object is made before any profile object.
        info_test::App();
        path = (dir.path() / "windowstyle.ini").string();
    }
    CPageStyleProfile& Profile()
    {
        // Made on first use because path is not set until SetUp has run.
        if (!profile)
            profile = std::make_unique<CPageStyleProfile>(path.c_str());
        return *profile;
    }

    // Declared first so that it is destroyed last, after the profile that works on a file in it.
    testing_support::TempDir dir;
    std::string path;
    std::unique_ptr<CPageStyleProfile> profile;
};

TEST_F(PageStyleProfileTest, AStylesStartPageStockAndIndexBar)
{
    StockCode stock;
    stock.Set(0x1101, "600000");
    Profile().WriteProfileString("页面风格", "当前风格", "看盘");
    Profile().WriteProfileString("页面风格", "配色模板", "黑底");
    Profile().WriteProfileString("看盘", "默认页面", "我的看盘");
    Profile().WriteProfileInt("看盘", "指数条", 0x1200);
    Profile().WriteProfileBinary("看盘", "默认股票", &stock, sizeof stock);

    PageStyleRecord record;
    ASSERT_EQ(Profile().LoadCurrentPageStyle(&record), 1);
    EXPECT_EQ(record.m_strStyleName, "看盘");
    EXPECT_EQ(record.m_strColorTemplate, "黑底");
    EXPECT_EQ(record.m_strDefaultPage, "我的看盘");
    EXPECT_EQ(record.m_wIndexBarMarket, 0x1200);
    EXPECT_TRUE(record.m_defaultStock == stock);
}

TEST_F(PageStyleProfileTest, AMissingSectionGivesTheQuoteBoardAndABadStockLeavesTheRecords)
{
    // One block is too short for a StockCode and one too long; neither may be taken over in part.
    const uint8_t shortStock[6] = {1, 0x11, '6', '0', '0', '0'};
    const uint8_t longStock[10] = {1, 0x11, '6', '0', '0', '0', '0', '0', '0', '0'};
    Profile().WriteProfileBinary("短代码", "默认股票", shortStock, sizeof shortStock);
    Profile().WriteProfileBinary("长代码", "默认股票", longStock, sizeof longStock);
    StockCode kept;
    kept.Set(0x1201, "000001");
    for (const char* style : {"没有这节", "短代码", "长代码"}) {
        PageStyleRecord record;
        record.m_defaultStock = kept;
        ASSERT_EQ(Profile().LoadPageStyle(style, &record), 1) << style;
        EXPECT_EQ(record.m_strDefaultPage, "动态显示牌") << style;
        EXPECT_EQ(record.m_wIndexBarMarket, 0x1000) << style;
        EXPECT_TRUE(record.m_defaultStock == kept) << style << ": the stock stays as it was";
    }
    PageStyleRecord untouched;
    untouched.m_strDefaultPage = "原样";
    EXPECT_EQ(Profile().LoadCurrentPageStyle(&untouched), 0) << "no current style";
    EXPECT_EQ(untouched.m_strDefaultPage, "原样");
}

}  // namespace
