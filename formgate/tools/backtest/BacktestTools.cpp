#include "formgate/tools/backtest/BacktestTools.h"

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formgate/tools/backtest/DlgExchOptimize.h"
#include "formgate/tools/backtest/SheetExchMain.h"

void RegisterBacktestTools()
{
    // The request itself is not passed on: the sheet keeps its own settings.
    RegisterExpressHandler(ExpressService::TradeTest, [](int, ExpressRequest&) -> LRESULT {
        CSheetExchMain sheet(GetFormulaManDlg());
        sheet.DoModal();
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
