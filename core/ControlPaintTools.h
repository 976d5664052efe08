#pragma once
// Small drawing tools of the owner-drawn controls: a font factory, a
// window's client area saved as a .bmp file through a packed DIB, and a few
// window-system queries.

#include "platform/base/GlobalMemory.h"
#include "platform/gdi/Gdi.h"

// Font style flags of CreateFontEx.
constexpr int FONT_STYLE_BOLD = 2;
constexpr int FONT_STYLE_ITALIC = 4;
constexpr int FONT_STYLE_UNDERLINE = 8;

// A new font (character height `height`), the caller's; an empty face gives
// "宋体" of height 16 with no style. NULL when it cannot be made.
CFont* CreateFontEx(const char* face, int height, int styleFlags);

// A packed 32-bit DIB of the bitmap (40-byte header, then the pixels) in a
// fixed global block; NULL for compression 3 (bit fields) or on failure.
HGLOBAL BitmapToDIB(HBITMAP bitmap, DWORD compression, HPALETTE palette);
// Writes the DIB as a .bmp file; 1 on success, 0 without a DIB or file.
int SaveDIBToFile(const char* fileName, HGLOBAL dib);
// The window's client area as a .bmp file; 1 when the image was made.
int SaveWindowBitmap(const char* fileName, HWND window);

// Deletes the items from the last down to the position; how many there were.
int DeleteMenuItemsFrom(HMENU menu, int position);
// 1 when the screen is 800 pixels wide or less.
int IsSmallScreen();
