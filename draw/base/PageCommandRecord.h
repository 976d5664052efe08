#pragma once
// The record of a page command a chart raises for its page (40003: show
// this past day in the history window). Lives only in memory.

#include <cstdint>

class CStockInfo;

struct PageCommandRecord {
    int32_t command = 0;
    int32_t date = 0;  // YYYYMMDD
    int32_t third = 0;
    int32_t* cursor = nullptr;  // the raising chart's cursor position, or NULL
    CStockInfo* stock = nullptr;
    int32_t more[4] = {};
};

constexpr int PAGE_COMMAND_HISTORY_DAY = 40003;
