#include "formgate/tools/analysis/AnalysisTools.h"

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/tools/analysis/DlgBlockAnalysis.h"
#include "platform/window/WinUser.h"

void RegisterAnalysisTools()
{
    // Owned by the program's window, as the alarm manager is: a window owned
    // by the hidden formula manager would stay behind the main window.
    RegisterExpressHandler(ExpressService::BlockAnalysis, [](int, ExpressRequest&) -> LRESULT {
        HWND host = GetFormgateHostWindow();
        return reinterpret_cast<LRESULT>(
            CDlgBlockAnalysis::Open(host && ::IsWindow(host) ? CWnd::FromHandle(host) : nullptr));
    });
}

void UnregisterAnalysisTools()
{
    RegisterExpressHandler(ExpressService::BlockAnalysis, {});
    RegisterExpressHandler(ExpressService::UniteAnalysis, {});
    if (CDlgBlockAnalysis* window = CDlgBlockAnalysis::Instance(); window && window->m_hWnd)
        window->DestroyWindow();
}
