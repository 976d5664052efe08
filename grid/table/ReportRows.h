#pragma once
// The stocks a board lists for a report request, in list order: a block's
// stocks as its file holds them, else the stocks of the request's market
// type (a combined A-share type's Shanghai and Shenzhen parts).

#include <vector>

#include "grid/table/ReportRequestParam.h"

class CStockInfo;

std::vector<const CStockInfo*> StocksOfReportRequest(const ReportRequestParam& request);
