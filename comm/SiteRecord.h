#pragma once
// The records of the server sites: one site (also the connection record
// handed to the transport), the choices common to all sites, and a server
// that the user or a tool picked. Text fields are GBK. Fields that the
// channel layer fills at run time hold 32-bit values: a window handle, and
// keys of the platform's handle table where the transport must reach an
// object of the program (the connection-handle slot, the login packet).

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

constexpr uint16_t SITE_SAVE_MARKER = 100;
constexpr uint16_t SITE_OPTION_CHANNEL = 8;
constexpr uint16_t CONN_PARAM1_RECONNECT = 127;
constexpr uint16_t CONN_PARAM2_RECONNECT = 146;

struct CommonSiteInfo {
    char m_szCurrentSite[6][128];     // current site name of kinds 1 to 6
    uint8_t m_byRandomFirstSite;
    uint8_t m_byCommonAccount;        // use the account below for every site
    uint8_t m_byRandomSite[6];        // per kind 1 to 6
    uint8_t m_byChannelEnable[6];     // per kind 1 to 6
    uint8_t m_reserved1[133];
    // First-version block.
    char m_szV1Text1[64];
    char m_szV1Text2[64];
    char m_szV1Text3[17];
    int32_t m_nV1Value1;
    int32_t m_nV1Value2;
    char m_szCommonUserId[64];
    char m_szCommonPassword[64];
    uint8_t m_byCommonAccountOption;
    uint8_t m_reserved2[6];
    uint8_t m_byRandomSite7;
    uint8_t m_reserved3[6];
    int32_t m_nVersion2;              // 1 once the block below is in use
    char m_szV2Text1[64];
    char m_szV2Text2[64];
    char m_szV2Text3[128];
    int32_t m_nV2Value1;
    int32_t m_nV2Value2;
    char m_szCurrentSite7[128];

    CString GetCurrentSite(int kind) const;
};
static_assert(sizeof(CommonSiteInfo) == 1606, "CommonSiteInfo is 1606 bytes");
static_assert(offsetof(CommonSiteInfo, m_byRandomFirstSite) == 768);
static_assert(offsetof(CommonSiteInfo, m_byChannelEnable) == 776);
static_assert(offsetof(CommonSiteInfo, m_szV1Text1) == 915);
static_assert(offsetof(CommonSiteInfo, m_szCommonUserId) == 1068);
static_assert(offsetof(CommonSiteInfo, m_byCommonAccountOption) == 1196);
static_assert(offsetof(CommonSiteInfo, m_byRandomSite7) == 1203);
static_assert(offsetof(CommonSiteInfo, m_nVersion2) == 1210);
static_assert(offsetof(CommonSiteInfo, m_szV2Text1) == 1214);
static_assert(offsetof(CommonSiteInfo, m_szCurrentSite7) == 1478);

// Zeroed by its owner before it is filled; bytes 0-5 and 264-416 are not read
// by the channel layer.
struct ServerChoice {
    uint8_t m_reserved1[6];
    char m_szUserId[64];
    char m_szPassword[64];
    uint16_t m_wPort;
    char m_szAddress[128];
    uint8_t m_reserved2[153];
};
static_assert(sizeof(ServerChoice) == 417, "ServerChoice is 417 bytes");
static_assert(offsetof(ServerChoice, m_wPort) == 134);
static_assert(offsetof(ServerChoice, m_szAddress) == 136);

#pragma pack(pop)

// Site kinds: 1 行情, 2 期货, 3 资讯, 4 外汇, 5 港股, 6 外盘, 7 交易; kind 20
// accepts a site of any kind.
constexpr int SITE_KIND_ANY = 20;
// The kind word (UTF-8) of kinds 1 to 7, empty for others.
const char* GetSiteKindWord(int kind);

// Section and key of the common record.
inline constexpr const char* COMMON_SITE_SECTION = "站点公共信息";
