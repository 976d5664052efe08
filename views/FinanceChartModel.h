#pragma once
// The financial chart view's model: the financial items with their units,
// the order and colours of the charts, the reduction of the finance
// records to one report per year, and the scrolling of the chart grid.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

struct FinanceItem {
    const char* name;
    int divisor;
    const char* unit;
};

#pragma pack(push, 1)
// A 160-byte finance record; the item values after the date are read by
// the figures.
struct FinanceAnswerRecord {
    int32_t date = 0;  // YYYYMMDD
    uint8_t values[156] = {};
};
#pragma pack(pop)
static_assert(sizeof(FinanceAnswerRecord) == 160, "finance records are 160 bytes");

inline constexpr int kFinanceItemCount = 39;
inline constexpr int kFinanceChartCount = 19;

// Item 1..39; a blank item outside that range.
FinanceItem FinanceItemOf(int number);
// The item numbers of the charts in display order.
const std::array<int, kFinanceChartCount>& FinanceDisplayOrder();
// The colour of the chart at a display position.
COLORREF FinanceChartColour(int position);

// One record per calendar year: the last record of each run of one year.
std::vector<FinanceAnswerRecord> ReduceFinanceRecordsByYear(const std::vector<FinanceAnswerRecord>& records);

// The first chart shown after a key (PgUp, PgDn, Home, End, Up, Down) on a
// grid of rows x cols; other keys keep it.
int FinanceFirstAfterKey(UINT key, int first, int rows, int cols, int perPage, int count = kFinanceChartCount);
