#pragma once
// The enable, check, radio and text state of the function commands' menu
// items and buttons, read back from the state the commands switch.

#include <functional>

#include "platform/base/WinTypes.h"

class CCmdUI;
class CQKChildFrame;

// The update of one item of the main range on the frame.
void UpdateFunctionCommand(CQKChildFrame& frame, CCmdUI* ui);

// Update rules of subsystems built elsewhere (the quote alarm's check, the
// left tree bar's); a registered rule takes the place of the frame's own.
// An empty rule removes the registration.
using FunctionCommandUpdater = std::function<void(CQKChildFrame& frame, CCmdUI* ui)>;
void RegisterFunctionCommandUpdate(UINT id, FunctionCommandUpdater updater);
// Runs the registered rule of the item's id (any id); false when none is.
bool RunRegisteredCommandUpdate(CQKChildFrame& frame, CCmdUI* ui);

// Whether any channel is connected (the disconnect item); the program's
// communication manager unless a test puts another answer in place.
void SetConnectedQuery(std::function<bool()> query);
