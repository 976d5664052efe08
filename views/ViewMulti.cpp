#include "views/ViewMulti.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "comm/Packet.h"
#include "core/MarketInfo.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/MainContext.h"
#include "draw/base/OwnerKeys.h"
#include "draw/base/RequestGrouping.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "draw/panes/CutStockTrend.h"
#include "formula/engine/SharedRecords.h"
#include "frames/FunctionCommands.h"
#include "frames/QKChildFrame.h"
#include "pages/PageFrameBase.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/QKSplitterWnd.h"

IMPLEMENT_DYNCREATE(CViewMultiCell, CViewCutPage)
IMPLEMENT_DYNCREATE(CViewMulti, CViewCutPage)

namespace {
const UINT g_parentMsg = PymParentMessage();
}  // namespace

BEGIN_MESSAGE_MAP(CViewMultiCell, CViewCutPage)
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CViewMulti, CViewCutPage)
    ON_WM_TIMER()
    ON_WM_KEYDOWN()
    ON_REGISTERED_MESSAGE(g_parentMsg, OnParentMsg)
    ON_COMMAND_RANGE(30066, 30067, OnCombinationCommand)
    ON_COMMAND_RANGE(MULTI_DAY_TREND_ID, MULTI_DAY_TREND_ID, OnCombinationCommand)
    ON_COMMAND_RANGE(26227, 26227, OnCombinationCommand)
    ON_COMMAND_RANGE(27331, 27331, OnCombinationCommand)
END_MESSAGE_MAP()

namespace {

// Page kinds and parameters the cells are shown with.
constexpr int kTrendKind = 96;
constexpr int kTrendParam = 48;
// Value axis sides of a chart's engine style; prices rather than changes
// on the right side.
constexpr UINT kLeftAxis = 0x10010;
constexpr UINT kRightAxis = 0x40040;
constexpr UINT kRightPrices = 0x2000000;
constexpr int kKLineKind = 105;
constexpr int kIndexKLineKind = 36;
constexpr int kFirstKLinePeriod = 2;  // 5分钟
constexpr uint16_t kRankingAnswer = 0x0205;
constexpr size_t kRankingKindsOffset = 16;
constexpr uint16_t kLastRankingKind = 0x100;
constexpr UINT kRankingRefreshMs = 5000;
constexpr int kRankingSubPage = 74;  // the comprehensive ranking of page kind 272
constexpr int kRankingListKind = 272;
constexpr uint16_t kAShareMarkets = 0x1141;

// Whether Shanghai's trading day is still on: the current minute of the
// day before the end of its first sub-market's second session.
// The rows and columns of the multi-stock combination (option 26187).
CString MultiStockOption()
{
    const COptionItem* item = GetPublicData()->GetOptionItem(26187);
    return item ? item->m_strValue : CString();
}

bool ShanghaiTradingDayOn()
{
    const SubMarketInfo* sub = GetSubMarketInfo(0x1100);
    if (!sub)
        return false;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 60 + local.tm_min < sub->m_sessions[1].m_nEnd;
}

}  // namespace

// --- the cell ---------------------------------------------------------------------

CViewMulti* CViewMultiCell::GetMultiPage()
{
    CWnd* splitter = GetParent();
    return splitter ? dynamic_cast<CViewMulti*>(splitter->GetParent()) : nullptr;
}

void CViewMultiCell::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Keyboard-wizard keys are the cell's page's own.
    const bool wizard = ((nFlags << 16) | nRepCnt) == kWizardKeyEvent;
    if (wizard) {
        CViewMulti* page = GetMultiPage();
        if (!page || !page->TakeWizardStock(nChar))
            CViewCutPage::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    if (CViewMulti::OfferKeyToSplitter(this, nChar, nRepCnt, nFlags))
        return;
    CFrameWnd* frame = GetParentFrame();
    CView* focused = frame ? frame->GetActiveView() : nullptr;
    // Enter opens what the current cell shows as a double click would.
    if (nChar == VK_RETURN && focused && ::IsWindow(focused->m_hWnd)) {
        focused->SendMessage(WM_LBUTTONDBLCLK, VK_RETURN, 0);
        return;
    }
    CViewMulti* page = GetMultiPage();
    if (page && (nChar == VK_F3 || nChar == VK_F4 || nChar == VK_F5) &&
        page->TestMultiMode(kMultiDayTrend | kMultiPeriod) && page->OpenInChartPage(this, nChar))
        return;
    CViewCutPage::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CViewMultiCell::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // A double click the chart does not take opens the cell's stock in the
    // technical-analysis page.
    CPoint logical = point;
    DeviceToLogicalPoint(&logical);
    CQKDrawObj* root = GetRootPane();
    if (root && root->OnLButtonDblClk(nFlags, logical.x, logical.y, nullptr))
        return;
    CPageFrameBase* chart = OpenPageByTemplateId(-1, TRUE);
    auto* page = chart ? dynamic_cast<CViewCutPage*>(chart->GetActiveView()) : nullptr;
    if (!page)
        return;
    PageStockRecord block = m_context;
    if (CStockInfo* stock = CurrentStock())
        block.m_code = stock->m_code;
    page->ChangeStock(&block, 1, 1, 0, 0);
    page->LayoutContent(RECT{}, -1);
    page->RequestData();
}

void CViewMultiCell::RequestData()
{
    // The frame asks its current view, which is a cell: the page asks for
    // all of them, or this cell's request would outdate the others'.
    if (CViewMulti* page = GetMultiPage())
        page->RequestData();
    else
        CViewCutPage::RequestData();
}

int CViewMultiCell::HandleKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (CViewMulti* page = GetMultiPage())
        if (page->OnCellKey(key, repeat, flags))
            return 1;
    return CViewCutPage::HandleKeyDown(key, repeat, flags);
}

// --- the page ---------------------------------------------------------------------

CViewMulti::CViewMulti() : m_nOwnerKey(RegisterOwnerKey(this)) {}

CViewMulti::~CViewMulti()
{
    DestroyCells();
    ReleaseOwnerKey(m_nOwnerKey);
}

void CViewMulti::CleanUp()
{
    DestroyCells();
    CViewCutPage::CleanUp();
}

void CViewMulti::DestroyCells()
{
    KillRankingTimer();
    for (auto& grid : m_rankGrids)
        if (grid && ::IsWindow(grid->m_hWnd))
            grid->DestroyWindow();
    m_rankGrids.clear();
    m_panels.clear();
    m_cells.clear();
    if (!m_pGrid)
        return;
    if (::IsWindow(m_pGrid->GetSafeHwnd()))
        m_pGrid->DestroyWindow();
    delete m_pGrid;
    m_pGrid = nullptr;
}

CViewMultiCell* CViewMulti::GetCell(int index) const
{
    return index >= 0 && index < GetCellCount() ? m_cells[index] : nullptr;
}

BOOL CViewMulti::CreateCells(MultiGridSize grid)
{
    DestroyCells();
    // Neither the page nor the grid may paint over the cells.
    ModifyStyle(0, WS_CLIPCHILDREN);
    m_pGrid = new CQKSplitterWnd;
    if (!m_pGrid->CreateStatic(this, grid.rows, grid.cols, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                               AFX_IDW_PANE_FIRST)) {
        delete m_pGrid;
        m_pGrid = nullptr;
        return FALSE;
    }
    m_grid = grid;
    if (m_nMultiMode == kMultiRanking)
        return CreateRankingGrids();
    for (int row = 0; row < grid.rows; ++row) {
        for (int col = 0; col < grid.cols; ++col) {
            if (!m_pGrid->CreateView(row, col, RUNTIME_CLASS(CViewMultiCell), CSize(0, 0), nullptr))
                continue;
            if (auto* cell = dynamic_cast<CViewMultiCell*>(m_pGrid->GetPane(row, col))) {
                cell->m_context = m_context;
                if (!cell->GetContextObject())
                    cell->SetContextObject(GetContextObject());
                // A cell made by the grid is not updated by a document.
                cell->OnInitialUpdate();
                m_cells.push_back(cell);
            }
        }
    }
    return !m_cells.empty();
}

void CViewMulti::LayoutContent(RECT rect, int flags)
{
    if (!m_pGrid || !::IsWindow(m_pGrid->GetSafeHwnd())) {
        CViewCutPage::LayoutContent(rect, flags);
        return;
    }
    // Equal rows and columns over the whole page.
    CRect area;
    GetClientRect(&area);
    if (m_nMultiMode == kMultiDayTrend) {
        MeasureCaption();
        area.top += CaptionHeight();
    }
    for (int row = 0; row < m_grid.rows; ++row)
        m_pGrid->SetRowInfo(row, area.Height() / m_grid.rows, 0);
    for (int col = 0; col < m_grid.cols; ++col)
        m_pGrid->SetColumnInfo(col, area.Width() / m_grid.cols, 0);
    m_pGrid->MoveWindow(&area, TRUE);
    m_pGrid->RecalcLayout();
    for (CViewMultiCell* cell : m_cells)
        cell->LayoutContent(RECT{}, -1);
    // The cells paint together with the lines between them: left to the
    // paint queue one by one, a cell showed for a while (or, on a busy
    // queue, for good) what the screen held there before, such as the
    // scroll bars of the page behind, restored as this one opened maximised.
    if (IsWindowVisible())
        m_pGrid->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CViewMulti::OnDraw(CDC* pDC)
{
    // The cells draw themselves; a multi-day page draws its caption above them.
    if (!m_pGrid) {
        CViewCutPage::OnDraw(pDC);
        return;
    }
    if (const int height = CaptionHeight(); height > 0) {
        CRect caption;
        GetClientRect(&caption);
        caption.bottom = caption.top + height;
        DrawPageCaption(pDC, caption);
    }
}

std::vector<CStockInfo*> CViewMulti::StocksOfBlock(const PageStockRecord* block)
{
    CPtrArray found;
    CMainContext* context = GetContextObject() ? GetContextObject() : GetMainContext(this);
    if (!context || context->FillMarketStocks(block, &found, 0) <= 0)
        return {};
    std::vector<CStockInfo*> stocks;
    stocks.reserve(found.GetSize());
    for (INT_PTR i = 0; i < found.GetSize(); ++i)
        if (auto* stock = static_cast<CStockInfo*>(found.GetAt(i)))
            stocks.push_back(stock);
    return stocks;
}

int CViewMulti::Build(const PageStockRecord* block, const CString& option, const std::vector<CStockInfo*>& stocks)
{
    if (!block)
        return 0;
    if (!CreateCells(MultiModeGrid(m_nMultiMode, option)))
        return 0;
    m_context = *block;
    m_stocks.clear();
    m_nStart = 0;
    int filled = 0;
    switch (m_nMultiMode) {
    case kMultiStock:
        filled = FillStockCells(block, stocks);
        break;
    case kMultiPeriod:
        filled = FillPeriodCells(block);
        break;
    case kMultiDayTrend:
        filled = FillDayCells(block);
        break;
    case kMultiRanking:
        filled = FillRankingCells(block);
        break;
    default:
        break;
    }
    LayoutContent(RECT{}, -1);
    if (filled > 0)
        RequestData();
    // The frame's caption names the combination (a multi-day page draws its
    // own caption instead).
    if (m_nMultiMode != kMultiDayTrend) {
        if (CDocument* doc = GetDocument())
            doc->SetTitle(GetPageTitleText());
        if (CFrameWnd* frame = GetParentFrame())
            frame->OnUpdateFrameTitle(TRUE);
    }
    // The first cell is the frame's current view: keys and focus moves
    // start there (after the caption, which the frame takes from its
    // current view's document).
    if (filled > 0 && !m_cells.empty())
        if (CFrameWnd* frame = GetParentFrame()) {
            frame->SetActiveView(m_cells.front(), FALSE);
            if (IsWindowVisible())
                m_cells.front()->SetFocus();
        }
    return filled;
}

void CViewMulti::ShowInCell(CViewMultiCell* cell, const StockCode& code, int kind, int param)
{
    PageStockRecord record;
    record.m_nPageKind = kind;
    record.m_nParam = param;
    record.m_code = code;
    cell->ChangeStock(&record, 1, 1, 0, 0);
    // The frame refreshes only its active page; a cell repaints itself.
    cell->LayoutContent(RECT{}, -1);
    cell->Invalidate(FALSE);
}

int CViewMulti::FillStockCells(const PageStockRecord* block, const std::vector<CStockInfo*>& stocks)
{
    m_stocks = stocks.empty() ? StocksOfBlock(block) : stocks;
    if (m_stocks.empty())
        return 0;
    // The stock the page was opened on comes first.
    const CString code = block->m_code.GetCode();
    auto it = std::find_if(m_stocks.begin(), m_stocks.end(),
                           [&](const CStockInfo* s) { return !code.IsEmpty() && s->m_code.GetCode() == code; });
    if (it != m_stocks.end()) {
        m_nStart = static_cast<int>(it - m_stocks.begin());
        m_firstStock = (*it)->m_code;
    }
    // The page's block says what every cell shows: a K-line page keeps its
    // period, anything else shows the minute trends.
    if (m_context.m_nPageKind == kKLineKind || m_context.m_nPageKind == kIndexKLineKind) {
        const int period = m_context.m_nParam & 0xFF;
        m_context.m_nParam = (period >= 1 && period <= 9 ? period : 6) | 0x20000;
    } else {
        m_context.m_nPageKind = kTrendKind;
        m_context.m_nParam = kTrendParam;
    }
    ShowStocksFrom(m_nStart);
    return std::min(GetCellCount(), static_cast<int>(m_stocks.size()));
}

void CViewMulti::ShowStocksFrom(int from)
{
    const int length = static_cast<int>(m_stocks.size());
    int kind = kTrendKind;
    int param = kTrendParam;
    if (m_context.m_nPageKind == kKLineKind || m_context.m_nPageKind == kIndexKLineKind) {
        const int period = m_context.m_nParam & 0xFF;
        kind = m_context.m_nPageKind;
        param = (period >= 1 && period <= 9 ? period : 6) | 0x20000;
    }
    if (length == 0)
        return;
    // A list shorter than the grid starts again in the remaining cells.
    for (int i = 0; i < GetCellCount(); ++i)
        ShowInCell(m_cells[i], m_stocks[MultiCellPosition(from, i, length)]->m_code, kind, param);
}

int CViewMulti::FillPeriodCells(const PageStockRecord* block)
{
    if (GetCellCount() == 0)
        return 0;
    // The minute trend first, then the K-line periods from 5分钟 on.
    ShowInCell(m_cells[0], block->m_code, kTrendKind, 0x20030);
    int period = kFirstKLinePeriod;
    for (int i = 1; i < GetCellCount(); ++i) {
        ShowInCell(m_cells[i], block->m_code, kKLineKind, period | 0x10000);
        period = NextPeriod(period);
    }
    return GetCellCount();
}

CCutStockTrend::TrendFigureList& CViewMulti::SharedTrendFigures()
{
    // One for the program: the panes of the page of several days built last.
    static CCutStockTrend::TrendFigureList list;
    return list;
}

int CViewMulti::FillDayCells(const PageStockRecord* block)
{
    CCutStockTrend::TrendFigureList& shared = SharedTrendFigures();
    // Panes of an earlier page leave the list, and no longer see it.
    for (CCutStockTrend* earlier : shared)
        earlier->SetTrendFigureList(nullptr);
    shared.clear();
    for (int row = 0; row < m_grid.rows; ++row) {
        for (int col = 0; col < m_grid.cols; ++col) {
            CViewMultiCell* cell = GetCell(row * m_grid.cols + col);
            if (!cell)
                continue;
            const int offset = MultiDayOffset(row, col, m_grid.rows, m_grid.cols);
            cell->SetDayOffset(offset);
            ShowInCell(cell, block->m_code, kTrendKind, kTrendParam);
            // The page's outer columns carry the price axes: the first its
            // left one, the last its right one, those between none.
            if (auto* trend = dynamic_cast<CCutStockTrend*>(cell->GetCurrentPane())) {
                // Each cell is one day of the page's several: today last,
                // each cell before it one trading day earlier.
                trend->SetDayOffset(offset);
                const bool first = col == 0;
                const bool last = !first && col == m_grid.cols - 1;
                trend->SetAxisSides(first ? kLeftAxis : last ? kRightAxis | kRightPrices : 0,
                                    first ? kRightAxis : last ? kLeftAxis : kLeftAxis | kRightAxis);
                // The page's caption names the stock: the cells' charts
                // show their days and prices without it.
                trend->SetTrackState(2);
                trend->SetTrendFigureList(&shared);
                shared.push_back(trend);
            }
        }
    }
    return GetCellCount();
}

int CViewMulti::OnCellKey(UINT key, UINT repeat, UINT flags)
{
    const int cells = GetCellCount();
    const int length = static_cast<int>(m_stocks.size());
    const bool perStock = m_nMultiMode & (kMultiDayTrend | kMultiPeriod);
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT: {
        if (perStock) {
            // Every cell steps to the neighbouring stock of the page.
            CStockInfo* next = StepStock(key == VK_NEXT);
            if (!next)
                return 1;
            m_context.m_code = next->m_code;
            for (CViewMultiCell* cell : m_cells) {
                PageStockRecord record = cell->m_context;
                record.m_code = next->m_code;
                cell->ChangeStock(&record, 1, 1, 0, 0);
            }
            break;
        }
        const std::optional<int> start = MultiPageStart(key, m_nStart, cells, length);
        if (!start)
            return 1;
        m_nStart = *start;
        ShowStocksFrom(m_nStart);
        break;
    }
    case VK_END:
    case VK_HOME:
        if (perStock)
            return 0;
        ShowStocksFrom(MultiEdgeStart(key, cells, length));
        break;
    case VK_UP:
    case VK_DOWN:
        if (perStock)
            return 0;
        for (CViewMultiCell* cell : m_cells)
            if (CQKDrawObj* pane = cell->GetRootPane())
                pane->OnKeyDown(key, repeat, flags);
        return 1;
    default:
        return 0;
    }
    RequestData();
    if (perStock)
        if (CStockInfo* stock = m_cells.empty() ? nullptr : m_cells.front()->ShownStock())
            m_context.m_code = stock->m_code;
    RepaintCaption();
    return 1;
}

int CViewMulti::CaptionHeight() const
{
    return m_nMultiMode == kMultiDayTrend && m_pGrid ? m_captionSize.cy : 0;
}

void CViewMulti::RepaintCaption()
{
    if (m_nMultiMode != kMultiDayTrend || !::IsWindow(m_hWnd))
        return;
    CRect caption;
    GetClientRect(&caption);
    caption.bottom = caption.top + CaptionHeight();
    InvalidateRect(&caption, TRUE);
}

CFont* CViewMulti::CaptionFont()
{
    if (!m_captionFont.GetSafeHandle())
        m_captionFont.CreateFont(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "宋体");
    return &m_captionFont;
}

void CViewMulti::MeasureCaption()
{
    CClientDC dc(this);
    CFont* old = dc.SelectObject(CaptionFont());
    m_captionSize = dc.GetTextExtent(CString("ABCDEFGH"));
    m_captionSize.cy += 6;
    dc.SelectObject(old);
}

void CViewMulti::DrawPageCaption(CDC* dc, const CRect& rect)
{
    if (m_nMultiMode != kMultiDayTrend || !m_pGrid)
        return;
    CStockInfo* stock = m_cells.empty() ? nullptr : m_cells.front()->ShownStock();
    if (!stock)
        stock = FindStockByCode(&m_context.m_code, FALSE);
    if (!stock)
        return;
    const CString text = stock->GetName() + "--多日分时走势图";
    CFont* old = dc->SelectObject(CaptionFont());
    dc->FillSolidRect(&rect, GetPublicData()->ColorOf(0));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 255, 255));
    CRect place = rect;
    dc->DrawText(text, &place, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(old);
}

bool CViewMulti::TakeWizardStock(UINT key)
{
    if (!(m_nMultiMode & (kMultiDayTrend | kMultiPeriod)) || key == VK_F10 || m_cells.empty())
        return false;
    // The stock the keyboard wizard chose (its code in the page's shortcut
    // text, or the program's last selection).
    CStockInfo* stock = nullptr;
    const CString text = ShortcutCodeText();
    if (text.GetLength() >= 3) {
        for (int how : {4, 2})
            if (!stock)
                stock = FindStock(text, 0, how, FALSE);
    } else if (const DragDataRecord& last = GetLastSelection(); last.stock.m_wMarket != 0) {
        stock = FindStockByCode(&last.stock, FALSE);
    }
    if (!stock)
        return false;
    ShortcutCodeText().Empty();
    for (CViewMultiCell* cell : m_cells) {
        PageStockRecord record = cell->m_context;
        record.m_code = stock->m_code;
        cell->ChangeStock(&record, 1, 1, 0, 0);
    }
    m_context.m_code = stock->m_code;
    RepaintCaption();
    RequestData();
    return true;
}

bool CViewMulti::OpenInChartPage(CViewMultiCell* cell, UINT key)
{
    CPageFrameBase* chart = OpenPageByTemplateId(-1, TRUE);
    auto* page = chart ? dynamic_cast<CViewCutPage*>(chart->GetActiveView()) : nullptr;
    if (!page)
        return false;
    PageStockRecord block = page->m_context;
    if (CStockInfo* stock = cell->ShownStock())
        block.m_code = stock->m_code;
    else
        block.m_code = m_context.m_code;
    page->ChangeStock(&block, 1, 1, 0, 0);
    page->LayoutContent(RECT{}, -1);
    page->SendMessage(WM_KEYDOWN, key, 1);
    return true;
}

bool CViewMulti::OfferKeyToSplitter(CWnd* view, UINT key, UINT repeat, UINT flags)
{
    CWnd* parent = view ? view->GetParent() : nullptr;
    if (!parent || !dynamic_cast<CSplitterWnd*>(parent))
        return false;
    // A key the page was handed back through the message (its key or its
    // repeat count carries the message's id) is the page's own now.
    const UINT message = PymParentMessage();
    if (key == message || repeat == (message & 0xFFFF))
        return false;
    MSG record{};
    record.message = WM_KEYDOWN;
    record.wParam = key;
    record.lParam = static_cast<LPARAM>((static_cast<uint32_t>(flags) << 16) | (repeat & 0xFFFF));
    return parent->SendMessage(message, reinterpret_cast<WPARAM>(view), reinterpret_cast<LPARAM>(&record)) != 0;
}

void CViewMulti::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Keyboard-wizard keys are the page's own.
    if (((nFlags << 16) | nRepCnt) == kWizardKeyEvent) {
        CViewCutPage::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    CFrameWnd* frame = GetParentFrame();
    CView* focused = frame ? frame->GetActiveView() : nullptr;
    if (!focused || !::IsWindow(focused->m_hWnd))
        return;
    const LPARAM lParam = static_cast<LPARAM>((static_cast<uint32_t>(nFlags) << 16) | (nRepCnt & 0xFFFF));
    // The rankings and the block cells take their keys themselves.
    // (The ranking grids are no views: with the page current, its grids
    // keep their focus and the page its own key handling.)
    if (((m_nMultiMode & (kMultiRanking | 0x1000)) || (nChar == VK_F5 && m_nMultiMode == kMultiPeriod)) &&
        focused != this) {
        focused->SetFocus();
        focused->SendMessage(WM_KEYDOWN, nChar, lParam);
        return;
    }
    if (m_nMultiMode & (kMultiRanking | 0x1000)) {
        CViewCutPage::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    if (nChar == VK_F8) {
        HandleKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    if (OfferKeyToSplitter(this, nChar, nRepCnt, nFlags))
        return;
    // F5 on the multi-stock page itself turns the page's block between the
    // minute trend and the K-line, and every cell shows its stock so.
    if (nChar == VK_F5 && m_nMultiMode == kMultiStock) {
        if (ToggleTrendKLine() == 1) {
            ShowStocksFrom(m_nStart);
            LayoutContent(RECT{}, -1);
            RequestData();
        }
        return;
    }
    // The page itself in front of its cells: the cell the frame has current
    // (else the first) takes the focus and the key, on the cells' own road
    // (grid, then page).
    if (GetCellCount() > 0) {
        CView* cell = focused;
        if (std::find(m_cells.begin(), m_cells.end(), focused) == m_cells.end()) {
            cell = m_cells.front();
            frame->SetActiveView(cell, FALSE);
        }
        cell->SetFocus();
        cell->SendMessage(WM_KEYDOWN, nChar, lParam);
        return;
    }
    CViewCutPage::OnKeyDown(nChar, nRepCnt, nFlags);
}

LRESULT CViewMulti::OnParentMsg(WPARAM wParam, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const MSG*>(lParam);
    // Only the page's own cells page together; a ranking grid keeps its keys.
    auto* sender = reinterpret_cast<CWnd*>(wParam);
    if (sender == this || !record || record->message != WM_KEYDOWN ||
        std::find(m_cells.begin(), m_cells.end(), sender) == m_cells.end())
        return 0;
    const auto key = static_cast<UINT>(record->wParam);
    const auto repeat = static_cast<UINT>(record->lParam & 0xFFFF);
    const auto flags = static_cast<UINT>((static_cast<uint32_t>(record->lParam) >> 16) & 0xFFFF);
    if (key == VK_ESCAPE) {
        OnEscape(1);
        return 1;
    }
    if (key == VK_F5 || key == VK_F8) {
        if (m_nMultiMode & (kMultiDayTrend | kMultiPeriod))
            return 0;
        // Every cell turns to its other chart (F5) or next period (F8).
        for (CViewMultiCell* cell : m_cells) {
            const int changed = key == VK_F5 ? cell->ToggleTrendKLine() : cell->NextPeriodPage(static_cast<int>(repeat), 0);
            if (changed == 1) {
                cell->ChangeStock(&cell->m_context, 1, 1, 0, 0);
                cell->LayoutContent(RECT{}, -1);
            }
        }
        // Paging on shows the stocks as the cells show them now.
        if (!m_cells.empty()) {
            m_context.m_nPageKind = m_cells.front()->m_context.m_nPageKind;
            m_context.m_nParam = m_cells.front()->m_context.m_nParam;
        }
        RequestData();
        return 1;
    }
    return OnCellKey(key, repeat, flags);
}

int CViewMulti::HandleKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (OnCellKey(key, repeat, flags))
        return 1;
    return CViewCutPage::HandleKeyDown(key, repeat, flags);
}

void CViewMulti::RequestData()
{
    if (m_nMultiMode == kMultiRanking && !m_rankGrids.empty()) {
        RequestRankings();
        return;
    }
    if (m_cells.empty()) {
        CViewCutPage::RequestData();
        return;
    }
    // One request set for every cell, under one serial and with every
    // cell's stock registered for pushes: asked cell by cell, each request
    // outdated the answers of the cells before it (their charts stayed
    // empty) and replaced their push registrations (they stopped following
    // the market).
    const BYTE serial = NextRequestSerial(1);
    CPtrArray requests;
    CWordArray lengths;
    CPtrArray stocks;
    for (CViewMultiCell* cell : m_cells) {
        if (!::IsWindow(cell->m_hWnd))
            continue;
        CStockInfo* stock = cell->ShownStock();
        if (!stock)
            continue;
        bool listed = false;
        for (INT_PTR i = 0; i < stocks.GetSize() && !listed; ++i)
            listed = stocks.GetAt(i) == stock;
        if (!listed)
            stocks.Add(stock);
        short count = 0;
        cell->GatherRequests(nullptr, serial, &count, 0, &stocks, &requests, &lengths);
    }
    if (requests.GetSize() > 0)
        SendDataRequests(serial, &requests, &lengths, &stocks, REQUEST_NOW | 1);
}

// --- the ranking mode -------------------------------------------------------------

CString CViewMulti::GetPageTitleText()
{
    if (m_nMultiMode == kMultiRanking && m_rankMarket == kAShareMarkets)
        return "A股" + MultiModeTitle(m_nMultiMode);
    return MultiModeTitle(m_nMultiMode);
}

BOOL CViewMulti::CreateRankingGrids()
{
    for (int row = 0; row < m_grid.rows; ++row) {
        for (int col = 0; col < m_grid.cols; ++col) {
            auto grid = std::make_unique<CPymGridTableSpe>();
            grid->m_deleteOnDestroy = 0;
            if (!grid->Create(CRect(0, 0, 0, 0), m_pGrid, static_cast<UINT>(m_pGrid->IdFromRowCol(row, col)),
                              WS_CHILD | WS_VISIBLE))
                return FALSE;
            m_rankGrids.push_back(std::move(grid));
        }
    }
    m_pGrid->RecalcLayout();
    return TRUE;
}

CPymGridTableSpe* CViewMulti::GetRankingGrid(int cell) const
{
    return cell >= 0 && static_cast<size_t>(cell) < m_rankGrids.size() ? m_rankGrids[static_cast<size_t>(cell)].get()
                                                                       : nullptr;
}

int CViewMulti::FillRankingCells(const PageStockRecord* block)
{
    m_rankMarket = block->m_code.m_wMarket;
    m_stocks.clear();
    m_nSendState = 1;
    m_panels = MakeRankingPanels();
    const size_t n = std::min(m_panels.size(), m_rankGrids.size());
    for (size_t k = 0; k < n; ++k)
        m_rankGrids[k]->SetRankingPanel(&m_panels[k]);
    if (!m_rankGrids.empty())
        m_rankGrids.front()->SetFocus();
    return static_cast<int>(n);
}

bool CViewMulti::RequestRankings()
{
    const auto serial = static_cast<uint8_t>(NextRequestSerial(1));
    for (RankingPanelInfo& panel : m_panels) {
        if (!panel.grid || !::IsWindow(panel.grid->m_hWnd))
            continue;
        std::vector<uint8_t> request = panel.grid->BuildRankingRequest(m_rankMarket, serial, m_nOwnerKey);
        if (request.size() < 28)
            continue;
        const auto top = static_cast<uint16_t>((m_context.m_nParam >> 8) & 0xFF);
        std::memcpy(request.data() + 26, &top, sizeof top);
        uint8_t* packet = AllocRequestPacket(static_cast<int>(request.size()));
        std::memcpy(packet, request.data(), request.size());
        CPtrArray packets;
        CWordArray lengths;
        packets.Add(packet);
        lengths.Add(static_cast<WORD>(request.size()));
        m_nRankSerial = serial;
        SendDataRequests(serial, &packets, &lengths, nullptr, m_nSendState);
        return true;
    }
    return false;
}

int CViewMulti::ProcessCommData(WPARAM wParam, LPARAM lParam)
{
    if (m_nMultiMode != kMultiRanking)
        return CViewCutPage::ProcessCommData(wParam, lParam);
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    if (!event || !event->m_pData || event->m_nReceived < event->m_nTotal)
        return 0;
    return ProcessRankingAnswer(event->m_pData, static_cast<size_t>(event->m_nTotal));
}

int CViewMulti::ProcessRankingAnswer(const uint8_t* packet, size_t length)
{
    if (!packet || length < kRankingKindsOffset + 2)
        return 0;
    uint16_t type = 0;
    uint16_t kinds = 0;
    std::memcpy(&type, packet, sizeof type);
    std::memcpy(&kinds, packet + kRankingKindsOffset, sizeof kinds);
    if (type != kRankingAnswer || packet[2] != m_nRankSerial || kinds == 0)
        return 0;
    // The short-term cells are titled with the answer's minutes.
    const int minutes = RankingAnswerMinutes(packet, length);
    m_shortTitles[0] = RankingCellTitle(1, minutes);
    m_shortTitles[1] = RankingCellTitle(4, minutes);
    if (m_panels.size() > 4) {
        m_panels[1].title = m_shortTitles[0].GetString();
        m_panels[4].title = m_shortTitles[1].GetString();
    }
    for (const RankingPart& part : SplitRankingAnswer(packet, length))
        if (CPymGridTableSpe* grid = GetRankingGrid(part.cell))
            grid->FillRanking(part.answer.data(), part.answer.size());
    for (auto& grid : m_rankGrids)
        grid->Invalidate(FALSE);
    if (kinds & kLastRankingKind) {
        if (!m_rankTimer && (m_nSendState == 1 || ShanghaiTradingDayOn()))
            m_rankTimer = SetTimer(reinterpret_cast<UINT_PTR>(this), kRankingRefreshMs, nullptr);
        m_nSendState = 2;
    }
    return 1;
}

void CViewMulti::KillRankingTimer()
{
    if (m_rankTimer && ::IsWindow(m_hWnd))
        KillTimer(m_rankTimer);
    m_rankTimer = 0;
}

bool CViewMulti::IsFrameActive()
{
    CFrameWnd* frame = GetParentFrame();
    return frame && frame == GetActivePageFrame();
}

void CViewMulti::OnTimer(UINT_PTR nIDEvent)
{
    if (!m_rankTimer || nIDEvent != m_rankTimer) {
        CViewCutPage::OnTimer(nIDEvent);
        return;
    }
    // The rankings refresh only while their page is in front; the next
    // answer arms the timer again.
    if (!IsFrameActive() || m_nMultiMode != kMultiRanking)
        return;
    KillRankingTimer();
    RequestRankings();
}

int CViewMulti::ChangeStock(const PageStockRecord* record, int lookUp, int redraw, int c, int minute)
{
    if (!record)
        return 0;
    if (record->m_nPageKind == kRankingListKind && (record->m_nParam & 0xFF) == kRankingSubPage) {
        SetMultiMode(kMultiRanking);
        return Build(record, "");
    }
    // The block names the list; the cells show its stocks' minute trends.
    if (record->m_nPageKind == 256 || record->m_nPageKind == 132) {
        SetMultiMode(kMultiStock);
        return Build(record, MultiStockOption());
    }
    return CViewCutPage::ChangeStock(record, lookUp, redraw, c, minute);
}

void CViewMulti::OnCombinationCommand(UINT id)
{
    PageStockRecord block = m_context;
    switch (id) {
    case 30066: SetMultiMode(kMultiStock); break;
    case 30067: SetMultiMode(kMultiPeriod); break;
    case MULTI_DAY_TREND_ID: SetMultiMode(kMultiDayTrend); break;
    default:
        SetMultiMode(kMultiRanking);
        if (block.m_code.m_wMarket == 0)
            block.m_code.m_wMarket = kAShareMarkets;
        break;
    }
    // The list the opening view handed over (through the page's stock list).
    std::vector<CStockInfo*> stocks;
    if (CPtrArray* list = CQKView::GetStockList())
        for (INT_PTR i = 0; i < list->GetSize(); ++i)
            if (auto* stock = static_cast<CStockInfo*>(list->GetAt(i)))
                stocks.push_back(stock);
    Build(&block, m_nMultiMode == kMultiStock ? MultiStockOption() : CString(), stocks);
}
