/*
 * Joins two of the library's requests to the alarm monitor's windows. One shows the manager and
 * answers its address as the result, or 0 when it can't be made; the other opens the modal dialog
 * for adding a stock, with the manager as its target, and answers 0 however it ends.
 */
#include "formgate/tools/alarm/AlarmServices.h"

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/tools/alarm/DlgAddStockToAlarm.h"
#include "formgate/tools/alarm/DlgAlarmMan.h"
#include "formula/engine/LibraryGlobals.h"
#include "platform/window/WinUser.h"

namespace {

constexpr WPARAM kHostCurrentStocks = 32;

}  // namespace

void RegisterAlarmServices()
{
    RegisterExpressHandler(ExpressService::AlarmManager,
                           [](int, ExpressRequest& request) { return OpenAlarmManager(request); });
    RegisterExpressHandler(ExpressService::AddToAlarm,
                           [](int, ExpressRequest& request) { return AddStockToAlarm(request); });
}

LRESULT OpenAlarmManager(ExpressRequest&)
{
    CDlgAlarmMan* manager = CDlgAlarmMan::GetInstance(true);
    if (!manager)
        return 0;
    manager->AnimatedShowWindow(SW_SHOWNORMAL);
    return reinterpret_cast<LRESULT>(manager);
}

LRESULT AddStockToAlarm(ExpressRequest&)
{
    CDlgAlarmMan* manager = CDlgAlarmMan::GetInstance(true);
    if (!manager)
        return 0;
    HWND host = GetFormgateHostWindow();
    // A host window that is absent or gone counts as 0 stocks, so it leads to the same message as
    // a host with no current stock.
    const LRESULT current =
        host && ::IsWindow(host) ? ::SendMessageA(host, GetFormulaMessages().compileData, kHostCurrentStocks, -1) : 0;
    if (current < 1) {
        ::MessageBoxA(manager->m_hWnd, "没有加入！", "提示", MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    CDlgAddStockToAlarm dialog(manager, host ? CWnd::FromHandle(host) : nullptr);
    dialog.DoModal();
    return 0;
}
