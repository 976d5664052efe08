#pragma once
// Information providers and the path entries of their information: the
// current provider (chosen per quote server in the program profile), the
// information class name of a market, the path templates of the information
// path files ("infopath.ini" and the trees' own files) with their "$jys",
// "$code" and "%s" macros, and the local information folders.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/StockCode.h"
#include "platform/base/CString.h"

struct InfoTitleRecord;

// Key formats of the view kinds (InfoViewKind).
inline constexpr const char* kInfoKeyIntraday = "%s分时资讯路径";   // 96
inline constexpr const char* kInfoKeyAfterHours = "%s盘后资讯路径"; // 105
inline constexpr const char* kInfoKeyCompany = "%sF10资讯路径";     // 80
inline constexpr const char* kInfoKeySpecial = "%s特色资讯路径";    // 101
inline constexpr const char* kInfoKeyReport = "%s报表资讯路径";     // 130
inline constexpr const char* kInfoPathFile = "infopath.ini";

// The key format of a view kind (96, 105, 80, 101, 130); NULL for others.
const char* InfoKeyFormatOfViewKind(int viewKind);

// The current provider id, resolved from the profile and "infopath.ini" on
// first use; may stay empty when neither names one.
const CString& GetCurrentInfoProvider();
// Sets the provider; with save, also stores it for the current quote server.
void SetCurrentInfoProvider(const char* provider, bool save);
// Forgets the resolved provider (the next call resolves it again).
void ResetCurrentInfoProvider();
// The current quote server's name from "Communication.ini".
CString GetCurrentQuoteServerName();

// "上证", "深证", "股票", "港股", ... of a market type (finer classes for the
// provider "巨潮资讯").
CString GetInfoClassName(uint16_t marketType);
// The template lower-cased with "$jys" and "$code" put in; unchanged
// without a stock.
CString ExpandInfoPathMacros(const char* pathTemplate, const StockCode* stock);

// The list path (part 1 of the entry's value) of a path entry; 1 when found.
// An empty provider is the current one; an empty key is the key format
// applied to the stock's class name. A missing entry is written back empty.
int ResolveInfoListPath(const StockCode* stock, const char* keyFormat, CString* listPath, CString* entryFolder,
                        const char* provider, const char* key, const char* iniFile, CString* extra);
// The item path (part 2) of a path entry, "%s" filled from the title
// record's file path; with no ini file the value is "%s;%s;html".
int ResolveInfoItemPath(const StockCode* stock, const InfoTitleRecord* title, const char* keyFormat, CString* itemPath,
                        CString* entryFolder, const char* provider, const char* key, const char* iniFile,
                        CString* extra);

// The four parts of a tree line (key format, provider, key, ini file),
// each trimmed; a missing fourth part is "infopath.ini".
void SplitInfoTreeParts(const char* line, CString& part1, CString& part2, CString& part3, CString& part4);
// The same four parts of a tree line kept in a fixed GBK field, as stored
// records and information answers carry it.
std::array<CString, 4> SplitInfoTreeField(const char* field, size_t fieldSize);

// Local folders below the information-data folder, created when missing.
CString GetUserDefInfoFolder();
CString GetInfoSearchFolder();
CString GetFavoritesFolder(const char* subFolder = "Favorites\\");

// Names the information-menu builders keep for their own entries.
bool IsReservedInfoMenuName(const char* name);

// Installs the information service's parts the local data server uses to
// answer information-file requests (tree-line split, the entry folder of a
// stock, the user-defined information folder). Safe to call again.
void InstallInfoServiceLinks();
