#pragma once
// A block file sent by the server (answer 0x0408 to the frame's own request):
// the block name is a 32-byte text at 16, the file length an int at 48 and
// the file bytes follow from 52. The name comes from the network, so it
// must be a plain file name: the file is only ever written inside the block
// folder.

#include <cstdint>

#include "platform/base/CString.h"

constexpr int BLOCK_ANSWER_NAME_OFFSET = 16;
constexpr int BLOCK_ANSWER_NAME_SIZE = 32;
constexpr int BLOCK_ANSWER_LENGTH_OFFSET = 48;
constexpr int BLOCK_ANSWER_DATA_OFFSET = 52;

// Writes "<block folder><name>.BLK" (created or truncated) with the file
// bytes; true with *blockName set on success. A truncated answer, a length
// beyond the bytes received or a name that is not a plain file name is
// refused with a run-log line and nothing is written.
bool SaveBlockFileAnswer(const uint8_t* answer, int length, CString* blockName);
