/*
 * Hosts the windowless palette in a real window and adds a popup that places itself next to an
 * anchor rectangle. Paint, mouse, key and size messages go to m_palette. Its notifications come
 * back to this window as posted messages, and OnPaletteNotify passes them on to m_notify. The
 * handlers test m_palette, because it does not exist until the window has been created.
 */
#include "controls/FODropColorPaletteWnd.h"

#include "platform/controls/WinControls.h"
#include "platform/gdi/DC.h"
#include "platform/window/SystemParameters.h"
#include "platform/window/WinUser.h"

BEGIN_MESSAGE_MAP(CFOPaletteWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MBUTTONDOWN()
    ON_WM_KEYDOWN()
    ON_WM_GETDLGCODE()
    ON_WM_SIZE()
    ON_WM_SYSCOLORCHANGE()
    ON_MESSAGE(WM_FO_COLORCHOSEN, OnPaletteNotify)
    ON_MESSAGE(WM_FO_PALETTECANCEL, OnPaletteNotify)
    ON_MESSAGE(WM_FO_MORECOLORS, OnPaletteNotify)
    ON_MESSAGE(WM_FO_LINESTYLE, OnPaletteNotify)
END_MESSAGE_MAP()

CFOPaletteWnd::CFOPaletteWnd() = default;

CFOPaletteWnd::~CFOPaletteWnd()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

void CFOPaletteWnd::ShowLineStyleRow(BOOL show, BOOL redraw)
{
    if (m_palette)
        m_palette->ShowLineStyleRow(show, redraw);
}

void CFOPaletteWnd::OnPaint()
{
    // Made before the palette test, because its construction validates the update region;
    // otherwise WM_PAINT would keep coming.
    CPaintDC screen(this);
    if (!m_palette)
        return;
    CRect client;
    GetClientRect(&client);
    // Painted off screen and copied in one go, so the palette never flickers.
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height());
    CBitmap* old = memory.SelectObject(&bitmap);
    m_palette->Draw(&memory);
    screen.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap is destroyed before the memory DC, being declared after it, so it must be
    // deselected first.
    memory.SelectObject(old);
}

// Reports the background as erased, since OnPaint covers the whole client area.
BOOL CFOPaletteWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CFOPaletteWnd::OnLButtonDown(UINT flags, CPoint point)
{
    // With the capture, moves and the release arrive even outside the window; OnMouseMove also
    // takes it as the sign that the button is down.
    SetCapture();
    SetFocus();
    if (m_palette)
        m_palette->OnMouseTrack(flags, point.x, point.y);
}

void CFOPaletteWnd::OnMouseMove(UINT flags, CPoint point)
{
    if (::GetCapture() == m_hWnd && m_palette)
        m_palette->OnMouseTrack(flags, point.x, point.y);
}

void CFOPaletteWnd::OnLButtonUp(UINT flags, CPoint point)
{
    ::ReleaseCapture();
    // The capture is already released here, as OnButtonUp may hide the popup.
    if (m_palette)
        m_palette->OnButtonUp(flags, point.x, point.y);
}

void CFOPaletteWnd::OnLButtonDblClk(UINT, CPoint) { SetFocus(); }
void CFOPaletteWnd::OnMButtonDown(UINT, CPoint) { SetFocus(); }

void CFOPaletteWnd::OnKeyDown(UINT key, UINT, UINT)
{
    if (m_palette)
        m_palette->OnKeyDown(key);
}

// Inside a dialog, arrows and Tab would otherwise move the focus instead of reaching OnKeyDown.
UINT CFOPaletteWnd::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS; }

void CFOPaletteWnd::OnSize(UINT, int, int)
{
    if (!m_palette)
        return;
    CRect client;
    GetClientRect(&client);
    m_palette->SetControlRect(client);
    m_palette->OnSizeChanged();
}

void CFOPaletteWnd::OnSysColorChange()
{
    // The colours are shared, so one refresh serves all palettes, but only this window is
    // repainted here.
    FOSystemColors::Get().Refresh();
    Invalidate();
}

LRESULT CFOPaletteWnd::OnPaletteNotify(WPARAM wParam, LPARAM lParam)
{
    // One handler serves four messages, so the number is taken from the message being handled and
    // forwarded unchanged.
    const UINT message = static_cast<UINT>(GetCurrentMessage()->message);
    if (m_notify && m_notify->GetSafeHwnd())
        m_notify->PostMessage(message, wParam, lParam);
    return 0;
}

// --- the popup ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFODropColorPaletteWnd, CFOPaletteWnd)
    ON_WM_ACTIVATE()
END_MESSAGE_MAP()

BOOL CFODropColorPaletteWnd::Create(DWORD style, const CRect& anchor, CWnd* notify, COLORREF color, int clientWidth,
                                    int clientHeight, int)
{
    // Turns the wanted client size into the outer window size, which the placement below needs.
    RECT frame{0, 0, clientWidth, clientHeight};
    ::AdjustWindowRectEx(&frame, style | WS_POPUP, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int x = 0;
    // Below the anchor, left edges align, or right edges if there is no room. With an anchor from
    // 900 to 980, a width of 164 and a work area ending at 1024, x becomes 980 - 164 = 816. Beside
    // the anchor it would flip to its left, at 900 - 164 = 736.
    if (style & kBelowAnchor) {
        x = anchor.left;
        if (x + width >= work.right)
            x = anchor.right - width;
    } else {
        x = anchor.right;
        if (x + width >= work.right)
            x = anchor.left - width;
    }
    int y = anchor.bottom;
    if (y + height >= work.bottom)
        y = anchor.top - height;
    const LPCSTR windowClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW));
    // The placement bit is no window style of its own.
    if (!CreateEx(0, windowClass, "CFODropColorPaletteWnd", style & ~kBelowAnchor, x, y, width, height,
                  notify ? notify->m_hWnd : nullptr, nullptr))
        return FALSE;
    // The palette needs the finished window for its host and client size, and must exist before
    // UpdateWindow paints. If creation fails, neither member is set.
    m_notify = notify;
    m_palette = std::make_unique<CFODropColorPaletteControl>();
    CRect client;
    GetClientRect(&client);
    m_palette->Create(this, color, client, TRUE);
    UpdateWindow();
    SetFocus();
    return TRUE;
}

void CFODropColorPaletteWnd::OnActivate(UINT state, CWnd*, BOOL)
{
    // Clicking outside the popup chooses the highlighted colour.
    if (state == WA_INACTIVE && m_palette)
        m_palette->ChooseColor(m_palette->GetCurrentColor(), 0);
}
