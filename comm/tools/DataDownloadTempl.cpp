/*
 * Sends batches of requests to a market server over a connection apart from the program's own and
 * passes the answers to the main window. QueueTransferRequest packs the requests, Queue stores the
 * batch and posts to the window, and the window's timer then connects to the site the program's
 * own channel uses. Once connected, the queue is flushed and a mark packet follows; a complete
 * answer is unpacked and sent on as a channel event. The queue, its option, the show flag and the
 * posting handle lie under m_queueLock, the tables of windows, handles and threads under
 * g_mapLock.
 */
#include "comm/tools/DataDownloadTempl.h"

#include <atomic>
#include <cstring>
#include <map>

#include "comm/BatchPacket.h"
#include "comm/ChannelIdle.h"
#include "comm/ChannelTables.h"
#include "comm/PacketUnpack.h"
#include "comm/tools/DataDownload.h"
#include "comm/tools/ToolDialogTemplate.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/controls/DialogTemplate.h"

namespace {

constexpr UINT kQueuedMessage = WM_USER + 0x301;
constexpr UINT kShowMessage = WM_USER + 0x302;
// Data restarts a running watchdog, so a tick comes 180 s after the last data, beyond the 120 s of
// silence OnTimer asks for, and the first tick already ends the connection. With a silence limit
// of 200 s that tick would pass and the end would wait for the next one, at 360 s.
constexpr UINT kWatchdogMs = 180000;
constexpr std::time_t kSilenceSeconds = 120;

// Guards the three maps below. CreateModeless and OnDestroy release it before they take
// m_queueLock, so the two locks are not nested there.
std::mutex g_mapLock;
std::map<int, CDataDownloadTempl*> g_windows;  // never emptied: the windows live as long as the program
std::map<int, HWND> g_handles;
struct TransferThread {
    DWORD id = 0;
    HANDLE handle = nullptr;  // a duplicate, so the end can wait for the thread
};
std::map<int, TransferThread> g_threads;
std::atomic<HWND> g_mainWindow{nullptr};
std::atomic<UINT> g_requestDelay{1000};
std::mutex g_clockLock;
std::function<std::time_t()> g_clock;

// The clock function runs with g_clockLock held, so it must not call SetTransferClock itself: the
// mutex is not recursive.
std::time_t Now()
{
    std::lock_guard guard(g_clockLock);
    return g_clock ? g_clock() : std::time(nullptr);
}

constexpr const char* kTransferTemplate = R"dlg(
DIALOG 30882 0 0 159 27
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_SYSMENU | WS_CAPTION
CONTROL Edit 10036 "" 4 7 151 12 ES_READONLY | ES_AUTOHSCROLL | WS_BORDER
)dlg";

void RegisterTransferTemplate()
{
    // CreateModeless comes here once for every window, on different threads; the flag lets one of
    // them register the template and makes the others wait until it is there.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterToolTemplate(IDD_TRANSFER_WINDOW, kTransferTemplate);
    });
}

// The channels listed here must agree with the flags OnInitDialog passes to ConnectChannels and
// with the loop in OpenTransferWindows.
bool IsTransferChannel(int channel) { return channel == 1 || channel == 2 || channel == 4 || channel == 5 || channel == 6; }

}  // namespace

BEGIN_MESSAGE_MAP(CDataDownloadTempl, CPymBaseDialog)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
    ON_MESSAGE(kQueuedMessage, OnQueued)
    ON_MESSAGE(kShowMessage, OnShowRequest)
END_MESSAGE_MAP()

CDataDownloadTempl::CDataDownloadTempl(int channel)
    : CPymBaseDialog(IDD_TRANSFER_WINDOW, nullptr), m_channel(static_cast<uint16_t>(channel))
{
}

CDataDownloadTempl::~CDataDownloadTempl() { m_comm.CloseAll(); }

BOOL CDataDownloadTempl::CreateModeless()
{
    RegisterTransferTemplate();
    if (!Create(IDD_TRANSFER_WINDOW, nullptr))
        return FALSE;
    {
        std::lock_guard guard(g_mapLock);
        g_handles[m_channel] = m_hWnd;
    }
    // From here on other threads post to the window; what they did before
    // is taken up now.
    std::lock_guard guard(m_queueLock);
    // The lock is held from here through both checks, so a Queue call on another thread falls on
    // one side or the other: before, and its batch is found in the queue here; after, and it sees
    // the handle and posts. No batch is left without a timer.
    m_ready = m_hWnd;
    if (!m_queue.empty())
        SetTimer(TRANSFER_REQUEST_TIMER, g_requestDelay, nullptr);
    if (m_showWhenMade)
        AnimatedShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDataDownloadTempl::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    if (IsWindowVisible())
        ShowWindow(SW_HIDE);
    CenterWindow();
    // Relay mode: the channel's events are taken on this window's own thread.
    m_comm.m_byTimerAtCreation = 0;
    // One channel flag is set per window: for channel 5 the comparisons with 1, 2, 4 and 6 give
    // FALSE. Events arrive as RWM_PYM_COMM_DATA, which OnCommData hands to m_comm and which comes
    // back through OnChannelEvent.
    m_comm.ConnectChannels(m_hWnd, RWM_PYM_COMM_DATA, m_channel == 1, FALSE, m_channel == 2, m_channel == 4,
                           m_channel == 5, m_channel == 6, TRUE, nullptr);
    return TRUE;
}

// Closing the window only hides it; the connection, the queue and the thread go on working.
void CDataDownloadTempl::OnCancel() { AnimatedShowWindow(SW_HIDE); }

void CDataDownloadTempl::PostNcDestroy() { delete this; }

// Takes the handle back from both places where other threads find it: TransferWindowHandle then
// answers null, and Queue and ShowFromAnyThread no longer post.
void CDataDownloadTempl::OnDestroy()
{
    m_comm.ToggleChannel(-1, nullptr);
    {
        std::lock_guard guard(g_mapLock);
        g_handles.erase(m_channel);
    }
    {
        std::lock_guard guard(m_queueLock);
        m_ready = nullptr;
    }
    CPymBaseDialog::OnDestroy();
}

size_t CDataDownloadTempl::QueuedCount() const
{
    std::lock_guard guard(m_queueLock);
    return m_queue.size();
}

void CDataDownloadTempl::Queue(std::vector<uint8_t> batch, int option)
{
    HWND hwnd = nullptr;
    {
        std::lock_guard guard(m_queueLock);
        // One connection carries all waiting batches, so the option of the latest call applies to
        // the whole queue.
        m_option = option;
        m_queue.push_back(std::move(batch));
        hwnd = m_ready;
    }
    // The timer is set on the window's own thread; a window still being made
    // sets it once it is made.
    if (hwnd)
        ::PostMessageA(hwnd, kQueuedMessage, 0, 0);
}

LRESULT CDataDownloadTempl::OnQueued(WPARAM, LPARAM)
{
    // Setting a timer that is already running starts it over, so a burst of requests shares one
    // connection. Batches queued at 0, 400 and 800 ms with the 1000 ms delay lead to one connect
    // at about 1800 ms.
    SetTimer(TRANSFER_REQUEST_TIMER, g_requestDelay, nullptr);
    return 0;
}

void CDataDownloadTempl::ShowFromAnyThread()
{
    HWND hwnd = nullptr;
    {
        std::lock_guard guard(m_queueLock);
        m_showWhenMade = true;
        hwnd = m_ready;
    }
    if (hwnd)
        ::PostMessageA(hwnd, kShowMessage, 0, 0);
}

LRESULT CDataDownloadTempl::OnShowRequest(WPARAM, LPARAM)
{
    AnimatedShowWindow(SW_SHOW);
    return 0;
}

void CDataDownloadTempl::SetStatus(const CString& text) { SetDlgItemText(IDC_TRANSFER_STATUS, text); }

void CDataDownloadTempl::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TRANSFER_REQUEST_TIMER) {
        // Windows timers repeat; killing it makes this one connect per burst instead of one every
        // second.
        KillTimer(TRANSFER_REQUEST_TIMER);
        m_comm.ToggleChannel(-1, nullptr);
        Reconnect();
        return;
    }
    if (nIDEvent == TRANSFER_WATCHDOG_TIMER) {
        if (Now() - m_lastData >= kSilenceSeconds) {
            StopWatchdog();
            m_comm.ToggleChannel(-1, nullptr);
            SetStatus("网络已断！");
        }
        return;
    }
    CPymBaseDialog::OnTimer(nIDEvent);
}

void CDataDownloadTempl::Reconnect()
{
    // The server is the one the program's own channel of this number uses:
    // its open channel, else the channel's configured site.
    CCommDataManager* main = GetCommDataManager();
    CCommChannel* source = main->GetOpenChannel(m_channel);
    if (!source)
        source = main->GetChannel(m_channel);
    // With no channel to copy a site from, nothing is connected and the batches stay queued for a
    // later request.
    if (!source)
        return;
    const SiteRecord& site = source->GetSite();
    std::memset(&m_site, 0, sizeof(m_site));
    // The smaller of the two sizes keeps the copy inside both arrays. An address that fills the
    // array would leave no end mark, which the Format below needs, so the last byte is set to
    // zero.
    std::memcpy(m_site.m_szAddress, site.m_szAddress, std::min(sizeof(m_site.m_szAddress), sizeof(site.m_szAddress)));
    m_site.m_szAddress[sizeof(m_site.m_szAddress) - 1] = 0;
    m_site.m_wPort = site.m_wPort;
    std::memcpy(m_site.m_szUserId, site.m_szUserId, sizeof(m_site.m_szUserId));
    std::memcpy(m_site.m_szPassword, site.m_szPassword, sizeof(m_site.m_szPassword));
    CString text;
    text.Format("%s:%i", m_site.m_szAddress, static_cast<int>(m_site.m_wPort));
    SetStatus(text);
    if (m_site.m_szAddress[0] && m_site.m_wPort > 0) {
        int option;
        {
            // Queue writes the option from other threads, so it is copied out under the lock,
            // which is released again before the connect.
            std::lock_guard guard(m_queueLock);
            option = m_option;
        }
        CCommDataManager::ConnectChannel(&m_comm, m_channel, 1, &m_site, static_cast<WORD>(option));
    }
}

void CDataDownloadTempl::FlushQueue(CCommChannel* channel)
{
    // The lock stays held until the queue is cleared, so a batch added meanwhile waits for the
    // next connection instead of being cleared unsent. Batches go out in the order they were
    // queued.
    std::lock_guard guard(m_queueLock);
    for (const auto& batch : m_queue)
        if (!batch.empty())
            channel->Send(batch.data(), static_cast<int>(batch.size()));
    m_queue.clear();
}

void CDataDownloadTempl::StartWatchdog() { m_watchdog = SetTimer(TRANSFER_WATCHDOG_TIMER, kWatchdogMs, nullptr); }

void CDataDownloadTempl::StopWatchdog()
{
    if (m_watchdog)
        KillTimer(TRANSFER_WATCHDOG_TIMER);
    m_watchdog = 0;
}

LRESULT CDataDownloadTempl::OnCommData(WPARAM wParam, LPARAM lParam) { return m_comm.OnCommEvent(this, wParam, lParam); }

// Events with a nonzero wParam are ignored. Texts for connecting and failed connects are shown and
// end there; the rest goes through the switch.
LRESULT CDataDownloadTempl::OnChannelEvent(WPARAM wParam, CommEvent* event)
{
    if (wParam != 0 || !event)
        return 0;
    if (const CString status = ConnectStatusText(*event); !status.IsEmpty()) {
        SetStatus(status);
        return 0;
    }
    switch (event->m_nEvent) {
    case COMM_EVENT_CONNECTED: {
        CCommChannel* channel = m_comm.GetChannel(m_channel);
        if (!channel)
            return 1;
        // The watchdog belongs to the previous connection; it starts again when this one answers
        // the mark, which goes out after all the batches.
        StopWatchdog();
        FlushQueue(channel);
        // The type goes low byte first, so 0x1905 is sent as 05 19 00 00.
        const uint8_t mark[4] = {PKT_TRANSFER_MARK & 0xFF, PKT_TRANSFER_MARK >> 8, 0, 0};
        channel->Send(mark, sizeof mark);
        return 1;
    }
    case COMM_EVENT_DATA: {
        CString text;
        text.Format("%i / %i", event->m_nReceived, event->m_nTotal);
        SetStatus(text);
        m_lastData = Now();
        if (m_watchdog)
            StartWatchdog();
        // Partial arrivals update the counter and the silence clock only; unpacking needs the
        // whole packet.
        if (event->m_nState != COMM_DATA_COMPLETE || !event->m_pData)
            return 0;
        std::vector<uint8_t> holder;
        uint8_t* packet = UnpackPacket(event->m_pData, event->m_nTotal, nullptr, holder);
        if (!packet)
            return 0;
        // An empty holder means the packet still lies in the event's own buffer and has its size;
        // otherwise the unpacked bytes are in holder, which must live until the answer has been
        // sent on.
        const int length = holder.empty() ? event->m_nTotal : static_cast<int>(holder.size());
        const uint16_t type = GetPacketType(packet, length);
        // Silence counts only after the server has answered the mark. The size compared is the one
        // received, before unpacking.
        if (type == PKT_TRANSFER_MARK && event->m_nTotal == 4)
            StartWatchdog();
        // The main window gets a copy that describes the unpacked packet as fully received. The
        // event itself keeps the received sizes, which the status text below shows.
        CommEvent forwarded = *event;
        forwarded.m_pData = packet;
        forwarded.m_nTotal = forwarded.m_nReceived = length;
        // SendMessage returns once the main window has handled the event. A posted message would
        // arrive after forwarded and holder are gone.
        if (HWND main = g_mainWindow.load())
            ::SendMessageA(main, RWM_PYM_COMM_DATA, wParam, reinterpret_cast<LPARAM>(&forwarded));
        text.Format("%hx,%i / %i", type, event->m_nReceived, event->m_nTotal);
        SetStatus(text);
        return 0;
    }
    case COMM_EVENT_STATUS_TEXT:
        SetStatus("正在连接...");
        return 0;
    case COMM_EVENT_IDLE:
        return RunChannelIdle();
    default:
        return 0;
    }
}

CDataDownloadTempl* GetTransferWindow(int channel)
{
    if (!IsTransferChannel(channel))
        return nullptr;
    // Unless SetTransferMainWindow came first, the calling thread's main window becomes the
    // receiver of the answers, so the first call belongs on the main thread.
    if (!g_mainWindow.load())
        if (CWinThread* thread = AfxGetThread(); thread && thread->GetMainWnd())
            g_mainWindow = thread->GetMainWnd()->GetSafeHwnd();
    // Held until the new thread is started, so two callers at once cannot make two windows for one
    // channel.
    std::lock_guard guard(g_mapLock);
    if (auto it = g_windows.find(channel); it != g_windows.end())
        return it->second;
    auto* window = new CDataDownloadTempl(channel);
    g_windows[channel] = window;
    auto* thread = static_cast<CDataDownloadThread*>(
        AfxBeginThread(RUNTIME_CLASS(CDataDownloadThread), THREAD_PRIORITY_HIGHEST, 0, CREATE_SUSPENDED, nullptr));
    if (!thread)
        return window;  // stays in the map without a thread, as the program has always had it
    // The thread is still suspended, so the dialog is in place before InitInstance looks for it.
    thread->m_dialog = window;
    HANDLE handle = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), thread->m_hThread, ::GetCurrentProcess(), &handle, 0, FALSE,
                          DUPLICATE_SAME_ACCESS))
        g_threads[channel] = {thread->m_nThreadID, handle};
    thread->SetThreadPriority(THREAD_PRIORITY_HIGHEST);
    thread->ResumeThread();
    return window;
}

void OpenTransferWindows(int mode)
{
    for (int channel : {1, 2, 4, 5, 6}) {
        CDataDownloadTempl* window = GetTransferWindow(channel);
        if (window && mode == 1)
            window->ShowFromAnyThread();
    }
}

bool QueueTransferRequest(CDataDownloadTempl* window, const std::vector<std::vector<uint8_t>>& requests, int option)
{
    if (!window || requests.empty())
        return false;
    // The members point into requests without copying, so requests must stay unchanged until the
    // batch is built.
    std::vector<BatchMember> members;
    for (const auto& r : requests)
        members.push_back({r.data(), static_cast<int>(r.size())});
    std::vector<uint8_t> batch;
    if (!BuildBatchPacket(members, false, false, 0, batch))
        return false;
    window->Queue(std::move(batch), option);
    return true;
}

void EndTransferWindows()
{
    // The tables are emptied under the lock but the wait happens outside it: OnDestroy takes
    // g_mapLock on the window's thread, and waiting for that thread with the lock held would never
    // end.
    std::map<int, TransferThread> threads;
    {
        std::lock_guard guard(g_mapLock);
        threads.swap(g_threads);
        g_windows.clear();
    }
    // A quit message reaches a thread whose window is still being made as
    // well; the thread destroys its window on the way out.
    for (const auto& [channel, thread] : threads)
        ::PostThreadMessageA(thread.id, WM_QUIT, 0, 0);
    for (const auto& [channel, thread] : threads) {
        ::WaitForSingleObject(thread.handle, INFINITE);
        ::CloseHandle(thread.handle);
    }
}

void SetTransferMainWindow(HWND window) { g_mainWindow = window; }
void SetTransferRequestDelay(UINT milliseconds) { g_requestDelay = milliseconds; }

void SetTransferClock(std::function<std::time_t()> now)
{
    std::lock_guard guard(g_clockLock);
    g_clock = std::move(now);
}

HWND TransferWindowHandle(int channel)
{
    std::lock_guard guard(g_mapLock);
    auto it = g_handles.find(channel);
    return it == g_handles.end() ? nullptr : it->second;
}
