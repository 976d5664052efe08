#pragma once
// The formula alarm scan: the resident calculation thread that evaluates
// the library's formula alarms again and again on the latest bars of the
// stocks they watch, and hands every alarm that fires to the page frame that
// started it ("Compile Data" 27). It runs beside the other scans on its own
// status word and with a calculation context of its own (groups, formulas,
// reader, data source), so it neither empties nor reloads what a screening
// running beside it reads.

#include <vector>

#include "platform/base/Array.h"
#include "platform/base/WinTypes.h"
#include "reports/calc/BatchCalc.h"

class CWnd;
struct AlarmWatchEntry;

// The alarm scan's run: its own context and its inputs, kept from the start
// to the end.
struct AlarmScanRun {
    BatchCalcContext context;
    std::vector<AlarmWatchEntry*> entries;  // the list the frame was given, in order
    HWND frame = nullptr;                    // receives the hits and the end
};
AlarmScanRun& AlarmRun();

// One pass over the run's enabled alarms and their stocks, in the calling
// thread's context (the scan's own, with its groups built): each alarm that
// fires goes to the frame. The number of hits; the pass stops early once
// the scan is asked to stop.
int ScanAlarmsOnce(AlarmScanRun& run);

// Builds the groups of every entry into the calling thread's context and writes
// each entry's group range; false for a NULL entry or an entry without a
// condition.
bool BuildAlarmGroups(const std::vector<AlarmWatchEntry*>& entries);

// The frame's start (code 25): keeps the list and the frame as the scan's
// inputs and starts it; a running scan keeps its own. 1 when the scan runs.
int StartAlarmScan(const CPtrArray* entries, CWnd* frame);
// 1 when it already runs, 0 started, -1 the thread could not begin.
int StartResidentCalcThread();
// A stop request (code 26 with 0); the scan ends within its current stock.
void StopResidentCalcThread();
// At the program's end: stopped, sending nothing more; true once it ended
// (within the limit).
bool EndAlarmScanForExit(DWORD limitMs = 5000);
