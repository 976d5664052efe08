#pragma once
// The class library's module handles. The instance handle is the program's
// module; the resource handle names the module whose resources the class
// library's loaders read first (its string table: StringTable.h). Both are
// process-wide, as the program and the formula library share one class library.
//
// A module handle is the one LoadLibraryA and GetModuleHandleA give; a library
// finds its own with GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
// address of one of its functions, &module).

#include "platform/base/WinTypes.h"

// The program's module, GetModuleHandleA(NULL).
HINSTANCE AfxGetInstanceHandle();

// The instance handle until set; NULL sets it back to the instance handle.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
