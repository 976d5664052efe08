// CQKGridCtrl: construction, shape, cells and sorting.

#include "grid/control/QKGridCtrl.h"
#include "platform/controls/Menu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/FinanceTable.h"
#include "core/StockInfo.h"
#include "grid/columns/CellValues.h"
#include "grid/columns/ColumnCatalogue.h"
#include "grid/columns/ReportColumn.h"
#include "platform/base/Exception.h"
#include "platform/frame/FrameDefs.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WaitCursor.h"
#include "platform/window/WinApp.h"

namespace {

// Builds the grid's table and keeps it consistent while rows and columns are added, cut, moved and
// sorted. Row objects own their cells, and row 0's cell data holds each column's descriptor, from
// which formats, sort styles and column ids are read. Heights and widths lie in vectors parallel
// to the rows and columns, so a change of shape must touch both. A header click runs through
// OnHeaderClick and SortColumn to SortTextItems, which swaps whole rows. Record lists take a
// separate path, SortRecordList, whose values stay in m_sortCache between calls.
constexpr char kGridClass[] = "PYMGridCtrl";
// -1 means not yet read from the profile; GetGridBigFontSetting fills it at the first request.
int g_bigFontSetting = -1;
// Raised before use in Create, so the first grid made without an id of its own gets 1002.
UINT g_controlIdCounter = 1001;

// Runs for every grid constructed, but registers only when the class is not found, so the second
// and later grids return early. A failed registration throws out of the constructor.
void RegisterGridClass()
{
    WNDCLASSA wc{};
    if (::GetClassInfoA(nullptr, kGridClass, &wc))
        return;
    // Without CS_DBLCLKS Windows sends no double-click messages to the window, and OnLButtonDblClk
    // would never be reached from the mouse.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProcA;
    // Win32 takes a system colour as a class brush only as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_3DFACE + 1));
    wc.lpszClassName = kGridClass;
    if (!::RegisterClassA(&wc))
        AfxThrowResourceException();
}

// Without an application object there is no profile to read, and the fallback is the answer.
int ProfileInt(const char* section, const char* key, int fallback)
{
    CWinApp* app = AfxGetApp();
    return app ? static_cast<int>(app->GetProfileInt(section, key, fallback)) : fallback;
}

}  // namespace

// Dynamic creation needs a constructor callable without arguments, which the four default values
// of the constructor provide.
IMPLEMENT_DYNCREATE(CQKGridCtrl, CWnd)

BEGIN_MESSAGE_MAP(CQKGridCtrl, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
    ON_WM_DESTROY()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_TIMER()
    ON_WM_MOUSEWHEEL()
    ON_WM_SETCURSOR()
    ON_WM_GETDLGCODE()
    ON_WM_CAPTURECHANGED()
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_EDIT_CUT, OnEditCutCommand)
    ON_COMMAND(ID_EDIT_PASTE, OnEditPasteCommand)
    ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCut)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
    ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, OnUpdateEditSelectAll)
    ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

int GetGridBigFontSetting()
{
    if (g_bigFontSetting == -1) {
        int value = ProfileInt("报价表大字体", "报价表大字体", 0);
        // A stored -1 becomes 0, since -1 in the variable would mean "not read" and send every
        // later call to the profile again.
        g_bigFontSetting = value == -1 ? 0 : value;
    }
    return g_bigFontSetting;
}

void SetGridBigFontSetting(int value)
{
    g_bigFontSetting = value;
    if (value != 0)
        if (CWinApp* app = AfxGetApp())
            app->WriteProfileInt("报价表大字体", "报价表大字体", value);
}

// The order of the calls matters: rows are made first with no cells, SetColumnCount then fills
// each of them, and the fixed counts come last because they are clamped to the counts already set.
// Virtual calls made here reach this class's versions, not those of a derived grid.
CQKGridCtrl::CQKGridCtrl(int rows, int columns, int fixedRows, int fixedColumns)
{
    RegisterGridClass();
    BuildColumnCatalogue();
    // The setting is used as a mask: only its GGF_BIG_FONT bit gets into the flags, so a stored 1
    // changes nothing.
    m_flags = 0x27FC1 | (static_cast<DWORD>(GetGridBigFontSetting()) & GGF_BIG_FONT);
    SetRowCount(rows);
    SetColumnCount(columns);
    SetFixedRowCount(fixedRows);
    SetFixedColumnCount(fixedColumns);
    m_selectedCells.clear();
    m_previousSelection.clear();
}

// The self-delete flag is cleared first, because DestroyWindow leads to PostNcDestroy, which would
// otherwise delete an object already being destroyed.
CQKGridCtrl::~CQKGridCtrl()
{
    m_deleteOnDestroy = 0;
    DeleteAllItems(FALSE);
    if (m_hWnd)
        DestroyWindow();
}

// Sizes set by the constructor are computed again after the window exists: by then OnCreate has
// read the default sizes from the profile, and virtual size functions reach the derived class.
UINT CQKGridCtrl::Create(const RECT& rect, CWnd* parent, UINT id, DWORD style)
{
    // The counter moves even when the caller brings its own id.
    ++g_controlIdCounter;
    if (id == 0)
        id = g_controlIdCounter;
    if (!CWnd::Create(kGridClass, nullptr, style, rect, parent, id))
        return 0;
    // Every row gets the data height first, then the fixed rows at the top are overwritten with
    // their header height.
    m_rowHeights.assign(static_cast<size_t>(m_rows), static_cast<UINT>(m_defaultRowHeight));
    for (int r = 0; r < m_fixedRows; ++r)
        m_rowHeights[static_cast<size_t>(r)] = static_cast<UINT>(GetFixedRowDefaultHeight(r));
    m_columnWidths.resize(static_cast<size_t>(m_columns));
    for (int c = 0; c < m_columns; ++c)
        m_columnWidths[static_cast<size_t>(c)] = static_cast<UINT>(GetDefaultColumnWidth(c));
    UpdateScrollBars();
    return id;
}

// Runs inside CWnd::Create, so the sizes read here are ready when Create fills the height and
// width vectors. Returning -1 makes the window creation fail.
int CQKGridCtrl::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_defaultRowHeight = ProfileInt("system", "表格行高度", 20);
    m_defaultColumnWidth = ProfileInt("system", "表格列宽度", 49);
    // The stored height excludes 4 pixels added here; the default of 23 gives the 27 that
    // m_headerRowHeight starts with.
    m_headerRowHeight = ProfileInt("system", "表格头高度", 23) + 4;
    // All line bits are cleared before the new style goes in, so that an old style does not remain
    // set beside it.
    m_flags = (m_flags & ~kGridLineBits) | GetGridLineStyle();
    return 0;
}

// Empties the table while the window handle still exists; a grid object that outlives its window
// is left with no rows and no columns.
void CQKGridCtrl::OnDestroy()
{
    DeleteAllItems(FALSE);
    CWnd::OnDestroy();
}

// Deletion must be the last step, as no member may be touched after it. A grid that is a member or
// a local variable has to have m_deleteOnDestroy cleared before its window is destroyed by other
// means than its destructor.
void CQKGridCtrl::PostNcDestroy()
{
    CWnd::PostNcDestroy();
    if (m_deleteOnDestroy)
        delete this;
}

// Fetches the line style anew when asked to and hands the argument back unchanged; nothing is
// redrawn here.
int CQKGridCtrl::ApplyStyleSettings(int apply)
{
    if (apply)
        m_flags = (m_flags & ~kGridLineBits) | GetGridLineStyle();
    return apply;
}

// ---- Shape ----

BOOL CQKGridCtrl::SetRowCount(int n)
{
    if (n < 0)
        n = 0;
    if (n == m_rows)
        return TRUE;
    if (m_fixedRows > n)
        m_fixedRows = n;
    if (m_focusCell.row >= n)
        m_focusCell = {};
    if (n < m_rows) {
        // Rows cut off stay alive for two seconds for code that still holds them.
        DeleteDeferredRows();
        for (int r = n; r < m_rows; ++r)
            m_deferredRows.push_back(std::move(m_rowObjects[static_cast<size_t>(r)]));
        // The delayed deletion needs a window timer. A pending timer is stopped and restarted so
        // that the new batch gets its whole delay; without a window the rows are freed at once.
        if (m_hWnd) {
            if (m_deferredTimer)
                KillTimer(m_deferredTimer);
            m_deferredTimer = SetTimer(kDeferredDeleteTimer, 2000, nullptr);
        } else {
            DeleteDeferredRows();
        }
    }
    const int old = m_rows;
    m_rowHeights.resize(static_cast<size_t>(n));
    // When the table shrinks, the entries dropped here are already empty, since their rows were
    // moved to m_deferredRows.
    m_rowObjects.resize(static_cast<size_t>(n));
    m_rows = n;
    for (int r = old; r < n; ++r) {
        m_rowHeights[static_cast<size_t>(r)] =
            static_cast<UINT>(r < m_fixedRows ? GetFixedRowDefaultHeight(r) : m_defaultRowHeight);
        auto row = std::make_unique<GridRow>();
        row->reserve(static_cast<size_t>(m_columns));
        for (int c = 0; c < m_columns; ++c)
            row->emplace_back(std::make_unique<GridCell>());
        m_rowObjects[static_cast<size_t>(r)] = std::move(row);
    }
    // With GGF_DRAW cleared, a caller can change the shape several times without a scroll bar
    // update at each step.
    if (m_hWnd && (m_flags & GGF_DRAW))
        UpdateScrollBars();
    return TRUE;
}

// Flashes go before the cells because they are keyed by cell address: a new cell allocated at a
// freed address would otherwise inherit the old flash.
void CQKGridCtrl::DeleteDeferredRows()
{
    for (const auto& row : m_deferredRows)
        if (row)
            ForgetFlashes(*row);
    m_deferredRows.clear();
}

void CQKGridCtrl::ForgetFlashes(const GridRow& row)
{
    if (m_flashes.empty())
        return;
    for (const auto& cell : row)
        m_flashes.erase(cell.get());
}

// Cells cut off are freed at once, unlike rows, so pointers to them end here. Each is passed to
// the virtual EmptyCell, with its position, while it still exists.
BOOL CQKGridCtrl::SetColumnCount(int n)
{
    if (n < 0)
        n = 0;
    if (n == m_columns)
        return TRUE;
    if (m_fixedColumns > n)
        m_fixedColumns = n;
    if (m_focusCell.col >= n)
        m_focusCell = {};
    for (int r = 0; r < m_rows; ++r) {
        GridRow& row = *m_rowObjects[static_cast<size_t>(r)];
        for (int c = n; c < m_columns; ++c) {
            EmptyCell(row[static_cast<size_t>(c)].get(), r, c);
            m_flashes.erase(row[static_cast<size_t>(c)].get());
        }
        // When the table grows, this adds null cells; the loop over the new columns below fills
        // them.
        row.resize(static_cast<size_t>(n));
    }
    const int old = m_columns;
    m_columnWidths.resize(static_cast<size_t>(n));
    m_columns = n;
    for (int c = old; c < n; ++c) {
        m_columnWidths[static_cast<size_t>(c)] = static_cast<UINT>(GetDefaultColumnWidth(c));
        // CreateCell hands over a raw pointer, and the row takes ownership of it through reset.
        for (int r = 0; r < m_rows; ++r)
            (*m_rowObjects[static_cast<size_t>(r)])[static_cast<size_t>(c)].reset(CreateCell(r, c));
    }
    if (m_hWnd && (m_flags & GGF_DRAW)) {
        UpdateScrollBars();
        InvalidateGrid();
    }
    return TRUE;
}

// Only rows that become fixed get a header height: going from 1 to 3 sets rows 1 and 2. Rows that
// stop being fixed keep the height they had. The count is clamped to the rows, so SetRowCount
// comes first.
BOOL CQKGridCtrl::SetFixedRowCount(int n)
{
    n = std::clamp(n, 0, m_rows);
    for (int r = m_fixedRows; r < n; ++r)
        m_rowHeights[static_cast<size_t>(r)] = static_cast<UINT>(GetFixedRowDefaultHeight(r));
    m_fixedRows = n;
    return TRUE;
}

BOOL CQKGridCtrl::SetFixedColumnCount(int n)
{
    m_fixedColumns = std::clamp(n, 0, m_columns);
    return TRUE;
}

// A negative position appends; one equal to the column count is already refused with -1, so an
// empty table accepts only a negative position.
int CQKGridCtrl::InsertColumnByID(int columnId, int position, BOOL redraw)
{
    if (position >= m_columns)
        return -1;
    if (GetColumnDescriptorByID(columnId))
        return -2;
    const int width = GetCatalogueColumnWidth(columnId);
    // The selection is keyed by row and column numbers, which the insertion shifts, so it is
    // dropped first.
    SetSelectedRange(-1, -1, -1, -1);
    // Row 0 must exist, because the column's descriptor is looked up in its cell data.
    if (m_rows == 0)
        SetRowCount(1);
    int index = position < 0 ? m_columns : position;
    m_columnWidths.insert(m_columnWidths.begin() + index, static_cast<UINT>(width));
    for (int r = 0; r < m_rows; ++r) {
        GridRow& row = *m_rowObjects[static_cast<size_t>(r)];
        row.insert(row.begin() + index, std::unique_ptr<GridCell>(CreateCell(r, index)));
    }
    ++m_columns;
    // The hook runs when widths, cells and count already agree, so it may use the new index like
    // any other column.
    OnColumnInserted(columnId, index);
    if (redraw)
        UpdateScrollBars();
    return index;
}

// Frees the row at once, without the delay SetRowCount gives. Returns FALSE for a row outside the
// table.
BOOL CQKGridCtrl::DeleteRow(int row)
{
    if (row < 0 || row >= m_rows || row >= static_cast<int>(m_rowObjects.size()))
        return FALSE;
    // The focus is saved over the selection reset and then corrected for the shift: with focus on
    // row 7, deleting row 5 leaves it on 6, deleting row 7 clears it, and deleting row 9 leaves it
    // alone.
    const GridCellID focus = m_focusCell;
    ResetSelectedRange();
    ForgetFlashes(*m_rowObjects[static_cast<size_t>(row)]);
    m_rowObjects.erase(m_rowObjects.begin() + row);
    m_rowHeights.erase(m_rowHeights.begin() + row);
    --m_rows;
    if (row < m_fixedRows)
        --m_fixedRows;
    m_focusCell = focus;
    if (focus.row == row)
        m_focusCell = {};
    else if (focus.row > row)
        --m_focusCell.row;
    UpdateScrollBars();
    return TRUE;
}

// Selection goes first, as its keys hold column numbers. In each row the cell is emptied and its
// flash forgotten before it is erased, since both need the cell's address.
void CQKGridCtrl::DeleteColumn(int column, BOOL redraw)
{
    if (column < 0 || column >= m_columns)
        return;
    SetSelectedRange(-1, -1, -1, -1);
    for (int r = 0; r < m_rows; ++r) {
        GridRow& row = *m_rowObjects[static_cast<size_t>(r)];
        EmptyCell(row[static_cast<size_t>(column)].get(), r, column);
        m_flashes.erase(row[static_cast<size_t>(column)].get());
        row.erase(row.begin() + column);
    }
    m_columnWidths.erase(m_columnWidths.begin() + column);
    --m_columns;
    if (column < m_fixedColumns)
        --m_fixedColumns;
    if (m_focusCell.col >= m_columns)
        m_focusCell = {};
    OnColumnDeleted(column);
    if (redraw)
        UpdateScrollBars();
}

// Drops the shape as well as the contents, fixed rows and columns included. With redraw FALSE the
// scroll bars are not touched, which is how the destructor and OnDestroy call it.
BOOL CQKGridCtrl::DeleteAllItems(BOOL redraw)
{
    m_pages.clear();
    m_pageCount = 0;
    m_currentPage = 0;
    if (redraw) {
        m_selectedCells.clear();
        m_previousSelection.clear();
    }
    m_columnWidths.clear();
    m_rowHeights.clear();
    m_rowObjects.clear();
    // Flashes hold bare cell addresses, so none may remain once the cells are freed.
    m_flashes.clear();
    m_focusCell = {};
    m_rows = m_fixedRows = m_columns = m_fixedColumns = 0;
    if (redraw)
        UpdateScrollBars();
    return TRUE;
}

BOOL CQKGridCtrl::DeleteNonFixedRows()
{
    // Going from the bottom up keeps the remaining indexes valid and leaves no rows to shift at
    // each erase.
    for (int r = m_rows - 1; r >= m_fixedRows; --r)
        DeleteRow(r);
    m_sortColumn = -1;
    return TRUE;
}

// Keeps the shape, the fixed rows and columns, and each cell's data value; only state, text and
// tip of the data cells are cleared.
void CQKGridCtrl::ResetContent()
{
    for (int r = m_fixedRows; r < m_rows; ++r)
        for (int c = m_fixedColumns; c < m_columns; ++c) {
            GridCell* cell = GetCell(r, c);
            cell->state = 0;
            cell->text.Empty();
            cell->tipText.Empty();
        }
    m_flashes.clear();
}

// ---- Cells ----

GridRow* CQKGridCtrl::GetRow(int row)
{
    if (row < 0 || row >= m_rows || row >= static_cast<int>(m_rowObjects.size()))
        return nullptr;
    return m_rowObjects[static_cast<size_t>(row)].get();
}

// Returns null for a position outside the table, checking the vectors as well as the counts. The
// grid keeps ownership; the pointer stays good while rows are sorted, because sorting moves row
// pointers and not cells.
GridCell* CQKGridCtrl::GetCell(int row, int column) const
{
    if (!IsValid(row, column) || row >= static_cast<int>(m_rowObjects.size()))
        return nullptr;
    const GridRow& cells = *m_rowObjects[static_cast<size_t>(row)];
    if (column >= static_cast<int>(cells.size()))
        return nullptr;
    return cells[static_cast<size_t>(column)].get();
}

void* CQKGridCtrl::GetItemData(int row, int column) const
{
    GridCell* cell = GetCell(row, column);
    return cell ? reinterpret_cast<void*>(cell->data) : nullptr;
}

BOOL CQKGridCtrl::SetItemData(int row, int column, LPARAM data)
{
    GridCell* cell = GetCell(row, column);
    if (!cell)
        return FALSE;
    cell->data = data;
    return TRUE;
}

UINT CQKGridCtrl::GetItemState(int row, int column) const
{
    GridCell* cell = GetCell(row, column);
    return cell ? cell->state : 0;
}

BOOL CQKGridCtrl::SetItemState(int row, int column, UINT state)
{
    GridCell* cell = GetCell(row, column);
    if (!cell)
        return FALSE;
    cell->state = state;
    return TRUE;
}

// The grid flag decides first, and the default flags 0x27FC1 do not contain GGF_EDITABLE. With it
// set, a position without a cell counts as editable.
bool CQKGridCtrl::IsCellEditable(int row, int column) const
{
    if (!(m_flags & GGF_EDITABLE))
        return false;
    GridCell* cell = GetCell(row, column);
    return !cell || !(cell->state & GCS_READONLY);
}

void CQKGridCtrl::SetItemText(int row, int column, const CString& text)
{
    if (GridCell* cell = GetCell(row, column))
        cell->text = text;
}

// The descriptor is read from row 0 whatever row is asked for. A header format of -1 stands for
// none and gives the default; data rows use the descriptor's own format word.
UINT CQKGridCtrl::GetCellFormat(int row, int column)
{
    ReportColumn* descriptor = GetColumnDescriptor(0, column);
    if (!descriptor)
        return kDefaultCellFormat;
    if (row < m_fixedRows)
        return descriptor->HeaderFormat() != -1 ? static_cast<UINT>(descriptor->HeaderFormat()) : kDefaultCellFormat;
    return static_cast<UINT>(*descriptor->GetCellFormatWord());
}

GridCell* CQKGridCtrl::CreateCell(int, int) { return new GridCell; }

// Leaves the cell's data value and tip text as they are.
void CQKGridCtrl::EmptyCell(GridCell* cell, int, int)
{
    if (!cell)
        return;
    cell->state = 0;
    cell->text.Empty();
}

// The cell's data value is taken for a descriptor pointer without a check, so only cells whose
// data is a descriptor or zero may be asked for; callers here use row 0.
ReportColumn* CQKGridCtrl::GetColumnDescriptor(int row, int column)
{
    return static_cast<ReportColumn*>(GetItemData(row, column));
}

// Compares addresses, not texts, so it finds where a remembered cell went after a sort even among
// equal values. Fixed rows are not searched; -1 means not found.
int CQKGridCtrl::FindRowOfCell(const GridCell* cell, int column) const
{
    if (!cell)
        return -1;
    if (column >= m_columns)
        column = 0;
    for (int r = m_fixedRows; r < m_rows; ++r)
        if (GetCell(r, column) == cell)
            return r;
    return -1;
}

// With no such row the result has row m_rows, one past the end, which IsValid refuses.
GridCellID CQKGridCtrl::FindFirstNoValueRow(int column)
{
    for (int r = m_fixedRows; r < m_rows; ++r)
        if (GetItemText(r, column) == NoValueText())
            return {r, column};
    return {m_rows, column};
}

// ---- Sorting ----

int CQKGridCtrl::CompareCellText(const char* a, const char* b)
{
    if (m_sortCompareFlags & 0x60000) {
        double x = std::strtod(a, nullptr), y = std::strtod(b, nullptr);
        if (m_sortCompareFlags & 0x800000) {
            x = std::abs(x);
            y = std::abs(y);
        }
        if (x == y)
            return 0;
        return x > y ? -1 : 1;  // numbers compare in reverse
    }
    const int c = std::strcmp(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Sorts rows low to high, both included, with -1 for the last row; high must stay below the row
// count, as the swaps index directly. m_sortCompareFlags must be set beforehand. False means
// nothing was sorted, which includes a range of a single row.
bool CQKGridCtrl::SortTextItems(int column, bool ascending, int low, int high)
{
    if (column < 0 || column >= m_columns)
        return false;
    if (high == -1)
        high = m_rows - 1;
    if (high <= low || low < 0)
        return false;
    // Number columns compare converted keys: each text is read once, not at
    // every comparison. The order is CompareCellText's.
    std::vector<double> keys;
    if (m_sortCompareFlags & 0x60000) {
        // The texts are found first and read after: the rows' cells lie
        // all over the heap, and a short loop of lookups lets the processor
        // fetch many rows at once where one with the conversion waits for each.
        std::vector<const char*> texts(static_cast<size_t>(high - low + 1));
        std::vector<CString> headers;
        // Counts the fixed rows inside the range: with 2 fixed rows, low 0 and high 9 it is 2,
        // with low 2 it is 0. Their texts come by value from GetItemText and must live here while
        // the pointers are read.
        headers.reserve(static_cast<size_t>(std::max(0, std::min(m_fixedRows, high + 1) - low)));  // never moves
        for (int r = low; r <= high; ++r) {
            if (r < m_fixedRows)
                texts[static_cast<size_t>(r - low)] = headers.emplace_back(GetItemText(r, column)).GetString();
            else
                texts[static_cast<size_t>(r - low)] = CellTextRef(r, column).GetString();
        }
        keys.resize(texts.size());
        for (size_t k = 0; k < texts.size(); ++k) {
            const double v = std::strtod(texts[k], nullptr);
            keys[k] = (m_sortCompareFlags & 0x800000) ? std::abs(v) : v;
        }
    }
    QuickSortRows(column, ascending, low, high, low, keys);
    return true;
}

// Keys are indexed from the first row of the whole sort, so row 12 with base 2 reads keys[10]. The
// signs must match CompareCellText and ComparePivot; a change to number order has to be made in
// all three.
int CQKGridCtrl::CompareRows(int column, int a, int b, int base, const std::vector<double>& keys)
{
    if (!keys.empty()) {
        const double x = keys[static_cast<size_t>(a - base)], y = keys[static_cast<size_t>(b - base)];
        return x == y ? 0 : x > y ? -1 : 1;
    }
    return CompareCellText(CellTextRef(a, column), CellTextRef(b, column));
}

int CQKGridCtrl::ComparePivot(int column, int row, const CString& pivotText, double pivotKey, int base,
                              const std::vector<double>& keys)
{
    if (!keys.empty()) {
        const double x = keys[static_cast<size_t>(row - base)];
        return x == pivotKey ? 0 : x > pivotKey ? -1 : 1;
    }
    return CompareCellText(CellTextRef(row, column), pivotText);
}

// Partitions round the middle row, then sorts both parts. Ascending passes rows that compare above
// the pivot, and as numbers compare in reverse, small ones go first: keys 3, 1, 2 have pivot 1,
// become 1, 3, 2, and the right part gives 1, 2, 3. Equal rows may change order. An empty key
// vector selects text comparison.
void CQKGridCtrl::QuickSortRows(int column, bool ascending, int low, int high, int base, std::vector<double>& keys)
{
    // The pivot is copied: the rows move under it.
    const int middle = (low + high) / 2;
    const CString pivotText = keys.empty() ? CellTextRef(middle, column) : CString();
    const double pivotKey = keys.empty() ? 0.0 : keys[static_cast<size_t>(middle - base)];
    int i = low, j = high;
    while (i <= j) {
        if (ascending) {
            // The bounds on i and j stop the scans at the ends of the range even if no row there
            // stops them.
            while (i < high && ComparePivot(column, i, pivotText, pivotKey, base, keys) > 0)
                ++i;
            while (j > low && ComparePivot(column, j, pivotText, pivotKey, base, keys) < 0)
                --j;
        } else {
            while (i < high && ComparePivot(column, i, pivotText, pivotKey, base, keys) < 0)
                ++i;
            while (j > low && ComparePivot(column, j, pivotText, pivotKey, base, keys) > 0)
                --j;
        }
        if (i <= j) {
            if (CompareRows(column, i, j, base, keys) != 0) {
                std::swap(m_rowObjects[static_cast<size_t>(i)], m_rowObjects[static_cast<size_t>(j)]);
                // Height and key travel with the row; a key left behind would make later
                // comparisons use another row's value.
                std::swap(m_rowHeights[static_cast<size_t>(i)], m_rowHeights[static_cast<size_t>(j)]);
                if (!keys.empty())
                    std::swap(keys[static_cast<size_t>(i - base)], keys[static_cast<size_t>(j - base)]);
            }
            ++i;
            --j;
        }
    }
    if (low < j)
        QuickSortRows(column, ascending, low, j, base, keys);
    if (i < high)
        QuickSortRows(column, ascending, i, high, base, keys);
}

// Gives the stored text without copying it or calling the virtual GetItemText, which matters in
// the many comparisons of a text sort. A missing cell reads as the shared empty string.
const CString& CQKGridCtrl::CellTextRef(int row, int column) const
{
    static const CString empty;
    const GridCell* cell = GetCell(row, column);
    return cell ? cell->text : empty;
}

// Returns 0 without sorting when the column has no descriptor, the window is not visible or the
// style has 0x100000. With keepFocus the focus follows its row to the new place; otherwise it
// stays at its row number.
int CQKGridCtrl::SortColumn(int column, bool ascending, bool keepFocus)
{
    ReportColumn* descriptor = GetColumnDescriptor(0, column);
    if (!descriptor || !m_hWnd || !IsWindowVisible())
        return 0;
    m_sortCompareFlags = static_cast<DWORD>(descriptor->Style());
    if (m_sortCompareFlags & 0x100000)
        return 0;
    SetSelectedRange(-1, -1, -1, -1);
    const GridCellID oldFocus = m_focusCell;
    // The cell's address is the only thing that identifies the focus row after the swaps, so it is
    // taken before the sort.
    GridCell* focusCell = GetCell(oldFocus.row, oldFocus.col);
    const int oldTop = GetTopLeftNonFixedCell().row;
    const bool sorted = SortTextItems(column, ascending, m_fixedRows, -1);
    const int firstCol = std::max(m_buttonDownCell.col, m_fixedColumns);
    if (oldFocus.IsValid() && keepFocus && sorted) {
        // In a server-paged grid the focus keeps its row number and nothing is scrolled.
        if (m_serverPaged)
            return 1;
        const int row = FindRowOfCell(focusCell, oldFocus.col);
        if (row < 0)
            return 1;
        const int newRow = std::max(row, m_fixedRows);
        m_focusCell = {newRow, firstCol};
        m_previousSelection.clear();
        SetRowsSelected(newRow, newRow, true);
        // How far the focus stood below the top row, used to bring it back at a similar height on
        // screen: focus 12 with top row 8 gives 4. A focus above the top row, or too large a
        // distance for the new row, counts as 0.
        int d = oldFocus.row - oldTop;
        if (d < 1 || d > newRow - 1)
            d = 0;
        ScrollRowIntoPosition(newRow, d + 1);
        m_buttonDownCell.row = newRow;
        return 1;
    }
    // Reached when the focus is not to follow its row or nothing was sorted. The test against
    // m_rows covers a table of header rows only, and the row is selected only if the focus was on
    // a data row before.
    const int row = std::max(oldFocus.row, m_fixedRows);
    if (row < m_rows) {
        m_focusCell = {row, firstCol};
        if (oldFocus.row >= m_fixedRows)
            SetRowsSelected(row, row, true);
    }
    return sorted ? 1 : 0;
}

void CQKGridCtrl::ScrollRowIntoPosition(int row, int offset)
{
    if (row < m_fixedRows || row > m_rows || offset >= row)
        return;
    int height = 0;
    // Adds the heights of the rows to be hidden above the view: row 30 with offset 5 and one fixed
    // row sums rows 1 to 24, so row 25 comes first under the header.
    for (int r = m_fixedRows; r <= row - offset - 1 && r < m_rows; ++r)
        height += GetRowHeight(r);
    // Never past the last screen: rows that all fit stay from the first, and
    // a long list ends at the bottom edge rather than before an empty screen.
    CRect area;
    GetGridClientRect(&area);
    const int room = area.Height() - GetFixedRowHeight();
    // With a virtual height of 1000, a header of 27 and a client height of 427, room is 400 and
    // the furthest position is 573.
    const int furthest = std::max(0, GetVirtualHeight() - GetFixedRowHeight() - room);
    SetScrollPos32(SB_VERT, std::min(height, furthest), true);
}

// A column without a descriptor counts as sortable here, though SortColumn then refuses it.
bool CQKGridCtrl::IsSortableColumn(int column)
{
    ReportColumn* descriptor = GetColumnDescriptor(0, column);
    if (!descriptor)
        return true;
    switch (descriptor->Id()) {
    case 10073: case 10075: case 10076: case 10078: case 10079: case 10080: case 10081: case 10082:
        return false;
    default:
        return true;
    }
}

// Without row selection a header click selects the column, or everything from a fixed column, and
// never sorts. Otherwise direction -1 toggles, 0 sorts descending and any other value ascending.
void CQKGridCtrl::OnHeaderClick(GridCellID cell, int direction)
{
    if (!IsValid(cell.row, cell.col))
        return;
    if (!(m_flags & GGF_ROW_SELECT)) {
        m_mouseMode = cell.col < m_fixedColumns ? GMM_SELECT_ALL : GMM_SELECT_COLUMNS;
        if (m_mouseMode == GMM_SELECT_ALL)
            SelectAllCells();
        else
            SetSelectedRange(m_fixedRows, cell.col, m_rows - 1, cell.col);
        return;
    }
    if (!(m_flags & GGF_HEADER_SORT) || !IsSortableColumn(cell.col))
        return;
    CWaitCursor wait;
    // A first click on column 4 sorts it ascending, a second one descending; a click on another
    // column starts ascending again.
    if (direction == -1) {
        if (cell.col == m_sortColumn)
            m_sortAscending = !m_sortAscending;
        else {
            m_sortAscending = 1;
            m_sortColumn = static_cast<int16_t>(cell.col);
        }
    } else {
        m_sortAscending = direction ? 1 : 0;
        m_sortColumn = static_cast<int16_t>(cell.col);
    }
    SortColumn(m_sortColumn, m_sortAscending != 0, true);
    // Called whatever SortColumn returned, so the hook also runs when the local sort was refused.
    OnSorted();
    InvalidateGrid();
}

// True means a sort was ended and the key is used up; false leaves Esc to the caller. Rows stay in
// their present order, and the cleared cache makes the next record sort compute its values again.
bool CQKGridCtrl::OnEscape()
{
    if (m_sortColumn == -1)
        return false;
    m_sortColumn = -1;
    m_sortCache.Reset();
    InvalidateGrid();
    return true;
}

int CQKGridCtrl::MoveColumn(int from, int to, bool redraw)
{
    // "to" is the place before which the column goes (the column count puts
    // it last), so to == from + 1 leaves it where it is.
    if (from < m_fixedColumns || from >= m_columns || to < m_fixedColumns || to > m_columns || to == from ||
        to == from + 1)
        return 0;
    // Taking the column out shifts the later places down by one: from 2 to 5 ends at 4, while from
    // 5 to 2 ends at 2.
    const int final = from < to ? to - 1 : to;
    // Moves one element and shifts those between by one place. It serves the width vector and each
    // row alike, so widths, cells and the descriptors in row 0 stay together.
    auto rotate = [from, final](auto& v) {
        if (from < final)
            std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + final + 1);
        else
            std::rotate(v.begin() + final, v.begin() + from, v.begin() + from + 1);
    };
    rotate(m_columnWidths);
    for (auto& row : m_rowObjects)
        rotate(*row);
    // The sort highlight follows its column.
    if (m_sortColumn == from)
        m_sortColumn = static_cast<int16_t>(final);
    else if (from < to && m_sortColumn > from && m_sortColumn < to)
        --m_sortColumn;
    else if (to < from && m_sortColumn >= to && m_sortColumn < from)
        ++m_sortColumn;
    UpdateScrollBars();
    if (redraw)
        InvalidateGrid();
    OnColumnMoved();
    return 1;
}

// ---- Client-side sort of record lists ----

namespace {

bool IsFinanceColumn(int id) { return (id >= 11151 && id <= 11159) || (id >= 11172 && id <= 11199); }

}  // namespace

// Cuts the header entries off the caller's own list, which SortRecordList puts back after sorting,
// then stores one value per record. cache.list and cache.key must be set first. False means there
// was nothing to compute.
bool CQKGridCtrl::BuildLocalSortCache()
{
    LocalSortCache& cache = m_sortCache;
    if (!cache.list || cache.key == -1)
        return false;
    cache.values.clear();
    // The list's leading entries stand for the fixed rows: one fixed row and 101 entries give
    // start 1 and count 100.
    cache.start = std::min(m_fixedRows, static_cast<int>(cache.list->size()));
    cache.list->erase(cache.list->begin(), cache.list->begin() + cache.start);
    cache.count = static_cast<int>(cache.list->size());
    if (cache.count == 0)
        return false;
    for (const CStockInfo* record : *cache.list) {
        double value = FINANCE_NO_VALUE;
        if (record) {
            // A record without finance data, or without a value in this field, sorts as 0; only a
            // null record keeps FINANCE_NO_VALUE.
            value = 0;
            if (const FinanceRecord* finance = FindFinanceRecord(&record->m_code)) {
                value = GetFinanceField(finance, cache.key).m_dValue;
                if (value == FINANCE_NO_VALUE)
                    value = 0;
            }
        }
        cache.values.push_back({record, value});
    }
    return true;
}

// The index counts sorted records from 0, without the header entries. A given record must match
// the one stored there, otherwise the result is 0.0, as it is for an index out of range; a null
// record skips the check.
double CQKGridCtrl::GetLocalSortValue(int index, const CStockInfo* record) const
{
    if (index < 0 || index >= static_cast<int>(m_sortCache.values.size()))
        return 0.0;
    const SortValueItem& item = m_sortCache.values[static_cast<size_t>(index)];
    return !record || item.record == record ? item.value : 0.0;
}

// The result points into m_sortCache and holds good until the next sort or reset. After a name or
// code sort it is not null but empty, since those sorts keep no values.
const std::vector<SortValueItem>* CQKGridCtrl::SortRecordList(std::vector<const CStockInfo*>* list, int columnId,
                                                               int ascending)
{
    if (!list)
        return nullptr;
    LocalSortCache& cache = m_sortCache;
    const bool textKey = columnId == 10047 || columnId == 10058;
    // Only the column and the length are compared, for example 100 records plus 1 header against
    // 101 entries. Other records in a list of the same length go unnoticed unless the cache is
    // reset first.
    const bool changed = columnId != cache.key || static_cast<int>(list->size()) != cache.count + cache.start;
    std::vector<std::pair<std::string, const CStockInfo*>> texts;
    if (changed) {
        cache.key = columnId;
        cache.list = list;
        if (IsFinanceColumn(columnId)) {
            if (!BuildLocalSortCache())
                return nullptr;
        } else if (textKey) {
            cache.values.clear();
            cache.start = std::min(m_fixedRows, static_cast<int>(list->size()));
            list->erase(list->begin(), list->begin() + cache.start);
            cache.count = static_cast<int>(list->size());
            if (cache.count == 0)
                return nullptr;
        }
    }
    const int direction = ascending ? 1 : 0;
    // Nothing has been cut from the list yet at this point, so it can be left as it is.
    if (!changed && direction == cache.lastDirection)
        return &cache.values;
    cache.lastDirection = direction;
    std::vector<const CStockInfo*> sorted;
    if (textKey) {
        // Lists already cut to their records when nothing changed but the
        // direction: the header entries are the leading null entries.
        std::vector<const CStockInfo*> records(list->begin() + (changed ? 0 : cache.start), list->end());
        for (const CStockInfo* record : records)
            if (record)
                texts.emplace_back((columnId == 10047 ? record->GetName() : record->GetCode()).GetString(), record);
        // Names and codes compare byte by byte, not by language rules. Descending swaps the
        // operands instead of reversing the result, so records with equal texts keep their order
        // in both directions.
        std::stable_sort(texts.begin(), texts.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a.first < b.first : b.first < a.first;
        });
        for (const auto& entry : texts)
            sorted.push_back(entry.second);
    } else {
        // When only the direction changed, this reorders the values already held, with no new look
        // at the finance records.
        std::stable_sort(cache.values.begin(), cache.values.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a.value < b.value : b.value < a.value;
        });
        for (const SortValueItem& item : cache.values)
            if (item.record)
                sorted.push_back(item.record);
    }
    // Rebuilds the list in its expected form, null entries for the headers followed by the
    // records. Null records were left out on the way, so a list that had some gets shorter and
    // counts as changed next time.
    list->assign(static_cast<size_t>(cache.start), nullptr);
    list->insert(list->end(), sorted.begin(), sorted.end());
    return &cache.values;
}
