#pragma once
// The system blocks (0x0806) of the loopback server, when it is given a
// folder of them: the folder's block files ("*.blk") and catalogue
// ("block.def") as one ZIP archive in a data-file answer (the archive's
// length at +416, its bytes from +420), or an empty file for a client whose
// stamp is already the trading date, which is the word that its blocks are
// current.

#include <cstdint>
#include <string>
#include <vector>

namespace loopback {

constexpr uint16_t PKT_SYSTEM_BLOCKS = 0x0806;

// The archive of the folder's block files (stored entries, names in the
// order of the folder's listing sorted); empty when the folder has none.
std::vector<uint8_t> BuildSystemBlockArchive(const std::string& folder);

// The answer to a request for the blocks: the archive for a client whose
// stamp (+20) is not the trading date, else an empty file. No answer for a
// short request.
std::vector<uint8_t> AnswerSystemBlocks(const uint8_t* request, int length, const std::string& folder);

}  // namespace loopback
