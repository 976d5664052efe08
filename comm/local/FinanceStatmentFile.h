#pragma once
// Installs a finance-statement data file that the user chose: every
// 486-byte record is filed into its stock's own file in the finance folder
// ("FinancialData\<code>.dat"), and the newest update stamp installed goes
// to the program profile ("LastUpdated", "hisfinance.dat").

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "comm/local/InstallRequest.h"
#include "platform/base/CString.h"
#include "platform/base/File.h"

#pragma pack(push, 1)
struct FinanceStatementRecord {
    char m_szCode[6];  // not terminated; a first byte 0 marks an empty record
    int32_t m_nReportKey;
    int32_t m_nUpdateStamp;
    float m_fValues[118];
};
#pragma pack(pop)
static_assert(sizeof(FinanceStatementRecord) == 486, "finance-statement records are 486 bytes");

constexpr int FINANCE_STATEMENT_HEADER_SIZE = 16;
constexpr uint32_t FINANCE_STATEMENT_FILE_TYPE = 20040401;
constexpr uint32_t FINANCE_STATEMENT_VERSION = 2;

class FinanceStatmentFile {
public:
    FinanceStatmentFile() = default;
    ~FinanceStatmentFile();
    FinanceStatmentFile(const FinanceStatmentFile&) = delete;
    FinanceStatmentFile& operator=(const FinanceStatmentFile&) = delete;

    // The finance folder + code + ".dat"; with NULL the finance folder alone.
    static CString GetFilePath(const char* code);
    // The stock's file, opened (created when missing, never truncated) on
    // first use and kept open; 1 with the file in out, 0 with out NULL.
    int OpenFile(const char* code, CFile** out);
    // Closes every open file; 1, or 0 after a logged exception.
    int CloseAll();
    // Files the records; 1 done, 0 for no records or after an exception.
    int InstallRecords(const FinanceStatementRecord* records, int16_t count);
    // Installs the request's file (path, window to notify); continueFlag,
    // when given, is read before every record. Returns the text for the
    // installation report.
    CString InstallFile(const InstallRequest& request, const int32_t* continueFlag);

    // The last update stamp in the program profile (0 when absent).
    static int32_t ReadLastUpdate();
    static void WriteLastUpdate(int32_t stamp);

private:
    std::unique_ptr<std::map<std::string, std::unique_ptr<CFile>>> m_pFiles;
};
