#pragma once
// The shell's name space: item id lists, IShellFolder and IEnumIDList over
// the file system, as the folder browser and the folder trees walk it.
//
// An item id list is the shell's byte form: SHITEMID records (a 16-bit byte
// count, then the item's bytes) ending in a record of count 0, allocated with
// the task allocator (CoTaskMemAlloc; free with ILFree, CoTaskMemFree or the
// shell's IMalloc). Here each record holds one path element as UTF-8: the
// first record of an absolute list is a root ("/", the home folder's full path,
// or a drive such as "C:\" in a path as the program's code writes it), the
// others are names, so SHGetPathFromIDList gives back the path the list was
// made from. Code may split, join and copy lists byte-wise as it would on
// Windows.
//
// The desktop is the empty list; its children are the home folder
// ("主文件夹") and the file system's root ("计算机"), in that order.
// Folders list their sub-folders and files; names starting with '.' are
// hidden (SHCONTF_INCLUDEHIDDEN shows them).

#include <string>

#include "platform/base/Com.h"
#include "platform/base/KnownFolders.h"
#include "platform/window/WinUser.h"

#pragma pack(push, 1)
struct SHITEMID {
    USHORT cb;  // bytes of the record, cb itself included
    BYTE abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
#pragma pack(pop)
using LPSHITEMID = SHITEMID*;
using LPCSHITEMID = const SHITEMID*;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using PIDLIST_RELATIVE = ITEMIDLIST*;
using PCUIDLIST_RELATIVE = const ITEMIDLIST*;
using PITEMID_CHILD = ITEMIDLIST*;
using PCUITEMID_CHILD = const ITEMIDLIST*;
using PCUITEMID_CHILD_ARRAY = const ITEMIDLIST**;

using SFGAOF = ULONG;
#define SFGAO_CANCOPY 0x00000001u
#define SFGAO_CANMOVE 0x00000002u
#define SFGAO_CANLINK 0x00000004u
#define SFGAO_CANRENAME 0x00000010u
#define SFGAO_CANDELETE 0x00000020u
#define SFGAO_LINK 0x00010000u
#define SFGAO_SHARE 0x00020000u
#define SFGAO_READONLY 0x00040000u
#define SFGAO_HIDDEN 0x00080000u
#define SFGAO_STREAM 0x00400000u
#define SFGAO_REMOVABLE 0x02000000u
#define SFGAO_FILESYSANCESTOR 0x10000000u
#define SFGAO_FOLDER 0x20000000u
#define SFGAO_FILESYSTEM 0x40000000u
#define SFGAO_HASSUBFOLDER 0x80000000u

using SHCONTF = DWORD;
#define SHCONTF_FOLDERS 0x0020u
#define SHCONTF_NONFOLDERS 0x0040u
#define SHCONTF_INCLUDEHIDDEN 0x0080u

using SHGDNF = DWORD;
#define SHGDN_NORMAL 0x0000u
#define SHGDN_INFOLDER 0x0001u
#define SHGDN_FOREDITING 0x1000u
#define SHGDN_FORADDRESSBAR 0x4000u
#define SHGDN_FORPARSING 0x8000u

#define STRRET_WSTR 0x0000u
#define STRRET_OFFSET 0x0001u
#define STRRET_CSTR 0x0002u
// A display name: the text in cStr (UTF-8, cut on a whole character), or a
// wide string from the task allocator when it does not fit.
struct STRRET {
    UINT uType;
    union {
        LPWSTR pOleStr;
        UINT uOffset;
        char cStr[MAX_PATH];
    };
};

struct IBindCtx;
using LPBC = IBindCtx*;

struct IEnumIDList : IUnknown {
    virtual HRESULT Next(ULONG celt, PITEMID_CHILD* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumIDList** ppenum) = 0;

protected:
    ~IEnumIDList() = default;
};
using LPENUMIDLIST = IEnumIDList*;

struct IShellFolder : IUnknown {
    virtual HRESULT ParseDisplayName(HWND hwnd, LPBC pbc, LPWSTR pszDisplayName, ULONG* pchEaten,
                                     PIDLIST_RELATIVE* ppidl, ULONG* pdwAttributes) = 0;
    virtual HRESULT EnumObjects(HWND hwnd, SHCONTF grfFlags, IEnumIDList** ppenumIDList) = 0;
    virtual HRESULT BindToObject(PCUIDLIST_RELATIVE pidl, LPBC pbc, REFIID riid, void** ppv) = 0;
    virtual HRESULT BindToStorage(PCUIDLIST_RELATIVE pidl, LPBC pbc, REFIID riid, void** ppv) = 0;
    // The code part of the result orders the two items: folders first, then
    // names without regard to ASCII case.
    virtual HRESULT CompareIDs(LPARAM lParam, PCUIDLIST_RELATIVE pidl1, PCUIDLIST_RELATIVE pidl2) = 0;
    virtual HRESULT CreateViewObject(HWND hwndOwner, REFIID riid, void** ppv) = 0;
    virtual HRESULT GetAttributesOf(UINT cidl, PCUITEMID_CHILD_ARRAY apidl, SFGAOF* rgfInOut) = 0;
    virtual HRESULT GetUIObjectOf(HWND hwndOwner, UINT cidl, PCUITEMID_CHILD_ARRAY apidl, REFIID riid,
                                  UINT* rgfReserved, void** ppv) = 0;
    virtual HRESULT GetDisplayNameOf(PCUITEMID_CHILD pidl, SHGDNF uFlags, STRRET* pName) = 0;
    virtual HRESULT SetNameOf(HWND hwnd, PCUITEMID_CHILD pidl, LPCWSTR pszName, SHGDNF uFlags,
                              PITEMID_CHILD* ppidlOut) = 0;

protected:
    ~IShellFolder() = default;
};
using LPSHELLFOLDER = IShellFolder*;

inline constexpr IID IID_IShellFolder = {0x000214E6, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IEnumIDList = {0x000214F2, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

HRESULT SHGetDesktopFolder(IShellFolder** ppshf);
HRESULT SHGetMalloc(LPMALLOC* ppMalloc);
// The folder of an absolute list and the list's last item within it.
HRESULT SHBindToParent(PCIDLIST_ABSOLUTE pidl, REFIID riid, void** ppv, PCUITEMID_CHILD* ppidlLast);
// The special folder's list (KnownFolders.h); the desktop's is empty.
HRESULT SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE* ppidl);
// The path of an absolute list (MAX_PATH bytes); FALSE for the desktop and
// for a path that does not fit.
BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath);
inline BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath) { return SHGetPathFromIDListA(pidl, pszPath); }

// Item id list helpers.
PIDLIST_ABSOLUTE ILCreateFromPathA(LPCSTR pszPath);
inline PIDLIST_ABSOLUTE ILCreateFromPath(LPCSTR pszPath) { return ILCreateFromPathA(pszPath); }
UINT ILGetSize(PCUIDLIST_RELATIVE pidl);  // bytes with the terminator; 0 for NULL
PCUIDLIST_RELATIVE ILGetNext(PCUIDLIST_RELATIVE pidl);  // NULL at the end
PCUITEMID_CHILD ILFindLastID(PCUIDLIST_RELATIVE pidl);
BOOL ILRemoveLastID(PIDLIST_RELATIVE pidl);
PIDLIST_RELATIVE ILClone(PCUIDLIST_RELATIVE pidl);
PITEMID_CHILD ILCloneFirst(PCUIDLIST_RELATIVE pidl);
PIDLIST_ABSOLUTE ILCombine(PCIDLIST_ABSOLUTE pidl1, PCUIDLIST_RELATIVE pidl2);
BOOL ILIsEqual(PCIDLIST_ABSOLUTE pidl1, PCIDLIST_ABSOLUTE pidl2);
inline bool ILIsEmpty(PCUIDLIST_RELATIVE pidl) { return !pidl || pidl->mkid.cb == 0; }
void ILFree(PIDLIST_RELATIVE pidl);

namespace tidemark::controls {
// The path an absolute list stands for; empty for the desktop.
std::string PathOfIdList(PCIDLIST_ABSOLUTE pidl);
}  // namespace tidemark::controls
