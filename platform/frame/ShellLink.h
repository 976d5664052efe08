#pragma once
// Shortcuts: the shell link (IShellLink, a ".lnk" file naming a program or
// document) and the Internet shortcut (a ".url" file naming an address), made
// with CoCreateInstance and saved and loaded through IPersistFile.
//
// Both files are text in the private-profile form, so the profile functions
// read them as the program's code does:
//   Internet shortcut:  [InternetShortcut]  URL=http://...
//   shell link:         [ShellLink]  Target=... Arguments=... WorkingDirectory=...
//                                    Description=... IconLocation=... IconIndex=...
//                                    ShowCommand=... Hotkey=...
// (A shell link file made on Windows is binary and does not load here.)

#include "platform/base/Com.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/ShellFolder.h"

class CWnd;

#define SLGP_SHORTPATH 0x0001u
#define SLGP_UNCPRIORITY 0x0002u
#define SLGP_RAWPATH 0x0004u
#define SLR_NO_UI 0x0001u
#define SLR_UPDATE 0x0004u

#define STGM_READ 0x00000000u
#define STGM_WRITE 0x00000001u
#define STGM_READWRITE 0x00000002u

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* pClassID) = 0;

protected:
    ~IPersist() = default;
};

struct IPersistFile : IPersist {
    virtual HRESULT IsDirty() = 0;
    // The file name is a wide path as the program's code writes them.
    virtual HRESULT Load(LPCOLESTR pszFileName, DWORD dwMode) = 0;
    virtual HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) = 0;
    virtual HRESULT SaveCompleted(LPCOLESTR pszFileName) = 0;
    virtual HRESULT GetCurFile(LPOLESTR* ppszFileName) = 0;

protected:
    ~IPersistFile() = default;
};

struct IShellLinkA : IUnknown {
    virtual HRESULT GetPath(LPSTR pszFile, int cch, WIN32_FIND_DATAA* pfd, DWORD fFlags) = 0;
    virtual HRESULT GetIDList(PIDLIST_ABSOLUTE* ppidl) = 0;
    virtual HRESULT SetIDList(PCIDLIST_ABSOLUTE pidl) = 0;
    virtual HRESULT GetDescription(LPSTR pszName, int cch) = 0;
    virtual HRESULT SetDescription(LPCSTR pszName) = 0;
    virtual HRESULT GetWorkingDirectory(LPSTR pszDir, int cch) = 0;
    virtual HRESULT SetWorkingDirectory(LPCSTR pszDir) = 0;
    virtual HRESULT GetArguments(LPSTR pszArgs, int cch) = 0;
    virtual HRESULT SetArguments(LPCSTR pszArgs) = 0;
    virtual HRESULT GetHotkey(WORD* pwHotkey) = 0;
    virtual HRESULT SetHotkey(WORD wHotkey) = 0;
    virtual HRESULT GetShowCmd(int* piShowCmd) = 0;
    virtual HRESULT SetShowCmd(int iShowCmd) = 0;
    virtual HRESULT GetIconLocation(LPSTR pszIconPath, int cch, int* piIcon) = 0;
    virtual HRESULT SetIconLocation(LPCSTR pszIconPath, int iIcon) = 0;
    virtual HRESULT SetRelativePath(LPCSTR pszPathRel, DWORD dwReserved) = 0;
    // S_OK when the target exists, S_FALSE when it does not (nothing is
    // searched for and no window shows).
    virtual HRESULT Resolve(HWND hwnd, DWORD fFlags) = 0;
    virtual HRESULT SetPath(LPCSTR pszFile) = 0;

protected:
    ~IShellLinkA() = default;
};
using IShellLink = IShellLinkA;

struct URLINVOKECOMMANDINFOA {
    DWORD dwcbSize;
    DWORD dwFlags;
    HWND hwndParent;
    LPCSTR pcszVerb;
};
#define IURL_INVOKECOMMAND_FL_ALLOW_UI 0x0001u
#define IURL_INVOKECOMMAND_FL_USE_DEFAULT_VERB 0x0002u

struct IUniformResourceLocatorA : IUnknown {
    virtual HRESULT SetURL(LPCSTR pcszURL, DWORD dwInFlags) = 0;
    // A copy from the task allocator; S_FALSE and NULL when there is none.
    virtual HRESULT GetURL(LPSTR* ppszURL) = 0;
    // Opens the address with the desktop's handler.
    virtual HRESULT InvokeCommand(URLINVOKECOMMANDINFOA* purlici) = 0;

protected:
    ~IUniformResourceLocatorA() = default;
};
using IUniformResourceLocator = IUniformResourceLocatorA;

inline constexpr CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IShellLink = IID_IShellLinkA;
inline constexpr IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr CLSID CLSID_InternetShortcut = {0xFBF23B40, 0xE3F0, 0x101B, {0x84, 0x88, 0x00, 0xAA, 0x00, 0x3E, 0x56, 0xF8}};
inline constexpr IID IID_IUniformResourceLocatorA = {0xFBF23B80, 0xE3F0, 0x101B, {0x84, 0x88, 0x00, 0xAA, 0x00, 0x3E, 0x56, 0xF8}};
inline constexpr IID IID_IUniformResourceLocator = IID_IUniformResourceLocatorA;

// The class library's shortcut resolution: when the file is a shell link,
// its target's path into lpszFileOut (cchPath bytes) and TRUE; otherwise
// FALSE and the file name copied unchanged.
BOOL AfxResolveShortcut(CWnd* pWnd, LPCSTR lpszFileIn, LPSTR lpszFileOut, int cchPath);
