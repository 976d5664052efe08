#pragma once
// Program-wide services the drawing library offers through the public data:
// the host links the formula library receives with "Compile Data" code 0,
// the chart image list, the fund-flow store, the stock lookup with a
// default code, and the library's release at shut-down.

#include "core/StockCode.h"
#include "platform/base/WinTypes.h"

class CPublicData;
class CStockInfo;

constexpr UINT CHART_IMAGES_ID = 28601;
constexpr COLORREF CHART_IMAGES_MASK = 0x808000;

// Builds the host links once: three new formula tables, the notify
// function, the default data source and the value after it, the chart image
// list, then the handed-in pointers up to the first NULL (host object,
// allocation hook, release hook, stock-code map). Later calls only answer
// the count.
int LoadChartImages(CPublicData* data, void* host, void* allocHook, void* releaseHook, void* codeMap,
                    void* end = nullptr);

// The fund-flow store: one per program, made on first use.
struct FundFlowStore {
    int32_t m_nVersion = 0;
};
FundFlowStore* GetFundFlowStore();
// Releases what the library keeps for the program (fund flows, finance and
// ex-rights tables); once, when the frames shut down.
void ShutDownDrawLib();

// The stock of the code (created as the stock tables do with create); with
// NULL the program's default code, NULL when that is empty.
CStockInfo* FindStockOrDefault(const StockCode* code, BOOL create);
void SetDefaultStockCode(const StockCode& code);
inline CStockInfo* FindStockByCodeOrDefault(const StockCode* code, BOOL create)
{
    return FindStockOrDefault(code, create);
}
// The stock of a code text (any market), else with NULL the default code's.
CStockInfo* LookupStockByName(const char* codeText, BOOL create);
// The formula library's name for building the host links.
inline int BuildHostLinks(CPublicData* data, void* host, void* allocHook, void* releaseHook, void* codeMap)
{
    return LoadChartImages(data, host, allocHook, releaseHook, codeMap);
}
// The library switch the chart panes read; always 1.
int GetDrawLibGlobal();
