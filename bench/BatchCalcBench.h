#pragma once
// What the batch calculation benchmarks share: the calculation's context set
// as the program sets it before a run (the engine's tables, the window its
// messages go to, the stocks, its own copy of the request), a run to its end
// with the window's messages handled on the way, and the context cleared.

#include <utility>
#include <vector>

#include "formula/engine/HostLink.h"
#include "platform/window/WinUser.h"
#include "reports/calc/BatchCalc.h"

namespace batch_bench {

inline BatchCalcContext& TakeBatchRequest(const ScreeningRequest& request, HWND target,
                                          std::vector<CStockInfo*> stocks = {})
{
    BatchCalcContext& context = CalcContext();
    context.tables[0] = GetFormulaTable();
    context.tables[1] = GetSharedTable();
    context.tables[2] = GetBuiltinTable();
    context.target = target;
    context.stocks = std::move(stocks);
    context.TakeRequest(&request);
    return context;
}

// One run to its end; false when it did not start.
inline bool RunToEnd()
{
    if (RunBatchCalc() != 1)
        return false;
    MSG msg;
    while (CalcContext().status.load() != kCalcIdle)
        if (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessage(&msg);
    return true;
}

inline void ClearBatchRequest()
{
    BatchCalcContext& context = CalcContext();
    context.target = nullptr;
    context.stocks.clear();
    context.TakeRequest(nullptr);
    ReleaseCalcObjects();
}

}  // namespace batch_bench
