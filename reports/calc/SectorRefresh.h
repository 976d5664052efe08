#pragma once
// What the sector report does to get its data: the block list refresh on a
// thread of its own (the sector table's blocks and the report's categories),
// the choice between the saved statistics and fresh quotes, and the sector
// quote request with its time-out and answer. The report window owns one and
// hands it its menu commands, timers and answers.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "reports/calc/SectorReportTable.h"

struct CommEvent;
class CBlockStatTable;
class CQKChildFrame;

// "Compile Data" codes the refresh sends its report.
constexpr WPARAM kSectorRefreshAborted = 33;
constexpr WPARAM kSectorRefreshDone = 12;
// With kSectorRefreshAborted: there were no block definitions to read, which
// the report tells the user on its own thread (a message box keeps state of
// the user-interface thread, so the refresh's thread never shows one).
constexpr LPARAM kSectorRefreshNoBlocks = 1;
constexpr UINT kSectorQuoteTimeout = 30000;

class CSectorRefresh {
public:
    // The report window gets the "Compile Data" codes and the timer.
    CSectorRefresh(HWND report, CBlockStatTable& table);
    ~CSectorRefresh();
    CSectorRefresh(const CSectorRefresh&) = delete;
    CSectorRefresh& operator=(const CSectorRefresh&) = delete;

    // Starts the block list refresh; false when it runs already or its
    // thread cannot start (the user is told).
    bool StartSectorRefresh();
    // The report's part of an aborted refresh, on its thread: tells the user
    // why, when the refresh gave a reason.
    void OnRefreshAborted(LPARAM why);
    bool Running() const { return m_running.load() != 0; }
    // The refresh's body; public so the thread's entry can reach it.
    int RefreshBlocks();

    enum class Next { Show, Requested, Aborted };
    // After the grid is rebuilt: show the saved statistics or ask for quotes.
    // command 30082 always asks (online), 30106 shows a fresh saved run.
    Next RefreshSectorData(int command, CQKChildFrame* frame, bool online);

    // Sends the sector quote request over the frame and starts the time-out.
    bool SendSectorRequest(CQKChildFrame& frame);
    // The report's answer handler: 1 when the answer was the sector quotes
    // and was taken into the table.
    int OnCommDataAlt(const CommEvent* event);
    // The report's timer: true when it was the quote time-out (the user is
    // told; the answer is still awaited).
    bool OnTimer(UINT_PTR id);

    uint32_t OwnerKey() const { return m_owner; }
    UINT_PTR TimerId() const { return reinterpret_cast<UINT_PTR>(this); }
    bool Waiting() const { return m_waiting; }
    std::vector<CString> Categories() const;
    SectorReportTable& Saved() { return m_saved; }

private:
    void Tell(WPARAM code, LPARAM data = 0);

    HWND m_report;
    CBlockStatTable& m_table;
    uint32_t m_owner;
    std::atomic<int> m_running{0};
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
    bool m_waiting = false;
    mutable std::mutex m_lock;
    std::vector<CString> m_categories;
    SectorReportTable m_saved;
};

// Online as the sector report means it: a page frame is active and a
// communication channel is connected.
bool IsSectorReportOnline();
