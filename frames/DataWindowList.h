#pragma once
// The program-wide list of windows that want every distributed packet
// (tickers, alarm lists, tool windows): they add and remove themselves, and
// each answer is sent to every live one of them as "PYM Comm Data".
// User-interface thread only.

#include <functional>

#include "platform/base/WinTypes.h"

class CWnd;

void RegisterDataWindow(CWnd* window);
// Removes every occurrence; 0 for NULL, else the number removed.
int UnregisterDataWindow(CWnd* window);
// Sends to every live window of the list, the last registered first.
void BroadcastCommData(WPARAM wParam, LPARAM lParam);

// Calls the function for every live window of the list, the first
// registered first.
void ForEachDataWindow(const std::function<void(CWnd*)>& visit);

// The registered message "PYM Comm Data".
UINT CommDataMessage();
