#pragma once
// One server site, which is also the connection record handed to the
// transport. Text fields are GBK. Fields that the channel layer fills at run
// time hold 32-bit values: a window handle, and keys of the platform's handle
// table where the transport must reach an object of the program (the
// connection-handle slot, the login packet). The program defines the text
// accessors; the transport reads the fields only.

#include <cstddef>
#include <cstdint>

#include "platform/base/CString.h"

#pragma pack(push, 1)

struct SiteRecord {
    char m_szSiteName[128];     // begins with the kind word of the site
    char m_szKeyPrefix[64];     // "Socket/Http/Https" for the local data server
    uint8_t m_byAccountOption;  // travels with user and password
    char m_szUserId[64];
    char m_szPassword[64];
    uint8_t m_reserved1[17];
    uint16_t m_wPort;
    uint16_t m_wOptions;        // 8 when a channel is created; further bits belong to the transport
    uint32_t m_dwOwnerWnd;      // window that receives the transport's events
    uint32_t m_dwHandleSlot;    // handle-table key of the channel's connection-handle slot
    uint8_t m_reserved2[2];
    uint16_t m_wSaveMarker;     // SITE_SAVE_MARKER: store back when the connection succeeds
    uint32_t m_dwConnectKind;   // 258, 263-267
    char m_szAddress[128];      // host name or IP address
    int16_t m_nServerNumber;    // from the login answer, shown in the status text
    uint8_t m_reserved3[2];
    uint16_t m_wLoginLength;
    uint32_t m_dwLoginPacket;   // handle-table key of the login packet copy
    uint8_t m_reserved4[2];
    uint16_t m_wConnParam1;     // 127 before each manual reconnect
    uint16_t m_wConnParam2;     // 146 before each manual reconnect
    uint8_t m_transport[328];   // reserved for the transport, carried unchanged

    CString GetSiteName() const;
    void SetSiteName(const char* utf8);
    CString GetAddress() const;
    void SetAddress(const char* utf8);
    CString GetUserId() const;
    CString GetPassword() const;
};
static_assert(sizeof(SiteRecord) == 830, "SiteRecord is 830 bytes");
static_assert(offsetof(SiteRecord, m_wPort) == 338);
static_assert(offsetof(SiteRecord, m_dwOwnerWnd) == 342);
static_assert(offsetof(SiteRecord, m_wSaveMarker) == 352);
static_assert(offsetof(SiteRecord, m_szAddress) == 358);
static_assert(offsetof(SiteRecord, m_nServerNumber) == 486);
static_assert(offsetof(SiteRecord, m_wLoginLength) == 490);
static_assert(offsetof(SiteRecord, m_wConnParam1) == 498);
static_assert(offsetof(SiteRecord, m_transport) == 502);

#pragma pack(pop)

constexpr uint16_t SITE_SAVE_MARKER = 100;
constexpr uint16_t SITE_OPTION_CHANNEL = 8;
constexpr uint16_t CONN_PARAM1_RECONNECT = 127;
constexpr uint16_t CONN_PARAM2_RECONNECT = 146;
