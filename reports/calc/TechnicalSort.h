#pragma once
// Technical sort: for every stock its day bars cut to the report's date
// window, the report's columns and formula outputs computed at the window's
// last bar, and one row of values sent per stock for the report to rank.

#include "platform/base/WinTypes.h"
#include "reports/calc/ConditionEvaluation.h"

DWORD TechnicalSortThread(LPVOID status);
// Calls the column's function at the bar of the shared data source and
// keeps its value (a text for code -30000); the result code, -1 without a
// function.
int EvaluateReportColumn(const ReportColumnDef& definition, ResultColumns& columns, int32_t bar);
// The first bar of the window: the request's window field is a number of
// days before the end date, or a begin date (YYYYMMDD) as the report grids
// keep it.
int32_t WindowStartDate(int32_t endDate, int32_t daysOrDate);
