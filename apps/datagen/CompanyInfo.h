#pragma once
// The demonstration root's information: an information path file naming
// one provider whose company-data and news entries of both exchanges point
// at a list and a text file per stock, and those files (title records of
// a few items, each a range of the stock's text file); and the market's
// announcements, an entry of their own that the real-time announcements of
// the favourites ("实时解盘\当前实时公告.fav") name.

#include <string>
#include <vector>

#include "core/StockCode.h"

// The provider the demonstration path file names.
inline constexpr const char* kDemoInfoProvider = "演示资讯";
// The path key of the demonstration announcements.
inline constexpr const char* kDemoAnnouncementKey = "实时公告";

struct CompanyInfoStock {
    StockCode code;
    std::string name;  // UTF-8
    // The figures of the stock's finance record that its F10 texts quote,
    // so both windows show one share capital: shares in ten thousands.
    float totalShares = 0;
    float circulatingShares = 0;
    float earningsPerShare = 0;  // yuan
    float netAssetsPerShare = 0;  // yuan
};

// Writes "infopath.ini" in the settings folder and the stocks' files below
// the information-data folder; false with the reason on failure. With
// `afterHours` the stocks also get after-hours titles over two days (the
// information-mine index and the charts' marks ask for those).
bool WriteCompanyInformation(const std::vector<CompanyInfoStock>& stocks, int32_t date, std::string* error,
                             bool afterHours = false);
