#pragma once
// The names of the right-side tables (40000-40047): the long name the menus
// show and the one- or two-character short name the tabs show.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// The short (tab) or long name of a right-side table; empty for an
// unknown id.
void GetRightTableName(CString* out, UINT tableId, BOOL shortName);
