/*
 * Lays out, fills, hit-tests and paints a grid of text cells whose rows may be split into
 * side-by-side groups. CalcLayout copies the row and column items, measures them and ends in
 * SetRect, which fixes the sizes; GetCellRect derives cell positions from those sizes for both
 * painting and mouse tests. Cell texts sit row by row in one vector, and their first character is
 * a marker that can pick the colour and is normally cut off before display. BuildQuoteRequest and
 * AcceptAnswer pair requests with their answers. CalcLayout has to run before Draw shows anything,
 * since Draw leaves at once without items.
 */
#include "draw/tables/DrawRTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "comm/Packet.h"
#include "core/StockInfo.h"
#include "draw/base/MainContext.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutStockTrend.h"
#include "draw/tables/TableShared.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinUser.h"

IMPLEMENT_DYNCREATE(CDrawRTable, CQKDrawObj)

namespace {

// Both frame colours start at one black that never changes.
const COLORREF kSharedBlack = 0;
constexpr COLORREF kHotFill = 0xFF0000;  // blue
constexpr COLORREF kFocusRed = RGB(255, 0, 0);
constexpr int kArrowWidth = 10;

// A DC to measure with: the view's window, else the screen.
class MeasureDC {
public:
    // A null window makes ::GetDC return the screen's DC, so text can be measured before a view
    // exists.
    explicit MeasureDC(CQKView* view) : m_hwnd(view ? view->GetSafeHwnd() : nullptr), m_hdc(::GetDC(m_hwnd)) {}
    ~MeasureDC() { ::ReleaseDC(m_hwnd, m_hdc); }
    // A copy would release the same DC twice.
    MeasureDC(const MeasureDC&) = delete;
    MeasureDC& operator=(const MeasureDC&) = delete;
    CDC* dc() const { return CDC::FromHandle(m_hdc); }

private:
    // Must stay declared before m_hdc: members are initialised in this order, and m_hdc is
    // obtained from m_hwnd.
    HWND m_hwnd;
    HDC m_hdc;
};

int TextWidth(CDC* dc, const char* text)
{
    return dc->GetTextExtent(text, static_cast<int>(std::strlen(text))).cx;
}

bool RectsOverlap(const RECT& a, const RECT& b)
{
    // Edges that only touch do not overlap: 0 to 10 and 10 to 20 give false, as right and bottom
    // lie outside a rectangle.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

static CellFormulaOpener& FormulaOpener()
{
    // One opener shared by the tables, built on first use so that it exists even if it is set
    // during static initialisation.
    static CellFormulaOpener opener;
    return opener;
}

// --- items ---------------------------------------------------------------------

void RTableItem::Init(int itemSize, const char* caption, uint16_t flagsWord, uint16_t textFormat,
                      const COLORREF* caption_, const COLORREF* value, uint8_t reserved_)
{
    size = itemSize;
    minSize = 0;
    // The low byte is a percentage and the high byte the flags: 0x0932 gives 50 percent and flags
    // 0x09. A percentage above 100 counts as 0.
    uint8_t p = static_cast<uint8_t>(flagsWord & 0xFF);
    percent = p > 100 ? 0 : p;
    flags = static_cast<uint8_t>(flagsWord >> 8);
    format = textFormat;
    captionColor = caption_;
    valueColor = value;
    reserved = reserved_;
    // Clearing the buffer first and copying one byte less than its size keeps the caption
    // terminated; a longer caption is cut.
    std::memset(name, 0, sizeof(name));
    if (caption)
        std::strncpy(name, caption, sizeof(name) - 1);
    // No separator line is drawn until SetLine gives another pen style.
    penStyle = PS_NULL;
    penWidthX = penWidthY = 1;
    rowLineColor = colLineColor = &kSharedBlack;
}

// The colours are kept as pointers, so they must outlive the item. They must not be null either,
// since painting dereferences them when the style is not PS_NULL.
void RTableItem::SetLine(int style, int width, const COLORREF* rowColor, const COLORREF* colColor)
{
    penStyle = style;
    penWidthX = penWidthY = width;
    rowLineColor = rowColor;
    colLineColor = colColor;
}

// The flags move to the high byte that Init expects, which leaves the percentage at 0.
RTableItem MakeItem(const char* caption, uint8_t flags, uint16_t format, const COLORREF* captionColor,
                    const COLORREF* valueColor, int size)
{
    RTableItem item;
    item.Init(size, caption, static_cast<uint16_t>(flags << 8), format, captionColor, valueColor);
    return item;
}

// Passing an empty function makes double clicks go to the page context again.
void SetCellFormulaOpener(CellFormulaOpener opener) { FormulaOpener() = std::move(opener); }

// Hands out the address of the colour inside its item, so a changed colour shows at the next paint
// without a new layout. UpdateCells compares these addresses and relies on one id giving one
// address.
const COLORREF* TableColor(int id)
{
    CColorItem* item = GetPublicData()->ColorMember(id);
    return item ? &item->m_crColor : &kSharedBlack;
}

// --- construction ----------------------------------------------------------------

CDrawRTable::CDrawRTable() : CDrawRTable(nullptr) {}

CDrawRTable::CDrawRTable(const RECT* rect)
    : CQKDrawObj(rect), m_pHLineColor(&kSharedBlack), m_pVLineColor(&kSharedBlack)
{
    m_dwStyle = 0;
}

CDrawRTable::~CDrawRTable() = default;

BOOL CDrawRTable::IsOwnKind() const { return IsKindOf(RUNTIME_CLASS(CDrawRTable)); }

const RTableItem* CDrawRTable::ColumnItem(int i) const
{
    // Unlike in RowItem, an index past the end gives null, so callers must test for it.
    return i >= 0 && i < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(i)].get() : nullptr;
}

const RTableItem* CDrawRTable::RowItem(int i) const
{
    if (m_rows.empty() || i < 0)
        return nullptr;
    // Rows past the list take the first item's look.
    return i < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(i)].get() : m_rows.front().get();
}

int CDrawRTable::RowHeight(int rowItem) const
{
    const RTableItem* item = RowItem(rowItem);
    return item ? item->size : 0;
}

int CDrawRTable::TextHeight() const
{
    CFont* font = m_pFont ? m_pFont->GetFont() : nullptr;
    // Without a font there is nothing to measure, and 20 pixels stand in.
    if (!font)
        return 20;
    MeasureDC measure(m_pView);
    CFont* old = measure.dc()->SelectObject(font);
    TEXTMETRIC tm{};
    measure.dc()->GetTextMetrics(&tm);
    measure.dc()->SelectObject(old);
    return tm.tmHeight;
}

// --- layout ----------------------------------------------------------------------

int CDrawRTable::CalcLayout(const RTableLayout& layout)
{
    // Rebuilds the items from scratch: rows and columns are copied, grown to fit their captions
    // and then placed by SetRect. Item pointers taken earlier are invalid afterwards.
    m_columns.clear();
    m_rows.clear();
    // 0xFFFF means leave the styles alone. Styles are added here and not removed, so those of an
    // earlier layout stay set.
    if (layout.addStyle != 0xFFFF)
        AddStyle(layout.addStyle);
    m_nColCount = layout.colCount;
    m_nRowsPerGroup = layout.rowsPerGroup;
    // At least one group, because the geometry and painting code divide by the group count.
    m_nGroupCount = std::max(1, layout.groupCount);
    m_pFont = layout.font;
    m_nFramePenStyle = layout.framePenStyle;
    m_nFrameWidthX = layout.frameWidthX;
    m_nFrameWidthY = layout.frameWidthY;
    m_pHLineColor = layout.hLineColor ? layout.hLineColor : &kSharedBlack;
    m_pVLineColor = layout.vLineColor ? layout.vLineColor : &kSharedBlack;
    if (layout.view)
        m_pView = layout.view;

    MeasureDC measure(layout.view ? layout.view : m_pView);
    CDC* dc = measure.dc();
    CFont* font = m_pFont ? m_pFont->GetFont() : nullptr;
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    m_nNameColumnWidth = 0;
    for (const RTableItem& row : layout.rows) {
        auto item = std::make_unique<RTableItem>(row);
        // One character more than the caption: room around the text.
        CString measured = CString(item->name) + "0";
        CSize extent = dc->GetTextExtent(measured);
        int h = extent.cy;
        // A row too small for its text gets a fifth of the text height, rounded down, above and
        // below: a height of 14 gives 14 + 2 * 2 = 18. The minimum of 15 is the floor when SetRect
        // shares out the height equally.
        if (item->size < h) {
            item->size = h + 2 * (h / 5);
            item->minSize = h + 1;
        }
        if (TestStyle(RT_ROW_NAMES))
            m_nNameColumnWidth = std::max<int>(m_nNameColumnWidth, extent.cx);
        m_rows.push_back(std::move(item));
    }
    for (const RTableItem& column : layout.columns) {
        auto item = std::make_unique<RTableItem>(column);
        int w = TextWidth(dc, item->name);
        // A column narrower than its caption is widened. Its minimum is then 0, so a percentage or
        // equal share in SetRect may still make it narrower.
        if (item->size < w) {
            item->size = w + 2;
            item->minSize = 0;
        }
        m_columns.push_back(std::move(item));
    }
    if (font)
        dc->SelectObject(oldFont);

    // Several row items describe the rows one by one, so their number sets the rows per group,
    // rounded up: 15 items in 2 groups give 8. A single item stands for all rows, and unless the
    // rows are fixed the count is what fits: 200 pixels at 18 each give 11.
    if (m_rows.size() > 1) {
        AddStyle(RT_FIXED_ROWS);
        m_nRowsPerGroup = (static_cast<int>(m_rows.size()) + m_nGroupCount - 1) / m_nGroupCount;
    } else if (!TestStyle(RT_FIXED_ROWS) && !m_rows.empty() && m_rows[0]->size > 0) {
        m_nRowsPerGroup = (m_rect.bottom - m_rect.top) / m_rows[0]->size;
    }
    // Kept at one or more because SetRect and OnNavigateKey divide by it.
    m_nRowsPerGroup = std::max(1, m_nRowsPerGroup);
    m_nHeaderHeight = TestStyle(RT_CAPTION) && !m_rows.empty() ? m_rows[0]->size : 0;
    m_cellTexts.resize(static_cast<size_t>(m_nRowsPerGroup * m_nGroupCount * std::max(0, m_nColCount)));
    RECT current = m_rect;
    SetRect(&current, layout.view);
    return 1;
}

// Gives the cell area of the first group, without frame, header and name column. With 1-pixel
// frames on all sides, two groups and a name column of 60, an outer width of 0 to 400 becomes 1 to
// 399, then 1 to 199 for the group, then 62 to 199 for the cells.
RECT CDrawRTable::ContentRect(const RECT& outer) const
{
    RECT r = outer;
    if (TestStyle(RT_FRAME_LEFT))
        r.left += m_nFrameWidthX;
    if (TestStyle(RT_FRAME_TOP))
        r.top += m_nFrameWidthY;
    if (TestStyle(RT_FRAME_RIGHT))
        r.right -= m_nFrameWidthX;
    if (TestStyle(RT_FRAME_BOTTOM))
        r.bottom -= m_nFrameWidthY;
    if (TestStyle(RT_CAPTION))
        r.top += m_nHeaderHeight + m_nFrameWidthY;
    // The split comes before the name column is taken off, because each group has a name column of
    // its own.
    r.right = r.left + (r.right - r.left) / m_nGroupCount - m_nFrameWidthX;
    if (TestStyle(RT_ROW_NAMES))
        r.left += m_nNameColumnWidth + m_nFrameWidthX;
    return r;
}

// Undoes ContentRect in reverse order, so a change to one needs the matching change in the other.
// The content 62 to 199 of the example there leads back to 1 to 399 and then to 0 to 400.
RECT CDrawRTable::OuterRect(const RECT& content) const
{
    RECT r = content;
    if (TestStyle(RT_ROW_NAMES))
        r.left -= m_nNameColumnWidth + m_nFrameWidthX;
    r.right = r.left + (r.right - r.left + m_nFrameWidthX) * m_nGroupCount;
    if (TestStyle(RT_CAPTION))
        r.top -= m_nHeaderHeight + m_nFrameWidthY;
    if (TestStyle(RT_FRAME_BOTTOM))
        r.bottom += m_nFrameWidthY;
    if (TestStyle(RT_FRAME_RIGHT))
        r.right += m_nFrameWidthX;
    if (TestStyle(RT_FRAME_TOP))
        r.top -= m_nFrameWidthY;
    if (TestStyle(RT_FRAME_LEFT))
        r.left -= m_nFrameWidthX;
    return r;
}

BOOL CDrawRTable::SetRect(const RECT* rect, CQKView* view)
{
    if (!rect)
        return FALSE;
    // Before CalcLayout has filled the items there is nothing to fit, and the rectangle goes to
    // the base class as given.
    if (m_rows.empty() || m_columns.empty())
        return CQKDrawObj::SetRect(rect, view);
    // The given rectangle is a proposal: rows and columns are sized to its inner area, and the
    // table then takes the size those add up to, keeping the left and top.
    RECT content = ContentRect(*rect);
    int availW = content.right - content.left;
    int availH = content.bottom - content.top;
    int neededH = 0;
    if (m_rows.size() == 1) {
        RTableItem& row = *m_rows[0];
        if (TestStyle(RT_FIXED_ROWS)) {
            if (row.flags & RTI_PERCENT)
                row.size = m_nRowsPerGroup ? availH / m_nRowsPerGroup : availH;
        } else {
            // A last row that falls up to 10 pixels short still counts: 195 pixels with rows of 20
            // give 205 / 20 = 10 rows, which need 200.
            int n = row.size ? (availH + 10) / row.size : availH + 10;
            n = std::max(1, n);
            if (n > m_nRowsPerGroup)
                GrowRows(n - std::max(m_nRowsPerGroup, m_nRowCount));
            m_nRowsPerGroup = n;
        }
        neededH = row.size * m_nRowsPerGroup;
    } else {
        // Heights are summed per group and the tallest group decides. A position past the item
        // list uses the first item, as in RowItem, and a stretch row adds nothing to the sum.
        for (int g = 0; g < m_nGroupCount; ++g) {
            int h = 0;
            for (int k = 0; k < m_nRowsPerGroup; ++k) {
                int index = g * m_nRowsPerGroup + k;
                RTableItem& row = index < static_cast<int>(m_rows.size()) ? *m_rows[static_cast<size_t>(index)]
                                                                          : *m_rows[0];
                if (row.flags & RTI_EQUAL)
                    row.size = std::max(row.minSize, availH / m_nRowsPerGroup);
                if (!(row.flags & RTI_STRETCH))
                    h += row.size;
            }
            neededH = std::max(neededH, h);
        }
    }
    // Keep room for every visible row's text in the grid.
    size_t cells = static_cast<size_t>(m_nRowsPerGroup * m_nGroupCount * m_nColCount);
    // The vector grows but does not shrink here, so texts already stored survive a smaller
    // rectangle.
    if (m_cellTexts.size() < cells)
        m_cellTexts.resize(cells);

    int sum = 0;
    RTableItem* stretch = nullptr;
    for (auto& column : m_columns) {
        // 25 percent of 300 pixels gives 75. A result not above the minimum leaves the column at
        // its former size.
        if (column->flags & RTI_PERCENT) {
            int w = column->percent * availW / 100;
            if (w > column->minSize)
                column->size = w;
        }
        // Tested after the percentage, so an equal share above the minimum wins when a column
        // carries both flags.
        if (column->flags & RTI_EQUAL) {
            int w = m_nColCount ? availW / m_nColCount : availW;
            if (w > column->minSize)
                column->size = w;
        }
        // One column takes up the slack, the last one flagged; an earlier flagged one is added to
        // the sum at its present size.
        if (column->flags & RTI_STRETCH) {
            if (stretch)
                sum += stretch->size;
            stretch = column.get();
        } else {
            sum += column->size;
        }
    }
    int neededW = sum;
    if (stretch) {
        // With 300 pixels available and 200 used the column gets 100. With 320 used it falls to
        // its minimum, and the table ends up wider than asked.
        stretch->size = std::max(availW - sum, stretch->minSize);
        neededW += stretch->size;
    }
    // Built at the origin just to learn the outer size with frame, header and groups included;
    // that size is then placed at the requested corner.
    RECT outer = OuterRect(RECT{0, 0, neededW, neededH});
    RECT placed{rect->left, rect->top, rect->left + (outer.right - outer.left), rect->top + (outer.bottom - outer.top)};
    return CQKDrawObj::SetRect(&placed, view);
}

RECT* CDrawRTable::GetClientRect(RECT* out) const
{
    if (!out)
        return nullptr;
    *out = m_rect;
    // The bottom follows the text height, not the row sizes, with 20 pixels per row while there is
    // no view.
    int line = m_pView ? TextHeight() : 20;
    out->bottom = out->top + m_nRowsPerGroup * line;
    return out;
}

// --- cells -----------------------------------------------------------------------

void CDrawRTable::GrowRows(int rows)
{
    // New cells go to the end; as texts are stored row by row, the existing indexes stay valid.
    if (rows > 0)
        m_cellTexts.resize(m_cellTexts.size() + static_cast<size_t>(rows * m_nColCount));
}

// Stores the text and notes the cell's rectangle in m_oldRect, but does not ask for a repaint;
// that is left to the caller. Positions outside the grid are ignored, and a null text empties the
// cell, which then shows the no-value text.
void CDrawRTable::SetCellText(int col, int row, const char* text, CDC*)
{
    if (col < 0 || row < 0 || col >= m_nColCount)
        return;
    size_t index = static_cast<size_t>(col + row * m_nColCount);
    if (index >= m_cellTexts.size())
        return;
    m_cellTexts[index] = text ? text : "";
    RECT cell{};
    if (GetCellRect(col, row, &cell))
        m_oldRect = cell;
}

BOOL CDrawRTable::GetCellText(int index, CString* out) const
{
    if (index < 0 || index >= GetCellCount() || !out)
        return FALSE;
    *out = m_cellTexts[static_cast<size_t>(index)];
    return TRUE;
}

CString CDrawRTable::CellText(int col, int row) const
{
    CString text;
    // The column is tested here because an index alone would run on into the next row: column 5 of
    // a 4-column table in row 0 is index 5, which is column 1 of row 1.
    if (col >= 0 && col < m_nColCount && row >= 0)
        GetCellText(col + row * m_nColCount, &text);
    return text;
}

POINT CDrawRTable::IndexToCell(int index) const
{
    if (index < 0 || index >= GetCellCount() || m_nColCount <= 0)
        return POINT{-1, -1};
    // With 4 columns, index 9 is column 1 of row 2.
    return POINT{index % m_nColCount, index / m_nColCount};
}

BOOL CDrawRTable::GetCellRect(int col, int row, RECT* out) const
{
    if (!out)
        return FALSE;
    *out = RECT{};
    // Rows fill a group from top to bottom and then go on in the next. With 8 rows per group and
    // no scrolling, row 11 is group 1, position 3. A row scrolled off or past the last group gives
    // FALSE and an empty rectangle.
    int n = row - m_nFirstRow;
    int visibleRows = m_nRowsPerGroup * m_nGroupCount;
    if (col < 0 || col >= m_nColCount || n < 0 || n >= visibleRows || m_nRowsPerGroup <= 0)
        return FALSE;
    RECT r = ContentRect(m_rect);
    int g = n / m_nRowsPerGroup;
    int k = n % m_nRowsPerGroup;
    // Needs at least as many column items as m_nColCount says.
    for (int c = 0; c < col; ++c)
        r.left += m_columns[static_cast<size_t>(c)]->size;
    r.left += g * ((m_rect.right - m_rect.left) / m_nGroupCount);
    // Heights belong to the screen position, not to the scrolled row, as in DrawRowNames; the two
    // must agree or captions and values drift apart.
    for (int i = g * m_nRowsPerGroup; i < g * m_nRowsPerGroup + k; ++i)
        r.top += RowHeight(i);
    r.right = r.left + m_columns[static_cast<size_t>(col)]->size;
    r.bottom = r.top + RowHeight(g * m_nRowsPerGroup + k);
    *out = r;
    return TRUE;
}

// A table with row names formats its cells by row, one without them by column.
const RTableItem* CDrawRTable::CellItem(int col, int row) const
{
    return TestStyle(RT_ROW_NAMES) ? RowItem(row) : ColumnItem(col);
}

const char* CDrawRTable::StripMarker(const char* text, const RTableItem* item)
{
    if (!text || !*text)
        return text;
    if (item && (item->flags & RTI_KEEP_MINUS))
        return *text == '+' ? text + 1 : text;
    return text + 1;
}

// Shrinks a cell rectangle to the box of its visible text, following the item's alignment. A DC
// passed in must already have the table font selected; without one, a DC is made for measuring and
// the font is selected here.
void CDrawRTable::GetCellTextRect(RECT* inOut, int index, CDC* dc) const
{
    if (!inOut)
        return;
    POINT cell = IndexToCell(index);
    CString text = index >= 0 && index < GetCellCount() ? m_cellTexts[static_cast<size_t>(index)] : CString();
    if (text.IsEmpty())
        text = GetNoValueText();
    const RTableItem* item = CellItem(cell.x, cell.y);
    const char* visible = StripMarker(text.GetString(), item);
    CSize extent{};
    if (dc) {
        extent = dc->GetTextExtent(visible, static_cast<int>(std::strlen(visible)));
    } else {
        MeasureDC measure(m_pView);
        CFont* font = m_pFont ? m_pFont->GetFont() : nullptr;
        CFont* old = font ? measure.dc()->SelectObject(font) : nullptr;
        extent = measure.dc()->GetTextExtent(visible, static_cast<int>(std::strlen(visible)));
        if (font)
            measure.dc()->SelectObject(old);
    }
    UINT format = item ? item->format : 0;
    RECT r = *inOut;
    if (format & DT_RIGHT) {
        // Keeps 10 pixels free on the right, where DrawCells puts the arrow.
        if (item && (item->flags & RTI_ARROW))
            r.right -= kArrowWidth;
        r.left = r.right - extent.cx;
    } else if (format & DT_CENTER) {
        // A cell from 100 to 160 with text 40 wide gives 110 to 150.
        r.left += ((r.right - r.left) - extent.cx) / 2;
        r.right = r.left + extent.cx;
    } else {
        r.right = r.left + extent.cx;
    }
    r.top += ((r.bottom - r.top) - extent.cy) / 2;
    r.bottom = r.top + extent.cy;
    ::OffsetRect(&r, 0, 1);
    *inOut = r;
}

void CDrawRTable::SetFirstVisible(CQKView* view, int col, int row)
{
    // The inner max keeps the upper bound from going below 0, which std::clamp does not allow.
    m_nFirstCol = std::clamp(col, 0, std::max(0, m_nColCount));
    m_nFirstRow = std::clamp(row, 0, std::max(0, m_nRowCount));
    RepaintAll(view);
}

int CDrawRTable::SelectCellByIndex(int index, CQKView* view)
{
    if (!TestStyle(RT_SELECTABLE))
        return -1;
    // The old cell is repainted before the position changes, since afterwards its index is gone.
    // An index outside the grid clears the selection and returns -1.
    if (m_nCurCol >= 0 && m_nCurRow >= 0)
        RepaintCell(m_nCurCol + m_nCurRow * m_nColCount, view);
    POINT cell = IndexToCell(index);
    m_nCurCol = cell.x;
    m_nCurRow = cell.y;
    if (cell.x < 0)
        return -1;
    RepaintCell(index, view);
    return index;
}

void CDrawRTable::RepaintAll(CQKView* view)
{
    m_oldRect = m_rect;
    if (CQKView* v = ViewOr(view))
        v->InvalidateObject(this);
}

void CDrawRTable::RepaintCell(int index, CQKView* view)
{
    POINT cell = IndexToCell(index);
    RECT r{};
    if (!GetCellRect(cell.x, cell.y, &r))
        return;
    m_oldRect = r;
    if (CQKView* v = ViewOr(view))
        v->InvalidateObject(this);
}

void CDrawRTable::UpdateCells(const CStockInfo* stocks, int count, CQKView* view)
{
    if (stocks && count > 0) {
        // The buffer is rebuilt only when the number of stocks changes.
        if (static_cast<int>(m_stocks.size()) != count) {
            m_stocks.clear();
            for (int i = 0; i < count; ++i)
                m_stocks.push_back(std::make_unique<CStockInfo>());
        }
        for (int i = 0; i < count; ++i)
            m_stocks[static_cast<size_t>(i)]->CopyFrom(&stocks[i]);
        m_nStockCount = count;
    }
    // Old texts are dropped even when no stocks are passed, so the cells read as no value until
    // they are filled again.
    m_cellTexts.assign(static_cast<size_t>(std::max(0, m_nColCount * m_nRowsPerGroup * m_nGroupCount)), CString());
    const RTableItem* first = ColumnItem(0);
    // A captioned table whose first column uses colour 6 is taken to list names there; the address
    // is compared, not the colour value. The blank put before the name is the marker that
    // StripMarker removes.
    if (first && first->valueColor == TableColor(6) && TestStyle(RT_CAPTION) && stocks) {
        m_nRowCount = std::min(count, m_nRowsPerGroup * m_nGroupCount);
        for (int i = 0; i < m_nRowCount; ++i)
            SetCellText(0, i, (" " + stocks[i].GetName()).GetString());
    }
    m_nFirstCol = m_nFirstRow = 0;
    RepaintAll(view);
}

BOOL CDrawRTable::IsCurStock(const StockCode* code)
{
    CStockInfo* stock = TableStock();
    return stock ? IsSameStock(code, &stock->m_code) : FALSE;
}

int CDrawRTable::DrawCellText(CDC* dc, const char* text, int length, RECT* rect, UINT format)
{
    return dc ? dc->DrawText(text, length, rect, format) : 0;
}

// --- hit tests and input -------------------------------------------------------------

int CDrawRTable::HitTestCell(int x, int y, CQKView*, CString* text, int* index)
{
    if (!m_pFont || m_nColCount <= 0 || m_nRowCount <= 0)
        return -1;
    POINT pt{x, y};
    // Starts at the first visible cell. Rows go down from there, so the first one without a
    // rectangle ends the search.
    for (int i = m_nFirstCol + m_nFirstRow * m_nColCount; i < GetCellCount(); ++i) {
        POINT cell = IndexToCell(i);
        if (cell.y >= m_nRowCount)
            break;
        RECT r{};
        if (!GetCellRect(cell.x, cell.y, &r))
            break;
        const RTableItem* item = CellItem(cell.x, cell.y);
        // The whole cell answers, not only its text, so narrow values stay easy to hit.
        if (!item || !(item->flags & RTI_VALUES) || !::PtInRect(&r, pt))
            continue;
        if (text)
            *text = m_cellTexts[static_cast<size_t>(i)];
        if (index)
            *index = i;
        // One is added so that a hit on cell 0 is still above 0; a miss is -1.
        return i + 1;
    }
    return -1;
}

int CDrawRTable::HitTestHandle(int x, int y, CQKView* view, int select, int)
{
    if (!TestStyle(RT_SELECTABLE))
        return 0;
    POINT pt{x, y};
    for (int i = 0; i < GetCellCount(); ++i) {
        POINT cell = IndexToCell(i);
        RECT r{};
        // Skips instead of stopping, because the scan starts at cell 0 and rows scrolled off above
        // have no rectangle either.
        if (!GetCellRect(cell.x, cell.y, &r))
            continue;
        GetCellTextRect(&r, i, nullptr);
        if (!::PtInRect(&r, pt))
            continue;
        // The text of the first column is the handle; a hit on another column's text ends with 0.
        if (cell.x != 0 || cell.y >= m_nRowCount)
            return 0;
        if (select) {
            SelectCellByIndex(i, view);
        } else {
            RepaintCell(m_nCurCol + m_nCurRow * m_nColCount, view);
            m_nCurCol = 0;
            m_nCurRow = cell.y;
            RepaintCell(i, view);
        }
        return i + 1;
    }
    return 0;
}

BOOL CDrawRTable::OnMouseMove(UINT, int x, int y, void* view)
{
    if (TestStyle(RT_HISTORY))
        return FALSE;
    auto* v = static_cast<CQKView*>(view);
    int hit = HitTestCell(x, y, v, nullptr, nullptr);
    if (hit > 0) {
        // Repaints when the hot cell changes, not on each mouse move.
        if (m_nHotCell != hit - 1) {
            m_nHotCell = hit - 1;
            RepaintAll(v);
        }
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    if (m_nHotCell != -1) {
        m_nHotCell = -1;
        RepaintAll(v);
    }
    return FALSE;
}

BOOL CDrawRTable::OnRButtonUp(UINT, int x, int y, void* view, void*)
{
    if (TestStyle(RT_HISTORY) || HitTestCell(x, y, static_cast<CQKView*>(view), nullptr, nullptr) <= 0)
        return FALSE;
    // Here the two fields hold the mouse position in pixels, not a cell, until a later selection
    // sets them again. OnLButtonDblClk reads them back for kinds 2 to 5.
    m_nCurCol = x;
    m_nCurRow = y;
    return TRUE;
}

BOOL CDrawRTable::OnLButtonDblClk(UINT kind, int x, int y, void* view)
{
    if (TestStyle(RT_HISTORY))
        return FALSE;
    if (kind >= 2 && kind <= 5) {
        // The menu-driven kinds act at the position kept by the right click.
        x = m_nCurCol;
        y = m_nCurRow;
    }
    // Only a table in a page (a page context) opens anything.
    CMainContext* context = GetMainContext(static_cast<CQKView*>(view));
    if (!context && !FormulaOpener())
        return FALSE;
    CString text;
    if (HitTestCell(x, y, static_cast<CQKView*>(view), &text, nullptr) <= 0)
        return FALSE;
    // Kinds 2, 3 and 4 become 0, 1 and 4; the others become 5.
    m_lastActivation.kindCode = kind == 2 ? 0 : kind == 3 ? 1 : kind == 4 ? 4 : 5;
    // With no item given, the marker goes even under RTI_KEEP_MINUS, so "-12.50" yields 12.5. An
    // empty cell yields 0.
    const char* visible = StripMarker(text.GetString(), nullptr);
    m_lastActivation.value = visible ? std::abs(std::atof(visible)) : 0.0;
    m_lastActivation.valid = true;
    // An opener that is set goes first and needs no page context. Past this branch, the earlier
    // test guarantees that context is not null.
    if (FormulaOpener()) {
        FormulaOpener()(RTABLE_OPEN_FORMULA_CODE, m_lastActivation, TableStock());
        return TRUE;
    }
    CellFormulaRequest request;
    request.kindCode = m_lastActivation.kindCode;
    if (const CStockInfo* stock = TableStock())
        request.stock.CopyFrom(stock);
    request.value = m_lastActivation.value;
    context->OpenFormulaExpress(RTABLE_OPEN_FORMULA_CODE, &request);
    return TRUE;
}

BOOL CDrawRTable::OnMouseWheel(UINT, short delta, int x, int y)
{
    POINT pt{x, y};
    if (!::PtInRect(&m_rect, pt))
        return FALSE;
    // One step for each full 120 of delta: 240 moves two rows and 60 none, though the message
    // still counts as handled.
    for (int steps = std::abs(delta) / 120; steps > 0; --steps)
        OnNavigateKey(delta > 0 ? VK_UP : VK_DOWN, 1, 0, m_pView);
    return TRUE;
}

int CDrawRTable::EndTrack(BOOL done, CQKView* view)
{
    // Finishing acts as if Enter were pressed in the view; SendMessage returns after the window
    // has handled it.
    if (done && view && view->GetSafeHwnd())
        ::SendMessage(view->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0);
    return 0;
}

int CDrawRTable::OnNavigateKey(UINT vk, UINT, UINT, CQKView* view)
{
    if (m_cellTexts.empty() || m_nRowCount <= 0 || m_nCurRow < 0 || m_nCurCol < 0)
        return 0;
    // The old cell is marked while its index is still known, before the row moves.
    RepaintCell(m_nCurCol + m_nCurRow * m_nColCount, view);
    int row = m_nCurRow;
    switch (vk) {
    case VK_UP:
        if (row - 1 < 0)
            return 0;
        --row;
        break;
    case VK_DOWN:
        // Going down stops once fewer rows than a full page are left from the first visible one.
        // The moved row becomes the first visible, so with 30 rows and a page of 10 the last move
        // is from 20 to 21.
        if (m_nRowCount - m_nFirstRow < m_nRowsPerGroup * m_nGroupCount || row + 1 >= m_nRowCount)
            return 0;
        ++row;
        break;
    case VK_LEFT:
        if (m_nGroupCount < 2 || row - m_nRowsPerGroup < 0)
            return 0;
        row -= m_nRowsPerGroup;
        break;
    case VK_RIGHT:
        if (m_nGroupCount < 2)
            return 0;
        row += m_nRowsPerGroup;
        // Past the last row it wraps to the same position in the first group: with 8 rows per
        // group and 15 rows, row 9 leads to 17 and then to 17 % 8 = 1.
        if (row >= m_nRowCount)
            row %= m_nRowsPerGroup;
        break;
    default:
        return 0;
    }
    m_nCurRow = row;
    SetFirstVisible(view, m_nCurCol, m_nCurRow);
    return 1;
}

HCURSOR CDrawRTable::GetHandleCursor(int) { return ::LoadCursor(nullptr, MAKEINTRESOURCEA(28550)); }

// --- requests --------------------------------------------------------------------

uint8_t* CDrawRTable::BuildQuoteRequest(uint16_t type, BYTE serial) const
{
    // Gives null without a stock. The 8 code bytes at offset 20 name the stock, and the noted
    // serial lets AcceptAnswer recognise the answer even when the page has started a newer cycle.
    CStockInfo* stock = TableStock();
    if (!stock)
        return nullptr;
    uint8_t* packet = AllocRequestPacket(RTABLE_QUOTE_REQUEST_SIZE);
    uint32_t owner = GetOwnerKey();
    int16_t count = 1;
    WriteRequestHeader(packet, type, serial, owner, stock->m_code, count);
    std::memcpy(packet + 20, &stock->m_code, 8);
    NoteOwnRequest(serial);
    return packet;
}

void* CDrawRTable::MakeRequest(CStockInfo**, BYTE serial, short* length, int, CPtrArray*, CPtrArray*, CWordArray*)
{
    uint8_t* packet = BuildQuoteRequest(PKT_QUOTES, serial);
    // A length of 0 goes with the null packet when there is no stock.
    if (length)
        *length = packet ? RTABLE_QUOTE_REQUEST_SIZE : 0;
    return packet;
}

// Goes through the virtual OnUpdate, so a derived table's own handling runs.
void CDrawRTable::OnAnswer(const uint8_t* packet, int length) { OnUpdate(const_cast<uint8_t*>(packet), m_pView, length); }

const uint8_t* CDrawRTable::AcceptAnswer(const void* pNewData, int length) const
{
    const auto* packet = static_cast<const uint8_t*>(pNewData);
    // An answer of unknown length is no answer: nothing in it may be read.
    if (!packet || length < 3 || !TableStock())
        return nullptr;
    // The bar's own latest request may be older than a cycle its page
    // started right after it (a stock change asks for both): its answer,
    // for the table's stock, still belongs to the table.
    const bool own = m_ownSerialSent && packet[2] == m_ownSerial && length >= 16 &&
                     std::memcmp(packet + 8, &TableStock()->m_code, 8) == 0;
    if (!own && !IsAnswerForCurrentRequest(packet, length))
        return nullptr;
    return packet;
}

bool CDrawRTable::IsShownHistoryDay(const uint8_t* packet) const
{
    // Without a history pane as the current pane, any day is accepted. The date is read at offset
    // 16 with no length test, so the caller must have made sure of 20 bytes.
    CQKView* view = m_pView;
    auto* trend = view ? dynamic_cast<CCutStockTrend*>(view->GetCurrentPane()) : nullptr;
    return !trend || trend->Date() == ReadI32(packet + 16);
}

const uint8_t* CDrawRTable::FindPushedRecord(const uint8_t* packet, int length)
{
    const void* record = nullptr;
    if (FindCodeInAnswerList(packet, &record, TableStock(), nullptr, 0, length) < 0)
        return nullptr;
    return static_cast<const uint8_t*>(record);
}

bool CDrawRTable::NamesTableStock(const uint8_t* packet, int length)
{
    return packet && length >= 16 && IsCodeEqual(packet, TableStock());
}

// --- painting --------------------------------------------------------------------

COLORREF CDrawRTable::MarkerColor(char marker) const
{
    // A text with no known marker, such as one with a leading blank, takes colour 11.
    switch (marker) {
    case '+': return *TableColor(9);
    case '-': return *TableColor(10);
    case '~': return *TableColor(136);
    case '`': return *TableColor(137);
    case '^': return *TableColor(138);
    default: return *TableColor(11);
    }
}

// Fills the background, draws the frame and moves area inward by each line drawn, so the later
// steps start inside it. These widths must match ContentRect, which places the cells without
// looking at area.
void CDrawRTable::DrawFrame(CDC* dc, RECT& area)
{
    if (TestStyle(RT_FILL))
        dc->FillSolidRect(&m_rect, GetPublicData()->ColorOf(4));
    if (!TestStyle(RT_FRAMES))
        return;
    int width = std::max(m_nFrameWidthX, m_nFrameWidthY);
    CPen vPen(m_nFramePenStyle, width, *m_pVLineColor);
    CPen hPen(m_nFramePenStyle, width, *m_pHLineColor);
    CPen* old = dc->SelectObject(&vPen);
    if (TestStyle(RT_FRAME_LEFT)) {
        dc->MoveTo(area.left, area.top);
        dc->LineTo(area.left, area.bottom);
        area.left += m_nFrameWidthX;
    }
    if (TestStyle(RT_FRAME_RIGHT)) {
        // The right edge lies outside the rectangle, so the last pixel column is right - 1.
        dc->MoveTo(area.right - 1, area.top);
        dc->LineTo(area.right - 1, area.bottom);
        area.right -= m_nFrameWidthX;
    }
    dc->SelectObject(&hPen);
    if (TestStyle(RT_FRAME_TOP)) {
        dc->MoveTo(area.left, area.top);
        dc->LineTo(area.right, area.top);
        area.top += m_nFrameWidthY;
    }
    if (TestStyle(RT_FRAME_BOTTOM)) {
        dc->MoveTo(area.left, area.bottom - 1);
        dc->LineTo(area.right, area.bottom - 1);
        area.bottom -= m_nFrameWidthY;
    }
    // Takes the local pens out of the DC before they are destroyed at the end of the function.
    dc->SelectObject(old);
}

void CDrawRTable::DrawCaptions(CDC* dc, RECT& area)
{
    if (!TestStyle(RT_CAPTION))
        return;
    int groupWidth = (area.right - area.left) / m_nGroupCount;
    for (int g = 0; g < m_nGroupCount; ++g) {
        int x = area.left + g * groupWidth;
        // PATCOPY paints with whatever brush the DC has selected at this moment; no colour is set
        // here.
        if (g > 0 && TestStyle(RT_GROUP_BAR))
            dc->PatBlt(x - m_nFrameWidthX, area.top, m_nFrameWidthX, area.bottom - area.top, PATCOPY);
        if (TestStyle(RT_ROW_NAMES))
            x += m_nNameColumnWidth + m_nFrameWidthX;
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const RTableItem& column = *m_columns[c];
            RECT box{x, area.top, x + column.size, area.top + m_nHeaderHeight};
            COLORREF oldColor = column.captionColor ? dc->SetTextColor(*column.captionColor) : 0;
            dc->DrawText(column.name, -1, &box, column.format | DT_VCENTER | DT_SINGLELINE);
            if (column.captionColor)
                dc->SetTextColor(oldColor);
            x += column.size;
            // The line runs down the whole area, so it divides the cells as well as the captions;
            // the last column gets none.
            if (c + 1 < m_columns.size() && column.penStyle != PS_NULL) {
                CPen pen(column.penStyle, column.penWidthX, *column.colLineColor);
                CPen* old = dc->SelectObject(&pen);
                dc->MoveTo(x, area.top);
                dc->LineTo(x, area.bottom);
                dc->SelectObject(old);
            }
        }
    }
    if (TestStyle(RT_SEPARATOR))
        dc->PatBlt(area.left, area.top + m_nHeaderHeight, area.right - area.left, m_nFrameWidthY, PATCOPY);
    // DrawRowNames starts below the header because of this step; the early return above leaves
    // area untouched.
    area.top += m_nHeaderHeight + m_nFrameWidthY;
}

void CDrawRTable::DrawRowNames(CDC* dc, const RECT& area)
{
    int groupWidth = (area.right - area.left) / m_nGroupCount;
    for (int g = 0; g < m_nGroupCount; ++g) {
        int left = area.left + g * groupWidth;
        if (TestStyle(RT_ROW_NAMES) && TestStyle(RT_SEPARATOR))
            dc->PatBlt(left + m_nNameColumnWidth, area.top, m_nFrameWidthX, area.bottom - area.top, PATCOPY);
        int y = area.top;
        for (int k = 0; k < m_nRowsPerGroup; ++k) {
            // This index runs through the scrolled list and picks the caption, while the item for
            // height and line goes by screen position, as in GetCellRect.
            int row = m_nFirstRow + g * m_nRowsPerGroup + k;
            if (row >= m_nRowCount)
                break;
            const RTableItem* item = RowItem(g * m_nRowsPerGroup + k);
            // The item is not null here, as Draw returns before this step when there are no row
            // items.
            int h = item->size;
            if (TestStyle(RT_ROW_NAMES)) {
                const RTableItem* named = RowItem(row);
                RECT box{left + 2, y, left + m_nNameColumnWidth + 2, y + h};
                COLORREF oldColor = named->captionColor ? dc->SetTextColor(*named->captionColor) : 0;
                dc->DrawText(named->name, -1, &box, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
                if (named->captionColor)
                    dc->SetTextColor(oldColor);
            }
            if (k + 1 < m_nRowsPerGroup && item->penStyle != PS_NULL) {
                CPen pen(item->penStyle, item->penWidthY, *item->rowLineColor);
                CPen* old = dc->SelectObject(&pen);
                // The line lies 2 pixels above the row's lower edge, inside the row, so the row
                // heights need no allowance for it.
                dc->MoveTo(left, y + h - 2);
                dc->LineTo(left + groupWidth + 4, y + h - 2);
                dc->SelectObject(old);
            }
            y += h;
        }
    }
}

void CDrawRTable::DrawArrow(CDC* dc, int x, int y, int kind, COLORREF color)
{
    // kind: 1 up, -1 down, 0 flat; a small filled shape 10 pixels wide.
    CBrush brush;
    brush.CreateSolidBrush(color);
    CPen pen(PS_SOLID, 1, color);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&pen);
    bool alt = TestStyle(RT_ALT_ARROWS) != 0;
    if (kind == 0) {
        dc->Rectangle(x + 2, y - 1, x + kArrowWidth - 2, y + 1);
    } else if (kind > 0) {
        // At x 100 and y 50 the tip is at (105, 46) and the base at y 51, or 52 with
        // RT_ALT_ARROWS.
        POINT up[] = {{x + 5, y - 4}, {x + 1, y + (alt ? 2 : 1)}, {x + 9, y + (alt ? 2 : 1)}};
        dc->Polygon(up, 3);
    } else {
        POINT down[] = {{x + 5, y + 4}, {x + 1, y - (alt ? 2 : 1)}, {x + 9, y - (alt ? 2 : 1)}};
        dc->Polygon(down, 3);
    }
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void CDrawRTable::DrawCells(CDC* dc, const RECT* clip)
{
    int first = m_nFirstCol + m_nFirstRow * m_nColCount;
    if (m_nRowCount <= 0 || first < 0 || first >= GetCellCount())
        return;
    CString noValue = GetNoValueText();
    for (int i = first; i < GetCellCount(); ++i) {
        POINT cell = IndexToCell(i);
        if (cell.y >= m_nRowCount)
            break;
        RECT cellRect{};
        if (!GetCellRect(cell.x, cell.y, &cellRect))
            break;
        const RTableItem* item = CellItem(cell.x, cell.y);
        if (!item || !(item->flags & RTI_VALUES))
            continue;
        RECT textRect = cellRect;
        GetCellTextRect(&textRect, i, dc);
        // The text box, not the whole cell, decides whether the clip touches it.
        if (clip && !RectsOverlap(textRect, *clip))
            continue;
        CString text = m_cellTexts[static_cast<size_t>(i)];
        if (text.IsEmpty())
            text = noValue;
        char marker = text.GetString()[0];
        // A colour fixed by the item wins; otherwise the marker decides.
        COLORREF color = item->valueColor ? *item->valueColor : MarkerColor(marker);
        dc->SetTextColor(color);
        bool isValue = text != noValue;
        // The no-value text gets no arrow. An item with a fixed colour shows an up arrow whatever
        // its marker is.
        if ((item->flags & RTI_MARKER) && isValue) {
            int kind = (!item->valueColor && marker == '-') ? -1 : 1;
            DrawArrow(dc, textRect.left - kArrowWidth - 2, (textRect.top + textRect.bottom) / 2, kind, color);
        }
        const char* visible = StripMarker(text.GetString(), item);
        if (i == m_nHotCell) {
            // The highlight is as wide as the text and set against the cell's right edge. It is
            // filled before the text is drawn, which it would otherwise cover.
            int w = textRect.right - textRect.left;
            RECT box{cellRect.right - w - 1, cellRect.top + 2, cellRect.right + 1, cellRect.bottom + 1};
            dc->FillSolidRect(&box, kHotFill);
        }
        DrawCellText(dc, visible, static_cast<int>(std::strlen(visible)), &textRect, item->format | DT_SINGLELINE);
        // A visible text that starts with a blank gets no arrow. For right-aligned items the arrow
        // lands in the 10 pixels that GetCellTextRect left free.
        if ((item->flags & RTI_ARROW) && *visible != ' ') {
            int kind = marker == '+' ? 1 : marker == '-' ? -1 : 0;
            COLORREF arrowColor = kind > 0 ? *TableColor(9) : kind < 0 ? *TableColor(10) : *TableColor(11);
            DrawArrow(dc, textRect.right, (textRect.top + textRect.bottom) / 2, kind, arrowColor);
        }
        if (TestStyle(RT_SELECTABLE) && cell.x == m_nCurCol && cell.y == m_nCurRow) {
            CPen pen(PS_SOLID, 1, kFocusRed);
            CPen* oldPen = dc->SelectObject(&pen);
            // A hollow brush keeps Rectangle from painting over the text just drawn.
            CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
            dc->Rectangle(textRect.left - 1, textRect.top - 1, textRect.right + 1, textRect.bottom + 1);
            dc->SelectObject(oldBrush);
            dc->SelectObject(oldPen);
        }
    }
}

void CDrawRTable::Draw(CDC* dc, const RECT* clip)
{
    if (!dc || m_columns.empty() || m_rows.empty())
        return;
    CFont* font = m_pFont ? m_pFont->GetFont() : nullptr;
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    int oldMode = dc->SetBkMode(TRANSPARENT);
    COLORREF oldColor = dc->GetTextColor();
    // The order matters: frame and captions each cut their part off area, and the row names start
    // in what is left. The cells come last and take their places from GetCellRect instead.
    RECT area = m_rect;
    DrawFrame(dc, area);
    DrawCaptions(dc, area);
    DrawRowNames(dc, area);
    DrawCells(dc, clip);
    dc->SetTextColor(oldColor);
    dc->SetBkMode(oldMode);
    if (font)
        dc->SelectObject(oldFont);
}
