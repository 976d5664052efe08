#pragma once
// A small generated data root for tests that open page frames on the local
// data server: written once per test program into its data root, with the
// market tables and intraday files the generator opened closed again so the
// program's own loading starts from the files.

#include <gtest/gtest.h>

#include <string>

#include "apps/datagen/DataGenerator.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/MarketTable.h"

namespace testing_support {

inline void EnsureGeneratedRoot(int stocks, int years)
{
    static bool generated = false;
    if (generated)
        return;
    generated = true;
    DataGenOptions options;
    options.stocks = stocks;
    options.years = years;
    options.databaseStocks = 0;
    options.databaseDays = 0;
    std::string error;
    ASSERT_TRUE(GenerateDataRoot(options, nullptr, &error)) << error;
    CloseAllIntradayFiles();
    FreeAllMarkets();
}

}  // namespace testing_support
