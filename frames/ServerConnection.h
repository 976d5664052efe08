#pragma once
// The frame's connection commands: connect to the site ("连接主站"), log in
// again, disconnect every channel ("断开连接") and reconnect the quote
// channel. The login goes to the quote channel by its number; the number of
// switched-on market classes is not a channel number.

#include "comm/SiteRecord.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CCommChannel;
class CCommDataNotify;

constexpr int QUOTE_CHANNEL = 1;

// The server (site) name of the channel of a connection kind (258, 264, 267,
// 265, 263, 266 are the channels 1 to 6); "未知" for another kind or a
// channel that does not exist.
CString GetChannelServerName(int connectKind);

class CServerConnection {
public:
    explicit CServerConnection(CCommDataNotify* notify);
    virtual ~CServerConnection() = default;
    CServerConnection(const CServerConnection&) = delete;
    CServerConnection& operator=(const CServerConnection&) = delete;

    void ConnectServer();
    void Reconnect() { ConnectServer(); }
    void DisconnectServer();
    // Only for an existing channel without a connection handle.
    void ReconnectQuoteChannel(BOOL full);

protected:
    virtual bool HasChannel(int channel);
    virtual bool IsChannelOpen(int channel);
    virtual bool ReadCommonInfo(CommonSiteInfo& info);
    virtual void SetKeepAliveTimers(BOOL on);
    virtual void PrepareChannel(int channel);
    virtual void SetStatusTipAfterFailure();
    virtual void LoginChannel(int channel, int ignored, BOOL disconnectAllFirst);
    virtual void DisconnectAll();
    virtual void DisconnectChannel(int channel);
    // FALSE when the channel could not connect.
    virtual BOOL ConnectChannel(int channel);
    virtual void OnConnectionLost();

private:
    // Steps shared by the connect command and a full reconnect; true when
    // the login call was made.
    bool LoginWithSite();

    CCommDataNotify* m_pNotify;
};
