#pragma once
// CDlgAutoUpdatePrompt: the auto-update dialog, the main window of a
// user-interface thread of its own (CUpdateProgramThread). It lists the
// files of the update plan with their versions and takes the user's choice;
// "立刻升级程序" opens its own connection to the quote server and fetches
// the files into the update folder (UpdateDownload checks each one). When
// the set is complete the dialog says where it lies; it starts nothing.

#include "comm/CommDataManager.h"
#include "comm/CommDataNotify.h"
#include "comm/tools/AutoUpdate.h"
#include "platform/controls/Controls.h"
#include "platform/window/WinThread.h"
#include "controls/PymBaseDialog.h"

constexpr int IDD_AUTO_UPDATE = 10142;
constexpr int IDC_UPDATE_CHOICE = 10042;
constexpr int IDC_UPDATE_LIST = 10158;
constexpr int IDC_UPDATE_STATUS = 1011;
constexpr int IDC_UPDATE_PROGRESS = 1010;

class CDlgAutoUpdatePrompt : public CPymBaseDialog, public CCommDataNotify {
public:
    CDlgAutoUpdatePrompt();
    ~CDlgAutoUpdatePrompt() override;

    BOOL CreateModeless() override;
    LRESULT OnChannelEvent(WPARAM wParam, CommEvent* event) override;

    bool Started() const { return m_started != 0; }
    const UpdateDownload& Download() const { return m_download; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // Always made with new; lives as long as its window.
    void PostNcDestroy() override;
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    void RequestFiles();
    void HandlePacket(const uint8_t* packet, int length);
    void HandleAnswer(const uint8_t* packet, int length);
    void DeleteRow(const CString& name);
    void ShowStatus(const CString& text);

    CComboBox m_choice;
    CListCtrl m_list;
    uint8_t m_started = 0;
    UpdatePlan m_plan;  // a copy: a later version check may replace the shared plan
    CCommDataManager m_comm;
    CEdit m_status;
    CProgressCtrl m_progress;
    UpdateDownload m_download;
};

class CUpdateProgramThread : public CWinThread {
    DECLARE_DYNCREATE(CUpdateProgramThread)
public:
    BOOL InitInstance() override;
};

// Starts an update dialog on a thread of its own at the highest priority.
CWinThread* StartUpdateThread(void* unused = nullptr);
// Ends every update thread started so far and waits for them.
void EndUpdateThreads();
// The window of the last update dialog while it exists (tests).
HWND LastUpdateWindow();
void RegisterUpdateTemplates();
