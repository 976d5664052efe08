#pragma once
// Day bars only (no minute bars, no day databases) for a number of stocks,
// written into the current data root; a failure ends the benchmark program.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/datagen/DataGenerator.h"

namespace bench {

inline void GenerateDayBarRoot(int stocks, int years)
{
    DataGenOptions options;
    options.stocks = stocks;
    options.years = years;
    options.oneMinuteDays = 0;
    options.fiveMinuteDays = 0;
    options.databaseDays = 0;
    options.databaseStocks = 0;
    std::string error;
    if (!GenerateDataRoot(options, nullptr, &error)) {
        std::fprintf(stderr, "data generation failed: %s\n", error.c_str());
        std::abort();
    }
}

}  // namespace bench
