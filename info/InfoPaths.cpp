/*
 * Turns a stock and the parts of a tree line into information paths and local folders. Both
 * Resolve functions go through LookUpEntry, which settles the provider and key and, when needed,
 * reads an entry split by ";": part 0 is the list path, part 1 the item path and part 2 the extra.
 * The current provider is cached in ProviderStore, which GetCurrentInfoProvider fills on demand
 * and ResetCurrentInfoProvider empties. InstallInfoServiceLinks hands the tree line and folder
 * functions to the information service.
 */
#include "info/InfoPaths.h"

#include <algorithm>
#include <cstring>

#include "comm/local/InfoServiceParts.h"
#include "comm/local/LocalServerLinks.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "core/SplitString.h"
#include "info/InfoRequests.h"
#include "platform/base/ShownPath.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/WinApp.h"

namespace {

constexpr const char* kProviderSection = "资讯商配置";
constexpr const char* kCninfoProvider = "巨潮资讯";

// An empty store means that no provider has been settled yet.
CString& ProviderStore()
{
    static CString provider;
    return provider;
}

CString SettingsFile(const char* name) { return GetFolderPath(FOLDER_SETTING) + name; }

CString ProfileString(const char* section, const char* key)
{
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString(section, key, "") : CString();
}

void WriteProfile(const char* section, const char* key, const char* value)
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(section, key, value);
}

// The stock must not be null; both callers test it first. Blanks left around the code would end up
// inside a path.
CString TrimmedCode(const StockCode* stock)
{
    CString code = stock->GetCode();
    code.Trim();
    return code;
}

CString ExchangeWord(uint16_t type)
{
    // The mask drops the lowest digit, so 0x1103 still counts as 0x1100. A type that matches no
    // case gives an empty word, and "$jys" then vanishes from the path.
    if ((type & 0xFFF0) == 0x1100)
        return "shase";
    if ((type & 0xFFF0) == 0x1200)
        return "sznse";
    if ((type & 0xF000) == 0x4000)
        return "future";
    if ((type & 0xF000) == 0x8000)
        return "exchange";
    return "";
}

// Steps 1 to 5 shared by the list and item lookups: provider, key and the
// entry's parts (only read when a path or the extra is wanted).
struct EntryLookup {
    CString provider;
    CString key;
    CStringArray parts;
};

bool LookUpEntry(const StockCode* stock, const char* keyFormat, const char* provider, const char* key,
                 const char* iniFile, bool readValue, bool itemVariant, EntryLookup& out)
{
    out.provider = provider && *provider ? CString(provider) : GetCurrentInfoProvider();
    if (out.provider.IsEmpty())
        return false;
    // A given key wins over the format. Without a stock there is no market to fill into the
    // format, so the key is taken as it is and an empty one fails below.
    if ((key && *key) || !stock) {
        out.key = key ? key : "";
    } else {
        // The format is a tree line's part, which an answer carries back:
        // only its "%s" is filled, never read as a format.
        out.key = keyFormat ? keyFormat : "";
        out.key.Replace("%s", GetInfoClassName(stock->m_wMarket));
    }
    if (out.key.IsEmpty())
        return false;
    // The entry's folder needs only the provider and key. The parts stay empty here, so a caller
    // that passes false must not index them.
    if (!readValue)
        return true;
    CString value;
    if (!iniFile || !*iniFile) {
        if (!itemVariant)
            return false;
        // An item can do without an ini file: part 1 is then a bare "%s", which
        // ResolveInfoItemPath replaces with the title's own file path. A list has no such default
        // and fails above.
        value = "%s;%s;html";
    } else {
        // Tested before the name is joined to the settings folder, because the file may be written
        // below as well as read.
        if (!IsNameInside(iniFile)) {
            WriteRunLog(CString("资讯路径文件名越出设置目录, 未读写: ") + iniFile);
            return false;
        }
        const CString path = SettingsFile(iniFile);
        if (!ReadIniString(out.provider, out.key, value, path) || value.IsEmpty()) {
            // Left in the file for the administrator to fill in.
            WriteIniString(out.provider, out.key, "", path);
            return false;
        }
    }
    SplitString(value, ";", out.parts);
    // This minimum is what lets the callers read parts[0] for a list and parts[1] for an item
    // without a check.
    return out.parts.GetSize() >= (itemVariant ? 2 : 1);
}

// The provider and the key come from a tree line, which an answer of the
// information service carries back: each names folders below the
// information data and no more. False, with the folder empty, for one that
// would reach outside.
bool FillEntryFolder(const EntryLookup& entry, CString* folder)
{
    // A caller that wants no folder succeeds without the name check, since nothing is created for
    // it.
    if (!folder)
        return true;
    if (!IsNameInside(entry.provider) || !IsNameInside(entry.key)) {
        folder->Empty();
        WriteRunLog("资讯目录越出资讯数据目录, 未保存: " + entry.provider + "\\" + entry.key);
        return false;
    }
    *folder = GetFolderPath(FOLDER_INFO_DATA) + entry.provider + "\\" + entry.key + "\\";
    CreateFolderPath(*folder, TRUE);
    return true;
}

CString FileNamePart(const CString& path)
{
    // A missing separator gives -1, so the maximum is the last separator of either kind:
    // "a\b/c.htm" gives "c.htm".
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return slash < 0 ? path : path.Mid(slash + 1);
}

// The name must bring its own closing backslash, because the joined text is returned unchanged for
// file names to be appended.
CString InfoSubFolder(const char* name)
{
    CString folder = GetFolderPath(FOLDER_INFO_DATA) + name;
    CreateFolderPath(folder, TRUE);
    return folder;
}

// The local data server's folder of a tree line's entry.
BOOL BuildInfoFolderLink(const StockCode* stock, const char* part1, int, CString& folder, const char* part2,
                         const char* part3, const char* part4)
{
    // With neither a list path nor the extra wanted, no ini file is opened: part4 is passed on but
    // not read, and only the folder is built.
    return ResolveInfoListPath(stock, part1, nullptr, &folder, part2, part3, part4, nullptr);
}

}  // namespace

const char* InfoKeyFormatOfViewKind(int viewKind)
{
    switch (viewKind) {
    case 96: return kInfoKeyIntraday;
    case 105: return kInfoKeyAfterHours;
    case 80: return kInfoKeyCompany;
    case 101: return kInfoKeySpecial;
    case 130: return kInfoKeyReport;
    // With nullptr as the format, LookUpEntry has an empty key and fails unless a key is given.
    default: return nullptr;
    }
}

// The name also serves as the profile key of the chosen provider, so each quote server remembers
// its own choice.
CString GetCurrentQuoteServerName()
{
    return ReadIniStringOr("行情站点信息", "Socket/Http/Https_Cur_Server", "", SettingsFile("Communication.ini"));
}

const CString& GetCurrentInfoProvider()
{
    // A reference to the store itself, so a call to SetCurrentInfoProvider below changes this
    // variable too. The caller's result likewise follows later changes.
    CString& provider = ProviderStore();
    if (!provider.IsEmpty())
        return provider;
    const CString server = GetCurrentQuoteServerName();
    const CString chosen = ProfileString(kProviderSection, server);
    CStringArray sections;
    ReadIniSectionKeys(nullptr, sections, SettingsFile(kInfoPathFile));
    if (!chosen.IsEmpty()) {
        provider = chosen;
        bool known = false;
        for (INT_PTR i = 0; i < sections.GetSize(); ++i)
            known = known || sections[i].CompareNoCase(chosen) == 0;
        // A remembered provider that the path file no longer lists gives way to the first listed
        // one, which is saved. If no sections were read there is nothing to compare with, and the
        // remembered one stays.
        if (sections.GetSize() > 0 && !known)
            SetCurrentInfoProvider(sections[0], true);
    } else if (sections.GetSize() > 0) {
        provider = sections[0];
        WriteProfile(kProviderSection, server, provider);
    }
    return provider;
}

void SetCurrentInfoProvider(const char* provider, bool save)
{
    ProviderStore() = provider ? provider : "";
    // An empty provider clears the store but is not written, so the profile keeps the earlier
    // choice.
    if (save && !ProviderStore().IsEmpty())
        WriteProfile(kProviderSection, GetCurrentQuoteServerName(), ProviderStore());
}

void ResetCurrentInfoProvider() { ProviderStore().Empty(); }

CString GetInfoClassName(uint16_t t)
{
    // Compares the store as it stands and does not load a provider, so an empty store gets the
    // coarse names.
    const bool cninfo = ProviderStore() == kCninfoProvider;
    const int low = t & 0xF;
    switch (t & 0xF000) {
    case 0x1000:
        // Only types of the form 0x110x pass: 0x1103 has low digit 3 and can get the bond folder,
        // while a combined type such as 0x1141 falls through to the general stock name.
        if ((t & 0xFFF0) == 0x1100) {
            if (!cninfo)
                return "上证";
            return low == 3 ? "上证债券" : low == 10 ? "上证权证" : low == 4 ? "上证基金" : "上证";
        }
        if ((t & 0xFFF0) == 0x1200) {
            if (!cninfo)
                return "深证";
            // The Shenzhen fund class also maps to the Shanghai fund folder.
            return low == 3 ? "深证债券" : low == 10 ? "深证权证" : low == 4 ? "上证基金" : "深证";
        }
        return "股票";
    case 0x2000: return "港股";
    case 0x4000: return "期货";
    case 0x5000: return "外盘";
    case 0x8000: return "外汇";
    default: return "未知";
    }
}

CString ExpandInfoPathMacros(const char* pathTemplate, const StockCode* stock)
{
    CString path = pathTemplate ? pathTemplate : "";
    // Without a stock the template comes back untouched, its letter case included.
    if (!stock)
        return path;
    // Lowered first so that the macros match in any case. The rest of the path is lowered too, but
    // the code is inserted afterwards and keeps its case. For type 0x1101 and code 600000,
    // "/$JYS/$Code.htm" becomes "/shase/600000.htm".
    path.MakeLower();
    path.Replace("$jys", ExchangeWord(stock->m_wMarket));
    path.Replace("$code", TrimmedCode(stock));
    return path;
}

int ResolveInfoListPath(const StockCode* stock, const char* keyFormat, CString* listPath, CString* entryFolder,
                        const char* provider, const char* key, const char* iniFile, CString* extra)
{
    EntryLookup entry;
    if (!LookUpEntry(stock, keyFormat, provider, key, iniFile, listPath || extra, false, entry))
        return 0;
    if (listPath) {
        *listPath = ExpandInfoPathMacros(entry.parts[0], stock);
        if (stock && listPath->Find("%s") >= 0)
            listPath->Replace("%s", TrimmedCode(stock));
    }
    // With fewer than three parts the caller's extra keeps its old value.
    if (extra && entry.parts.GetSize() >= 3)
        *extra = entry.parts[2];
    // The folder comes last, so listPath may already be filled when a refused folder name makes
    // the result 0.
    return FillEntryFolder(entry, entryFolder) ? 1 : 0;
}

int ResolveInfoItemPath(const StockCode* stock, const InfoTitleRecord* title, const char* keyFormat, CString* itemPath,
                        CString* entryFolder, const char* provider, const char* key, const char* iniFile,
                        CString* extra)
{
    EntryLookup entry;
    if (!LookUpEntry(stock, keyFormat, provider, key, iniFile, itemPath || extra, true, entry))
        return 0;
    if (itemPath) {
        *itemPath = ExpandInfoPathMacros(entry.parts[1], stock);
        if (title && itemPath->Find("%s") >= 0) {
            CString file = title->FilePath();
            // A template from an ini file supplies the directories itself, so only the file name
            // is put in. Without an ini file the title's whole path is needed.
            if (iniFile && *iniFile)
                file = FileNamePart(file);
            itemPath->Replace("%s", file);
        }
    }
    if (extra && entry.parts.GetSize() >= 3)
        *extra = entry.parts[2];
    return FillEntryFolder(entry, entryFolder) ? 1 : 0;
}

CString GetUserDefInfoFolder() { return InfoSubFolder("UsrDefInfo\\"); }

CString GetInfoSearchFolder() { return InfoSubFolder("Search\\"); }

CString GetFavoritesFolder(const char* subFolder) { return InfoSubFolder(subFolder ? subFolder : "Favorites\\"); }

bool IsReservedInfoMenuName(const char* name)
{
    if (!name)
        return false;
    // Only the beginning is compared, so a longer name that starts with one of these is reserved
    // as well.
    for (const char* prefix : {"添加主菜单", "添加资料子菜单", "_系统信息_", "$$$$$$"}) {
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0)
            return true;
    }
    return false;
}

// Splits a tree line: blanks around each part go (an empty part travels as
// one blank), and a missing fourth part is "infopath.ini".
void SplitInfoTreeParts(const char* line, CString& part1, CString& part2, CString& part3, CString& part4)
{
    CStringArray parts;
    SplitString(line ? line : "", ";", parts);
    CString* out[] = {&part1, &part2, &part3, &part4};
    // The default file name applies only when the fourth part is missing. A blank one is trimmed
    // to empty, which LookUpEntry treats as no ini file.
    for (int i = 0; i < 4; ++i) {
        *out[i] = i < parts.GetSize() ? parts[i] : CString(i == 3 ? kInfoPathFile : "");
        out[i]->Trim();
    }
}

std::array<CString, 4> SplitInfoTreeField(const char* field, size_t fieldSize)
{
    std::array<CString, 4> parts;
    // The decoded text is a temporary that lives until the call returns, long enough for the parts
    // to be copied out of it.
    SplitInfoTreeParts(ReadGbkField(field, fieldSize).c_str(), parts[0], parts[1], parts[2], parts[3]);
    return parts;
}

void InstallInfoServiceLinks()
{
    InfoServiceLinks links;
    // These functions are taken by address, so their parameter lists must keep matching the link
    // types; that is why BuildInfoFolderLink carries an int it does not use.
    links.splitInfoTreeLine = &SplitInfoTreeParts;
    links.buildInfoFolder = &BuildInfoFolderLink;
    links.getUserInfoFolder = &GetUserDefInfoFolder;
    SetInfoServiceLinks(links);
}
