#pragma once
// The trading test's calculation: one stock's formula lines over a date
// window, computed at once for the formula library's back-test: on the
// user-interface thread, which the page frame answers "Compile Data" 66
// with, or on the back-test's own threads through lanes (code 73).

#include "formula/engine/ScreeningRecords.h"
#include "reports/calc/BatchCalc.h"

// Result codes besides 0 (done).
enum : int {
    kTradingTestCopyRefused = 1,  // a buffer missing or too small, or an exception
    kTradingTestNoBars = 100,
    kTradingTestUnknownPeriod = 101,
    kTradingTestNoLine = 103,
};

// The trading test's own reader, data source and formulas: a scan running
// beside it keeps its own. Kept from one test to the next, so the bars a
// test hands back stay readable until the next test.
BatchCalcContext& TradingTestContext();

// Runs the request in the calling thread's context (bind the trading
// test's own with CalcContextScope first).
int TradingTestCalc(TradingTestRequest* request);

// Code 73 as the page frame answers it: the trading test on the threads
// of the back-test, each with a context of its own (a lane).
const TradingTestLanes* TradingTestLanesOfProgram();

// At the program's end: lanes take no more work, and those at work are
// waited for (bounded). FALSE when one was still at work at the limit.
bool EndTradingTestLanesForExit(DWORD limitMs = 5000);

// Code 66 as the page frame answers it: the formula tables of the program
// into the trading test's context, then the calculation there.
int RunTradingTest(TradingTestRequest* request, CSymbolMap* const (&tables)[4]);
