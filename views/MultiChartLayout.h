#pragma once
// The arithmetic of the multi-chart page: the grid a combination mode
// gets, how PgUp/PgDn/Home/End move the first stock shown, the day each
// cell of a multi-day page shows, and the titles of the ranking cells.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// Combination modes of the multi-chart page.
inline constexpr int kMultiRanking = 0x100;
inline constexpr int kMultiStock = 0x200;
inline constexpr int kMultiDayTrend = 0x400;
inline constexpr int kMultiPeriod = 0x800;
inline constexpr int kMultiBlock = 0x1000;

struct MultiGridSize {
    int rows = 2;
    int cols = 2;
    bool operator==(const MultiGridSize&) const = default;
};

// The grid of the multi-stock mode from the option text "rows*cols": empty
// gives 2x2, a text without '*' 2x3, a product of 1 or less 1x2.
MultiGridSize MultiStockGrid(const CString& option);
// The grid a mode creates; the multi-stock mode reads the option text.
MultiGridSize MultiModeGrid(int mode, const CString& option);
// The page title of a mode ("综合排名" without its market prefix).
CString MultiModeTitle(int mode);

// The start index after a paging key (PgUp, PgDn) over a list of `length`
// stocks shown in `cells` cells; nothing when the list fits the cells.
std::optional<int> MultiPageStart(UINT key, int start, int cells, int length);
// The first position shown by End and Home (the start index is kept).
int MultiEdgeStart(UINT key, int cells, int length);
// Position in the list of the stock that cell `cell` shows, circularly.
int MultiCellPosition(int start, int cell, int length);

// Day offset of a multi-day minute-trend cell: the last cell shows today
// (0), each earlier cell one trading day before.
int MultiDayOffset(int row, int col, int rows, int cols);

// Title of ranking cell 0..8; the short-term cells 1 and 4 carry the
// answer's minutes (0 means 5).
CString RankingCellTitle(int cell, int minutes);
// The ranking kind bit of a cell (0 outside 0..8).
int RankingCellKind(int cell);

// One ranking of a ranking answer, rebuilt as an answer of its own kind.
struct RankingPart {
    int cell = -1;
    std::vector<uint8_t> answer;
};
// The rankings an answer (type 0x0205) carries, in increasing kind-bit
// order, each as the answer's 24-byte head with that one kind bit followed
// by its rows; empty when the packet is shorter than its rows.
std::vector<RankingPart> SplitRankingAnswer(const uint8_t* packet, size_t length);
// The short-term minutes of a ranking answer (0 means 5).
int RankingAnswerMinutes(const uint8_t* packet, size_t length);
