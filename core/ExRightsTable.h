#pragma once
// The program-wide ex-rights table: the bonus shares, rights issues and
// dividends of every stock, keyed by the six code characters, kept in
// "default.PWR" in the settings folder; and the adjustment of K-line bars
// for those events, forward (prices before an event are brought down to the
// level after it) and backward (prices from an event on are raised).

#include <cstdint>

#include "core/KLineRecord.h"
#include "core/StockCode.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

constexpr int EXRIGHTS_FILE_HEADER_SIZE = 12;
constexpr int32_t EXRIGHTS_END_MARK = -1;

#pragma pack(push, 1)
// The 16-byte stock block of an ex-rights file.
struct ExRightsFileStock {
    uint16_t m_wZero;
    char m_szCode[6];
    uint8_t m_reserved[8];
};
// One event of an ex-rights file.
struct ExRightsFileEvent {
    uint32_t m_dwTime;   // seconds since 1970, local midnight of the ex-rights date
    float m_fBonus;      // F: bonus shares per share
    float m_fRights;     // G: rights shares per share
    float m_fPrice;      // P: rights issue price
    float m_fDividend;   // D: cash dividend per share
};
// One event in memory.
struct ExRightsEvent {
    uint8_t m_byKind = 1;
    int32_t m_nDate = 0;      // YYYYMMDD
    float m_fFactor = 1;      // 1 + F + G (1 when that sum is 0)
    float m_fCash = 0;        // P * G - D
    float m_fBonus = 0;
    float m_fRights = 0;
    float m_fPrice = 0;
    float m_fDividend = 0;
};
#pragma pack(pop)
static_assert(sizeof(ExRightsFileStock) == 16);
static_assert(sizeof(ExRightsFileEvent) == 20);
static_assert(sizeof(ExRightsEvent) == 29, "ex-rights entries are 29 bytes");

// An event of the values, with its factor and cash adjustment derived.
ExRightsEvent MakeExRightsEvent(int32_t date, float bonus, float rights, float price, float dividend);

// Adjustment modes.
constexpr int EXRIGHTS_MODE_FORWARD_LEGACY = 1;  // taken as forward
constexpr int EXRIGHTS_MODE_FORWARD = 0x20000;
constexpr int EXRIGHTS_MODE_BACKWARD = 0x40000;

// Flags a marked bar gets.
constexpr uint16_t KLINE_FLAG_EXRIGHTS_MARK = 0x2080;

// Chart periods the adjustment tells apart.
constexpr int EXRIGHTS_PERIOD_DAY = 6;
constexpr int EXRIGHTS_PERIOD_WEEK = 7;
constexpr int EXRIGHTS_PERIOD_MONTH = 8;

// The per-bar information lists a chart keeps beside its bars: marking a
// bar attaches its event as entry 1 of the bar's list.
class CKLineInfoMarker {
public:
    virtual ~CKLineInfoMarker() = default;
    // Attaches info as entry slot of the bar's list, creating the list.
    virtual void AttachInfo(KLineRecord* bar, int slot, void* info) = 0;
    virtual void DetachInfo(KLineRecord* bar, int slot) = 0;
};
constexpr int KLINE_INFO_EXRIGHTS_SLOT = 1;

// "default.PWR" in the settings folder.
CString GetExRightsFilePath();

// With the standard path (compared without case) the table is saved to it
// (nothing is written while the table is empty) and the result is 0.
// Otherwise the file (an empty path: the standard file) is read into the
// table and the number of stocks returned; an imported file is also copied
// to the standard path, and the newest event date goes to the program
// profile ("LastUpdated", "exright.dat"). A missing, empty or stockless file
// leaves the table as it was and gives 0.
int LoadExRightsFile(const char* path);
// The stock's events (owned by the table), created empty and entered when
// missing; NULL for a NULL code or without table. Valid until the next load
// or free.
CPtrArray* GetExRightsListPtr(const StockCode* code);
// Copies the stock's event pointers into out (emptied first) and returns
// their number; a missing stock gets an empty entry in the table.
int GetExRightsList(const StockCode* code, CPtrArray* out);
// Deletes every event and list and empties the table; deletes the table
// object too when deleteTable is set. Returns 0.
int FreeExRightsMap(BOOL deleteTable);

// Adjusts one bar for the events in mode (forward, backward, or any other
// value: marking only); marker may be NULL. Returns 1.
int AdjustKLineBar(KLineRecord* bar, const CPtrArray* events, int mode, int priceUnit, CKLineInfoMarker* marker,
                   int period);
// Adjusts day bars of the stock for its events (mode 1 or 0x20000 forward,
// 0x40000 backward); returns count, or -1 when bars, code or mode is
// missing or the stock has no event list (no table). This is the table's
// implementation of the period merge's AdjustKLineForExRights.
int AdjustBarsForExRights(KLineRecord* bars, int count, const StockCode* code, int mode);
// 1 when two YYYYMMDD dates lie in the same calendar week (Sunday first).
int IsSameWeek(int32_t dateA, int32_t dateB);

// --- filling the table from other sources (the received-file installation)

// Creates the table when missing, then empties it.
void ResetExRightsTable();
// Enters a list of events under the code text, taking ownership of the
// events; FALSE (and the events deleted) when the code is already present
// or there is no table.
BOOL AddExRightsList(const char* codeText, CPtrArray& events);
// Number of stocks; 0 without table.
int GetExRightsStockCount();
