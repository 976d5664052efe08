#pragma once
// The status bar's index ticker answer (0x0A02): 32-byte items from 20, a
// StockCode and the index's quote (24 bytes); the first two items, the
// Shanghai and Shenzhen indices, also carry the markets' breadth.

#include <cstdint>

class CQKStatusBarWnd;

constexpr int TICKER_ANSWER_COUNT = 16;
constexpr int TICKER_ANSWER_ITEMS = 20;
constexpr int TICKER_ANSWER_ITEM_SIZE = 32;

// Refreshes the bar's ticker entries and breadth from the answer; the
// number of items taken, -1 (with a run-log line, the bar unchanged) when
// the count is negative or runs past the bytes received. No bar: 0.
int ApplyTickerAnswer(CQKStatusBarWnd* bar, const uint8_t* answer, int length);
