#pragma once
// The user's own block (the favourites block): command 30207 adds the
// page's stock to it, or takes it out when it is there already.

#include "platform/base/CString.h"

struct StockCode;

// The block the command works on: the favourites block's name, "自选板块"
// when none is set.
CString OwnBlockName();

enum class OwnBlockChange { None, Added, Removed };
// Adds the code to the block or removes its first entry. Every other entry
// is kept as it is stored, whether or not the market tables know it today.
OwnBlockChange ToggleOwnBlockStock(const CString& blockName, const StockCode& code);
