#pragma once
// Comparison, sorting and binary search of fixed-size record tables by one
// typed key field. The report grids and the data files sort their rows with
// these.

#include <cstdint>

// Key types of a SortTable.
constexpr int16_t KEY_F64 = -8;
constexpr int16_t KEY_F32 = -7;
constexpr int16_t KEY_U16 = -6;
constexpr int16_t KEY_I16 = -5;
constexpr int16_t KEY_U32 = -4;  // -2 too
constexpr int16_t KEY_I32 = -3;  // -1 too
// A positive key type n is a text of at most n bytes; 0 and types below -8
// have no key (every comparison is equal).

struct SortTable {
    void* m_pData = nullptr;     // first byte of the table
    int16_t m_nRecordSize = 0;   // bytes per record
    int16_t m_nKeyOffset = 0;    // offset of the key inside a record
    int16_t m_nKeyType = 0;
    int32_t m_nFirst = 0;        // first record of the range
    int32_t m_nLast = -1;        // last record of the range (inclusive)
};

// Stack depth (ranges) of the ascending sort; a program-wide setting.
extern int g_nSortStackLimit;
constexpr int SORT_STACK_LIMIT_DESC = 100;

// -1, 0 or 1 as a sorts before, equal to or after b.
int CompareTypedField(const void* a, const void* b, int keyType);

// Index of a record whose key equals key, or -1.
int BinarySearchTable(const SortTable* table, const void* key, bool ascending);

void QuickSortTable(SortTable* table);
void QuickSortTableDesc(SortTable* table);
