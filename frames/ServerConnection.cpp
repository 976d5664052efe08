/*
 * Connects, reconnects and disconnects the quote channel through the shared communication manager.
 * The preferred way is LoginWithSite, which hands the login to the notify object; when the site
 * configuration cannot be read, the channel is connected directly instead. Keep-alive timers are
 * stopped before a connection is replaced, and a successful LoginWithSite starts them again.
 */
#include "frames/ServerConnection.h"

#include "comm/CommChannel.h"
#include "comm/CommDataManager.h"
#include "comm/CommSiteConfig.h"

CServerConnection::CServerConnection(CCommDataNotify* notify) : m_pNotify(notify) {}

// False means only that the configuration could not be read, and nothing has been changed then.
// True says the login was requested, not that it succeeded.
bool CServerConnection::LoginWithSite()
{
    CommonSiteInfo info;
    if (!ReadCommonInfo(info))
        return false;
    SetStatusTipAfterFailure();
    LoginChannel(QUOTE_CHANNEL, 1, TRUE);
    SetKeepAliveTimers(TRUE);
    return true;
}

void CServerConnection::ConnectServer()
{
    if (!HasChannel(QUOTE_CHANNEL))
        return;
    SetKeepAliveTimers(FALSE);
    PrepareChannel(QUOTE_CHANNEL);
    if (LoginWithSite())
        return;
    // The old connection has to be closed first, because ReconnectQuoteChannel returns at once
    // while the channel still has a handle.
    DisconnectChannel(QUOTE_CHANNEL);
    ReconnectQuoteChannel(FALSE);
    SetKeepAliveTimers(TRUE);
}

void CServerConnection::DisconnectServer()
{
    SetKeepAliveTimers(FALSE);
    DisconnectAll();
}

void CServerConnection::ReconnectQuoteChannel(BOOL full)
{
    if (!HasChannel(QUOTE_CHANNEL) || IsChannelOpen(QUOTE_CHANNEL))
        return;
    // A full reconnect tries the site login first and falls back to the direct connection below;
    // otherwise only the direct connection is tried.
    if (full) {
        SetKeepAliveTimers(FALSE);
        PrepareChannel(QUOTE_CHANNEL);
        if (LoginWithSite())
            return;
    }
    if (!ConnectChannel(QUOTE_CHANNEL))
        OnConnectionLost();
}

bool CServerConnection::HasChannel(int channel) { return GetCommDataManager()->GetChannel(channel) != nullptr; }

bool CServerConnection::IsChannelOpen(int channel)
{
    CCommChannel* found = GetCommDataManager()->GetChannel(channel);
    return found && found->GetHandle() != 0;
}

bool CServerConnection::ReadCommonInfo(CommonSiteInfo& info)
{
    CCommSiteConfig config;
    return config.ReadCommonInfo(&info) != 0;
}

void CServerConnection::SetKeepAliveTimers(BOOL on) { GetCommDataManager()->SetKeepAliveTimer(on, -1, FALSE); }

void CServerConnection::PrepareChannel(int channel)
{
    if (CCommChannel* found = GetCommDataManager()->GetChannel(channel))
        found->SetCommOptions(1, 0);
}

void CServerConnection::SetStatusTipAfterFailure() { GetCommDataManager()->m_byStatusTip = 1; }

void CServerConnection::LoginChannel(int channel, int ignored, BOOL disconnectAllFirst)
{
    if (m_pNotify)
        m_pNotify->ReconnectChannel(channel, ignored, disconnectAllFirst);
}

void CServerConnection::DisconnectAll() { GetCommDataManager()->ToggleChannel(-1, nullptr); }

void CServerConnection::DisconnectChannel(int channel)
{
    CCommChannel* found = GetCommDataManager()->GetChannel(channel);
    if (!found || found->GetHandle() == 0)
        return;
    try {
        found->Disconnect();
    } catch (...) {
        // A failing transport must not stop the command.
    }
}

BOOL CServerConnection::ConnectChannel(int channel)
{
    CCommChannel* found = GetCommDataManager()->GetChannel(channel);
    if (!found)
        return FALSE;
    if (found->Connect() != 0)
        return TRUE;
    // Clearing the handle makes IsChannelOpen report the channel as closed, so a later reconnect
    // is not skipped.
    found->SetHandle(0);
    return FALSE;
}

void CServerConnection::OnConnectionLost() {}

CString GetChannelServerName(int connectKind)
{
    // The position gives the channel: kind 267 is at index 2 and therefore means channel 3. A kind
    // not listed, or a channel that does not exist, yields "未知".
    constexpr int kKinds[] = {258, 264, 267, 265, 263, 266};
    for (int channel = 1; channel <= 6; ++channel) {
        if (kKinds[channel - 1] != connectKind)
            continue;
        const CCommDataManager* manager = GetCommDataManager();
        const CCommChannel* found = manager ? manager->GetChannel(channel) : nullptr;
        return found ? found->GetSite().GetSiteName() : CString("未知");
    }
    return "未知";
}
