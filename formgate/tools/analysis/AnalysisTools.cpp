#include "formgate/tools/analysis/AnalysisTools.h"

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/RequestDispatch.h"
#include "formgate/tools/analysis/DlgBlockAnalysis.h"
#include "platform/window/WinUser.h"

namespace {

constexpr WPARAM kHostUniteAnalysisCommand = 30019;

}  // namespace

void RegisterAnalysisTools()
{
    // Owned by the program's window, as the alarm manager is: a window owned
    // by the hidden formula manager would stay behind the main window.
    RegisterExpressHandler(ExpressService::BlockAnalysis, [](int, ExpressRequest&) -> LRESULT {
        HWND host = GetFormgateHostWindow();
        return reinterpret_cast<LRESULT>(
            CDlgBlockAnalysis::Open(host && ::IsWindow(host) ? CWnd::FromHandle(host) : nullptr));
    });
    // The program keeps one linked-analysis window of its own (its 联动分析
    // command); the request shows that one rather than a second table.
    RegisterExpressHandler(ExpressService::UniteAnalysis, [](int, ExpressRequest&) -> LRESULT {
        HWND host = GetFormgateHostWindow();
        if (host && ::IsWindow(host))
            ::SendMessageA(host, WM_COMMAND, kHostUniteAnalysisCommand, 0);
        return 0;
    });
}

void UnregisterAnalysisTools()
{
    RegisterExpressHandler(ExpressService::BlockAnalysis, {});
    RegisterExpressHandler(ExpressService::UniteAnalysis, {});
    if (CDlgBlockAnalysis* window = CDlgBlockAnalysis::Instance(); window && window->m_hWnd)
        window->DestroyWindow();
}
