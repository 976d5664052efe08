/*
 * Reads and writes the connection settings, by default those in Communication.ini under the
 * setting folder. They are stored in two forms: whole structs as hex text under a section and key
 * of the same name, and plain text entries for servers, proxy and accounts whose keys begin with a
 * shared prefix. To find a site for a kind, the common record gives the current site's name, that
 * name is the section of the site record, and the result is merged with the common account if one
 * is in force. The free functions take a null or empty file as the default path.
 */
#include "comm/CommSiteConfig.h"

#include <chrono>
#include <cstring>
#include <random>
#include <string>

#include "comm/LetterEncoding.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"

namespace {

// Shared by the whole program and empty until the first CCommSiteConfig is constructed. Key()
// builds its names from it, so entries written under one prefix are not found under another.
CString g_keyPrefix;
// ReadProxySettings uses this pair only when both are set; otherwise it reads the ini entries.
UseIEProxyFn g_useIEProxy = nullptr;
ReadIEProxyFn g_readIEProxy = nullptr;

// Indexed by kind - 1. ReadSiteRecord requires a stored site name to begin with its kind's word,
// so changing a word hides the sites already saved under it.
const char* const kKindWords[] = {"行情", "期货", "资讯", "外汇", "港股", "外盘", "交易"};

CString PathOrDefault(const char* file)
{
    return (file && *file) ? CString(file) : GetCommunicationIniPath();
}

CString Key(const char* pattern)
{
    CString key;
    key.Format(pattern, GetSiteKeyPrefix());
    return key;
}

// The prefix fills %s and the index fills %d: "%s_Name%d" with index 2 gives
// "Socket/Http/Https_Name2".
CString Key(const char* pattern, int index)
{
    CString key;
    key.Format(pattern, GetSiteKeyPrefix(), index);
    return key;
}

// compare() clamps the length to the text, so a text shorter than the prefix simply does not
// match. An empty prefix matches everything.
bool StartsWith(const CString& text, const char* prefix)
{
    size_t n = std::strlen(prefix);
    return text.str().compare(0, n, prefix) == 0;
}

// Seeded from the clock on the first call only; later calls continue the same sequence.
std::mt19937& SiteRandom()
{
    static std::mt19937 generator(
        static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    return generator;
}

// Copies raw bytes and adds no terminator, so both buffers must hold at least size bytes.
void CopyField(char* dest, const char* source, size_t size)
{
    std::memcpy(dest, source, size);
}

} // namespace

CString GetSiteKeyPrefix() { return g_keyPrefix; }

CString GetCommunicationIniPath() { return GetFolderPath(FOLDER_SETTING) + "Communication.ini"; }

void SetIEProxyReaders(UseIEProxyFn use, ReadIEProxyFn read)
{
    g_useIEProxy = use;
    g_readIEProxy = read;
}

// Gives an empty string, not null, for a kind outside 1 to 7, so the result can go straight to
// StartsWith.
const char* GetSiteKindWord(int kind)
{
    if (kind < 1 || kind > 7)
        return "";
    return kKindWords[kind - 1];
}

// --- records ------------------------------------------------------------------

CString SiteRecord::GetSiteName() const { return CString(ReadGbkField(m_szSiteName, sizeof(m_szSiteName))); }
void SiteRecord::SetSiteName(const char* utf8) { CopyToGbkField(m_szSiteName, sizeof(m_szSiteName), utf8 ? utf8 : ""); }
CString SiteRecord::GetAddress() const { return CString(ReadGbkField(m_szAddress, sizeof(m_szAddress))); }
void SiteRecord::SetAddress(const char* utf8) { CopyToGbkField(m_szAddress, sizeof(m_szAddress), utf8 ? utf8 : ""); }
CString SiteRecord::GetUserId() const { return CString(ReadGbkField(m_szUserId, sizeof(m_szUserId))); }
CString SiteRecord::GetPassword() const { return CString(ReadGbkField(m_szPassword, sizeof(m_szPassword))); }

// Kinds 1 to 6 share an array and kind 7 has a field of its own. Any other kind gives an empty
// name, which ReadSiteRecord rejects.
CString CommonSiteInfo::GetCurrentSite(int kind) const
{
    if (kind >= 1 && kind <= 6)
        return CString(ReadGbkField(m_szCurrentSite[kind - 1], sizeof(m_szCurrentSite[0])));
    if (kind == 7)
        return CString(ReadGbkField(m_szCurrentSite7, sizeof(m_szCurrentSite7)));
    return CString();
}

// --- CCommSiteConfig ------------------------------------------------------------

CCommSiteConfig::CCommSiteConfig() { g_keyPrefix = "Socket/Http/Https"; }

CCommSiteConfig::CCommSiteConfig(const char* iniPath) : m_strIniPath(iniPath) { g_keyPrefix = "Socket/Http/Https"; }

CCommSiteConfig::~CCommSiteConfig() = default;

// The default path is resolved on first use and then kept for the life of the object.
CString CCommSiteConfig::GetIniPath()
{
    if (m_strIniPath.IsEmpty())
        m_strIniPath = GetCommunicationIniPath();
    return m_strIniPath;
}

UINT CCommSiteConfig::GetProfileInt(const char* section, const char* key, int defaultValue)
{
    return GetPrivateProfileIntA(section, key, defaultValue, GetIniPath());
}

BOOL CCommSiteConfig::WriteProfileInt(const char* section, const char* key, int value)
{
    CString text;
    text.Format("%d", value);
    return WritePrivateProfileStringA(section, key, text, GetIniPath());
}

CString CCommSiteConfig::GetProfileString(const char* section, const char* key, const char* defaultValue)
{
    // Room for 4096 characters and the terminator; a longer value is cut. The resize to n then
    // drops the unused tail.
    std::string buffer(4097, '\0');
    DWORD n = GetPrivateProfileStringA(section, key, defaultValue ? defaultValue : "", buffer.data(), 4097,
                                       GetIniPath());
    buffer.resize(n);
    return CString(std::move(buffer));
}

BOOL CCommSiteConfig::WriteProfileString(const char* section, const char* key, const char* value)
{
    return WritePrivateProfileStringA(section, key, value, GetIniPath());
}

// A missing key and an empty value both give FALSE with out cleared.
BOOL CCommSiteConfig::GetProfileBinary(const char* section, const char* key, std::vector<BYTE>& out)
{
    CString text = GetProfileString(section, key);
    out.clear();
    if (text.IsEmpty())
        return FALSE;
    out = DecodeLetters(text.str());
    // Two letters stand for one byte, so the text length fixes the size: 10 letters give 5 bytes,
    // padded with zeros if decoding yielded fewer.
    out.resize(static_cast<size_t>(text.GetLength()) / 2, 0);
    return TRUE;
}

BOOL CCommSiteConfig::WriteProfileBinary(const char* section, const char* key, const void* data, UINT length)
{
    if (!data && length)
        return FALSE;
    return WriteProfileString(section, key, EncodeLettersUnsigned(data, length).c_str());
}

BOOL CCommSiteConfig::ReadCommonInfo(CommonSiteInfo* info, const char* file)
{
    return ReadCommonSiteInfo(info, file ? file : GetIniPath().GetString());
}

// An index of -1 means the current server: the section is replaced by the one named in the
// Cur_Server entry and the caller's index becomes 0, which its later keys then use. The result is
// empty when no current server is stored. Other indexes leave the section as it is.
CString CCommSiteConfig::ResolveSection(const char* section, int& index)
{
    if (index != -1)
        return CString(section);
    index = 0;
    return GetProfileString(section, Key("%s_Cur_Server"));
}

// Returns the index actually read, so -1 on input comes back as 0 on success. An entry without an
// address counts as absent and gives -1, though the name in out has been overwritten by then.
int CCommSiteConfig::ReadServerEntry(const char* section, ServerEntry& out, int index)
{
    CString use = ResolveSection(section, index);
    out.m_strName = GetProfileString(use, Key("%s_Name%d", index));
    out.m_strAddress = GetProfileString(use, Key("%s_Address%d", index));
    if (out.m_strAddress.IsEmpty())
        return -1;
    out.m_nPort = static_cast<int>(GetProfileInt(use, Key("%s_Port%d", index), 8001));
    out.m_strVirtualPath = GetProfileString(use, Key("%s_HttpVirtualPath%d", index));
    return index;
}

BOOL CCommSiteConfig::WriteServerEntry(const char* section, const ServerEntry& entry, int index)
{
    if (!section || !*section || index < -1)
        return FALSE;
    CString use = ResolveSection(section, index);
    // Only index -1 can lead here, when no current server is stored. The section then becomes its
    // own current server, so a later read with -1 finds this entry.
    if (use.IsEmpty()) {
        use = section;
        if (!WriteProfileString(section, Key("%s_Cur_Server"), use))
            return FALSE;
    }
    // The writes stop at the first failure, and values written before it stay in the file.
    return WriteProfileString(use, Key("%s_Name%d", index), entry.m_strName) &&
           WriteProfileString(use, Key("%s_Address%d", index), entry.m_strAddress) &&
           WriteProfileInt(use, Key("%s_Port%d", index), entry.m_nPort) &&
           WriteProfileString(use, Key("%s_HttpVirtualPath%d", index), entry.m_strVirtualPath);
}

// The ini path fills address, port and user even when the proxy is switched off; the return value
// tells whether to use them.
int CCommSiteConfig::ReadProxySettings(const char* section, ProxySettings& out)
{
    if (g_useIEProxy && g_readIEProxy && g_useIEProxy())
        return g_readIEProxy(out, 0xFFFF);
    out.m_bUseProxy = static_cast<BOOL>(GetProfileInt(section, Key("%s_UseProxy"), 0));
    out.m_strAddress = GetProfileString(section, Key("%s_ProxyAddr"));
    out.m_nPort = static_cast<int>(GetProfileInt(section, Key("%s_ProxyPort"), 1080));
    out.m_strUser = GetProfileString(section, Key("%s_ProxyUser"));
    out.m_nType = static_cast<int>(GetProfileInt(section, Key("%s_ProxyType"), 0));
    out.m_strPassword.Empty();
    if (!out.m_strUser.IsEmpty())
        out.m_strPassword = UnscrambleStoredPassword(GetProfileString(section, Key("%s_ProxyPwd")).str());
    return out.m_bUseProxy;
}

// The output is reset first, so a failed read leaves no old account behind. The password is read
// only when the entry's save flag is set.
int CCommSiteConfig::ReadAccount(const char* section, AccountEntry& out, int index)
{
    CString use = ResolveSection(section, index);
    out = AccountEntry{};
    out.m_strUserId = GetProfileString(use, Key("%s_UserID%d", index));
    if (out.m_strUserId.IsEmpty())
        return -1;
    out.m_bSavePassword = static_cast<BOOL>(GetProfileInt(use, Key("%s_SavePwd%d", index), 0));
    if (out.m_bSavePassword)
        out.m_strPassword = UnscrambleStoredPassword(GetProfileString(use, Key("%s_Pwd%d", index)).str());
    return index;
}

// --- sites ----------------------------------------------------------------------

BOOL ReadCommonSiteInfo(CommonSiteInfo* info, const char* file)
{
    CString path = PathOrDefault(file);
    // A missing file counts as success and leaves *info untouched, so callers must initialise it
    // beforehand, as ReadSiteForKind and WriteCurrentSite do.
    if (!PathFileExistsA(path))
        return TRUE;
    if (!info)
        return FALSE;
    // Read into a local so that a failure leaves the caller's record unchanged.
    CommonSiteInfo read;
    if (ReadIniHex(COMMON_SITE_SECTION, COMMON_SITE_SECTION, &read, sizeof(read), path) <= 0)
        return FALSE;
    // A record whose second version is 0 has its V1 values carried into the V2 fields. This
    // happens in memory only; the file changes when the record is next written.
    if (read.m_nVersion2 == 0) {
        read.m_nVersion2 = 1;
        CopyField(read.m_szV2Text1, read.m_szV1Text1, sizeof(read.m_szV1Text1));
        CopyField(read.m_szV2Text2, read.m_szV1Text2, sizeof(read.m_szV1Text2));
        // The copy below covers only the length of the V1 field, so anything beyond it in the V2
        // field must be cleared first.
        std::memset(read.m_szV2Text3, 0, sizeof(read.m_szV2Text3));
        CopyField(read.m_szV2Text3, read.m_szV1Text3, sizeof(read.m_szV1Text3));
        read.m_nV2Value1 = read.m_nV1Value1;
        read.m_nV2Value2 = read.m_nV1Value2;
    }
    bool anyEnabled = false;
    for (uint8_t enabled : read.m_byChannelEnable)
        anyEnabled = anyEnabled || enabled != 0;
    // At least one channel must be enabled, so a record with none gets the first.
    if (!anyEnabled)
        read.m_byChannelEnable[0] = 1;
    *info = read;
    return TRUE;
}

BOOL WriteCommonInfo(const CommonSiteInfo* info, const char* file)
{
    if (!info)
        return FALSE;
    // The struct is stored as a byte image, so changing its size or field order makes saved
    // records unreadable or misread. The same holds for SiteRecord.
    return WriteIniHex(COMMON_SITE_SECTION, COMMON_SITE_SECTION, info, sizeof(*info), PathOrDefault(file));
}

BOOL WriteSiteRecord(const char* section, const SiteRecord* site, const char* file)
{
    if (!section || !*section || !site)
        return FALSE;
    return WriteIniHex(section, section, site, sizeof(*site), PathOrDefault(file));
}

CString GetSiteSectionName(const CommonSiteInfo* info, int kind)
{
    return info ? info->GetCurrentSite(kind) : CString();
}

// Succeeds only for a real site section, and touches out only then; a null out merely tests the
// section. A kind outside 1 to 7 skips the kind check.
BOOL ReadSiteRecord(const char* siteName, SiteRecord* out, int kind, const char* file)
{
    if (!siteName || !*siteName)
        return FALSE;
    CString name(siteName);
    if (name == COMMON_SITE_SECTION || StartsWith(name, "代理"))
        return FALSE;
    SiteRecord read;
    if (ReadIniHex(siteName, siteName, &read, sizeof(read), PathOrDefault(file)) <= 0)
        return FALSE;
    // The kind is judged by the name inside the record, not by the section name: kind 2 needs a
    // name beginning with "期货".
    if (kind >= 1 && kind <= 7 && !StartsWith(read.GetSiteName(), GetSiteKindWord(kind)))
        return FALSE;
    if (out)
        *out = read;
    return TRUE;
}

// Appends to out without clearing it; a null out just counts.
int ListSites(CStringArray* out, int kind, const char* file)
{
    CString path = PathOrDefault(file);
    std::string names(1 << 16, '\0');
    DWORD n = GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), path);
    int count = 0;
    // The names come back to back, each ended by a zero. For "A" and "BC" the offsets are 0 and 2,
    // and the walk ends at 5.
    for (size_t at = 0; at < n && names[at] != 0;) {
        const char* name = names.c_str() + at;
        size_t length = std::strlen(name);
        if (ReadSiteRecord(name, nullptr, kind, path)) {
            if (out)
                out->Add(CString(name));
            ++count;
        }
        at += length + 1;
    }
    return count;
}

BOOL ReadSiteForKind(SiteRecord* out, int kind, const CommonSiteInfo* info, const char* file)
{
    if (!out)
        return FALSE;
    CString path = PathOrDefault(file);
    // Without a file, the record the caller passed in serves as it is, provided it already has an
    // address and a port.
    if (!PathFileExistsA(path))
        return out->m_szAddress[0] != 0 && out->m_wPort != 0;
    CommonSiteInfo common{};
    if (info)
        common = *info;
    else if (!ReadCommonSiteInfo(&common, path))
        return FALSE;
    SiteRecord site;
    if (!ReadSiteRecord(GetSiteSectionName(&common, kind), &site, kind, path))
        return FALSE;
    CopySiteRecord(out, &site, &common);
    return TRUE;
}

// Copies only the name, address, port and account fields; the rest of dest keeps its values.
void CopySiteRecord(SiteRecord* dest, const SiteRecord* source, const CommonSiteInfo* info)
{
    if (!dest || !source)
        return;
    CopyField(dest->m_szSiteName, source->m_szSiteName, sizeof(dest->m_szSiteName));
    CopyField(dest->m_szAddress, source->m_szAddress, sizeof(dest->m_szAddress));
    dest->m_wPort = source->m_wPort;
    // The common account replaces the site's own user, password and option together. The copies
    // take the size of the dest fields, so the common fields must be at least as long.
    if (info && info->m_byCommonAccount) {
        CopyField(dest->m_szUserId, info->m_szCommonUserId, sizeof(dest->m_szUserId));
        CopyField(dest->m_szPassword, info->m_szCommonPassword, sizeof(dest->m_szPassword));
        dest->m_byAccountOption = info->m_byCommonAccountOption;
    } else {
        CopyField(dest->m_szUserId, source->m_szUserId, sizeof(dest->m_szUserId));
        CopyField(dest->m_szPassword, source->m_szPassword, sizeof(dest->m_szPassword));
        dest->m_byAccountOption = source->m_byAccountOption;
    }
}

BOOL PickRandomSite(SiteRecord* out, int kind, const char* file)
{
    CStringArray sites;
    int count = ListSites(&sites, kind, file);
    if (count <= 0)
        return FALSE;
    // With 3 sites a generator value of 10 picks index 1. The record is returned as stored,
    // without the common account that ReadSiteForKind would apply.
    int pick = static_cast<int>(SiteRandom()() % static_cast<unsigned>(count));
    return ReadSiteRecord(sites[pick], out, kind, file);
}

// Matches the section name without regard to case and wraps at the end: with 3 sites, index 2 is
// followed by 0. A single site is followed by itself, and a name not in the list gives FALSE.
BOOL PickNextSite(const char* current, SiteRecord* out, int kind, const char* file)
{
    if (!current)
        return FALSE;
    CStringArray sites;
    int count = ListSites(&sites, kind, file);
    for (int i = 0; i < count; ++i) {
        if (sites[i].CompareNoCase(current) == 0)
            return ReadSiteRecord(sites[(i + 1) % count], out, kind, file);
    }
    return FALSE;
}

BOOL WriteCurrentSite(const char* siteName, int kind, const char* file)
{
    // Kind 7 is refused here, as the array written below has places for kinds 1 to 6 only.
    if (kind < 1 || kind > 6)
        return FALSE;
    CString path = PathOrDefault(file);
    // A file without a common record gets a fresh one.
    CommonSiteInfo common{};
    if (!ReadCommonSiteInfo(&common, path))
        common = CommonSiteInfo{};
    // Only this one name changes; the whole record is written back so that the other settings
    // survive.
    CopyToGbkField(common.m_szCurrentSite[kind - 1], sizeof(common.m_szCurrentSite[0]), siteName ? siteName : "");
    return WriteCommonInfo(&common, path);
}
