/*
 * Checks how formulas are registered as indicators through UpdateIndicatorList, whose last
 * argument picks the action: '+' adds, '-' removes, 'd' empties the registry and '&' moves a name
 * within a stored list. The registry is reached through GetGlobalNameMap and is not tied to one
 * CPublicData, so the fixture empties it before and after each test. The bottom-list tests work on
 * a profile file instead, which the fixture deletes at the same two points. The last test needs no
 * fixture: it builds the array of host pointers and compares addresses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/FolderTable.h"
#include "draw/base/HostLinks.h"
#include "draw/base/IndicatorRegistry.h"
#include "draw/base/PublicData.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/gdi/ImageList.h"

namespace {

// A formula's value holder as the formula table keeps it.
class Holder : public CValue {
public:
    // The type decides whether '+' takes the formula: the tests below expect type 1 to be
    // registered and type 2 to be ignored.
    Holder(const char* name, uint8_t type)
    {
        formula.SetName(name);
        formula.SetType(type);
    }
    // Points into this object, so the result is valid only while the holder lives.
    CExpression* GetFormula() override { return &formula; }
    CExpression formula;
};

class IndicatorRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Names left by an earlier test would change the order size and the neighbours.
        data.UpdateIndicatorList(nullptr, 0, 0, 'd');
        std::filesystem::remove(ToNativePath(GetAdvanceFilePath().GetString()));
    }
    void TearDown() override
    {
        data.UpdateIndicatorList(nullptr, 0, 0, 'd');
        std::filesystem::remove(ToNativePath(GetAdvanceFilePath().GetString()));
    }

    // Registers the names in the order given, which is the order the neighbour lookup steps
    // through.
    void Register(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            holders.push_back(std::make_unique<Holder>(name, 1));
            data.UpdateIndicatorList(holders.back().get(), 0, 0, '+');
        }
    }

    CPublicData data;
    // Destroyed after TearDown has emptied the registry, so a holder is still alive while its name
    // is registered.
    std::vector<std::unique_ptr<Holder>> holders;
};

TEST_F(IndicatorRegistryTest, OnlyTechnicalIndicatorsAreRegisteredOnce)
{
    Holder screening("XG", 2);
    data.UpdateIndicatorList(&screening, 0, 0, '+');
    EXPECT_EQ(screening.formula.GetFlags() & 2, 0u) << "a type-2 formula keeps its flags";
    EXPECT_EQ(GetGlobalNameMap()->GetOrderSize(), 0);

    Holder macd("MACD", 1);
    data.UpdateIndicatorList(&macd, 0, 0, '+');
    data.UpdateIndicatorList(&macd, 0, 0, '+');
    EXPECT_EQ(GetGlobalNameMap()->GetOrderSize(), 1);
    // Flag bit 2 follows registration: '+' sets it and '-' clears it again.
    EXPECT_NE(macd.formula.GetFlags() & 2, 0u);
    EXPECT_STREQ(data.GetRegisteredName(0).GetString(), "MACD");
    EXPECT_TRUE(data.GetRegisteredName(1).IsEmpty()) << "an index equal to the count";

    data.UpdateIndicatorList(&macd, 0, 0, '-');
    EXPECT_EQ(macd.formula.GetFlags() & 2, 0u);
    EXPECT_EQ(GetGlobalNameMap()->GetOrderSize(), 0);
}

TEST_F(IndicatorRegistryTest, NeighboursWrapAround)
{
    Register({"MACD", "KDJ", "RSI"});
    // Direction 1 steps to the next name and 0 to the previous one, so RSI at index 2 goes on to
    // MACD at index 0. Case is ignored, as kdj shows. An unknown name gives the last entry for 1
    // and the first for 0.
    struct Case {
        const char* name;
        int direction;
        const char* expected;
    } cases[] = {
        {"MACD", 0, "RSI"}, {"RSI", 1, "MACD"}, {"kdj", 1, "RSI"}, {"KDJ", 0, "MACD"},
        {"unknown", 1, "RSI"}, {"unknown", 0, "MACD"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(data.GetAdjacentRegisteredName(c.name, c.direction).GetString(), c.expected)
            << c.name << " direction " << c.direction;
    data.UpdateIndicatorList(nullptr, 0, 0, 'd');
    EXPECT_TRUE(data.GetAdjacentRegisteredName("MACD", 1).IsEmpty());
}

TEST_F(IndicatorRegistryTest, UsedIndicatorMovesToTheEndOfTheBottomList)
{
    CString path = GetAdvanceFilePath();
    ::WritePrivateProfileString("日线分析", "底部技术指标列表", "MACD;KDJ;RSI;", path);
    CExpression kdj;
    // KDJ is matched without regard to case and taken out, then the caller's spelling goes to the
    // end.
    kdj.SetName("kdj");
    EXPECT_TRUE(data.UpdateIndicatorList(&kdj, 0, 0, '&'));
    CString list;
    ASSERT_TRUE(CPublicData::ReadSetting("日线分析", "底部技术指标列表", &list, path));
    EXPECT_STREQ(list.GetString(), "MACD;RSI;kdj;");
    EXPECT_FALSE(data.UpdateIndicatorList(nullptr, 0, 0, '&'));
}

TEST_F(IndicatorRegistryTest, NeighbourOfTheBottomListWrapsAndPlacesUnknownNamesAtTheEnds)
{
    const CString path = GetAdvanceFilePath();
    ::WritePrivateProfileString("日线分析", "底部技术指标列表", "VOL;KDJ;RSI;", path);
    const struct {
        const char* name;
        bool forward;
        const char* expected;
    } cases[] = {
        {"VOL", true, "KDJ"}, {"RSI", true, "VOL"}, {"VOL", false, "RSI"}, {"kdj", false, "VOL"},
        {"MACD", true, "RSI"}, {"MACD", false, "VOL"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetNeighbourIndicatorName(c.name, c.forward).GetString(), c.expected)
            << c.name << (c.forward ? " forward" : " back");
    ::WritePrivateProfileString("日线分析", "底部技术指标列表", "", path);
    EXPECT_TRUE(GetNeighbourIndicatorName("VOL", true).IsEmpty());
}

TEST(HostLinksTest, LinksAreBuiltOnceInTheirOrder)
{
    CPublicData data;
    // These locals only lend their addresses; their values play no part.
    int host = 0, alloc = 0, release = 0, codeMap = 0;
    // Eleven links fill indices 0 to 10; the first pointer passed lands at 7 and the last at 10.
    ASSERT_EQ(LoadChartImages(&data, &host, &alloc, &release, &codeMap), 11);
    CPtrArray& links = data.GetHostLinks();
    EXPECT_EQ(links[0], data.m_pFormulaTable);
    EXPECT_EQ(links[2], data.m_pBuiltinTable);
    EXPECT_NE(links[0], links[1]);
    EXPECT_EQ(links[4], data.GetDefaultSource());
    EXPECT_EQ(links[6], data.m_pImageList);
    ASSERT_NE(data.m_pImageList, nullptr);
    EXPECT_GT(data.m_pImageList->GetImageCount(), 0) << "the chart images, 16 pixels wide";
    EXPECT_EQ(links[7], &host);
    EXPECT_EQ(links[10], &codeMap);
    EXPECT_EQ(LoadChartImages(&data, nullptr, nullptr, nullptr, nullptr), 11) << "built once";

    CPublicData other;
    // host fills index 7 and the NULL after it would be index 8, so the count is 8 even though
    // release is given.
    EXPECT_EQ(LoadChartImages(&other, &host, nullptr, &release, nullptr), 8) << "the list ends at the first NULL";
}

}  // namespace
