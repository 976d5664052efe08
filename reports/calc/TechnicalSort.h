#pragma once
// Technical sort: for every stock its day bars cut to the report's date
// window, the report's columns and formula outputs computed at the window's
// last bar, and one row of values sent per stock for the report to rank.

#include <memory>
#include <vector>

#include "formula/engine/ExprNode.h"
#include "formula/engine/ExprResult.h"
#include "platform/base/WinTypes.h"
#include "reports/calc/ConditionEvaluation.h"

class CExpression;

DWORD TechnicalSortThread(LPVOID status);

// A report column with private copies of its constant arguments: a scan may
// change them (the window length) or append its own without touching the
// report's definition.
struct ReportColumnCopy {
    explicit ReportColumnCopy(const ReportColumnDef& from);
    ReportColumnCopy(const ReportColumnCopy&) = delete;
    ReportColumnCopy& operator=(const ReportColumnCopy&) = delete;

    ReportColumnDef definition;  // its args point at the copy's own list
    CalcArgList args;
    std::vector<std::unique_ptr<ExprNode>> constants;
};
// The formula every report column function is called in: constants only,
// and the calling thread's run data source as its own.
CExpression* ReportColumnContext();
// The column function's value at the bar of the calling thread's data
// source, its result code in `code` (-1 without a function).
double EvaluateReportColumnValue(const ReportColumnDef& definition, int32_t bar, int32_t* code);
// The first bar of the window: the request's window field is a number of
// days before the end date, or a begin date (YYYYMMDD) as the report grids
// keep it.
int32_t WindowStartDate(int32_t endDate, int32_t daysOrDate);
