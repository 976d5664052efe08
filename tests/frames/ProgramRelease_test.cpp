#include "frames/ProgramRelease.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MarketTable.h"
#include "core/OutDataLib.h"
#include "grid/columns/ColumnCatalogue.h"
#include "tests/frames/TestMarkets.h"

namespace {

TEST(ProgramRelease, OneBindingPerNameKeptUntilReleased)
{
    // Tests before this one in the same run may have bound libraries of their own.
    ReleaseOutDataLibs();
    COutDataLib* first = GetOutDataLib("missing_feed.dll");
    ASSERT_TRUE(first);
    EXPECT_EQ(GetOutDataLib("missing_feed.dll"), first) << "a name keeps its binding";
    EXPECT_NE(GetOutDataLib("other_feed.dll"), first);
    EXPECT_EQ(GetOutDataLib(""), nullptr);
    EXPECT_EQ(first->Call(nullptr, nullptr, 0), 0) << "a library that is not there answers 0";
    EXPECT_EQ(OutDataLibCount(), 2);
    ReleaseOutDataLibs();
    EXPECT_EQ(OutDataLibCount(), 0);
}

TEST(ProgramRelease, EveryProgramWideObjectGoesInOrder)
{
    AddTestMarket(0x1100, {{0x1101, {"600000"}}});
    ASSERT_TRUE(GetMarketInfo(0x1100));
    BuildColumnCatalogue();
    ASSERT_TRUE(IsColumnCatalogueBuilt());
    GetOutDataLib("missing_feed.dll");

    std::vector<std::string> steps;
    bool marketsGoneFirst = false;
    ProgramReleaseHooks hooks;
    hooks.tickDetailState = [&] {
        marketsGoneFirst = GetMarketInfo(0x1100) == nullptr;
        steps.push_back("tick detail");
    };
    hooks.programObjects = [&] {
        EXPECT_FALSE(IsColumnCatalogueBuilt()) << "the catalogue goes before the program's objects";
        steps.push_back("objects");
    };
    hooks.tickerShutDown = [&] {
        EXPECT_EQ(OutDataLibCount(), 0) << "the outside bindings go before the ticker";
        steps.push_back("ticker");
    };
    SetProgramReleaseHooks(hooks);
    ReleaseProgramObjects();
    SetProgramReleaseHooks({});

    EXPECT_TRUE(marketsGoneFirst) << "the stock tables go first";
    EXPECT_EQ(steps, (std::vector<std::string>{"tick detail", "objects", "ticker"}));
    EXPECT_EQ(OutDataLibCount(), 0);
}

}  // namespace
