#pragma once
// The registry values through which outside trading programs find the
// running client: the executable's path under HKEY_LOCAL_MACHINE, and the
// main window's handle, the module path and the caption under
// HKEY_CURRENT_USER. The key and value names are the outside programs'
// interface. An outside quote control beside the program is registered.

#include "platform/base/Registry.h"

// HKEY_LOCAL_MACHINE\software\<company>\<product>, created when missing;
// NULL when any step fails.
HKEY OpenProductKey(const char* company, const char* product);
// The subkey below the product key, created when missing; NULL on failure.
HKEY OpenProductSubKey(const char* company, const char* product, const char* subKey);
// With a name and data: writes the REG_SZ value (length with its
// terminator). With a name and no data: deletes the value. Without a name:
// deletes the subkey. FALSE when the key cannot be opened.
BOOL SetProductValue(const char* company, const char* product, const char* subKey, const char* valueName,
                     const char* data);

// At start-up: the executable's path as "FileFullPath", and the quote
// control "Larkspan.ocx" of the program folder registered when it exists.
void PublishProgramPath();
// "Handle", "Name" and, with a caption, "Title" under
// HKEY_CURRENT_USER\Software\Quenlor\NewMarrowby\ (else ...\Marrowby);
// 1 when the title was written, 0 otherwise.
int RegisterClientWindow(const char* caption);
