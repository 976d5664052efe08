#pragma once
// The records of the server sites besides the site itself (the connection
// record, laid out by the transport): the choices common to all sites, and a
// server that the user or a tool picked. Text fields are GBK.

#include <cstddef>
#include <cstdint>

#include "outside/relaywire/SiteRecord.h"
#include "platform/base/CString.h"

#pragma pack(push, 1)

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
