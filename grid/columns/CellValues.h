#pragma once
// Report cell values: numbers turned into cell texts (the first character a
// rise '+', fall '-' or neutral ' ' mark), and the fill of a stock row from a
// real-time quote item, column by column.

#include <cstdint>

#include "platform/base/CString.h"

class CStockInfo;

// The text shown for a missing value: a blank and a full-width minus.
const char* NoValueText();

// Flags of FormatNumberText.
enum : int {
    kNoRiseMark = 0x1,   // blank instead of '+'
    kNoFallMark = 0x2,   // blank instead of '-'
    kPercentSign = 0x4,  // "%" appended
    kBlankNoValue = 0x8, // a single blank instead of the no-value text
};

// Mark from value against reference, then |value| / divisor: decimals -n give
// the integer quotient zero-padded to n digits, n > 0 n decimals, 0 the
// rounded quotient. A zero value, a negative divisor or a zero integer
// quotient at 0 decimals give the no-value text. A divisor of 0 counts as 1.
// The drawing layer's number rule (NumberFormat) with the grid's flags.
CString FormatNumberText(int32_t value, int32_t reference, int32_t divisor, int16_t decimals, int flags = 0);
CString FormatDoubleText(double value, int32_t reference, int32_t divisor, int16_t decimals, int flags = 0);

// The text a data cell of a column with this style shows: a leading mark is
// dropped for style 0x100, 0x200, or 0x400 without 0x800; '!' blanks it.
CString VisibleCellText(const CString& text, int32_t columnStyle);
// Whether a column of this style shows its values without their leading
// sign or mark.
bool DropsLeadingMark(int32_t columnStyle);

// Where a row fill writes: the table's column lookup and its text setter,
// which writes only a text that differs from the cell's.
class RowCellSink {
public:
    virtual ~RowCellSink() = default;
    // Column index of the id, -1 when the table does not show it; a stored
    // text the sink keeps for this row and column, if any (without one the
    // fills look in the stock's market group, MarketCellTexts.h).
    virtual int FindColumn(int columnId, CString* storedText) = 0;
    virtual void SetCellText(int row, int column, const CString& text, int flags) = 0;
};

// What one fill reads. The quote part is the market-dependent part of the
// real-time item, the common part the item from its first byte.
struct RowFillParams {
    int row = 0;
    const CStockInfo* stock = nullptr;
    int32_t priceUnit = 1;
    int16_t decimals = 2;
    int32_t previousClose = 0;
    const uint8_t* quote = nullptr;
    const uint8_t* common = nullptr;
    int flags = 0x18;         // page fills; 0x3C for pushed updates
    int minutesPerDay = 240;  // trading minutes of the stock's market
};

// Byte sizes of the parts the stock fill reads.
inline constexpr int kQuoteCommonSize = 192;
inline constexpr int kStockQuoteSize = 112;

// Shanghai and Shenzhen securities (no index). Returns the number of cells
// whose text was set.
int FillStockRow(RowCellSink& sink, const RowFillParams& params);
// Indices (class 0x1000 with kind nibble 0 or 0x0E), domestic futures and
// foreign indices, foreign exchange, Hong Kong.
int FillIndexRow(RowCellSink& sink, const RowFillParams& params);
int FillFuturesRow(RowCellSink& sink, const RowFillParams& params);
int FillForexRow(RowCellSink& sink, const RowFillParams& params);
int FillHongKongRow(RowCellSink& sink, const RowFillParams& params);
// Picks the fill of the stock's market class.
int FillRowByMarket(RowCellSink& sink, const RowFillParams& params);

// Statistics items: the record kind (100, 101, 106, 107, 108) and the item
// data; other kinds fill nothing.
int FillRowByKind(RowCellSink& sink, int row, int kind, const uint8_t* data, int flags);
// Money-flow items of 156 bytes (answers 0x0B07 and 0x0B0C).
inline constexpr int kMoneyFlowItemSize = 156;
int FillMoneyFlowRow(RowCellSink& sink, int row, const uint8_t* item, int flags);
