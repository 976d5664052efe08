#pragma once
#include "platform/base/WinTypes.h"

// Registers a tool dialog's template from its text, unless one of the id is
// there already (a file under resources/dialogs goes first).
void RegisterToolTemplate(UINT id, const char* text);
