#pragma once
// Readers of the ".blk" block files in the "Block\" folder: the value 888,
// then 8-byte StockCode records. A file in the old form (first 16-bit value
// 165, 12-byte records with the code at record byte 2) is converted once.

#include <vector>

#include "core/DataBuffer.h"
#include "core/StockCode.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

class CStockInfo;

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

// The stocks of the block in file order, as a board lists them: none for a
// block that cannot be read, whose reason goes to the run log.
std::vector<const CStockInfo*> BlockBoardStocks(const char* blockName);

// Every record of the block, unresolved codes included (an old-form file is
// converted as above). False for a missing file or one that is not a block
// file; a 0-byte file is an empty block.
bool ReadBlockRecords(const char* blockName, std::vector<StockCode>& codes);
// Appends the codes the block does not hold yet (all 8 bytes compared), in
// order; a 0-byte or missing file (with `create`) starts with 888. A file of
// another form longer than 2 bytes is refused and kept. The file is replaced
// whole, so a reader never meets it half-written. The number of codes
// offered; 0 when refused or nothing could be written.
int AppendBlockCodes(const char* blockName, const std::vector<StockCode>& codes, bool create);
// The block holds exactly these codes, in order (0 bytes when none).
bool WriteBlockRecords(const char* blockName, const std::vector<StockCode>& codes);
// Takes the first record equal to the code out of the block; every other
// record, known to the stock tables or not, stays in its place.
bool RemoveBlockRecord(const char* blockName, const StockCode& code);
// Makes sure "自选板块.blk" exists (0 bytes when made); false without a
// block folder or when it cannot be made.
bool EnsureSelfBlockFile();
