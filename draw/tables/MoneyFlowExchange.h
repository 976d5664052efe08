#pragma once
// The fund-flow exchange file "WL.css" in the folder "WLSS\" of the data
// folder: 156 bytes of the latest fund-flow record (from its byte 20), for
// outside programs to read. Written only when the figures change; a folder
// that cannot be made is reported once, not once per quote. UI thread only.

#include <array>
#include <cstdint>
#include <functional>

#include "draw/tables/QuoteBlocks.h"
#include "platform/base/CString.h"

constexpr int MONEY_FLOW_FILE_OFFSET = 20;
constexpr int MONEY_FLOW_FILE_SIZE = 156;

class CMoneyFlowExchange {
public:
    // Writes the record when its bytes differ from the last written ones;
    // false when the folder or the file cannot be made.
    bool Write(const FundFlowRecord& record);
    // The folder the file goes to (ending in a separator); empty: the data
    // folder's "WLSS\". Forgets the last write and the failure report.
    void SetFolder(const CString& folder);
    CString GetFilePath() const;
    // What a failure shows (a message box unless replaced).
    void SetFailureReporter(std::function<void(const char*)> reporter) { m_reporter = std::move(reporter); }
    int GetWriteCount() const { return m_nWrites; }

private:
    CString Folder() const;

    CString m_folder;
    bool m_bWritten = false;
    bool m_bReported = false;
    int m_nWrites = 0;
    std::array<uint8_t, MONEY_FLOW_FILE_SIZE> m_last{};
    std::function<void(const char*)> m_reporter;
};

// The program's one exchange file.
CMoneyFlowExchange& MoneyFlowExchange();
