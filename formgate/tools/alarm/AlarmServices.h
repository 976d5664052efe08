#pragma once
// The library's requests that reach the formula alarm monitor: 0xExx shows
// the alarm manager (made on first use) and answers it; a type with
// (type AND 0xF000) = 0x1000 puts the host's current stock into an alarm.

#include "platform/base/WinTypes.h"

struct ExpressRequest;

void RegisterAlarmServices();
LRESULT OpenAlarmManager(ExpressRequest& request);
LRESULT AddStockToAlarm(ExpressRequest& request);
