/*
 * Paints a tool bar's buttons itself and makes the controls embedded among them follow the docking
 * side. Each layout pass sets m_forcedControlState, hides or shows the embedded controls to match,
 * lets the base class lay out the buttons and then moves shown controls to their places. Painting
 * goes through a memory DC: OnPaint reads the mouse state once and passes it to PaintButton for
 * the buttons in the clip box.
 */
#include "controls/ToolBarEx2.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/MemDC.h"
#include "platform/gdi/WinUserDraw.h"
#include "controls/XPDraw.h"

IMPLEMENT_DYNCREATE(CToolBarEx2, CToolBarEx)

BEGIN_MESSAGE_MAP(CToolBarEx2, CToolBarEx)
    ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {

// In a drop-down box 36 pixels wide the dividing line stands in column 36 - 14 = 22 and the arrow
// part is the 13 columns 23 to 35: the room is the part plus its line.
constexpr int kArrowPart = 13;
constexpr int kArrowRoom = 14;

COLORREF Face() { return ::GetSysColor(COLOR_BTNFACE); }
COLORREF Highlight() { return ::GetSysColor(COLOR_HIGHLIGHT); }

// A small down arrow of five rows ending near the right edge of the box.
void DrawDropArrow(CDC* dc, const CRect& box, COLORREF colour)
{
    const int x = box.right - 10;
    const int y = box.top + box.Height() / 2 - 1;
    // The rows are 5, 3 and 1 pixels wide, each starting one pixel further right, which puts the
    // tip at x + 2.
    for (int row = 0; row < 3; ++row)
        dc->FillSolidRect(x + row, y + row, 5 - 2 * row, 1, colour);
}

}  // namespace

BOOL CToolBarEx2::CreateEx2(CWnd* parent, UINT resourceId, DWORD style)
{
    if (!CreateEx(parent, TBSTYLE_FLAT, style) || !LoadToolBarEx(resourceId))
        return FALSE;
    InitButtonTable(nullptr);
    SetBorders(0, 0, 0, 0);
    // The style makes the control reserve room for an arrow on drop-down buttons, and PaintButton
    // draws in it. The other extended styles are kept.
    GetToolBarCtrl().SetExtendedStyle(GetToolBarCtrl().GetExtendedStyle() | TBSTYLE_EX_DRAWDDARROWS);
    return TRUE;
}

CSize CToolBarEx2::CalcDynamicLayout(int nLength, DWORD dwMode)
{
    m_forcedControlState = (dwMode & LM_VERTDOCK) ? 1 : 2;
    // Must come before the base layout, which would otherwise leave room for controls about to be
    // hidden, or none for those about to be shown.
    ApplyControlState();
    const CSize size = CToolBarEx::CalcDynamicLayout(nLength, dwMode);
    if (m_forcedControlState == 2) {
        // The buttons have their places now: each shown control stands on its own.
        CToolBarCtrl& control = GetToolBarCtrl();
        for (int i = 0, n = control.GetButtonCount(); i < n; ++i) {
            TBBUTTON button{};
            CRect place;
            if (!control.GetButton(i, &button) || !(button.fsStyle & TBSTYLE_SEP) || button.idCommand == 0 ||
                !control.GetItemRect(i, &place))
                continue;
            if (CWnd* embedded = GetDlgItem(button.idCommand))
                embedded->SetWindowPos(nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // The forced state holds only during a layout pass; outside it ForcedControlState returns 0.
    m_forcedControlState = 0;
    return size;
}

void CToolBarEx2::ApplyControlState()
{
    const bool hide = m_forcedControlState == 1;
    CToolBarCtrl& control = GetToolBarCtrl();
    for (int i = 0, n = control.GetButtonCount(); i < n; ++i) {
        TBBUTTON button{};
        if (!control.GetButton(i, &button) || !(button.fsStyle & TBSTYLE_SEP) || button.idCommand == 0)
            continue;
        // By position: the control's lookup by command id passes over separators.
        if (((button.fsState & TBSTATE_HIDDEN) != 0) != hide) {
            // Only the hidden bit changes, and only when it differs; the button's other bits are
            // written back as read.
            const UINT style = GetButtonStyle(i);
            SetButtonStyle(i, hide ? (style | TBBS_HIDDEN) : (style & ~TBBS_HIDDEN));
        }
        if (CWnd* embedded = GetDlgItem(button.idCommand))
            embedded->ShowWindow(hide ? SW_HIDE : SW_SHOWNOACTIVATE);
    }
}

COLORREF CToolBarEx2::FaceColor() { return AdjustColor(Face(), 20, 0); }

COLORREF CToolBarEx2::HotFill(bool pressed, bool hot, bool checked)
{
    // A checked button that is also hot gets the pressed tint; the last tint is left for one that
    // is checked but neither hot nor pressed.
    if (pressed || (hot && checked))
        return AdjustColor(Highlight(), 50, -50);
    if (hot)
        return AdjustColor(Highlight(), 70, -57);
    return AdjustColor(Highlight(), 80, -66);
}

void CToolBarEx2::OnPaint()
{
    CPaintDC paint(this);
    // Declared after the paint DC and so destroyed before it; the old font must be selected again
    // by then.
    CMemDC memory(&paint);
    CDC* dc = &memory;
    CRect clip;
    dc->GetClipBox(&clip);
    dc->FillSolidRect(&clip, FaceColor());
    CFont* oldFont = dc->SelectObject(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
    dc->SetBkMode(TRANSPARENT);
    CToolBarCtrl& control = GetToolBarCtrl();
    const int hot = control.GetHotItem();
    const bool leftDown = (::GetKeyState(VK_LBUTTON) & 0x8000) != 0;
    CPoint pointer;
    ::GetCursorPos(&pointer);
    ScreenToClient(&pointer);
    for (int i = 0, n = control.GetButtonCount(); i < n; ++i) {
        CRect box;
        if (!control.GetItemRect(i, &box) || !CRect().IntersectRect(&box, &clip))
            continue;
        PaintButton(dc, i, hot, leftDown, pointer);
    }
    DrawOverflowMarks(dc);
    dc->SelectObject(oldFont);
}

void CToolBarEx2::PaintButton(CDC* dc, int index, int hotItem, bool leftDown, CPoint pointer)
{
    CToolBarCtrl& control = GetToolBarCtrl();
    TBBUTTON button{};
    CRect box;
    if (!control.GetButton(index, &button) || (button.fsState & TBSTATE_HIDDEN) || !control.GetItemRect(index, &box))
        return;
    if (button.fsStyle & TBSTYLE_SEP) {
        if (button.idCommand != 0)
            return;  // a control stands there
        const COLORREF line = AdjustColor(Face(), -15, 0);
        // A wrapping separator ends a row, so its line runs across the bar; another gets an
        // upright line, in column 44 for a box from 40 to 48.
        if (button.fsState & TBSTATE_WRAP) {
            CRect client;
            GetClientRect(&client);
            dc->FillSolidRect(client.left, box.bottom - 4, client.Width(), 1, line);
        } else {
            dc->FillSolidRect(box.left + box.Width() / 2, box.top + 2, 1, box.Height() - 4, line);
        }
        return;
    }
    const bool enabled = (button.fsState & TBSTATE_ENABLED) != 0;
    const bool checked = (button.fsState & TBSTATE_CHECKED) != 0;
    const bool dropDown = (button.fsStyle & TBSTYLE_DROPDOWN) != 0;
    bool hot = index == hotItem && enabled;
    CRect pressArea = box;
    if (dropDown)
        pressArea.right -= kArrowPart;
    // Worked out before an indeterminate button is made hot below, so that being indeterminate
    // alone does not make it look pressed.
    const bool pressed = (hot || checked) && leftDown && pressArea.PtInRect(pointer);
    if (button.fsState & TBSTATE_INDETERMINATE) {
        dc->Draw3dRect(&box, ::GetSysColor(COLOR_3DDKSHADOW), ::GetSysColor(COLOR_3DDKSHADOW));
        hot = true;
    }
    if (hot || checked) {
        dc->FillSolidRect(&box, HotFill(pressed, hot, checked));
        dc->Draw3dRect(&box, Highlight(), Highlight());
        if (dropDown) {
            // While pressed, the arrow part gets its own tint, one pixel inside the frame at top,
            // right and bottom; otherwise a line in the frame colour divides it off.
            if (pressed)
                dc->FillSolidRect(box.right - kArrowRoom, box.top + 1, kArrowRoom - 1, box.Height() - 2,
                                  AdjustColor(Highlight(), 70, -66));
            else
                dc->FillSolidRect(box.right - kArrowRoom, box.top, 1, box.Height(), Highlight());
        }
    }
    CRect imageArea = box;
    if (dropDown) {
        const COLORREF arrow =
            !enabled ? ::GetSysColor(COLOR_GRAYTEXT) : hot ? RGB(0, 0, 0) : ::GetSysColor(COLOR_BTNTEXT);
        DrawDropArrow(dc, box, arrow);
        imageArea.right -= kArrowRoom;
    }
    CImageList* images = control.GetImageList();
    if (!images || button.iBitmap < 0)
        return;
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images->m_hImageList, &cx, &cy);
    const CPoint origin(imageArea.left + (imageArea.Width() - cx) / 2, imageArea.top + (imageArea.Height() - cy) / 2);
    const int lift = hot && !pressed ? -1 : 0;  // a hot image floats above its shadow
    // A disabled button shows only this one-colour silhouette. Under a hot one it is the shadow,
    // moved by +1 while the image moves by -1, so the two are 2 pixels apart each way; pressing
    // removes the shadow and the lift.
    if (!enabled || (hot && !pressed)) {
        const COLORREF shade = !hot ? AdjustColor(Face(), -27, 0)
                               : (button.fsState & TBSTATE_INDETERMINATE) ? AdjustColor(Face(), -20, 0)
                                                                          : AdjustColor(Highlight(), 50, -66);
        // ExtractIcon makes a new icon, which has to be destroyed here or each repaint would leave
        // one behind.
        if (HICON icon = images->ExtractIcon(button.iBitmap)) {
            CBrush brush(shade);
            dc->DrawState(origin + CPoint(hot ? 1 : 0, hot ? 1 : 0), CSize(cx, cy), icon, DST_ICON | DSS_MONO, &brush);
            ::DestroyIcon(icon);
        }
    }
    if (enabled)
        images->Draw(dc, button.iBitmap, origin + CPoint(lift, lift), ILD_TRANSPARENT);
}
