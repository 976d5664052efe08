#pragma once
// Helpers the built-in routines share: where a call takes its data from, the
// first valid bar, bar date codes as calendar time, the five-bar volume
// average, the price grid of the chip distribution, and two checks of the
// formula manager's import of foreign formula files.

#include <cstdint>
#include <ctime>

#include "formula/engine/CalcValue.h"

class CExpression;
class CQKDataSource;
class ExprResult;

// The data source of a call: the result record's, else the one the formula
// holds (another stock's, or the main program's own), else the host's default.
CQKDataSource* ResolveDataSource(ExprResult* result, CExpression* formula);

// Index of the first element that is not invalid; 0 for no series or count
// 0, count when every element is invalid.
int32_t FirstValidIndex(const CalcValue* series, int32_t count);

// A bar date code as a whole number. Codes are 32-bit words read unsigned, so
// that the minute codes of 2012 on (above 2^31, negative when read signed)
// keep their date.
uint32_t DateCodeOf(double value);

// Local calendar time of a bar date code, or -1 when the code names no valid
// minute. More than 8 digits: (year - 1990) * 100000000 + MMDDhhmm; else
// YYYYMMDD when the year part is 1900 or more; else MMDDhhmm of the current year.
time_t DateCodeToTime(uint32_t code);

// Day of the week of a calendar time in local time (0 Sunday .. 6 Saturday),
// -1 when the time cannot be converted.
int32_t WeekdayOf(time_t t);

// How many bars of a field series can be read: a field loaded on its own
// may hold fewer elements than the source has bars.
int64_t Readable(const CalcValue* series, int32_t bars);

// Mean volume of bars index-4 .. index (0.0 below index 5; invalid without
// the source or its volume series, with 5 bars or fewer, or index past the end).
CalcValue AverageVolume5(CQKDataSource* source, int32_t index);
// Volume of the bar over the mean of the five bars before it (0.0 when that
// mean is invalid, not positive or nearly 0).
CalcValue VolumeRatio(CQKDataSource* source, int32_t index);

// Chip-distribution helpers (single-precision, as the grid is kept).
// Number of price buckets between low and high; scale = buckets per price unit.
int32_t PriceGridSize(float high, float low, float* scale);
// Highest high and lowest low of n bars, starting from the values given;
// then highest is capped at 200000 and lowest raised to 0.001.
void HighLowRange(const CalcValue* highs, const CalcValue* lows, int32_t n, float* highest, float* lowest);
// Turns over factor * volume / total of the chips in the grid to the bar's
// price range; the buckets then add up to total again.
void DistributeBarVolume(const double* barHigh, const double* barLow, const double* volume, float* buckets,
                         float total, float gridHigh, float gridLow, bool byVolume, float factor);

// The parameter block of a foreign formula file: a count and seven values.
struct ForeignParamBlock {
    int32_t count;
    float values[7];
};
static_assert(sizeof(ForeignParamBlock) == 32, "read byte for byte from the foreign file");

// 32 when a value is not 0 but below 0.0000001 (every negative value too);
// else 1 when the number of non-zero values differs from count; else 0.
int32_t ValidateParamBlock(const ForeignParamBlock& block);
// True when the section header is present and its first word (the kind) is 9.
bool IsKindNine(const int32_t* header);
