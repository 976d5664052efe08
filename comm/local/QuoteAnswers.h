#pragma once
// The local data server's answers to the quote and report requests: the
// quotes of a code list (0x0201), masked quote fields of a selection
// (0x0202), a report page sorted by a column (0x0203), the pair of market
// indices after the market initialisation (0x0101) and the stored ".GEN"
// files (0x0205). All take their data from the markets' intraday data
// files, which the answer storage fills from received answers, so an
// answer built here replays what the servers last sent.

#include <cstdint>

#include "core/CodeSlotTable.h"
#include "core/ExRightsTable.h"
#include "core/FinanceTable.h"
#include "core/StockCode.h"
#include "core/StockSnapshot.h"
#include "platform/base/Array.h"

class CQKDisk;

// The quote-family builder of the local data server (installed with
// SetQuoteAnswerBuilder): answers the request through disk.PostAnswer, or
// posts nothing when it finds nothing. The request is at least as long as
// its count says.
void BuildQuoteAnswer(CQKDisk& disk, const uint8_t* request, int length, int mode);

// Fills the program-wide stock snapshot of the stock and returns it; null
// when the stock's market, intraday file or entry is missing.
StockSnapshot* GetStockSnapshot(const StockCode* code);

// The code slot table the local-server unit keeps (empty until someone
// initialises it).
CCodeSlotTable* GetDiskCodeTable();

// Forwarders to the finance and ex-rights tables.
FinanceRecord* FindFinanceRecordEx(const StockCode* code, int flag);
int GetExRightsListEx(const StockCode* code, CPtrArray* out);
