#pragma once
// SHGetFileInfo and the system image lists: the shell's icons of files and
// folders, as folder trees and file lists show them. The system image lists
// (16 and 32 pixels) are made once and live for the process; attach them to
// a CImageList and detach them again, never destroy them. Their images are
// the layer's own drawings, by kind:
//   document, folder, open folder, drive, Internet shortcut (.url),
//   application, text document, web page, shortcut (.lnk)
// The kind comes from the file on disk (or, with SHGFI_USEFILEATTRIBUTES,
// from the attributes given and the name alone).

// The FILE_ATTRIBUTE_ values come with the file functions.
#include "platform/base/FileSystem.h"
#include "platform/controls/ShellFolder.h"
#include "platform/gdi/ImageList.h"

#define SHGFI_LARGEICON 0x000000000u
#define SHGFI_SMALLICON 0x000000001u
#define SHGFI_OPENICON 0x000000002u
#define SHGFI_SHELLICONSIZE 0x000000004u
#define SHGFI_PIDL 0x000000008u
#define SHGFI_USEFILEATTRIBUTES 0x000000010u
#define SHGFI_ICON 0x000000100u
#define SHGFI_DISPLAYNAME 0x000000200u
#define SHGFI_TYPENAME 0x000000400u
#define SHGFI_ATTRIBUTES 0x000000800u
#define SHGFI_ICONLOCATION 0x000001000u
#define SHGFI_EXETYPE 0x000002000u
#define SHGFI_SYSICONINDEX 0x000004000u
#define SHGFI_LINKOVERLAY 0x000008000u
#define SHGFI_SELECTED 0x000010000u

struct SHFILEINFOA {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    CHAR szDisplayName[MAX_PATH];
    CHAR szTypeName[80];
};
using SHFILEINFO = SHFILEINFOA;

// pszPath is a path as the program's code writes them, or with SHGFI_PIDL an
// absolute item id list. With SHGFI_SYSICONINDEX the result is the system
// image list (small with SHGFI_SMALLICON) and iIcon the image's index; else
// nonzero on success. 0 when the file does not exist (unless
// SHGFI_USEFILEATTRIBUTES). SHGFI_ICON gives a new icon the caller destroys.
DWORD_PTR SHGetFileInfoA(LPCSTR pszPath, DWORD dwFileAttributes, SHFILEINFOA* psfi, UINT cbFileInfo, UINT uFlags);
inline DWORD_PTR SHGetFileInfo(LPCSTR path, DWORD attributes, SHFILEINFOA* info, UINT size, UINT flags)
{
    return SHGetFileInfoA(path, attributes, info, size, flags);
}

namespace tidemark::controls {
// The images of the system image lists, by kind.
enum class ShellIcon { Document, Folder, OpenFolder, Drive, InternetShortcut, Application, Text, WebPage, Shortcut };
HIMAGELIST SystemImageList(bool small);
}  // namespace tidemark::controls
