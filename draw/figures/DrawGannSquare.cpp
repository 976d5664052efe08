// The Gann square: numbering, cells with their prices, hit test, painting.
#include "draw/figures/DrawGannSquare.h"

#include "draw/base/ParamDialog.h"
#include "draw/figures/GannParams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/RunLog.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

// Numbers the cells of a square grid, gives each number a price, and handles painting, clicks and
// tips. BuildNumbers walks the grid with NextCell and writes the numbers into m_grid. Layout then
// makes the cells in number order, so number k is found at m_cells[k - 1], which CellAt and
// DrawCells rely on. Stored rectangles leave out the scroll offset, so painting and hit tests add
// it. DrawCells also decides whether prices fit and keeps the answer in a static flag that
// GetTitle reads.
IMPLEMENT_DYNCREATE(CDrawGannSquare, CDrawGannBase)

bool CDrawGannSquare::s_bShowNumbers = false;
// Static, so all squares share it, and the square painted last decides its value.
bool CDrawGannSquare::s_bPricesFit = true;

CDrawGannSquare::CDrawGannSquare()
{
    // Red is the low byte of a COLORREF: the axis cells are cyan, the diagonal cells blue and the
    // centre red.
    m_crAxisCell = 0xC8C800;
    m_crDiagonalCell = 0xC80000;
    m_crCentreCell = 0x0000C8;
    SetObjectId(30284, 2);
    SetName("[江恩正方]");
}

int CDrawGannSquare::EditParams()
{
    CQKView* view = GetView();
    if (!view)
        return FALSE;
    GannSquareParams params;
    params.startPrice = m_fStartPrice;
    params.step = m_fFactor;
    params.cells = m_nColumns;
    params.arrangement = m_byArrangement;
    params.algorithm = m_byDirection;
    params.showNumbers = s_bShowNumbers ? 1 : 0;
    const GannSquareParams before = params;
    if (!RunParamDialog(view, GANN_SQUARE_PARAMS, &params))
        return FALSE;
    bool changed = false;
    if (params.startPrice != before.startPrice || params.step != before.step) {
        m_fStartPrice = static_cast<float>(params.startPrice);
        m_fFactor = static_cast<float>(params.step);
        changed = true;
    }
    if (params.cells != before.cells || params.algorithm != before.algorithm ||
        params.arrangement != before.arrangement) {
        // SetShape takes the direction before the arrangement, the reverse of the order in which
        // the parameters are filled above. Both are reduced to 0 or 1 here, as NextCell tests for
        // exactly 1.
        SetShape(params.cells, static_cast<uint8_t>(params.algorithm != 0), static_cast<uint8_t>(params.arrangement != 0));
        changed = true;
    }
    if (params.showNumbers != before.showNumbers) {
        // This setting is static too, so it changes what every square shows at its next paint.
        s_bShowNumbers = params.showNumbers != 0;
        changed = true;
    }
    if (!changed)
        return FALSE;
    m_bLaidOut = FALSE;
    CQKDrawObj::Invalidate(view);
    return TRUE;
}

void CDrawGannSquare::SetShape(int n, uint8_t direction, uint8_t arrangement)
{
    // The upper limit keeps indexes inside m_grid, and the lower one keeps the divisions by
    // m_nColumns valid.
    m_nColumns = std::clamp(n, 1, GANN_MAX_CELLS);
    m_byDirection = direction;
    m_byArrangement = arrangement;
    m_bLaidOut = FALSE;
}

// Moves (x, y) to the cell of the next number and returns false when the path ends. It keeps no
// state: the spiral's direction follows from the position relative to the centre alone.
bool CDrawGannSquare::NextCell(int& x, int& y) const
{
    const int n = m_nColumns;
    if (m_byArrangement == 1) {
        // Columns fill from bottom to top, then left to right. With n = 3, numbers 1 to 3 climb
        // column 0 and 4 stands at the bottom of column 1.
        if (y > 0) {
            --y;
            return true;
        }
        if (x >= n - 1)
            return false;
        ++x;
        y = n - 1;
        return true;
    }
    const int cx = n / 2, cy = n / 2;
    if (x == cx && y == cy) {
        // The first step goes right; a grid of one cell has no room for it and ends here.
        x = cx + 1;
        return x < n;
    }
    if (x == n - 1 && y == n - 1)
        return false;
    // Comparing the two distances tells which edge of the current ring the cell is on. With n = 3
    // the path from the centre (1, 1) is (2, 1), (2, 0), (1, 0), (0, 0), (0, 1), (0, 2), (1, 2),
    // (2, 2).
    const int dx = std::abs(x - cx), dy = std::abs(y - cy);
    if (y < cy) {
        if (x < cx) {
            if (dx >= dy)
                ++y;
            else
                --x;
        } else if (dy < dx) {
            --y;
        } else {
            --x;
        }
    } else if (x < cx) {
        if (dy < dx)
            ++y;
        else
            ++x;
    } else if (dy < dx) {
        --y;
    } else {
        // The bottom edge runs right. At the ring's last corner the distances are equal, so the
        // step goes on right into the next ring, where the path turns up.
        ++x;
    }
    return x >= 0 && y >= 0 && x < n && y < n;
}

void CDrawGannSquare::BuildNumbers()
{
    // The whole array is cleared, not just n by n, because a number left from an earlier shape
    // would stop the walk below.
    for (auto& column : m_grid)
        column.fill(0);
    const int n = m_nColumns;
    int x = m_byArrangement == 1 ? 0 : n / 2;
    int y = m_byArrangement == 1 ? n - 1 : n / 2;
    int number = 1;
    m_grid[static_cast<size_t>(x)][static_cast<size_t>(y)] = number;
    // Never more numbers than cells, whatever path the rules take.
    while (number < n * n && NextCell(x, y)) {
        // A cell that already has a number ends the walk, so no number is overwritten.
        if (m_grid[static_cast<size_t>(x)][static_cast<size_t>(y)] != 0)
            break;
        m_grid[static_cast<size_t>(x)][static_cast<size_t>(y)] = ++number;
    }
}

BOOL CDrawGannSquare::CellRect(int x, int y, RECT* out) const
{
    const int n = m_nColumns;
    if (x < 0 || y < 0 || x >= n || y >= n)
        return FALSE;
    const RECT g = GetGridRect();
    // Whole pixels per cell: a 100 pixel grid with 9 cells gives 11 each, and the pixel left over
    // stays at the right edge. Cell 1 then runs from 13 to 22, with a gap of 2 pixels before it.
    const int w = (g.right - g.left) / n;
    const int h = (g.bottom - g.top) / n;
    out->left = g.left + x * w + 2;
    out->top = g.top + y * h + 2;
    out->right = out->left + w - 2;
    out->bottom = out->top + h - 2;
    return TRUE;
}

BOOL CDrawGannSquare::Layout()
{
    if (CDrawGannBase::Layout())
        return TRUE;
    BuildNumbers();
    m_cells.clear();
    const int n = m_nColumns;
    for (int k = 1; k <= n * n; ++k) {
        // The first cell holding the number, column by column.
        int fx = -1, fy = -1;
        for (int x = 0; x < n && fx < 0; ++x)
            for (int y = 0; y < n; ++y)
                if (m_grid[static_cast<size_t>(x)][static_cast<size_t>(y)] == k) {
                    fx = x;
                    fy = y;
                    break;
                }
        GannCell cell;
        cell.number = k;
        if (fx < 0 || !CellRect(fx, fy, &cell.rect)) {
            WriteErrorLog(MODULE_DRAW_BASE, "DrawGannSquare", 615, "GetDescStr() get rect error");
            // Stopping at the first number without a cell, rather than skipping it, keeps number k
            // at index k - 1.
            break;
        }
        // Number 1 has the start price itself. With a start of 10 and a factor of 0.5, number 3
        // gets 11.000 and 10 percent, or 9.000 and -10 percent when prices fall.
        const double step = (k - 1) * static_cast<double>(m_fFactor);
        const double price = m_byDirection == 0 ? m_fStartPrice + step : m_fStartPrice - step;
        std::snprintf(cell.text, sizeof cell.text, "%.3f", price);
        // The change against the start price; a start of 0 divides by 1.
        const double base = m_fStartPrice != 0.0f ? m_fStartPrice : 1.0;
        cell.percent = static_cast<float>((price - m_fStartPrice) * 100 / base);
        cell.degrees = static_cast<float>((k - 1) * 0.36);
        m_cells.push_back(cell);
    }
    return TRUE;
}

bool CDrawGannSquare::HitCell(int x, int y, int* column, int* row) const
{
    RECT g = GetGridRect();
    // g is a copy, so shifting it to the scrolled position leaves the grid itself alone.
    OffsetRect(&g, m_origin.x, m_origin.y);
    if (!PtInRect(&g, POINT{x, y}))
        return false;
    // Widths stay fractional here, so the cells cover the grid without a remainder: 100 pixels
    // with 9 cells give 11.11 each, and offset 99 falls in column 8.
    const double w = static_cast<double>(g.right - g.left) / m_nColumns;
    const double h = static_cast<double>(g.bottom - g.top) / m_nColumns;
    if (w == 0 || h == 0)
        return false;
    *column = std::clamp(static_cast<int>((x - g.left) / w), 0, m_nColumns - 1);
    *row = std::clamp(static_cast<int>((y - g.top) / h), 0, m_nColumns - 1);
    return true;
}

const GannCell* CDrawGannSquare::CellAt(POINT p) const
{
    int column = 0, row = 0;
    if (!HitCell(p.x, p.y, &column, &row))
        return nullptr;
    const int k = NumberAt(column, row);
    // Covers cells without a number, which hold 0, and numbers for which Layout made no cell.
    if (k < 1 || k > static_cast<int>(m_cells.size()))
        return nullptr;
    return &m_cells[static_cast<size_t>(k - 1)];
}

BOOL CDrawGannSquare::SelectAt(int, int x, int y)
{
    int column = 0, row = 0;
    if (!HitCell(x, y, &column, &row))
        return FALSE;
    const int k = NumberAt(column, row);
    if (k < 0 || k > static_cast<int>(m_cells.size()))
        return FALSE;
    // The number is kept, not the position, so after a change of shape the highlight moves to
    // wherever that number then stands.
    m_nSelected = k;
    if (m_pView)
        m_pView->InvalidateObject(this);
    return TRUE;
}

CString CDrawGannSquare::GetTitle() const
{
    char pattern[160];
    std::snprintf(pattern, sizeof pattern, "江恩正方   起始价格:%%.%df   变换系数:%%.3f   格数:%%d   %%s   %%s   ",
                  static_cast<int>(m_nPriceDecimals));
    CString title;
    title.Format(pattern, static_cast<double>(m_fStartPrice), static_cast<double>(m_fFactor), m_nColumns,
                 m_byDirection == 0 ? "阻力位" : "支撑位", m_byArrangement == 0 ? "逆时针螺旋排列" : "普通排列");
    return title + (!s_bPricesFit || s_bShowNumbers ? "显示编号" : "显示价格");
}

int CDrawGannSquare::GetTipText(void* tip, int, int* point)
{
    // The caller must pass a ChartTipText, as the cast cannot check it. Title and text are emptied
    // first, so a miss leaves no old tip behind.
    auto* out = static_cast<ChartTipText*>(tip);
    if (!out)
        return FALSE;
    out->title.Empty();
    out->text.Empty();
    const GannCell* cell = point ? CellAt(POINT{point[0], point[1]}) : nullptr;
    if (!cell)
        return FALSE;
    out->title = "江恩工具";
    out->text.Format("编号：%d\r\n数据：%s\r\n度数：%.2f\r\n百分比：%.2f%%", cell->number, cell->text,
                     static_cast<double>(cell->degrees), static_cast<double>(cell->percent));
    return TRUE;
}

void CDrawGannSquare::Draw(CDC* dc, const RECT* area)
{
    if (!dc)
        return;
    CDrawGannBase::Draw(dc, area);
    const int mode = dc->SetBkMode(TRANSPARENT);
    FillBackground(dc);
    // Cells come before the title bar because DrawCells sets the flag that GetTitle reads.
    DrawCells(dc);
    DrawTitleBar(dc);
    dc->SetBkMode(mode);
}

void CDrawGannSquare::DrawCells(CDC* dc)
{
    CPublicData* data = GetPublicData();
    LOGFONT base{};
    if (CFont* axis = data->FontOf(2010))
        axis->GetLogFont(&base);
    const int n = m_nColumns;
    CString sample;
    // The sample stands for the longest text: the highest number, or the highest price. Rising
    // from 10 by 0.5 with n = 9, that is 10 + 80 * 0.5 = 50.000; falling prices start at their
    // highest.
    if (s_bShowNumbers)
        sample.Format("%d", n * n);
    else
        sample.Format("%.3f", m_byDirection == 0 ? m_fStartPrice + (n * n - 1) * static_cast<double>(m_fFactor)
                                                 : static_cast<double>(m_fStartPrice));
    const RECT g = GetGridRect();
    const int cw = (g.right - g.left) / n;
    s_bPricesFit = true;
    LOGFONT chosen = base;
    if (dc->GetTextExtent(sample).cx > cw) {
        chosen.lfHeight = 12;
        chosen.lfWidth = 4;
    }
    auto font = std::make_unique<CFont>();
    font->CreateFontIndirect(&chosen);
    CFont* oldFont = dc->SelectObject(font.get());
    // The new font is selected before m_font takes it over, since the assignment destroys the font
    // of the previous paint.
    m_font = std::move(font);
    // Measured again with the chosen font against the inner cell width, which is 2 less than cw.
    // If the price is still too wide, the cells show their numbers instead.
    if (!s_bShowNumbers)
        s_bPricesFit = dc->GetTextExtent(sample).cx <= cw - 2;
    const COLORREF oldColor = dc->SetTextColor(m_crText);
    CPen border(PS_SOLID, 1, m_crLine);
    CPen* oldPen = dc->SelectObject(&border);
    const int c = n / 2;
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            const int k = NumberAt(x, y);
            if (k < 1 || k > static_cast<int>(m_cells.size()))
                continue;
            COLORREF fill = m_crBackground;
            // The order sets the priority: the centre keeps its colour even when selected, while a
            // selection covers the axis and diagonal colours.
            if (x == c && y == c)
                fill = m_crCentreCell;
            else if (k == m_nSelected)
                fill = m_crHighlight;
            else if (x == c || y == c)
                fill = m_crAxisCell;
            else if (std::abs(x - c) == std::abs(y - c))
                fill = m_crDiagonalCell;
            const GannCell& cell = m_cells[static_cast<size_t>(k - 1)];
            RECT r = cell.rect;
            OffsetRect(&r, m_origin.x, m_origin.y);
            // Skips cells that lie wholly outside the figure's rectangle after scrolling.
            if (r.right < m_rect.left || m_rect.right < r.left || r.bottom < m_rect.top || m_rect.bottom < r.top)
                continue;
            dc->FillSolidRect(&r, fill);
            CString text;
            if (!s_bPricesFit || s_bShowNumbers)
                text.Format("%d", cell.number);
            else
                text = cell.text;
            dc->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
            const POINT outline[] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top},
                                     {r.left, r.top}};
            dc->Polyline(outline, 5);
        }
    dc->SelectObject(oldPen);
    dc->SetTextColor(oldColor);
    // The dc must not keep this font, because the next paint destroys it.
    dc->SelectObject(oldFont);
}
