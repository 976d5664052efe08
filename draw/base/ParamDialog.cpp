/*
 * Passes a tool's parameter dialog to one installed runner and answers FALSE while none is set.
 */
#include "draw/base/ParamDialog.h"

namespace {
ParamDialogRunner g_runner = nullptr;
}  // namespace

void SetParamDialogRunner(ParamDialogRunner runner) { g_runner = runner; }

BOOL RunParamDialog(CQKView* view, int code, void* record)
{
    if (!view || !record || !g_runner)
        return FALSE;
    return g_runner(code, record);
}
