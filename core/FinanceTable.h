#pragma once
// The program-wide finance table: the current finance record of every stock
// (share structure, the latest balance and income figures), keyed by the
// six code characters, kept in "curfinance.fin" in the settings folder. The
// formula functions read it through GetFinanceField and
// GetCirculatingShares.

#include <cstdint>

#include "core/HostAlloc.h"
#include "core/StockCode.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

constexpr int FINANCE_VALUE_COUNT = 39;
constexpr int FINANCE_FILE_HEADER_SIZE = 8;

#pragma pack(push, 1)
// One record of a finance file.
struct FinanceFileRecord {
    uint32_t m_dwZero;
    char m_szCode[6];  // no terminator
    float m_fValues[FINANCE_VALUE_COUNT];
};
// One record of the table: the valid flag, then the values.
struct FinanceRecord {
    int32_t m_nValid;  // 1
    float m_fValues[FINANCE_VALUE_COUNT];
};
#pragma pack(pop)
static_assert(sizeof(FinanceFileRecord) == 166, "finance file records are 166 bytes");
static_assert(sizeof(FinanceRecord) == 160, "finance records are 160 bytes");

// The value every accessor returns for a missing value: the smallest 32-bit
// integer as a floating value.
constexpr double FINANCE_NO_VALUE = -2147483648.0;

// Finance columns (also the string resource ids of their captions).
constexpr int FINANCE_COL_TOTAL_SHARES = 11151;       // "总股本(万)"
constexpr int FINANCE_COL_B_SHARES = 11155;           // "B股"
constexpr int FINANCE_COL_FLOATING_A_SHARES = 11157;  // "流通A股"
constexpr int FINANCE_COL_EARNINGS_PER_SHARE = 11195; // "每股收益(元)"

// "curfinance.fin" in the settings folder.
CString GetFinanceFilePath();

// With the standard path (compared without case) the table is saved to it
// (nothing is written while the table is empty) and the result is 0.
// Otherwise the file (an empty path: the standard file) is read into the
// table and the number of entries returned; an imported file is also copied
// to the standard path. A missing, empty or recordless file leaves the table
// as it was and gives 0.
int LoadFinanceFile(const char* path);
// The stock's record, or NULL (NULL code, no table, or not in it). Valid
// until the next load or free.
FinanceRecord* FindFinanceRecord(const StockCode* code);
// Frees every record and empties the table; deletes the table object too
// when deleteTable is set. Returns 0.
int FreeFinanceMap(BOOL deleteTable);

// The value of a finance column (ids 11151-11159: values 2-10, 11172-11199:
// values 11-38), without attachment; FINANCE_NO_VALUE for other ids and for
// a NULL record.
CalcValueLayout GetFinanceField(const FinanceRecord* record, int columnId);
// Circulating shares: column 11155 for B shares (sub-market 2), 11157 for
// other non-index stocks, times 100; 0 for indices; the no-value marker for
// a NULL code or a missing value.
CalcValueLayout GetCirculatingShares(const FinanceRecord* record, const StockCode* code);

// --- filling the table from other sources (the received-file installation)

// Creates the table when missing (sized to the stocks of all markets), then
// empties it.
void ResetFinanceTable();
// Enters a record under the code text; FALSE (and nothing entered) when the
// code is already present or there is no table.
BOOL AddFinanceRecord(const char* codeText, const FinanceRecord& record);
// Number of entries; 0 without table.
int GetFinanceRecordCount();
