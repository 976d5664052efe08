#pragma once
// Display name of a market, which is also the name of the market's folder
// below the after-close data root.

#include <cstdint>

#include "platform/base/CString.h"

// Writes the name of the market of type & 0xFFF0 into the buffer (zero-filled
// first, at most size bytes copied, cut on a whole character); an unknown
// market is printed with "%hx".
void GetMarketFolderName(uint16_t marketType, char* buffer, int size);
CString GetMarketFolderName(uint16_t marketType);
