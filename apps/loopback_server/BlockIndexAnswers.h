#pragma once
// The block-index market's quotes as a quote server gives them: one
// pseudo-stock per block of the data root's block folder, numbered as the
// client numbers its own block-index market ("自选板块" first, then the
// block files by name: BK0001, BK0002, ...). A block's quote is made from
// its members' quotes: an index of 1000 points at the previous close that
// moves by the members' average change (open, high, low and last alike,
// in whole points: the block-index market has no price unit of its own),
// and the members' volumes and amounts added up.

#include <cstdint>
#include <string>
#include <vector>

#include "core/StockCode.h"

namespace loopback {

struct BlockIndexQuote {
    StockCode code{};
    std::string name;
    // The 24-byte common part (C4 the previous close) and the 112-byte
    // market block (open, high, low, last, volume, amount as f32, ...).
    int32_t common[6] = {};
    int32_t block[28] = {};
    bool traded = false;
};

// Whether the market type belongs to the block-index market (0x1400-0x140F).
bool IsBlockIndexType(uint16_t marketType);

// The block names in the client's numbering, from the current block folder.
std::vector<std::string> BlockIndexNames();

// The quotes of every block, from the members' quotes as the root holds them.
std::vector<BlockIndexQuote> BuildBlockIndexQuotes();

// Whether the request asks for the block-index market's list: a sorted
// page (0x0203) or masked fields (0x0202) of a 0x14xx market type.
bool AsksBlockIndexList(const uint8_t* request, int length);

// The answer to such a request (empty for any other request); a sorted page
// carries the length of the whole list at +18.
std::vector<uint8_t> AnswerBlockIndexList(const uint8_t* request, int length);

// Fills the items of a code-list quote answer (0x0201) that name a block
// pseudo-stock with its quote.
void FillBlockIndexItems(std::vector<uint8_t>& answer);

}  // namespace loopback
