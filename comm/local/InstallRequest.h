#pragma once
// The records of a data installation: the request a data dialog hands to
// the page frame's download worker, and the progress record the worker
// sends back with "PYM_DOWNLOADDATA_MSG".

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// Flags of an installation request.
constexpr uint16_t INSTALL_HISTORY_DATA = 0x0008;
constexpr uint16_t INSTALL_FINANCE_STATEMENTS = 0x8000;  // with INSTALL_HISTORY_DATA
constexpr uint16_t INSTALL_GENERATE_FILE = 0x0800;       // when INSTALL_HISTORY_DATA is clear
constexpr uint16_t INSTALL_NO_OPERATION = 0x0400;

// What the data generation is to produce.
struct DataGenerationRequest {
    int32_t m_nStartDate = 0;   // YYYYMMDD
    int32_t m_nCountOrEnd = 0;  // a number of days, or (above 9999999) the end date; 0 all dates
    CString m_strOutput;
    int32_t m_nUnused = 0;
    int32_t m_nMinute = 0;      // 0 day data, 1 minute data
};

// Lives only in memory (it holds text objects), so it is not packed.
struct InstallRequest {
    uint16_t m_wFlags = 0;
    HWND m_hWnd = nullptr;              // window to notify
    CString m_strPath;                  // the source to install
    DataGenerationRequest m_generate;   // INSTALL_GENERATE_FILE
};

// wParam of "PYM_DOWNLOADDATA_MSG".
constexpr WPARAM INSTALL_MSG_PROGRESS = 2;        // lParam: InstallProgress*
constexpr WPARAM INSTALL_MSG_REPORT = 8;          // lParam: a byte 0, then the report text
constexpr WPARAM INSTALL_MSG_CLIENT_VERSION = 9;  // a new client version file arrived

#pragma pack(push, 1)
struct InstallProgress {
    int32_t m_nCode;
    int32_t m_nA;
    int32_t m_nB;
};
#pragma pack(pop)
static_assert(sizeof(InstallProgress) == 12);

// Progress codes.
constexpr int32_t INSTALL_START = 0;       // a = -1; the window answers with an int32_t* continue flag
constexpr int32_t INSTALL_END = 2;         // a = 1 success, -1 failure
constexpr int32_t INSTALL_STEP = 5;        // a = total, b = done
constexpr int32_t INSTALL_EXCEPTION = 7;
constexpr int32_t INSTALL_FILE_FAILED = 8;

// The program-wide installation window: set by the first request that
// names a window; the received-file installation and the data map report
// to it too.
HWND GetInstallationWindow();
void SetInstallationWindow(HWND window);

// Sends a progress record to the window (nothing without a window);
// returns the window's answer.
LRESULT SendInstallProgress(HWND window, int32_t code, int32_t a, int32_t b);
// Reads and writes the continue flag the window owns (shared with its thread).
int32_t ReadContinueFlag(const int32_t* flag);
void WriteContinueFlag(int32_t* flag, int32_t value);
