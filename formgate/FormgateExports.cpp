// The eight exports of libformgate.so: stubs over the library's export object.

#include "core/FormgateAbi.h"
#include "formgate/entry/ControlColorScheme.h"
#include "formgate/entry/FormgateGlobals.h"
#include "formgate/entry/FormulaManExports.h"
#include "controls/ModuleInfo.h"

// The library's information block, which the about box lists.
TIDEMARK_MODULE_INFO(g_formgateModuleInfo, "公式管理动态库", "D011.00.00.01");

// C linkage keeps the names unmangled so they can be bound by name, and default visibility exports
// them even when the library is built with hidden symbols.
#define FORMGATE_EXPORT extern "C" __attribute__((visibility("default")))

FORMGATE_EXPORT void* PymOpenCompile(HWND host, int** showFlag, int openMode, int reserved)
{
    // The mode must be set first, because OpenCompile is not given it as an argument.
    SetOpenMode(openMode);
    return FormulaManExports().OpenCompile(host, showFlag, reserved);
}

FORMGATE_EXPORT int PymCloseCompile(int reserved) { return FormulaManExports().CloseCompile(reserved); }

FORMGATE_EXPORT LRESULT PymOpenExpress(int command, ExpressRequest* request)
{
    return FormulaManExports().OpenExpress(command, request);
}

FORMGATE_EXPORT int PymOnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return FormulaManExports().OnMessage(message, wParam, lParam);
}

// Answers from a constant without touching the export object.
FORMGATE_EXPORT uint32_t PymcedifExpress() { return kFormgateIdentity; }

// The name crosses the library boundary by value, so program and library must share one CString
// layout.
FORMGATE_EXPORT CExpression* QKFindExpression(CString name) { return FormulaManExports().FindExpression(name); }

FORMGATE_EXPORT CExpression* QKShowExpression(CString name) { return FormulaManExports().ShowExpression(name); }

FORMGATE_EXPORT void SetControlColor(int mode, ControlColorScheme* scheme)
{
    // Exceptions end here and do not reach the program. The function returns nothing, so the log
    // entry is the only sign of a failure.
    try {
        ApplyControlColor(mode, scheme);
    } catch (...) {
        LogFormgateError(__FILE__, __LINE__, "SetControlColor failed");
    }
}
