#pragma once
// The stocks a page record stands for (a market list, a sub-market, a list
// of sub-markets or a block), the stock before or after one, and the market
// types that have stocks.

#include <vector>

#include "draw/base/PageStockRecord.h"
#include "platform/base/Array.h"

class CStockInfo;

// *count becomes the number of stocks found (0 for a NULL record). With a
// list, the stocks are appended to it and *position (when given and still
// -1) becomes the 1-based position of the record's stock in it. Without a
// list, the first stock of a sub-market is returned. A filtered market sends
// a stock search for the record's code instead and finds nothing here.
CStockInfo* FindStocks(const PageStockRecord* record, int* count, CPtrArray* list, int* position);

// The next or previous stock of the code's sub-market, wrapping.
CStockInfo* NextStock(const char* code, uint16_t market);
CStockInfo* PrevStock(const char* code, uint16_t market);

// Market types (but 0x1400 and 0xF000) whose market date is set; returns
// the array's size.
int ListMarketTypesWithStocks(std::vector<int>& types);
