// The non-client area (borders, edges, caption and its buttons, the space of
// scroll bars) and the default processing of the display's messages: frame
// size, hit testing, frame painting, background erasing, cursors, mouse
// activation, the caption's buttons and system commands, fonts and icons.

#include <algorithm>
#include <cstdio>

#include "platform/base/Geometry.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include <QWidget>

#include "platform/window/detail/DisplayPeer.h"

using namespace tidemark::window;
using namespace tidemark::window::detail;

namespace tidemark::window::detail {

// Sizes, hit-tests and paints the frame around a client area, and gives the default answers to the
// display's messages. The border and caption sizes derived here from the styles feed client
// calculation, caption layout, hit testing and painting, which keeps them in agreement. Facts
// copies a window's state under the table lock, so the work that follows runs without it. DefProc
// is the entry: it answers a message or declines it. A press on a caption button is stored in the
// window's peer and becomes a WM_SYSCOMMAND when the button is released over the same spot.
FrameMetrics FrameOf(DWORD style, DWORD exStyle)
{
    FrameMetrics f;
    // One of the three border kinds applies, the thickest style first; the client and static edges
    // are then added on top.
    int border = 0;
    if (style & WS_THICKFRAME)
        border = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        border = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        border = GetSystemMetrics(SM_CXBORDER);
    if (exStyle & WS_EX_CLIENTEDGE)
        border += GetSystemMetrics(SM_CXEDGE);
    if (exStyle & WS_EX_STATICEDGE)
        border += GetSystemMetrics(SM_CXBORDER);
    f.left = f.top = f.right = f.bottom = border;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set. A plain
    // non-zero test would give a caption to a window that merely has a border.
    if ((style & WS_CAPTION) == WS_CAPTION)
        f.caption = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    f.vscroll = style & WS_VSCROLL;
    f.hscroll = style & WS_HSCROLL;
    return f;
}

// Works in whatever coordinates the window rectangle uses. With a border of 4 and a caption of 19,
// a window (0, 0, 200, 100) has the client area (4, 23, 196, 96); a vertical bar 16 wide moves the
// right side to 180.
RECT ClientFromWindow(const RECT& window, DWORD style, DWORD exStyle)
{
    const FrameMetrics f = FrameOf(style, exStyle);
    RECT r{window.left + f.left, window.top + f.top + f.caption, window.right - f.right, window.bottom - f.bottom};
    if (style & WS_MINIMIZE)
        r.bottom = r.top;  // a minimised window shows its caption only
    // A bar gets space just when the remaining area can hold it, so a very small window keeps its
    // client area instead.
    if (f.vscroll && r.right - r.left >= GetSystemMetrics(SM_CXVSCROLL))
        r.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (f.hscroll && r.bottom - r.top >= GetSystemMetrics(SM_CYHSCROLL))
        r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // A window smaller than its own frame would yield a negative size; it ends up as an empty
    // client area.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

}  // namespace tidemark::window::detail

namespace {

// A copy of what the frame code needs, usable after the lock is released. The handles in it are
// borrowed. When valid is false the other fields hold their defaults and mean nothing.
struct WindowFacts {
    bool valid = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT window{};  // window coordinates: (0, 0, width, height)
    RECT client{};  // window coordinates
    QPoint screenOrigin;
    bool active = false;
    // The hit code of the caption button being held down, or 0 for none.
    int pressed = 0;
    HWND parent = nullptr;
    bool topLevel = true;
    HBRUSH background = nullptr;
    HCURSOR classCursor = nullptr;
    HICON icon = nullptr;
};

WindowFacts Facts(HWND hWnd)
{
    WindowFacts f;
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    if (!record)
        return f;
    f.valid = true;
    f.style = record->style;
    f.exStyle = record->exStyle;
    // Moved to a zero origin, so right and bottom double as width and height for the layout code.
    f.window = RECT{0, 0, record->rect.right - record->rect.left, record->rect.bottom - record->rect.top};
    f.client = record->client;
    f.screenOrigin = record->messageOnly ? QPoint(record->rect.left, record->rect.top) : WindowOriginOnScreenLocked(*record);
    f.topLevel = IsTopLevelLocked(*record);
    // Null for a top-level window even if its record names a parent, so messages are not forwarded
    // past the top.
    f.parent = f.topLevel ? nullptr : record->parent;
    if (record->wndClass) {
        f.background = record->wndClass->background;
        f.classCursor = record->wndClass->cursor;
    }
    // A window without a peer counts as inactive with nothing pressed, and its icon can come from
    // the class alone.
    if (DisplayPeer* peer = PeerLocked(*record)) {
        f.active = peer->ncActive;
        f.pressed = peer->pressedHit;
        f.icon = peer->iconSmall ? peer->iconSmall : peer->iconBig;
    }
    // The icon is chosen in the order small, big, class small, class icon. A window's own icon
    // therefore wins over the class even when it has just the big one.
    if (!f.icon && record->wndClass)
        f.icon = record->wndClass->smallIcon ? record->wndClass->smallIcon : record->wndClass->icon;
    return f;
}

// The caption's parts in window coordinates.
struct CaptionLayout {
    // The rectangles of parts without their flag stay empty. A window without a caption leaves the
    // whole layout at its defaults.
    RECT bar{};
    RECT icon{};
    RECT close{};
    RECT max{};
    RECT min{};
    RECT help{};
    bool hasIcon = false;
    bool hasClose = false;
    bool hasMinMax = false;
    bool hasHelp = false;
    RECT text{};
};

// Used by both HitTest and PaintFrame, so a button reacts exactly where it is drawn.
CaptionLayout LayoutCaption(const WindowFacts& w)
{
    CaptionLayout c;
    const FrameMetrics f = FrameOf(w.style, w.exStyle);
    if (!f.caption)
        return c;
    const int width = w.window.right;
    // The bar ends one row above the caption's full height. PaintFrame fills that last row as a
    // separating line, and HitTest still counts it as caption.
    c.bar = RECT{f.left, f.top, width - f.right, f.top + f.caption - 1};
    const int h = c.bar.bottom - c.bar.top;
    const int buttonH = std::max(4, h - 4);
    const int buttonW = buttonH + 2;
    // Buttons are placed from right to left. In a window 200 wide with a border of 4 and a caption
    // of 19, the bar is 18 high and a button 16 by 14: close spans 178 to 194 and, after a gap of
    // 2, maximise 160 to 176 and minimise 144 to 160.
    int right = c.bar.right - 2;
    const int top = c.bar.top + 2;
    auto place = [&](RECT& r) {
        r = RECT{right - buttonW, top, right, top + buttonH};
        right -= buttonW;
    };
    if (w.style & WS_SYSMENU) {
        c.hasClose = true;
        place(c.close);
        right -= 2;
        // Either style brings both buttons, and PaintFrame draws the one without its style as
        // inactive. The help button appears just when neither style is set.
        if (w.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
            c.hasMinMax = true;
            place(c.max);
            place(c.min);
        } else if (w.exStyle & WS_EX_CONTEXTHELP) {
            c.hasHelp = true;
            place(c.help);
        }
        if (!(w.exStyle & WS_EX_TOOLWINDOW) && !(w.exStyle & WS_EX_DLGMODALFRAME) && w.icon) {
            c.hasIcon = true;
            c.icon = RECT{c.bar.left + 2, c.bar.top + (h - 16) / 2, c.bar.left + 18, c.bar.top + (h - 16) / 2 + 16};
        }
    }
    c.text = RECT{c.hasIcon ? c.icon.right + 2 : c.bar.left + 2, c.bar.top, right - 2, c.bar.bottom};
    return c;
}

// Right and bottom are outside, so a pixel between two adjoining rectangles belongs to one of
// them.
bool In(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Takes screen coordinates and turns them into window coordinates. The order of the tests decides
// where areas meet: the client area comes first, then the sizing border, the caption and the
// scroll bars.
LRESULT HitTest(HWND hWnd, LPARAM lParam)
{
    const WindowFacts w = Facts(hWnd);
    if (!w.valid)
        return HTNOWHERE;
    const int x = GET_X_LPARAM(lParam) - w.screenOrigin.x();
    const int y = GET_Y_LPARAM(lParam) - w.screenOrigin.y();
    if (!In(w.window, x, y))
        return HTNOWHERE;
    if (w.style & WS_MINIMIZE)
        return HTCAPTION;
    if (In(w.client, x, y))
        return HTCLIENT;
    const FrameMetrics f = FrameOf(w.style, w.exStyle);
    const int width = w.window.right;
    const int height = w.window.bottom;
    // A maximised window cannot be sized, so its border falls through to the later tests.
    if ((w.style & WS_THICKFRAME) && !(w.style & WS_MAXIMIZE)) {
        const int b = GetSystemMetrics(SM_CXFRAME);
        // Corners reach along the edges beyond the border's width, which makes them easier to
        // grab. With a border of 4 and a caption of 19 the reach is 23: the point (10, 2) is top
        // left, (100, 2) plain top.
        const int corner = GetSystemMetrics(SM_CYCAPTION) + b;
        const bool left = x < b, right = x >= width - b, top = y < b, bottom = y >= height - b;
        if (top || bottom || left || right) {
            const bool nearLeft = x < corner, nearRight = x >= width - corner;
            const bool nearTop = y < corner, nearBottom = y >= height - corner;
            if ((top && nearLeft) || (left && nearTop))
                return HTTOPLEFT;
            if ((top && nearRight) || (right && nearTop))
                return HTTOPRIGHT;
            if ((bottom && nearLeft) || (left && nearBottom))
                return HTBOTTOMLEFT;
            if ((bottom && nearRight) || (right && nearBottom))
                return HTBOTTOMRIGHT;
            return top ? HTTOP : bottom ? HTBOTTOM : left ? HTLEFT : HTRIGHT;
        }
    }
    const CaptionLayout c = LayoutCaption(w);
    // The separating row directly below the bar is tested as if it were the bar's last row, so it
    // drags the window like the rest of the caption.
    if (f.caption && In(c.bar, x, y + (y == c.bar.bottom ? -1 : 0))) {
        if (c.hasClose && In(c.close, x, y))
            return HTCLOSE;
        if (c.hasMinMax && In(c.max, x, y))
            return HTMAXBUTTON;
        if (c.hasMinMax && In(c.min, x, y))
            return HTMINBUTTON;
        if (c.hasHelp && In(c.help, x, y))
            return HTHELP;
        // Takes in the strip left of the icon and the gap of 2 to its right, so the system menu
        // area is wider than the drawn icon.
        if (c.hasIcon && x < c.icon.right + 2)
            return HTSYSMENU;
        return HTCAPTION;
    }
    if (f.vscroll && x >= w.client.right && x < w.client.right + GetSystemMetrics(SM_CXVSCROLL) && y >= w.client.top &&
        y < w.client.bottom)
        return HTVSCROLL;
    if (f.hscroll && y >= w.client.bottom && y < w.client.bottom + GetSystemMetrics(SM_CYHSCROLL) &&
        x >= w.client.left && x < w.client.right)
        return HTHSCROLL;
    // The square where both scroll bars end is a grip for sizable windows and dead space for
    // others.
    if (f.vscroll && f.hscroll && x >= w.client.right && y >= w.client.bottom)
        return (w.style & WS_THICKFRAME) ? HTGROWBOX : HTNOWHERE;
    return HTBORDER;
}

HFONT CaptionFont()
{
    // Created on first use and shared by the captions from then on, so callers must not delete it.
    // The negative height asks for a character height of 12 rather than a cell height.
    static HFONT font = [] {
        LOGFONTA log{};
        log.lfHeight = -12;
        log.lfWeight = FW_BOLD;
        log.lfCharSet = GB2312_CHARSET;
        std::snprintf(log.lfFaceName, sizeof log.lfFaceName, "%s", "宋体");
        return ::CreateFontIndirectA(&log);
    }();
    return font;
}

void PaintFrame(HWND hWnd, WPARAM regionParam)
{
    const WindowFacts w = Facts(hWnd);
    if (!w.valid)
        return;
    const FrameMetrics f = FrameOf(w.style, w.exStyle);
    const bool anything = f.left || f.caption || f.vscroll || f.hscroll;
    if (!anything)
        return;
    // The values 0 and 1 carry no region and mean the whole frame; SetPressed and WM_NCACTIVATE
    // send 1. A larger value is a region handle that limits the painting.
    HRGN clip = regionParam > 1 ? reinterpret_cast<HRGN>(regionParam) : nullptr;
    HDC dc = clip ? ::GetDCEx(hWnd, clip, DCX_WINDOW | DCX_INTERSECTRGN) : ::GetWindowDC(hWnd);
    if (!dc)
        return;
    // The saved state is restored before the DC is released, which drops the clipping again. The
    // client area is excluded because the fills below cover the whole window rectangle and would
    // wipe its contents.
    const int saved = ::SaveDC(dc);
    ::ExcludeClipRect(dc, w.client.left, w.client.top, w.client.right, w.client.bottom);
    RECT r = w.window;
    // Takes back the edges that FrameOf added, leaving the outer border alone. A total of 6 with a
    // client edge of 2 gives 4, the part drawn here; the sunken edge is drawn further down, around
    // the client area.
    const int frameBorder = f.left - ((w.exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0) -
                            ((w.exStyle & WS_EX_STATICEDGE) ? 1 : 0);
    const bool thickOrDialog = (w.style & WS_THICKFRAME) || (w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME);
    if (thickOrDialog && frameBorder > 0) {
        ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_3DFACE));
        RECT edge = r;
        ::DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    } else if ((w.style & WS_BORDER) && frameBorder > 0) {
        ::FrameRect(dc, &r, ::GetSysColorBrush(COLOR_WINDOWFRAME));
    }
    ::InflateRect(&r, -frameBorder, -frameBorder);

    const CaptionLayout c = LayoutCaption(w);
    if (f.caption) {
        RECT bar = c.bar;
        const COLORREF from = ::GetSysColor(w.active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        const COLORREF to = ::GetSysColor(w.active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
        // GradientFill wants 16 bits per channel, so the 8-bit values move to the upper byte: 0x80
        // becomes 0x8000.
        TRIVERTEX v[2] = {{bar.left, bar.top, static_cast<COLOR16>(GetRValue(from) << 8),
                           static_cast<COLOR16>(GetGValue(from) << 8), static_cast<COLOR16>(GetBValue(from) << 8), 0},
                          {bar.right, bar.bottom, static_cast<COLOR16>(GetRValue(to) << 8),
                           static_cast<COLOR16>(GetGValue(to) << 8), static_cast<COLOR16>(GetBValue(to) << 8), 0}};
        GRADIENT_RECT g{0, 1};
        ::GradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_H);
        // Fills the row that LayoutCaption leaves out of the bar.
        RECT line{bar.left, bar.bottom, bar.right, bar.bottom + 1};
        ::FillRect(dc, &line, ::GetSysColorBrush(COLOR_3DFACE));
        if (c.hasIcon)
            ::DrawIconEx(dc, c.icon.left, c.icon.top, w.icon, 16, 16, 0, nullptr, DI_NORMAL);
        char text[256] = {};
        ::GetWindowTextA(hWnd, text, sizeof text);
        // The old font is selected back after the text, since the shared caption font must not
        // stay selected in a DC that is released.
        HGDIOBJ oldFont = ::SelectObject(dc, CaptionFont());
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(w.active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        RECT textRect = c.text;
        ::DrawTextA(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        ::SelectObject(dc, oldFont);
        // Each button passes its hit code, which is compared with the stored press; SetPressed
        // therefore needs nothing but a repaint to make a button look pushed or released.
        auto button = [&](RECT rect, UINT kind, bool enabled, int hit) {
            ::DrawFrameControl(dc, &rect, DFC_CAPTION,
                               kind | (enabled ? 0u : DFCS_INACTIVE) | (w.pressed == hit ? DFCS_PUSHED : 0u));
        };
        if (c.hasClose)
            button(c.close, DFCS_CAPTIONCLOSE, true, HTCLOSE);
        if (c.hasMinMax) {
            button(c.max, (w.style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX, w.style & WS_MAXIMIZEBOX,
                   HTMAXBUTTON);
            button(c.min, (w.style & WS_MINIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN, w.style & WS_MINIMIZEBOX,
                   HTMINBUTTON);
        }
        if (c.hasHelp)
            button(c.help, DFCS_CAPTIONHELP, true, HTHELP);
    }

    // The client area plus its scroll bars. The sunken edge goes around both, not between them,
    // matching the order in which ClientFromWindow takes the space away.
    RECT inner{w.client.left, w.client.top, w.client.right, w.client.bottom};
    if (f.vscroll)
        inner.right += GetSystemMetrics(SM_CXVSCROLL);
    if (f.hscroll)
        inner.bottom += GetSystemMetrics(SM_CYHSCROLL);
    if (w.exStyle & WS_EX_CLIENTEDGE) {
        RECT edge = inner;
        ::InflateRect(&edge, GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
        if (w.exStyle & WS_EX_STATICEDGE)
            ::InflateRect(&edge, 0, 0);
        ::DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    } else if (w.exStyle & WS_EX_STATICEDGE) {
        RECT edge = inner;
        ::InflateRect(&edge, 1, 1);
        ::DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    }
    // Scroll bars: arrows, track and the thumb of the window's scroll state.
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    const int cy = GetSystemMetrics(SM_CYHSCROLL);
    if (f.vscroll)
        PaintFrameScrollBar(hWnd, dc, SB_VERT, RECT{w.client.right, w.client.top, w.client.right + cx, w.client.bottom});
    if (f.hscroll)
        PaintFrameScrollBar(hWnd, dc, SB_HORZ, RECT{w.client.left, w.client.bottom, w.client.right, w.client.bottom + cy});
    // Both bars stop at the client area's corner, so the square between them has to be filled
    // separately. HitTest reports the same spot as the grip.
    if (f.vscroll && f.hscroll) {
        RECT box{w.client.right, w.client.bottom, w.client.right + cx, w.client.bottom + cy};
        ::FillRect(dc, &box, ::GetSysColorBrush(COLOR_3DFACE));
    }
    ::RestoreDC(dc, saved);
    ::ReleaseDC(hWnd, dc);
}

// Returns 0 when the class has no brush, which tells the sender that the background is still to be
// erased. The rectangle starts at (0, 0) because the DC is in client coordinates, unlike the
// facts.
LRESULT EraseBackground(HWND hWnd, HDC dc)
{
    const WindowFacts w = Facts(hWnd);
    if (!w.valid || !w.background || !dc)
        return 0;
    RECT client{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
    ::FillRect(dc, &client, w.background);
    return 1;
}

LRESULT SetCursorDefault(HWND hWnd, WPARAM wParam, LPARAM lParam)
{
    const WindowFacts w = Facts(hWnd);
    // The parent is asked first and may settle the cursor by answering non-zero. As its own
    // default does the same, the question climbs to the top-level window before a cursor is chosen
    // on the way back.
    if (!w.topLevel && w.parent && SendMessageA(w.parent, WM_SETCURSOR, wParam, lParam))
        return TRUE;
    // The hit code is read as signed because HTERROR is negative and would not match its case as
    // an unsigned word.
    const int hit = static_cast<short>(LOWORD(lParam));
    switch (hit) {
    case HTCLIENT: {
        // The class cursor of the window the mouse is over.
        const WindowFacts over = reinterpret_cast<HWND>(wParam) == hWnd ? w : Facts(reinterpret_cast<HWND>(wParam));
        if (over.classCursor) {
            ::SetCursor(over.classCursor);
            return TRUE;
        }
        return FALSE;
    }
    case HTLEFT:
    case HTRIGHT:
        ::SetCursor(::LoadCursorA(nullptr, IDC_SIZEWE));
        return TRUE;
    case HTTOP:
    case HTBOTTOM:
        ::SetCursor(::LoadCursorA(nullptr, IDC_SIZENS));
        return TRUE;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        ::SetCursor(::LoadCursorA(nullptr, IDC_SIZENWSE));
        return TRUE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        ::SetCursor(::LoadCursorA(nullptr, IDC_SIZENESW));
        return TRUE;
    case HTERROR:
        return FALSE;
    default:
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
    }
}

// Records the held button and repaints if it changed. The paint message goes out after the lock is
// released, because the window's procedure may run any code and the painting takes the table lock
// itself.
void SetPressed(HWND hWnd, int hit)
{
    bool changed = false;
    {
        std::lock_guard lock(TableMutex());
        if (DisplayPeer* peer = PeerLocked(hWnd)) {
            changed = peer->pressedHit != hit;
            peer->pressedHit = hit;
        }
    }
    if (changed && IsWindowVisible(hWnd))
        SendMessageA(hWnd, WM_NCPAINT, 1, 0);
}

int Pressed(HWND hWnd)
{
    std::lock_guard lock(TableMutex());
    DisplayPeer* peer = PeerLocked(hWnd);
    return peer ? peer->pressedHit : 0;
}

LRESULT SystemCommand(HWND hWnd, WPARAM wParam)
{
    // The low four bits of a system command carry extra detail and are masked off: 0xF012 is
    // treated as 0xF010, SC_MOVE.
    switch (wParam & 0xFFF0u) {
    case SC_CLOSE:
        // Closing is a request here: the window's procedure receives WM_CLOSE and decides whether
        // to go.
        SendMessageA(hWnd, WM_CLOSE, 0, 0);
        break;
    case SC_MINIMIZE:
        ShowWindow(hWnd, SW_MINIMIZE);
        break;
    case SC_MAXIMIZE:
        ShowWindow(hWnd, SW_MAXIMIZE);
        break;
    case SC_RESTORE:
        ShowWindow(hWnd, SW_RESTORE);
        break;
    // Started by command rather than by a press on the frame, so the current cursor position
    // serves as the starting point. Moving acts like a drag of the caption, sizing like one of the
    // bottom right corner.
    case SC_MOVE:
    case SC_SIZE: {
        POINT pt{};
        ::GetCursorPos(&pt);
        StartMoveSize(hWnd, (wParam & 0xFFF0u) == SC_MOVE ? HTCAPTION : HTBOTTOMRIGHT, QPoint(pt.x, pt.y));
        break;
    }
    default:
        break;
    }
    return 0;
}

}  // namespace

namespace tidemark::window::detail::display {

// Returns true when the message was dealt with, with the answer in result, which is preset to 0 so
// that cases without an answer can just return. False leaves the message to the caller.
bool DefProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    switch (message) {
    case WM_NCCALCSIZE: {
        const WindowFacts w = Facts(hWnd);
        // A non-zero wParam means that lParam points to a structure whose first rectangle is the
        // window; otherwise it points to the rectangle itself. Either way the window rectangle is
        // overwritten with the client rectangle.
        RECT* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        if (rect && w.valid)
            *rect = ClientFromWindow(*rect, w.style, w.exStyle);
        return true;
    }
    case WM_NCHITTEST:
        *result = HitTest(hWnd, lParam);
        return true;
    case WM_NCPAINT:
        PaintFrame(hWnd, wParam);
        return true;
    case WM_NCACTIVATE: {
        bool repaint = false;
        {
            std::lock_guard lock(TableMutex());
            if (DisplayPeer* peer = PeerLocked(hWnd)) {
                // Compared before it is overwritten, so the caption is repainted just when its
                // active look changes.
                repaint = peer->ncActive != (wParam != 0);
                peer->ncActive = wParam != 0;
            }
        }
        if (repaint && IsWindowVisible(hWnd))
            SendMessageA(hWnd, WM_NCPAINT, 1, 0);
        *result = TRUE;
        return true;
    }
    case WM_ERASEBKGND:
        *result = EraseBackground(hWnd, reinterpret_cast<HDC>(wParam));
        return true;
    case WM_PAINT: {
        // Beginning and ending the paint marks the window as up to date. Without this the update
        // region would remain and WM_PAINT would keep coming back.
        PAINTSTRUCT ps;
        ::BeginPaint(hWnd, &ps);
        ::EndPaint(hWnd, &ps);
        return true;
    }
    case WM_SETCURSOR:
        *result = SetCursorDefault(hWnd, wParam, lParam);
        return true;
    case WM_MOUSEACTIVATE: {
        const WindowFacts w = Facts(hWnd);
        // A child lets its parent answer first, and a non-zero answer is final. The window's own
        // choice applies when there is no parent or it had no opinion.
        if (!w.topLevel && w.parent)
            if (LRESULT parent = SendMessageA(w.parent, WM_MOUSEACTIVATE, wParam, lParam))
                *result = parent;
        if (!*result)
            *result = w.topLevel && RefusesActivation(hWnd) ? MA_NOACTIVATE : MA_ACTIVATE;
        return true;
    }
    case WM_ACTIVATE:
        // The high word is set for a minimised window, which has no visible contents to type into
        // and so does not get the focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            ::SetFocus(hWnd);
        return true;
    case WM_CANCELMODE:
        if (::GetCapture() == hWnd)
            ::ReleaseCapture();
        return true;
    case WM_WINDOWPOSCHANGING:
        ApplyTrackLimits(hWnd, reinterpret_cast<WINDOWPOS*>(lParam));
        return true;
    case WM_WINDOWPOSCHANGED: {
        // WM_MOVE and WM_SIZE are sent from here, so a procedure that handles this message without
        // passing it on does not receive them.
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos)
            return true;
        RECT client{};
        ::GetClientRect(hWnd, &client);
        if (!(pos->flags & SWP_NOCLIENTMOVE)) {
            POINT origin{0, 0};
            ::ClientToScreen(hWnd, &origin);
            // A child's position is reported relative to its parent's client area, a top-level
            // window's in screen coordinates.
            if (HWND parent = ::GetAncestor(hWnd, GA_PARENT); parent && parent != ::GetDesktopWindow())
                ::ScreenToClient(parent, &origin);
            SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
        }
        if (!(pos->flags & SWP_NOCLIENTSIZE)) {
            const DWORD style = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE));
            // Minimised is tested first, because a window can carry both styles and is then shown
            // minimised.
            const WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
            SendMessageA(hWnd, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
        }
        return true;
    }
    case WM_GETMINMAXINFO:
    case WM_SHOWWINDOW:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_CAPTURECHANGED:
    case WM_CHILDACTIVATE:
        return true;
    case WM_NCLBUTTONDOWN: {
        const int hit = static_cast<int>(wParam);
        const DWORD style = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE));
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // A maximised window can be neither dragged nor sized by its frame. The comparison below
        // relies on the hit codes from HTLEFT to HTBOTTOMRIGHT being consecutive; they cover the
        // four edges and four corners.
        if (hit == HTCAPTION && !(style & WS_MAXIMIZE))
            StartMoveSize(hWnd, hit, QPoint(pt.x, pt.y));
        else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT && (style & WS_THICKFRAME) && !(style & WS_MAXIMIZE))
            StartMoveSize(hWnd, hit, QPoint(pt.x, pt.y));
        else if (hit == HTCLOSE || hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTHELP)
            SetPressed(hWnd, hit);
        else if (hit == HTVSCROLL || hit == HTHSCROLL)
            StartScrollBarTracking(hWnd, hit, pt);
        return true;
    }
    case WM_NCLBUTTONUP: {
        const int hit = static_cast<int>(wParam);
        // Ends tracking wherever the release happens, as the mouse may have left the bar
        // meanwhile.
        EndScrollBarTracking(hWnd);
        // Must be read before the next line clears it. A release over a different part than the
        // one pressed clears the pushed look and does nothing more, which lets the user back out
        // of a click.
        const int pressed = Pressed(hWnd);
        SetPressed(hWnd, 0);
        if (pressed == 0 || pressed != hit)
            return true;
        const DWORD style = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE));
        if (hit == HTCLOSE)
            SendMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        else if (hit == HTMINBUTTON && (style & WS_MINIMIZEBOX))
            SendMessageA(hWnd, WM_SYSCOMMAND, (style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE, lParam);
        else if (hit == HTMAXBUTTON && (style & WS_MAXIMIZEBOX))
            SendMessageA(hWnd, WM_SYSCOMMAND, (style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        else if (hit == HTHELP)
            SendMessageA(hWnd, WM_SYSCOMMAND, SC_CONTEXTHELP, lParam);
        return true;
    }
    case WM_NCLBUTTONDBLCLK: {
        if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
            // A second press on a bar scrolls again.
            StartScrollBarTracking(hWnd, static_cast<int>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return true;
        }
        const DWORD style = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE));
        // A minimised window is restored whether or not it has a maximise box; otherwise a double
        // click on the caption switches between maximised and normal for windows that have one.
        if (wParam == HTCAPTION && (style & WS_MINIMIZE))
            SendMessageA(hWnd, WM_SYSCOMMAND, SC_RESTORE, lParam);
        else if (wParam == HTCAPTION && (style & WS_MAXIMIZEBOX))
            SendMessageA(hWnd, WM_SYSCOMMAND, (style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        else if (wParam == HTSYSMENU && (style & WS_SYSMENU))
            SendMessageA(hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        return true;
    }
    case WM_SYSCOMMAND:
        *result = SystemCommand(hWnd, wParam);
        return true;
    case WM_SYSKEYDOWN:
        if (ReplayKeyToWidget(hWnd, message, wParam, lParam))
            return true;
        // Bit 29 is set while Alt is down, so F4 closes just together with Alt. The command goes
        // to the root window, since the key may have reached a child.
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            HWND top = ::GetAncestor(hWnd, GA_ROOT);
            SendMessageA(top ? top : hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        // The message counts as handled whether or not a widget took the key.
        ReplayKeyToWidget(hWnd, message, wParam, lParam);
        return true;
    case WM_SETFONT: {
        {
            std::lock_guard lock(TableMutex());
            if (DisplayPeer* peer = PeerLocked(hWnd))
                peer->font = reinterpret_cast<HFONT>(wParam);
        }
        // Called after the lock has been released. The font handle is merely stored, so whoever
        // sent it still owns it and must keep it alive while the window uses it.
        ApplyHostedFont(hWnd);
        if (LOWORD(lParam))
            ::InvalidateRect(hWnd, nullptr, TRUE);
        return true;
    }
    case WM_GETFONT: {
        std::lock_guard lock(TableMutex());
        DisplayPeer* peer = PeerLocked(hWnd);
        *result = reinterpret_cast<LRESULT>(peer ? peer->font : nullptr);
        return true;
    }
    case WM_SETICON: {
        std::lock_guard lock(TableMutex());
        if (DisplayPeer* peer = PeerLocked(hWnd)) {
            // A reference to the slot, so the previous handle can be returned and then replaced.
            // The old icon is not destroyed; that remains the sender's business.
            HICON& slot = wParam == 1 ? peer->iconBig : peer->iconSmall;
            *result = reinterpret_cast<LRESULT>(slot);
            slot = reinterpret_cast<HICON>(lParam);
            peer->frame = true;
        }
        return true;
    }
    case WM_GETICON: {
        std::lock_guard lock(TableMutex());
        // 1 asks for the big icon and 0 for the small one, as set on the window itself. Other
        // values get the small icon, or the big one if there is none; class icons are not
        // considered.
        if (DisplayPeer* peer = PeerLocked(hWnd))
            *result = reinterpret_cast<LRESULT>(wParam == 1   ? peer->iconBig
                                                : wParam == 0 ? peer->iconSmall
                                                              : (peer->iconSmall ? peer->iconSmall : peer->iconBig));
        return true;
    }
    case WM_SETREDRAW: {
        // While off, the window and its children neither draw nor collect
        // update regions (Windows clears WS_VISIBLE for it; the visibility
        // itself stays here, so hosted widgets do not flicker away).
        QPointer<QWidget> hosted;
        {
            std::lock_guard lock(TableMutex());
            if (DisplayPeer* peer = PeerLocked(hWnd)) {
                peer->redrawOff = !wParam;
                // Copied under the lock for use on the GUI thread. The QPointer turns null if the
                // widget is destroyed before the lambda runs, which the check inside relies on.
                hosted = peer->hosted;
            }
        }
        RefreshLiveDCs();
        const bool on = wParam != 0;
        RunOnGui([hosted, on] {
            if (hosted)
                hosted->setUpdatesEnabled(on);
        });
        return true;
    }
    default:
        // Nothing was done with the message, and result still holds 0.
        return false;
    }
}

}  // namespace tidemark::window::detail::display
