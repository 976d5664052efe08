// The page frame's side of a server session: the login answer, the channel
// becoming ready, the server's notices and the server packets the frame
// handles itself rather than its views.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "comm/ChannelTables.h"
#include "comm/CommDataManager.h"
#include "comm/CommThreadData.h"
#include "comm/InitPacketWorker.h"
#include "comm/PacketTypes.h"
#include "comm/PacketUnpack.h"
#include "core/InfoTreeLoader.h"
#include "core/RunLog.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/ExRightsRecordsAnswer.h"
#include "frames/FinanceRecordsAnswer.h"
#include "frames/PasswordReply.h"
#include "frames/InfoAnswers.h"
#include "frames/KeyboardOrder.h"
#include "frames/QKChildFrame.h"
#include "info/InfoRequests.h"
#include "info/InfoServiceUser.h"
#include "frames/TrayIconState.h"
#include "frames/ReceivedFiles.h"
#include "frames/ServerConnection.h"
#include "frames/ServerSession.h"
#include "frames/StockStatusAnswer.h"
#include "frames/TableFileAnswer.h"
#include "frames/TickerAnswer.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/WinDialogs.h"
#include "platform/window/WinApp.h"
#include "controls/DlgWaitProgress.h"
#include "pages/QKStatusBarWnd.h"

namespace {

constexpr uint16_t kNoticeTransferEnd = 0x0103;
constexpr uint16_t kNoticeText = 0x0104;
constexpr uint16_t kNoticeServerSwitch = 0x010E;
constexpr int kServerSwitchSize = 52;
constexpr int kServerSwitchHandle = 44;
constexpr UINT kNotifyTransfer = 103;
constexpr UINT kNotifyTransferDone = 104;
constexpr UINT kNotifyServerSwitch = 105;
// Where the loader record keeps what the frame needs back: whether the
// answer came from the main quote server and whether it was accepted.
constexpr int kRecordIsQuoteServer = 0;
constexpr int kRecordAccepted = 1;
// The channel event copied into the loader record, as the 32-bit record
// kept it: the connection handle at 4, the channel kind at 12.
constexpr int kEventHandle = 4;
constexpr int kEventKind = 12;

template <class T>
T Read(const uint8_t* p, int offset)
{
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

// The market-table worker outlives any one frame, so it reports to this.
// It calls from its own thread: the wizard's lists are the library's
// windows, so the reload is posted to a window of the user-interface
// thread, made there when the first market answer is queued; the tables are
// written through the same window.
class CProgramInitFrame final : public CInitPacketFrame {
public:
    void LoadKeyboardOrder() override
    {
        if (m_window)
            ::PostMessage(m_window, kReloadOrder, 0, 0);
    }
    // The worker's table writing runs on this window's thread, where the
    // pages read the tables.
    BOOL PostTableWrite() override
    {
        if (!m_window || ::GetWindowThreadProcessId(m_window, nullptr) == ::GetCurrentThreadId())
            return FALSE;
        return ::PostMessage(m_window, kWriteTables, 0, 0);
    }
    void EnsureWindow()
    {
        static constexpr const char* kClass = "ProgramInitFrame";
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = &Proc;
            wc.lpszClassName = kClass;
            return RegisterClassA(&wc) != 0;
        }();
        if (!m_window && registered)
            m_window = CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }

private:
    static constexpr UINT kReloadOrder = WM_USER + 1;
    static constexpr UINT kWriteTables = WM_USER + 2;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kWriteTables) {
            RunPendingTableWrite();
            return 0;
        }
        if (message != kReloadOrder)
            return DefWindowProcA(window, message, wParam, lParam);
        SendKeyboardOrder();
        return 0;
    }
    HWND m_window = nullptr;
};

CProgramInitFrame& InitFrame()
{
    static CProgramInitFrame frame;
    return frame;
}

// What the loader is handed and gives back; lives until OnChannelReady.
struct SessionRecord {
    InfoTreeLoadParams params;
    CString homePage;
    CStringArray expressNames;
    CStringArray extra;
    int32_t parserFlag = 0;
};

// Records whose loader runs, by the params the loader was handed.
std::map<InfoTreeLoadParams*, std::unique_ptr<SessionRecord>>& PendingSessions()
{
    static std::map<InfoTreeLoadParams*, std::unique_ptr<SessionRecord>> pending;
    return pending;
}

// Texts in a server's answers are GBK; a zero byte ends one early.
CString ServerText(const uint8_t* bytes, int length)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    const size_t shown = strnlen(text, static_cast<size_t>(std::max(length, 0)));
    return CString(GbkToUtf8(std::string_view(text, shown)).c_str());
}

// The server's reason for refusing a login, within the answer.
void ShowRefusal(const uint8_t* answer, int length)
{
    const int32_t textLength = Read<int32_t>(answer, LOGIN_TEXT_LENGTH);
    const int room = length - LOGIN_TEXT;
    ShowFramePrompt(ServerText(answer + LOGIN_TEXT, textLength > 0 ? std::min<int>(textLength, room) : room));
}

// The account of an accepted login names the user's folders (read marks
// among them), and its settings text the information-service user: the
// information channel's login names them; the quote channel's only while
// no information login has.
void TakeLoginAccount(WORD channelNumber, const CString& user, const uint8_t* answer, int length)
{
    static bool fromInfoChannel = false;
    if (channelNumber == 3)
        fromInfoChannel = true;
    else if (channelNumber != 1 || fromInfoChannel)
        return;
    InfoServiceUser& record = GetInfoServiceUser();
    record.account = user;
    const int32_t textLength = Read<int32_t>(answer, LOGIN_TEXT_LENGTH);
    const int room = length - LOGIN_TEXT;
    if (textLength > 0 && room > 0)
        TakeInfoLoginSettings(reinterpret_cast<const char*>(answer + LOGIN_TEXT),
                              static_cast<size_t>(std::min<int>(textLength, room)), record);
}

}  // namespace

int CQKChildFrame::OnServerInfo(CommEvent* event)
{
    if (!event || !event->m_pData)
        return 0;
    std::vector<uint8_t> holder;
    int length = event->m_nTotal;
    const uint8_t* answer = event->m_pData;
    if (GetPacketType(answer, length) == PKT_COMPRESSED) {
        CommEvent copy = *event;
        answer = UnpackPacket(event->m_pData, length, &copy, holder);
        if (!answer)
            return 0;
        length = copy.m_nTotal;
    }
    if (length < LOGIN_TEXT) {
        WriteErrorLog(MODULE_PROGRAM, "QKChildFrameSession", __LINE__, "登录应答太短");
        return 0;
    }
    const uint32_t serverId = Read<uint32_t>(answer, LOGIN_SERVER_ID);
    WORD channelNumber = 0;
    CommThreadData* record = nullptr;
    CCommChannel* channel = GetCommDataManager()->FindChannelByHandle(event->m_hConnection, &channelNumber, &record);
    if (channel && AfxGetApp()) {
        const CString site = GetChannelSiteName(ConnectKindOfChannel(channelNumber));
        AfxGetApp()->WriteProfileInt("服务器标识", site, static_cast<int>(serverId));
    }
    const uint16_t flags = Read<uint16_t>(answer, LOGIN_FLAGS);
    if (flags & LOGIN_FLAG_IGNORE)
        return 1;
    const bool quoteServer = Read<uint16_t>(answer, LOGIN_SERVER_KIND) == SERVER_KIND_MAIN_QUOTES;
    if (quoteServer)
        SetQuoteServerFlags(flags);
    if (GetPacketType(answer, length) == 0x0107) {
        const int8_t factor = static_cast<int8_t>(answer[3]);
        SetHkQuoteDelay(!(flags & LOGIN_FLAG_HK_DELAY) ? 0 : factor > 0 ? 10 * factor : 1);
    }
    if (record)
        record->m_wServerFlags = flags;
    // The market classes the server declares: a request of a class whose own
    // channel is closed goes over this one (GetOpenChannel reads the record's
    // mask, the push registrations the table's).
    if (record)
        record->m_wClassMask = flags;
    if (channel)
        SetChannelClassMask(channelNumber, flags);
    const bool accepted = Read<int16_t>(answer, LOGIN_RESULT) >= 0;
    if (!accepted)
        ShowRefusal(answer, length);
    else if (channel)
        TakeLoginAccount(channelNumber, channel->GetSite().GetUserId(), answer, length);
    // The loader hands the channel back to the frame's window.
    if (!m_hWnd)
        return 0;

    auto session = std::make_unique<SessionRecord>();
    InfoTreeLoadParams& params = session->params;
    params.m_pAnswer = answer;
    params.m_nAnswerLength = length;
    params.m_pHomePage = &session->homePage;
    params.m_pExpressList = &session->expressNames;
    params.m_pGroupList = &session->extra;
    params.m_pClass = &session->parserFlag;
    params.m_hNotifyWnd = m_hWnd;
    params.m_nNotifyMessage = RWM_PYM_GET_PYMMAIN;
    const uint32_t handle = event->m_hConnection;
    const uint16_t kind = static_cast<uint16_t>(event->m_nChannelRef ? event->m_nChannelRef
                                                                     : ConnectKindOfChannel(channelNumber));
    std::memcpy(params.m_event + kEventHandle, &handle, sizeof handle);
    std::memcpy(params.m_event + kEventKind, &kind, sizeof kind);
    params.m_nFlags[kRecordIsQuoteServer] = quoteServer ? 1 : 0;
    params.m_nFlags[kRecordAccepted] = accepted ? 1 : 0;
    // The loader takes its own copy of the answer before this returns; the
    // record is the frame's again in OnChannelReady.
    InfoTreeLoadParams* key = &session->params;
    PendingSessions()[key] = std::move(session);
    StartInfoTreeLoader(key);
    return 0;
}

LRESULT CQKChildFrame::OnChannelReady(InfoTreeLoadParams* params)
{
    auto found = PendingSessions().find(params);
    if (found == PendingSessions().end())
        return 0;
    std::unique_ptr<SessionRecord> session = std::move(found->second);
    PendingSessions().erase(found);
    CStringArray& names = GetExpressNames();
    names.RemoveAll();
    names.Append(session->expressNames);
    if (!session->params.m_nFlags[kRecordAccepted])
        return 0;
    const uint32_t handle = Read<uint32_t>(session->params.m_event, kEventHandle);
    const uint16_t kind = Read<uint16_t>(session->params.m_event, kEventKind);
    WORD channelNumber = 0;
    CommThreadData* record = nullptr;
    CCommChannel* channel = GetCommDataManager()->FindChannelByHandle(handle, &channelNumber, &record);
    UpdateTrayIcon(1.0);
    // The connection's please-wait window, when it stands, tells the login.
    // The home page is not opened here: it would take the place of a page
    // the user opened while the login was under way.
    if (CDlgWaitProgress* wait = ProgramWaitWindow(); wait && ::IsWindow(wait->m_hWnd)) {
        const CString site = channel ? GetChannelSiteName(ConnectKindOfChannel(channelNumber)) : CString();
        wait->SetPos(1.0f);
        wait->AddText(site + ":" + "连接成功");
    }
    if (record) {
        const LPARAM word = (static_cast<LPARAM>(kind) << 16) | record->m_wServerFlags;
        PostMessage(RWM_PYM_GET_PYMMAIN, RWM_PYM_GET_PYMMAIN + kNotifyTransfer, word);
    }
    if (channel)
        channel->SetLoginData(nullptr, 0, 0);
    return 0;
}

void CQKChildFrame::OnServerNotice(const uint8_t* answer, int length, CommEvent* event)
{
    switch (GetPacketType(answer, length)) {
    case kNoticeText: {
        if (length < 20)
            return;
        const int32_t textLength = std::min<int32_t>(Read<int32_t>(answer, 16), length - 20);
        if (textLength >= 1)
            ShowFramePrompt(ServerText(answer + 20, textLength));
        return;
    }
    case kNoticeServerSwitch: {
        // The copy is freed by the frame's window when the message reaches
        // it: without a window there is no one to hand it to.
        if (length < kServerSwitchSize || !event || !::IsWindow(m_hWnd))
            return;
        auto* copy = new uint8_t[kServerSwitchSize];
        std::memcpy(copy, answer, kServerSwitchSize);
        std::memcpy(copy + kServerSwitchHandle, &event->m_hConnection, sizeof(uint32_t));
        if (!PostMessage(RWM_PYM_GET_PYMMAIN, RWM_PYM_GET_PYMMAIN + kNotifyServerSwitch, reinterpret_cast<LPARAM>(copy)))
            delete[] copy;
        return;
    }
    case kNoticeTransferEnd:
        PostMessage(RWM_PYM_GET_PYMMAIN, RWM_PYM_GET_PYMMAIN + kNotifyTransferDone, 0);
        return;
    default:
        return;
    }
}

void CQKChildFrame::OnFramePacket(CommEvent* event, int length, uint32_t)
{
    const uint8_t* answer = event ? event->m_pData : nullptr;
    switch (GetPacketType(answer, length)) {
    case 0x0101:
        // The worker rebuilds the market tables from its own copy.
        InitFrame().EnsureWindow();
        if (auto record = MakeInitQueueRecord(event, &InitFrame()))
            EnqueueInitPacket(std::move(record));
        return;
    case 0x0405:
        ApplyServerSettingsFile(answer, length);
        return;
    case 0x0801:
        ApplyFinanceRecordsAnswer(answer, length);
        return;
    case 0x0803:
        ApplyExRightsRecordsAnswer(answer, length);
        return;
    case 0x0105:
        // The pages ask again for what the new reference prices change.
        if (ApplyStockStatusAnswer(answer, length) > 0)
            RequestAllCells();
        return;
    case 0x0A02:
        ApplyTickerAnswer(GetStatusBarWnd(), answer, length);
        return;
    case 0x010C:
        if (const CString text = PasswordReplyText(answer, length); !text.IsEmpty())
            MessageBox(text, "修改密码", MB_ICONWARNING);
        return;
    case 0x0811:
        ApplyTableFileAnswer(answer, length, TableFileKind::Finance);
        return;
    case 0x0813:
        ApplyTableFileAnswer(answer, length, TableFileKind::ExRights);
        return;
    case 0x0708:
        OnExpressFile(answer, length);
        return;
    case 0x0806:
        SaveSystemBlocks(answer, length);
        return;
    case 0x0808:
        SaveDataFileAnswer(answer, length);
        return;
    case 0x0D06:
        // Read in the host's order; nothing in it is acted on.
        (void)ReadInfoServiceStatus(answer, length);
        return;
    case PKT_INIT_DONE:
        // The communication layer passes the end notice on as a plain packet.
        OnServerNotice(answer, length, event);
        return;
    case PKT_SERVICE_LIST:
    case PKT_LEFT_INFO:
    case PKT_COMMENTARY:
    case PKT_INFO_PATHS:
    case PKT_PUSHED_NOTICE:
        HandleInfoAnswer(*this, event, length);
        return;
    default:
        return;
    }
}

void CQKChildFrame::ConnectServer() { CServerConnection(this).ConnectServer(); }

void CQKChildFrame::DisconnectServer() { CServerConnection(this).DisconnectServer(); }
