#pragma once
// Painting a control whose parent may draw it (NM_CUSTOMDRAW): the list and
// tree views ask alike before their items and after them.

#include "platform/controls/CommCtrl.h"
#include "platform/controls/detail/ControlWindow.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::controls::detail {

// Fills the client area with `back`, asks the parent before painting, paints
// the items through `items(mode)` clipped to `content` unless the parent
// skips them, and tells the parent afterwards when it asked to be told.
// CustomDraw is the control's record (NMLVCUSTOMDRAW, NMTVCUSTOMDRAW).
template <class CustomDraw, class Items>
void PaintCustomDrawn(const ControlWindow& control, HDC hdc, COLORREF back, const RECT& content, Items items)
{
    const RECT client = control.Client();
    HBRUSH brush = ::CreateSolidBrush(back);
    ::FillRect(hdc, &client, brush);
    ::DeleteObject(brush);
    CustomDraw pre{};
    pre.nmcd.dwDrawStage = CDDS_PREPAINT;
    pre.nmcd.hdc = hdc;
    pre.nmcd.rc = client;
    const LRESULT mode = control.Notify(pre.nmcd.hdr, NM_CUSTOMDRAW);
    if (mode & CDRF_SKIPDEFAULT)
        return;
    const int saved = ::SaveDC(hdc);
    ::IntersectClipRect(hdc, content.left, content.top, content.right, content.bottom);
    items(mode);
    ::RestoreDC(hdc, saved);
    if (mode & CDRF_NOTIFYPOSTPAINT) {
        CustomDraw post = pre;
        post.nmcd.dwDrawStage = CDDS_POSTPAINT;
        control.Notify(post.nmcd.hdr, NM_CUSTOMDRAW);
    }
}

// WM_SETFOCUS and WM_KILLFOCUS of a view: repainted (the selection shows
// the focus) and the parent told with NM_SETFOCUS or NM_KILLFOCUS.
inline void FocusChanged(const ControlWindow& control, UINT code)
{
    control.Redraw();
    NMHDR header{};
    control.Notify(header, code);
}

}  // namespace tidemark::controls::detail
