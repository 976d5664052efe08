/*
 * Keeps a list of target servers and sends them the answers handed to ForwardToServers. Each
 * target owns its communication manager, and all managers report to this window through
 * RWM_PYM_COMM_DATA. OnCommData finds the manager concerned and passes the event to it with this
 * dialog as the notify object, and OnChannelEvent writes the connection state into the list. Row i
 * of the list and m_targets[i] describe the same server, so both must be added to and removed from
 * together. The window has to exist before targets are added, because AddTarget gives its handle
 * to the new manager.
 */
#include "comm/tools/DataToSrv.h"

#include <mutex>

#include "comm/ChannelTables.h"
#include "comm/CommSiteConfig.h"
#include "comm/PacketUnpack.h"
#include "comm/tools/ServerMode.h"
#include "comm/tools/ToolDialogTemplate.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/DialogTemplate.h"

namespace {

constexpr const char* kToSrvTemplate = R"dlg(
DIALOG 30861 0 0 330 170
CAPTION "需分发数据的服务器列表"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CONTROL SysListView32 10381 "" 7 7 316 110 LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP
CONTROL Edit 1011 "" 7 121 316 12 ES_READONLY | ES_AUTOHSCROLL | WS_BORDER
CONTROL Button 10378 "增加" 7 137 40 14 WS_TABSTOP
CONTROL Button 10379 "删除" 51 137 40 14 WS_TABSTOP
CONTROL Button 10380 "删除所有" 95 137 40 14 WS_TABSTOP
CONTROL Button 10383 "修改密码" 139 137 40 14 WS_TABSTOP
CONTROL Button 10386 "加载配置" 183 137 40 14 WS_TABSTOP
CONTROL Button 10387 "保存配置" 227 137 40 14 WS_TABSTOP
CONTROL Button 10377 "连接所有" 7 153 40 14 WS_TABSTOP
CONTROL Button 10384 "连接" 51 153 40 14 WS_TABSTOP
CONTROL Button 10382 "断开所有" 95 153 40 14 WS_TABSTOP
CONTROL Button 10385 "断开" 139 153 40 14 WS_TABSTOP
)dlg";

constexpr int kColumnPassword = 0;
// Must match the position at which OnInitDialog inserts the column.
constexpr int kColumnState = 3;
constexpr int kColumnTransfer = 4;

}  // namespace

BEGIN_MESSAGE_MAP(CDataToSrv, CPymBaseDialog)
    ON_BN_CLICKED(IDC_TOSRV_REMOVE, OnRemove)
    ON_BN_CLICKED(IDC_TOSRV_REMOVE_ALL, OnRemoveAll)
    ON_BN_CLICKED(IDC_TOSRV_CONNECT_ALL, OnConnectAll)
    ON_BN_CLICKED(IDC_TOSRV_CONNECT, OnConnect)
    ON_BN_CLICKED(IDC_TOSRV_DISCONNECT_ALL, OnDisconnectAll)
    ON_BN_CLICKED(IDC_TOSRV_DISCONNECT, OnDisconnect)
    ON_BN_CLICKED(IDC_TOSRV_LOAD, OnLoad)
    ON_BN_CLICKED(IDC_TOSRV_SAVE, OnSave)
    ON_REGISTERED_MESSAGE(RWM_PYM_COMM_DATA, OnCommData)
END_MESSAGE_MAP()

CDataToSrv::CDataToSrv(CWnd* downloadDialog, const ServerChoice& source, CDataToSrv** slot)
    : CPymBaseDialog(IDD_DATA_TO_SRV, downloadDialog), m_source(source), m_slot(slot)
{
    static std::once_flag once;
    // The template has to be registered before CreateModeless passes its id to Create; call_once
    // keeps later instances from registering it again.
    std::call_once(once, [] {
        RegisterToolTemplate(IDD_DATA_TO_SRV, kToSrvTemplate);
    });
    if (slot)
        SetOwnerLink(slot);
}

// The list may have lost its window by now; RemoveAll checks the handle before it touches the
// rows.
CDataToSrv::~CDataToSrv() { RemoveAll(); }

BOOL CDataToSrv::CreateModeless()
{
    if (!Create(IDD_DATA_TO_SRV, GetParent()))
        return FALSE;
    CRect rect;
    GetWindowRect(&rect);
    // Moves the window left until its right edge is 200 pixels beyond its old left edge. With left
    // 600 and width 500 the new left is 600 - 300 = 300 and the right edge 800.
    SetWindowPos(nullptr, rect.left - (rect.Width() - 200), rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    AnimatedShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDataToSrv::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_TOSRV_LIST, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, "发送密码", LVCFMT_LEFT, 70);
    m_list.InsertColumn(1, "目标地址", LVCFMT_LEFT, 100);
    m_list.InsertColumn(2, "目标端口", LVCFMT_LEFT, 60);
    m_list.InsertColumn(3, "连接信息", LVCFMT_LEFT, 130);
    m_list.InsertColumn(4, "传输状态", LVCFMT_LEFT, 130);
    return TRUE;
}

CString CDataToSrv::AddTarget(const CString& address, uint16_t port, uint32_t password)
{
    // Without a source address and port the check against sending data back to its origin could
    // not be made, so nothing is added.
    if (!m_source.m_szAddress[0] || !m_source.m_wPort)
        return "原始数据服务器为空...";
    if (address == m_source.m_szAddress && port == m_source.m_wPort)
        return "使用了和源相同地址,请重新设置...";
    for (const auto& target : m_targets)
        if (target->address == address && target->port == port)
            return CString();
    // From here the target is accepted: its manager is tied to this window, then it joins
    // m_targets, and last its row is appended at the same index. Adding does not connect; Connect
    // does that later.
    auto target = std::make_unique<ForwardTarget>();
    target->address = address;
    target->port = port;
    target->password = password;
    target->comm->m_byTimerAtCreation = 0;
    target->comm->ConnectChannels(m_hWnd, RWM_PYM_COMM_DATA, TRUE, FALSE, TRUE, TRUE, TRUE, TRUE, TRUE, nullptr);
    m_targets.push_back(std::move(target));
    if (m_list.GetSafeHwnd()) {
        const size_t index = m_targets.size() - 1;
        CString text;
        text.Format("%u", password);
        m_list.InsertItem(static_cast<int>(index), text);
        SetCell(index, 1, address);
        text.Format("%u", static_cast<unsigned>(port));
        SetCell(index, 2, text);
        SetCell(index, kColumnState, "没有连接");
    }
    return CString();
}

// Existing targets are closed and dropped before the file is read, so an empty or unreadable site
// list leaves no targets. Each site gets password 0. AddTarget's refusal text is ignored, so an
// entry equal to the source is skipped without a message, as is a repeated one.
void CDataToSrv::LoadTargets(const CString& file)
{
    RemoveAll();
    const int kind = GetEnabledChannelCount();
    CStringArray names;
    ListSites(&names, kind, file.IsEmpty() ? nullptr : file.GetString());
    for (int i = 0; i < names.GetSize(); ++i) {
        SiteRecord site{};
        if (ReadSiteRecord(names[i], &site, kind, file.IsEmpty() ? nullptr : file.GetString()))
            AddTarget(site.GetAddress(), site.m_wPort, 0);
    }
}

// Closes each manager's channels before the managers are destroyed with their targets, then
// empties the rows to keep them in step with m_targets.
void CDataToSrv::RemoveAll()
{
    for (auto& target : m_targets)
        target->comm->CloseAll();
    m_targets.clear();
    if (m_list.GetSafeHwnd())
        m_list.DeleteAllItems();
}

// Does nothing while the list has no window, so callers need not check for it.
void CDataToSrv::SetCell(size_t index, int column, const CString& text)
{
    if (m_list.GetSafeHwnd())
        m_list.SetItemText(static_cast<int>(index), column, text);
}

// Gives the selected row, or -1 when nothing is selected or the list has no window; callers check
// the range before using it as an index.
int CDataToSrv::Selected() const { return m_list.GetSafeHwnd() ? m_list.GetNextItem(-1, LVNI_SELECTED) : -1; }

void CDataToSrv::Connect(size_t index)
{
    ForwardTarget& target = *m_targets[index];
    // The same call that Disconnect makes, issued first so that a repeated connect starts from the
    // disconnected state.
    target.comm->ToggleChannel(-1, nullptr);
    ServerChoice choice{};
    // choice is zeroed and the copy stops one byte short of the buffer, so the address stays
    // terminated even when it is cut.
    std::strncpy(choice.m_szAddress, target.address, sizeof(choice.m_szAddress) - 1);
    choice.m_wPort = target.port;
    CCommDataManager::ConnectChannel(target.comm.get(), GetEnabledChannelCount(), 1, &choice, 0x3000);
}

// index must be valid. A null status leaves the state cell as it was.
void CDataToSrv::Disconnect(size_t index, const char* status)
{
    m_targets[index]->comm->ToggleChannel(-1, nullptr);
    if (status)
        SetCell(index, kColumnState, status);
}

void CDataToSrv::OnRemove()
{
    const int row = Selected();
    if (row < 0 || row >= static_cast<int>(m_targets.size()))
        return;
    m_targets[static_cast<size_t>(row)]->comm->CloseAll();
    // The target and its row go together; removing just one would shift every later row against
    // m_targets.
    m_targets.erase(m_targets.begin() + row);
    m_list.DeleteItem(row);
}

void CDataToSrv::OnRemoveAll() { RemoveAll(); }

void CDataToSrv::OnConnectAll()
{
    for (size_t i = 0; i < m_targets.size(); ++i)
        Connect(i);
}

void CDataToSrv::OnConnect()
{
    const int row = Selected();
    if (row >= 0 && row < static_cast<int>(m_targets.size()))
        Connect(static_cast<size_t>(row));
}

void CDataToSrv::OnDisconnectAll()
{
    for (size_t i = 0; i < m_targets.size(); ++i)
        Disconnect(i, "手动停止");
}

void CDataToSrv::OnDisconnect()
{
    const int row = Selected();
    if (row >= 0 && row < static_cast<int>(m_targets.size()))
        Disconnect(static_cast<size_t>(row), "手动停止");
}

void CDataToSrv::OnLoad()
{
    CFileDialog dialog(TRUE, ".ini", "Communication.ini", OFN_HIDEREADONLY,
                       "Config Files(*.ini)|*.ini|All files(*.*)|*.*||", this);
    // Cancelling the file dialog yields an empty name, for which LoadTargets reads the program's
    // own settings.
    LoadTargets(dialog.DoModal() == IDOK ? dialog.GetPathName() : CString());
}

void CDataToSrv::OnSave() { MessageBox("暂不支持保存"); }

// A target whose manager has no channel for the enabled kind counts as not connected.
int CDataToSrv::CountConnectedTargets() const
{
    int count = 0;
    for (const auto& target : m_targets) {
        CCommChannel* channel = target->comm->GetChannel(GetEnabledChannelCount());
        count += channel && channel->IsConnected() ? 1 : 0;
    }
    return count;
}

// Goes through all targets, so one that is not connected only gets its state cell updated and does
// not keep the rest from receiving the answer. Returns the added results of Send, which is 0 when
// no target is connected.
int CDataToSrv::ForwardToServers(const uint8_t* answer, int length, uint16_t requestKind)
{
    int sum = 0;
    for (size_t i = 0; i < m_targets.size(); ++i) {
        ForwardTarget& target = *m_targets[i];
        CCommChannel* channel = target.comm->GetChannel(GetEnabledChannelCount());
        if (!channel || !channel->IsConnected()) {
            SetCell(i, kColumnState, "没有连接！");
            continue;
        }
        // Built anew for each target because the packet carries that target's own password.
        const auto packet = BuildForwardPacket(target.password, requestKind, answer, length);
        sum += channel->Send(packet.data(), static_cast<int>(packet.size()));
    }
    return sum;
}

// Finds the target owning the connection handle. index is written only on success and doubles as
// the list row.
ForwardTarget* CDataToSrv::FindByHandle(uint32_t handle, size_t* index)
{
    for (size_t i = 0; i < m_targets.size(); ++i)
        if (m_targets[i]->comm->FindChannelByHandle(handle)) {
            *index = i;
            return m_targets[i].get();
        }
    return nullptr;
}

// lParam has two meanings: with a nonzero wParam it is compared as a channel pointer, with wParam
// 0 it is a CommEvent whose connection handle identifies the target. A message that fits no
// target, for example one still queued after its target was removed, returns 0.
LRESULT CDataToSrv::OnCommData(WPARAM wParam, LPARAM lParam)
{
    // Relay commands and events go to the target whose channel they concern.
    if (wParam != 0 && lParam) {
        for (auto& target : m_targets)
            if (target->comm->GetChannel(GetEnabledChannelCount()) == reinterpret_cast<CCommChannel*>(lParam))
                return target->comm->OnCommEvent(this, wParam, lParam);
        return 0;
    }
    if (!lParam)
        return 0;
    auto* event = reinterpret_cast<CommEvent*>(lParam);
    for (auto& target : m_targets) {
        CCommChannel* channel = target->comm->GetChannel(GetEnabledChannelCount());
        if (channel && channel->HasHandle(event->m_hConnection))
            return target->comm->OnCommEvent(this, wParam, lParam);
    }
    return 0;
}

// Turns connection events into the text of the state column. Other events, and those whose handle
// belongs to no target, change nothing.
LRESULT CDataToSrv::OnChannelEvent(WPARAM wParam, CommEvent* event)
{
    size_t index = 0;
    if (wParam != 0 || !event || !FindByHandle(event->m_hConnection, &index))
        return 0;
    switch (event->m_nEvent) {
    case COMM_EVENT_CONNECTING: SetCell(index, kColumnState, "正在尝试连接..."); break;
    case COMM_EVENT_CONNECT_FAILED:
        // A nonempty info string is the server's reason for refusing and is shown; without one the
        // general hint about address and port appears.
        SetCell(index, kColumnState,
                event->m_pInfo && static_cast<const char*>(event->m_pInfo)[0]
                    ? CString("服务器无权访问：") + static_cast<const char*>(event->m_pInfo)
                    : CString("不能够连接到服务器,请确认地址、端口是否正确！"));
        break;
    case COMM_EVENT_CONNECTED: SetCell(index, kColumnState, "连接成功!"); break;
    case COMM_EVENT_STATUS_TEXT: SetCell(index, kColumnState, "正在连接..."); break;
    default: break;
    }
    return 0;
}

void CDataToSrv::OnCancel()
{
    // The channels report to this window, so they are closed while it still exists.
    RemoveAll();
    // While the owner's slot is set, the dialog is a modeless window and is destroyed directly;
    // otherwise the base class ends it.
    if (m_slot && *m_slot) {
        DestroyWindow();
        return;
    }
    CPymBaseDialog::OnCancel();
}
