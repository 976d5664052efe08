#pragma once
// The program-wide sector table: every block with its member stocks, and
// the last quote snapshot of the block stocks. The sector report's refresh
// rebuilds it on its own thread while the user interface and the sector
// statistics read it, so every access goes through the table's lock, and a
// reader takes a copy of what it needs rather than holding the lock.

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "core/StockCode.h"
#include "formula/builtins/SectorQuote.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

// The 144-byte quote record of one block stock.
using SnapshotQuote = SectorMemberQuote;

class CBlockStatTable {
public:
    // One block as a reader sees it: a member without a stock record is an
    // empty entry.
    struct Block {
        CString name;
        std::vector<std::optional<StockCode>> members;
    };
    // What a run reads, taken at once: the blocks in table order and the
    // quotes of their members by code text.
    struct View {
        std::vector<Block> blocks;
        std::map<CString, SnapshotQuote> quotes;
    };

    // The refresh's side.
    void ClearBlocks();
    // Appends a block with its member stocks (CStockInfo*, as a block file
    // loads them).
    void AddBlock(const CString& name, const CPtrArray& members);
    void ClearQuotes();
    // Stores the quote under its code text, replacing an older one.
    void StoreQuote(const SnapshotQuote& quote);

    // The readers' side.
    View TakeView() const;

private:
    mutable std::mutex m_lock;
    std::vector<Block> m_blocks;
    std::map<CString, SnapshotQuote> m_quotes;
};

CBlockStatTable& GetBlockStatTable();
