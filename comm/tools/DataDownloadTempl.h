#pragma once
// CDataDownloadTempl: a transfer window. A small hidden dialog on a
// user-interface thread of its own with a private communication manager;
// it carries the page frame's request batches for one market channel over a
// fresh connection of its own and hands every answer to the program's main
// window as if the main connection had received it. At most one window per
// channel (1 quotes, 2 futures, 4 foreign exchange, 5 Hong Kong, 6 foreign
// markets).

#include <ctime>
#include <functional>
#include <mutex>
#include <vector>

#include "comm/CommDataManager.h"
#include "comm/CommDataNotify.h"
#include "comm/SiteRecord.h"
#include "controls/PymBaseDialog.h"

constexpr int IDD_TRANSFER_WINDOW = 30882;
constexpr int IDC_TRANSFER_STATUS = 10036;
constexpr UINT_PTR TRANSFER_REQUEST_TIMER = 1;   // a batch was queued
constexpr UINT_PTR TRANSFER_WATCHDOG_TIMER = 2;  // no data for too long
constexpr uint16_t PKT_TRANSFER_MARK = 0x1905;   // sent after every connection; the server answers it

class CDataDownloadTempl : public CPymBaseDialog, public CCommDataNotify {
public:
    explicit CDataDownloadTempl(int channel);
    ~CDataDownloadTempl() override;

    // Makes the window hidden (shown when ShowWhenMade was asked for first).
    BOOL CreateModeless() override;
    LRESULT OnChannelEvent(WPARAM wParam, CommEvent* event) override;

    // Any thread: appends a packed batch and (re)starts the request timer.
    void Queue(std::vector<uint8_t> batch, int option);
    // Any thread: shows the window now, or once it is made.
    void ShowFromAnyThread();

    int Channel() const { return m_channel; }
    size_t QueuedCount() const;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    // Always made with new; lives as long as its window.
    void PostNcDestroy() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnQueued(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowRequest(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Reconnect();
    void FlushQueue(CCommChannel* channel);
    void SetStatus(const CString& text);
    void StartWatchdog();
    void StopWatchdog();

    CCommDataManager m_comm;
    ServerChoice m_site{};
    int m_option = 0;
    uint16_t m_channel = 0;
    mutable std::mutex m_queueLock;
    std::vector<std::vector<uint8_t>> m_queue;
    std::time_t m_lastData = 0;
    UINT_PTR m_watchdog = 0;
    bool m_showWhenMade = false;
    HWND m_ready = nullptr;  // the window, once other threads may post to it (under m_queueLock)
};

// The window of the channel, made (hidden, on a thread of its own) when
// there is none; null for a channel that has no transfer window.
CDataDownloadTempl* GetTransferWindow(int channel);
// GetTransferWindow of channels 1, 2, 4, 5 and 6; mode 1 also shows them.
void OpenTransferWindows(int mode);
// Packs the requests into one batch and queues it on the window with the
// connect option; false when they cannot be packed (nothing is queued).
bool QueueTransferRequest(CDataDownloadTempl* window, const std::vector<std::vector<uint8_t>>& requests,
                          int option);

// Destroys every transfer window and waits for their threads (the
// program's end and tests); the next GetTransferWindow makes a new one.
void EndTransferWindows();

// Where answers go: the program's main window (recorded from the thread
// that makes the first window, or set here).
void SetTransferMainWindow(HWND window);
// The request delay (1000 ms) and the clock of the watchdog, for tests.
void SetTransferRequestDelay(UINT milliseconds);
void SetTransferClock(std::function<std::time_t()> now);
// The window handle of a transfer window once it exists (null before).
HWND TransferWindowHandle(int channel);
