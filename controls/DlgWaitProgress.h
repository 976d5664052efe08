#pragma once
// CDlgWaitProgress: the modeless please-wait window of long work: a status
// line, a progress bar, a log shown on request and a stop button whose
// meaning depends on the kind of work watched (a connection, a transfer, a
// calculation). The window deletes itself when destroyed and clears its
// creator's instance pointer. CenterWindowOnScreen places a window in the
// middle of the screen's work area.

#include <chrono>
#include <functional>

#include "platform/base/CString.h"
#include "controls/ColorProgressCtrl.h"
#include "controls/PymBaseDialog.h"

class CDlgWaitProgress : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 102;
    static constexpr int IDC_STATUS = 1003;
    static constexpr int IDC_PROGRESS = 1000;
    static constexpr int IDC_DETAILS = 10321;
    static constexpr int IDC_LOG = 10320;

    // Kinds of work; what the stop button does with each.
    enum Kind : int {
        kConnection = 1,   // close, then the active page frame reconnects
        kTransfer = 2,     // the same
        kStopAtOnce = 3,   // stop the batch calculation, close
        kAskBusy = 4,      // while busy: ask first; clears the busy flag
        kJustClose = 5,
        kIncomplete = 6,   // warn that results become incomplete, stop, close
        kReusable = 999,   // hide only
    };

    // Creates the window at once (visible), kind 1. `instance` is the
    // creator's pointer to it, cleared when the window goes.
    CDlgWaitProgress(int value, CDlgWaitProgress** instance, CWnd* parent, char showDetails);
    ~CDlgWaitProgress() override;

    // The worker's report: a text for the log, the bar at done / total (or
    // 0 when finished); 0 once the window is closed, so the worker stops.
    int Progress(unsigned done, unsigned total, int finished, const CString& text);

    void SetPos(float value);
    // The status line shows the text; the log gets it as a new line.
    void AddText(const CString& text);
    void ShowStopButton(int show);
    // True for a quote answer (type 0x0201) while the window waits for quotes.
    bool IsWaitingForQuotes(const void* packet) const;
    // What the stop button and Esc do, by the kind.
    void Stop();

    int m_nKind = kConnection;
    CColorProgressCtrl m_progress;
    int m_bNoStopConfirm = 0;
    int m_bWaitQuotes = 0;
    int m_bShowDetails = 0;
    int m_bStopEnabled = 1;
    int m_bClosed = 0;

    // The program-wide busy flag of kind-4 work.
    static int& BusyFlag();
    // Stops the running batch calculation (kinds 3 and 6); installed by the
    // calculation's owner.
    static void SetBatchCalcStopper(std::function<void()> stopper);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override {}
    afx_msg void OnDetails();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    afx_msg void OnTimer(UINT_PTR id);

private:
    // The log edit: whoever reads its text or lines first gets the lines
    // still waiting for the next frame.
    class CLogEdit : public CWnd {
    public:
        CDlgWaitProgress* m_owner = nullptr;

    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    };

    void Close();
    void ReconnectActiveFrame();
    // Writes the lines waiting into the log edit and scrolls it to the last.
    void FlushLog();
    // The log stands within the window (the details are shown).
    bool LogShown();

    CLogEdit m_log;
    // A calculation adds a line per stock, thousands a second: the log
    // takes them at most once per screen frame while it is shown, and only
    // when it is shown or read while it is not, as laying its whole text
    // out again for each would make the run quadratic in its lines.
    CString m_pendingLog;
    bool m_logTimer = false;
    bool m_flushing = false;
    std::chrono::steady_clock::time_point m_lastLogFlush{};
};

// Moves the window, keeping its size, so that its centre is the middle of
// the screen's work area; nothing for a null window or one without handle.
void CenterWindowOnScreen(CWnd* window);
