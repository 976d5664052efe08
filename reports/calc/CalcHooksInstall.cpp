// The batch calculation as the page frame reaches it: its calculation hooks
// start and stop the scans, its progress window is the please-wait window
// whose stop button stops the running scan.

#include <mutex>

#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "formula/engine/HostLink.h"
#include "frames/AlarmFeed.h"
#include "frames/CalcHost.h"
#include "frames/ProgramRelease.h"
#include "reports/calc/AlarmScan.h"
#include "reports/calc/BatchCalc.h"
#include "reports/calc/TradingTest.h"
#include "controls/DlgWaitProgress.h"

namespace {

// The frame's progress window while a scan runs; the worker has it closed
// through its frame when the scan ends (EndScan).
CDlgWaitProgress*& ProgressWindow()
{
    static CDlgWaitProgress* window = nullptr;
    return window;
}

// The four formula tables of the public data, the formula table first.
void CopyFormulaTables(CSymbolMap* (&tables)[4])
{
    tables[0] = GetFormulaTable();
    tables[1] = GetSharedTable();
    tables[2] = GetBuiltinTable();
    tables[3] = nullptr;
}

int StartFromFrame(const CalcJobSlots& slots)
{
    BatchCalcContext& context = CalcContext();
    // A running scan is asked to stop before its inputs are replaced.
    StopBatchCalc();
    if (context.status.load() != kCalcIdle)
        return -1;
    context.target = slots.requester ? slots.requester->m_hWnd : nullptr;
    context.TakeRequest(slots.request);
    CopyFormulaTables(context.tables);
    context.stocks.clear();
    if (const CPtrArray* selected = GetSelectedStocks())
        for (void* stock : *selected)
            context.stocks.push_back(static_cast<CStockInfo*>(stock));
    return RunBatchCalc();
}

void ShowProgress(const CalcProgress& progress)
{
    BatchCalcContext& context = CalcContext();
    std::lock_guard<std::mutex> guard(context.endLock);
    // A scan that ended before its window came needs none.
    if (context.status.load() == kCalcIdle)
        return;
    CDlgWaitProgress*& window = ProgressWindow();
    if (!window)
        window = new CDlgWaitProgress(0, &window, progress.owner, 0);
    if (!window)
        return;
    context.progressOwner = progress.owner ? progress.owner->m_hWnd : nullptr;
    window->m_nKind = progress.state;
    window->ShowStopButton(1);
    window->AddText(progress.text);
    window->SetPos(static_cast<float>(progress.position));
}

void CloseProgress(const CalcProgress&)
{
    BatchCalcContext& context = CalcContext();
    {
        std::lock_guard<std::mutex> guard(context.endLock);
        context.progressOwner = nullptr;
    }
    CDlgWaitProgress* window = ProgressWindow();
    if (window && window->m_hWnd)
        window->DestroyWindow();
}

}  // namespace

void InstallBatchCalculation()
{
    CalcHooks hooks = GetCalcHooks();
    hooks.runBatch = &StartFromFrame;
    hooks.stopBatch = &StopBatchCalc;
    hooks.evaluate = [](void* request, const CalcJobSlots&) -> LRESULT {
        CSymbolMap* tables[4] = {};
        CopyFormulaTables(tables);
        return RunTradingTest(static_cast<TradingTestRequest*>(request), tables);
    };
    hooks.evaluateLanes = [] { return static_cast<const void*>(TradingTestLanesOfProgram()); };
    hooks.showProgress = &ShowProgress;
    hooks.closeProgress = &CloseProgress;
    SetCalcHooks(std::move(hooks));
    CDlgWaitProgress::SetBatchCalcStopper(&StopBatchCalc);
    SetAlarmScanHooks({&StartAlarmScan, &StopResidentCalcThread});
    ProgramReleaseHooks release = GetProgramReleaseHooks();
    release.batchCalculation = [] {
        // The reader and data source go only once no worker can touch them.
        EndAlarmScanForExit();
        if (EndBatchCalcForExit())
            ReleaseCalcObjects();
        CalcContextScope trading(TradingTestContext());
        ClearConditionGroups();
        ReleaseCalcObjects();
    };
    release.stopCalculations = [] {
        EndAlarmScanForExit();
        EndBatchCalcForExit();
        EndTradingTestLanesForExit();
    };
    SetProgramReleaseHooks(std::move(release));
}
