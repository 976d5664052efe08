#pragma once
// The loopback server's data service: the pages' data requests (quotes,
// sorted report pages, minute data, ticks, K-lines, finance, ...) answered
// from the data root by the program's own local data server, so the server
// sends what a page would read locally from the same files. The data root
// is the process's (SetDataRoot); its market tables are loaded once.

#include <cstdint>
#include <vector>

#include "platform/base/WinTypes.h"

namespace loopback {

class DataRootAnswers {
public:
    DataRootAnswers();
    ~DataRootAnswers();
    DataRootAnswers(const DataRootAnswers&) = delete;
    DataRootAnswers& operator=(const DataRootAnswers&) = delete;

    // Loads the market tables of the data root and opens a local data
    // server connection on them; false when the root holds no market.
    bool Open();
    bool IsOpen() const { return m_handle != 0; }

    // Whether requests of the type are this service's: the data families,
    // not logins, market tables, downloads, update files or information files.
    static bool Serves(uint16_t type);
    // The answers of one request (a request it does not serve, or one the
    // data root has nothing for, gets none).
    std::vector<std::vector<uint8_t>> Answer(const uint8_t* request, int length);

private:
    void PutSortedListTotal(const uint8_t* request, int length, std::vector<std::vector<uint8_t>>& answers);

    uint32_t m_handle = 0;
    HWND m_sink = nullptr;  // the window the local answers are delivered to
};

}  // namespace loopback
