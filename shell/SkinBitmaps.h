#pragma once
// Skin bitmaps: numbered face folders under the program folder hold an
// "images" folder of .bmp files that replace parts of the bars' drawing.
// A missing file leaves the caller's own drawing.

#include "core/FolderTable.h"
#include "platform/base/CString.h"

class CBitmap;
class CDC;

// "<face folder>images\<name>".
CString GetFaceImagePath(const char* name, int face);
// Reads a bitmap file named by a program path (backslashes, any case).
bool LoadSkinBitmap(CBitmap& bitmap, const CString& path);
// Stretches the face's image over the rectangle; 1 when it drew, 0 when
// the file cannot be loaded. The file is read on every call, so a file
// put in place or removed shows at the next paint.
int DrawFaceBitmap(CDC* pDC, int x, int y, int width, int height, const char* name, int face);
