/*
 * Places strings in a grid and lets the user choose among them by key or mouse. IndexToCell and
 * CellToIndex convert between item number and cell, GetCellRect turns the cell into pixels, and
 * GetTextRect narrows that to the text; Draw and HitTestHandle both use this last rectangle, so
 * what is painted and what can be hit agree. The handlers share m_current, the current cell, and
 * m_marked, the item numbers toggled in multi-selection mode. The list keeps only pointers to its
 * font item and colours, so these must outlive it.
 */
#include "draw/base/DrawList.h"

#include <algorithm>

#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "platform/base/ResourceHandle.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"

IMPLEMENT_DYNCREATE(CDrawList, CQKDrawObj)

namespace {

// A DC to measure texts with when no paint DC is at hand.
class ScreenDC {
public:
    ScreenDC() : m_hdc(::GetDC(nullptr)) {}
    ~ScreenDC() { ::ReleaseDC(nullptr, m_hdc); }
    CDC* dc() const { return CDC::FromHandle(m_hdc); }

private:
    HDC m_hdc;
};

// Added by GetCellRect to the top of every row, so row 0 starts 10 pixels below the rectangle's
// top edge.
constexpr int kTopMargin = 10;

}  // namespace

CDrawList::CDrawList() = default;

CDrawList::CDrawList(const RECT* rect, int columns, int rows, CFontItem* font, const COLORREF* text,
                     const COLORREF* secondText, const COLORREF* mark, const COLORREF* background, UINT style)
    : CQKDrawObj(rect),
      m_nColumns(columns),
      m_nRows(rows),
      m_pFont(font),
      m_pText(text),
      m_pSecondText(secondText),
      m_pMark(mark),
      m_pBackground(background)
{
    if (m_nColumns < 1 && m_nRows < 1)
        m_nColumns = 1;
    AddStyle(style);
    int h = FontHeight();
    int width = m_rect.right - m_rect.left;
    int height = m_rect.bottom - m_rect.top;
    m_nCellWidth = m_nColumns < 1 ? width : width / m_nColumns;
    // A row is at least the font height plus 2: with a 12 pixel font, a height of 100 and 4 rows
    // it is max(14, 25) = 25; with 10 rows it is max(14, 10) = 14.
    m_nCellHeight = m_nRows < 1 ? h + 2 : std::max(h + 2, height / m_nRows);
    if (TestStyle(LIST_TALL_CELLS))
        m_nCellHeight = h + 6;
    // Half of what the text leaves free: a 25 pixel cell and a 12 pixel font give (25 - 12 - 2) /
    // 2 = 5.
    if (TestStyle(LIST_CENTRE_Y))
        m_nOffsetY = (m_nCellHeight - h - 2) / 2;
    if (TestStyle(LIST_MARK_ICON)) {
        m_hMarkIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(LIST_MARK_ICON_ID));
        // Text moves right only when the icon did load; otherwise m_nTextStart stays 0 and Draw
        // marks the current item with a red rectangle.
        if (m_hMarkIcon)
            m_nTextStart = ::GetSystemMetrics(SM_CXICON);
    }
}

// Measures on a screen DC, since layout also happens outside painting; without a font the height
// counts as 12.
int CDrawList::FontHeight() const
{
    CFont* font = m_pFont ? m_pFont->GetFont() : nullptr;
    if (!font)
        return 12;
    ScreenDC screen;
    CFont* old = screen.dc()->SelectObject(font);
    TEXTMETRIC tm{};
    screen.dc()->GetTextMetrics(&tm);
    screen.dc()->SelectObject(old);
    return tm.tmHeight;
}

int CDrawList::TextWidth(const CString& text, CDC* dc) const
{
    CFont* font = m_pFont ? m_pFont->GetFont() : nullptr;
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    int width = dc->GetTextExtent(text).cx;
    if (old)
        dc->SelectObject(old);
    return width;
}

// A fixed count wins; otherwise the items are divided by the fixed rows, rounding up: 7 items in 3
// rows need (7 + 2) / 3 = 3 columns. An empty list still has one column, so callers can divide by
// the result.
int CDrawList::GetColumns() const
{
    if (m_nColumns > 0)
        return m_nColumns;
    int n = GetItemCount();
    return m_nRows > 0 ? std::max(1, (n + m_nRows - 1) / m_nRows) : 1;
}

// May call GetColumns, which reads m_nRows directly and not this method; calling back from there
// would recurse when neither count is fixed.
int CDrawList::GetRows() const
{
    if (m_nRows > 0)
        return m_nRows;
    int columns = GetColumns();
    return std::max(1, (GetItemCount() + columns - 1) / columns);
}

// With 7 items in 3 columns, index 5 is column 2, row 1; with LIST_BY_COLUMNS the same grid has 3
// rows and index 5 is column 1, row 2. An index outside the list gives {-1, -1}, which the other
// methods take as no cell.
POINT CDrawList::IndexToCell(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return POINT{-1, -1};
    if (TestStyle(LIST_BY_COLUMNS))
        return POINT{index / GetRows(), index % GetRows()};
    return POINT{index % GetColumns(), index / GetColumns()};
}

// Only negative cells are refused. An empty place at the end of the grid still gets a number, such
// as 8 for column 2, row 2 of 7 items in 3 columns, so callers must compare it with the item
// count.
int CDrawList::CellToIndex(int column, int row) const
{
    if (column < 0 || row < 0)
        return -1;
    return TestStyle(LIST_BY_COLUMNS) ? column * GetRows() + row : row * GetColumns() + column;
}

BOOL CDrawList::GetCellRect(int column, int row, RECT* out) const
{
    if (column < 0 || row < 0 || !out)
        return FALSE;
    out->left = m_rect.left + column * m_nCellWidth;
    out->top = m_rect.top + kTopMargin + row * m_nCellHeight;
    out->right = out->left + m_nCellWidth;
    out->bottom = out->top + m_nCellHeight;
    return TRUE;
}

// The result covers just the text, not its cell, so a click beside a short text misses the item.
// An index outside the list leaves an empty rectangle.
void CDrawList::GetTextRect(RECT* out, int index, CDC* dc) const
{
    if (!out)
        return;
    POINT cell = IndexToCell(index);
    *out = RECT{};
    if (cell.x < 0 || !GetCellRect(cell.x, cell.y, out))
        return;
    ScreenDC screen;
    CDC* measure = dc ? dc : screen.dc();
    CFont* font = m_pFont ? m_pFont->GetFont() : nullptr;
    CFont* old = font ? measure->SelectObject(font) : nullptr;
    CSize extent = measure->GetTextExtent(m_items[index]);
    if (old)
        measure->SelectObject(old);
    int offsetX = m_nOffsetX;
    // The icon strip is taken off before centring: a cell of 100, a strip of 32 and a text of 40
    // give an offset of 14, so the text starts 46 pixels into the cell. A text wider than the cell
    // starts at offset 0.
    if (TestStyle(LIST_CENTRE_X))
        offsetX = std::max(0, (m_nCellWidth - m_nTextStart - static_cast<int>(extent.cx)) / 2);
    out->left += m_nTextStart + offsetX;
    out->top += m_nOffsetY;
    out->right = out->left + extent.cx;
    out->bottom = out->top + extent.cy;
}

// Appends to the items already there, then widens the cells to the longest text and rebuilds the
// rectangle from the grid. m_nTextWidth only grows here.
int CDrawList::SetItems(const CStringArray& items, CQKView* view)
{
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        m_items.Add(items[i]);
    ScreenDC screen;
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        m_nTextWidth = std::max(m_nTextWidth, TextWidth(m_items[i], screen.dc()));
    if (TestStyle(LIST_TEXT_WIDTH_CELLS))
        m_nCellWidth = m_nTextWidth + m_nTextStart;
    else
        m_nCellWidth = std::max(m_nCellWidth, m_nTextWidth + m_nTextStart);
    m_rect.right = m_rect.left + GetColumns() * m_nCellWidth;
    m_rect.bottom = m_rect.top + GetRows() * m_nCellHeight;
    if (view) {
        RECT area{};
        view->GetDrawRect(&area);
        SIZE size{m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
        bool shrink = false;
        // Too wide a list gives up height for a horizontal scroll bar, too high a list gives up
        // width for a vertical one. The second test sees the height already reduced by the first,
        // and SetSize then divides what is left into cells.
        if (size.cx > area.right - area.left) {
            size.cy -= ::GetSystemMetrics(SM_CYHSCROLL);
            shrink = true;
        }
        if (size.cy > area.bottom - area.top) {
            size.cx -= ::GetSystemMetrics(SM_CXVSCROLL);
            shrink = true;
        }
        if (shrink)
            SetSize(&size, view);
    }
    return GetItemCount();
}

// With multi-selection there is no single choice to report, so the answer is -1 even while a
// current cell exists; Draw and HitTestHandle therefore work the index out from m_current
// themselves.
int CDrawList::GetCurrentIndex() const
{
    if (TestStyle(LIST_MULTI_SELECT))
        return -1;
    return CellToIndex(m_current.x, m_current.y);
}

// With multi-selection the argument is taken as a character code: 65 returns the position of the
// first item whose whole text is "A", whether or not m_marked holds it. Otherwise the index comes
// back if it is the current one, else -1.
int CDrawList::IsMarked(int index) const
{
    if (TestStyle(LIST_MULTI_SELECT)) {
        char wanted = static_cast<char>(index & 0xFF);
        for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
            if (m_items[i].GetLength() == 1 && m_items[i][0] == wanted)
                return static_cast<int>(i);
        return -1;
    }
    return index == CellToIndex(m_current.x, m_current.y) ? index : -1;
}

BOOL CDrawList::IsItemMarked(int index) const
{
    for (INT_PTR i = 0; i < m_marked.GetSize(); ++i)
        if (m_marked[i] == static_cast<DWORD>(index))
            return TRUE;
    return FALSE;
}

// Adds the index only when the search finds none, so m_marked holds no duplicates and removing the
// first match is enough.
void CDrawList::ToggleMark(int index)
{
    for (INT_PTR i = 0; i < m_marked.GetSize(); ++i) {
        if (m_marked[i] == static_cast<DWORD>(index)) {
            m_marked.RemoveAt(i);
            return;
        }
    }
    m_marked.Add(static_cast<DWORD>(index));
}

// Lends the cell's rectangle to m_oldRect for the one InvalidateObject call and then restores it.
// The extra pixel on each side makes room for the red frame, which Draw puts just outside the
// text. A cell of {-1, -1} has no rectangle and is skipped.
void CDrawList::RepaintCell(POINT cell, CQKView* view)
{
    RECT r{};
    if (!view || !GetCellRect(cell.x, cell.y, &r))
        return;
    ::InflateRect(&r, 1, 1);
    RECT saved = m_oldRect;
    m_oldRect = r;
    view->InvalidateObject(this);
    m_oldRect = saved;
}

// The old cell is repainted before m_current moves, because afterwards its position is lost and
// its mark would stay on the screen. An index outside the list changes nothing and gives -1.
int CDrawList::SelectIndex(int index, CQKView* view)
{
    if (index < 0 || index >= GetItemCount())
        return -1;
    if (TestStyle(LIST_MULTI_SELECT))
        ToggleMark(index);
    RepaintCell(m_current, view);
    RepaintCell(m_current, view);
    m_current = IndexToCell(index);
    RepaintCell(m_current, view);
    return index;
}

void CDrawList::ClearMarks(CQKView* view)
{
    m_marked.RemoveAll();
    if (!view)
        return;
    RECT area{};
    view->GetDrawRect(&area);
    SetRect(&area, view);
}

HCURSOR CDrawList::GetHandleCursor(int) { return ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(LIST_HAND_CURSOR_ID)); }

void CDrawList::Draw(CDC* dc, const RECT* clip)
{
    if (!dc)
        return;
    CFont* font = m_pFont ? m_pFont->GetFont() : nullptr;
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    int oldMode = dc->SetBkMode(TRANSPARENT);
    COLORREF first = m_pText ? *m_pText : RGB(255, 255, 255);
    // The second colour falls back to the first, so a list without one draws chequered and marked
    // items in the normal text colour.
    COLORREF second = m_pSecondText ? *m_pSecondText : first;
    COLORREF oldColor = dc->SetTextColor(first);
    CBrush markBrush;
    markBrush.CreateSolidBrush(m_pMark ? *m_pMark : RGB(0, 0, 128));
    int currentIndex = CellToIndex(m_current.x, m_current.y);
    for (int i = 0; i < GetItemCount(); ++i) {
        POINT cell = IndexToCell(i);
        RECT text{};
        GetTextRect(&text, i, dc);
        RECT meet{};
        if (clip && !::IntersectRect(&meet, &text, clip))
            continue;
        COLORREF color = first;
        // Cells whose column and row are both even or both odd take the second colour: (0, 0), (1,
        // 1) and (0, 2), but not (1, 0).
        if (TestStyle(LIST_CHEQUER) && (cell.x % 2) == (cell.y % 2))
            color = second;
        // Comes after the chequer test so that a marked item has the second colour on the mark
        // brush in whichever cell it stands.
        if (TestStyle(LIST_MULTI_SELECT) && IsItemMarked(i)) {
            dc->FillRect(&text, &markBrush);
            color = second;
        }
        dc->SetTextColor(color);
        dc->DrawText(m_items[i], &text, DT_SINGLELINE | DT_NOPREFIX);
        if (i != currentIndex)
            continue;
        if (m_hMarkIcon) {
            // The icon goes into the strip that m_nTextStart keeps free left of the text.
            dc->DrawIcon(text.left - m_nTextStart, text.top, m_hMarkIcon);
        } else {
            CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
            CPen* oldPen = dc->SelectObject(&pen);
            // A hollow brush, since Rectangle would otherwise fill its inside and cover the text
            // just drawn.
            CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
            dc->Rectangle(text.left - 1, text.top - 1, text.right + 1, text.bottom + 1);
            // The pen must be out of the DC before it is destroyed at the end of this block.
            dc->SelectObject(oldPen);
            if (oldBrush)
                dc->SelectObject(static_cast<CBrush*>(oldBrush));
        }
    }
    dc->SetTextColor(oldColor);
    dc->SetBkMode(oldMode);
    if (oldFont)
        dc->SelectObject(oldFont);
}

// The size is a wish: the rectangle is rebuilt from whole cells. A width of 200 for 3 columns
// gives cells of 66 and a rectangle of 198, or a wider one when the longest text needs more than
// 66.
void CDrawList::SetSize(const SIZE* size, CQKView* view)
{
    if (!size)
        return;
    int h = FontHeight();
    m_nCellHeight = size->cy / GetRows();
    m_nCellWidth = std::max(size->cx / GetColumns(), m_nTextWidth);
    if (TestStyle(LIST_TEXT_WIDTH_CELLS))
        m_nCellWidth = m_nTextWidth;
    m_nCellHeight = std::max(m_nCellHeight, TestStyle(LIST_TALL_CELLS) ? h + 4 : h);
    if (TestStyle(LIST_CENTRE_Y))
        m_nOffsetY = std::max(0, (m_nCellHeight - h - 2) / 2);
    RECT r{m_rect.left, m_rect.top, m_rect.left + GetColumns() * m_nCellWidth,
           m_rect.top + GetRows() * m_nCellHeight};
    SetRect(&r, view);
}

int CDrawList::HitTestHandle(int x, int y, CQKView* view, int buttonDown, int)
{
    ScreenDC screen;
    POINT p{x, y};
    for (int i = 0; i < GetItemCount(); ++i) {
        RECT text{};
        GetTextRect(&text, i, screen.dc());
        if (!::PtInRect(&text, p))
            continue;
        if (buttonDown) {
            // A press selects, and in multi-selection mode also toggles the mark; a plain move
            // only shifts the current cell, and only onto another item, so moving within one text
            // causes no repaint.
            SelectIndex(i, view);
        } else if (i != CellToIndex(m_current.x, m_current.y)) {
            RepaintCell(m_current, view);
            m_current = IndexToCell(i);
            RepaintCell(m_current, view);
        }
        return i;
    }
    return 0;
}

void CDrawList::Activate(int enter, CQKView* view)
{
    // Uses the view's normal Enter handling; SendMessage returns only after the key has been
    // processed.
    if (enter && view && view->GetSafeHwnd())
        ::SendMessage(view->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0);
}

void CDrawList::MoveCurrent(UINT key)
{
    int columns = GetColumns();
    int rows = GetRows();
    int count = GetItemCount();
    POINT c = m_current;
    // With no current cell the move starts from the first one, so an initial Down lands on row 1
    // if that holds an item.
    if (c.x < 0 || c.y < 0)
        c = POINT{0, 0};
    // The column and row limits are needed besides the index: in a grid of 3 columns, column 3 of
    // row 0 would give index 3, which is really the first cell of row 1.
    auto exists = [&](int col, int row) {
        int index = CellToIndex(col, row);
        return index >= 0 && index < count && col < columns && row < rows;
    };
    switch (key) {
    case VK_LEFT: {
        int col = c.x - 1;
        // Wraps to the last column that holds an item. With 7 items in 3 columns, row 2 has only
        // column 0, so the search passes 2 and 1 and stays at 0.
        if (col < 0) {
            col = columns - 1;
            while (col > 0 && !exists(col, c.y))
                --col;
        }
        c.x = col;
        break;
    }
    case VK_UP:
        // Wraps to the bottom in the same way: from column 1, row 0 of those 7 items it tries row
        // 2, finds no item and stops at row 1.
        c.y = c.y - 1 < 0 ? rows - 1 : c.y - 1;
        while (c.y > 0 && !exists(c.x, c.y))
            --c.y;
        break;
    case VK_RIGHT:
        c.x = exists(c.x + 1, c.y) ? c.x + 1 : 0;
        break;
    case VK_DOWN:
        c.y = exists(c.x, c.y + 1) ? c.y + 1 : 0;
        break;
    default:
        break;
    }
    m_current = c;
}

// Returns TRUE only for keys the list used; Enter without multi-selection is refused, leaving the
// choice to the caller. The current cell is repainted first, while m_current still points at it.
BOOL CDrawList::OnObjectKey(UINT nChar, UINT, UINT, CQKView* view)
{
    RepaintCell(m_current, view);
    switch (nChar) {
    case VK_RETURN:
        if (!TestStyle(LIST_MULTI_SELECT))
            return FALSE;
        ToggleMark(CellToIndex(m_current.x, m_current.y));
        RepaintCell(m_current, view);
        return TRUE;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        MoveCurrent(nChar);
        break;
    case 'C':
    case 'c':
        // A negative key state means Alt is held down, so Alt+C clears the marks and a plain C is
        // refused.
        if (TestStyle(LIST_MULTI_SELECT) && ::GetKeyState(VK_MENU) < 0) {
            ClearMarks(view);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
    RECT cell{};
    GetCellRect(m_current.x, m_current.y, &cell);
    if (view) {
        view->InvalidateObject(this);
        view->OnAreaChanged(cell);
    }
    return TRUE;
}
