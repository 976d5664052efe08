#pragma once
// The market-initialisation answer (0x0101) of the loopback server, built
// from the market cache files ("InitDat/<type>.int") of a data root.

#include <cstdint>
#include <string>
#include <vector>

namespace loopback {

// One market block as the answer carries it.
std::vector<uint8_t> ReadMarketBlock(const std::string& cacheFile);
// Every market block of the data root's InitDat folder, in ascending type.
std::vector<std::vector<uint8_t>> ReadMarketBlocks(const std::string& dataRoot);
// The block as a new trading day could bring it: within each sub-market of
// three stocks or more the order is reversed and its first stock gives way
// to a new one, with a code the market did not have, named "新股<n>". The
// new codes are appended to `added` when given.
std::vector<uint8_t> ReshapeMarketBlock(const std::vector<uint8_t>& block, std::vector<std::string>* added = nullptr);
// The answer: the request's header fields (type 0x0101), market count,
// origin (0 answer, 1 push) and the blocks.
std::vector<uint8_t> BuildMarketInitAnswer(const uint8_t* request, int length,
                                           const std::vector<std::vector<uint8_t>>& blocks, uint16_t origin);

} // namespace loopback
