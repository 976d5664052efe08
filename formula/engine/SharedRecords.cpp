/*
 * Clears, copies and frees the plain records that host and library share; a line's series and text
 * record go back through HostFree, each under its own allocation kind.
 */
#include "formula/engine/SharedRecords.h"

#include <cstring>

#include "platform/base/TextEncoding.h"

void KeyboardPlacement::Clear()
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

void HostRecord32::Clear()
{
    std::memset(bytes, 0, sizeof bytes);
}

CString StockRecord::GetName() const
{
    return CString(ReadGbkField(text, sizeof text));
}

void KeyboardItem::CopyFrom(const KeyboardItem& other)
{
    first = other.first;
    count = other.count;
    marketType = other.marketType;
    stocks = other.stocks;
}

NamedObject::~NamedObject()
{
    delete object;
}

IndicatorLine::~IndicatorLine()
{
    HostFree(series, kAllocCalcValues);
    series = nullptr;
    count = 0;
    HostFree(textRecord, kAllocEmptyString);
    textRecord = nullptr;
    firstValue.Release();
    secondValue.Release();
}

void IndicatorLine::ResizeSeries(int32_t n, int32_t currentCount)
{
    if (n <= 0) {
        if (GetHostFree()) {
            HostFree(series, kAllocCalcValues);
            series = nullptr;
        }
        count = 0;
        return;
    }
    // Equal n and currentCount keep the array: 240 against 240 falls through to the loop below,
    // while 250 against 240 takes a new one.
    if (n != currentCount || !series) {
        if (GetHostFree()) {
            HostFree(series, kAllocCalcValues);
            series = nullptr;
        }
        if (!GetHostAlloc())
            return;
        series = static_cast<CalcValue*>(HostAlloc(n, kAllocCalcValues));
        // A null answer from the host records 0 elements, so loops over count do not touch a null
        // series.
        count = series ? n : 0;
        // A new array comes from the host with every element invalid already.
        return;
    }
    // The bound is count, recorded when the array was made, not the caller's currentCount.
    for (int32_t i = 0; i < count; ++i)
        series[i].value = kInvalidValue;
}
