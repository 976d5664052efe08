// The block classes the program hands the formula library's block analysis
// are read there through the library's own declaration of them: a field
// moved on either side would make the library read the wrong thing.

#include <gtest/gtest.h>

#include "formgate/tools/analysis/BlockAnalysisData.h"
#include "frames/BlockTree.h"

namespace {

TEST(BlockAnalysisLayout, TheLibraryReadsTheProgramsBlockClassesFieldByField)
{
    static_assert(sizeof(BlockTreeNode) == sizeof(BlockAnalysisClass));
    static_assert(sizeof(BlockTreeEntry) == sizeof(BlockAnalysisBlock));
    BlockTreeNode node("所有板块");
    auto* entry = new BlockTreeEntry;
    entry->name = "银行";
    int stock = 0;
    entry->stocks.Add(&stock);
    node.entries.Add(entry);
    node.stocks.Add(&stock);
    double shares = 7.0;
    node.values.Add(new double(shares));
    node.series.Add(new CArray<double, double>);
    const auto& seen = *reinterpret_cast<const BlockAnalysisClass*>(&node);
    EXPECT_STREQ(seen.name.GetString(), "所有板块");
    ASSERT_EQ(seen.blocks.GetSize(), 1);
    const auto* block = static_cast<const BlockAnalysisBlock*>(seen.blocks.GetAt(0));
    EXPECT_STREQ(block->name.GetString(), "银行");
    EXPECT_EQ(block->stocks.GetAt(0), &stock);
    EXPECT_EQ(seen.stocks.GetAt(0), &stock);
    EXPECT_EQ(*static_cast<const double*>(seen.floatShares.GetAt(0)), 7.0);
    EXPECT_EQ(seen.values.GetAt(0), node.series.GetAt(0));
    CStringArray formulas;
    reinterpret_cast<BlockAnalysisClass*>(&node)->formulas = &formulas;
    EXPECT_EQ(node.indicators, &formulas);
}

}  // namespace
