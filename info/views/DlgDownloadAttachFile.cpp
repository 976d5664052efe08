/*
 * Fetches one attachment, title list or web-link file behind a small progress window and opens or
 * shows the result. A packet request is filled in first, then the window is made, its channel
 * connects, and the connected event sends the request; the answer comes back through the comm
 * message into HandleAnswer. A web link instead arrives as a registered message and is fetched
 * over HTTP by a worker thread, which shares an atomic stop flag, done flag and result with the
 * window's thread. Closing runs through OnCancel, and a window made with an owner slot clears that
 * slot and deletes itself once destroyed.
 */
#include "info/views/DlgDownloadAttachFile.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "comm/ChannelIdle.h"
#include "comm/ChannelTables.h"
#include "comm/Packet.h"
#include "comm/PacketUnpack.h"
#include "core/RunLog.h"
#include "core/SplitString.h"
#include "core/startup/RegisteredMessages.h"
#include "info/InfoAttachmentFile.h"
#include "info/InfoLinkHooks.h"
#include "info/InfoPaths.h"
#include "info/InfoRequests.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "info/views/InfoTreeDisp.h"
#include "platform/base/Registry.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/DialogTemplate.h"
#include "platform/frame/Shell.h"
#include "platform/window/WinApp.h"

namespace {

constexpr uint16_t kAttachmentAnswer = 0x0507;
constexpr uint16_t kTitleListAnswer = 0x0502;
// Thirty seconds, counted first from the start of connecting and again from the moment the request
// is sent; the first part of the data ends the wait.
constexpr UINT kAnswerWaitMs = 30000;
constexpr COLORREF kFace = RGB(247, 247, 255);
// Data states of a data event besides the first part (1) and the end (4).
constexpr intptr_t kDataStarted = 16;
constexpr intptr_t kDataMore = 2;
// Accepted and ignored: the answer is 1 like the handled events, where an unknown event gets 0.
constexpr int kEventReserved = 1024;
// A web link's file download: the keyword, and the progress the transfer
// reports ("PYM Comm Data" 144, the record by pointer).
constexpr const char* kFileLinkWord = "QUENLORQKURL";
constexpr WPARAM kHttpProgressCode = 144;
// Read straight through the message's pointer, so the layout must stay two 32-bit integers with
// the total first. Nothing of it is kept after the message is handled.
struct HttpProgress {
    int32_t total;
    int32_t received;
};

// A web page's file link goes to the program's download dialog.
BOOL OpenFileLinkInDialog(const CString& address)
{
    // With null outputs the parser serves as a plain test; FALSE tells the caller that the address
    // is no file link.
    if (!CDlgDownloadAttachFile::ParseFileLink(address, nullptr, nullptr, nullptr))
        return FALSE;
    CDlgDownloadAttachFile::OpenForLink(address);
    return TRUE;
}

// The comma expression runs the registration during static initialisation of this source and then
// yields true; the variable exists just to make that happen.
const bool g_fileLinkOpener = (SetInfoFileLinkOpener(&OpenFileLinkInDialog), true);

// The number after DIALOG has to equal the IDD constant under which the template is looked up, and
// the control numbers have to equal the IDC constants. Buttons 1 and 2 are IDOK and IDCANCEL, so
// they reach OnOK and OnCancel without map entries.
constexpr const char* kAttachmentTemplate = R"dlg(
DIALOG 10289 0 0 236 112
CAPTION "文件下载"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL Static 10444 "" 7 7 18 18 SS_LEFT
CONTROL Static 10447 "文件名称" 30 9 40 10 SS_LEFT
CONTROL Static 10433 "" 72 7 157 12 SS_LEFT
CONTROL Static IDC_STATIC "检测结果" 30 26 40 10 SS_LEFT
CONTROL Static 10434 "" 72 24 157 22 SS_LEFT
CONTROL Static IDC_STATIC "下载进度" 30 52 40 10 SS_LEFT
CONTROL msctls_progress32 10247 "" 72 51 157 11 WS_BORDER
CONTROL Button 10432 "自动打开文件" 30 70 90 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL Button 1 "下载" 61 90 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL Button 10431 "打开" 117 90 50 14 WS_TABSTOP
CONTROL Button 2 "退出" 173 90 50 14 WS_TABSTOP
)dlg";

// The title-list download: the same ids, with "名称", no detection result,
// no check box and a hidden 取消.
constexpr const char* kTitleListTemplate = R"dlg(
DIALOG 30873 0 0 236 112
CAPTION "下载..."
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL Static 10444 "" 7 7 18 18 SS_LEFT
CONTROL Static 10447 "名称" 30 9 40 10 SS_LEFT
CONTROL Static 10433 "" 72 7 157 12 SS_LEFT
CONTROL Static 10434 "" 72 24 157 22 SS_LEFT
CONTROL Static IDC_STATIC "下载进度" 30 52 40 10 SS_LEFT
CONTROL msctls_progress32 10247 "" 72 51 157 11 WS_BORDER
CONTROL Button 10432 "自动打开文件" 30 70 90 10 BS_AUTOCHECKBOX | WS_TABSTOP
CONTROL Button 1 "下载" 61 90 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL Button 10431 "取消" 117 90 50 14 WS_TABSTOP
CONTROL Button 2 "退出" 173 90 50 14 WS_TABSTOP
)dlg";

// Both templates are registered together on the first call, and later calls do nothing. It has to
// run before Create, which finds the dialog by its template id.
void RegisterAttachmentTemplate()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& [id, text] : {std::pair{IDD_DOWNLOAD_ATTACHMENT, kAttachmentTemplate},
                                       std::pair{IDD_DOWNLOAD_TITLE_LIST, kTitleListTemplate}}) {
            // A template already registered under the id is kept.
            if (tidemark::controls::FindDialogTemplate(static_cast<UINT>(id)))
                continue;
            if (auto parsed = tidemark::controls::ParseDialogTemplate(text))
                tidemark::controls::RegisterDialogTemplate(std::move(*parsed));
        }
    });
}


// The default value of an open key as text; empty when it is not a
// non-empty string.
CString DefaultText(HKEY key)
{
    // One byte larger than the size given to the query and zeroed, so the text stays terminated
    // even when the registry value was stored without its final zero.
    char value[MAX_PATH + 1] = {};
    DWORD type = 0;
    DWORD size = MAX_PATH;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return CString();
    return CString(value);
}

}  // namespace

// Follows the registry from the extension to its class, then to the class's shell verbs, and gives
// 1 at the first verb that has "open" in its name and a command. For "report.pdf" it reads the
// default value of ".pdf", then enumerates the "shell" key under the class named there. A name
// without a dot, or a missing key on the way, gives 0.
int HasOpenVerbForExtension(const CString& fileName)
{
    if (fileName.IsEmpty())
        return 0;
    const int dot = fileName.ReverseFind('.');
    if (dot < 0)
        return 0;
    const CString extension = fileName.Mid(dot);
    // Looking for a viewer only reads the registry.
    constexpr REGSAM kAccess = KEY_READ;
    HKEY extensionKey = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, extension, 0, kAccess, &extensionKey) != ERROR_SUCCESS)
        return 0;
    const CString programClass = DefaultText(extensionKey);
    RegCloseKey(extensionKey);
    if (programClass.IsEmpty())
        return 0;
    HKEY shell = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, programClass + "\\shell", 0, kAccess, &shell) != ERROR_SUCCESS)
        return 0;
    int found = 0;
    char verb[MAX_PATH + 1] = {};
    // Ends at the first verb that fits, or when the enumeration has no more keys to give.
    for (DWORD index = 0; !found; ++index) {
        DWORD length = MAX_PATH;
        if (RegEnumKeyExA(shell, index, verb, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // The lower-case copy is for comparing, and the match is by substring, so a verb such as
        // "OpenAsReadOnly" counts too.
        CString name(verb);
        name.MakeLower();
        if (name.Find("open") < 0)
            continue;
        HKEY command = nullptr;
        if (RegOpenKeyExA(shell, CString(verb) + "\\command", 0, kAccess, &command) != ERROR_SUCCESS)
            continue;
        char value[MAX_PATH + 1] = {};
        DWORD type = 0;
        DWORD size = MAX_PATH;
        // The size counts the terminating zero: a command needs more than one character.
        if (RegQueryValueExA(command, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) ==
                ERROR_SUCCESS &&
            size > 2)
            found = 1;
        RegCloseKey(command);
    }
    RegCloseKey(shell);
    return found;
}

BEGIN_MESSAGE_MAP(CDlgDownloadAttachFile, CPymBaseDialog)
    ON_WM_TIMER()
    ON_BN_CLICKED(IDC_ATTACH_OPEN, OnOpen)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
    ON_REGISTERED_MESSAGE(RWM_HTML_MSG_CLICKURL, OnClickUrl)
    ON_REGISTERED_MESSAGE(RWM_INTER_MSG_DOWNLOADFILE, OnDownloadFile)
END_MESSAGE_MAP()

CDlgDownloadAttachFile::CDlgDownloadAttachFile(CWnd* parent, CDlgDownloadAttachFile** ownerSlot, int templateId)
    : CPymBaseDialog(static_cast<UINT>(templateId), parent), m_templateId(templateId), m_ownerSlot(ownerSlot)
{
}

// The worker holds this object's address and writes its members, so it is told to stop and joined
// before they go. Destroying a thread object that is still joinable would end the program.
CDlgDownloadAttachFile::~CDlgDownloadAttachFile()
{
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
    m_comm.CloseAll();
}

// Has to come before the window is made, as OnInitDialog applies the texts; an empty one leaves
// the template's wording.
void CDlgDownloadAttachFile::SetCaptionTexts(const CString& caption, const CString& nameLabel)
{
    m_caption = caption;
    m_nameLabel = nameLabel;
}

// The name is more than a label: its extension decides the viewer check and the kind of temporary
// file. An empty request is allowed and means that connecting sends nothing.
void CDlgDownloadAttachFile::SetRequest(const CString& fileName, std::vector<uint8_t> request)
{
    m_fileName = fileName;
    m_request = std::move(request);
}

// The low 32 bits of the object's address, used as a number to compare with answers and not turned
// back into a pointer here.
uint32_t CDlgDownloadAttachFile::OwnerKey() const
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
}

BOOL CDlgDownloadAttachFile::CreateModeless()
{
    RegisterAttachmentTemplate();
    if (!Create(static_cast<UINT>(m_templateId), GetParent()))
        return FALSE;
    CenterWindow();
    AnimatedShowWindow(SW_SHOW);
    return TRUE;
}

void CDlgDownloadAttachFile::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ATTACH_FILE_NAME, m_fileNameText);
    DDX_Control(pDX, IDC_ATTACH_DETECTION, m_detection);
    DDX_Control(pDX, IDC_ATTACH_PROGRESS, m_progress);
}

// Sets up the channel first and the texts after it. The download button stays disabled until the
// connected event enables it, since a request can't go out earlier.
BOOL CDlgDownloadAttachFile::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    EnableItem(IDOK, FALSE);
    if (!m_caption.IsEmpty())
        SetWindowText(m_caption);
    if (!m_nameLabel.IsEmpty())
        SetDlgItemText(IDC_ATTACH_NAME_LABEL, m_nameLabel);

    // The channels run without the keep-alive timer; their events come to
    // this window.
    m_comm.m_byTimerAtCreation = 0;
    m_comm.ConnectChannels(m_hWnd, RWM_PYM_COMM_DATA, TRUE, FALSE, TRUE, TRUE, TRUE, TRUE, TRUE, nullptr);
    // The channel's index is the number of enabled channels; OnOK must ask for the same index to
    // send on it.
    CCommDataManager::ConnectChannel(&m_comm, GetEnabledChannelCount(), 1, nullptr, 0);
    // Tells OnCancel that there is a connection to take down.
    m_connected = true;

    m_fileNameText.SetTextColor(RGB(0, 0, 255));
    m_fileNameText.SetBkColor(kFace);
    m_fileNameText.SetWindowText(m_fileName);

    // Returning here leaves m_sendOnConnect true, so no viewer check can hold the request back.
    if (m_templateId == IDD_DOWNLOAD_TITLE_LIST) {
        // A title list is no file to open: the request goes once connected.
        for (const int id : {IDC_ATTACH_DETECTION, IDC_ATTACH_AUTO_OPEN, IDC_ATTACH_OPEN})
            if (CWnd* item = GetDlgItem(id))
                item->ShowWindow(SW_HIDE);
        return TRUE;
    }
    m_viewerFound = HasOpenVerbForExtension(m_fileName) != 0;
    m_detection.SetBkColor(kFace);
    if (m_viewerFound) {
        m_detection.SetTextColor(RGB(0, 0, 255));
        m_detection.SetWindowText("已经检测到相应软件,您可以直接下载阅读此文件.");
    } else {
        m_detection.SetTextColor(RGB(255, 0, 0));
        m_detection.SetWindowText("未安装相应的软件,请到相关网站下载并安装.");
        // Without a viewer the request waits for the user to press the download button instead of
        // going out on connecting.
        m_sendOnConnect = false;
        // Four characters include the dot, so "a.PDF" gives ".pdf" and matches in either case.
        CString tail = m_fileName.Right(4);
        tail.MakeLower();
        if (tail == ".pdf") {
            m_detection.SetLink("https://get.adobe.com/reader/");
            m_detection.EnableLink(true);
        }
    }
    CheckDlgButton(IDC_ATTACH_AUTO_OPEN, BST_CHECKED);
    // Enabled by HandleAnswer when data has been kept for opening by hand.
    EnableItem(IDC_ATTACH_OPEN, FALSE);
    return TRUE;
}

// An id that the dialog doesn't have is passed over.
void CDlgDownloadAttachFile::EnableItem(int id, BOOL enable)
{
    if (CWnd* item = GetDlgItem(id))
        item->EnableWindow(enable);
}

void CDlgDownloadAttachFile::SetStatus(const char* text) { m_progress.SetWindowText(text); }

// The object's address serves as the timer id, which lets OnTimer tell this timer from those of
// the base class. Setting it again under the same id restarts the wait.
void CDlgDownloadAttachFile::StartTimer()
{
    SetTimer(reinterpret_cast<UINT_PTR>(this), kAnswerWaitMs, nullptr);
    m_timerRunning = true;
}

// May be called at any point, also twice or with no timer running; the flag and the window handle
// are checked first.
void CDlgDownloadAttachFile::StopTimer()
{
    if (m_timerRunning && m_hWnd)
        KillTimer(reinterpret_cast<UINT_PTR>(this));
    m_timerRunning = false;
}

// Two sources share this message: the HTTP transfer, marked by its code in wParam, and the channel
// manager. The HTTP record must be taken out first, because its lParam is not a channel event.
LRESULT CDlgDownloadAttachFile::OnCommData(WPARAM wParam, LPARAM lParam)
{
    if (wParam == kHttpProgressCode) {
        if (const auto* progress = reinterpret_cast<const HttpProgress*>(lParam))
            ShowDownloadProgress(progress->total, progress->received);
        return 1;
    }
    // The manager takes its relay commands, then hands the channel's events
    // to OnChannelEvent.
    return m_comm.OnCommEvent(this, wParam, lParam);
}

// Turns channel events into status text, button state and progress. It gives 1 for an event it
// knows and 0 for the rest, including a wParam other than 0 or a null event.
LRESULT CDlgDownloadAttachFile::OnChannelEvent(WPARAM wParam, CommEvent* event)
{
    if (wParam != 0 || !event)
        return 0;
    switch (event->m_nEvent) {
    case COMM_EVENT_CONNECTING:
        StartTimer();
        SetStatus("建立链接...");
        EnableItem(IDOK, FALSE);
        return 1;
    case COMM_EVENT_CONNECT_FAILED:
        StopTimer();
        SetStatus("链接错误...");
        EnableItem(IDOK, FALSE);
        return 1;
    case COMM_EVENT_CONNECTED:
        SetStatus("链接成功...");
        EnableItem(IDOK, TRUE);
        // Goes through the same path as the button, so the automatic and the manual request behave
        // alike.
        if (m_sendOnConnect)
            OnOK();
        return 1;
    case COMM_EVENT_CLOSED:
        StopTimer();
        SetStatus("断开链接...");
        EnableItem(IDOK, FALSE);
        return 1;
    case COMM_EVENT_DATA:
        switch (event->m_nState) {
        case kDataStarted:
            SetStatus("");
            m_progress.SetBkColor(kFace);
            // A provisional range until the first part brings the real total.
            m_progress.SetRange32(0, 100);
            m_progress.SetPos(0);
            return 1;
        // The wait for an answer is over once data flows, and the range becomes the total: with
        // 5000 in all, a later position of 2500 fills half the bar.
        case COMM_DATA_PARTIAL:
            StopTimer();
            SetStatus("");
            m_progress.SetBkColor(kFace);
            m_progress.SetRange32(0, event->m_nTotal);
            return 1;
        case kDataMore:
            m_progress.SetPos(event->m_nReceived);
            return 1;
        case COMM_DATA_COMPLETE: {
            StopTimer();
            m_progress.SetPos(event->m_nReceived);
            if (!event->m_pData)
                return 1;
            // The unpacked bytes may live in this holder, so it has to outlast HandleAnswer. When
            // it is filled, its size is the packet's length; when it stays empty, the event's
            // total is.
            std::vector<uint8_t> holder;
            if (uint8_t* packet = UnpackPacket(event->m_pData, event->m_nTotal, nullptr, holder))
                HandleAnswer(packet, holder.empty() ? event->m_nTotal : static_cast<int>(holder.size()));
            return 1;
        }
        default:
            SetStatus("接收数据(出错)...");
            return 1;
        }
    case COMM_EVENT_IDLE:
        return RunChannelIdle();
    case COMM_EVENT_NOTICE:
    case COMM_EVENT_STATUS_TEXT:
    case kEventReserved:
        return 1;
    default:
        return 0;
    }
}

// Sorts a complete packet by template, then owner, then type. The type is in bytes 0 and 1 and the
// owner key in bytes 4 to 7, hence the minimum of 8 bytes; they are copied out because the packet
// need not be aligned.
void CDlgDownloadAttachFile::HandleAnswer(const uint8_t* packet, int length)
{
    if (length < 8)
        return;
    uint16_t type = 0;
    uint32_t owner = 0;
    std::memcpy(&type, packet, 2);
    std::memcpy(&owner, packet + 4, 4);
    // A title request carries the browser's owner key, or 0, and not this dialog's, so this branch
    // must come before the owner comparison. The dialog closes whether or not the titles could be
    // shown.
    if (m_templateId == IDD_DOWNLOAD_TITLE_LIST) {
        ShowTitleList(packet, length);
        PostClose();
        return;
    }
    // An answer for another owner is dropped and the dialog stays open, while an answer to this
    // one of the wrong type closes it.
    if (owner != OwnerKey())
        return;
    if (type != kAttachmentAnswer) {
        PostClose();
        return;
    }
    const auto data = InfoAnswerData(packet, length);
    if (!data) {
        // The length says more than came: the answer is dropped, the dialog
        // stays for another try.
        CString line;
        line.Format("丢弃数据包: 0x0507 附件长度超出数据 (%d 字节)", length);
        WriteRunLog(line);
        SetStatus("接收数据(出错)...");
        EnableItem(IDOK, !m_request.empty());
        return;
    }
    EnableItem(IDC_ATTACH_AUTO_OPEN, TRUE);
    if (IsDlgButtonChecked(IDC_ATTACH_AUTO_OPEN)) {
        OpenReceived(data->data(), static_cast<uint32_t>(data->size()));
        PostClose();
        return;
    }
    // A copy of its own, because the packet lasts no longer than the event being handled.
    m_received.assign(data->begin(), data->end());
    EnableItem(IDC_ATTACH_OPEN, TRUE);
}

// The list answer's titles go to the forum page, under a caption made of
// the tree line's parts; any other answer shows nothing.
void CDlgDownloadAttachFile::ShowTitleList(const uint8_t* packet, int length)
{
    constexpr int kTitleListViewKind = 101;
    uint16_t type = 0;
    std::memcpy(&type, packet, 2);
    // Byte 2 is the request serial; an answer whose serial isn't the current one is ignored.
    if (type != kTitleListAnswer || packet[2] != NextRequestSerial(0))
        return;
    // The list parser takes a channel event, so the unpacked packet is wrapped as one that is
    // complete, with total and received both set to its length.
    CommEvent answer;
    answer.m_nEvent = COMM_EVENT_DATA;
    answer.m_nState = COMM_DATA_COMPLETE;
    answer.m_nTotal = length;
    answer.m_nReceived = length;
    answer.m_pData = const_cast<uint8_t*>(packet);
    std::vector<std::unique_ptr<InfoTitleRecord>> titles;
    if (!ParseInfoListAnswer(kTitleListViewKind, &answer, &titles, nullptr, false) || titles.empty())
        return;
    InfoMineSource source;
    source.texts = SplitInfoTreeField(reinterpret_cast<const char*>(packet + kInfoAnswerTreeLine), 128);
    // Empty parts leave no stray dash: "A", "" and "B" give "A-B".
    for (const CString& part : source.texts) {
        if (part.IsEmpty())
            continue;
        if (!source.caption.IsEmpty())
            source.caption += "-";
        source.caption += part;
    }
    // Bare pointers into the titles parsed above, which keep the ownership and must live until the
    // page has been shown.
    std::vector<const InfoTitleRecord*> items;
    for (const auto& title : titles)
        items.push_back(title.get());
    source.items = &items;
    source.count = static_cast<int>(items.size());
    ShowInfoInForumPage(source, 0);
}

// Answers arrive inside the manager's event handling, which goes on with
// the manager after this dialog returns: the close comes after it.
void CDlgDownloadAttachFile::PostClose() { PostMessage(WM_COMMAND, IDCANCEL, 0); }

// The extension is taken from the attachment's name, and the path that OpenInfoAttachment fills in
// is remembered for OpenedPath.
void CDlgDownloadAttachFile::OpenReceived(const uint8_t* data, uint32_t length)
{
    CString path;
    OpenInfoAttachment(path, data, length, AttachmentExtension(m_fileName));
    m_openedPath = path;
}

// Reached from the button and from the connected event. The request is emptied after its turn, so
// a second call sends nothing.
void CDlgDownloadAttachFile::OnOK()
{
    if (!m_request.empty()) {
        if (CCommChannel* channel = m_comm.GetChannel(GetEnabledChannelCount()))
            channel->Send(m_request.data(), static_cast<int>(m_request.size()));
        m_request.clear();
        m_request.shrink_to_fit();
    }
    // Restarts the wait, so the thirty seconds count from the request and not from the start of
    // connecting.
    StopTimer();
    StartTimer();
    EnableItem(IDOK, FALSE);
}

// The button goes off first so that a second click can't open the data twice; the dialog then
// closes even when there was nothing to open.
void CDlgDownloadAttachFile::OnOpen()
{
    EnableItem(IDC_ATTACH_OPEN, FALSE);
    if (!m_received.empty()) {
        OpenReceived(m_received.data(), static_cast<uint32_t>(m_received.size()));
        m_received.clear();
    }
    OnCancel();
}

void CDlgDownloadAttachFile::OnTimer(UINT_PTR id)
{
    if (id != reinterpret_cast<UINT_PTR>(this)) {
        CPymBaseDialog::OnTimer(id);
        return;
    }
    // A window timer repeats until killed, and OnCancel may put the close off while a worker still
    // runs.
    StopTimer();
    OnCancel();
}

void CDlgDownloadAttachFile::OnCancel()
{
    if (!m_hWnd)
        return;
    // A download stops first; the close comes again until the worker has
    // seen the flag, and a whole file is opened.
    m_stop = true;
    if (m_worker.joinable()) {
        // When the worker has finished, this also joins it, so a later close finds no worker and
        // doesn't open the file a second time.
        if (!WorkerEnded()) {
            PostClose();
            return;
        }
        // A result of 0 opens nothing. The null verb makes the shell use the default action for
        // the file's type.
        if (m_workerResult != 0 && !m_targetPath.IsEmpty()) {
            CWnd* main = AfxGetMainWnd();
            ShellExecuteA(main ? main->GetSafeHwnd() : nullptr, nullptr, m_targetPath, nullptr, nullptr, SW_SHOWNORMAL);
        }
    }
    m_progressSet = false;
    StopTimer();
    // Done once per connection, as the flag is cleared right after.
    if (m_connected)
        m_comm.ToggleChannel(-1, nullptr);
    m_connected = false;
    // With an owner slot this ends in PostNcDestroy deleting the object, so no member may be
    // touched after it.
    DestroyWindow();
}

// --- files behind web links ------------------------------------------------------------

CDlgDownloadAttachFile*& CDlgDownloadAttachFile::ProgramDialog()
{
    // Handed out by reference, so openers can set it and pass its address as the owner slot that
    // the dialog clears.
    static CDlgDownloadAttachFile* dialog = nullptr;
    return dialog;
}

// Finds the keyword without regard to case but cuts the pieces from the link as written.
// "a/b&QUENLORQKURL&Report&2" has the keyword at index 4, so the address is the first 3
// characters, "a/b", the name is "Report" and kind 2 gives ".PDF". Each output may be null.
BOOL CDlgDownloadAttachFile::ParseFileLink(const CString& link, CString* address, CString* name, CString* extension)
{
    static constexpr const char* kExtensions[] = {".TXT", ".HTM", ".PDF", ".DOC", ".XLS"};
    CString upper = link;
    upper.MakeUpper();
    const int keyword = upper.Find(kFileLinkWord);
    // Covers both a missing keyword (-1) and one at index 0, which leaves no address before it.
    if (keyword < 1)
        return FALSE;
    CStringArray pieces;
    SplitString(link.Mid(keyword), "&", pieces);
    // The kind has to be a single digit from 0 to 4, which keeps the index into the five
    // extensions in range.
    if (pieces.GetSize() <= 2 || pieces[1].IsEmpty() || pieces[2].GetLength() != 1 || pieces[2][0] < '0' ||
        pieces[2][0] > '4')
        return FALSE;
    if (address)
        *address = link.Left(keyword - 1);
    if (name)
        *name = pieces[1];
    if (extension)
        *extension = kExtensions[pieces[2][0] - '0'];
    return TRUE;
}

CDlgDownloadAttachFile* CDlgDownloadAttachFile::OpenForLink(const CString& address)
{
    CDlgDownloadAttachFile*& slot = ProgramDialog();
    // Destroying the old window also deletes its object, and that waits for a download still
    // running there.
    if (slot && ::IsWindow(slot->m_hWnd))
        slot->DestroyWindow();
    // Deletes itself when its window goes, clearing the slot.
    auto* dialog = new CDlgDownloadAttachFile(CWnd::GetDesktopWindow(), &slot, IDD_DOWNLOAD_TITLE_LIST);
    slot = dialog;
    CStringArray pieces;
    SplitString(address, "&", pieces);
    // The name is taken from the last piece but one, so two pieces are needed. No window exists
    // yet, so the object must be deleted by hand.
    if (pieces.GetSize() < 2) {
        slot = nullptr;
        delete dialog;
        return nullptr;
    }
    dialog->SetCaptionTexts("下载...", "文件名");
    // The empty request means nothing goes out over the channel; the file itself comes over HTTP.
    dialog->SetRequest(pieces[pieces.GetSize() - 2], {});
    if (!dialog->CreateModeless()) {
        // If the failed creation already destroyed a window, PostNcDestroy has cleared the slot
        // and deleted the object. An unchanged slot shows that it still has to be deleted here.
        if (slot == dialog) {
            slot = nullptr;
            delete dialog;
        }
        return nullptr;
    }
    // Sent and not posted, so the address text stays valid while OnClickUrl copies it.
    dialog->SendMessage(RWM_HTML_MSG_CLICKURL, 0, reinterpret_cast<LPARAM>(address.GetString()));
    return dialog;
}

LRESULT CDlgDownloadAttachFile::OnClickUrl(WPARAM wParam, LPARAM lParam)
{
    if (wParam == RWM_HTML_MSG_CLICKURL && static_cast<UINT>(lParam) == RWM_HTML_MSG_CLICKURL)
        return 1;  // asked whether the dialog is there
    const auto* text = reinterpret_cast<const char*>(lParam);
    if (!text)
        return 0;
    // Taken once the sender has returned, from a copy of its own.
    PostMessage(RWM_INTER_MSG_DOWNLOADFILE, 1, reinterpret_cast<LPARAM>(new CString(text)));
    return 1;
}

// Starts the worker for one link. wParam 1 marks an lParam that is a heap string made for this
// message; with another value the pointer isn't touched.
LRESULT CDlgDownloadAttachFile::OnDownloadFile(WPARAM wParam, LPARAM lParam)
{
    if (wParam != 1)
        return 0;
    // Takes over the copy made by the sender, so every return below frees it unless it is released
    // into a new message.
    std::unique_ptr<CString> link(reinterpret_cast<CString*>(lParam));
    if (!link)
        return 0;
    // The thread object can't be given a new thread while the old one is joinable, so the old
    // worker is stopped and joined first.
    if (m_worker.joinable()) {
        m_stop = true;
        if (!WorkerEnded()) {
            // The running download ends first; this link comes again.
            PostMessage(RWM_INTER_MSG_DOWNLOADFILE, 1, reinterpret_cast<LPARAM>(link.release()));
            return 0;
        }
    }
    CString address;
    CString extension;
    const InfoHttpFetcher fetcher = GetInfoHttpFetcher();
    if (!fetcher || !ParseFileLink(*link, &address, nullptr, &extension))
        return 0;
    // The server names the file only for the user: it is written to a new
    // file of the temporary folder whose name the program chooses.
    const CString target = NewTemporaryInfoFile("attach", extension);
    if (target.IsEmpty())
        return 0;
    // All of this is reset before the thread starts: a stop flag left set would cancel the new
    // download, and a done flag left set would make WorkerEnded join a thread still at work.
    m_targetPath = target;
    m_progressSet = false;
    m_stop = false;
    m_workerDone = false;
    m_workerResult = 0;
    const HWND window = m_hWnd;
    // The worker gets copies of the address, target and window handle and shares just the atomic
    // members. It stores the result before the done flag, then posts a close so that the window's
    // own thread joins it and opens the file.
    m_worker = std::thread([this, fetcher, address, target, window] {
        m_workerResult = fetcher(address, target, window, &m_stop);
        m_workerDone = true;
        ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    });
    return 1;
}

// Doesn't block on a running download: it joins after the done flag is set, when the worker has no
// more than its last message left to post.
bool CDlgDownloadAttachFile::WorkerEnded()
{
    if (!m_worker.joinable())
        return true;
    if (!m_workerDone)
        return false;
    m_worker.join();
    return true;
}

// The range is set on the first report of a download and the position on each one. Reaching the
// total clears the flag, so the next download sets a range of its own.
void CDlgDownloadAttachFile::ShowDownloadProgress(int32_t total, int32_t received)
{
    if (!::IsWindow(m_progress.m_hWnd))
        return;
    if (!m_progressSet) {
        SetStatus("");
        m_progress.SetBkColor(kFace);
        m_progress.SetRange32(0, total);
        m_progressSet = true;
    }
    m_progress.SetPos(received);
    if (received == total)
        m_progressSet = false;
}

// Without a slot the object stays with whoever made it. With one, the slot is cleared only while
// it still points here, since a newer dialog may have taken it over.
void CDlgDownloadAttachFile::PostNcDestroy()
{
    if (!m_ownerSlot)
        return;
    if (*m_ownerSlot == this)
        *m_ownerSlot = nullptr;
    delete this;
}

namespace {

// Kept apart from ProgramDialog's slot, so a title list and a web link's file don't replace each
// other's window.
CDlgDownloadAttachFile* g_titleDownload = nullptr;

}  // namespace

// Builds the request, removes the previous title window and opens a new one that sends the request
// once connected. The old window goes even when the new request turns out empty, and then nothing
// opens.
void ShowInfoTitleDownload(const CString& key, const CString& provider, CDlgQuenlorDataBrowse* owner)
{
    try {
        std::vector<uint8_t> request =
            BuildInfoFileRequest(nullptr, NextRequestSerial(1), 0x0502, "%s特色资讯路径",
                                 owner ? owner->OwnerKey() : 0,
                                 nullptr, provider.GetString(), key.GetString(), "InfoTree.ini");
        if (g_titleDownload && ::IsWindow(g_titleDownload->m_hWnd))
            g_titleDownload->DestroyWindow();
        if (request.empty())
            return;
        auto* dialog = new CDlgDownloadAttachFile(CWnd::GetDesktopWindow(), &g_titleDownload, IDD_DOWNLOAD_TITLE_LIST);
        // Set before the window is made, so the slot already names this dialog if it closes early.
        g_titleDownload = dialog;
        dialog->SetCaptionTexts("下载资讯标题", "栏目名称");
        dialog->SetRequest(key, std::move(request));
        if (!dialog->CreateModeless()) {
            // No window: nothing will delete it but this.
            g_titleDownload = nullptr;
            delete dialog;
        }
    } catch (const std::exception& e) {
        // An exception ends here as a log line and doesn't reach the caller.
        CString line;
        line.Format("Tidemark HtmlInfoDlg 1439: %s", e.what());
        WriteRunLog(line);
    }
}
