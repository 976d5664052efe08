#pragma once
// The demonstration root's company information: an information path file
// naming one provider whose company-data entries of both exchanges point
// at a list and a text file per stock, and those files (title records of
// a few items, each a range of the stock's text file).

#include <string>
#include <vector>

#include "core/StockCode.h"

// The provider the demonstration path file names.
inline constexpr const char* kDemoInfoProvider = "演示资讯";

struct CompanyInfoStock {
    StockCode code;
    std::string name;  // UTF-8
};

// Writes "infopath.ini" in the settings folder and the stocks' files below
// the information-data folder; false with the reason on failure.
bool WriteCompanyInformation(const std::vector<CompanyInfoStock>& stocks, int32_t date, std::string* error);
