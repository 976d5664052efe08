/*
 * Copies a window's client area into a memory bitmap and writes that as a 24-bit BMP file; an
 * empty client area fails before any drawing object is made.
 */
#include "draw/base/WindowBitmap.h"

#include "platform/gdi/BmpCodec.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/Wnd.h"

BOOL SaveWindowBitmap(CWnd* window, const CString& path)
{
    if (!window || !window->GetSafeHwnd() || path.IsEmpty())
        return FALSE;
    CRect client;
    window->GetClientRect(&client);
    if (client.Width() <= 0 || client.Height() <= 0)
        return FALSE;
    CClientDC source(window);
    CDC memory;
    CBitmap bitmap;
    if (!memory.CreateCompatibleDC(&source) || !bitmap.CreateCompatibleBitmap(&source, client.Width(), client.Height()))
        return FALSE;
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.BitBlt(0, 0, client.Width(), client.Height(), &source, 0, 0, SRCCOPY);
    // The bitmap is taken out of the DC first, since GDI wants it unselected when its bits are
    // read.
    memory.SelectObject(old);
    return tidemark::gdi::WriteBmpFile(path, static_cast<HBITMAP>(bitmap.GetSafeHandle()), 24) ? TRUE : FALSE;
}
