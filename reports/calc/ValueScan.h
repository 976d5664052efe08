#pragma once
// The formula value scan: for every stock of the list the last value of
// each condition formula of the request, and the stock's tradable capital,
// sent to the requester as one row of numbers (message 15); a last row
// marks the end.

#include "platform/base/WinTypes.h"

DWORD ValueScanThread(LPVOID status);
