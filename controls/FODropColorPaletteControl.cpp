/*
 * Lays out, paints and operates a colour grid inside a window it does not own. Create stores the
 * host and rectangle, then RecalcLayout loads the table and places the cells and the button row.
 * Mouse and key handlers change m_currentColor and invalidate parts of the host, whose next paint
 * comes back through Draw. The selection is not stored as an index: it is found by comparing cell
 * colours with m_currentColor. Results leave as messages posted to the host, which is hidden
 * afterwards when it is a popup.
 */
#include "controls/FODropColorPaletteControl.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/controls/WinDialogs.h"
#include "platform/window/WinUser.h"

namespace {

// The 48 colours, row by row from the top, columns 0 to 7.
constexpr COLORREF kTable[CFODropColorPaletteControl::kCells] = {
    RGB(255, 255, 255), RGB(255, 192, 192), RGB(255, 224, 192), RGB(255, 255, 192),
    RGB(192, 255, 192), RGB(192, 255, 255), RGB(192, 192, 255), RGB(255, 192, 255),
    RGB(224, 224, 224), RGB(255, 128, 128), RGB(255, 224, 128), RGB(255, 255, 128),
    RGB(128, 255, 128), RGB(128, 255, 255), RGB(128, 128, 255), RGB(255, 128, 255),
    RGB(192, 192, 192), RGB(255, 0, 0),     RGB(255, 192, 0),   RGB(255, 255, 0),
    RGB(0, 255, 0),     RGB(0, 255, 255),   RGB(0, 0, 255),     RGB(255, 0, 255),
    RGB(128, 128, 128), RGB(192, 0, 0),     RGB(255, 128, 0),   RGB(192, 192, 0),
    RGB(0, 192, 0),     RGB(0, 192, 192),   RGB(0, 0, 192),     RGB(192, 0, 192),
    RGB(64, 64, 64),    RGB(128, 0, 0),     RGB(128, 64, 0),    RGB(128, 128, 0),
    RGB(0, 128, 0),     RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 0, 128),
    RGB(0, 0, 0),       RGB(64, 0, 0),      RGB(128, 64, 64),   RGB(64, 64, 0),
    RGB(0, 64, 0),      RGB(0, 64, 64),     RGB(0, 0, 64),      RGB(64, 0, 64),
};

// Width of the sample at the right end of the button row, shown when the current colour is in no
// cell.
constexpr int kSwatchWidth = 21;
constexpr UINT VK_BREAK_KEY = 0x03;  // VK_CANCEL

// A white two-pixel frame inside and a black one-pixel frame outside.
void DrawDoubleFrame(CDC* dc, CRect rect)
{
    // FrameRgn draws inward from the region's edge. For a rectangle from 10 to 30 the white frame
    // fills pixels 11 and 12 at the left, the black one pixel 9, and pixel 10 keeps what was
    // painted before. The black frame therefore lies outside the given rectangle.
    CRgn inner;
    CRect in = rect;
    in.DeflateRect(1, 1);
    inner.CreateRectRgnIndirect(&in);
    CBrush white(RGB(255, 255, 255));
    dc->FrameRgn(&inner, &white, 2, 2);
    CRgn outer;
    CRect out = rect;
    out.InflateRect(1, 1);
    outer.CreateRectRgnIndirect(&out);
    CBrush black(RGB(0, 0, 0));
    dc->FrameRgn(&outer, &black, 1, 1);
}

}  // namespace

void FOSystemColors::Refresh()
{
    buttonFace = ::GetSysColor(COLOR_BTNFACE);
    buttonShadow = ::GetSysColor(COLOR_BTNSHADOW);
    buttonHighlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    buttonText = ::GetSysColor(COLOR_BTNTEXT);
}

FOSystemColors& FOSystemColors::Get()
{
    // The first call reads the system colours; later calls return the same object unchanged until
    // someone calls Refresh on it.
    static FOSystemColors colors = [] {
        FOSystemColors c;
        c.Refresh();
        return c;
    }();
    return colors;
}

// --- one cell -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CFOColorCellObj, CObject)

BOOL CFOColorCellObj::HitTest(int x, int y) const { return m_rect.PtInRect(CPoint(x, y)); }

void CFOColorCellObj::SetColor(COLORREF color)
{
    m_color = color;
    // The cached brush has the old colour, so it is dropped and PrepareDC makes a new one at the
    // next paint.
    m_brush.reset();
}

void CFOColorCellObj::PrepareDC(CDC* dc)
{
    // The saved level lets RestoreDC undo every selection made here and in Draw, so the cell's
    // brush does not stay selected in the caller's DC. Each PrepareDC needs its RestoreDC, since
    // m_savedDC holds just one level.
    m_savedDC = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    if (!m_brush) {
        m_brush = std::make_unique<CBrush>();
        m_brush->CreateSolidBrush(m_color);
    }
    dc->SelectObject(m_brush.get());
    dc->SelectStockObject(NULL_PEN);
}

void CFOColorCellObj::RestoreDC(CDC* dc) { dc->RestoreDC(m_savedDC); }

void CFOColorCellObj::Draw(CDC* dc)
{
    PrepareDC(dc);
    // The whole cell is painted in the face colour first, which leaves a one-pixel gap around the
    // inset swatch and wipes an old white selection frame.
    dc->FillSolidRect(&m_rect, FOSystemColors::Get().buttonFace);
    CRect swatch = m_rect;
    swatch.DeflateRect(m_inset, m_inset);
    dc->FillSolidRect(&swatch, m_color);
    dc->Draw3dRect(&swatch, FOSystemColors::Get().buttonShadow, FOSystemColors::Get().buttonShadow);
    RestoreDC(dc);
}

void CFOColorCellObj::DrawSelection(CDC* dc) { DrawDoubleFrame(dc, m_rect); }

// --- the palette ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CFODropColorPaletteControl, CObject)

CFODropColorPaletteControl::CFODropColorPaletteControl()
{
    // The palette makes its own font from the description of a stock font. If neither stock font
    // can be read, m_font stays without a handle and Draw keeps the font already in the DC.
    LOGFONT font{};
    CGdiObject* stock = CGdiObject::FromHandle(::GetStockObject(DEFAULT_GUI_FONT));
    if (!stock || !stock->GetSafeHandle())
        stock = CGdiObject::FromHandle(::GetStockObject(ANSI_VAR_FONT));
    if (stock && stock->GetObject(sizeof font, &font) > 0)
        m_font.CreateFontIndirect(&font);
}

CFODropColorPaletteControl::~CFODropColorPaletteControl() = default;

COLORREF CFODropColorPaletteControl::TableColor(int index)
{
    // An index outside 0 to 47 gives black, which is also the colour of cell 40, so the result
    // alone does not tell a bad index.
    return index >= 0 && index < kCells ? kTable[index] : RGB(0, 0, 0);
}

BOOL CFODropColorPaletteControl::Create(CWnd* host, COLORREF color, const CRect& rect, BOOL popup)
{
    // The rectangle, the margin and m_popup feed RecalcLayout, so they must be set before it runs.
    // The host is only referenced, and no window is created here.
    m_controlRect = rect;
    m_host = host;
    m_currentColor = color;
    m_popup = popup;
    RecalcLayout();
    return TRUE;
}

void CFODropColorPaletteControl::LoadPaletteColors()
{
    for (int i = 0; i < kCells; ++i)
        m_cells[static_cast<size_t>(i)].SetColor(kTable[i]);
}

void CFODropColorPaletteControl::RecalcLayout()
{
    // Every layout, hence every resize, sets the cell colours from the table again.
    LoadPaletteColors();
    int left = m_controlRect.left + m_margin;
    int top = m_controlRect.top + 4;
    int right = m_controlRect.right - m_margin;
    int bottom = m_controlRect.bottom - m_margin;
    m_buttonRect.SetRectEmpty();
    // The button row takes its space from the bottom up. For a popup of 164 by 150 with margin 2,
    // the row spans 130 to 148, the separator 126 to 130, and the grid ends at 124.
    if (m_showButtonRow) {
        m_separatorRect = CRect(left, bottom - 22, right, bottom - 18);
        m_buttonRect = CRect(left, bottom - 18, right, bottom);
        m_fullButtonRect = m_buttonRect;
        bottom -= 24;
    }
    if (m_popup)
        top += 10;
    LayoutCells(left, top, right, bottom);
}

void CFODropColorPaletteControl::LayoutCells(int left, int top, int right, int bottom)
{
    m_gridRect = CRect(left, top, right, bottom);
    int x[kColumns + 1];
    int y[kRows + 1];
    // Each edge is computed from the grid's origin rather than by adding a rounded width, so
    // rounding errors do not add up. In a 110-pixel grid starting at 14 a row is 18.33 high, and
    // the first edges are 14, 32 and 50. Neighbours share an edge, and as PtInRect leaves out the
    // right and bottom edges, a point hits one cell at most.
    for (int j = 0; j <= kColumns; ++j)
        x[j] = left + static_cast<int>((1.0 / kColumns) * j * (right - left));
    for (int i = 0; i <= kRows; ++i)
        y[i] = top + static_cast<int>((1.0 / kRows) * i * (bottom - top));
    for (int k = 0; k < kCells; ++k) {
        const int column = k % kColumns;
        const int row = k / kColumns;
        m_cells[static_cast<size_t>(k)].SetRect(CRect(x[column], y[row], x[column + 1], y[row + 1]));
    }
}

void CFODropColorPaletteControl::OnSizeChanged() { RecalcLayout(); }

int CFODropColorPaletteControl::SelectedCell() const
{
    // -1 means a colour outside the table, for which Draw shows the sample in the button row. The
    // table's colours all differ, so this search and FirstCellOf agree; with a repeated colour the
    // painted cell and the keyboard's starting cell would part.
    int selected = -1;
    for (int k = 0; k < kCells; ++k)
        if (m_cells[static_cast<size_t>(k)].GetColor() == m_currentColor)
            selected = k;
    return selected;
}

int CFODropColorPaletteControl::FirstCellOf(COLORREF color) const
{
    for (int k = 0; k < kCells; ++k)
        if (m_cells[static_cast<size_t>(k)].GetColor() == color)
            return k;
    return -1;
}

void CFODropColorPaletteControl::Draw(CDC* dc)
{
    const FOSystemColors& sys = FOSystemColors::Get();
    CFont* oldFont = m_font.GetSafeHandle() ? dc->SelectObject(&m_font) : nullptr;
    dc->FillSolidRect(&m_controlRect, sys.buttonFace);
    if (m_popup) {
        const CRect etched(m_controlRect.left + m_margin, m_controlRect.top + 10, m_controlRect.right - m_margin,
                           m_controlRect.top + 12);
        dc->Draw3dRect(&etched, sys.buttonShadow, RGB(255, 255, 255));
    }
    DrawBorder(dc, m_controlRect, m_borderStyle);
    for (CFOColorCellObj& cell : m_cells)
        cell.Draw(dc);
    // Drawn after all the cells, because the black frame reaches one pixel into the neighbours and
    // a cell painted later would cover it.
    const int selected = SelectedCell();
    if (selected >= 0)
        m_cells[static_cast<size_t>(selected)].DrawSelection(dc);
    if (m_showButtonRow) {
        CRect separator = m_separatorRect;
        separator.bottom -= 2;
        dc->Draw3dRect(&separator, sys.buttonShadow, RGB(255, 255, 255));
        DrawButtonRow(dc, selected < 0);
        const CRect row = m_fullButtonRect;
        // The frames follow DrawButtonRow, which fills the row. With the line-style button shown
        // each half gets its own frame; without it the one button spans the whole row.
        if (m_showLineStyle) {
            if (m_lineStylePressed)
                DrawHotFrame(dc, row.left, row.top, LineStyleSplit(), row.bottom);
            if (m_morePressed)
                DrawHotFrame(dc, LineStyleSplit() + 1, row.top, row.right, row.bottom);
        } else if (m_morePressed) {
            DrawHotFrame(dc, row.left, row.top, row.right, row.bottom);
        }
    }
    // The caller's font goes back, so the DC does not keep m_font selected after this call.
    if (oldFont)
        dc->SelectObject(oldFont);
}

void CFODropColorPaletteControl::DrawBorder(CDC* dc, const CRect& rect, int style)
{
    // Style 2 is the one that draws an edge, made of two nested one-pixel frames; other values
    // draw nothing.
    if (style != 2)
        return;
    dc->Draw3dRect(&rect, RGB(255, 255, 255), RGB(0, 0, 0));
    CRect inner = rect;
    inner.DeflateRect(1, 1);
    dc->Draw3dRect(&inner, FOSystemColors::Get().buttonFace, FOSystemColors::Get().buttonShadow);
}

void CFODropColorPaletteControl::DrawButtonRow(CDC* dc, BOOL showSwatch)
{
    const FOSystemColors& sys = FOSystemColors::Get();
    dc->FillSolidRect(&m_buttonRect, sys.buttonFace);
    // m_buttonRect is narrowed here to the area of the more-colours caption. For a row from 2 to
    // 162 the split is at 82, so the line-style text gets 2 to 82 and the caption 83 to 162, or 83
    // to 139 with the sample shown at 141 to 162.
    m_buttonRect = m_fullButtonRect;
    CRect lineStyleArea;
    if (m_showLineStyle) {
        lineStyleArea = CRect(m_fullButtonRect.left, m_fullButtonRect.top, LineStyleSplit(), m_fullButtonRect.bottom);
        m_buttonRect.left = LineStyleSplit() + 1;
    }
    CRect swatch;
    if (showSwatch) {
        swatch = CRect(m_fullButtonRect.right - kSwatchWidth, m_fullButtonRect.top, m_fullButtonRect.right,
                       m_fullButtonRect.bottom);
        m_buttonRect.right -= 23;
    }
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    if (!m_moreCaption.IsEmpty()) {
        CRect text = m_buttonRect;
        text.DeflateRect(2, 2);
        dc->DrawText(m_moreCaption, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (m_showLineStyle) {
        CRect text = lineStyleArea;
        text.DeflateRect(2, 2);
        dc->DrawText(CString("设置线条风格..."), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (showSwatch) {
        dc->Draw3dRect(&swatch, sys.buttonShadow, RGB(255, 255, 255));
        swatch.DeflateRect(4, 4);
        dc->FillSolidRect(&swatch, m_currentColor);
        dc->Draw3dRect(&swatch, sys.buttonShadow, sys.buttonShadow);
    }
    // Hit testing splits the row itself.
    if (m_showLineStyle)
        m_buttonRect.left = m_fullButtonRect.left;
}

void CFODropColorPaletteControl::DrawHotFrame(CDC* dc, int left, int top, int right, int bottom)
{
    DrawDoubleFrame(dc, CRect(left, top, right, bottom));
}

void CFODropColorPaletteControl::ShowLineStyleRow(BOOL show, BOOL redraw)
{
    // The row keeps its size and is merely split differently, so no new layout is needed, only a
    // repaint.
    m_showLineStyle = show;
    if (redraw && m_host && m_host->GetSafeHwnd())
        InvalidateInflated(m_fullButtonRect);
}

void CFODropColorPaletteControl::InvalidateInflated(const CRect& rect)
{
    if (!m_host || !m_host->GetSafeHwnd())
        return;
    CRect area = rect;
    // The two extra pixels take in the black frame, which lies one pixel outside a cell or button.
    // No erase is asked for.
    area.InflateRect(2, 2);
    m_host->InvalidateRect(&area, FALSE);
}

void CFODropColorPaletteControl::HideHostInPopup()
{
    if (m_popup && m_host && m_host->GetSafeHwnd())
        m_host->ShowWindow(SW_HIDE);
}

void CFODropColorPaletteControl::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Posted, not sent: the receiver runs after the palette's method has returned. Without a host
    // window the message is dropped.
    if (m_host && m_host->GetSafeHwnd())
        m_host->PostMessage(message, wParam, lParam);
}

void CFODropColorPaletteControl::TrackCell(int x, int y)
{
    // The old cell must be looked up before m_currentColor changes, as the selection is derived
    // from that colour; otherwise its frame would not be repainted.
    const int old = SelectedCell();
    for (int k = 0; k < kCells; ++k) {
        if (!m_cells[static_cast<size_t>(k)].HitTest(x, y))
            continue;
        m_currentColor = m_cells[static_cast<size_t>(k)].GetColor();
        if (old >= 0)
            InvalidateInflated(m_cells[static_cast<size_t>(old)].GetBoundsRect());
        InvalidateInflated(m_cells[static_cast<size_t>(k)].GetBoundsRect());
        return;
    }
}

void CFODropColorPaletteControl::OnMouseTrack(UINT, int x, int y)
{
    // Both flags are worked out anew on each call, so dragging from one button to the other, or
    // onto a cell, moves the pressed state along.
    m_morePressed = FALSE;
    m_lineStylePressed = FALSE;
    for (const CFOColorCellObj& cell : m_cells)
        if (cell.HitTest(x, y)) {
            TrackCell(x, y);
            return;
        }
    if (!m_showButtonRow || !m_buttonRect.PtInRect(CPoint(x, y)))
        return;
    if (m_showLineStyle && x < LineStyleSplit())
        m_lineStylePressed = TRUE;
    else
        m_morePressed = TRUE;
    InvalidateInflated(m_fullButtonRect);
}

void CFODropColorPaletteControl::OnButtonUp(UINT, int x, int y)
{
    // m_lineStylePressed is not cleared here, since ChooseColor still tests it afterwards; the
    // next OnMouseTrack resets it.
    if (m_morePressed || m_lineStylePressed) {
        m_morePressed = FALSE;
        InvalidateInflated(m_fullButtonRect);
    }
    // The point of release decides, not the point of the press: dragging from a button onto a cell
    // and letting go there chooses that cell's colour.
    for (const CFOColorCellObj& cell : m_cells)
        if (cell.HitTest(x, y)) {
            ChooseColor(cell.GetColor(), 0);
            return;
        }
    if (!m_showButtonRow || !m_buttonRect.PtInRect(CPoint(x, y)))
        return;
    if (m_showLineStyle && x < LineStyleSplit()) {
        Post(WM_FO_LINESTYLE, m_currentColor, 0);
        HideHostInPopup();
        return;
    }
    Post(WM_FO_MORECOLORS, m_currentColor, 0);
    HideHostInPopup();
}

void CFODropColorPaletteControl::ChooseColor(COLORREF color, LPARAM lParam)
{
    // After a press on the line-style button the palette chose no colour.
    if (!m_lineStylePressed)
        Post(WM_FO_COLORCHOSEN, color, lParam);
    if (m_showButtonRow)
        InvalidateInflated(m_fullButtonRect);
    HideHostInPopup();
}

void CFODropColorPaletteControl::CancelPalette(COLORREF color, LPARAM lParam)
{
    Post(WM_FO_PALETTECANCEL, color, lParam);
    if (m_showButtonRow)
        InvalidateInflated(m_fullButtonRect);
    HideHostInPopup();
}

void CFODropColorPaletteControl::MoveHighlight(COLORREF color)
{
    // Looked up once before and once after the change, so both the cell left and the cell reached
    // are repainted. A colour outside the table has no cell, so the button row is repainted for
    // its sample.
    const int old = SelectedCell();
    m_currentColor = color;
    const int now = SelectedCell();
    if (old >= 0)
        InvalidateInflated(m_cells[static_cast<size_t>(old)].GetBoundsRect());
    if (now >= 0)
        InvalidateInflated(m_cells[static_cast<size_t>(now)].GetBoundsRect());
    else
        InvalidateInflated(m_fullButtonRect);
}

void CFODropColorPaletteControl::OnKeyDown(UINT key)
{
    // Covers VK_CANCEL (3) to VK_DOWN (40), the lowest and highest keys handled below.
    if (key < 3 || key > 40)
        return;
    const int first = FirstCellOf(m_currentColor);
    // A colour outside the table starts from cell 0, so Right goes to cell 1 and Left to cell 47.
    const int at = first < 0 ? 0 : first;
    int row = at / kColumns;
    int column = at % kColumns;
    switch (key) {
    case VK_ESCAPE:
    case VK_BREAK_KEY:
        if (m_popup)
            CancelPalette(m_currentColor, 0);
        return;
    case VK_RETURN:
        if (m_popup)
            ChooseColor(m_currentColor, 0);
        return;
    case VK_TAB:
        // Shift+Tab moves the focus to the previous tab stop of the host's parent. Plain Tab acts
        // like the more-colours button and does nothing when the row is hidden.
        if (::GetKeyState(VK_SHIFT) < 0) {
            if (CWnd* parent = m_host ? m_host->GetParent() : nullptr)
                if (HWND previous = ::GetNextDlgTabItem(parent->m_hWnd, ::GetFocus(), TRUE))
                    ::SetFocus(previous);
        } else if (m_showButtonRow) {
            Post(WM_FO_MORECOLORS, m_currentColor, 0);
            HideHostInPopup();
        }
        return;
    case VK_LEFT: {
        // Left and Right run through the cells in reading order and cross rows: Right from 7 goes
        // to 8, and Left from 0 wraps to 47.
        const int index = at == 0 ? kCells - 1 : at - 1;
        MoveHighlight(m_cells[static_cast<size_t>(index)].GetColor());
        return;
    }
    case VK_RIGHT: {
        const int index = at == kCells - 1 ? 0 : at + 1;
        MoveHighlight(m_cells[static_cast<size_t>(index)].GetColor());
        return;
    }
    case VK_UP:
        // Up and Down stay in their column and wrap: Up from cell 3 goes to 5 * 8 + 3 = 43, and
        // Down from 43 returns to 3.
        row = row == 0 ? kRows - 1 : row - 1;
        break;
    case VK_DOWN:
        row = row == kRows - 1 ? 0 : row + 1;
        break;
    default:
        return;
    }
    // The new position is kept only as its colour, and the next key press finds the cell again
    // from it. This relies on every table colour being different.
    MoveHighlight(m_cells[static_cast<size_t>(row * kColumns + column)].GetColor());
}
