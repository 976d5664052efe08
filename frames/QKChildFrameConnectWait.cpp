// The connection's please-wait window: what a page frame shows of a channel
// from its first connection attempt to the first answer of its initial
// transfer.

#include <algorithm>

#include "comm/CommChannel.h"
#include "comm/CommDataManager.h"
#include "comm/PacketTypes.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/CalcHost.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"
#include "frames/ServerSession.h"
#include "frames/TrayIconState.h"
#include "controls/DlgWaitProgress.h"
#include "pages/ShellBars.h"

namespace {

constexpr UINT kLoginCommand = 30256;
constexpr uint16_t kTickerAnswer = 0x0A02;
// Short answers of quotes do not move the bar of a window waiting for them.
constexpr int32_t kSmallAnswer = 512;

// A refusal's box stands while the channel's timer tries again; the next
// refusal must not open a second box over it.
bool g_refusalShown = false;

uint16_t TypeOf(const CommEvent* event)
{
    return event->m_pData && event->m_nTotal >= 2 ? GetPacketType(event->m_pData, event->m_nTotal) : 0;
}

bool IsLocalAnswer(const CommEvent* event)
{
    const uint32_t local = GetProgramRequestSender()->GetLocalConnection();
    return local != 0 && event->m_hConnection == local;
}

// Whether a closed channel is still to reconnect. The channels of market
// classes without a server keep their marks for ever, but their timer never
// tries them: they are passed over, or the wait would never end.
bool HasPendingReconnect(CCommDataManager& manager)
{
    for (WORD number; (number = manager.TakeClosedChannel()) != 0xFFFF;) {
        const CCommChannel* channel = manager.GetChannel(number);
        if (channel && channel->GetSite().m_wPort != 0 && channel->GetSite().m_szAddress[0] != 0)
            return true;
    }
    return false;
}

}  // namespace

void CQKChildFrame::ShowConnectAttempt(const CommEvent* event, const CString& server)
{
    // Only a channel's first connection shows its attempt: the timer's
    // reconnects later run quietly behind the connection light.
    CDlgWaitProgress*& wait = ProgramWaitWindow();
    if (!wait && GetCommDataManager()->IsFirstConnectByHandle(event->m_hConnection))
        wait = new CDlgWaitProgress(0, &wait, this, 0);
    if (wait)
        wait->AddText(server + "正在尝试连接...");
}

void CQKChildFrame::ShowConnectRefused(const CString& text)
{
    CDlgWaitProgress* wait = ProgramWaitWindow();
    if (!wait || g_refusalShown)
        return;
    wait->SetPos(1.0f);
    wait->AddText(text);
    wait->SetPos(0.0f);
    wait->ShowWindow(SW_HIDE);
    g_refusalShown = true;
    // The box runs a loop of its own: the frame may be gone when it ends.
    const HWND self = m_hWnd;
    ShowFrameMessageBox(self, text, "请重新登录", MB_OK | MB_ICONWARNING);
    g_refusalShown = false;
    CWnd* active = GetActivePageFrame();
    if (active && ::IsWindow(active->m_hWnd))
        active->SendMessage(WM_COMMAND, kLoginCommand, 0);
}

void CQKChildFrame::TrackAnswerProgress(const CommEvent* event)
{
    const uint16_t type = TypeOf(event);
    if (IsLocalAnswer(event) || type < 0x0100 || type > 0x8FFF || event->m_nTotal <= 0)
        return;
    // The formula library's screening window asks for quotes of its own
    // and follows every network answer as it arrives.
    if (CWnd* library = ScreeningWindow(); library && ::IsWindow(library->m_hWnd))
        library->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(event));
    const double progress = static_cast<double>(std::max(event->m_nReceived, 0)) / event->m_nTotal;
    CDlgWaitProgress* wait = ProgramWaitWindow();
    if (wait && type != kTickerAnswer) {
        if (!(wait->IsWaitingForQuotes(event->m_pData) && event->m_nTotal <= kSmallAnswer))
            wait->SetPos(static_cast<float>(progress));
        return;
    }
    UpdateTrayIcon(progress);
}

void CQKChildFrame::EndConnectWait(const CommEvent* event)
{
    CDlgWaitProgress* wait = ProgramWaitWindow();
    if (!wait || wait->m_bClosed || event->m_nState != COMM_DATA_COMPLETE)
        return;
    // The local data server's answers say nothing of the connection: the
    // window stays until the channel itself answers.
    CCommDataManager* manager = GetCommDataManager();
    WORD number = 0;
    if (!manager->FindChannelByHandle(event->m_hConnection, &number))
        return;
    wait->AddText(GetChannelSiteName(ConnectKindOfChannel(number)) + ":初始化传输完成");
    if (TypeOf(event) == kTickerAnswer)
        return;
    if (!HasPendingReconnect(*manager) && wait->m_nKind != CDlgWaitProgress::kReusable)
        wait->DestroyWindow();  // clears the pointer as it goes
}
