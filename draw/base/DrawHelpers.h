#pragma once
// Drawing helpers that need no public-data object of their own: image-list
// icons with a focus frame, the program's data tip, bitmap files.

#include "platform/base/WinTypes.h"

class CBitmap;
class CDC;
class CImageList;
class CPalette;

// Draws one image; with style bit 4 first a dotted frame (R, or the 11 x 13
// box left of the point when R is empty) in the inverse background colour.
BOOL DrawImageListIcon(CImageList* images, CDC* dc, int image, int x, int y, UINT style, RECT frame);
// Shows the texts in the program's data tip at the screen point.
void ShowDataTipText(int x, int y, const char* text, const char* second, DWORD flags);
inline void ShowProgramMessageBox(int x, int y, const char* text, const char* second, DWORD flags)
{
    ShowDataTipText(x, y, text, second, flags);
}
BOOL LoadBitmapFromFile(CBitmap* bitmap, const char* file, CPalette* palette);
inline BOOL SetFontByName(CBitmap* bitmap, const char* file, CPalette* palette)
{
    return LoadBitmapFromFile(bitmap, file, palette);
}
