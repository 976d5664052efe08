#pragma once
// The sector quote request (0x0202) for every block stock and the copy of
// its answer into the sector table's quote snapshot, with the text log
// "TextHq.dat" of the quotes in the settings folder.

#include <cstdint>
#include <string>
#include <vector>

#include "core/StockCode.h"

class CBlockStatTable;

constexpr uint16_t kSectorQuoteType = 0x0202;
// The fields asked for: open, newest, total volume and amount.
constexpr uint32_t kSectorQuoteFields = 57;
constexpr size_t kSectorQuoteItem = 24;

// The request for the codes, in their order; empty for no codes.
std::vector<uint8_t> BuildSectorQuoteRequest(const std::vector<StockCode>& codes, uint8_t serial, uint32_t owner);

// Every block member's code, once each, in block order.
std::vector<StockCode> ExclusiveBlockStocks(const CBlockStatTable& table);

// Replaces the table's quotes by the answer's and writes the log to logPath
// (none when empty). The item count is checked against the answer's length
// first: a short or inconsistent answer is refused (-1) and the old quotes
// stay. Otherwise the number of quotes stored.
int CopySectorAnswer(const uint8_t* answer, int length, CBlockStatTable& table, const std::string& logPath);

// "TextHq.dat" in the settings folder.
std::string SectorQuoteLogPath();
