/*
 * Binds one connection handle to one transport object. The constructor shares a slot that points
 * at m_hConnection, and the login packet is shared in the same way and passed to the transport by
 * key. Calls that need a transport return 0 without one.
 */
#include "comm/CommChannel.h"

#include <atomic>

namespace {

std::atomic<CCommChannel::TransportFactory> g_factory{nullptr};

} // namespace

void CCommChannel::SetTransportFactory(TransportFactory factory) { g_factory = factory; }

CCommChannel::CCommChannel()
{
    // The factory is loaded once, so the null test and the call see the same pointer even if
    // another thread replaces it.
    TransportFactory factory = g_factory;
    m_pTransport = factory ? factory() : std::make_unique<CRelaywireApi>();
    m_dwHandleSlotKey = relaywire::ShareObject(std::make_shared<relaywire::HandleSlot>(&m_hConnection));
}

CCommChannel::~CCommChannel()
{
    ReleaseLogin();
    if (m_pTransport && m_hConnection)
        m_pTransport->PymDisconnect(m_hConnection);
    m_hConnection = 0;
    // The slot goes before the handle field does, so a late write cannot land.
    relaywire::ReleaseShared(m_dwHandleSlotKey);
    m_pTransport.reset();
}

// The site record's login fields are cleared as well, so the record does not go on naming a
// released key.
void CCommChannel::ReleaseLogin()
{
    relaywire::ReleaseShared(m_dwLoginKey);
    m_dwLoginKey = 0;
    m_nLoginLength = 0;
    m_site.m_wLoginLength = 0;
    m_site.m_dwLoginPacket = 0;
}

int CCommChannel::Init(const char* iniPath)
{
    return m_pTransport ? m_pTransport->PymCommInit(iniPath, &m_site) : 0;
}

uint32_t CCommChannel::Connect()
{
    if (!m_pTransport)
        return 0;
    if (m_dwLoginKey) {
        m_site.m_wLoginLength = static_cast<uint16_t>(m_nLoginLength);
        m_site.m_dwLoginPacket = m_dwLoginKey;
    }
    return m_pTransport->PymConnect(&m_site);
}

int CCommChannel::IsConnected() { return m_pTransport ? m_pTransport->PymIsConnect(m_hConnection) : 0; }

int CCommChannel::GetConnectStatus(intptr_t value)
{
    return m_pTransport ? m_pTransport->PymGetConnectStatus(m_hConnection, value) : 0;
}

int CCommChannel::Disconnect()
{
    if (!m_pTransport)
        return 0;
    int result = m_pTransport->PymDisconnect(m_hConnection);
    // The handle is cleared whatever the transport returned.
    m_hConnection = 0;
    return result;
}

int CCommChannel::Send(const void* data, int length)
{
    if (!m_pTransport || !m_hConnection)
        return 0;
    return m_pTransport->PymSendData(m_hConnection, data, length);
}

int CCommChannel::SendFile(intptr_t value)
{
    return m_pTransport ? m_pTransport->PymSendFile(m_hConnection, value) : 0;
}

int CCommChannel::SetCommOptions(int option, intptr_t value)
{
    if (!m_pTransport)
        return 0;
    intptr_t use = value ? value : static_cast<intptr_t>(m_site.m_dwOwnerWnd);
    return m_pTransport->PymSetCommOptions(0, &m_site, use, option, &m_site);
}

void CCommChannel::SetLoginData(const void* packet, int length, uint32_t value)
{
    // The old copy is dropped first, so an empty packet leaves no login held, although its value
    // is still stored.
    ReleaseLogin();
    m_dwLoginValue = value;
    if (!packet || length <= 0)
        return;
    auto login = std::make_shared<relaywire::LoginPacket>();
    auto* bytes = static_cast<const uint8_t*>(packet);
    login->bytes.assign(bytes, bytes + length);
    m_dwLoginKey = relaywire::ShareObject(login);
    // The length is capped to stay positive in 16 bits: 40000 bytes are reported as 32767.
    m_nLoginLength = static_cast<int16_t>(length > 0x7FFF ? 0x7FFF : length);
}
