/*
 * Paints a push button from a few state flags that the mouse handlers maintain. Each handler
 * changes the pressed, hovered or tracking flag, repaints where needed and also lets the button's
 * default handling run. DrawItem turns the flags into face, border and shift, then hands the
 * remaining rectangle to DrawContent for caption and picture. The bitmap and icon setters start
 * with FreePictures, so one set of pictures is held at a time, and they record the size used for
 * layout. Colours and font are kept as pointers, so the objects behind them must outlive the
 * button.
 */
#include "controls/PymButton.h"

#include <algorithm>

#include "platform/base/ResourceHandle.h"
#include "platform/gdi/DC.h"
#include "controls/ControlScheme.h"

#if __has_include("controls/MaskBitmapCache.h")
#include "controls/MaskBitmapCache.h"
#define TM_HAVE_GLYPH_STRIP 1
#endif

IMPLEMENT_DYNAMIC(CPymButton, CButton)

BEGIN_MESSAGE_MAP(CPymButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_CANCELMODE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

// Gives 0 by 0 for a null or unreadable bitmap, so callers can store the result without a check.
SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP info{};
    if (!bitmap || !::GetObjectA(bitmap, sizeof info, &info))
        return {0, 0};
    return {info.bmWidth, info.bmHeight};
}

SIZE IconSize(HICON icon)
{
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info))
        return {0, 0};
    // A colour icon is measured by its colour bitmap. A monochrome one has only the mask, so a
    // mask of 16 by 32 gives 16 by 16 after the halving.
    SIZE size = BitmapSize(info.hbmColor ? info.hbmColor : info.hbmMask);
    if (!info.hbmColor)
        size.cy /= 2;  // a monochrome icon stacks its mask over its picture
    // GetIconInfo makes new bitmaps for its caller, so each call would leak GDI objects without
    // these deletes.
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    return size;
}

}  // namespace

CPymButton::CPymButton()
{
    // The addresses are kept, not the values, so a colour changed in the scheme shows at the next
    // paint.
    ControlScheme& scheme = GetControlScheme();
    m_font = &scheme.interfaceFont;
    m_backColor = &scheme.buttonFace;
    m_textColor = &scheme.buttonText;
}

CPymButton::~CPymButton()
{
    FreePictures();
    m_toolTip.DestroyWindow();
}

void CPymButton::FreePictures()
{
    // Borrowed handles are only forgotten. Owned ones are destroyed, bitmaps and icons each with
    // their own call.
    if (m_ownsPictures) {
        for (HBITMAP bitmap : {m_bitmap, m_hoverBitmap})
            if (bitmap)
                ::DeleteObject(bitmap);
        for (HICON icon : {m_icon, m_hoverIcon})
            if (icon)
                ::DestroyIcon(icon);
    }
    m_bitmap = m_hoverBitmap = nullptr;
    m_icon = m_hoverIcon = nullptr;
    m_ownsPictures = FALSE;
    // The glyph is reset too, so SetGlyph has to come after the bitmap and icon setters to have an
    // effect.
    m_glyph = -1;
    m_pictureWidth = m_pictureHeight = 0;
}

void CPymButton::SetBitmaps(UINT normalId, UINT hoverId)
{
    FreePictures();
    if (normalId == 0)
        return;
    // Both flags recolour the picture with the system colours at load time, so a loaded bitmap
    // does not follow a later colour change.
    constexpr UINT kFlags = LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT;
    HINSTANCE module = AfxGetResourceHandle();
    auto normal = static_cast<HBITMAP>(::LoadImageA(module, MAKEINTRESOURCEA(normalId), IMAGE_BITMAP, 0, 0, kFlags));
    if (!normal) {
        // A button without its picture would be an empty frame.
        if (m_hWnd)
            ShowWindow(SW_HIDE);
        return;
    }
    HBITMAP hover = hoverId ? static_cast<HBITMAP>(::LoadImageA(module, MAKEINTRESOURCEA(hoverId), IMAGE_BITMAP, 0,
                                                                0, kFlags))
                            : nullptr;
    // The handles were loaded here, so the button takes ownership. A hover bitmap that failed to
    // load stays null, and DrawPicture then uses the normal one.
    SetBitmaps(normal, TRUE, hover);
}

void CPymButton::SetBitmaps(HBITMAP normal, BOOL owns, HBITMAP hover)
{
    // The old pictures go before the new handles are stored, so a handle that this button already
    // owns must not be passed in again.
    FreePictures();
    m_bitmap = normal;
    m_hoverBitmap = hover;
    m_ownsPictures = owns;
    // Only the normal picture is measured, so the hover picture needs the same dimensions to be
    // placed correctly.
    const SIZE size = BitmapSize(normal);
    m_pictureWidth = size.cx;
    m_pictureHeight = size.cy;
    if (m_hWnd)
        Invalidate();
}

void CPymButton::SetIcons(HICON normal, BOOL owns, HICON hover)
{
    FreePictures();
    m_icon = normal;
    m_hoverIcon = hover;
    m_ownsPictures = owns;
    const SIZE size = IconSize(normal);
    m_pictureWidth = size.cx;
    m_pictureHeight = size.cy;
    if (m_hWnd)
        Invalidate();
}

void CPymButton::SetTooltipText(const char* text)
{
    // A text given before the window exists is dropped, not kept for later.
    if (!m_hWnd)
        return;
    // The first call makes the tip window with the current client area as tool 1. Later calls only
    // replace the text of that tool.
    if (!m_toolTip.m_hWnd) {
        if (!m_toolTip.Create(this))
            return;
        CRect client;
        GetClientRect(&client);
        m_toolTip.AddTool(this, text ? text : "", &client, 1);
    } else {
        m_toolTip.UpdateTipText(text ? text : "", this, 1);
    }
    // A null text switches the tip off but keeps its window for the next text.
    m_toolTip.Activate(text != nullptr);
}

void CPymButton::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    // Covers controls attached from a dialog template, which do not pass through PreCreateWindow.
    // The type field is cleared first because it holds a single value.
    const DWORD style = (GetStyle() & ~static_cast<DWORD>(BS_TYPEMASK)) | BS_OWNERDRAW;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(style));
}

BOOL CPymButton::PreCreateWindow(CREATESTRUCT& cs)
{
    // BS_DEFPUSHBUTTON is a value of the type field, not a bit of its own.
    cs.style = (cs.style & ~static_cast<DWORD>(BS_TYPEMASK)) | BS_OWNERDRAW;
    return CButton::PreCreateWindow(cs);
}

BOOL CPymButton::PreTranslateMessage(MSG* pMsg)
{
    // The tip control sees only what is relayed to it, so without this it would not appear.
    if (m_toolTip.m_hWnd &&
        (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONUP))
        m_toolTip.RelayEvent(pMsg);
    return CButton::PreTranslateMessage(pMsg);
}

SIZE CPymButton::SizeToContent(BOOL measureOnly)
{
    CString caption;
    GetWindowText(caption);
    CClientDC dc(this);
    CFont* oldFont = m_font ? dc.SelectObject(m_font) : nullptr;
    const CSize text = dc.GetTextExtent(caption.IsEmpty() ? CString("A") : caption);
    if (oldFont)
        dc.SelectObject(oldFont);
    SIZE size{};
    // A caption of 40 by 13 with a picture of 16 by 16 gives 40 + 16 + 10 + 10 = 76 wide and 16 +
    // 10 = 26 high. Without the caption the result is 26 by 26.
    size.cx = (caption.IsEmpty() ? 0 : text.cx) + m_pictureWidth + 10 + (caption.IsEmpty() ? 0 : 10);
    size.cy = std::max<int>(m_pictureHeight, caption.IsEmpty() ? 0 : text.cy) + 10;
    if (!measureOnly)
        SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    return size;
}

void CPymButton::DrawFocus(LPDRAWITEMSTRUCT item)
{
    const int inset = m_borderStyle == kBorderFlat ? 2 : 3;
    RECT focus = item->rcItem;
    ::InflateRect(&focus, -inset, -inset);
    ::DrawFocusRect(item->hDC, &focus);
}

void CPymButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect rect(item->rcItem);
    dc->FillSolidRect(&rect, *m_backColor);
    if (item->itemState & ODS_FOCUS)
        DrawFocus(item);

    const COLORREF light = ::GetSysColor(COLOR_3DLIGHT);
    const COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF dark = ::GetSysColor(COLOR_3DDKSHADOW);
    // Each branch takes two pixels off every side, even where it draws fewer lines, so the content
    // stays put when a border appears. Only the pressed look moves it.
    if (m_borderStyle != kBorderNone) {
        if ((m_pressed && m_hovered) || (item->itemState & ODS_SELECTED)) {
            dc->Draw3dRect(&rect, dark, highlight);
            rect.DeflateRect(1, 1);
            if (m_borderStyle != kBorderFlat)
                dc->Draw3dRect(&rect, shadow, light);
            rect.DeflateRect(1, 1);
            rect.OffsetRect(m_pressedShiftX, m_pressedShiftY);
        } else if (m_borderStyle != kBorderFlat || m_hovered) {
            dc->Draw3dRect(&rect, highlight, dark);
            rect.DeflateRect(1, 1);
            // The inner line makes the border double: a 3D border has it at rest, a single one
            // gains it on hover.
            if (m_borderStyle == kBorder3D || (m_borderStyle == kBorderSingle && m_hovered))
                dc->Draw3dRect(&rect, light, shadow);
            rect.DeflateRect(1, 1);
        } else {
            rect.DeflateRect(2, 2);
        }
    }
    DrawContent(dc, &rect, item->itemState);
}

void CPymButton::DrawPicture(CDC* dc, const RECT& rect, UINT itemState)
{
    // Centres the picture: 16 pixels in a width of 100 start 42 from the left.
    const int x = rect.left + (rect.right - rect.left - m_pictureWidth) / 2;
    const int y = rect.top + (rect.bottom - rect.top - m_pictureHeight) / 2;
    const UINT disabled = (itemState & ODS_DISABLED) ? DSS_DISABLED : DSS_NORMAL;
    const CSize size(m_pictureWidth, m_pictureHeight);
    const bool useHover = m_hovered != 0;
    // An icon wins over a bitmap, and a missing hover picture falls back to the normal one.
    if (HICON icon = useHover && m_hoverIcon ? m_hoverIcon : m_icon)
        dc->DrawState(CPoint(x, y), size, icon, DST_ICON | disabled, static_cast<HBRUSH>(nullptr));
    else if (HBITMAP bitmap = useHover && m_hoverBitmap ? m_hoverBitmap : m_bitmap)
        dc->DrawState(CPoint(x, y), size, bitmap, DST_BITMAP | disabled, static_cast<HBRUSH>(nullptr));
}

void CPymButton::DrawContent(CDC* dc, RECT* rect, UINT itemState)
{
    CString caption;
    GetWindowText(caption);
#ifdef TM_HAVE_GLYPH_STRIP
    const bool hasPicture = m_glyph >= 0 || m_icon || m_bitmap;
#else
    const bool hasPicture = m_icon || m_bitmap;
#endif
    CRect picture(*rect);
    CRect text(*rect);
    // With a rectangle from 2 to 98 and a picture 16 wide on the left, the picture takes 7 to 23
    // and the caption is centred in 23 to 93. A picture or caption alone is centred in the whole
    // rectangle.
    if (hasPicture && !caption.IsEmpty()) {
        if (m_pictureRight) {
            picture.left = picture.right - 5 - m_pictureWidth;
            picture.right -= 5;
            text.right = picture.left;
            text.left += 5;
        } else {
            picture.left += 5;
            picture.right = picture.left + m_pictureWidth;
            text.left = picture.right;
            text.right -= 5;
        }
    }
    if (!caption.IsEmpty()) {
        CFont* oldFont = m_font ? dc->SelectObject(m_font) : nullptr;
        dc->SetBkMode(TRANSPARENT);
        constexpr UINT kFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        // The light copy, one pixel down and right, must be drawn first so that the grey text lies
        // on top of it.
        if (itemState & ODS_DISABLED) {
            CRect embossed(text);
            embossed.OffsetRect(1, 1);
            dc->SetTextColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
            dc->DrawText(caption, &embossed, kFormat);
        }
        dc->SetTextColor((itemState & ODS_DISABLED) ? ::GetSysColor(COLOR_GRAYTEXT) : *m_textColor);
        dc->DrawText(caption, &text, kFormat);
        if (oldFont)
            dc->SelectObject(oldFont);
    }
    if (!hasPicture)
        return;
#ifdef TM_HAVE_GLYPH_STRIP
    if (m_glyph >= 0) {
        DrawGlyph(dc->GetSafeHdc(), m_glyph, picture);
        return;
    }
#endif
    DrawPicture(dc, picture, itemState);
}

bool CPymButton::Change(BOOL& flag, BOOL value)
{
    if (flag == value)
        return false;
    flag = value;
    return true;
}

void CPymButton::RepaintNow()
{
    // No erase is requested, and UpdateWindow paints now instead of when the message queue runs
    // empty.
    Invalidate(FALSE);
    UpdateWindow();
}

void CPymButton::StartTracking()
{
    if (m_tracking)
        return;
    // The capture brings mouse moves from outside the button, which is how OnMouseMove notices
    // that the pointer has left.
    SetCapture();
    m_tracking = TRUE;
}

void CPymButton::StopTracking()
{
    if (!m_tracking)
        return;
    m_tracking = FALSE;
    // Another window may have taken the capture meanwhile, and its capture must not be released
    // here.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void CPymButton::OnMouseMove(UINT nFlags, CPoint point)
{
    m_inside = FALSE;
    const bool held = (nFlags & MK_LBUTTON) != 0;
    // A 3D border ignores plain hovering, so its moves count only while the left button is held.
    if (held || m_borderStyle != kBorder3D) {
        CRect client;
        GetClientRect(&client);
        bool repaint = false;
        if (client.PtInRect(point)) {
            m_inside = TRUE;
            repaint |= Change(m_hovered, TRUE);
            if (held)
                repaint |= Change(m_pressed, TRUE);
            if (!m_tracking) {
                StartTracking();
                repaint = true;
            }
        } else {
            // While held, leaving clears only the pressed flag. The capture stays, so coming back
            // presses the button again.
            if (held)
                repaint |= Change(m_pressed, FALSE);
            else
                repaint |= Change(m_hovered, FALSE);
            if (m_tracking && !held) {
                StopTracking();
                repaint = true;
            }
        }
        if (repaint)
            RepaintNow();
    }
    Default();
}

void CPymButton::OnLButtonDown(UINT, CPoint)
{
    m_pressed = TRUE;
    // A 3D button gets no hover from plain moves, so the press sets the flag that DrawItem needs
    // together with m_pressed.
    m_hovered = TRUE;
    StartTracking();
    RepaintNow();
    Default();
}

void CPymButton::OnLButtonUp(UINT, CPoint)
{
    // The flags are reset and painted before the default handling, because that may run the
    // parent's click handler.
    m_pressed = FALSE;
    m_hovered = FALSE;
    RepaintNow();
    // The button's own handling releases the capture it took on the press and
    // clicks when the pointer is still on it.
    Default();
    StopTracking();
}

void CPymButton::OnCancelMode()
{
    Default();
    if (m_tracking) {
        StopTracking();
        RepaintNow();
    }
}

// DrawItem fills the whole rectangle, so erasing first would only cause flicker.
BOOL CPymButton::OnEraseBkgnd(CDC*) { return TRUE; }
