#pragma once
// The memo index of a stock: "Memo\<code>\<code>.idx", a plain array of
// 335-byte records written by the memo tool. Only whole records are read,
// and of them those of the stock's market (the record's first two bytes;
// 0 for every market).

#include "core/StockCode.h"
#include "platform/base/Array.h"

constexpr int MEMO_INDEX_RECORD_SIZE = 335;

// Frees the records already in out, then appends every whole record of the
// stock's memo index (each a heap block of 335 bytes, freed with
// FreeMemoIndex). Returns the number of records in out.
int LoadMemoIndex(const StockCode* code, CPtrArray* out);
void FreeMemoIndex(CPtrArray* records);
