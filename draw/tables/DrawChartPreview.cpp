/*
 * Keeps an off-screen bitmap and shows it over a chart. CreateBitmap has to run first, then the
 * pane renders into the bitmap obtained from GetBitmap, and Redraw either draws at once or asks
 * the view to repaint. Draw stretches the bitmap into place and adds the frame edges chosen by
 * style bits.
 */
#include "draw/tables/DrawChartPreview.h"

#include "draw/base/QKView.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"

CDrawChartPreview::CDrawChartPreview(const RECT* rect) : CQKDrawObj(rect)
{
    // Starts hidden, so Draw does nothing until the object is made visible. The style value
    // contains all four edge bits, 0x100 to 0x800, tested there.
    m_byVisible = 0;
    AddStyle(0xF42);
}

CDrawChartPreview::~CDrawChartPreview() = default;

int CDrawChartPreview::CreateBitmap(CQKView*, int flags)
{
    m_nPreviewFlags |= flags;
    // The screen's DC gives the bitmap the screen's colour format; a fresh memory DC would yield a
    // monochrome one.
    HDC screen = ::GetDC(nullptr);
    // Replaces the former bitmap, so a pointer taken earlier from GetBitmap is no longer valid.
    m_bitmap = std::make_unique<CBitmap>();
    m_bitmap->CreateCompatibleBitmap(CDC::FromHandle(screen), m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    ::ReleaseDC(nullptr, screen);
    return 1;
}

void CDrawChartPreview::Redraw(CQKView* view, CDC* dc)
{
    if (!view)
        return;
    if (dc)
        Draw(dc, &m_oldRect);
    else
        view->InvalidateObject(nullptr);
}

void CDrawChartPreview::Draw(CDC* dc, const RECT*)
{
    if (!dc || !IsVisible() || !m_bitmap || !m_bitmap->GetSafeHandle())
        return;
    int oldMode = dc->SetBkMode(TRANSPARENT);
    CDC memory;
    memory.CreateCompatibleDC(dc);
    // A bitmap can be selected into only one DC at a time, so whoever rendered into it must have
    // deselected it by now.
    CBitmap* old = memory.SelectObject(m_bitmap.get());
    BITMAP info{};
    // The source size comes from the bitmap itself, because the rectangle may have changed since
    // it was created.
    m_bitmap->GetBitmap(&info);
    const RECT& r = m_rect;
    dc->StretchBlt(r.left, r.top, r.right - r.left + 4, r.bottom - r.top + 4, &memory, 0, 0, info.bmWidth,
                   info.bmHeight, SRCCOPY);
    memory.SelectObject(old);
    if (TestStyle(0xF00)) {
        CPen white(PS_SOLID, 1, RGB(255, 255, 255));
        CPen* oldPen = dc->SelectObject(&white);
        if (TestStyle(0x100)) {
            dc->MoveTo(r.left, r.top);
            dc->LineTo(r.left, r.bottom + 2);
        }
        if (TestStyle(0x200)) {
            dc->MoveTo(r.right + 1, r.top);
            dc->LineTo(r.right + 1, r.bottom + 2);
        }
        if (TestStyle(0x400)) {
            dc->MoveTo(r.left, r.top);
            // LineTo omits its end point, so this line stops at right + 1, the column of the right
            // edge.
            dc->LineTo(r.right + 2, r.top);
        }
        if (TestStyle(0x800)) {
            dc->MoveTo(r.left - 1, r.bottom + 2);
            dc->LineTo(r.right + 3, r.bottom + 2);
        }
        // The white pen is destroyed at the end of this block and must be out of the DC by then.
        dc->SelectObject(oldPen);
    }
    dc->SetBkMode(oldMode);
}
