#pragma once
// The host's block classes as the block analysis reads them. The program
// builds these records (one per block class, "所有板块" first) and hands
// their array over with "Compile Data" 0; the library fills in only the
// formula-name list. The layout is the program's: both sides share the
// platform's containers, so the fields must stay in this order.

#include "platform/base/Array.h"
#include "platform/base/CString.h"

// One block of a class: its name and its stocks (CStockInfo*).
struct BlockAnalysisBlock {
    CString name;
    CPtrArray stocks;
};

struct BlockAnalysisClass {
    CString name;
    CPtrArray blocks;                   // BlockAnalysisBlock*
    CPtrArray stocks;                   // CStockInfo*, the host's result list
    CPtrArray floatShares;              // double*, one per result
    CPtrArray values;                   // CArray<double, double>*, one per result
    CStringArray* formulas = nullptr;   // the library's column formulas
};
