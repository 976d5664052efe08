/*
 * Checks how former stock names in an ini file become entries of a separate market. A test writes
 * the file, LoadFormerNames reads it, and each name of a known code turns into a copy of that
 * stock under the old name. An unchanged file is skipped unless the load is forced. The market
 * table and the file are shared by the tests, so both are set up before and cleared after each
 * one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/FolderTable.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "draw/base/FormerNames.h"
#include "platform/base/PathMap.h"
#include "tests/draw/base/MarketFixture.h"

namespace {

class FormerNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stocks have to be in the table before FindStock can return one; the names loaded
        // later are matched to these two codes.
        draw_test::InstallShanghai({{0x1101, "600000"}, {0x1101, "600036"}});
        CreateSpecialMarkets();
        stock = FindStock("600000", 0, FIND_BY_CODE, FALSE);
        ASSERT_NE(stock, nullptr);
        stock->SetName("浦发银行");
        stock->m_nRefPrice = 1234;
        // Five bytes: the four letters and the closing zero.
        std::memcpy(stock->m_szPinyin, "PFYH", 5);
        std::filesystem::remove(path());
    }
    void TearDown() override
    {
        std::filesystem::remove(path());
        FreeAllMarkets();
    }

    static std::string path() { return ToNativePath((GetFolderPath(FOLDER_SETTING) + "oldname.ini").GetString()); }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next load reads it.
    static void Write(const std::string& text) { std::ofstream(path(), std::ios::trunc) << text; }
    static CMarketData* Holder() { return GetMarketInfo(MARKET_HOLDER); }

    CStockInfo* stock = nullptr;
};

TEST_F(FormerNamesTest, EveryFormerNameBecomesACopyOfTheStock)
{
    // Blanks around a name are dropped. Code 999999 is not in the table, so its line adds nothing
    // and two entries remain.
    Write("[股票曾用名]\n600000= 浦东发展 , 浦发\n999999=无此股\n");
    ASSERT_EQ(LoadFormerNames(FALSE), 1);
    CMarketData* m = Holder();
    ASSERT_EQ(m->GetMarketStockCount(), 2);
    EXPECT_EQ(m->m_nSubMarkets, 1);
    EXPECT_EQ(m->m_subMarkets[0].m_wType, FORMER_NAME_SUB_MARKET);
    EXPECT_EQ(m->m_subMarkets[0].GetName(), "曾用名");
    EXPECT_EQ(m->m_subMarkets[0].m_nStockCount, 2);
    CStockInfo* first = m->GetMarketStock(0);
    CStockInfo* second = m->GetMarketStock(1);
    EXPECT_STREQ(first->GetName().GetString(), "浦发") << "the last name comes first";
    EXPECT_STREQ(second->GetName().GetString(), "浦东发展");
    EXPECT_EQ(first->m_code, stock->m_code);
    EXPECT_EQ(first->m_nRefPrice, 1234);
    EXPECT_STRNE(first->GetPinyin().GetString(), "PFYH") << "initials of the old name, not the current one's";
}

TEST_F(FormerNamesTest, AnUnchangedFileIsNotLoadedAgain)
{
    Write("[股票曾用名]\n600000=浦发\n");
    ASSERT_EQ(LoadFormerNames(FALSE), 1);
    // Altered in memory only: a second reading of the file would put the old name back, so this
    // name tells whether the load was skipped.
    Holder()->GetMarketStock(0)->SetName("changed");
    EXPECT_EQ(LoadFormerNames(FALSE), 1);
    EXPECT_STREQ(Holder()->GetMarketStock(0)->GetName().GetString(), "changed");
    EXPECT_EQ(LoadFormerNames(TRUE), 1);
    EXPECT_STREQ(Holder()->GetMarketStock(0)->GetName().GetString(), "浦发") << "force reloads";
}

// Five former names of one code are all kept, and a second code's names
// follow without holes.
TEST_F(FormerNamesTest, ManyNamesOfOneCodeAreAllKept)
{
    Write("[股票曾用名]\n600000=一,二,三,四,五\n600036=招行\n");
    ASSERT_EQ(LoadFormerNames(TRUE), 1);
    CMarketData* m = Holder();
    ASSERT_EQ(m->GetMarketStockCount(), 6);
    // The names of one code come out last first, while the codes keep the order of the file: five
    // entries for 600000, then one for 600036.
    const char* expected[] = {"五", "四", "三", "二", "一", "招行"};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(m->GetMarketStock(i)->GetName().GetString(), expected[i]) << "entry " << i;
    EXPECT_STREQ(m->GetMarketStock(5)->GetCode().GetString(), "600036");
}

TEST_F(FormerNamesTest, LongNamesAreCutAndEmptyFilesLoadNothing)
{
    Write("[股票曾用名]\n600000=上海浦东发展银行股份有限公司\n");
    ASSERT_EQ(LoadFormerNames(TRUE), 1);
    // The cut falls at eight characters of two bytes each; the full name has 14 characters, or 28
    // bytes.
    EXPECT_STREQ(Holder()->GetMarketStock(0)->GetName().GetString(), "上海浦东发展银行") << "16 GBK bytes";

    // The load before left one entry, so the count of 0 shows that a file without names also
    // clears what was there.
    Write("[股票曾用名]\n[港股曾用名]\n");
    EXPECT_EQ(LoadFormerNames(TRUE), 0);
    EXPECT_EQ(Holder()->GetMarketStockCount(), 0);

    std::filesystem::remove(path());
    EXPECT_EQ(LoadFormerNames(TRUE), 0);
}

TEST_F(FormerNamesTest, DamagedFileLoadsNothingAndIsLogged)
{
    // A good file is loaded first, so that there is an entry for the damaged one to clear.
    Write("[股票曾用名]\n600000=浦发\n");
    ASSERT_EQ(LoadFormerNames(TRUE), 1);
    // The length is given because the bytes include a zero, at which a plain string would end.
    std::ofstream(path(), std::ios::binary | std::ios::trunc).write("\x01\xff\x00\x93[\x80", 6);
    EXPECT_EQ(LoadFormerNames(TRUE), 0);
    EXPECT_EQ(Holder()->GetMarketStockCount(), 0);
    std::ifstream log(ToNativePath(GetRunLogPath().GetString()));
    std::string text((std::istreambuf_iterator<char>(log)), {});
    // Searched for rather than compared, as the run log can hold other lines.
    EXPECT_NE(text.find("oldname.ini has no readable section"), std::string::npos);
}

}  // namespace
