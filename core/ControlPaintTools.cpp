/*
 * Creates fonts, saves a window's client area as a .bmp file and trims menus. For a save,
 * SaveWindowBitmap copies the window into a bitmap, BitmapToDIB turns that into a header and
 * pixels in one global block, and SaveDIBToFile puts a file header in front and writes the result.
 * The block BitmapToDIB returns belongs to its caller, who must release it with GlobalFree.
 */
#include "core/ControlPaintTools.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/controls/WinMenu.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"

namespace {
constexpr DWORD kBitFields = 3;
constexpr DWORD kFileHeaderBytes = 14;
}

CFont* CreateFontEx(const char* face, int height, int styleFlags)
{
    if (!face || !*face) {
        face = "宋体";
        height = 16;
        styleFlags = 0;
    }
    LOGFONTA font{};
    // A negative height asks GDI for the height of the characters themselves; a positive one would
    // mean the whole cell, including internal leading.
    font.lfHeight = -height;
    font.lfWeight = (styleFlags & FONT_STYLE_BOLD) ? 700 : 400;
    font.lfItalic = (styleFlags & FONT_STYLE_ITALIC) ? 1 : 0;
    font.lfUnderline = (styleFlags & FONT_STYLE_UNDERLINE) ? 1 : 0;
    font.lfCharSet = DEFAULT_CHARSET;
    // The structure starts zeroed and one byte is held back, so a long face name is cut but still
    // terminated.
    std::strncpy(font.lfFaceName, face, sizeof font.lfFaceName - 1);
    auto made = std::make_unique<CFont>();
    if (!made->CreateFontIndirect(&font))
        return nullptr;
    return made.release();
}

HGLOBAL BitmapToDIB(HBITMAP bitmap, DWORD compression, HPALETTE palette)
{
    // Bit fields would need three colour masks behind the header, and the block allocated below
    // has no room for them.
    if (!bitmap || compression == kBitFields)
        return nullptr;
    BITMAP info{};
    if (!GetObjectA(bitmap, sizeof info, &info))
        return nullptr;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = info.bmWidth;
    header.biHeight = info.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = compression;
    // At 32 bits per pixel a row needs no padding: a width of 10 gives (320 + 31) / 32 = 10 units
    // of 4 bytes, or 40 bytes.
    if (header.biSizeImage == 0) {
        // 32-bit aligned rows; a compressed image may take half as much again.
        header.biSizeImage = static_cast<DWORD>(((info.bmWidth * 32 + 31) / 32) * 4 * info.bmHeight);
        if (compression != BI_RGB)
            header.biSizeImage = header.biSizeImage * 3 / 2;
    }
    HGLOBAL dib = GlobalAlloc(GMEM_FIXED, sizeof header + header.biSizeImage);
    if (!dib)
        return nullptr;
    auto* block = static_cast<BYTE*>(GlobalLock(dib));
    std::memcpy(block, &header, sizeof header);
    HDC screen = ::GetDC(nullptr);
    HPALETTE old = ::SelectPalette(screen, palette ? palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    ::RealizePalette(screen);
    const int lines = ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), block + sizeof header,
                                  reinterpret_cast<LPBITMAPINFO>(block), DIB_RGB_COLORS);
    ::SelectPalette(screen, old, FALSE);
    ::ReleaseDC(nullptr, screen);
    GlobalUnlock(dib);
    // GetDIBits returns the number of rows it copied, so 0 means failure and the block must be
    // freed here.
    if (lines == 0) {
        GlobalFree(dib);
        return nullptr;
    }
    return dib;
}

int SaveDIBToFile(const char* fileName, HGLOBAL dib)
{
    if (!dib || !fileName)
        return 0;
    const auto* block = static_cast<const BYTE*>(GlobalLock(dib));
    BITMAPINFOHEADER header{};
    std::memcpy(&header, block, sizeof header);
    // Images of up to 8 bits carry a colour table of 4-byte entries before the pixels. An 8-bit
    // image starts at 14 + 40 + 1024 = 1078, a 32-bit one at 54.
    const DWORD colours = header.biBitCount <= 8 ? (1u << header.biBitCount) : 0;
    const DWORD size = static_cast<DWORD>(GlobalSize(dib));
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = 0x4D42;  // "BM"
    fileHeader.bfSize = kFileHeaderBytes + size;
    fileHeader.bfOffBits = kFileHeaderBytes + header.biSize + colours * 4;
    // The string serves as a plain byte buffer, so both headers and the pixels go out in a single
    // call.
    std::string bytes(reinterpret_cast<const char*>(&fileHeader), sizeof fileHeader);
    bytes.append(reinterpret_cast<const char*>(block), size);
    const int result = ReplaceFileContent(fileName, bytes.data(), bytes.size()) ? 1 : 0;
    GlobalUnlock(dib);
    return result;
}

int SaveWindowBitmap(const char* fileName, HWND window)
{
    RECT client{};
    if (!::GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0)
        return 0;
    HDC source = ::GetDC(window);
    HDC memory = ::CreateCompatibleDC(source);
    HBITMAP bitmap = ::CreateCompatibleBitmap(source, client.right, client.bottom);
    // The bitmap is selected only for the copy. It must be out of the memory DC before BitmapToDIB
    // runs, because GetDIBits requires a bitmap that no DC has selected.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::ReleaseDC(window, source);
    HGLOBAL dib = BitmapToDIB(bitmap, BI_RGB, nullptr);
    ::DeleteObject(bitmap);
    if (!dib)
        return 0;
    SaveDIBToFile(fileName, dib);
    GlobalFree(dib);
    return 1;
}

int DeleteMenuItemsFrom(HMENU menu, int position)
{
    if (!menu)
        return 0;
    int deleted = 0;
    // Going from the end keeps the positions still to be deleted from shifting. With 5 items and
    // position 3, items 4 and 3 go and the result is 2; a negative position empties the menu.
    for (int i = ::GetMenuItemCount(menu) - 1; i >= position && i >= 0; --i, ++deleted)
        ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    return deleted;
}

int IsSmallScreen() { return ::GetSystemMetrics(SM_CXSCREEN) <= 800 ? 1 : 0; }
