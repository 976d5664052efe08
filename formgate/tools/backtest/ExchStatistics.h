#pragma once
// The figures of a test: one ExchStatistics per stock run and their total.

#include <span>

#include "formgate/tools/backtest/ExchRecords.h"

// The record of one stock run.
ExchStatistics StockStatistics(const ExchStockRun& run, const ExchStatisticsInputs& inputs);
// Adds one per-stock record into a total.
void AddStatistics(ExchStatistics& total, const ExchStatistics& record);
// The total of the records: sums, extremes and means.
ExchStatistics TotalStatistics(std::span<const ExchStatistics> records, bool singleStock);
// Figure k of a run's total (see kExchFigure*); any other k the profit rate.
double ExchParamRunFigure(const ExchParamRun& run, int figure);
