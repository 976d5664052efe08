#pragma once
// What the code-keyed tables loaded from the settings folder (finance,
// ex-rights) share: which file a load reads.

#include <cstddef>
#include <string>

#include "platform/base/CString.h"

// What a table load does with the path it is given.
struct TableLoadSource {
    // The standard file itself was named (compared without case): the table
    // is saved there instead of loaded.
    bool savesStandard = false;
    // Another file was named: once it parsed, it replaces the standard file.
    bool imported = false;
    // The file to read: the one named, or the standard one for none.
    CString path;
};
TableLoadSource ChooseTableLoadSource(const char* path, const CString& standard);
