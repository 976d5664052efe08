#pragma once
// A chart view's parameter dialogs of its tools (the Gann square, code 112,
// and hexagon, code 113): the settings install the dialogs; without them
// nothing opens and the tool keeps its parameters.

#include "platform/base/WinTypes.h"

class CQKView;

using ParamDialogRunner = BOOL (*)(int code, void* record);
void SetParamDialogRunner(ParamDialogRunner runner);
// TRUE when the user confirmed the dialog of the code (the record edited
// in place); FALSE for a cancel, another code or no view.
BOOL RunParamDialog(CQKView* view, int code, void* record);
