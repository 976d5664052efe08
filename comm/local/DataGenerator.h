#pragma once
// The data generation: one file in the foreign day-data format (read back
// by CVbqDataFile) holding, per stock of Shanghai and Shenzhen, the records
// of chosen dates taken from the day or minute files below the after-close
// data root ("shase\day", "sznse\day", "...\min").

#include <cstdint>
#include <vector>

#include "comm/local/InstallRequest.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

class CDataGenerator {
public:
    // Sets the program-wide running flag to 1; the generation stops when
    // something sets it to 0 (StopDataGeneration).
    CDataGenerator();

    // Generates the file the request names and returns the report text.
    CString Generate(const DataGenerationRequest& request);

    // The dates of the request: from the start, day by day up to the end
    // date (count above 9999999) or for count days, stopping at the first
    // date that is not valid (after today, ...). Empty for count 0.
    static std::vector<int32_t> ListDates(int32_t start, int32_t countOrEnd);
    // The 30-byte items of a 40-byte-record file for a date: day data the
    // first record of the date; minute data every record whose date / 10000
    // equals date % 10000.
    static std::vector<uint8_t> ReadDateRecords(const char* path, int32_t date, int minute);

private:
    struct Source {
        CString path;
        uint16_t market;
    };
    CString SingleDate(int32_t date, int minute);
    CString MultiDate(const std::vector<int32_t>& dates, int minute);
    CString Run(const std::vector<int32_t>& dates, int minute, bool multi);
    void CollectSources(int minute);

    HWND m_hWnd = nullptr;
    CString m_strRoot;
    CString m_strOutput;
    std::vector<Source> m_sources;
    int m_nShanghai = 0;
    int m_nShenzhen = 0;
};

// Clears the running flag: a generation under way stops at its next file.
void StopDataGeneration();
