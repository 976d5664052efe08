/*
 * Routes each request packet to a network channel, a relay window or the local data server, and
 * passes received answers to that server for storage. SendAuto works out a channel when none is
 * given and then calls SendRequestPacket, which also serves the drawing library once Install has
 * run. A send result of 0 counts as not taken and lets the request fall through to the local
 * server. Local sending and storing both need a handler and a connection set through
 * SetLocalConnection.
 */
#include "frames/RequestSender.h"
#include "frames/TrayIconState.h"

#include "comm/CommDataManager.h"
#include "comm/Packet.h"
#include "comm/PacketTypes.h"
#include "comm/local/LocalCommHandler.h"
#include "core/MarketTable.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "platform/base/Thread.h"
#include "platform/window/WinUser.h"
#include "pages/PageFrameBase.h"

namespace {

// These types skip the disk option in StoreAnswerLocally; the others are stored according to it.
bool IsAlwaysStored(uint16_t type) { return (type >= 0x0501 && type <= 0x0505) || type == PKT_0A08; }

} // namespace

// One flag for the whole program: the page framework clears it while a page
// opens, and the request road must see that.
int IsSendEnabled() { return CPageFrameBase::IsSendEnabled() ? 1 : 0; }

void SetSendEnabled(int enabled) { CPageFrameBase::SetSendEnabled(enabled ? TRUE : FALSE); }

CRequestSender::CRequestSender() : m_nThread(GetCurrentThreadId()) {}

CRequestSender::~CRequestSender()
{
    if (m_bInstalled)
        SetRequestPacketSender(nullptr);
}

void CRequestSender::Install()
{
    // The callback holds a plain pointer to this object, so the destructor has to remove it before
    // the object is gone.
    SetRequestPacketSender([this](const uint8_t* packet, int length, UINT flags, int channel) {
        SendRequestPacket(packet, length, flags, channel);
    });
    m_bInstalled = true;
}

bool CRequestSender::OnOwnThread() const { return GetCurrentThreadId() == m_nThread; }

void CRequestSender::SendRequestPacket(const uint8_t* packet, int length, UINT flags, int channel)
{
    // Dropped requests are not reported: SendAuto still returns 0 when the thread or the packet is
    // refused here.
    if (!OnOwnThread() || !IsSendEnabled() || !packet || length <= 0)
        return;

    bool channelUsed = false;
    int result = 0;
    if (!(flags & SEND_LOCAL_ONLY)) {
        ChannelPick pick;
        bool found = FindOpenChannel(channel, pick);
        // A substitute channel is no use to a caller that wants its own.
        if (found && (flags & SEND_EXACT_CHANNEL) && pick.number != channel)
            found = false;
        if (found && pick.handle != 0) {
            // Set before the outcome is known: a failed send still counts as a used channel when
            // the read mode is chosen below.
            channelUsed = true;
            if (IsRelayMode()) {
                result = SendToRelay(pick, packet, length);
            } else {
                NotifyTraffic(0);
                result = WriteToChannel(pick, packet, length);
            }
        }
    }

    if (channelUsed && !(flags & SEND_ALSO_LOCAL) && result != 0)
        return;
    if (!HasLocalServer() || m_hLocal == 0)
        return;

    // With a channel used, the option decides: text starting with "1" gives mode 1, other text
    // gives 0, and a missing option keeps the previous mode. Without a channel the mode is forced
    // to 1, whatever the option says.
    CString option;
    if (ReadLocalDiskOption(option))
        m_nLocalReadMode = (!option.IsEmpty() && option[0] == '1') ? 1 : 0;
    if (!channelUsed)
        m_nLocalReadMode = 1;

    LocalSendDescriptor descriptor;
    descriptor.m_wKind = LOCAL_ASK;
    descriptor.m_dwOwner = 0;
    descriptor.m_dwLength = static_cast<uint32_t>(length);
    // The local data server only reads the request.
    descriptor.m_pData = const_cast<uint8_t*>(packet);
    descriptor.m_dwExtra = static_cast<uint32_t>(m_nLocalReadMode);
    SendToLocalServer(descriptor);
}

int CRequestSender::SendAuto(const uint8_t* packet, int length, UINT flags, int channel)
{
    if (!IsSendEnabled())
        return 0;
    // Channel 0 means "take it from the packet"; a nonzero channel is passed on unchanged.
    if (channel == 0) {
        channel = GetRequestChannel(packet, length);
        if (channel <= 0)
            return -1;
    }
    SendRequestPacket(packet, length, flags, channel);
    return 0;
}

int CRequestSender::StoreAnswerLocally(uint8_t* answer, int length, int length2)
{
    if (!answer || length < 2)
        return 0;
    if (!IsAlwaysStored(GetPacketType(answer, length))) {
        CString option;
        // Only an existing option that does not start with "1" prevents storing; a missing option
        // lets the answer through.
        if (ReadLocalDiskOption(option) && (option.IsEmpty() || option[0] != '1'))
            return 0;
    }
    if (!HasLocalServer() || m_hLocal == 0)
        return 0;
    LocalSendDescriptor descriptor;
    descriptor.m_wKind = LOCAL_SAVE_ANSWER;
    // For a stored answer this field carries the trading date, or 0 when the two markets' dates
    // differ or a table is missing.
    descriptor.m_dwOwner = CommonTradingDate();
    descriptor.m_dwLength = static_cast<uint32_t>(length);
    descriptor.m_pData = answer;
    descriptor.m_dwExtra = static_cast<uint32_t>(length2);
    return SendToLocalServer(descriptor);
}

bool CRequestSender::FindOpenChannel(int channel, ChannelPick& pick)
{
    CommThreadData* record = nullptr;
    CCommChannel* found = GetCommDataManager()->GetOpenChannel(channel, &record);
    if (!found || !record)
        return false;
    pick.channel = found;
    // The number comes from the record found, not from the argument, so the caller can notice a
    // substitute.
    pick.number = record->m_wChannel;
    pick.handle = found->GetHandle();
    return true;
}

bool CRequestSender::IsRelayMode() { return GetCommDataManager()->IsRelayMode() != 0; }

int CRequestSender::SendToRelay(const ChannelPick& pick, const uint8_t* packet, int length)
{
    if (!m_hRelay)
        return 0;
    CommEvent event;
    event.m_nSize = 0;
    event.m_hConnection = pick.handle;
    event.m_nEvent = 0x400;
    event.m_nTotal = length;
    event.m_pData = const_cast<uint8_t*>(packet);
    static const UINT message = RegisterWindowMessageA("PYM Comm Data");
    // SendMessageA returns only after the window has handled the message, so the event can live on
    // the stack.
    return static_cast<int>(SendMessageA(m_hRelay, message, 0, reinterpret_cast<LPARAM>(&event)));
}

int CRequestSender::WriteToChannel(const ChannelPick& pick, const uint8_t* packet, int length)
{
    return pick.channel ? pick.channel->Send(packet, length) : 0;
}

bool CRequestSender::HasLocalServer() { return GetLocalCommHandler() != nullptr; }

int CRequestSender::SendToLocalServer(const LocalSendDescriptor& descriptor)
{
    // The handler is used without a test, so callers must check HasLocalServer first, as both do.
    return GetLocalCommHandler()->Send(m_hLocal, &descriptor, reinterpret_cast<void*>(4));
}

bool CRequestSender::ReadLocalDiskOption(CString& text)
{
    COptionItem* item = GetPublicData()->GetOptionItem(OPTION_READ_LOCAL_DISK);
    if (!item)
        return false;
    text = item->m_strValue;
    return true;
}

uint32_t CRequestSender::CommonTradingDate()
{
    const CMarketData* shanghai = GetMarketInfo(0x1100);
    const CMarketData* shenzhen = GetMarketInfo(0x1200);
    if (!shanghai || !shenzhen || shanghai->m_nTradeDate != shenzhen->m_nTradeDate)
        return 0;
    return static_cast<uint32_t>(shanghai->m_nTradeDate);
}

void CRequestSender::NotifyTraffic(double level) { UpdateTrayIcon(level); }
