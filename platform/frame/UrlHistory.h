#pragma once
// The browser's URL history: the addresses visited, with their titles and
// times, kept per data root in "<history folder>/urlhistory.txt" (the folder
// of CSIDL_HISTORY, KnownFolders.h), one address per line:
//   <last visited>\t<last updated>\t<expires>\t<address>\t<title>
// (times as 100-nanosecond counts since 1601, UTC; \t, \n and \\ escaped in
// the texts). Made with CoCreateInstance(CLSID_CUrlHistory); the built-in
// browser adds what it shows, program code may add and remove entries. A line
// that does not parse is left out. Entries expire 20 days after their last
// visit and are dropped then.

#include "platform/base/Com.h"

struct STATURL {
    DWORD cbSize;
    LPWSTR pwcsUrl;    // from the task allocator; the caller frees it
    LPWSTR pwcsTitle;  // the same; NULL when the entry has no title
    FILETIME ftLastVisited;
    FILETIME ftLastUpdated;
    FILETIME ftExpires;
    DWORD dwFlags;
};
using LPSTATURL = STATURL*;

#define STATURL_QUERYFLAG_ISCACHED 0x00010000u
#define STATURL_QUERYFLAG_NOURL 0x00020000u
#define STATURL_QUERYFLAG_NOTITLE 0x00040000u
#define STATURL_QUERYFLAG_TOPLEVEL 0x00080000u
#define STATURLFLAG_ISCACHED 0x00000001u
#define STATURLFLAG_ISTOPLEVEL 0x00000002u
#define ADDURL_ADDTOHISTORYANDCACHE 0x0000u
#define ADDURL_ADDTOCACHE 0x0001u

struct IEnumSTATURL : IUnknown {
    virtual HRESULT Next(ULONG celt, LPSTATURL rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATURL** ppenum) = 0;
    // Only addresses that start with the filter (NULL: all).
    virtual HRESULT SetFilter(LPCOLESTR poszFilter, DWORD dwFlags) = 0;

protected:
    ~IEnumSTATURL() = default;
};
using LPENUMSTATURL = IEnumSTATURL*;

struct IUrlHistoryStg : IUnknown {
    virtual HRESULT AddUrl(LPCOLESTR pocsUrl, LPCOLESTR pocsTitle, DWORD dwFlags) = 0;
    virtual HRESULT DeleteUrl(LPCOLESTR pocsUrl, DWORD dwFlags) = 0;
    // S_OK and the entry (when lpSTATURL is given) or E_FAIL when the address is not there.
    virtual HRESULT QueryUrl(LPCOLESTR pocsUrl, DWORD dwFlags, LPSTATURL lpSTATURL) = 0;
    virtual HRESULT BindToObject(LPCOLESTR pocsUrl, REFIID riid, void** ppvOut) = 0;
    // The entries in the order they were first added.
    virtual HRESULT EnumUrls(IEnumSTATURL** ppEnum) = 0;

protected:
    ~IUrlHistoryStg() = default;
};

struct IUrlHistoryStg2 : IUrlHistoryStg {
    virtual HRESULT AddUrlAndNotify(LPCOLESTR pocsUrl, LPCOLESTR pocsTitle, DWORD dwFlags, BOOL fWriteHistory,
                                    IUnknown* poctNotify, IUnknown* punkISFolder) = 0;
    virtual HRESULT ClearHistory() = 0;

protected:
    ~IUrlHistoryStg2() = default;
};

inline constexpr CLSID CLSID_CUrlHistory = {0x3C374A40, 0xBAE4, 0x11CF, {0xBF, 0x7D, 0x00, 0xAA, 0x00, 0x69, 0x46, 0xEE}};
inline constexpr IID IID_IUrlHistoryStg = {0x3C374A41, 0xBAE4, 0x11CF, {0xBF, 0x7D, 0x00, 0xAA, 0x00, 0x69, 0x46, 0xEE}};
inline constexpr IID IID_IEnumSTATURL = {0x3C374A42, 0xBAE4, 0x11CF, {0xBF, 0x7D, 0x00, 0xAA, 0x00, 0x69, 0x46, 0xEE}};
inline constexpr IID IID_IUrlHistoryStg2 = {0xAFA0DC11, 0xC313, 0x11D0, {0x83, 0x1A, 0x00, 0xC0, 0x4F, 0xD5, 0xAE, 0x38}};
