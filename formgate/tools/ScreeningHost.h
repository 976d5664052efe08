#pragma once
// What the screening dialogs exchange with the host window: the "Compile
// Data" codes in both directions, the completion of a request before it is
// sent, the stock ranges a request scans, the screening section of the
// library's profile, and the result block files a run leaves behind.

#include <cstdint>
#include <memory>
#include <vector>

#include "formula/engine/ScreeningRecords.h"
#include "formula/engine/SharedRecords.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CStockInfo;

// Library to host.
enum : WPARAM {
    COMPILE_DATA_SCREEN_TO_BLOCK = 1,
    COMPILE_DATA_PICK_RANGE = 2,
    COMPILE_DATA_RESULT_TO_BLOCK = 8,
    COMPILE_DATA_STOP = 9,
    COMPILE_DATA_FIND_STOCK = 19,
    COMPILE_DATA_SCREEN_CLOSING = 20,
    COMPILE_DATA_SHOW_RESULTS = 21,
    COMPILE_DATA_CREATE_RESULT_GRID = 37,
    COMPILE_DATA_BATCH_SCREEN = 48,
    COMPILE_DATA_SCREEN = 30074,
    COMPILE_DATA_SCREEN_INDICATOR = 30076,
    COMPILE_DATA_UPDATE_QUOTES = 30077,
    COMPILE_DATA_INDICATOR_SORT = 30080,
    COMPILE_DATA_INDICATOR_SORT_ALT = 30081,
};

// Host to dialog.
enum : WPARAM {
    SCREEN_NOTIFY_SET_RANGES = 1,
    SCREEN_NOTIFY_RUN_INTO_BLOCK = 2,
    SCREEN_NOTIFY_GET_RANGES = 3,
    SCREEN_NOTIFY_HIT = 4,
    SCREEN_NOTIFY_DONE = 5,
    SCREEN_NOTIFY_PROGRESS = 99,
};

// The answer a picker's cancel sends with 30080 and 30081.
inline constexpr LPARAM kIndicatorSortCancelled = -12;

// Where a dialog's requests go: the owner window the request dispatcher
// handed over while it exists, else the library's host window.
HWND ScreeningHostWindow(HWND owner = nullptr);
// The owner window an ExpressRequest names (its low 32 bits), or null.
HWND RequestOwnerWindow(int32_t owner);

// "Compile Data" to a window; 0 when the window is gone.
LRESULT SendCompileData(HWND window, WPARAM code, LPARAM data);

// Today as YYYYMMDD, local time.
int32_t TodayDate();

// Before each send: an end date of 0 becomes today's, and the host's
// parameter field is null.
void CompleteScreeningRequest(ScreeningRequest& request);

// The stock a hit notice names, or null when the stock was not selected.
CStockInfo* HitStock(const ScreeningProgress* progress);
// Processed and total stocks of a notice (done counts the notice's stock).
int ProgressDone(const ScreeningProgress* progress);
int ProgressTotal(const ScreeningProgress* progress);

// The ranges a dialog scans: owned entries, handed to the host as the
// CPtrArray of StockRangeItem pointers it expects.
class StockRangeList {
public:
    StockRangeList() = default;
    StockRangeList(const StockRangeList&) = delete;
    StockRangeList& operator=(const StockRangeList&) = delete;

    void Add(const CString& name, int32_t code);
    void Clear();
    // Copies of the entries of a host's list of StockRangeItem pointers.
    void ReplaceWith(const CPtrArray* entries);
    bool Empty() const { return m_items.empty(); }
    size_t Size() const { return m_items.size(); }
    const StockRangeItem& At(size_t i) const { return *m_items[i]; }
    CPtrArray* Pointers() { return &m_pointers; }
    // The names joined by ",".
    CString Names() const;

private:
    std::vector<std::unique_ptr<StockRangeItem>> m_items;
    CPtrArray m_pointers;
};

// The section "选股-时间-股票范围-选项" of the library's profile.
struct ScreeningProfile {
    int32_t runInterval = 60000;     // between the runs of an automatic cycle, ms
    int32_t cycleInterval = 300000;  // from a cycle's end to the next, ms
    CString resultFolder;            // ends with a separator
    int32_t days = 0;
    int32_t endDate = 0;
    uint16_t flags = 64;
};

inline constexpr const char* kScreeningSection = "选股-时间-股票范围-选项";

// Reads the section; the ranges fall back to 上证Ａ股 and 深证Ａ股 when it
// names none. The result folder is made when missing.
ScreeningProfile ReadScreeningProfile(StockRangeList& ranges);
// Writes "时间", "股票范围" and "选项".
void WriteScreeningProfile(const ScreeningRequest& request, const StockRangeList& ranges);
// The two default ranges.
void AddDefaultRanges(StockRangeList& ranges);

// A result block file: int32 888, then the 8-byte codes in hit order. Not
// written without stocks. False when the file could not be written.
bool WriteResultBlock(const CString& folder, const CString& name, const std::vector<CStockInfo*>& stocks);
std::vector<uint8_t> ResultBlockBytes(const std::vector<CStockInfo*>& stocks);
