#include "formgate/tools/backtest/BacktestTools.h"

#include <cstring>
#include <exception>

#include "core/RunLog.h"

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/tools/backtest/DlgExchOptimize.h"
#include "formgate/tools/backtest/SheetExchMain.h"

namespace {

// The system's text for the thread's last error, in the log's line.
void LogTradeTestFailure()
{
    const DWORD error = ::GetLastError();
    CString description;
    description.Format("交易系统 other Exception: %s", error ? std::strerror(static_cast<int>(error)) : "");
    WriteErrorLog("Ledwick", __FILE__, __LINE__, description);
}

}  // namespace

void RegisterBacktestTools()
{
    // The request itself is not passed on: the sheet keeps its own settings.
    RegisterExpressHandler(ExpressService::TradeTest, [](int, ExpressRequest&) -> LRESULT {
        // A fault inside the sheet is logged and ends only the request, not
        // the program that asked for it.
        try {
            CSheetExchMain sheet(GetFormulaManDlg());
            sheet.DoModal();
        } catch (...) {
            LogTradeTestFailure();
        }
        return 0;
    });
    RegisterExpressHandler(ExpressService::TradeOptimize, [](int, ExpressRequest&) -> LRESULT {
        CDlgExchOptimize dialog(GetFormulaManDlg());
        dialog.DoModal();
        return 0;
    });
}

void UnregisterBacktestTools()
{
    RegisterExpressHandler(ExpressService::TradeTest, {});
    RegisterExpressHandler(ExpressService::TradeOptimize, {});
}
