#pragma once
// CDlgDownloadAttachFile: the small modeless progress dialog that fetches an
// information attachment over a connection of its own. Its opener hands it
// a ready 0x0507 request and the attachment's file name; the dialog tells
// whether the desktop has a program for that kind of file, sends the
// request once connected (or on 下载), shows the progress, and writes the
// received data to a temporary file that it opens at once (自动打开文件) or
// on 打开. It closes itself after 30 s without an answer.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "comm/CommDataManager.h"
#include "comm/CommDataNotify.h"
#include "platform/controls/ProgressCtrl.h"
#include "controls/PymBaseDialog.h"
#include "controls/TextStatic.h"

constexpr int IDD_DOWNLOAD_ATTACHMENT = 10289;
// The information title list of a column (the top page's column links).
constexpr int IDD_DOWNLOAD_TITLE_LIST = 30873;
constexpr int IDC_ATTACH_PROGRESS = 10247;
constexpr int IDC_ATTACH_OPEN = 10431;
constexpr int IDC_ATTACH_AUTO_OPEN = 10432;
constexpr int IDC_ATTACH_FILE_NAME = 10433;
constexpr int IDC_ATTACH_DETECTION = 10434;
constexpr int IDC_ATTACH_ICON = 10444;
constexpr int IDC_ATTACH_NAME_LABEL = 10447;

class CDlgDownloadAttachFile : public CPymBaseDialog, public CCommDataNotify {
public:
    // The slot is the opener's pointer to the dialog, cleared when it ends
    // (the dialog then deletes itself).
    CDlgDownloadAttachFile(CWnd* parent, CDlgDownloadAttachFile** ownerSlot, int templateId = IDD_DOWNLOAD_ATTACHMENT);
    ~CDlgDownloadAttachFile() override;

    // What the opener fills before the window is made.
    void SetCaptionTexts(const CString& caption, const CString& nameLabel);
    void SetRequest(const CString& fileName, std::vector<uint8_t> request);
    // The owner key the opener puts in the request: answers carry it back.
    uint32_t OwnerKey() const;
    // Makes the window from the template, centres it and shows it.
    BOOL CreateModeless() override;

    // Received data kept for 打开 (自动打开文件 unchecked).
    const std::vector<uint8_t>& ReceivedData() const { return m_received; }
    // The file the last attachment was written to and opened; empty before.
    const CString& OpenedPath() const { return m_openedPath; }

    LRESULT OnChannelEvent(WPARAM wParam, CommEvent* event) override;

    // The program's one download dialog (the browser's attachments and the
    // web pages' file links share it): the slot every opener passes.
    static CDlgDownloadAttachFile*& ProgramDialog();
    // A web page's file link ("<address>&QUENLORQKURL&<name>&<kind>"): the
    // program's download dialog is made anew (template 30873) and handed the
    // link, whose file it fetches over HTTP and opens. NULL when the link
    // has no "&" (nothing is fetched then).
    static CDlgDownloadAttachFile* OpenForLink(const CString& address);
    // A file link's address, file name and extension (by its kind digit 0
    // to 4: .TXT .HTM .PDF .DOC .XLS); FALSE when the link names none.
    static BOOL ParseFileLink(const CString& link, CString* address, CString* name, CString* extension);
    // The file the last HTTP download went to.
    const CString& TargetPath() const { return m_targetPath; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;      // 下载
    void OnCancel() override;  // 退出 and every close
    void PostNcDestroy() override;
    afx_msg void OnOpen();     // 打开
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnClickUrl(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDownloadFile(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void HandleAnswer(const uint8_t* packet, int length);
    void ShowTitleList(const uint8_t* packet, int length);
    void OpenReceived(const uint8_t* data, uint32_t length);
    void PostClose();
    void StartTimer();
    void StopTimer();
    void SetStatus(const char* text);
    void EnableItem(int id, BOOL enable);
    void ShowDownloadProgress(int32_t total, int32_t received);
    // Whether the worker has ended (joined then); false while it runs.
    bool WorkerEnded();

    int m_templateId;
    CDlgDownloadAttachFile** m_ownerSlot;
    CString m_caption;
    CString m_nameLabel;
    bool m_timerRunning = false;
    CCommDataManager m_comm;
    bool m_connected = false;  // the dialog connected its manager
    CString m_fileName;
    std::vector<uint8_t> m_request;
    bool m_viewerFound = false;
    bool m_sendOnConnect = true;
    std::vector<uint8_t> m_received;
    CString m_openedPath;
    CTextStatic m_fileNameText;
    CTextStatic m_detection;
    CProgressCtrl m_progress;
    // The HTTP download: one worker at a time, stopped by the flag.
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_workerDone{false};
    std::atomic<int> m_workerResult{0};
    CString m_targetPath;
    bool m_progressSet = false;
};

// Whether the desktop registers a program that opens files of the name's
// extension (an "open" verb with a command under the extension's class).
int HasOpenVerbForExtension(const CString& fileName);

class CDlgQuenlorDataBrowse;

// Asks for the title list of an information column (its key under the
// provider's section of "InfoTree.ini") in the program's one title
// download dialog, replacing the one opened before; `owner` is the browser
// the titles are for (its owner key goes into the request).
void ShowInfoTitleDownload(const CString& key, const CString& provider, CDlgQuenlorDataBrowse* owner);
