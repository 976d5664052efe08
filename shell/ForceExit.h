#pragma once
// One running copy per executable path and data root. At start-up the
// program ends any other process of the same program on the same data root:
// it is asked to end (SIGTERM) and ended at once (SIGKILL) when it is still
// there after 500 ms. A copy on another data root or of another executable
// is left alone (the platform names a copy of this program by its data root).

#include "platform/base/WinTypes.h"

// The id of another process of this program on this data root, 0 when none.
DWORD FindOtherInstance();

// Ends the process with the id (0: the one FindOtherInstance names; nothing
// to do then gives 0). Writes one run-log line with the result. 1 when the
// process ended, 0 otherwise. The own process is never ended here: the
// program leaves through its orderly shut-down instead.
int ForceExit(DWORD processId);
