#pragma once
// CDataDownload: the data download dialog. Each instance is modeless and the
// main window of a user-interface thread of its own (CDataDownloadThread),
// with a private communication manager and its own connection to the
// download server, so downloads never share the quote connection and
// several can run side by side. It asks the server for the list of
// markets, lets the user check markets and stocks, and writes the bar files
// the server sends into the local history files.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "comm/CommDataManager.h"
#include "comm/CommDataNotify.h"
#include "comm/SiteRecord.h"
#include "comm/tools/DownloadProtocol.h"
#include "platform/controls/Controls.h"
#include "platform/controls/DateTimeCtrl.h"
#include "platform/window/WinThread.h"
#include "controls/PymBaseDialog.h"
#include "controls/TreeCtrlSkin.h"

// Control ids of dialog 309.
constexpr int IDD_DATA_DOWNLOAD = 309;
constexpr int IDC_DOWNLOAD_TREE = 1589;
constexpr int IDC_DOWNLOAD_KIND = 1007;
constexpr int IDC_DOWNLOAD_FROM = 10132;
constexpr int IDC_DOWNLOAD_TO = 10133;
constexpr int IDC_DOWNLOAD_FILL_ALL = 1019;
constexpr int IDC_DOWNLOAD_START = 1006;
constexpr int IDC_DOWNLOAD_STATUS = 1011;
constexpr int IDC_DOWNLOAD_COUNTER = 1020;
constexpr int IDC_DOWNLOAD_PROGRESS = 1010;
constexpr int IDC_DOWNLOAD_AUTO_CLOSE = 10131;
constexpr int IDC_DOWNLOAD_CLOSE_PROGRAM = 10134;
constexpr int IDC_DOWNLOAD_SETTINGS = 10064;
constexpr int IDC_DOWNLOAD_RECONNECT = 10065;
constexpr int IDC_DOWNLOAD_ADD_STOCK = 10066;
constexpr int IDC_DOWNLOAD_NEW = 10067;
constexpr int IDC_DOWNLOAD_HIDE_MAIN = 10068;
constexpr int IDC_DOWNLOAD_DATA_FOLDER = 10070;
constexpr int IDC_DOWNLOAD_PASSWORD = 10363;

// The program-wide switch of the server maintenance mode, off unless the
// program profile's [DataDownload] ServerMode is not 0 (an operator's
// setting; nothing in the program writes it).
bool DownloadServerMode();

// The status line while a channel connects or after it failed to; empty for
// any other event.
CString ConnectStatusText(const CommEvent& event);

class CDataDownload;
struct KLineRecord;
// Opens the server data correction dialog for the operation (109 to 111)
// over the download dialog; the settings install it. The dialog it made,
// which keeps the dialog's pointer up to date until its window is gone.
using BarEditorOpener = void (*)(CDataDownload* creator, int operation, CPymBaseDialog** slot);
void SetBarEditorOpener(BarEditorOpener opener);

class CDataDownload : public CPymBaseDialog, public CCommDataNotify {
public:
    CDataDownload();
    ~CDataDownload() override;

    // Makes the window from template 309 and shows it (on the calling thread).
    BOOL CreateModeless() override;

    // What the dialog sends and counts (for its own thread and for tests).
    const DownloadRequestFields& LastRequest() const { return m_lastRequest; }
    int Done() const { return m_done; }
    int Total() const { return m_total; }
    bool HasList() const { return m_root != nullptr; }

    // The number of download dialogs alive, process-wide.
    static int InstanceCount();
    // The close-program-when-all-done flag.
    static bool CloseProgramWhenDone();

    // Replaces count bars of the stock on the server (operation 109, 110 or
    // 111: 1-minute, 5-minute or day bars) once the user confirms; 1 when sent.
    int SendBarsToServer(int operation, const StockCode& code, const KLineRecord* bars, int count);

    // CCommDataNotify: the dialog's channel events (its manager routes them here).
    LRESULT OnChannelEvent(WPARAM wParam, CommEvent* event) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The dialog is always made with new and lives as long as its window.
    void PostNcDestroy() override;
    afx_msg void OnAddStock();
    afx_msg void OnDestroy();
    afx_msg void OnStart();
    afx_msg void OnFillAll();
    afx_msg void OnCloseProgramFlag();
    afx_msg void OnKindChange();
    afx_msg void OnSettings();
    afx_msg void OnReconnect();
    afx_msg void OnNewDownload();
    afx_msg void OnHideMain();
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCompileDragData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ReadSite();
    void ConnectDownloadChannel();
    void ClearTree();
    void SetStatus(const CString& text);
    void EnableControls(BOOL enable);
    int SelectedKind() const;
    void StartDownload();
    void StopDownload();
    void HandleAnswer(const uint8_t* packet, int length);
    void InsertList(const DownloadAnswer& answer);
    void WriteFileAnswer(const DownloadAnswer& answer);
    void FinishDownload();
    void CloseDownload();

    CTreeCtrlSkin m_tree;
    CComboBox m_kindList;
    CDateTimeCtrl m_from;
    CDateTimeCtrl m_to;
    CProgressCtrl m_progress;

    CCommDataManager m_comm;
    ServerChoice m_site{};
    void* m_toServer = nullptr;  // the server mode's forwarding tool; null with the mode off
    CPymBaseDialog* m_barEditor = nullptr;  // the server data correction dialog while it stands
    std::vector<std::unique_ptr<StockCode>> m_entries;  // item data of the tree
    HTREEITEM m_root = nullptr;  // "所有品种"; null until the list arrived
    uint16_t m_kind = 0;
    uint32_t m_period = 0;
    uint32_t m_start = 0;
    uint32_t m_end = 0;
    CString m_realtimeFolder;
    std::vector<const StockCode*> m_marketItems;
    uint8_t m_tickFiles = 0;
    uint8_t m_completeData = 1;
    uint8_t m_wordOrder = 0;
    uint8_t m_recordConversion = 0;
    int m_done = 0;
    int m_total = 0;

    DownloadRequestFields m_lastRequest;
    bool m_downloading = false;
    bool m_closing = false;
    uint32_t m_ownerKey = 0;
};

// The user-interface thread of one download dialog.
class CDataDownloadThread : public CWinThread {
    DECLARE_DYNCREATE(CDataDownloadThread)
public:
    CDataDownloadThread() = default;
    BOOL InitInstance() override;

    CPymBaseDialog* m_dialog = nullptr;  // taken from the waiting slot when null
};

// Starts a download dialog (made by the caller, no window yet) on a thread
// of its own at the highest priority. The first call records the calling
// thread's main window as the program's main window. Returns the thread.
CWinThread* StartDownloadThread(CDataDownload* dialog);

// The program's main window, told to close when the last download dialog
// closes with "全部完成主程序关闭。" checked; StartDownloadThread records it
// from the calling thread when not set.
void SetDownloadMainWindow(HWND window);

// What the dialog borrows from the page frame: the keyboard wizard (a key
// typed in the tree, or "添加商品"; true when it took the key) and the
// communication settings. The frame installs them; without them the keys
// go to the tree and the settings button only re-reads the settings file.
struct DownloadDialogHooks {
    std::function<bool(HWND dialog, const MSG& key)> keyToWizard;
    std::function<void(HWND dialog)> openCommSettings;
};
void SetDownloadDialogHooks(DownloadDialogHooks hooks);

// Ends every download thread started so far (dialogs still open are
// destroyed with their threads) and waits for them, at most waitLimit
// milliseconds in all, handling what they send to this thread meanwhile: the
// program's end and tests. A thread still running then is left to the
// process's end, with a run-log line.
inline constexpr DWORD kDownloadThreadsWaitLimit = 10000;
void EndDownloadThreads(DWORD waitLimit = kDownloadThreadsWaitLimit);
// Counts a user-interface thread among the download threads EndDownloadThreads ends.
void RememberDownloadThread(CWinThread* thread);

// The window of the most recently started download dialog once it exists
// (tests and the program's shut-down); null before.
HWND LastDownloadWindow();

// Registers template 309 (the program's resources may replace it).
void RegisterDownloadTemplates();
