#pragma once
// The proxy of the system's browser settings, for users who tell the
// connection settings to take it from there: the switch "使用IE网络设置" of
// "行情站点信息" in "Communication.ini", and the proxy read from the current
// user's "Internet Settings" registry key.

#include <cstdint>

#include "platform/base/CString.h"

// Proxy kinds.
constexpr int16_t IE_PROXY_SOCKS = 0;
constexpr int16_t IE_PROXY_HTTP = 1;
constexpr int16_t IE_PROXY_ANY = -1;  // HTTP first, then SOCKS

// The proxy part of the connection settings that ReadIEProxy fills; the
// user name and password are not touched.
struct IEProxyTarget {
    CString* address;
    int32_t* port;
    int32_t* type;
};

// 1 when the switch is 1, else 0.
int UseIEProxySettings();
// 1 when a proxy of the kind was found and stored in the target; 0 leaves
// the target as it was (registry failures go to the run log).
int ReadIEProxy(const IEProxyTarget& target, int16_t kind);
