#pragma once
// Readers of the ".blk" block files in the "Block\" folder: the value 888,
// then 8-byte StockCode records. A file in the old form (first 16-bit value
// 165, 12-byte records with the code at record byte 2) is converted once.

#include "core/DataBuffer.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

// Path of a block: the block folder + trimmed name + ".blk"; empty for an
// empty name.
CString GetBlockFilePath(const char* blockName);
// The block's StockCode records into out; the number of records, 0 on any failure.
int ReadBlockCodes(GlobalBuffer& out, const char* blockName);
// The stocks of the block appended to out (when given); the number found.
int LoadBlockStocks(CPtrArray* out, const char* blockName);
// The same, telling a block that cannot be shown from an empty one: -1 with
// the reason in *failure when the file is missing, unreadable or not a block
// file. A file with a torn last record keeps its whole records and says so.
int LoadBlockStocks(CPtrArray* out, const char* blockName, CString* failure);
