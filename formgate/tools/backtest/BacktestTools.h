#pragma once
// The back-test windows of the library's request dispatch: the test sheet
// (0x950) and the selection of trading systems (0x960).

void RegisterBacktestTools();
void UnregisterBacktestTools();
