/*
 * Hosts one grid in each side panel, fills it for a stock and passes on input the panel does not
 * use itself. A command or a direct call reaches the virtual GetGrid; the base version stores the
 * stock and makes the grid if there is none, then the derived version writes the rows. m_pGrid is
 * the shared state: creation, layout, key handling and destruction all go through it, and it stays
 * null until the panel's own window exists. Finance values pass through a formatter that leaves
 * the cell blank for zero.
 */
#include "views/DefRightBase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/FinanceTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "core/startup/RegisteredMessages.h"
#include "grid/columns/ColumnCatalogue.h"
#include "platform/frame/MDIFrameWnd.h"
#include "platform/frame/View.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"
#include "views/RightPlacingRows.h"

IMPLEMENT_DYNAMIC(CDefRightBase, CWnd)
IMPLEMENT_DYNCREATE(CDefFinance, CDefRightBase)
IMPLEMENT_DYNAMIC(CDefRightChartValue, CDefRightBase)
IMPLEMENT_DYNCREATE(CDefRightPlacing, CDefRightBase)

BEGIN_MESSAGE_MAP(CDefRightBase, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_REGISTERED_MESSAGE(RWM_PYM_PARENT_MSG, OnParentMsg)
END_MESSAGE_MAP()

namespace {

constexpr DWORD kGridStyle = 0x50810000;  // child, visible, border, tab stop
constexpr UINT kValueGridId = 1002;
constexpr UINT kPlacingGridId = 1003;
constexpr int kGridTopGap = 2;

// The finance panel's items in display order.
constexpr int kFinanceItems[] = {11151, 11157, 11199, 11182, 11183, 11190, 11194, 11152, 11153, 11154,
                                 11155, 11156, 11158, 11159, 11172, 11173, 11174, 11175, 11176, 11177,
                                 11178, 11179, 11180, 11181, 11184, 11185, 11186, 11187, 11188, 11189,
                                 11191, 11192, 11193, 11195, 11196, 11197, 11198};

CString FinanceCaption(int id)
{
    switch (id) {
    case 11151: return "总股本";
    case 11172: return "总资产";
    case 11180: return "每股公积金";
    default: return GetColumnCaption(id);
    }
}

// A missing record, a record not marked valid and a field without a value all become 0, which
// FormatFinanceItem turns into an empty text. The caption then stands beside a blank cell.
double FinanceValue(const FinanceRecord* record, int id)
{
    if (!record || record->m_nValid == 0)
        return 0;
    const double value = GetFinanceField(record, id).m_dValue;
    // Both sides are cut to whole numbers first, so a difference in the fraction does not hide the
    // no-value mark.
    return static_cast<int64_t>(value) == static_cast<int64_t>(FINANCE_NO_VALUE) ? 0 : value;
}

// The two-column grids end a fill alike: rows past the last filled go, both
// columns fit their texts, and the grid repaints.
void ShowFieldRows(CGridRightBase* grid, int rows)
{
    grid->TrimRows(rows);
    grid->AutoSizeColumn(0);
    grid->AutoSizeColumn(1);
    grid->RedrawVisibleCells();
    grid->Invalidate(FALSE);
}

}  // namespace

CString FormatFinanceItem(int itemId, double value)
{
    double divisor = 1;
    const char* suffix = "元";
    // The size of the value picks the unit. Here 9999 stays "9999万" while 25000 is divided by
    // 10000 and becomes "2.5亿".
    if (itemId >= 11151 && itemId <= 11159) {
        divisor = std::fabs(value) >= 10000 ? 10000 : 1;
        suffix = divisor > 1 ? "亿" : "万";
    } else if ((itemId >= 11172 && itemId <= 11179) || (itemId >= 11181 && itemId <= 11193)) {
        // This group is stored in units ten times smaller: 5000 becomes "500万" and 250000 becomes
        // "2.5亿". Item 11180 lies between the two ranges on purpose of the test and keeps the
        // default unit, as do 11194 to 11197.
        divisor = std::fabs(value) >= 100000 ? 100000 : 10;
        suffix = divisor > 10 ? "亿" : "万";
    } else if (itemId == 11198 || itemId == 11199) {
        suffix = "％";
    }
    if (value == 0)
        return CString();
    const double scaled = value / divisor;
    CString text;
    text.Format("%16.5f", scaled);
    text.TrimLeft();
    text.TrimRight('0');
    // A value too small for five decimals prints as "0.00000", which the trimming reduces to "0.";
    // it is shown as empty, like zero.
    if (text == "0." || text == "-0.")
        return CString();
    if (text.Right(1) == ".") {
        text = text.Left(text.GetLength() - 1);
    } else if (std::fabs(scaled) * 100 > 1) {
        // Further decimals are cut, not rounded: 12.34567 becomes "12.34", and 3.00123 becomes
        // "3.00" and then "3". Values up to a hundredth skip this branch and keep up to five
        // decimals, so 0.00123 is not reduced to zero.
        const int dot = text.Find('.');
        if (dot >= 0 && text.GetLength() > dot + 3)
            text = text.Left(dot + 3);
        if (text.Right(3) == ".00")
            text = text.Left(text.GetLength() - 3);
    }
    if (scaled < 0)
        text = " " + text;
    if (scaled != 0 && !text.IsEmpty())
        text += suffix;
    return text;
}

// --- the panel base -----------------------------------------------------------------

CDefRightBase::~CDefRightBase() { DestroyGrid(); }

BOOL CDefRightBase::CreatePanel(CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), parent, id);
}

// The window goes first, while its object still exists. The handle is tested because the panel's
// own destruction may already have taken the child window with it. Afterwards GetGrid can make a
// new grid.
void CDefRightBase::DestroyGrid()
{
    if (m_pGrid && ::IsWindow(m_pGrid->GetSafeHwnd()))
        m_pGrid->DestroyWindow();
    m_pGrid.reset();
}

void CDefRightBase::OnPanelCommand(UINT command, CStockInfo* stock)
{
    // A null stock or a command outside the range leaves the shown stock as it is. GetGrid is
    // virtual, so this call also fills the derived panel.
    if (command >= 40029 && command <= 40035 && stock)
        GetGrid(stock);
}

// Derived versions call this before they write rows. The stock is kept as a pointer, not a copy,
// and is replaced even by null. The result is null when no grid could be made; the next call tries
// again.
CGridRightBase* CDefRightBase::GetGrid(CStockInfo* stock)
{
    m_pStock = stock;
    if (!m_pGrid)
        CreateGrid();
    return m_pGrid.get();
}

CGridRightBase* CDefRightBase::MakeGrid(std::unique_ptr<CGridRightBase> grid, UINT id)
{
    // An existing grid wins, and the one passed in is freed on return.
    if (m_pGrid)
        return m_pGrid.get();
    // m_pGrid owns the object, so it must not delete itself when its window is destroyed.
    grid->m_deleteOnDestroy = 0;
    // A child needs the panel's window. On failure the local pointer frees the grid and m_pGrid
    // stays null, which lets a later call retry.
    if (!::IsWindow(GetSafeHwnd()) || !grid->Create(CRect(0, 0, 0, 0), this, id, kGridStyle))
        return nullptr;
    m_pGrid = std::move(grid);
    CRect client;
    GetClientRect(&client);
    // The grid was created with an empty rectangle, and the panel may have received its last
    // WM_SIZE already, so it is sized here. m_pGrid must be set by now because LayoutGrid reads
    // it.
    LayoutGrid(client);
    return m_pGrid.get();
}

void CDefRightBase::LayoutGrid(const CRect& rect)
{
    if (!m_pGrid || !::IsWindow(m_pGrid->GetSafeHwnd()))
        return;
    CRect below = rect;
    // The limit keeps the rectangle from turning upside down: in a panel 1 pixel high the top
    // stops at 1 and the height is 0.
    below.top = std::min(below.bottom, below.top + kGridTopGap);
    m_pGrid->MoveWindow(&below, TRUE);
    if (m_pGrid->GetColumnCount() == 1)
        FitLastColumn();
}

void CDefRightBase::FitLastColumn()
{
    // A single column takes the panel's width, so no event text is cut.
    if (!m_pGrid || !::IsWindow(m_pGrid->GetSafeHwnd()) || m_pGrid->GetColumnCount() == 0)
        return;
    CRect client;
    m_pGrid->GetClientRect(&client);
    const int last = m_pGrid->GetColumnCount() - 1;
    int others = 0;
    for (int c = 0; c < last; ++c)
        others += m_pGrid->GetColumnWidth(c);
    // The column is only widened. With 200 pixels free, a width of 150 grows to 200 while 260
    // stays, leaving the long text whole.
    if (client.Width() - others > m_pGrid->GetColumnWidth(last))
        m_pGrid->SetColumnWidth(last, client.Width() - others);
}

int CDefRightBase::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    // The object is fully constructed when its window is created, so the derived CreateGrid runs.
    // A failure here does not stop the panel from opening.
    CreateGrid();
    return 0;
}

void CDefRightBase::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    LayoutGrid(CRect(0, 0, cx, cy));
}

void CDefRightBase::OnPaint()
{
    // Constructing the DC validates the update region; without it Windows would keep sending
    // WM_PAINT. The panel draws nothing of its own.
    CPaintDC dc(this);
}

void CDefRightBase::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_ADD || key == VK_SUBTRACT) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_KEYDOWN, key, 0);
        return;
    }
    if ((key == VK_DOWN || key == VK_UP) && m_pGrid && ::IsWindow(m_pGrid->GetSafeHwnd()) &&
        m_pGrid->IsWindowVisible()) {
        // The rows the grid cannot show fit: one more row comes into view.
        GridCellRange visible;
        m_pGrid->GetVisibleNonFixedCellRange(&visible);
        if (visible.IsValid()) {
            // The target is clamped to the grid's rows. With rows 3 to 12 in view, Down aims at
            // 13, or stays at 12 if that is the last row; Up aims at 2.
            const int row = key == VK_DOWN ? std::min(visible.maxRow + 1, m_pGrid->GetRowCount() - 1)
                                           : std::max(visible.minRow - 1, 0);
            m_pGrid->SetFocusCell(row, visible.minCol);
            m_pGrid->ScrollToRow(row, visible.minCol, 0, 0);
            m_pGrid->SendMessage(WM_VSCROLL, key == VK_DOWN ? SB_LINEDOWN : SB_LINEUP, 0);
        }
        return;
    }
    CWnd::OnKeyDown(key, repeat, flags);
}

LRESULT CDefRightBase::OnParentMsg(WPARAM wParam, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const MSG*>(lParam);
    auto* grid = reinterpret_cast<CWnd*>(wParam);
    // The pointer is compared with the panel's own grid before anything is called through it;
    // other senders get 0.
    if (!record || !grid || grid != m_pGrid.get())
        return 0;
    return OnGridKeyDown(grid, *record);
}

LRESULT CDefRightBase::OnGridKeyDown(CWnd* /*grid*/, const MSG& record)
{
    const auto key = static_cast<UINT>(record.wParam);
    // The four arrow codes are consecutive, from VK_LEFT through VK_UP and VK_RIGHT to VK_DOWN, so
    // one range covers them.
    if (key >= VK_LEFT && key <= VK_DOWN)
        return 0;
    // Each link of this chain may be missing. The key is then dropped, but still reported as
    // handled.
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CFrameWnd* frame = main ? main->MDIGetActive() : nullptr;
    CView* view = frame ? frame->GetActiveView() : nullptr;
    if (view && ::IsWindow(view->GetSafeHwnd()))
        view->SendMessage(WM_KEYDOWN, key, record.lParam);
    return 1;
}

void CDefRightBase::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (CWnd* parent = GetParent()) {
        // The parent expects its own client coordinates, reached by way of the screen. With the
        // panel at (300, 40) in the parent, (5, 6) arrives as (305, 46).
        ClientToScreen(&point);
        parent->ScreenToClient(&point);
        parent->SendMessage(WM_LBUTTONDBLCLK, flags, MAKELPARAM(point.x, point.y));
    }
}

// --- finance ------------------------------------------------------------------------

CGridRightBase* CDefFinance::CreateGrid()
{
    CGridRightBase* grid = MakeGrid(std::make_unique<CGridFinance>(), kValueGridId);
    // MakeGrid may return a grid that is already set up, so the columns are laid out only while it
    // has none.
    if (grid && grid->GetColumnCount() == 0)
        grid->ResetRows({kFieldColumn, kValueColumn});
    return grid;
}

CGridRightBase* CDefFinance::GetGrid(CStockInfo* stock)
{
    CGridRightBase* grid = CDefRightBase::GetGrid(stock);
    // Without a stock the rows of the previous one stay in the grid.
    if (!stock || !grid)
        return grid;
    const FinanceRecord* record = FindFinanceRecord(&stock->m_code);
    int row = 0;
    for (int id : kFinanceItems)
        grid->SetRowTexts(row++, FinanceCaption(id), FormatFinanceItem(id, FinanceValue(record, id)));
    ShowFieldRows(grid, row);
    return grid;
}

// --- related values -----------------------------------------------------------------

CGridRightBase* CDefRightChartValue::CreateGrid()
{
    CGridRightBase* grid = MakeGrid(std::make_unique<CGridFinance>(), kValueGridId);
    if (grid && grid->GetColumnCount() == 0)
        grid->ResetRows({kFieldColumn, kValueColumn});
    return grid;
}

CGridRightBase* CDefRightChartValue::GetGrid(CStockInfo* stock)
{
    // The cast holds because this class's CreateGrid passes a CGridFinance to MakeGrid.
    auto* grid = static_cast<CGridFinance*>(CDefRightBase::GetGrid(stock));
    if (!stock || !grid)
        return grid;
    // The stock is set before the rows are filled and the request goes out, so both work for the
    // new one.
    grid->SetStatisticsStock(stock);
    grid->FillValueRows();
    // The day's statistics and the limit answer come from the server.
    grid->RequestData();
    return grid;
}

// --- ex-rights and placing ----------------------------------------------------------

CGridRightBase* CDefRightPlacing::CreateGrid()
{
    CGridRightBase* grid = MakeGrid(std::make_unique<CGridRightPlacing>(), kPlacingGridId);
    if (grid && grid->GetColumnCount() == 0)
        grid->ResetRows({kPlacingDateColumn});
    return grid;
}

CGridRightBase* CDefRightPlacing::GetGrid(CStockInfo* stock)
{
    CGridRightBase* grid = CDefRightBase::GetGrid(stock);
    // The rows are kept even when there is no grid, so GetRows still answers. A null stock empties
    // them, and the trimming below then clears the grid too.
    m_rows = stock ? PlacingRows(&stock->m_code) : std::vector<CString>{};
    if (!grid)
        return grid;
    int row = 0;
    for (const CString& text : m_rows)
        grid->SetRowTexts(row++, text, CString());
    grid->TrimRows(row);
    if (grid->GetColumnCount() > 0)
        grid->AutoSizeColumn(0);
    // This must follow the automatic sizing, which would otherwise shrink the column back to its
    // text.
    FitLastColumn();
    grid->RedrawVisibleCells();
    grid->Invalidate(FALSE);
    return grid;
}
