#pragma once
// The server sites in "Communication.ini" (settings folder): one section per
// site holding its letter-encoded SiteRecord under a key named like the
// section, and the section "站点公共信息" holding CommonSiteInfo. Also the
// profile-style access other parts use for their own ini files, the server
// entries of the page frame and the account and proxy keys.
//
// Every function that takes a file accepts NULL for "Communication.ini" in
// the settings folder.

#include <vector>

#include "comm/SiteRecord.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// Prefix of the server-entry and account keys, "Socket/Http/Https" once a
// CCommSiteConfig has been constructed.
CString GetSiteKeyPrefix();
// "Communication.ini" in the settings folder.
CString GetCommunicationIniPath();

// One server entry of a caller's section.
struct ServerEntry {
    CString m_strName;
    CString m_strAddress;
    int m_nPort = 0;
    CString m_strVirtualPath;
};

struct ProxySettings {
    BOOL m_bUseProxy = FALSE;
    CString m_strAddress;
    int m_nPort = 0;
    CString m_strUser;
    int m_nType = 0;
    CString m_strPassword;
};

struct AccountEntry {
    CString m_strUserId;
    BOOL m_bSavePassword = FALSE;
    CString m_strPassword;
};

// The browser's proxy settings of the current user, read by the proxy part
// of the program; until it installs these, the browser is never consulted.
using UseIEProxyFn = BOOL (*)();
using ReadIEProxyFn = int (*)(ProxySettings& out, int kind);
void SetIEProxyReaders(UseIEProxyFn use, ReadIEProxyFn read);

class CCommSiteConfig {
public:
    // On "Communication.ini" in the settings folder.
    CCommSiteConfig();
    // On another file (tests, tools with a file of their own).
    explicit CCommSiteConfig(const char* iniPath);
    virtual ~CCommSiteConfig();

    virtual UINT GetProfileInt(const char* section, const char* key, int defaultValue);
    virtual BOOL WriteProfileInt(const char* section, const char* key, int value);
    // Up to 4096 characters.
    virtual CString GetProfileString(const char* section, const char* key, const char* defaultValue = nullptr);
    virtual BOOL WriteProfileString(const char* section, const char* key, const char* value);
    // 1 with the decoded bytes (half the value's length), 0 for an empty value.
    virtual BOOL GetProfileBinary(const char* section, const char* key, std::vector<BYTE>& out);
    // Writes the unsigned letter encoding.
    virtual BOOL WriteProfileBinary(const char* section, const char* key, const void* data, UINT length);
    virtual CString GetIniPath();

    // 1 without touching the record when the file does not exist; else
    // whether the record was there. Upgrades a first-version record and
    // enables the quote channel when no channel is enabled.
    BOOL ReadCommonInfo(CommonSiteInfo* info, const char* file = nullptr);

    // Server entry index of the section ("%s_Name%d", "%s_Address%d",
    // "%s_Port%d" default 8001, "%s_HttpVirtualPath%d"); index -1 reads the
    // section named by "%s_Cur_Server" at index 0. Returns the index, -1 for
    // an empty address.
    int ReadServerEntry(const char* section, ServerEntry& out, int index);
    // Writes the entry under the keys ReadServerEntry reads, at the index of
    // the section; index -1 writes index 0 of the section "%s_Cur_Server"
    // names, the section itself (then named so) when it names none.
    BOOL WriteServerEntry(const char* section, const ServerEntry& entry, int index);
    // Proxy keys of the section; returns whether a proxy is to be used.
    int ReadProxySettings(const char* section, ProxySettings& out);
    // Account index of the section; returns the index, -1 when no user is stored.
    int ReadAccount(const char* section, AccountEntry& out, int index);

protected:
    CString m_strIniPath;

private:
    CString ResolveSection(const char* section, int& index);
};

// Reads the common record from a file (see CCommSiteConfig::ReadCommonInfo).
BOOL ReadCommonSiteInfo(CommonSiteInfo* info, const char* file);
BOOL WriteCommonInfo(const CommonSiteInfo* info, const char* file);
BOOL WriteSiteRecord(const char* section, const SiteRecord* site, const char* file);
// Current site name of kinds 1 to 7, empty for others.
CString GetSiteSectionName(const CommonSiteInfo* info, int kind);
// 1 when the section names a site of the kind (see SiteRecord.h): not the
// common section, not a proxy section (代理...), holding a record under its
// own name whose site name begins with the kind word.
BOOL ReadSiteRecord(const char* siteName, SiteRecord* out, int kind, const char* file);
// Every site of the kind, in file order; returns the count.
int ListSites(CStringArray* out, int kind, const char* file);
// The current site of the kind copied into out. Without the file, success
// only when out already names a server (address and port).
BOOL ReadSiteForKind(SiteRecord* out, int kind, const CommonSiteInfo* info, const char* file);
// Name, address and port from the source; user, password and account byte
// from the common record when its common-account option is set.
void CopySiteRecord(SiteRecord* dest, const SiteRecord* source, const CommonSiteInfo* info);
// A random site of the kind; FALSE when there is none.
BOOL PickRandomSite(SiteRecord* out, int kind, const char* file);
// The site after the named one (compared without case), the first after the
// last; FALSE when the name is not listed.
BOOL PickNextSite(const char* current, SiteRecord* out, int kind, const char* file);
// Stores the name as the current site of kinds 1 to 6.
BOOL WriteCurrentSite(const char* siteName, int kind, const char* file);
