/*
 * Draws and drives a column of folder bands around one content area. GetFolderRect and
 * GetInsideRect derive the layout from m_open, m_normalMode and the folder count, and painting,
 * hit testing and child placement read it from them, so a change to one of these values must be
 * followed by FitChild and a repaint. Clicks and the first two menu commands lead to SetSelFolder
 * or ToggleMaximized. SetSelFolder hides the old child, plays the slide, switches m_open, places
 * the new child and then tells the owner.
 */
#include "controls/LomCoolOutBarCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/base/Thread.h"
#include "platform/controls/Menu.h"
#include "platform/gdi/DC.h"

IMPLEMENT_DYNCREATE(CLomCoolOutBarCtrl, CWnd)

BEGIN_MESSAGE_MAP(CLomCoolOutBarCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONDOWN()
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_SETCURSOR()
    ON_WM_CAPTURECHANGED()
    ON_COMMAND_EX_RANGE(CLomCoolOutBarCtrl::kCommandOpen, CLomCoolOutBarCtrl::kCommandLast, OnMenuCommand)
END_MESSAGE_MAP()

namespace {

constexpr UINT kBandButtonNormal = 28619;
constexpr UINT kBandButtonMaximized = 28618;
constexpr COLORREF kBandButtonKey = RGB(214, 211, 206);
constexpr UINT_PTR kHighlightTimer = 1;

}  // namespace

// XOR with the picture, AND with the mask, XOR again: where the mask is white the two XORs cancel
// and the target comes back, where it is black the AND leaves 0 and the last XOR writes the
// picture. A null or empty bitmap draws nothing.
void DrawTransparentBitmap(CDC* dc, CBitmap* bitmap, int x, int y, COLORREF key)
{
    if (!dc || !bitmap || !bitmap->GetSafeHandle())
        return;
    BITMAP info{};
    bitmap->GetBitmap(&info);
    const int width = info.bmWidth;
    const int height = info.bmHeight;
    CDC source;
    CDC mask;
    source.CreateCompatibleDC(dc);
    mask.CreateCompatibleDC(dc);
    CBitmap maskBitmap;
    maskBitmap.CreateBitmap(width, height, 1, 1, nullptr);
    CBitmap* oldSource = source.SelectObject(bitmap);
    CBitmap* oldMask = mask.SelectObject(&maskBitmap);
    // The key colour becomes white in the mask, everything else black.
    const COLORREF oldSourceBack = source.SetBkColor(key);
    mask.BitBlt(0, 0, width, height, &source, 0, 0, SRCCOPY);
    source.SetBkColor(oldSourceBack);

    // A monochrome mask blitted to a colour DC takes the text colour for 0 bits and the background
    // colour for 1 bits, so these must be black and white for the AND to work.
    const COLORREF oldBack = dc->SetBkColor(RGB(255, 255, 255));
    const COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
    dc->BitBlt(x, y, width, height, &source, 0, 0, SRCINVERT);
    dc->BitBlt(x, y, width, height, &mask, 0, 0, SRCAND);
    dc->BitBlt(x, y, width, height, &source, 0, 0, SRCINVERT);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
    source.SelectObject(oldSource);
    mask.SelectObject(oldMask);
}

CLomCoolOutBarCtrl::CLomCoolOutBarCtrl()
    : m_textColor(::GetSysColor(COLOR_WINDOW)),
      m_faceColor(::GetSysColor(COLOR_BTNFACE)),
      m_lightColor(::GetSysColor(COLOR_3DLIGHT)),
      m_highlightColor(::GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_shadowColor(::GetSysColor(COLOR_BTNSHADOW)),
      m_darkShadowColor(::GetSysColor(COLOR_3DDKSHADOW)),
      m_bandPen(std::make_unique<CPen>(PS_SOLID, 1, RGB(0, 0, 0)))
{
}

// The window goes while the members its handlers use still exist; hosted child objects are not
// deleted here.
CLomCoolOutBarCtrl::~CLomCoolOutBarCtrl() { DestroyWindow(); }

BOOL CLomCoolOutBarCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, DWORD flags)
{
    m_flags = flags;
    return CreateEx(WS_EX_STATICEDGE, nullptr, nullptr, style | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, parent ? parent->GetSafeHwnd() : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

// AddFolderBar copies both list pointers into a new folder, so a list set later does not reach
// folders already added.
CImageList* CLomCoolOutBarCtrl::SetImageList(CImageList* list, int kind)
{
    CImageList** slot = kind == 1 ? &m_smallImages : kind == 2 ? &m_largeImages : nullptr;
    if (!slot)
        return nullptr;
    return std::exchange(*slot, list);
}

void CLomCoolOutBarCtrl::SetSmallIconView(BOOL on)
{
    const DWORD flags = on ? (m_flags | kSmallIconView) : (m_flags & ~kSmallIconView);
    if (flags == m_flags)
        return;
    m_flags = flags;
    if (m_hWnd) {
        CRect inside;
        GetInsideRect(&inside);
        InvalidateRect(&inside, FALSE);
    }
}

int CLomCoolOutBarCtrl::AddFolder(const char* name, DWORD value) { return AddFolderBar(name, nullptr, value, nullptr); }

// Returns the new folder's index. The first folder gets index 0, which is also the initial m_open,
// so its child stays visible; a child added at another index is hidden until its folder opens. A
// newParent takes the child only if its window already exists.
int CLomCoolOutBarCtrl::AddFolderBar(const char* name, CWnd* child, DWORD value, CWnd* newParent)
{
    auto folder = std::make_unique<Folder>();
    folder->name = name ? name : "";
    folder->value = value;
    folder->largeImages = m_largeImages;
    folder->smallImages = m_smallImages;
    folder->child = child;
    if (child && newParent && child->m_hWnd)
        child->SetParent(newParent);
    m_folders.push_back(std::move(folder));
    const int index = GetFolderCount() - 1;
    if (child && child->m_hWnd && index != m_open)
        child->ShowWindow(SW_HIDE);
    if (m_hWnd) {
        FitChild();
        Invalidate();
    }
    return index;
}

CWnd* CLomCoolOutBarCtrl::GetFolderChild(int index) const
{
    if (index == -1)
        index = m_open;
    return Valid(index) ? m_folders[static_cast<size_t>(index)]->child : nullptr;
}

DWORD CLomCoolOutBarCtrl::GetFolderData(int index) const
{
    if (index == -1)
        index = m_open;
    return Valid(index) ? m_folders[static_cast<size_t>(index)]->value : 0;
}

// Here -1 does not mean the open folder: it gives an empty string.
CString CLomCoolOutBarCtrl::GetFolderText(int index) const
{
    return Valid(index) ? m_folders[static_cast<size_t>(index)]->name : CString();
}

void CLomCoolOutBarCtrl::SetFolderText(int index, const char* text)
{
    if (!Valid(index))
        return;
    m_folders[static_cast<size_t>(index)]->name = text ? text : "";
    if (m_hWnd)
        Invalidate(FALSE);
}

// Bands up to the open one stack from the top, shifted up by one pixel, the later ones from the
// bottom. With a client height of 400, four folders, band height 22 and folder 1 open, band 1
// spans 21 to 43, band 2 356 to 378 and band 3 378 to 400. When maximised, any valid index gets
// the top place, -1 to 21.
BOOL CLomCoolOutBarCtrl::GetFolderRect(int index, RECT* out) const
{
    if (!Valid(index) || !out)
        return FALSE;
    CRect client;
    GetClientRect(&client);
    const int count = GetFolderCount();
    if (!m_normalMode)
        index = 0;
    *out = client;
    if (!m_normalMode || index <= m_open) {
        out->top = client.top + index * m_bandHeight - 1;
        out->bottom = client.top + (index + 1) * m_bandHeight - 1;
    } else {
        out->top = client.bottom - (count - index) * m_bandHeight;
        out->bottom = client.bottom - (count - index - 1) * m_bandHeight;
    }
    return TRUE;
}

// Gives the gap between the two stacks: in the example at GetFolderRect, top is 2 * 22 - 1 = 43
// and bottom is 400 - 2 * 22 = 356. Without folders it is the whole client area.
void CLomCoolOutBarCtrl::GetInsideRect(RECT* out) const
{
    if (!out)
        return;
    CRect client;
    GetClientRect(&client);
    *out = client;
    const int count = GetFolderCount();
    if (count == 0)
        return;
    if (m_normalMode) {
        out->top = client.top + (m_open + 1) * m_bandHeight - 1;
        out->bottom = client.bottom - (count - m_open - 1) * m_bandHeight;
    } else {
        out->top = client.top + m_bandHeight;
    }
}

int CLomCoolOutBarCtrl::HitTest(POINT point, int* index) const
{
    const int count = GetFolderCount();
    for (int i = 0; i < count; ++i) {
        // When maximised, GetFolderRect gives the same place for each index, so without this skip
        // folder 0 would take every hit.
        if (!m_normalMode && i != m_open)
            continue;
        RECT band{};
        GetFolderRect(i, &band);
        if (!::PtInRect(&band, point))
            continue;
        if (index)
            *index = i;
        // A 14 by 14 square: for a band with right 200 and top 21 it covers x 179 to 192 and y 26
        // to 39, as PtInRect leaves out the right and bottom edges.
        const RECT button{band.right - 21, band.top + 5, band.right - 7, band.top + 19};
        return ::PtInRect(&button, point) ? kHitBandButton : kHitBand;
    }
    if (index)
        *index = -1;
    return kHitNone;
}

CWnd* CLomCoolOutBarCtrl::Owner() const { return m_owner ? m_owner : GetParent(); }

// Also shows the child, so call it after m_open is set. The rectangle is in the bar's client
// coordinates and suits a child whose parent is the bar.
void CLomCoolOutBarCtrl::FitChild()
{
    CWnd* child = GetFolderChild(-1);
    if (!child || !child->m_hWnd)
        return;
    CRect inside;
    GetInsideRect(&inside);
    child->MoveWindow(&inside);
    child->ShowWindow(SW_SHOW);
}

void CLomCoolOutBarCtrl::DrawItemIcon(int, int, int) {}

// Works from the outside in: fill, a line along the top, two nested 3D frames, the centred name
// and the button at the right. Pressed swaps the two colours of each frame and moves the text by
// one pixel.
void CLomCoolOutBarCtrl::DrawFolder(CDC* dc, int folder, RECT rect, BOOL pressed)
{
    if (!Valid(folder))
        return;
    CRect band(rect);
    dc->FillSolidRect(&band, ::GetSysColor(COLOR_SCROLLBAR));
    CPen* oldPen = dc->SelectObject(m_bandPen.get());
    dc->MoveTo(band.left, band.top);
    dc->LineTo(band.right, band.top);
    dc->SelectObject(oldPen);

    CRect frame(band.left, band.top + 1, band.right, band.bottom);
    if (pressed) {
        dc->Draw3dRect(&frame, m_darkShadowColor, m_lightColor);
        frame.DeflateRect(1, 1);
        dc->Draw3dRect(&frame, m_faceColor, m_highlightColor);
    } else {
        dc->Draw3dRect(&frame, m_lightColor, m_darkShadowColor);
        frame.DeflateRect(1, 1);
        dc->Draw3dRect(&frame, m_highlightColor, m_faceColor);
    }

    CRect text(band);
    if (pressed)
        text.OffsetRect(1, 1);
    CFont* oldFont = dc->SelectObject(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    dc->DrawText(m_folders[static_cast<size_t>(folder)]->name, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(oldFont);

    CBitmap button;
    if (button.LoadBitmap(m_normalMode ? kBandButtonNormal : kBandButtonMaximized)) {
        BITMAP info{};
        button.GetBitmap(&info);
        DrawTransparentBitmap(dc, &button, band.right - info.bmWidth, band.top, kBandButtonKey);
    }
}

void CLomCoolOutBarCtrl::Render(CDC* dc)
{
    CRect inside;
    GetInsideRect(&inside);
    CWnd* child = GetFolderChild(-1);
    if (!child)
        dc->FillSolidRect(&inside, m_backColor);
    const int count = GetFolderCount();
    for (int i = 0; i < count; ++i) {
        if (!m_normalMode && i != m_open)
            continue;
        RECT band{};
        GetFolderRect(i, &band);
        DrawFolder(dc, i, band, i == m_pressedBand && m_pressedLook);
    }
}

// OnPaint covers the whole client area from a buffer, so erasing first would only cause flicker.
BOOL CLomCoolOutBarCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CLomCoolOutBarCtrl::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap buffer;
    buffer.CreateCompatibleBitmap(&paint, std::max(1, client.Width()), std::max(1, client.Height()));
    CBitmap* old = memory.SelectObject(&buffer);
    memory.FillSolidRect(&client, m_faceColor);
    Render(&memory);
    paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // Deselected so the buffer, destroyed before the memory DC, can be deleted.
    memory.SelectObject(old);
    // Drawn last, since the copy above has just covered the highlight.
    if (m_highlighted >= 0)
        DrawHighlight(m_highlighted, true);
}

void CLomCoolOutBarCtrl::DrawHighlight(int band, bool on)
{
    if (!Valid(band) || (!m_normalMode && band != m_open))
        return;
    CRect rect;
    GetFolderRect(band, &rect);
    rect.top += 1;
    CClientDC dc(this);
    if (on)
        dc.Draw3dRect(&rect, m_highlightColor, m_shadowColor);
    else
        DrawFolder(&dc, band, CRect(rect.left, rect.top - 1, rect.right, rect.bottom), FALSE);
}

void CLomCoolOutBarCtrl::OnMouseMove(UINT, CPoint point)
{
    // While a band is held, moving off it and back only changes its pressed look; highlighting
    // waits until the release.
    if (m_pressedBand >= 0 && ::GetCapture() == m_hWnd) {
        RECT band{};
        GetFolderRect(m_pressedBand, &band);
        const bool on = ::PtInRect(&band, point) != FALSE;
        if (on != m_pressedLook) {
            m_pressedLook = on;
            Invalidate(FALSE);
        }
        return;
    }
    int index = -1;
    const int hit = HitTest(point, &index);
    const int band = hit == kHitNone ? -1 : index;
    if (band != m_highlighted) {
        const int previous = std::exchange(m_highlighted, band);
        if (previous >= 0)
            DrawHighlight(previous, false);
        if (band >= 0) {
            DrawHighlight(band, true);
            // No handler here is told when the mouse leaves the bar, so OnTimer checks for it
            // every 100 ms.
            SetTimer(kHighlightTimer, 100, nullptr);
        }
    }
}

void CLomCoolOutBarCtrl::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kHighlightTimer) {
        Default();
        return;
    }
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(cursor)) {
        const int previous = std::exchange(m_highlighted, -1);
        if (previous >= 0)
            DrawHighlight(previous, false);
        KillTimer(kHighlightTimer);
    }
}

void CLomCoolOutBarCtrl::OnLButtonDown(UINT, CPoint point)
{
    SetFocus();
    int index = -1;
    const int hit = HitTest(point, &index);
    // The button acts on the press, a band only on the release.
    if (hit == kHitBandButton) {
        ToggleMaximized(index);
        return;
    }
    if (hit == kHitBand) {
        m_pressedBand = index;
        m_pressedLook = true;
        SetCapture();
        Invalidate(FALSE);
    }
}

void CLomCoolOutBarCtrl::OnLButtonUp(UINT, CPoint point)
{
    if (m_pressedBand < 0)
        return;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once: OnCaptureChanged then
    // sees -1 and does nothing.
    const int pressed = std::exchange(m_pressedBand, -1);
    m_pressedLook = false;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    int index = -1;
    // Only a release on the pressed band selects it; elsewhere, or on the open band, the repaint
    // just removes the pressed look.
    if (HitTest(point, &index) != kHitNone && index == pressed && index != m_open)
        SetSelFolder(index);
    else
        Invalidate(FALSE);
}

void CLomCoolOutBarCtrl::OnCaptureChanged(CWnd*)
{
    if (m_pressedBand >= 0 && ::GetCapture() != m_hWnd) {
        m_pressedBand = -1;
        m_pressedLook = false;
        Invalidate(FALSE);
    }
}

void CLomCoolOutBarCtrl::OnRButtonDown(UINT, CPoint point)
{
    // Kept in members because the chosen command arrives as a separate message in OnMenuCommand.
    m_rightHit = HitTest(point, &m_rightIndex);
    CMenu menu;
    if (menu.CreatePopupMenu()) {
        const bool openDisabled = m_rightIndex == m_open || !m_normalMode || m_rightIndex < 0;
        menu.AppendMenu(MF_STRING | (openDisabled ? MF_GRAYED : 0), kCommandOpen, "打开");
        menu.AppendMenu(MF_STRING | (m_rightIndex < 0 ? MF_GRAYED : 0), kCommandMaximize,
                        m_normalMode ? "最大化" : "还原");
        CPoint screen = point;
        ClientToScreen(&screen);
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    }
    Default();
}

// Handles the bar's own two commands for the band stored by the right click; ids 65298 to 65306 go
// to the owner.
BOOL CLomCoolOutBarCtrl::OnMenuCommand(UINT id)
{
    if (id == kCommandOpen) {
        if (Valid(m_rightIndex) && m_rightIndex != m_open && m_normalMode)
            SetSelFolder(m_rightIndex);
    } else if (id == kCommandMaximize) {
        if (Valid(m_rightIndex))
            ToggleMaximized(m_rightIndex);
    } else if (CWnd* owner = Owner()) {
        owner->SendMessage(WM_COMMAND, id, 0);
    }
    return TRUE;
}

BOOL CLomCoolOutBarCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    if (HitTest(cursor, nullptr) != kHitNone)
        return TRUE;  // the cursor is left as it is over the bands
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CLomCoolOutBarCtrl::OnSize(UINT, int, int)
{
    Default();
    FitChild();
}

// Places and shows the child for the picture, asks it to paint into the DC passed in wParam, then
// restores its visibility but not its position. Only a child whose WM_PAINT handling accepts such
// a DC, as the common controls do, appears in the picture.
void CLomCoolOutBarCtrl::RenderChild(CDC* dc, CWnd* child, const RECT& inside)
{
    if (!child || !child->m_hWnd) {
        dc->FillSolidRect(&inside, m_backColor);
        return;
    }
    const bool wasVisible = child->IsWindowVisible() != FALSE;
    child->MoveWindow(&inside, FALSE);
    child->ShowWindow(SW_SHOWNA);
    const int saved = dc->SaveDC();
    // With the origin moved, the child's (0, 0) falls on the corner of the content area; the clip
    // rectangle is therefore given from (0, 0) too.
    dc->SetViewportOrg(inside.left, inside.top);
    dc->IntersectClipRect(0, 0, inside.right - inside.left, inside.bottom - inside.top);
    child->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc->GetSafeHdc()), 0);
    child->SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(dc->GetSafeHdc()), 0);
    dc->RestoreDC(saved);
    if (!wasVisible)
        child->ShowWindow(SW_HIDE);
}

void CLomCoolOutBarCtrl::Animate(int from, int to)
{
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    CClientDC screen(this);
    // Pictures of the bar before and after the change.
    auto picture = [&](int open, CBitmap& bitmap, CDC& dc) {
        dc.CreateCompatibleDC(&screen);
        bitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height());
        dc.SelectObject(&bitmap);
        // Switched for a moment because the layout and drawing methods all read m_open.
        const int saved = std::exchange(m_open, open);
        CRect inside;
        GetInsideRect(&inside);
        dc.FillSolidRect(&client, m_faceColor);
        RenderChild(&dc, GetFolderChild(-1), inside);
        Render(&dc);
        m_open = saved;
    };
    CDC oldDC;
    CDC newDC;
    CBitmap oldBitmap;
    CBitmap newBitmap;
    picture(from, oldBitmap, oldDC);
    picture(to, newBitmap, newDC);
    // The bands between the two folders slide a band height a step: opening
    // a later folder they move up (the new picture grows from below the old
    // open band), an earlier one they move down.
    const int steps = std::abs(to - from);
    const bool up = to > from;
    const int count = GetFolderCount();
    const int movingTop = up ? client.top + (from + 1) * m_bandHeight - 1
                             : client.top + (to + 1) * m_bandHeight - 1;
    const int movingBottom = up ? client.bottom - (count - to - 1) * m_bandHeight
                                : client.bottom - (count - from - 1) * m_bandHeight;
    // Opening folder 3 from 1 of four, with height 400 and bands of 22, moves the rows 43 to 400,
    // so span is 357. A bar too short for its bands gives a span of 0 or less and the loop is
    // skipped.
    const int span = movingBottom - movingTop;
    for (int step = 1; step <= steps && span > 0; ++step) {
        // Multiplying before dividing makes the last step end exactly at span: with two steps the
        // shifts are 178 and 357.
        const int shift = std::min(span, span * step / steps);
        if (up) {
            // Old content stays above the rising edge, the new one below it.
            screen.BitBlt(0, movingTop, client.Width(), span - shift, &oldDC, 0, movingTop, SRCCOPY);
            screen.BitBlt(0, movingBottom - shift, client.Width(), shift, &newDC, 0, movingBottom - shift, SRCCOPY);
        } else {
            screen.BitBlt(0, movingTop, client.Width(), shift, &newDC, 0, movingTop, SRCCOPY);
            screen.BitBlt(0, movingTop + shift, client.Width(), span - shift, &oldDC, 0, movingTop + shift, SRCCOPY);
        }
        ::GdiFlush();
        if (m_animationDelay > 0)
            ::Sleep(static_cast<DWORD>(m_animationDelay));
    }
}

void CLomCoolOutBarCtrl::SetSelFolder(int index)
{
    if (!Valid(index))
        return;
    // Hidden before the slide, so RenderChild finds it hidden and leaves it so after taking its
    // picture.
    if (CWnd* old = GetFolderChild(-1); old && old->m_hWnd)
        old->ShowWindow(SW_HIDE);
    // Runs while m_open is still the old folder. A delay of 0 slides without pauses, a negative
    // one turns the slide off.
    if (index != m_open && (m_flags & kAnimate) && m_animationDelay >= 0 && m_hWnd && IsWindowVisible())
        Animate(m_open, index);
    m_open = index;
    FitChild();
    // Sent after the switch, so GetSelFolder already gives the new index in the owner's handler;
    // selecting the open folder again sends it too.
    if (CWnd* owner = Owner())
        owner->SendMessage(kFolderMessage, kFolderOpened, index);
    if (m_hWnd)
        Invalidate(FALSE);
}

// Selects before flipping, so the slide still runs in the normal layout. The index counts only in
// normal mode; when maximised the call just restores the bands.
void CLomCoolOutBarCtrl::ToggleMaximized(int index)
{
    if (m_normalMode && Valid(index) && index != m_open)
        SetSelFolder(index);
    m_normalMode = !m_normalMode;
    FitChild();
    if (m_hWnd)
        Invalidate(FALSE);
}
