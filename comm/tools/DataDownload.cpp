/*
 * Fetches bar history from a server and puts it into the local history files, driven by a dialog
 * that StartDownloadThread places on a thread of its own. The dialog connects a channel while it
 * initialises, asks for the list of markets once connected, sends one request for the checked
 * entries and writes each file answer as it arrives, until the end answer. Stopping works by
 * renewing the connection. The dialogs share an instance count, a close flag and the main window's
 * handle, so that the last one to close can end the program. EndDownloadThreads asks the remaining
 * threads to quit and waits for them.
 */
#include "comm/tools/DataDownload.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "comm/ChannelIdle.h"
#include "comm/ChannelTables.h"
#include "comm/CommSiteConfig.h"
#include "comm/PacketTypes.h"
#include "comm/PacketUnpack.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/LocalDataRoots.h"
#include "comm/tools/BarFileWriter.h"
#include "comm/tools/ServerMode.h"
#include "comm/tools/ServerNoticeWnd.h"
#include "core/DragCodes.h"
#include "core/FolderTable.h"
#include "core/MarketData.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinApp.h"

namespace {

// Process-wide state of all download dialogs.
std::atomic<int> g_instances{0};
// One flag for all dialogs: the last click in any of them decides, and it is read when the last
// dialog closes.
std::atomic<bool> g_closeProgram{false};
std::atomic<HWND> g_mainWindow{nullptr};
std::atomic<HWND> g_lastWindow{nullptr};
// Guards both g_threads and g_waiting.
std::mutex g_waitingLock;
struct RunningThread {
    DWORD id = 0;
    HANDLE handle = nullptr;  // a duplicate, waited for by EndDownloadThreads
};
std::vector<RunningThread> g_threads;  // under g_waitingLock
CPymBaseDialog* g_waiting = nullptr;  // the dialog the next download thread takes
std::mutex g_hooksLock;
DownloadDialogHooks g_hooks;

// Returns a copy, so a hook runs without the lock held. A hook may stay in a modal dialog for
// long, and other threads can still read the hooks meanwhile.
DownloadDialogHooks Hooks()
{
    std::lock_guard guard(g_hooksLock);
    return g_hooks;
}

// The bar kinds the server data correction dialog edits.
constexpr int kFirstBarEditItem = 109;
// The range 109 to 111 has to agree with the cases in SendBarsToServer, which turn the same
// numbers into periods.
constexpr int kLastBarEditItem = 111;
std::atomic<BarEditorOpener> g_barEditorOpener{nullptr};

bool IsBarItem(int item) { return item >= DOWNLOAD_ITEM_ONE_MINUTE && item <= DOWNLOAD_ITEM_DAY; }

// Packs the date as year, month, day in decimal: 5 March 2024 gives 20240000 + 300 + 5 = 20240305.
// A picker without a valid date gives 0.
int32_t PickedDate(const CDateTimeCtrl& picker)
{
    CTime time;
    if (picker.GetTime(time) != GDT_VALID)
        return 0;
    return time.GetYear() * 10000 + time.GetMonth() * 100 + time.GetDay();
}

// A blank code stands for a whole market: InsertList sets just the market of its entries, and
// StartDownload then counts all stocks of that market.
bool IsEmptyCode(const StockCode& code)
{
    return std::all_of(std::begin(code.m_szCode), std::end(code.m_szCode), [](char c) { return c == 0; });
}

}  // namespace

// Read from the profile on each call, with off as the default; without an application object it is
// off too.
bool DownloadServerMode()
{
    CWinApp* app = AfxGetApp();
    return app && app->GetProfileInt("DataDownload", "ServerMode", 0) != 0;
}

void SetBarEditorOpener(BarEditorOpener opener) { g_barEditorOpener = opener; }

BEGIN_MESSAGE_MAP(CDataDownload, CPymBaseDialog)
    ON_BN_CLICKED(IDC_DOWNLOAD_START, OnStart)
    ON_BN_CLICKED(IDC_DOWNLOAD_FILL_ALL, OnFillAll)
    ON_BN_CLICKED(IDC_DOWNLOAD_CLOSE_PROGRAM, OnCloseProgramFlag)
    ON_CBN_SELCHANGE(IDC_DOWNLOAD_KIND, OnKindChange)
    ON_BN_CLICKED(IDC_DOWNLOAD_SETTINGS, OnSettings)
    ON_BN_CLICKED(IDC_DOWNLOAD_RECONNECT, OnReconnect)
    ON_BN_CLICKED(IDC_DOWNLOAD_NEW, OnNewDownload)
    ON_BN_CLICKED(IDC_DOWNLOAD_ADD_STOCK, OnAddStock)
    ON_BN_CLICKED(IDC_DOWNLOAD_HIDE_MAIN, OnHideMain)
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
    ON_REGISTERED_MESSAGE(RWM_COMPILE_DRAG_DATA, OnCompileDragData)
END_MESSAGE_MAP()

CDataDownload::CDataDownload() : CPymBaseDialog(IDD_DATA_DOWNLOAD, nullptr) { ++g_instances; }

// CloseDownload has already taken a closing dialog out of the count. This covers a dialog that
// goes another way, such as one deleted because its window could not be created.
CDataDownload::~CDataDownload()
{
    if (!m_closing)
        --g_instances;
    m_comm.CloseAll();
}

int CDataDownload::InstanceCount() { return g_instances; }
bool CDataDownload::CloseProgramWhenDone() { return g_closeProgram; }

// The templates have to be registered before Create looks up the dialog id.
BOOL CDataDownload::CreateModeless()
{
    RegisterDownloadTemplates();
    if (!Create(IDD_DATA_DOWNLOAD, nullptr))
        return FALSE;
    AnimatedShowWindow(SW_SHOW);
    return TRUE;
}

void CDataDownload::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DOWNLOAD_TREE, m_tree);
    DDX_Control(pDX, IDC_DOWNLOAD_KIND, m_kindList);
    DDX_Control(pDX, IDC_DOWNLOAD_FROM, m_from);
    DDX_Control(pDX, IDC_DOWNLOAD_TO, m_to);
    DDX_Control(pDX, IDC_DOWNLOAD_PROGRESS, m_progress);
}

BOOL CDataDownload::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    InitLocalDataRoots();
    // The kind travels as item data, so the code does not depend on the order of the list. The
    // index returned by AddString is used because the box may place the text elsewhere.
    for (const DownloadKindItem& kind : DownloadKindList(DownloadServerMode())) {
        const int index = m_kindList.AddString(kind.text);
        m_kindList.SetItemData(index, static_cast<DWORD_PTR>(kind.data));
        if (kind.data == DOWNLOAD_ITEM_DAY)
            m_kindList.SetCurSel(index);
    }
    if (CWnd* folder = GetDlgItem(IDC_DOWNLOAD_DATA_FOLDER))
        folder->ShowWindow(DownloadServerMode() ? SW_SHOW : SW_HIDE);
    const BOOL fillAll = IsDlgButtonChecked(IDC_DOWNLOAD_FILL_ALL);
    m_from.EnableWindow(!fillAll);
    m_to.EnableWindow(!fillAll);
    // The range starts on the data's last trading day: the clock may stand
    // past the data, and a range beyond it would ask for nothing.
    if (const CMarketData* shanghai = GetMarketInfo(0x1100); shanghai && shanghai->m_nTradeDate > 19700101) {
        // Unpacks the decimal date: 20240305 gives 20240305 / 10000 = 2024, then 202403 % 100 = 3,
        // then 20240305 % 100 = 5.
        const int32_t last = shanghai->m_nTradeDate;
        const CTime day(last / 10000, last / 100 % 100, last % 100, 0, 0, 0);
        m_from.SetTime(day);
        m_to.SetTime(day);
    }
    CheckDlgButton(IDC_DOWNLOAD_CLOSE_PROGRAM, g_closeProgram ? BST_CHECKED : BST_UNCHECKED);
    // Window handles carry 32 significant bits, so the cast loses nothing. The key goes into the
    // list, download and replace requests of this dialog.
    m_ownerKey = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hWnd));
    // The dialog initialised last wins; OnDestroy takes the handle out again.
    g_lastWindow = m_hWnd;

    // The channels run without the keep-alive timer; their events come to
    // this thread (relay mode).
    m_comm.m_byTimerAtCreation = 0;
    m_comm.ConnectChannels(m_hWnd, RWM_PYM_COMM_DATA, TRUE, FALSE, TRUE, TRUE, TRUE, TRUE, TRUE, nullptr);
    // The site has to be read first, because ConnectDownloadChannel takes address and port from
    // m_site.
    ReadSite();
    ConnectDownloadChannel();

    m_realtimeFolder = GetFolderPath(FOLDER_EDITED_DATA) + "时时数据路径\\";
    CreateFolderPath(m_realtimeFolder, TRUE);
    return TRUE;
}

// Cleared first, so a failed read leaves an empty site and not a mixture of old and new fields.
void CDataDownload::ReadSite()
{
    std::memset(&m_site, 0, sizeof(m_site));
    SiteRecord site{};
    if (!ReadSiteForKind(&site, GetEnabledChannelCount(), nullptr, nullptr))
        return;
    m_site.m_wPort = site.m_wPort;
    std::memcpy(m_site.m_szAddress, site.m_szAddress, std::min(sizeof(m_site.m_szAddress), sizeof(site.m_szAddress)));
    // The copied address may fill the whole array without a final zero, and the caption prints it
    // as a C string.
    m_site.m_szAddress[sizeof(m_site.m_szAddress) - 1] = 0;
    std::memcpy(m_site.m_szUserId, site.m_szUserId, sizeof(m_site.m_szUserId));
    std::memcpy(m_site.m_szPassword, site.m_szPassword, sizeof(m_site.m_szPassword));
}

// Used for the first connection and for each renewal. The slot number is GetEnabledChannelCount(),
// the same one that GetChannel is asked for when something is sent; these must stay in step.
void CDataDownload::ConnectDownloadChannel()
{
    CString caption;
    caption.Format("从 %s:%i 下载", m_site.m_szAddress, static_cast<int>(m_site.m_wPort));
    SetWindowText(caption);
    CCommDataManager::ConnectChannel(&m_comm, GetEnabledChannelCount(), 1, &m_site, 4096);
}

void CDataDownload::SetStatus(const CString& text) { SetDlgItemText(IDC_DOWNLOAD_STATUS, text); }

// Gives -1 when nothing is selected. StartDownload takes any value below 1 as no choice.
int CDataDownload::SelectedKind() const
{
    const int index = m_kindList.GetCurSel();
    return index < 0 ? -1 : static_cast<int>(m_kindList.GetItemData(index));
}

// Disabling switches everything off. Enabling first switches everything on and then narrows it by
// the rule of the selected kind, which is why OnKindChange calls this again after each change.
void CDataDownload::EnableControls(BOOL enable)
{
    m_kindList.EnableWindow(enable);
    m_tree.EnableWindow(enable);
    if (CWnd* fill = GetDlgItem(IDC_DOWNLOAD_FILL_ALL))
        fill->EnableWindow(enable);
    m_from.EnableWindow(enable);
    m_to.EnableWindow(enable);
    if (!enable)
        return;
    const KindEnableRule rule = EnableRuleOfKind(SelectedKind());
    if (CWnd* fill = GetDlgItem(IDC_DOWNLOAD_FILL_ALL))
        fill->EnableWindow(rule.fillAll);
    // Where the kind follows the fill-all box, a checked box turns the date pickers off, since the
    // range is then not taken from them. Other kinds have a fixed setting in the rule.
    const bool pickers = rule.pickersFollowFillAll ? !IsDlgButtonChecked(IDC_DOWNLOAD_FILL_ALL) : rule.pickers;
    m_from.EnableWindow(pickers);
    m_to.EnableWindow(pickers);
}

void CDataDownload::OnFillAll()
{
    const BOOL fillAll = IsDlgButtonChecked(IDC_DOWNLOAD_FILL_ALL);
    m_from.EnableWindow(!fillAll);
    m_to.EnableWindow(!fillAll);
}

void CDataDownload::OnCloseProgramFlag() { g_closeProgram = IsDlgButtonChecked(IDC_DOWNLOAD_CLOSE_PROGRAM) != 0; }

void CDataDownload::OnKindChange()
{
    const int item = SelectedKind();
    // Loaded once, so the test and the call below use the same pointer even if another thread sets
    // the opener in between.
    const BarEditorOpener opener = g_barEditorOpener.load();
    if (item >= kFirstBarEditItem && item <= kLastBarEditItem && opener) {
        // An editor window that still exists is shown again. The handle is tested as well as the
        // pointer because the window may have been destroyed since.
        if (m_barEditor && ::IsWindow(m_barEditor->GetSafeHwnd()))
            m_barEditor->ShowWindow(SW_SHOW);
        else
            opener(this, item, &m_barEditor);
    }
    EnableControls(TRUE);
}

// Returns 1 once the request is handed to the channel and 0 when it is refused here. A 1 does not
// mean that the server has accepted the bars.
int CDataDownload::SendBarsToServer(int operation, const StockCode& code, const KLineRecord* bars, int count)
{
    CCommChannel* channel = m_comm.GetChannel(GetEnabledChannelCount());
    if (!channel || !channel->IsConnected()) {
        SetStatus("没有连接服务器，请关闭重新打开!");
        return 0;
    }
    // The second button is the default, so pressing Enter by habit answers No and changes nothing
    // on the server.
    if (MessageBox("您执行了修改服务器数据的操作，确认是否继续?", "提示",
                   MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2) != IDYES)
        return 0;
    uint32_t period = 0;
    switch (operation) {
    case 109: period = 0xC0; break;
    case 110: period = 0x30; break;
    case 111: period = 0x10; break;
    default: return 0;
    }
    if (!bars || count <= 0)
        return 0;
    const std::vector<KLineRecord> records(bars, bars + count);
    const std::vector<uint8_t> request = BuildReplaceBarsRequest(m_ownerKey, period, code, records);
    channel->Send(request.data(), static_cast<int>(request.size()));
    return 1;
}

void CDataDownload::OnSettings()
{
    // The settings dialog belongs to the page frame; the dialog takes
    // whatever server it leaves in the settings file.
    m_comm.ToggleChannel(-1, nullptr);
    if (auto open = Hooks().openCommSettings)
        open(m_hWnd);
    // This renews m_site and nothing more; the new server is used at the next
    // ConnectDownloadChannel call, for example from the reconnect button.
    ReadSite();
}

void CDataDownload::OnAddStock()
{
    // No key was typed here, so the wizard gets a made-up WM_CHAR with a zero character, aimed at
    // the tree. The stock chosen there comes back through OnCompileDragData.
    if (auto wizard = Hooks().keyToWizard) {
        MSG key{};
        key.hwnd = m_tree.GetSafeHwnd();
        key.message = WM_CHAR;
        wizard(m_hWnd, key);
    }
}

BOOL CDataDownload::PreTranslateMessage(MSG* pMsg)
{
    // A code typed in the tree opens the keyboard wizard; the space bar
    // still checks and unchecks.
    if (pMsg->hwnd == m_tree.GetSafeHwnd() && pMsg->message >= WM_KEYFIRST && pMsg->message <= 0x109 &&
        pMsg->wParam != VK_SPACE && pMsg->wParam != ' ') {
        // The key is swallowed when the wizard takes it; otherwise the tree gets it in the normal
        // way.
        if (auto wizard = Hooks().keyToWizard; wizard && wizard(m_hWnd, *pMsg))
            return TRUE;
    }
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

// Tree items and m_marketItems hold raw pointers into m_entries, so these three have to be emptied
// together, the tree before the owners. Resetting m_root also makes the next connection ask for
// the list again.
void CDataDownload::ClearTree()
{
    m_tree.DeleteAllItems();
    m_root = nullptr;
    m_entries.clear();
    m_marketItems.clear();
}

// Starts from nothing: stocks the user added and the check marks are lost, and the list is
// requested anew. StopDownload in contrast keeps the tree.
void CDataDownload::OnReconnect()
{
    ClearTree();
    m_comm.ToggleChannel(-1, nullptr);
    ConnectDownloadChannel();
    EnableControls(TRUE);
    m_downloading = false;
    SetDlgItemText(IDC_DOWNLOAD_START, "&B开始");
}

void CDataDownload::OnNewDownload() { StartDownloadThread(new CDataDownload); }

void CDataDownload::OnHideMain()
{
    const HWND main = g_mainWindow;
    if (!main)
        return;
    // Read before the window is switched, because the button text names the next action: a visible
    // window gets hidden and the button then offers to show it.
    const bool visible = ::IsWindowVisible(main);
    ::ShowWindow(main, visible ? SW_HIDE : SW_SHOW);
    SetDlgItemText(IDC_DOWNLOAD_HIDE_MAIN, visible ? "显示背后窗口" : "隐藏背后窗口");
}

LRESULT CDataDownload::OnCommData(WPARAM wParam, LPARAM lParam)
{
    // The manager takes its relay commands and notes the connection, then
    // hands the channel's events to OnChannelEvent.
    return m_comm.OnCommEvent(this, wParam, lParam);
}

// An empty result means that the event is not about a connection attempt, and OnChannelEvent then
// goes on to its own cases.
CString ConnectStatusText(const CommEvent& event)
{
    switch (event.m_nEvent) {
    case COMM_EVENT_CONNECTING:
        return "正在尝试连接...";
    case COMM_EVENT_CONNECT_FAILED:
        // The server's reason is shown if there is one; a null or empty text gets the general
        // message about address and port.
        if (event.m_pInfo && static_cast<const char*>(event.m_pInfo)[0])
            return CString("服务器无权访问，原因：") + static_cast<const char*>(event.m_pInfo);
        return "不能够连接到服务器,请确认地址、端口是否正确！";
    default:
        return CString();
    }
}

LRESULT CDataDownload::OnChannelEvent(WPARAM wParam, CommEvent* event)
{
    if (wParam != 0 || !event)
        return 0;
    if (const CString status = ConnectStatusText(*event); !status.IsEmpty()) {
        SetStatus(status);
        return 0;
    }
    switch (event->m_nEvent) {
    case COMM_EVENT_CONNECTED:
        // A tree that already has its root keeps its entries and check marks, as after
        // StopDownload, so the list is not requested twice.
        if (!m_root) {
            SetStatus("请求可下载数据列表...");
            if (CCommChannel* channel = m_comm.GetChannel(GetEnabledChannelCount())) {
                auto request = BuildDownloadListRequest(m_ownerKey);
                channel->Send(request.data(), static_cast<int>(request.size()));
            }
        }
        return 1;
    case COMM_EVENT_STATUS_TEXT:
        SetStatus("正在连接...");
        return 0;
    case COMM_EVENT_IDLE:
        return RunChannelIdle();
    case COMM_EVENT_DATA: {
        CString counter;
        counter.Format("%i / %i", event->m_nReceived, event->m_nTotal);
        SetDlgItemText(IDC_DOWNLOAD_COUNTER, counter);
        // Events for a partly received packet move the counter and nothing else.
        if (event->m_nState != COMM_DATA_COMPLETE || !event->m_pData)
            return 0;
        // An unpacked packet lies in this buffer, so it must live until HandleAnswer returns. If
        // it stays empty, the packet was usable as received and the event's total is its length.
        std::vector<uint8_t> holder;
        if (uint8_t* packet = UnpackPacket(event->m_pData, event->m_nTotal, nullptr, holder))
            HandleAnswer(packet, holder.empty() ? event->m_nTotal : static_cast<int>(holder.size()));
        return 0;
    }
    default:
        return 0;
    }
}

void CDataDownload::HandleAnswer(const uint8_t* packet, int length)
{
    if (length < 2)
        return;
    uint16_t type;
    // Copied byte by byte because the packet need not be aligned for a 16-bit read. Notices are
    // sorted out by this type before the download parser sees the packet.
    std::memcpy(&type, packet, 2);
    if (type == PKT_SERVER_NOTICE) {
        const CString text = ServerNoticeText(packet, length);
        if (!text.IsEmpty())
            ShowServerNotice(this, text);
        return;
    }
    auto answer = ParseDownloadAnswer(packet, length);
    if (!answer) {
        if (type == PKT_DOWNLOAD_LIST)
            SetStatus("服务器返回的数据不完整，已丢弃。");
        return;
    }
    switch (answer->kind) {
    case DOWNLOAD_ANSWER_LIST:
        InsertList(*answer);
        break;
    case DOWNLOAD_ANSWER_WHOLE_FILE:
    case DOWNLOAD_ANSWER_MERGE:
        // The bar shows the files finished before this one: the first answer sets 0, the second 1.
        // FinishDownload moves it to the full total.
        m_progress.SetPos(m_done++);
        WriteFileAnswer(*answer);
        break;
    case DOWNLOAD_ANSWER_END:
        FinishDownload();
        break;
    default:
        break;  // today's files and deletes belong to the server mode, which is off
    }
}

void CDataDownload::InsertList(const DownloadAnswer& answer)
{
    if (m_root)
        return;  // one list per connection cycle
    m_root = m_tree.InsertItem("所有品种", TVI_ROOT, TVI_LAST);
    for (const DownloadListEntry& entry : answer.entries) {
        // The item keeps a raw pointer while m_entries owns the object. Moving the unique_ptr into
        // the vector, or growing the vector, does not move the StockCode, so the pointer stays
        // valid.
        auto code = std::make_unique<StockCode>();
        code->m_wMarket = entry.marketType;
        HTREEITEM item = m_tree.InsertItem(entry.name, m_root, TVI_LAST);
        m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(code.get()));
        m_entries.push_back(std::move(code));
    }
    m_tree.Expand(m_root, TVE_EXPAND);
    SetStatus("");
}

// Adds a stock sent by another window to the tree. Messages from this dialog itself, messages
// before the list has arrived and codes that FindStockByCode does not know are ignored.
LRESULT CDataDownload::OnCompileDragData(WPARAM wParam, LPARAM lParam)
{
    if (!m_root || !lParam || wParam == 515 || reinterpret_cast<HWND>(wParam) == m_hWnd)
        return 0;
    // The keyboard wizard sends its formula and text lines here too.
    const DragDataRecord* record = drag::StockRecordOf(wParam, lParam);
    if (!record)
        return 0;
    const StockCode code = record->stock;
    if (!FindStockByCode(&code, FALSE))
        return 0;
    // A stock already in the tree is not added again. The market must be equal and the code may
    // differ in case, so "abc" and "ABC" in one market are the same entry.
    for (HTREEITEM item = m_tree.GetChildItem(m_root); item; item = m_tree.GetNextSiblingItem(item)) {
        const auto* present = reinterpret_cast<const StockCode*>(m_tree.GetItemData(item));
        if (present && present->m_wMarket == code.m_wMarket && present->GetCode().CompareNoCase(code.GetCode()) == 0)
            return 0;
    }
    auto entry = std::make_unique<StockCode>(code);
    HTREEITEM item = m_tree.InsertItem(code.GetCode(), m_root, TVI_LAST);
    m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(entry.get()));
    // Checked at once, so the next start includes it without another click.
    m_tree.SetCheck(item, TRUE);
    m_tree.Expand(m_root, TVE_EXPAND);
    m_entries.push_back(std::move(entry));
    return 0;
}

// One button serves both ways; m_downloading decides which.
void CDataDownload::OnStart()
{
    if (m_downloading)
        StopDownload();
    else
        StartDownload();
}

// Checks connection, kind, date range and selection in turn. Each refusal returns before anything
// is sent or the controls are locked, so the user can correct the input and start again.
void CDataDownload::StartDownload()
{
    CCommChannel* channel = m_comm.GetChannel(GetEnabledChannelCount());
    if (!channel) {
        SetStatus("没有连接服务器，请关闭重新打开!");
        return;
    }
    if (!channel->IsConnected()) {
        SetStatus("没有连接服务器，请重新连接!");
        return;
    }
    m_progress.SetPos(0);
    const int item = SelectedKind();
    if (item < 1) {
        m_kindList.SetFocus();
        return;
    }
    const bool fillAll = IsDlgButtonChecked(IDC_DOWNLOAD_FILL_ALL) != 0;
    if (IsBarItem(item)) {
        // No value means that the two dates do not form a usable range; the user is sent back to
        // the first picker.
        auto range = ComputeDownloadRange(item, PickedDate(m_from), PickedDate(m_to), fillAll);
        if (!range) {
            MessageBox("起始终止日期不对");
            m_from.SetFocus();
            return;
        }
        m_start = range->first;
        m_end = range->last;
    }
    m_kind = DOWNLOAD_REQUEST_FILES;
    m_period = DownloadPeriodOfItem(item);
    if (!m_root) {
        SetStatus("没有选中要下载的项,同时确认是否连接到服务器!");
        m_tree.SetFocus();
        return;
    }
    DownloadRequestFields fields;
    // Rebuilt on each start. The pointers belong to m_entries and become invalid with ClearTree.
    m_marketItems.clear();
    for (HTREEITEM child = m_tree.GetChildItem(m_root); child; child = m_tree.GetNextSiblingItem(child)) {
        const auto* code = reinterpret_cast<const StockCode*>(m_tree.GetItemData(child));
        if (!code || !m_tree.GetCheck(child))
            continue;
        fields.codes.push_back(*code);
        if (IsEmptyCode(*code))
            m_marketItems.push_back(code);
    }
    if (fields.codes.empty()) {
        SetStatus("没有选中要下载的项!");
        m_tree.SetFocus();
        return;
    }
    fields.kind = m_kind;
    fields.owner = m_ownerKey;
    fields.period = m_period;
    fields.first = m_start;
    fields.last = m_end;
    CString password;
    GetDlgItemText(IDC_DOWNLOAD_PASSWORD, password);
    // Text without leading digits gives 0, and reading stops at the first other character: "12ab"
    // gives 12.
    fields.password = static_cast<uint32_t>(std::strtoul(password, nullptr, 10));
    // Bit 0 is set when m_completeData is on, bit 1 when m_tickFiles is off. With 1 and 0 the
    // flags are 1 | 2 = 3; with 0 and 1 they are 0.
    fields.flags = static_cast<uint8_t>((m_completeData ? 1 : 0) | (m_tickFiles ? 0 : 2));

    // The total is the number of files expected. Two single stocks and one market of 1500 stocks
    // give 1502; a market that is not found locally adds nothing.
    m_done = 0;
    m_total = 0;
    for (const StockCode& code : fields.codes) {
        if (!IsEmptyCode(code)) {
            ++m_total;
        } else if (CMarketData* market = GetMarketInfoByType(code.m_wMarket)) {
            m_total += market->GetMarketStockCount();
        }
    }
    m_progress.SetRange(0, static_cast<short>(m_total & 0xFFFF));
    m_progress.SetPos(0);

    // The request is built before the fields are moved into m_lastRequest, since they are empty
    // afterwards.
    auto request = BuildDownloadRequest(fields);
    m_lastRequest = std::move(fields);
    channel->Send(request.data(), static_cast<int>(request.size()));
    m_downloading = true;
    SetDlgItemText(IDC_DOWNLOAD_START, "&S终止");
    EnableControls(FALSE);
}

// No stop message is sent: the channel is dropped and connected again. The tree stays, so the same
// selection can be started once more after the connection is back.
void CDataDownload::StopDownload()
{
    m_comm.ToggleChannel(-1, nullptr);
    ConnectDownloadChannel();
    m_downloading = false;
    SetDlgItemText(IDC_DOWNLOAD_START, "&B开始");
    SetStatus("用户终止");
    SetDlgItemText(IDC_DOWNLOAD_COUNTER, "");
    EnableControls(TRUE);
}

void CDataDownload::WriteFileAnswer(const DownloadAnswer& answer)
{
    // Day, minute and one-minute bars are written; answers of other periods, or without data, are
    // passed over.
    const bool barPeriod = answer.period == HISTORY_KIND_DAY || answer.period == HISTORY_KIND_MINUTE ||
                           answer.period == HISTORY_KIND_ONE_MINUTE;
    if (answer.length == 0 || !barPeriod)
        return;
    const CString path = GetHistoryFilePath(&answer.stock, answer.period, HISTORY_PATH_CREATE, nullptr, nullptr);
    // An empty path means that the code cannot serve as a file name. The file is skipped and the
    // download goes on with the next answer.
    if (path.IsEmpty()) {
        SetStatus(CString("代码不能用作文件名，未写入：") + answer.stock.GetCode());
        return;
    }
    const BarWriteResult result =
        WriteBarFile(path, answer.data, answer.length, answer.kind == DOWNLOAD_ANSWER_MERGE);
    // Unchanged counts as success, because the file still holds its valid content; the other
    // results name the reason in front of the path.
    if (result == BarWriteResult::Written || result == BarWriteResult::Unchanged)
        SetStatus(path);
    else
        SetStatus(DescribeBarWriteFailure(result) + path);
    SetDlgItemText(IDC_DOWNLOAD_COUNTER, answer.stock.GetCode());
}

void CDataDownload::FinishDownload()
{
    // CloseDownload destroys the window, and PostNcDestroy then deletes this object, so the
    // function has to return without touching a member.
    if (IsDlgButtonChecked(IDC_DOWNLOAD_AUTO_CLOSE)) {
        CloseDownload();
        return;
    }
    m_downloading = false;
    SetDlgItemText(IDC_DOWNLOAD_START, "&B开始");
    SetStatus("顺利完成");
    SetDlgItemText(IDC_DOWNLOAD_COUNTER, "");
    m_progress.SetPos(m_total);
    EnableControls(TRUE);
}

void CDataDownload::CloseDownload()
{
    // Closing can be asked for more than once, but the dialog may leave the instance count a
    // single time.
    if (m_closing)
        return;
    m_closing = true;
    // Posted, not sent: the main window's thread may itself be waiting on this one.
    if (--g_instances == 0 && g_closeProgram && g_mainWindow.load())
        ::PostMessageA(g_mainWindow, WM_CLOSE, 0, 0);
    // The tree is emptied while its window still exists and before the entries it points to are
    // freed with the dialog.
    ClearTree();
    m_comm.ToggleChannel(-1, nullptr);
    DestroyWindow();
}

void CDataDownload::OnOK()
{
    // Enter does not close a download: the dialog has no OK button.
}

void CDataDownload::OnCancel() { CloseDownload(); }

// The dialog owns itself once its window exists, so it must be created with new and not be deleted
// by whoever started it.
void CDataDownload::PostNcDestroy() { delete this; }

void CDataDownload::OnDestroy()
{
    // Clears the shared handle if it still names this window; a dialog opened later keeps its
    // entry. The local copy is needed because a failed exchange writes the current value into it.
    HWND self = m_hWnd;
    g_lastWindow.compare_exchange_strong(self, nullptr);
    CPymBaseDialog::OnDestroy();
}


IMPLEMENT_DYNCREATE(CDataDownloadThread, CWinThread)

BOOL CDataDownloadThread::InitInstance()
{
    // A dialog set on the thread beforehand comes first, otherwise the waiting one is taken.
    // Taking it clears g_waiting under the same lock, so no second thread can get the same dialog.
    CPymBaseDialog* dialog = m_dialog;
    {
        std::lock_guard guard(g_waitingLock);
        if (!dialog)
            dialog = g_waiting;
        if (g_waiting == dialog)
            g_waiting = nullptr;
    }
    if (!dialog)
        return TRUE;
    m_dialog = dialog;
    m_pMainWnd = dialog;
    if (!dialog->CreateModeless()) {
        // Both pointers are reset around the delete, so the ending thread does not reach a dialog
        // that is gone.
        m_pMainWnd = nullptr;
        delete dialog;
        m_dialog = nullptr;
        return FALSE;
    }
    return TRUE;
}

// The first call made from a thread with a main window records that window, unless
// SetDownloadMainWindow has done so already.
CWinThread* StartDownloadThread(CDataDownload* dialog)
{
    if (!g_mainWindow.load())
        if (CWinThread* thread = AfxGetThread(); thread && thread->GetMainWnd())
            g_mainWindow = thread->GetMainWnd()->GetSafeHwnd();
    {
        // The dialog is put down before the thread is created, because InitInstance picks it up
        // there.
        std::lock_guard guard(g_waitingLock);
        g_waiting = dialog;
    }
    CWinThread* thread =
        AfxBeginThread(RUNTIME_CLASS(CDataDownloadThread), THREAD_PRIORITY_HIGHEST, 0, CREATE_SUSPENDED, nullptr);
    if (!thread)
        return nullptr;
    // The thread is still suspended here, so its object and handle are sure to exist while the
    // handle is duplicated. Once resumed it could end and take both with it.
    RememberDownloadThread(thread);
    thread->ResumeThread();
    return thread;
}

// The duplicate stays valid after the thread object has closed its own handle. If duplicating
// fails, the thread still runs but EndDownloadThreads does not know of it.
void RememberDownloadThread(CWinThread* thread)
{
    HANDLE handle = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), thread->m_hThread, ::GetCurrentProcess(), &handle, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return;
    std::lock_guard guard(g_waitingLock);
    g_threads.push_back({thread->m_nThreadID, handle});
}

void EndDownloadThreads(DWORD waitLimit)
{
    // The list is taken out under the lock and worked on without it. A thread just starting needs
    // the same lock in InitInstance and would otherwise be held up by the wait.
    std::vector<RunningThread> threads;
    {
        std::lock_guard guard(g_waitingLock);
        threads.swap(g_threads);
    }
    // Every thread is asked to quit before the first wait, so they wind down side by side.
    for (const RunningThread& thread : threads)
        ::PostThreadMessageA(thread.id, WM_QUIT, 0, 0);
    // A thread on its way out may still send to a window of this thread
    // (its dialog tells the main window it is done): those messages are
    // handled while waiting, and the wait as a whole is bounded, so the
    // program's end never hangs on a thread that does not end.
    const DWORD start = ::GetTickCount();
    size_t left = 0;
    for (const RunningThread& thread : threads) {
        for (;;) {
            // Waits in slices of 10 ms, so sent messages are handled in between.
            if (::WaitForSingleObject(thread.handle, 10) == WAIT_OBJECT_0)
                break;
            // The limit covers all threads together: with 3000 ms, a first thread that takes 2900
            // leaves about 100 for the rest. The unsigned difference stays right when the tick
            // count wraps to 0.
            if (::GetTickCount() - start >= waitLimit) {
                ++left;
                break;
            }
            // Peeking lets Windows deliver messages sent from other threads. PM_NOREMOVE leaves
            // posted messages in the queue.
            MSG msg;
            ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        }
        ::CloseHandle(thread.handle);
    }
    // Threads over the limit are not terminated; their handles are closed and their number goes
    // into the log.
    if (left > 0) {
        CString line;
        line.Format("%u 个下载线程在 %lu 毫秒内未结束", static_cast<unsigned>(left), static_cast<unsigned long>(waitLimit));
        WriteErrorLog(MODULE_PROGRAM, "DataDownload", __LINE__, line);
    }
}

HWND LastDownloadWindow() { return g_lastWindow; }

void SetDownloadMainWindow(HWND window) { g_mainWindow = window; }

void SetDownloadDialogHooks(DownloadDialogHooks hooks)
{
    std::lock_guard guard(g_hooksLock);
    g_hooks = std::move(hooks);
}
