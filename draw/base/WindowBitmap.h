#pragma once
// Saving a window's client area as a bitmap file, the export of a page
// element in picture form.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CWnd;

// Writes the client area of the window to path as a BMP file; FALSE when
// there is no window or the file cannot be written.
BOOL SaveWindowBitmap(CWnd* window, const CString& path);
