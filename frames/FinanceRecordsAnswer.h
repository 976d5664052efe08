#pragma once
// The finance records a server sends (answer 0x0801): each replaces the
// stock's record in the finance table, or joins the table when the stock
// has none, and the table is saved to its file.

#include <cstdint>

// Answer layout: record count at 16 (16-bit), items from 20; an item is a
// StockCode followed by the 160-byte table record.
constexpr int FINANCE_ANSWER_COUNT = 16;
constexpr int FINANCE_ANSWER_ITEMS = 20;
constexpr int FINANCE_ANSWER_ITEM_SIZE = 168;

// The number of records taken; -1 (with a run-log line, nothing changed)
// when the answer is shorter than its header or its count is negative or
// runs past the bytes received.
int ApplyFinanceRecordsAnswer(const uint8_t* answer, int length);
