#pragma once
// One connection through the transport: its handle, its transport binding and
// the SiteRecord handed to every transport call. The transport learns where
// to write a new connection handle from the record's handle-slot key, which
// names this channel's handle field.

#include <cstdint>
#include <memory>
#include <vector>

#include "comm/Packet.h"
#include "comm/RelaywireApi.h"
#include "comm/SiteRecord.h"

class CCommChannel {
public:
    CCommChannel();
    // Releases the login copy, disconnects and destroys the transport binding.
    ~CCommChannel();
    CCommChannel(const CCommChannel&) = delete;
    CCommChannel& operator=(const CCommChannel&) = delete;

    BOOL IsOpen() const { return m_hConnection != 0; }
    BOOL IsHandle(const CommEvent* event) const { return event && event->m_hConnection == m_hConnection; }
    BOOL HasHandle(uint32_t handle) const { return handle == m_hConnection; }
    uint32_t GetHandle() const { return m_hConnection; }
    void SetHandle(uint32_t handle) { m_hConnection = handle; }

    // PymCommInit with the site record.
    int Init(const char* iniPath);
    // PymConnect with the site record, after writing the held login packet
    // into its login fields. The handle arrives through the record's slot.
    uint32_t Connect();
    int IsConnected();
    int GetConnectStatus(intptr_t value);
    // PymDisconnect, then the handle is cleared.
    int Disconnect();
    // 0 while the handle is 0.
    int Send(const void* data, int length);
    int SendFile(intptr_t value);
    // PymSetCommOptions(0, site, value or the record's owner window, option, site).
    int SetCommOptions(int option, intptr_t value = 0);
    // Keeps a private copy of the login packet (none for a length <= 0) and the value.
    void SetLoginData(const void* packet, int length, uint32_t value);
    int GetLoginLength() const { return m_nLoginLength; }
    uint32_t GetLoginValue() const { return m_dwLoginValue; }

    SiteRecord& GetSite() { return m_site; }
    const SiteRecord& GetSite() const { return m_site; }
    // Key of this channel's handle slot, for the site record.
    uint32_t GetHandleSlotKey() const { return m_dwHandleSlotKey; }
    CRelaywireApi* GetTransport() const { return m_pTransport.get(); }

    // Makes the transport binding of every new channel; tests install a
    // scripted transport. NULL restores the library binding.
    using TransportFactory = std::unique_ptr<CRelaywireApi> (*)();
    static void SetTransportFactory(TransportFactory factory);

private:
    void ReleaseLogin();

    uint32_t m_hConnection = 0;  // written by the transport through the slot
    std::unique_ptr<CRelaywireApi> m_pTransport;
    SiteRecord m_site{};
    int16_t m_nLoginLength = 0;
    uint32_t m_dwLoginKey = 0;    // handle-table key of the login copy
    uint32_t m_dwLoginValue = 0;
    uint32_t m_dwHandleSlotKey = 0;
};
