#pragma once
// The index basic-information table "[大盘-右小图基本信息]": one market index
// in two groups of eleven rows (last, change, volume, amount, bid/ask ratio,
// rising and falling counts, previous close, open, high, low, range). And
// CDrawRBasicInfo, the bare table every view creates as its default object.

#include <cstdint>

#include "draw/tables/DrawRTable.h"

// The market block of an index quote record, as far as the table reads it.
struct IndexBlock {
    int32_t open = 0;
    int32_t high = 0;
    int32_t low = 0;
    int32_t last = 0;
    uint32_t volume = 0;  // hands
    float amount = 0;     // units of 100 yuan
    int16_t rising = 0;
    int16_t falling = 0;
    int16_t members = 0;
    uint32_t bidTotal = 0;
    uint32_t askTotal = 0;

    // Reads the 80-byte block.
    static IndexBlock Read(const uint8_t* block);
};
constexpr int INDEX_BLOCK_SIZE = 80;

class CDrawRIndexBasicInfo : public CDrawRTable {
public:
    explicit CDrawRIndexBasicInfo(const RECT* rect);

    void InitRows(CQKView* view);
    void OnUpdate(void* pNewData, CQKView* pView, int length) override;
    void FillFromIndexBlock(const IndexBlock& block, CDC* dc, int previousClose);
};

class CDrawRBasicInfo : public CDrawRTable {
    DECLARE_DYNCREATE(CDrawRBasicInfo)
public:
    CDrawRBasicInfo() = default;
    int AttachView(CQKView* view, BOOL) override;
};
