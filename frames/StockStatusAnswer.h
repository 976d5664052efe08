#pragma once
// Stock record updates a server pushes (answer 0x0105): items in the form of
// the market initialisation's stock entries, each giving a stock's new
// reference price and five-day average volume.

#include <cstdint>

// Count at 16 (16-bit); 32-byte items from 20: name (16), StockCode at 16,
// reference price at 24, five-day average volume at 28.
constexpr int STOCK_STATUS_COUNT = 16;
constexpr int STOCK_STATUS_ITEMS = 20;
constexpr int STOCK_STATUS_ITEM_SIZE = 32;

// A stock of the tables whose reference price and volume both differ from
// the item's takes both. The number of stocks changed; -1 (with a run-log
// line, nothing changed) when the count is negative or runs past the bytes
// received.
int ApplyStockStatusAnswer(const uint8_t* answer, int length);
