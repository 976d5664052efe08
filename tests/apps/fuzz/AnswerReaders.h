#pragma once
// What the answer-reader fuzz entries and their seed writer share: a market
// of Shanghai stocks and indices, the readers by kind (right-side tables,
// chart panes) made as their pages make them, and the input format.
//
// An input is [kind][flags][packet...]: the kind picks the reader, the flags
// its mode, and the packet goes to the reader with its real length after
// its header is made to reach it (the current request's serial, the
// reader's owner key, its stock's code).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CQKBase;
class CStockInfo;

namespace answer_fuzz {

// Installs the fuzz markets once: the indices 000001 and 000016 (0x1100) and
// the stocks 600000 to 600019 (0x1101); the Hong Kong share 00700 (0x2101)
// and warrant 12345 (0x2103); the futures contracts IF00 (0x4500) and
// IF2406 (0x4501).
void InstallMarket();
// 600000, or the index 000001 when index is set.
CStockInfo* Stock(bool index);
// The stock a table kind shows: the Hong Kong share for the Hong Kong
// tables, the contract for the futures tables, else Stock(index).
CStockInfo* StockOfTable(int kind, bool index);

// Kinds 0-9 the tables of Shanghai stocks and indices, 10-15 the Hong Kong
// tables, 16-17 the futures tables.
constexpr int kTableKinds = 18;
constexpr int kPaneKinds = 4;
// The right-side table of the kind for the stock; history mode from the flag.
std::unique_ptr<CQKBase> MakeTable(int kind, CStockInfo* stock, bool history);
// The chart pane of the kind for the stock.
std::unique_ptr<CQKBase> MakePane(int kind, CStockInfo* stock);

// The packet of an input's bytes after the kind and flags, its header made
// to reach the object (serial, owner key, stock code); pushes (0x0A01) keep
// their header but the serial.
std::vector<uint8_t> ReachingPacket(const uint8_t* bytes, size_t size, const CQKBase& object,
                                    const CStockInfo& stock);

}  // namespace answer_fuzz
