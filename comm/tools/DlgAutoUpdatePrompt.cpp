/*
 * Shows the planned program updates, stores the user's decision and, if it is to update now,
 * downloads the files. Each dialog runs on its own thread, started by StartUpdateThread and ended
 * by EndUpdateThreads. OnOK connects, the connected event makes RequestFiles ask for the files
 * still listed, and answers pass through HandlePacket and HandleAnswer to m_download. A saved file
 * loses its row, so the list is also the record of what is outstanding. The dialog is created on
 * the heap and deletes itself when its window is destroyed.
 */
#include "comm/tools/DlgAutoUpdatePrompt.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>

#include "comm/tools/ToolDialogTemplate.h"
#include "comm/BatchPacket.h"
#include "comm/ChannelTables.h"
#include "comm/PacketTypes.h"
#include "comm/PacketUnpack.h"
#include "core/FolderTable.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/DialogTemplate.h"

namespace {

// Written by update threads and readable from others, hence atomic. Holds the window created last;
// null before the first one and after that window is cancelled.
std::atomic<HWND> g_lastUpdateWindow{nullptr};
LONG g_idleCount = 0;
// Guards g_threads, which StartUpdateThread fills and EndUpdateThreads empties.
std::mutex g_threadsLock;
std::vector<std::pair<DWORD, HANDLE>> g_threads;  // id and a duplicate handle of each update thread

constexpr const char* kUpdateTemplate = R"dlg(
DIALOG 10142 0 0 302 151
CAPTION "自动升级"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL Button IDC_STATIC "升级程序列表" 7 4 288 76 BS_GROUPBOX
CONTROL SysListView32 10158 "" 13 15 276 60 LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP
CONTROL Static IDC_STATIC "升级操作选择:" 7 88 55 10 SS_LEFT
CONTROL ComboBox 10042 "" 64 86 170 80 CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
ITEMS 10042 "立刻升级程序" "暂不升级程序" "不升级，并且一周内不再提示" "不升级，并且以后不再提示"
CONTROL Button 1 "确定" 241 85 54 14 BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL Edit 1011 "" 7 104 288 30 ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER
CONTROL msctls_progress32 1010 "" 7 138 288 8 WS_BORDER
)dlg";

}  // namespace

void RegisterUpdateTemplates()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterToolTemplate(IDD_AUTO_UPDATE, kUpdateTemplate);
    });
}

BEGIN_MESSAGE_MAP(CDlgAutoUpdatePrompt, CPymBaseDialog)
    ON_WM_CLOSE()
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
END_MESSAGE_MAP()

CDlgAutoUpdatePrompt::CDlgAutoUpdatePrompt()
    : CPymBaseDialog(IDD_AUTO_UPDATE, nullptr), m_plan(GetUpdatePlan()), m_download(GetFolderPath(FOLDER_SELF_TEMP))
{
}

CDlgAutoUpdatePrompt::~CDlgAutoUpdatePrompt()
{
    m_comm.CloseAll();
}

BOOL CDlgAutoUpdatePrompt::CreateModeless()
{
    // Create looks the template up by its id, so registration comes first.
    RegisterUpdateTemplates();
    if (!Create(IDD_AUTO_UPDATE, nullptr))
        return FALSE;
    g_lastUpdateWindow = m_hWnd;
    AnimatedShowWindow(SW_SHOW);
    return TRUE;
}

void CDlgAutoUpdatePrompt::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_UPDATE_CHOICE, m_choice);
    DDX_Control(pDX, IDC_UPDATE_LIST, m_list);
    DDX_Control(pDX, IDC_UPDATE_STATUS, m_status);
    DDX_Control(pDX, IDC_UPDATE_PROGRESS, m_progress);
}

BOOL CDlgAutoUpdatePrompt::OnInitDialog()
{
    // The base call comes first because the MFC version runs DoDataExchange, which binds the
    // controls used below.
    CPymBaseDialog::OnInitDialog();
    m_choice.SetCurSel(0);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);
    m_list.InsertColumn(0, " ", LVCFMT_CENTER, 10);
    m_list.InsertColumn(1, "程序名称", LVCFMT_LEFT, 110);
    m_list.InsertColumn(2, "当前版本", LVCFMT_LEFT, 90);
    m_list.InsertColumn(3, "升级版本", LVCFMT_LEFT, 90);
    m_list.InsertColumn(4, "可用最低版本", LVCFMT_LEFT, 90);
    // Rows follow the order of the plan at first, but DeleteRow shifts them later. The name in
    // column 1 is therefore the key by which RequestFiles and DeleteRow find a file, not the row
    // number.
    for (size_t i = 0; i < m_plan.files.size(); ++i) {
        const CString& name = m_plan.files[i].name;
        CString number;
        number.Format("%d", static_cast<int>(i) + 1);
        const int row = m_list.InsertItem(static_cast<int>(i), number);
        m_list.SetItemText(row, 1, name);
        m_list.SetItemText(row, 2, CurrentVersionCell(FindPlanVersion(m_plan.current, name)));
        m_list.SetItemText(row, 3, FindPlanVersion(m_plan.fresh, name));
        m_list.SetItemText(row, 4, FindPlanVersion(m_plan.lowest, name));
    }
    m_comm.m_byTimerAtCreation = 0;
    m_comm.ConnectChannels(m_hWnd, RWM_PYM_COMM_DATA, TRUE, FALSE, TRUE, TRUE, TRUE, TRUE, TRUE, nullptr);
    return TRUE;
}

void CDlgAutoUpdatePrompt::OnOK()
{
    UpdateData(TRUE);
    const int choice = m_choice.GetCurSel();
    // The choice is stored with the current time before it is acted on, so it is kept for the
    // postponing choices as well, which close the dialog right after.
    SaveUpdateChoice(choice, std::time(nullptr));
    if (choice != UPDATE_CHOICE_NOW) {
        OnCancel();
        return;
    }
    // OnChannelEvent ignores events until this is set, so it has to precede the connect or the
    // first events would be lost.
    m_started = 1;
    CCommDataManager::ConnectChannel(&m_comm, GetEnabledChannelCount(), 1, nullptr, 0x1000);
    m_progress.SetPos(0);
}

void CDlgAutoUpdatePrompt::OnCancel()
{
    m_comm.ToggleChannel(-1, nullptr);
    // A local copy is needed because compare_exchange_strong writes the current value into it on
    // failure. The exchange clears the global only if it still names this window, so closing an
    // older dialog leaves a newer one's handle in place.
    HWND self = m_hWnd;
    g_lastUpdateWindow.compare_exchange_strong(self, nullptr);
    // Destroying the window leads to PostNcDestroy, which deletes this object; no member may be
    // used after this call.
    DestroyWindow();
}

void CDlgAutoUpdatePrompt::OnClose() { OnCancel(); }

// Requires the dialog to have been made with new, as InitInstance does.
void CDlgAutoUpdatePrompt::PostNcDestroy() { delete this; }

LRESULT CDlgAutoUpdatePrompt::OnCommData(WPARAM wParam, LPARAM lParam)
{
    return m_comm.OnCommEvent(this, wParam, lParam);
}

void CDlgAutoUpdatePrompt::ShowStatus(const CString& text) { m_status.SetWindowText(text); }

// Drives the download from the channel's events. Returns 1 only when the idle event has handled a
// waiting message, otherwise 0.
LRESULT CDlgAutoUpdatePrompt::OnChannelEvent(WPARAM wParam, CommEvent* event)
{
    if (wParam != 0 || !event || !m_started)
        return 0;
    switch (event->m_nEvent) {
    case COMM_EVENT_CONNECTING:
        ShowStatus("正在尝试连接...");
        break;
    case COMM_EVENT_CONNECT_FAILED:
        if (event->m_pInfo && static_cast<const char*>(event->m_pInfo)[0])
            ShowStatus(CString("服务器无权访问，原因：") + static_cast<const char*>(event->m_pInfo));
        else
            ShowStatus("不能够连接到服务器,请确认地址、端口是否正确！");
        break;
    case COMM_EVENT_CONNECTED:
        ShowStatus("正在下载...");
        RequestFiles();
        break;
    case COMM_EVENT_STATUS_TEXT:
        ShowStatus("正在连接...");
        break;
    case COMM_EVENT_DATA: {
        if (!event->m_pData)
            break;
        // Stays 0 for packets shorter than two bytes, which keeps them out of the progress range
        // below.
        uint16_t type = 0;
        if (event->m_nTotal >= 2)
            std::memcpy(&type, event->m_pData, 2);
        // The product is formed in 64 bits because it can exceed an int: 30,000,000 received times
        // 100 is 3,000,000,000. With a total of 60,000,000 the bar goes to 50.
        if (type >= 0x0100 && type <= 0x8FFF && event->m_nTotal != 0)
            m_progress.SetPos(static_cast<int>(static_cast<int64_t>(event->m_nReceived) * 100 / event->m_nTotal));
        // Partial data only moves the progress bar; unpacking needs the whole packet.
        if (event->m_nState != COMM_DATA_COMPLETE)
            break;
        std::vector<uint8_t> holder;
        // An empty holder means the packet still lies in the event's data, so its length is the
        // event's total; otherwise the unpacked bytes and their length are in holder, which must
        // live until HandlePacket returns.
        if (uint8_t* packet = UnpackPacket(event->m_pData, event->m_nTotal, nullptr, holder))
            HandlePacket(packet, holder.empty() ? event->m_nTotal : static_cast<int>(holder.size()));
        if (!m_download.Status().IsEmpty())
            ShowStatus(m_download.Status());
        break;
    }
    case COMM_EVENT_IDLE: {
        CWinThread* thread = AfxGetThread();
        MSG msg;
        // Runs the thread's idle work until a message arrives or OnIdle has nothing more to do.
        // One waiting message is then pumped, which keeps the window responding during the
        // transfer, and the idle count starts again from 0.
        while (thread && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            if (!thread->OnIdle(g_idleCount++))
                break;
        if (thread && ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            thread->PumpMessage();
            g_idleCount = 0;
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

// Runs on each connected event. Since rows of saved files are gone, a new connection asks only for
// the rest. A listed name not found in the plan is requested with zeros in its other fields, and
// nothing is sent when the batch comes out empty.
void CDlgAutoUpdatePrompt::RequestFiles()
{
    CCommChannel* channel = m_comm.GetChannel(GetEnabledChannelCount());
    if (!channel)
        return;
    // The rows still listed are the files still wanted.
    std::vector<UpdateFile> wanted;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        const CString name = m_list.GetItemText(row, 1);
        auto it = std::find_if(m_plan.files.begin(), m_plan.files.end(),
                               [&](const UpdateFile& f) { return f.name == name; });
        wanted.push_back(it != m_plan.files.end() ? *it : UpdateFile{name, 0, 0});
    }
    auto batch = m_download.Request(wanted);
    if (!batch.empty())
        channel->Send(batch.data(), static_cast<int>(batch.size()));
}

void CDlgAutoUpdatePrompt::HandlePacket(const uint8_t* packet, int length)
{
    if (length >= 2 && GetPacketType(packet, length) == PKT_BATCH) {
        // SplitBatchPacket takes a writable buffer while packet is const, so it works on a copy.
        // Each member is then handled like a single answer.
        std::vector<uint8_t> copy(packet, packet + length);
        SplitBatchPacket(copy.data(), length, [&](uint8_t* member, int size) { HandleAnswer(member, size); });
        return;
    }
    HandleAnswer(packet, length);
}

void CDlgAutoUpdatePrompt::HandleAnswer(const uint8_t* packet, int length)
{
    const auto outcome = m_download.OnAnswer(packet, length);
    // Both outcomes mean a file was just saved; with any other the row stays and the file remains
    // wanted.
    if (outcome == UpdateDownload::Outcome::Saved || outcome == UpdateDownload::Outcome::Complete)
        DeleteRow(m_download.LastSaved());
}

// Removes the first row whose name matches regardless of case and stops, since the deletion
// renumbers the rows after it.
void CDlgAutoUpdatePrompt::DeleteRow(const CString& name)
{
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (m_list.GetItemText(row, 1).CompareNoCase(name) == 0) {
            m_list.DeleteItem(row);
            return;
        }
    }
}

IMPLEMENT_DYNCREATE(CUpdateProgramThread, CWinThread)

BOOL CUpdateProgramThread::InitInstance()
{
    auto* dialog = new CDlgAutoUpdatePrompt;  // deletes itself with its window
    // As the thread's main window, the dialog ends the thread's message loop in MFC when it is
    // destroyed.
    m_pMainWnd = dialog;
    if (!dialog->CreateModeless()) {
        m_pMainWnd = nullptr;
        delete dialog;
        return FALSE;
    }
    return TRUE;
}

CWinThread* StartUpdateThread(void*)
{
    // The program's main window is not recorded: nothing here starts a setup
    // program or ends the program.
    CWinThread* thread =
        AfxBeginThread(RUNTIME_CLASS(CUpdateProgramThread), THREAD_PRIORITY_HIGHEST, 0, CREATE_SUSPENDED, nullptr);
    if (!thread)
        return nullptr;
    HANDLE handle = nullptr;
    // The thread is still suspended, so m_hThread is valid here. The duplicate is needed because a
    // CWinThread by default deletes itself and closes its handle when it ends, while
    // EndUpdateThreads waits later. If duplication fails, the thread runs but is not recorded.
    if (::DuplicateHandle(::GetCurrentProcess(), thread->m_hThread, ::GetCurrentProcess(), &handle, 0, FALSE,
                          DUPLICATE_SAME_ACCESS)) {
        std::lock_guard guard(g_threadsLock);
        g_threads.push_back({thread->m_nThreadID, handle});
    }
    thread->ResumeThread();
    return thread;
}

// Takes the list over under the lock and waits outside it, so StartUpdateThread is not blocked
// meanwhile. A second call finds only threads started since.
void EndUpdateThreads()
{
    std::vector<std::pair<DWORD, HANDLE>> threads;
    {
        std::lock_guard guard(g_threadsLock);
        threads.swap(g_threads);
    }
    // All threads are told to quit before the first wait, so they finish side by side. The handle
    // of a thread that has already ended is signalled, and its wait returns at once.
    for (const auto& [id, handle] : threads)
        ::PostThreadMessageA(id, WM_QUIT, 0, 0);
    for (const auto& [id, handle] : threads) {
        ::WaitForSingleObject(handle, INFINITE);
        ::CloseHandle(handle);
    }
}

HWND LastUpdateWindow() { return g_lastUpdateWindow; }
