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

// Installs the fuzz market once: the indices 000001 and 000016 (0x1100) and
// the stocks 600000 to 600019 (0x1101).
void InstallMarket();
// 600000, or the index 000001 when index is set.
CStockInfo* Stock(bool index);

constexpr int kTableKinds = 10;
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
