#pragma once
// How a scan's messages reach its target window on the window's thread.
// A synchronous cross-thread send per row costs a wake of the window
// thread and a wait for its answer each, which for a whole market is most
// of the run. The rows (codes 4, 99 and 15) are copied instead and queued;
// one posted wake lets the window thread deliver every row ready, in order,
// at most once per screen frame, so the window also repaints at most that
// often. Every other message still waits for its answer, after the rows
// sent before it.

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/base/WinTypes.h"

struct BatchRunProgress;

class CalcRowRelay {
public:
    // The calling thread's relay, made on first use with a hidden window of
    // that thread; it lasts as long as the process.
    static CalcRowRelay& ForThisThread();

    CalcRowRelay();
    ~CalcRowRelay();
    CalcRowRelay(const CalcRowRelay&) = delete;
    CalcRowRelay& operator=(const CalcRowRelay&) = delete;

    // The thread whose windows the relay serves.
    DWORD ThreadId() const { return m_thread; }
    bool Ready() const { return m_window != nullptr; }

    // Any thread but the relay's own: "Compile Data" with the code and data
    // to the target, in the order of the calls. A row returns 1 at once;
    // anything else returns the target's answer. A row still waiting when
    // its scan is asked to stop is not delivered, as a scan sends no row
    // after a stop; nothing still waiting when the program closes (the
    // closing word set) is delivered at all, as the scan sends nothing then.
    LRESULT Send(HWND target, WPARAM code, LPARAM data, const std::atomic<int>* scanStatus,
                 const std::atomic<bool>* closing = nullptr);
    // Any thread but the relay's own: a run record of a scan's calculators
    // ("PYM_DOWNLOADDATA_MSG" 2) to the target, in order with the rows.
    // Progress is copied and queued like a row and answers 0; a start or
    // an end waits for the target's answer.
    LRESULT SendRunProgress(HWND target, const BatchRunProgress& progress, const std::atomic<int>* scanStatus,
                            const std::atomic<bool>* closing = nullptr);
    // Any thread but the relay's own: waits until every row queued has been
    // delivered (or dropped, for a scan asked to stop).
    void Flush();
    // Rows still queued are dropped (the program is closing).
    void Drop();

    // How many rows may wait before the sender waits for their delivery.
    static constexpr size_t kQueueLimit = 4096;
    // The shortest time between two deliveries: a screen frame.
    static constexpr std::chrono::milliseconds kFrame{16};

private:
    struct Row;
    // Queues the row and wakes the window thread (or waits, when too many
    // wait already).
    void Queue(std::unique_ptr<Row> row);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The window thread: delivers the rows queued now, or (all) until none
    // is left.
    void Deliver(bool all);
    void OnWake();

    DWORD m_thread = 0;
    HWND m_window = nullptr;
    std::mutex m_lock;
    std::deque<std::unique_ptr<Row>> m_rows;  // guarded by m_lock
    bool m_wakePosted = false;                // guarded by m_lock
    // The window thread only.
    std::chrono::steady_clock::time_point m_lastDelivery{};
    bool m_timerSet = false;
};
