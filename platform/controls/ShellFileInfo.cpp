// SHGetFileInfo and the system image lists (see ShellFileInfo.h).

#include "platform/controls/ShellFileInfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/base/PathMap.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"

using tidemark::controls::ShellIcon;

namespace {

// Every pixel of this colour becomes transparent in the list, so no icon may be drawn with it.
constexpr COLORREF kKey = RGB(255, 0, 255);  // the lists' mask colour
constexpr COLORREF kOutline = RGB(96, 96, 96);
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kFolder = RGB(240, 200, 80);
constexpr COLORREF kFolderFront = RGB(255, 226, 130);
constexpr COLORREF kBlue = RGB(40, 100, 200);
// MakeList adds images in this order, while SHGetFileInfoA uses the value of a ShellIcon as the
// image index. An icon's place here must therefore equal its enum value; add new icons to both in
// step.
constexpr ShellIcon kAllIcons[] = {ShellIcon::Document,    ShellIcon::Folder, ShellIcon::OpenFolder,
                                   ShellIcon::Drive,       ShellIcon::InternetShortcut,
                                   ShellIcon::Application, ShellIcon::Text,   ShellIcon::WebPage,
                                   ShellIcon::Shortcut};

// Coordinates of a 16-pixel drawing, scaled to the image size.
struct Canvas {
    HDC dc;
    int size;
    // Integer scaling that rounds down: at size 32 the coordinate 3 becomes 6, at size 16 it stays
    // 3.
    int S(int v) const { return v * size / 16; }

    // Draws a closed polygon filled with the given colour and outlined one pixel wide at any image
    // size. The old brush and pen are selected back first, because GDI objects must not be deleted
    // while a device context holds them.
    void Shape(COLORREF fill, std::initializer_list<POINT> points) const
    {
        std::vector<POINT> scaled;
        for (POINT p : points)
            scaled.push_back({S(p.x), S(p.y)});
        HBRUSH brush = ::CreateSolidBrush(fill);
        HPEN pen = ::CreatePen(PS_SOLID, 1, kOutline);
        HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        ::Polygon(dc, scaled.data(), static_cast<int>(scaled.size()));
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(brush);
        ::DeleteObject(pen);
    }
    void Box(COLORREF fill, int l, int t, int r, int b) const { Shape(fill, {{l, t}, {r, t}, {r, b}, {l, b}}); }
    // Has no outline, unlike Box, and leaves out the right and bottom edges: from 5 to 6 at size
    // 16 is one pixel. Suited to thin details inside a shape.
    void Fill(COLORREF fill, int l, int t, int r, int b) const
    {
        RECT rect{S(l), S(t), S(r), S(b)};
        HBRUSH brush = ::CreateSolidBrush(fill);
        ::FillRect(dc, &rect, brush);
        ::DeleteObject(brush);
    }
    // A sheet with its top right corner cut off, the base of the document-like icons.
    void Page() const { Shape(kPaper, {{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}}); }
};

// Later shapes cover earlier ones, so the order of the calls within a case matters.
void Draw(const Canvas& c, ShellIcon icon)
{
    switch (icon) {
    case ShellIcon::Document: c.Page(); break;
    case ShellIcon::Folder:
        c.Shape(kFolder, {{1, 3}, {6, 3}, {7, 5}, {15, 5}, {15, 14}, {1, 14}});
        break;
    case ShellIcon::OpenFolder:
        c.Shape(kFolder, {{1, 3}, {6, 3}, {7, 5}, {13, 5}, {13, 14}, {1, 14}});
        c.Shape(kFolderFront, {{3, 8}, {16, 8}, {13, 14}, {1, 14}});
        break;
    case ShellIcon::Drive:
        c.Box(RGB(192, 192, 192), 1, 6, 15, 12);
        c.Fill(RGB(0, 160, 0), 11, 9, 13, 10);
        break;
    case ShellIcon::InternetShortcut:
    // Both icons are a page with a blue shape; the shortcut also gets the small box at the lower
    // left that marks the Shortcut icon.
    case ShellIcon::WebPage:
        c.Page();
        c.Shape(kBlue, {{5, 6}, {9, 5}, {11, 9}, {9, 13}, {5, 12}});
        if (icon == ShellIcon::InternetShortcut)
            c.Box(kPaper, 1, 10, 6, 15);
        break;
    case ShellIcon::Application:
        c.Box(kPaper, 1, 2, 15, 14);
        c.Fill(kBlue, 2, 3, 15, 5);
        break;
    case ShellIcon::Text:
        c.Page();
        // Runs for y = 5, 7, 9 and 11, giving four lines of text one unit high with gaps of one
        // unit.
        for (int y = 5; y <= 12; y += 2)
            c.Fill(kOutline, 5, y, 11, y + 1);
        break;
    case ShellIcon::Shortcut:
        c.Page();
        c.Box(kPaper, 1, 10, 6, 15);
        c.Fill(kBlue, 2, 12, 5, 13);
        break;
    }
}

// Builds a list of square images by drawing each icon on a bitmap filled with the mask colour.
// Returns null when the list can't be created; otherwise the caller owns the handle.
HIMAGELIST MakeList(int size)
{
    HIMAGELIST list = ::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 16, 4);
    if (!list)
        return nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    for (ShellIcon icon : kAllIcons) {
        // Made compatible with the screen, not with dc: a new memory context holds a monochrome
        // bitmap, and one compatible with it would have no colours.
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, size, size);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        Canvas canvas{dc, size};
        RECT all{0, 0, size, size};
        HBRUSH key = ::CreateSolidBrush(kKey);
        ::FillRect(dc, &all, key);
        ::DeleteObject(key);
        // After drawing, the bitmap is taken out of dc before it is added, since it must not be
        // selected in a context then. The list copies the pixels, so the bitmap can be deleted at
        // once.
        Draw(canvas, icon);
        ::SelectObject(dc, old);
        ::ImageList_AddMasked(list, bitmap, kKey);
        ::DeleteObject(bitmap);
    }
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return list;
}

bool EndsWithNoCase(const std::string& name, std::string_view suffix)
{
    // The length test has to come first: with a name shorter than the suffix the subtraction would
    // wrap round.
    return name.size() >= suffix.size() && EqualsNoCaseAscii(std::string_view(name).substr(name.size() - suffix.size()), suffix);
}

// What is known about an item, from the file system or from the caller's attributes. Fields that a
// source can't tell stay false.
struct Facts {
    bool exists = false;
    bool folder = false;
    bool executable = false;
    bool hidden = false;
    bool readOnly = false;
    bool root = false;  // a file system or drive root
};

// Chooses the icon by the first rule that fits. Folders come first, so a folder named "a.txt"
// stays a folder, and a root shows as a drive even when the open icon is asked for. Known
// extensions come before the execute permission, so an executable "notes.txt" is still Text.
ShellIcon IconOf(const std::string& name, const Facts& facts, bool open)
{
    if (facts.folder)
        return facts.root ? ShellIcon::Drive : open ? ShellIcon::OpenFolder : ShellIcon::Folder;
    if (EndsWithNoCase(name, ".url"))
        return ShellIcon::InternetShortcut;
    if (EndsWithNoCase(name, ".lnk"))
        return ShellIcon::Shortcut;
    if (EndsWithNoCase(name, ".htm") || EndsWithNoCase(name, ".html") || EndsWithNoCase(name, ".mht"))
        return ShellIcon::WebPage;
    if (EndsWithNoCase(name, ".txt") || EndsWithNoCase(name, ".ini") || EndsWithNoCase(name, ".cfg") ||
        EndsWithNoCase(name, ".log"))
        return ShellIcon::Text;
    if (EndsWithNoCase(name, ".exe") || EndsWithNoCase(name, ".bat") || facts.executable)
        return ShellIcon::Application;
    return ShellIcon::Document;
}

// Gives the type text for an icon. A plain document is named after its extension: "report.pdf"
// gives "PDF 文件".
std::string TypeNameOf(const std::string& name, ShellIcon icon)
{
    switch (icon) {
    case ShellIcon::Folder:
    case ShellIcon::OpenFolder: return "文件夹";
    case ShellIcon::Drive: return "本地磁盘";
    case ShellIcon::InternetShortcut: return "Internet 快捷方式";
    case ShellIcon::Shortcut: return "快捷方式";
    case ShellIcon::WebPage: return "HTML 文档";
    case ShellIcon::Text: return "文本文档";
    case ShellIcon::Application: return "应用程序";
    case ShellIcon::Document: break;
    }
    // No dot, a dot at the very end, or a separator after the last dot means there is no
    // extension, and the general word for a file is used.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size() || name.find_first_of("/\\", dot) != std::string::npos)
        return "文件";
    std::string extension = name.substr(dot + 1);
    // Changes only ASCII letters, so the bytes of UTF-8 characters in an extension pass through
    // intact.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return extension + " 文件";
}

// The last element of a path, a root as it is.
std::string DisplayNameOf(const std::string& path)
{
    // Trailing separators are dropped so that "/home/docs/" gives "docs". The loop stops at one
    // character, which keeps "/", and at a three-character drive root, which keeps "C:\".
    std::string trimmed = path;
    while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\') &&
           !(trimmed.size() == 3 && trimmed[1] == ':'))
        trimmed.pop_back();
    const size_t slash = trimmed.find_last_of("/\\");
    if (slash == std::string::npos || trimmed.size() == 1 || (trimmed.size() == 3 && trimmed[1] == ':'))
        return trimmed;
    return trimmed.substr(slash + 1);
}

// Copies as much text as fits and always ends it with a null. The size must be at least 1, or size
// - 1 wraps round.
void CopyText(char* field, size_t size, const std::string& text)
{
    size_t n = std::min(text.size(), size - 1);
    // Steps back while the cut falls on a UTF-8 continuation byte. With size 5 and the six bytes
    // of "文件", n starts at 4, inside the second character, and drops to 3, so only the first is
    // copied.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;  // whole characters only
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

}  // namespace

namespace tidemark::controls {

// Both lists are made together on the first call, guarded for concurrent callers, and the same
// handles are returned from then on. They are shared, so callers must not destroy them. A list
// that couldn't be made stays null and isn't tried again.
HIMAGELIST SystemImageList(bool small)
{
    static std::once_flag once;
    static HIMAGELIST lists[2] = {};
    std::call_once(once, [] {
        lists[0] = MakeList(32);
        lists[1] = MakeList(16);
    });
    return lists[small ? 1 : 0];
}

}  // namespace tidemark::controls

// Collects the facts about the item, derives icon and type name from them, and fills only the
// fields the flags ask for. Returns 0 for a null or empty path or an item that can't be examined,
// the image list for SHGFI_SYSICONINDEX, and 1 otherwise.
DWORD_PTR SHGetFileInfoA(LPCSTR pszPath, DWORD dwFileAttributes, SHFILEINFOA* psfi, UINT cbFileInfo, UINT uFlags)
{
    if (!pszPath)
        return 0;
    // With SHGFI_PIDL the pointer is an item id list, not text, and has to be turned into a path
    // before anything reads it as a string.
    const std::string path = (uFlags & SHGFI_PIDL)
                                 ? tidemark::controls::PathOfIdList(reinterpret_cast<PCIDLIST_ABSOLUTE>(pszPath))
                                 : std::string(pszPath);
    if (path.empty())
        return 0;
    const std::string native = ToNativePath(path);
    Facts facts;
    // The caller's attributes stand in for the disk, so the item need not exist. Nothing tells
    // about execute permission here, so only the extension can make it an application.
    if (uFlags & SHGFI_USEFILEATTRIBUTES) {
        facts.exists = true;
        facts.folder = (dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        facts.hidden = (dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        facts.readOnly = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    } else {
        struct stat st {};
        // stat follows symbolic links, so a link to a folder counts as a folder and a dangling
        // link fails here.
        if (::stat(native.c_str(), &st) != 0)
            return 0;
        facts.exists = true;
        facts.folder = S_ISDIR(st.st_mode);
        // Folders are left out because their execute permission means that they may be entered.
        facts.executable = !facts.folder && ::access(native.c_str(), X_OK) == 0;
        facts.readOnly = ::access(native.c_str(), W_OK) != 0;
        // Hidden follows the Unix custom of a leading dot in the last path element.
        facts.hidden = DisplayNameOf(path).starts_with('.');
    }
    // Besides "/", a folder path of two or three characters with a colon second counts as a root:
    // "C:" and "C:\" do, "C:\a" does not.
    facts.root = facts.folder && (native == "/" || (path.size() <= 3 && path.size() >= 2 && path[1] == ':'));
    const std::string name = DisplayNameOf(path);
    const ShellIcon icon = IconOf(name, facts, (uFlags & SHGFI_OPENICON) != 0);
    const bool small = (uFlags & SHGFI_SMALLICON) != 0;
    HIMAGELIST list = tidemark::controls::SystemImageList(small);

    // Without a record of full size the fields are skipped, but the call goes on and still returns
    // its result, so a caller who wants just the image list can pass null.
    if (psfi && cbFileInfo >= sizeof(SHFILEINFOA)) {
        if (uFlags & (SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_ICONLOCATION))
            psfi->iIcon = static_cast<int>(icon);
        // The icon is made for this call and belongs to the caller, who must destroy it; the image
        // list stays shared.
        if (uFlags & SHGFI_ICON)
            psfi->hIcon = ::ImageList_GetIcon(list, static_cast<int>(icon), 0);
        if (uFlags & SHGFI_DISPLAYNAME)
            CopyText(psfi->szDisplayName, sizeof psfi->szDisplayName, name);
        // Comes after the display name because both use szDisplayName: with both flags set, the
        // empty location is what remains.
        if (uFlags & SHGFI_ICONLOCATION)
            psfi->szDisplayName[0] = '\0';  // the icons are the layer's own, in no file
        if (uFlags & SHGFI_TYPENAME)
            CopyText(psfi->szTypeName, sizeof psfi->szTypeName, TypeNameOf(name, icon));
        if (uFlags & SHGFI_ATTRIBUTES) {
            DWORD attributes = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANLINK;
            if (facts.folder)
                attributes |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
            else
                attributes |= SFGAO_STREAM;
            // Tests the chosen icon, not the name, so a folder whose name ends in ".lnk" isn't
            // reported as a link.
            if (icon == ShellIcon::Shortcut || icon == ShellIcon::InternetShortcut)
                attributes |= SFGAO_LINK;
            if (facts.hidden)
                attributes |= SFGAO_HIDDEN;
            if (facts.readOnly)
                attributes |= SFGAO_READONLY;
            psfi->dwAttributes = attributes;
        }
    }
    // The index in iIcon only has meaning in this list, which is the large or the small one
    // according to SHGFI_SMALLICON.
    if (uFlags & SHGFI_SYSICONINDEX)
        return reinterpret_cast<DWORD_PTR>(list);
    return 1;
}
