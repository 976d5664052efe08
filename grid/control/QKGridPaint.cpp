// CQKGridCtrl: the paint loop, the cell painters and redraws outside a paint.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "draw/base/PublicData.h"
#include "grid/columns/CellValues.h"
#include "grid/columns/ColumnCatalogue.h"
#include "grid/columns/ReportColumn.h"
#include "grid/control/GridStyle.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

// Paints the grid and repaints single cells between paints. A paint fills the client area, then
// lays out each panel: header rows first, then fixed columns and data cells row by row, with the
// grid lines around them. Cells go to one of two painters, which choose colours, font and format
// from the cell's state and its column descriptor; columns with bar style bits are passed on to a
// bar painter. Direct redraws use the same painters on a client context, while a grid with several
// panels is invalidated instead. Flash entries are keyed by cell and looked up by the data
// painter.
constexpr int kCellMargin = 1;

// Inverts each channel, so (255, 200, 0) becomes (0, 55, 255); DrawCell uses it for the caption on
// a sorted header's fill.
COLORREF Complement(COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); }

// Only the tags go. The painters test and measure the stripped string and keep the tagged one for
// DrawSubscriptText.
CString StripSubTags(CString text)
{
    text.Replace("<sub>", "");
    text.Replace("</sub>", "");
    return text;
}

// DrawDataCell looks up a flash only for these column ids, and then only with an option bit set.
bool IsFlashColumn(int id)
{
    switch (id) {
    case 10049: case 10050: case 10052: case 10057: case 10170: case 10175: case 10177: case 10178:
        return true;
    default:
        return false;
    }
}

// A small filled triangle, pointing up or down, with its left edge at x.
void DrawTriangle(CDC* dc, int x, int yCentre, bool up, COLORREF colour)
{
    // The shape is 8 pixels wide and reaches 3 above and below the centre; callers work out x from
    // that width.
    POINT pts[3];
    if (up) {
        pts[0] = {x, yCentre + 3};
        pts[1] = {x + 8, yCentre + 3};
        pts[2] = {x + 4, yCentre - 3};
    } else {
        pts[0] = {x, yCentre - 3};
        pts[1] = {x + 8, yCentre - 3};
        pts[2] = {x + 4, yCentre + 3};
    }
    CPen pen(PS_SOLID, 1, colour);
    CBrush brush(colour);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->Polygon(pts, 3);
    // The old objects go back before the local pen and brush are destroyed, since GDI must not
    // delete an object still selected into a context.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

// Text with "<sub>" markup: the marked parts two thirds high and a third lower.
void DrawSubscriptText(CDC* dc, const CString& text, CRect rect, UINT format)
{
    const CString plain = StripSubTags(text);
    CFont* current = dc->GetCurrentFont();
    if (!current) {
        dc->DrawText(plain, &rect, format);
        return;
    }
    LOGFONT lf{};
    current->GetLogFont(&lf);
    // Scaling keeps the sign, which tells GDI whether the height means cell or character height:
    // -12 becomes -8.
    lf.lfHeight = lf.lfHeight * 2 / 3;
    CFont small;
    small.CreateFontIndirect(&lf);
    // Measured wholly in the full-size font and used only to place the start. The max calls below
    // keep that start inside the rectangle when the text is too large for it.
    const CSize extent = dc->GetTextExtent(plain);
    int x = rect.left, y = rect.top;
    if (format & DT_BOTTOM)
        y = std::max(static_cast<int>(rect.top), static_cast<int>(rect.bottom - extent.cy));
    else if (format & DT_VCENTER)
        y = std::max(static_cast<int>(rect.top), static_cast<int>(rect.top + (rect.Height() - extent.cy) / 2));
    if (format & DT_RIGHT)
        x = std::max(static_cast<int>(rect.left), static_cast<int>(rect.right - extent.cx));
    else if (format & DT_CENTER)
        x = std::max(static_cast<int>(rect.left), static_cast<int>(rect.left + (rect.Width() - extent.cx) / 2));
    // Clears the centre, right, vertical centre and bottom flags, which x and y already account
    // for; left in, they would align each part anew in the remaining space.
    format &= ~0xFu;
    std::string rest = text.GetString();
    // Draws one run from x to the right edge, then advances x by its width, measured while the
    // run's own font is still selected.
    auto drawPart = [&](const std::string& part, CFont* font, int top) {
        if (part.empty())
            return;
        CFont* old = dc->SelectObject(font);
        CRect r(x, top, rect.right, rect.bottom);
        dc->DrawText(part.c_str(), static_cast<int>(part.size()), &r, format | DT_SINGLELINE | DT_NOPREFIX);
        x += dc->GetTextExtent(part.c_str(), static_cast<int>(part.size())).cx;
        dc->SelectObject(old);
    };
    // Each pass draws the text before a tag and then the marked part. For H, a marked 2 and O, one
    // pass draws H and the small 2, and O is left for the call after the loop.
    while (!rest.empty() && x <= rect.right) {
        const size_t open = rest.find("<sub>");
        if (open == std::string::npos)
            break;
        drawPart(rest.substr(0, open), current, y);
        const size_t close = rest.find("</sub>", open + 5);
        if (close == std::string::npos) {
            // An opening tag with no closing one is dropped, and the text after it carries on at
            // normal size.
            rest = rest.substr(open + 5);
            continue;
        }
        drawPart(rest.substr(open + 5, close - open - 5), &small, rect.top + rect.Height() / 3);
        rest = rest.substr(close + 6);
    }
    if (x <= rect.right)
        drawPart(rest, current, y);
}

}  // namespace

void CQKGridCtrl::OnPaint()
{
    CPaintDC dc(this);
    OnDraw(&dc);
}

void CQKGridCtrl::OnDraw(CDC* dc)
{
    // No memory bitmap of our own: a window's paint context draws on the
    // image of its top-level window, which reaches the screen in one piece
    // when the paint is over, so a partly painted grid is never seen; a
    // second buffer would only add a copy of every pixel per paint.
    dc->SetBkMode(TRANSPARENT);
    CRect client;
    GetClientRect(&client);
    // Filling the whole client first gives background wherever no cell is drawn, and lets
    // InvalidateGrid ask for a paint without erasing.
    dc->FillSolidRect(&client, GridColor(kColorBackground));
    CRect panelRect;
    GetGridClientRect(&panelRect);
    // Panels stand side by side, one grid client width apart: at 300 pixels they start at 0, 300
    // and 600.
    for (int k = 0; k < m_panelCount; ++k)
        DrawGrid(dc, k * panelRect.Width(), k);
}

void CQKGridCtrl::DrawLines(CDC* dc, const CRect& rect, bool horizontal, bool vertical)
{
    if (horizontal) {
        CPen pen(PS_SOLID, 1, GridColor(kColorHorzLine));
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(rect.left, rect.bottom);
        // LineTo leaves out its end pixel, so the line runs one further to include the corner at
        // right, bottom.
        dc->LineTo(rect.right + 1, rect.bottom);
        dc->SelectObject(old);
    }
    if (vertical) {
        CPen pen(PS_SOLID, 1, GridColor(kColorVertLine));
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(rect.right, rect.top);
        dc->LineTo(rect.right, rect.bottom + 1);
        dc->SelectObject(old);
    }
}

void CQKGridCtrl::DrawRaisedEdges(CDC* dc, int row, const CRect& rect)
{
    // The focus row of the data rows stays flat, so it reads as pressed.
    if (!(m_flags & GGF_RAISED_FIXED) || (row >= m_fixedRows && row == m_focusCell.row))
        return;
    CPen light(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    CPen dark(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    CPen* old = dc->SelectObject(&light);
    // The light line owns the bottom left and top right corners. The dark one starts a pixel below
    // the top and stops short of the left edge, so neither overwrites the other.
    dc->MoveTo(rect.left, rect.bottom);
    dc->LineTo(rect.left, rect.top);
    dc->LineTo(rect.right + 1, rect.top);
    dc->SelectObject(&dark);
    dc->MoveTo(rect.right, rect.top + 1);
    dc->LineTo(rect.right, rect.bottom);
    dc->LineTo(rect.left, rect.bottom);
    dc->SelectObject(old);
}

void CQKGridCtrl::DrawGrid(CDC* dc, int xOffset, int panel)
{
    CRect client;
    GetGridClientRect(&client);
    const int fixedHeight = GetFixedRowHeight();
    const int fixedWidth = GetFixedColumnWidth();
    GridCellRange visible;
    CRect visibleRect;
    GetVisibleNonFixedCellRange(&visible, &visibleRect);
    // Raised cells draw their own edges instead of grid lines.
    const bool raised = (m_flags & GGF_RAISED_FIXED) != 0;
    const bool horz = !raised && (m_flags & (GGF_HORZ_LINES | GGF_BOTH_LINES)) != 0;
    const bool vert = !raised && (m_flags & (GGF_VERT_LINES | GGF_BOTH_LINES)) != 0;
    CPen horzPen(PS_SOLID, 1, GridColor(kColorHorzLine));
    CPen horzDot(PS_DOT, 1, GridColor(kColorHorzLine));
    CPen vertPen(PS_SOLID, 1, GridColor(kColorVertLine));
    CPen vertDot(PS_DOT, 1, GridColor(kColorVertLine));
    CPen* oldPen = dc->SelectObject(&horzPen);
    // Later panels continue the row sequence: with rows 1 to 20 visible, the second panel adds 20
    // and shows 21 to 40.
    const int rowShift = panel * visible.maxRow;
    // Positions are worked out in first panel coordinates and moved by xOffset only when handed to
    // a painter.
    const auto shifted = [xOffset](CRect r) {
        r.OffsetRect(xOffset, 0);
        return r;
    };

    // Header block.
    int y = 0;
    for (int row = 0; row < m_fixedRows; ++row) {
        const int h = GetRowHeight(row);
        int x = 0;
        if (IsHeaderHidden()) {
            CRect title(client.left + 1, y, client.right - 1, y + h - 1);
            CFont* font = GetFont(0);
            // A title drawn in place of the hidden header resizes its row to the font's text
            // height plus 5, so y then advances by a fresh GetRowHeight, not by h.
            if (DrawHeaderTitle(dc, shifted(title), font)) {
                CFont* old = dc->SelectObject(font);
                const int height = dc->GetTextExtent("A", 1).cy + 5;
                dc->SelectObject(old);
                SetRowHeight(row, height);
            }
            y += GetRowHeight(row);
            continue;
        }
        const int headerMode = visible.maxRow == 0 ? kDrawLastInColumn : kDrawOrdinary;
        for (int col = 0; col < m_fixedColumns; ++col) {
            const int w = GetColumnWidth(col);
            // Cell rectangles end one pixel early: a 50 wide cell at x 100 gets right 149. Fills
            // exclude the right edge and stop at 148, which leaves pixel 149 for the grid line.
            DrawCell(dc, row, col, shifted(CRect(x, y, x + w - 1, y + h - 1)), false, headerMode);
            x += w;
        }
        for (int col = visible.minCol; col <= visible.maxCol && col >= 0; ++col) {
            const int w = GetColumnWidth(col);
            int mode = kDrawOrdinary;
            if (m_panelCount > 1 && col == visible.maxCol)
                mode = kDrawPanelEdge | (((panel + 1) * client.Width()) << 16);
            DrawCell(dc, row, col, shifted(CRect(x, y, x + w - 1, y + h - 1)), true, mode);
            x += w;
        }
        y += h;
    }

    // Fixed columns and data cells, row by row.
    y = GetFixedRowHeight();  // a drawn title may have changed it
    for (int row = visible.minRow; row <= visible.maxRow && row >= m_fixedRows; ++row) {
        const int h = GetRowHeight(row);
        const int displayRow = row + rowShift;
        // A later panel can run past the last row, and then the rest of it has no cells.
        if (displayRow >= m_rows)
            break;
        const int mode = row == visible.maxRow ? kDrawLastInColumn : kDrawOrdinary;
        int x = 0;
        for (int col = 0; col < m_fixedColumns; ++col) {
            const int w = GetColumnWidth(col);
            DrawCell(dc, displayRow, col, shifted(CRect(x, y, x + w - 1, y + h - 1)), true, mode);
            x += w;
        }
        for (int col = visible.minCol; col <= visible.maxCol && col >= 0; ++col) {
            const int w = GetColumnWidth(col);
            CRect cell(x, y, x + w - 1, y + h - 1);
            int cellMode = mode;
            if (m_panelCount > 1 && col == visible.maxCol) {
                const int panelEdge = client.right;
                // Clips the last column to the panel and leaves a gap of 5. With the edge at 300,
                // a right of 310 becomes 295 and loses its text, since part of the column is cut
                // off; a right of 280 becomes 275 and keeps it.
                cell.right = std::min(static_cast<int>(cell.right), panelEdge) - 5;
                cellMode = static_cast<int>(cell.right) + 5 >= panelEdge ? kDrawNoText : kDrawOrdinary;
                // The last panel gets 4 of those pixels back, after the text decision so that the
                // widening cannot change it.
                if (panel == m_panelCount - 1)
                    cell.right += 4;
            }
            DrawDataCell(dc, displayRow, col, shifted(cell), true, cellMode);
            if (vert) {
                // Selected again for each cell, because the horizontal pass of the row above
                // leaves the dotted pen in the context.
                dc->SelectObject(&vertPen);
                dc->MoveTo(xOffset + x + w - 1, fixedHeight);
                dc->LineTo(xOffset + x + w - 1, y + h);
            }
            x += w;
        }
        if (horz) {
            const int lineY = y + h - 1;
            dc->SelectObject(&horzPen);
            // Solid under the visible cells, then dotted to the client edge; the second LineTo
            // starts where the first one ended.
            dc->MoveTo(xOffset + fixedWidth, lineY);
            dc->LineTo(xOffset + visibleRect.right, lineY);
            dc->SelectObject(&horzDot);
            dc->LineTo(xOffset + client.right, lineY);
        }
        y += h;
    }

    // Column lines continued below the last row.
    if (vert && y < client.bottom) {
        // A gap of more than 19 pixels below the last row gets dotted lines, a smaller one solid
        // lines.
        dc->SelectObject(client.bottom - y > 19 ? &vertDot : &vertPen);
        int x = fixedWidth;
        for (int col = visible.minCol; col <= visible.maxCol && col >= 0; ++col) {
            x += GetColumnWidth(col);
            dc->MoveTo(xOffset + x - 1, y);
            dc->LineTo(xOffset + x - 1, client.bottom);
        }
    }

    if (m_fixedColumns > 0 && !raised) {
        dc->SelectObject(&horzPen);
        if (!(m_flags & GGF_NO_LINES)) {
            dc->MoveTo(client.left, client.top);
            dc->LineTo(client.right, client.top);
        }
        // xOffset is 0 in the first panel, so this separator appears only in front of a later one.
        if (xOffset > 0) {
            dc->MoveTo(xOffset - 2, fixedHeight);
            dc->LineTo(xOffset - 2, client.bottom + 3);
        }
        if (!(m_flags & GGF_VERT_LINES)) {
            dc->MoveTo(xOffset, client.top + fixedHeight - 1);
            dc->LineTo(client.right + xOffset, client.top + fixedHeight - 1);
        }
    }
    // The pens were swapped freely above; the original must be back before they go out of scope.
    dc->SelectObject(oldPen);
}

int CQKGridCtrl::DrawCell(CDC* dc, int row, int column, CRect rect, bool eraseBackground, int mode,
                          ReportColumn* descriptor, CFont* font, CFont* valueFont)
{
    const bool header = row < m_fixedRows;
    if (!dc || (header && IsHeaderHidden()) || !(m_flags & GGF_DRAW))
        return 0;
    GridCell* cell = GetCell(row, column);
    if (!cell)
        return 0;
    if (!descriptor)
        descriptor = GetColumnDescriptor(0, column);
    // The fallback 0x75 has none of the bits tested below, so a column without a descriptor gets
    // no triangle, column colour or dropped sign.
    const int32_t style = descriptor ? descriptor->Style() : 0x75;
    const bool printing = dc->IsPrinting() != 0;
    const int drawMode = mode & 0xFFFF;
    // Unpacked as a signed 16 bit value, so a panel limit has to stay within 32767.
    const int xLimit = static_cast<int16_t>(static_cast<uint32_t>(mode) >> 16);

    CString tagged = header && descriptor ? GetHeaderCaption(*descriptor) : cell->text;
    CString shown = StripSubTags(tagged);
    // A blank replaces empty text, so there is a first character to test.
    if (shown.IsEmpty())
        shown = " ";

    // Later choices win: the sign's colour, the column's colour, the sort complement, black for
    // print and, on screen, the selection's text colour.
    COLORREF textColour = GridColor(header ? kColorHeaderText
                                           : (IsSelfBlockCode(shown) ? kColorHeaderText : kColorFixedText));
    bool markerUp = true;
    // The first character works as a marker: '!' blanks the cell, a sign picks the colour, and '-'
    // also turns the triangle down.
    switch (shown.GetString()[0]) {
    case '!': shown = " "; break;
    case '+': textColour = GridColor(kColorRise); break;
    case '-': textColour = GridColor(kColorFall); markerUp = false; break;
    default: break;
    }
    if ((style & 0x1000) && descriptor && descriptor->ColorItemId() != -1)
        textColour = GridColor(descriptor->ColorItemId());
    const bool sortedHeader = header && (m_flags & GGF_HEADER_SORT) && column == m_sortColumn;
    if (sortedHeader)
        textColour = Complement(GridColor(m_sortAscending ? kColorSortAscending : kColorSortDescending));
    if (printing)
        textColour = RGB(0, 0, 0);

    if (!header && (cell->state & GCS_SELECTED) && !printing) {
        dc->FillSolidRect(&rect, GridColor(kColorHighlightBack));
        textColour = GridColor(kColorHighlightText);
    } else if (!printing && eraseBackground) {
        dc->FillSolidRect(&rect, drawMode == kDrawDragImage ? RGB(255, 0, 0) : GridColor(kColorBackground));
    }
    // Goes over the background fill just made, in the colour whose complement the caption uses.
    if (sortedHeader && drawMode != kDrawDragImage && !printing)
        dc->FillSolidRect(&rect, GridColor(m_sortAscending ? kColorSortAscending : kColorSortDescending));

    CFont* cellFont = font ? font : GetCellFont(row, column);
    CFont* oldFont = dc->SelectObject(cellFont);
    DrawRaisedEdges(dc, row, rect);
    if (!(m_flags & (GGF_PANEL_NO_LINES | GGF_RAISED_FIXED | GGF_NO_LINES)) && drawMode != kDrawDragImage)
        DrawLines(dc, rect, (m_flags & (GGF_HORZ_LINES | GGF_BOTH_LINES)) != 0,
                  (m_flags & (GGF_VERT_LINES | GGF_BOTH_LINES)) != 0);
    CRect textRect = rect;
    textRect.DeflateRect(kCellMargin, 0);

    const int first = shown.GetString()[0];
    if (!header && (style & 0x200) && shown != NoValueText() && shown != " " && !shown.IsEmpty()) {
        const int textWidth = dc->GetTextExtent(shown).cx;
        // The triangle ends where right-aligned text begins: with the right edge at 100 and text
        // 40 wide, it spans 52 to 60.
        DrawTriangle(dc, textRect.right - textWidth - 8, rect.CenterPoint().y, markerUp, textColour);
    }
    if (sortedHeader && rect.Width() > 18) {
        const int textWidth = dc->GetTextExtent(shown).cx;
        // The arrow needs more than 20 spare pixels, so a width of 80 allows text of 59 but not
        // 60. The caption then gives up 12 pixels, and the arrow takes 8 of them after a gap of 2.
        if (textWidth + 20 < rect.Width()) {
            textRect.right -= 12;
            DrawTriangle(dc, textRect.right + 2, rect.CenterPoint().y, m_sortAscending != 0, textColour);
        }
    }
    // The sign may go now because colour and triangle have already used it: "+1.25" is shown as
    // "1.25". The tagged copy is cut with it, so both strings stay in step.
    if ((((style & 0x400) && !(style & 0x800)) || (style & 0x100) || ((style & 0x200) && shown.GetLength() < 2)) &&
        (first == '-' || first == '+' || first == ' ') && shown != NoValueText() && shown.GetLength() > 1) {
        shown = shown.Mid(1);
        if (!tagged.IsEmpty())
            tagged = tagged.Mid(1);
    }
    UINT format = header && descriptor ? static_cast<UINT>(descriptor->HeaderFormat())
                                       : (descriptor ? static_cast<UINT>(*descriptor->GetCellFormatWord())
                                                     : static_cast<UINT>(kDefaultCellFormat));
    if (header) {
        if (DrawBandHeader(dc, row, column, rect, descriptor)) {
            // This early exit needs its own restore, as the cell font is already selected.
            dc->SelectObject(oldFont);
            return 1;
        }
        CRect measure = textRect;
        // GDI centres vertically only for single line text, so a wrapping caption is measured and
        // lowered by half the free height: 26 in 40 moves down 7.
        dc->DrawText(shown, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        const int unused = textRect.Height() - measure.Height();
        if (unused > 0 && !(format & DT_SINGLELINE))
            textRect.top += unused / 2;
    }
    dc->SetTextColor(textColour);
    // The standard text is left out when DrawCellText claims the cell or when a panel edge cuts
    // the column.
    if (!DrawCellText(dc, row, column, textRect, shown, descriptor) &&
        !(drawMode == kDrawPanelEdge && rect.right >= xLimit)) {
        if (tagged.Find("<sub>") >= 0)
            DrawSubscriptText(dc, tagged, textRect, format | DT_NOPREFIX);
        else
            dc->DrawText(shown, &textRect, format | DT_NOPREFIX);
    }
    dc->SelectObject(oldFont);
    return 1;
}

int CQKGridCtrl::DrawBarCell(CDC* dc, int row, int column, CRect rect, ReportColumn* descriptor, float upper,
                             float lower)
{
    GridCell* cell = GetCell(row, column);
    if (!dc || !cell)
        return 0;
    const ColumnProperty* record = descriptor ? GetColumnProperty(descriptor->Id()) : nullptr;
    const int32_t barStyle = record ? record->ColumnStyle : 0;
    // The column's own bounds replace the arguments unless both are 0. DrawDataCell passes 1 and
    // 1, so without own bounds the fraction is 0.
    if (descriptor && (descriptor->m_barMax != 0 || descriptor->m_barMin != 0)) {
        upper = descriptor->m_barMax;
        lower = descriptor->m_barMin;
    }
    const bool printing = dc->IsPrinting() != 0;
    if (!printing)
        dc->FillSolidRect(&rect, GridColor(kColorBackground));
    if ((cell->state & (GCS_SELECTED | GCS_ROW_HIGHLIGHT)) || ((m_flags & GGF_HEADER_SORT) && column == m_sortColumn))
        dc->FillSolidRect(&rect, GridColor(kColorHighlightBack));
    const CString text = cell->text;
    const char first = text.IsEmpty() ? ' ' : text.GetString()[0];
    const COLORREF colour = GridColor(first == '+' ? kColorRise : first == '-' ? kColorFall : kColorLevel);
    // strtod accepts the leading sign and stops at the first character that is not part of a
    // number; empty text gives 0.
    const double value = std::strtod(text.GetString(), nullptr);
    // Equal bounds draw a one-pixel bar; no division by their difference.
    const double fraction = upper != lower ? (value - lower) / (static_cast<double>(upper) - lower) : 0.0;
    const int w = rect.Width(), h = rect.Height();
    const UINT format = descriptor ? static_cast<UINT>(*descriptor->GetCellFormatWord()) : kDefaultCellFormat;
    // A vertical bar grows from the bottom with 3 pixels kept free at each end: half of the range
    // in a cell 26 high gives 10 pixels. The first rectangle is the centred form, and the other
    // alignments replace it with a half-width one.
    if (barStyle & 0x4000000 && !(barStyle & 0x2000000)) {
        const int height = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * (h - 6));
        CRect bar(rect.left + (w - w / 4) / 4, rect.bottom - 3 - height, rect.right - w / 4, rect.bottom - 3);
        if (format & DT_RIGHT)
            bar.SetRect(rect.right - 3 - (w - 3) / 2, bar.top, rect.right - 3, bar.bottom);
        else if (!(format & DT_CENTER))
            bar.SetRect(rect.left + 3, bar.top, rect.left + 3 + (w - 3) / 2, bar.bottom);
        CPublicData::DrawShadedFrame(dc, bar.left, bar.top, bar.right, bar.bottom, 0, static_cast<double>(colour),
                                     colour);
    } else {
        const double clamped = std::clamp(fraction, 0.0, 1.0);
        int left = rect.left + 3, right;
        if (format & DT_CENTER) {
            // A full bar takes 80 percent of the inner width: with w 106 and a fraction of 0.5 it
            // is 40 pixels wide.
            const int barWidth = static_cast<int>(0.8 * clamped * (w - 6));
            left = rect.left + (w - barWidth) / 2;
            right = left + barWidth;
        } else if ((format & DT_RIGHT) || (barStyle & 0x8000000)) {
            // Grows from the left edge and is at least one pixel wide. At full scale it would pass
            // the cell's right edge by 3, which the min below trims.
            right = left + std::max(1, static_cast<int>(clamped * w));
            if (value == 0 || upper == lower)
                right = left + 1;
        } else {
            // For left-aligned columns the bar is anchored at the right edge and grows leftwards.
            right = rect.right - 3;
            left = right - static_cast<int>(0.8 * clamped * (w - 6));
        }
        CRect bar(left, rect.top + 3, std::min(right, static_cast<int>(rect.right)), rect.bottom - 3);
        CPublicData::DrawGradientRect(dc, &bar, 0, static_cast<double>(RGB(128, 0, 0)), colour);
        // Horizontal bars show their number only with 0x8000000 set and 0x2000000 clear; it is
        // drawn after the bar so that it lies on top.
        if ((barStyle & 0x8000000) && !(barStyle & 0x2000000)) {
            dc->SetTextColor(colour);
            CRect textRect = rect;
            dc->DrawText(VisibleCellText(text, descriptor ? descriptor->Style() : 0), &textRect, format | DT_NOPREFIX);
        }
    }
    // The frame comes last, or the fills and the bar could cover it.
    if (cell->state & GCS_FRAMED) {
        CBrush black(RGB(0, 0, 0));
        dc->FrameRect(&rect, &black);
    }
    return 1;
}

int CQKGridCtrl::DrawDataCell(CDC* dc, int row, int column, CRect rect, bool eraseBackground, int mode,
                              ReportColumn* descriptor, CFont* font, CFont* valueFont)
{
    if (!dc || !(m_flags & GGF_DRAW))
        return 0;
    GridCell* cell = GetCell(row, column);
    if (!cell)
        return 0;
    if (!descriptor)
        descriptor = GetColumnDescriptor(0, column);
    if (descriptor && row >= m_fixedRows) {
        const ColumnProperty* record = descriptor->GetColumnRecord();
        // A style of -1 has every bit set and would match the mask, so it is ruled out before the
        // three bar bits are tested.
        if (record && record->ColumnStyle != -1 && (record->ColumnStyle & 0xE000000))
            return DrawBarCell(dc, row, column, rect, descriptor, 1.0f, 1.0f);
    }
    const int32_t style = descriptor ? descriptor->Style() : 0x75;
    const bool printing = dc->IsPrinting() != 0;
    const int drawMode = mode & 0xFFFF;

    CString tagged = cell->text;
    CString shown = StripSubTags(tagged);
    if (shown.IsEmpty())
        shown = " ";
    COLORREF textColour = GridColor(kColorLevel);
    bool markerUp = true;
    // Taken before '!' is blanked, so first still holds the marker in the tests below.
    const char first = shown.GetString()[0];
    if (first == '!')
        shown = " ";
    else if (first == '+')
        textColour = GridColor(kColorRise);
    else if (first == '-') {
        textColour = GridColor(kColorFall);
        markerUp = false;
    }
    // Signed values keep their rise or fall colour; only the others can take the column's colour.
    if (descriptor && first != '+' && first != '-' &&
        ((style & 0x1000) || (descriptor->ColorItemId() != -1 && GetColumnProperty(descriptor->Id()))))
        textColour = GridColor(descriptor->ColorItemId() != -1 ? descriptor->ColorItemId() : kColorDynamicText);
    const CellFlash* flash = nullptr;
    if (descriptor && IsFlashColumn(descriptor->Id()) && GridOptionBit(0x4000000))
        flash = GetCellFlash(row, column);
    // A flash overrides the colours chosen so far and also keeps its text colour on a selected
    // cell.
    if (flash)
        textColour = flash->text;

    if (!printing) {
        dc->FillSolidRect(&rect, drawMode == kDrawDragImage ? RGB(255, 0, 0) : GridColor(kColorBackground));
        if (cell->state & (GCS_SELECTED | GCS_ROW_HIGHLIGHT)) {
            dc->FillSolidRect(&rect, GridColor(kColorHighlightBack));
            if (cell->state & GCS_SELECTED && !flash)
                textColour = GridColor(kColorHighlightText);
        }
    } else if (textColour == RGB(255, 255, 255)) {
        textColour = RGB(0, 0, 0);
    }
    if (cell->state & GCS_FRAMED) {
        CBrush black(RGB(0, 0, 0));
        dc->FrameRect(&rect, &black);
    }

    CFont* cellFont = font ? font : GetCellFont(row, column);
    const bool hasValue = shown != NoValueText() && shown != " ";
    // The value font is used only for real values; blanks and the no-value text stay in the cell
    // font.
    if ((style & 0x400) && hasValue)
        cellFont = valueFont ? valueFont : cellFont;
    CFont* oldFont = dc->SelectObject(cellFont);
    DrawRaisedEdges(dc, row, rect);
    CRect textRect = rect;
    textRect.DeflateRect(kCellMargin, 0);
    // Colour and triangle direction were settled from the sign above, so removing it here loses
    // nothing. The width is measured afterwards and fits the shortened text.
    if (DropsLeadingMark(style) && (first == '-' || first == '+' || first == ' ') && hasValue && shown.GetLength() > 1) {
        shown = shown.Mid(1);
        tagged = tagged.Mid(1);
    }
    const int textWidth = dc->GetTextExtent(shown).cx;
    // Leaves a gap of 2 before right-aligned text: with the right edge at 100 and text 40 wide,
    // the triangle spans 50 to 58.
    if ((style & 0x200) && hasValue)
        DrawTriangle(dc, textRect.right - textWidth - 10, rect.CenterPoint().y, markerUp, textColour);
    const UINT format = descriptor ? static_cast<UINT>(*descriptor->GetCellFormatWord()) : kDefaultCellFormat;
    // A cell cut by the panel edge keeps its fill, frame and triangle but gets neither box nor
    // text.
    if (drawMode != kDrawNoText) {
        if ((cell->state & GCS_MARKED) || flash) {
            // The box follows the text's alignment and is 2 wider than it. Centred text of 30 in
            // 60 trims 14 from each side, which leaves 32.
            CRect box = textRect;
            if (format & DT_RIGHT)
                box.left = box.right - textWidth - 2;
            else if (format & DT_CENTER)
                box.DeflateRect(std::max(0, (box.Width() - textWidth) / 2 - 1), 0);
            else
                box.right = box.left + textWidth + 2;
            box.DeflateRect(0, 2);
            CBrush frame(flash ? flash->box : RGB(255, 255, 255));
            dc->FrameRect(&box, &frame);
        }
        dc->SetTextColor(textColour);
        if (!DrawCellText(dc, row, column, textRect, shown, descriptor)) {
            if (tagged.Find("<sub>") >= 0)
                DrawSubscriptText(dc, tagged, textRect, format | DT_NOPREFIX);
            else
                dc->DrawText(shown, &textRect, format | DT_NOPREFIX);
        }
    }
    dc->SelectObject(oldFont);
    return 1;
}

// Draws nothing itself; true tells the caller to leave out the standard text. For the two ids that
// covers header cells and blank values, while other values are drawn as usual.
bool CQKGridCtrl::DrawCellText(CDC*, int row, int, const CRect&, const CString& text, ReportColumn* descriptor)
{
    if (descriptor && (descriptor->Id() == 10075 || descriptor->Id() == 10076))
        return row < m_fixedRows || text.IsEmpty() || text == " ";
    return false;
}

// Returns true once it has drawn both lines of the header, so DrawCell skips its own caption.
bool CQKGridCtrl::DrawBandHeader(CDC* dc, int row, int column, const CRect& rect, ReportColumn* descriptor)
{
    if (!descriptor || row >= m_fixedRows || !(descriptor->Style() & 0x10000000))
        return false;
    const int id = descriptor->Id();
    if (!((id >= 10128 && id <= 10146) || (id >= 10204 && id <= 10249)))
        return false;
    ColumnProperty* record = descriptor->GetColumnRecord();
    if (record && !record->BandCaption.IsEmpty()) {
        // The band reaches left over one neighbour per member: with two of them 50 and 60 wide, a
        // left of 200 becomes 90. DrawGrid paints columns left to right, so the neighbours' fills
        // are already done and cannot cover the caption.
        int left = rect.left;
        for (size_t k = 0; k < record->BandMembers.size(); ++k)
            left -= GetColumnWidth(column - 1 - static_cast<int>(k));
        CRect band(left, rect.top + 2, rect.right, rect.bottom);
        dc->DrawText(record->BandCaption, &band, DT_NOPREFIX | DT_SINGLELINE | DT_CENTER);
    }
    CString caption = GetHeaderCaption(*descriptor);
    // Only the part before '&' goes on the lower line; without one the whole caption is used.
    const int amp = caption.Find('&');
    if (amp >= 0)
        caption = caption.Left(amp);
    CRect bottom(rect.left, rect.top, rect.right, rect.bottom - 2);
    dc->DrawText(caption, &bottom, DT_NOPREFIX | DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
    return true;
}

void CQKGridCtrl::SaveOptionValue(const CString& text)
{
    // Option id 0 means there is no setting to write, so nothing is saved.
    if (const int option = GetGridLineOptionID())
        GridSaveOption(option, text);
}

DWORD CQKGridCtrl::GetGridLineStyle()
{
    // Several panels go without lines whatever the stored option says.
    if (m_panelCount > 1)
        return GGF_NO_LINES;
    const int option = GetGridLineOptionID();
    if (option == 0)
        return GGF_NO_LINES;
    const CString value = GridOptionText(option);
    // Only the first character of the option counts; empty or other text means no lines.
    switch (value.IsEmpty() ? 0 : value.GetString()[0]) {
    case '1': return GGF_HORZ_LINES;
    case '2': return GGF_VERT_LINES;
    case '3': return GGF_BOTH_LINES;
    default: return GGF_NO_LINES;
    }
}

bool CQKGridCtrl::RedrawCell(int row, int column, CDC* dc)
{
    if (!(m_flags & GGF_DRAW) || !m_hWnd || !IsCellVisible(row, column))
        return false;
    CRect rect;
    if (!GetCellRect(row, column, &rect))
        return false;
    // Panel offsets and edge clipping are worked out only in DrawGrid, so the cell is left to the
    // next paint.
    if (m_panelCount > 1) {
        InvalidateRect(&rect, TRUE);
        return true;
    }
    std::unique_ptr<CClientDC> own;
    // A caller that redraws many cells passes its own context; otherwise one is made here and
    // released on return.
    if (!dc) {
        own = std::make_unique<CClientDC>(this);
        dc = own.get();
    }
    dc->SetBkMode(TRANSPARENT);
    int result;
    if (IsCellFixed(row, column)) {
        if (IsHeaderHidden()) {
            // DrawCell refuses a hidden header, so the title area waits for a paint; false says
            // nothing was drawn now.
            InvalidateRect(&rect, TRUE);
            return false;
        }
        result = DrawCell(dc, row, column, rect, true, kDrawOrdinary);
    } else {
        result = DrawDataCell(dc, row, column, rect, true, kDrawOrdinary);
    }
    // DrawDataCell draws no grid lines, so a direct redraw has to add them.
    if (m_flags & (GGF_HORZ_LINES | GGF_VERT_LINES | GGF_BOTH_LINES))
        DrawLines(dc, rect, (m_flags & (GGF_HORZ_LINES | GGF_BOTH_LINES)) != 0,
                  (m_flags & (GGF_VERT_LINES | GGF_BOTH_LINES)) != 0);
    return result != 0;
}

bool CQKGridCtrl::RedrawRow(int row)
{
    if (!m_hWnd)
        return false;
    CClientDC dc(this);
    bool all = true;
    for (int c = 0; c < m_columns; ++c)
        all = RedrawCell(row, c, &dc) && all;
    return all;
}

void CQKGridCtrl::RedrawVisibleCells()
{
    if (!m_hWnd)
        return;
    GridCellRange visible;
    GetVisibleNonFixedCellRange(&visible);
    CClientDC dc(this);
    // Columns start at 0 to include the fixed ones; RedrawCell turns away those that IsCellVisible
    // rejects. Header rows are outside this range.
    for (int r = visible.minRow; r <= visible.maxRow; ++r)
        for (int c = 0; c <= visible.maxCol; ++c)
            RedrawCell(r, c, &dc);
}

void CQKGridCtrl::InvalidateGrid()
{
    if (m_hWnd)
        Invalidate(FALSE);
}

bool CQKGridCtrl::InvalidateCellRect(GridCellID cell)
{
    if (!m_hWnd || !(m_flags & GGF_DRAW) || !IsCellVisible(cell.row, cell.col))
        return false;
    CRect rect;
    if (!GetCellRect(cell.row, cell.col, &rect))
        return false;
    // An invalid rectangle excludes its right and bottom edges, which is where DrawLines puts the
    // grid lines, so it is widened by one.
    rect.right += 1;
    rect.bottom += 1;
    InvalidateRect(&rect, TRUE);
    return true;
}

void CQKGridCtrl::ModifyGridFlags(DWORD bits, bool redraw)
{
    // Bits are only added; this call cannot clear a flag.
    m_flags |= bits;
    if (redraw)
        InvalidateGrid();
}

void CQKGridCtrl::SetCellMark(int row, int column, bool clear)
{
    GridCell* cell = GetCell(row, column);
    if (!cell)
        return;
    if (clear)
        cell->state &= ~GCS_MARKED;
    else
        cell->state |= GCS_MARKED;
    // The redraw follows the state change, because the painter reads GCS_MARKED from the cell.
    RedrawCell(row, column);
}

void CQKGridCtrl::SetCellFlash(int row, int column, CellFlash flash)
{
    // Keyed by the cell object, so a flash stays with its cell when rows or columns are inserted.
    // A second flash replaces the first, and nothing is redrawn here.
    if (GridCell* cell = GetCell(row, column))
        m_flashes[cell] = flash;
}

void CQKGridCtrl::ClearCellFlashes() { m_flashes.clear(); }

void CQKGridCtrl::ClearCellFlash(int row, int column)
{
    // A missing cell gives a null key, which SetCellFlash never stores, so the erase then removes
    // nothing.
    if (!m_flashes.empty())
        m_flashes.erase(GetCell(row, column));
}

const CellFlash* CQKGridCtrl::GetCellFlash(int row, int column) const
{
    if (m_flashes.empty())
        return nullptr;
    auto it = m_flashes.find(GetCell(row, column));
    // The pointer leads into the map itself, so it must not be kept across a call that clears
    // flashes.
    return it == m_flashes.end() ? nullptr : &it->second;
}
