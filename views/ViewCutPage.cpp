/*
 * Runs a page window that shows either one chart pane or a hosted report window, and passes input,
 * server answers and change notices to whichever is there. Factory panes are kept per slot in
 * m_panes beside the stock and parameter they were made for, and the shown one is both
 * m_pCurrentPane and the sole entry of the drawing list. Pages also point at each other through
 * m_pPartner and m_linkedViews, plain pointers that CleanUp must undo on both sides. Showing a
 * stock in another page follows a fixed order: ChangeStock, then LayoutContent, then RequestData.
 */
#include "views/ViewCutPage.h"
#include "draw/base/IndicatorSetRecord.h"
#include "draw/base/PaneFormulaRecord.h"

#include <algorithm>
#include <cstring>

#include "comm/CommDataManager.h"
#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/MainContext.h"
#include "draw/base/QKBase.h"
#include "draw/panes/CutBase.h"
#include "frames/CutPageBox.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/gdi/DC.h"
#include "pages/PageFrameBase.h"
#include "grid/detail/GridHisBuySellOrder.h"
#include "pages/QKMultiDocTemplate.h"
#include "frames/FrameTools.h"
#include "frames/QKChildFrame.h"
#include "pages/QKSplitViewBase.h"
#include "pages/QKSplitterWnd.h"
#include "pages/TableBaseWnd.h"
#include "views/GridRowStock.h"
#include "views/PageMenus.h"
#include "views/PageKinds.h"

namespace {

// Whether the page is a unit inside a cell of a split page.
bool InSplitPageCell(CWnd* page)
{
    // The climb ends at the first frame window, so a split view outside the page's own frame does
    // not count. A page placed directly in its frame gives false.
    for (CWnd* up = page->GetParent(); up && !dynamic_cast<CFrameWnd*>(up); up = up->GetParent())
        if (dynamic_cast<CQKSplitViewBase*>(up))
            return true;
    return false;
}

// Windows gives the same number for the same string in every module, so these texts are the
// contract with the senders and must match theirs exactly.
const UINT g_commDataMessage = RegisterWindowMessageA("PYM Comm Data");
const UINT g_compileDragMessage = RegisterWindowMessageA("Compile Drag Data");
const UINT g_tabChangeMessage = RegisterWindowMessageA("BCGM_ONCHANGE_ACTIVE_TAB");
const UINT g_tabRightUpMessage = RegisterWindowMessageA("BCGM_ONRBUP_ACTIVE_TAB");

// Set by mouse presses and double-clicks, not by activation or focus, so it can differ from the
// frame's active view. It owns nothing; the destructor clears it.
CViewCutPage* g_currentPageView = nullptr;

// A page without a context of its own falls back on this one: the page
// itself is the default view, and a refresh repaints it.
class CPageContext : public CMainContext {
public:
    // The page pointer is not owned. The page holds this object in m_ownContext, so the context
    // does not outlive the page it points at.
    explicit CPageContext(CViewCutPage* page) : m_page(page) {}
    CQKView* GetDefaultView() override { return m_page; }
    void RefreshContext(int, int) override
    {
        // A refresh can come while the page object exists but its window does not, and Invalidate
        // needs a window.
        if (::IsWindow(m_page->m_hWnd))
            m_page->Invalidate(FALSE);
    }

private:
    CViewCutPage* m_page;
};

// Covers a null pointer and a window already destroyed, but still reads the object. The pointer
// must therefore be null or lead to an existing object, which is why closing pages remove
// themselves from their links.
bool IsLive(const CWnd* wnd) { return wnd && ::IsWindow(wnd->m_hWnd); }

// The payload kind P supplies both the command code and the packing of the parameter, so the two
// cannot be paired wrongly at a call.
template <tidemark::window::PayloadKind P>
int HandFormula(CQKDrawObj& pane, const CExpression* formula)
{
    // The record is a local, so its address holds only while OnCommand runs.
    const PaneFormulaRecord record{formula};
    return pane.OnCommand(P::code, tidemark::window::PayloadParam<P>(&record));
}

}  // namespace

IMPLEMENT_DYNCREATE(CViewCutPage, CQKBaseView)

BEGIN_MESSAGE_MAP(CViewCutPage, CQKBaseView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_SYSKEYDOWN()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_MOUSEWHEEL, OnWheelMessage)
    ON_COMMAND(30222, OnTechnicalAnalysis)
    ON_COMMAND(30223, OnMinuteTrend)
    ON_COMMAND(30234, OnViewCommand30234)
    ON_COMMAND(30248, OnViewCommand30248)
    ON_COMMAND_RANGE(30284, 30290, OnViewCommand)
    ON_COMMAND(30068, OnOneDayTrend)
    ON_COMMAND_RANGE(30147, 30157, OnViewCommand)
    ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
    ON_COMMAND(30197, OnToggleCellMaximized)
    ON_COMMAND(kSideViewCommand, OnSideViewCommand)
    ON_UPDATE_COMMAND_UI(kSideViewCommand, OnUpdateSideViewCommand)
    ON_COMMAND_RANGE(29443, 29454, OnMaGroupCommand)
    ON_COMMAND_RANGE(29036, 29066, OnFrequentIndicatorCommand)
    ON_COMMAND_RANGE(29067, 29087, OnFavoriteComboCommand)
    ON_COMMAND_RANGE(28402, 28412, OnDetailCommand)
    ON_UPDATE_COMMAND_UI_RANGE(28402, 28412, OnUpdateDetailCommand)
    ON_COMMAND_RANGE(28413, 28463, ForwardToCurrentPane)
    ON_COMMAND_RANGE(28713, 28751, ForwardToCurrentPane)
    ON_COMMAND_RANGE(30252, 30253, ForwardToCurrentPane)
    ON_COMMAND_RANGE(30291, 30317, OnLineStudyCommand)
    ON_COMMAND_RANGE(40000, 40040, OnRightPageCommand)
    // The block, market and list commands the child frame passes on; the
    // entries above and a derived page's own come first.
    ON_COMMAND_EX_RANGE(26202, 28401, OnBlockCommandId)
    ON_MESSAGE(WM_USER + 100, OnBlockMenuByNumber)
    ON_MESSAGE(WM_USER + 101, OnObjectActionMessage)
    ON_COMMAND(30228, ToggleTradingWindow)
    ON_COMMAND(views::kAddToAlarmCommand, OnAddToAlarm)
    ON_COMMAND(views::kExportReportTextCommand, OnExportReportText)
    ON_MESSAGE(WM_USER + 102, OnRootPaneCommandUpdate)
    ON_MESSAGE(WM_USER + 103, OnRemoveCellsMessage)
    ON_MESSAGE(WM_USER + 104, OnRequestDataMessage)
    ON_MESSAGE(WM_USER + 105, OnActiveFrameTest)
    ON_REGISTERED_MESSAGE(g_compileDragMessage, OnCompileDragDataMessage)
    ON_REGISTERED_MESSAGE(g_tabChangeMessage, OnFormulaTabMessage)
    ON_REGISTERED_MESSAGE(g_tabRightUpMessage, OnTemplateMenuMessage)
END_MESSAGE_MAP()

CString& ShortcutCodeText()
{
    // Built on the first call, so it is ready whatever the order of static initialisation. Callers
    // get a reference and write the text through it.
    static CString text;
    return text;
}

InfoLinkOpenerFn& InfoLinkOpener()
{
    // Empty until an opener is assigned. Calling an empty std::function throws, so a caller has to
    // test it first.
    static InfoLinkOpenerFn opener;
    return opener;
}

CViewCutPage::CViewCutPage()
{
    m_pSelf = this;
    // The report tables in pages open their rows' stocks through the pages.
    views::InstallGridPageHooks();
}

CViewCutPage::~CViewCutPage()
{
    // Another page may have been clicked since, and its mark must stay.
    if (g_currentPageView == this)
        g_currentPageView = nullptr;
    // The modeless ex-rights window is the program's, yet goes with any page.
    CloseExRightsWindow();
    // Usually the second run, after the one in OnDestroy, so every step of CleanUp must bear
    // repeating. In a destructor the virtual call reaches this class's version, not a derived
    // override; what a derived page holds must go in its own destructor or in OnDestroy's run.
    CleanUp();
    // m_ownContext is freed after this body ends but before the base class is destroyed, so the
    // base must not be left pointing at it.
    if (GetContextObject() == m_ownContext.get())
        SetContextObject(nullptr);
}

CViewCutPage* CViewCutPage::GetCurrentPageView() { return g_currentPageView; }
void CViewCutPage::ForgetCurrentPageView() { g_currentPageView = nullptr; }

BOOL CViewCutPage::PreCreateWindow(CREATESTRUCT& cs)
{
    // Cleared before the base call: the creator's extended styles are dropped, while any the base
    // adds itself remain.
    cs.dwExStyle = 0;
    return CQKBaseView::PreCreateWindow(cs);
}

int CViewCutPage::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // By the window creation convention -1 makes the creation fail, so the base's refusal is
    // handed on unchanged.
    if (CQKBaseView::OnCreate(lpCreateStruct) == -1)
        return -1;
    // A context set before the window was created is kept. Otherwise the program's main context is
    // used, and a private one is made only when there is none.
    if (!GetContextObject()) {
        if (!GetMainContext(nullptr))
            m_ownContext = std::make_unique<CPageContext>(this);
        SetContextObject(m_ownContext ? m_ownContext.get() : GetMainContext(nullptr));
    }
    return 0;
}

void CViewCutPage::OnInitialUpdate()
{
    CQKBaseView::OnInitialUpdate();
    // A page never scrolls: its content always fits its window.
    SetScrollSizes(MM_TEXT, CSize(0, 0), CSize(0, 0), CSize(0, 0));
}

void CViewCutPage::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CQKBaseView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    UpdateActiveMark();
}

void CViewCutPage::UpdateActiveMark()
{
    // Activation can change while the window is going away, and only cells of a split page show
    // the mark.
    if (!::IsWindow(m_hWnd) || !IsInSplitPage())
        return;
    // The cast gives null both for an empty page and for a root object of another class, so
    // neither is touched.
    if (auto* pane = dynamic_cast<CCutBase*>(GetRootPane()))
        pane->OnViewUpdate(this, 0, 0);
}

void CViewCutPage::OnDestroy()
{
    // Done before the base handler, while the window and its children still exist, so the splitter
    // and the report windows can be destroyed in a chosen order. Here the virtual call does reach
    // a derived page's override.
    CleanUp();
    KillTimer(kPageTurnTimer);
    CQKBaseView::OnDestroy();
}

// The links are plain pointers: a closing page takes itself out of every
// page that points at it, so no page ever reaches a closed one.
void CViewCutPage::CleanUp()
{
    m_pageBox.reset();
    if (m_pCellSplitter) {
        // Cleared before the splitter goes: destroying it destroys the windows inside it, and code
        // running meanwhile must not reach a cell through this page.
        m_pFirstCell = m_pSecondCell = nullptr;
        if (IsLive(m_pCellSplitter))
            m_pCellSplitter->DestroyWindow();
        // The object is deleted here apart from its window, so the splitter class must not delete
        // itself when its window is destroyed.
        delete m_pCellSplitter;
        m_pCellSplitter = nullptr;
    }
    if (m_pPartner)
        m_pPartner->DropLink(this);
    // DropLink changes only the follower's lists, and AddLinkedView refuses the page itself, so
    // m_linkedViews does not change under this loop.
    for (CViewCutPage* follower : m_linkedViews)
        follower->DropLink(this);
    m_pPartner = nullptr;
    m_linkedViews.clear();
    // The parent's three pointers are tested one by one, since the page may be a cell or the
    // content view, and a pointer to another page must stay.
    if (CViewCutPage* parent = GetParentCell()) {
        if (parent->m_pFirstCell == this)
            parent->m_pFirstCell = nullptr;
        if (parent->m_pSecondCell == this)
            parent->m_pSecondCell = nullptr;
        if (parent->m_pContentView == this)
            parent->m_pContentView = nullptr;
    }
    if (CViewCutPage* top = GetTopPageView())
        std::erase(top->m_frameViews, this);
    m_frameViews.clear();
    m_pContentView = nullptr;
    DestroyReportHosts();
    // Cleared after the report windows are destroyed, as it may have pointed at one of them.
    m_pHostedTable = nullptr;
    RemoveAllObjects();
    m_selection.RemoveAll();
}

void CViewCutPage::DropLink(CViewCutPage* page)
{
    // Both roles are checked because a page can be partner and follower at once. A page that is
    // neither changes nothing here.
    if (m_pPartner == page)
        m_pPartner = nullptr;
    std::erase(m_linkedViews, page);
}

// --- content ------------------------------------------------------------------------------------

CQKDrawObj* CViewCutPage::GetRootPane()
{
    // The current pane wins over the drawing list; the list's head counts only while no current
    // pane is set. The result is null on a page without drawing objects, and callers test for
    // that.
    if (m_pCurrentPane)
        return m_pCurrentPane;
    POSITION pos = m_objects.GetHeadPosition();
    return pos ? static_cast<CQKDrawObj*>(m_objects.GetNext(pos)) : nullptr;
}

// Each pair has its own slot, so going from K-line to trend and back reuses both panes while stock
// and parameter stay the same. Returns 1 when the pane is shown. When the factory makes none it
// returns 0 before the drawing list is emptied.
int CViewCutPage::ShowFactoryPane(int pair, PaneClass cls, CStockInfo* stock, int param)
{
    // A chart takes the place of a report the page showed before.
    HideReportHosts(nullptr);
    // A reference to the slot itself, so the assignments to live below also update m_panes.
    CQKDrawObj*& live = m_panes[pair][0];
    PaneMadeFor& madeFor = m_paneMadeFor[static_cast<size_t>(pair)];
    // No stock is compared as an empty code, so a pane made without a stock can also be found
    // again.
    const StockCode code = stock ? stock->m_code : StockCode{};
    // The chart panes take their stock and period when they are made: a pane
    // made for another stock or period is made anew; the same one is kept.
    if (live && !(madeFor.code == code && madeFor.param == param)) {
        // Taken off the drawing list and out of m_pCurrentPane before Delete, so that neither
        // still leads to the pane once it is gone.
        RemoveObject(live);
        if (m_pCurrentPane == live)
            m_pCurrentPane = nullptr;
        live->Delete();
        live = nullptr;
    }
    if (!live) {
        PaneCreateArgs args;
        args.view = this;
        args.stock = stock;
        // The pane is given the address of the page's own context block, not a copy.
        args.record = &m_context;
        args.param = param;
        live = CreatePane(cls, args);
        if (!live)
            return 0;
        // Noted only once a pane exists. After a failure the old entry may stay, which does no
        // harm because it is compared only while the slot holds a pane.
        madeFor = {code, param};
    }
    // Only the page's current pane is drawn and takes the input.
    RemoveAllObjects();
    // The list was emptied first, so the new pane becomes its single entry and gets the drawing
    // and the input alone.
    AddObject(live);
    m_pCurrentPane = live;
    return 1;
}

int CViewCutPage::InitDailyIndicators(CStockInfo* stock, int /*flag*/)
{
    // Periods 1 to 10 are taken as they are and anything else becomes 6: both 0 and 11 give 6. The
    // period is also the pane's parameter, so going from 6 to 7 on the same stock makes a new
    // pane.
    const int period = GetPeriod();
    return ShowFactoryPane(PANE_PAIR_KLINE, PaneClass::TechAnalysis, stock, period >= 1 && period <= 10 ? period : 6);
}

// The star field and the Gann charts are kept by the view part; on a page
// the shown one is the only drawn object, as the factory panes are.
int CViewCutPage::ShowStarFieldPane(CStockInfo* stock)
{
    // The qualified call runs the base version, which makes the pane current; ShowKeptPane then
    // puts it alone on the page. Without the qualifier the method would call itself.
    return ShowKeptPane(CQKView::ShowStarFieldPane(stock));
}

int CViewCutPage::ShowGannPane(CStockInfo* stock)
{
    return ShowKeptPane(CQKView::ShowGannPane(stock));
}

// The index charts are made for their index, as the other chart panes: F4
// after F3 makes the Shenzhen chart instead of handing the Shanghai one a
// stock it does not take.
int CViewCutPage::ShowIndexTrendPane(CStockInfo* stock)
{
    return ShowFactoryPane(PANE_PAIR_INDEX_TREND, PaneClass::IndexTrend, stock, 0);
}

int CViewCutPage::ShowIndexADLPane(CStockInfo* stock)
{
    // Only the low word of the page kind is the parameter: 0x18200 counts as 0x8200. A change in
    // the high word alone therefore keeps the pane.
    return ShowFactoryPane(PANE_PAIR_INDEX_ADL, PaneClass::IndexADL, stock, m_context.m_nPageKind & 0xFFFF);
}

int CViewCutPage::ShowMultiIndexPane(CStockInfo* stock, int pair)
{
    // Pair 2 has a slot of its own and every other value uses the first, so switching between 1
    // and 2 for the same stock rebuilds neither pane.
    return ShowFactoryPane(pair == 2 ? PANE_PAIR_MULTI_INDEX2 : PANE_PAIR_MULTI_INDEX1, PaneClass::MultiIndex, stock,
                           pair);
}

int CViewCutPage::ShowSHSZIndexPane(CStockInfo* stock)
{
    return ShowFactoryPane(PANE_PAIR_SHSZ_INDEX, PaneClass::SHSZIndex, stock, 0);
}

int CViewCutPage::ShowKeptPane(int shown)
{
    // On failure the page is left as it was, with a report still showing. These panes bypass
    // m_paneMadeFor, so keeping or renewing them for another stock is up to the base class.
    if (!shown || !m_pCurrentPane)
        return 0;
    HideReportHosts(nullptr);
    RemoveAllObjects();
    AddObject(m_pCurrentPane);
    return 1;
}

int CViewCutPage::ShowTrendPane(CStockInfo* stock)
{
    const bool fresh = m_panes[PANE_PAIR_TREND][0] == nullptr;
    if (!ShowFactoryPane(PANE_PAIR_TREND, PaneClass::Trend, stock, GetPeriod()))
        return 0;
    if (fresh)
        m_pCurrentPane->AddStyle(0x3000);
    return 1;
}

BOOL CViewCutPage::IsEmptyPage() { return !GetHostedReportWindow() && !GetRootPane(); }

CWnd* CViewCutPage::GetHostedReportWindow()
{
    // The pointer may outlast its use: a window that was destroyed or moved to another parent no
    // longer counts as hosted.
    if (!IsLive(m_pHostedTable) || m_pHostedTable->GetParent() != this)
        return nullptr;
    return m_pHostedTable;
}

void CViewCutPage::LayoutContent(RECT rect, int /*flags*/)
{
    CRect area(rect);
    if (area.IsRectEmpty())
        GetDrawRect(&area);
    if (CQKDrawObj* root = GetRootPane())
        root->SetRect(&area, this);
    if (CWnd* report = GetHostedReportWindow()) {
        // The rectangle is in logical units, which suits the pane, but a child window is placed in
        // device units. The window's present place is likewise brought from screen to client
        // coordinates before the comparison.
        CRect device = area;
        LogicalToDeviceRect(&device);
        CRect now;
        report->GetWindowRect(&now);
        ScreenToClient(&now);
        // Moving a window makes it lay itself out again, so an unchanged rectangle is left alone.
        if (now != device)
            report->MoveWindow(&device, FALSE);
    }
    LayoutTabStrip();
}

void CViewCutPage::OnSize(UINT nType, int cx, int cy)
{
    CQKBaseView::OnSize(nType, cx, cy);
    // Minimising sends a size of 0 by 0; laying out for it would squeeze the cells to nothing. A
    // size with just one side zero still goes through.
    if (cx == 0 && cy == 0)
        return;
    // Cells take precedence over a content view. The page's own pane, report and tab strip are
    // laid out afterwards in either case.
    if (m_pCellSplitter && IsLive(m_pCellSplitter))
        LayoutSplitter();
    else if (m_pContentView && IsLive(m_pContentView))
        m_pContentView->MoveWindow(0, 0, cx, cy);
    LayoutContent(RECT{}, -1);
}

// TRUE tells Windows the background is done, which avoids flicker; in return the drawing has to
// cover the whole area itself.
BOOL CViewCutPage::OnEraseBkgnd(CDC*) { return TRUE; }

void CViewCutPage::OnDraw(CDC* pDC)
{
    // The cells and the report window draw themselves.
    if (GetHostedReportWindow() || (m_nSplitMode != 0 && !GetRootPane()))
        return;
    CQKBaseView::OnDraw(pDC);
}

void CViewCutPage::RequestData()
{
    // The root pane has precedence; a report is asked only on a page without one.
    if (CQKDrawObj* root = GetRootPane()) {
        root->RequestData();
        return;
    }
    // A report window asks for what its grid shows.
    if (auto* report = dynamic_cast<CTableBaseWnd*>(GetHostedReportWindow()))
        report->RequestData(-1, -1);
}

CStockInfo* CViewCutPage::CurrentStock()
{
    // The base's current stock comes first, then the code in the context block. Market 0 with an
    // empty code means nothing was chosen yet, so no lookup is made. The result can be null, as on
    // a new page.
    if (CStockInfo* stock = GetCurStock())
        return stock;
    if (m_context.m_code.m_wMarket == 0 && m_context.m_code.GetCode().IsEmpty())
        return nullptr;
    return FindStockByCode(&m_context.m_code, FALSE);
}

// --- display kind and title --------------------------------------------------------------------

int CViewCutPage::GetDisplayKind(const PageStockRecord* context)
{
    if (!context)
        context = &m_context;
    return views::DisplayKindOfPageKind(context->m_nPageKind);
}

BOOL CViewCutPage::IsChartKind() { return views::IsChartDisplayKind(GetDisplayKind()); }

int CViewCutPage::IndexPageCommandOfContext() { return views::IndexPageCommandOfKind(m_context.m_nPageKind); }

void CViewCutPage::GetPageTitle(CString& title)
{
    CStockInfo* stock = CurrentStock();
    if (!stock) {
        title.Empty();
        return;
    }
    CString suffix;
    // The period is the low byte of the parameter: 0x0106 gives period 6.
    const int period = m_context.m_nParam & 0xFF;
    // A nonzero display mode overrides the kind derived from the context. Kinds not listed leave
    // the suffix empty, and the title then holds just name and code.
    switch (GetDisplayMode() ? GetDisplayMode() : GetDisplayKind()) {
    case 1: suffix += "报价表"; break;
    case 2: suffix += "排名报价表"; break;
    case 3: suffix += "分时走势"; break;
    case 4: suffix += views::PeriodName(period); break;
    case 5: suffix = CString("大盘") + views::PeriodName(period); break;
    case 6: case 9: suffix = "大盘分时走势"; break;
    case 7: suffix = "大盘ADM分时走势"; break;
    case 15: suffix = "星空图"; break;
    default: break;
    }
    title.Format(" %s-%s %s ", stock->GetName().GetString(), stock->m_code.GetCode().GetString(),
                 suffix.GetString());
}

CString CViewCutPage::GetPageTitleText()
{
    // The bid/ask detail names its day in the page's caption.
    auto* host = dynamic_cast<CTableBaseWnd*>(GetHostedReportWindow());
    // Each cast passes null along, so a page without a report, or with another grid, falls through
    // to the ordinary title.
    if (const auto* days = host ? dynamic_cast<const CGridHisBuySellOrder*>(host->GetGrid()) : nullptr)
        return days->GetDayTitle();
    CString title;
    GetPageTitle(title);
    return title;
}

// --- links -------------------------------------------------------------------------------------

void CViewCutPage::LinkView(CViewCutPage* other)
{
    // A page must not be its own partner: stock changes and answers are passed to the partner and
    // would come straight back.
    if (!other || other == this)
        return;
    m_pPartner = other;
    other->m_pPartner = this;
}

CViewCutPage* CViewCutPage::AddLinkedView(CViewCutPage* follower)
{
    if (!follower || follower == this)
        return follower;
    // Listed once only, so a follower takes each stock change and each answer a single time.
    if (std::find(m_linkedViews.begin(), m_linkedViews.end(), follower) == m_linkedViews.end())
        m_linkedViews.push_back(follower);
    // One-way: this page's own partner stays as it is. The back pointer lets a closing follower
    // find this page in CleanUp and leave its list.
    follower->m_pPartner = this;
    return follower;
}

CViewCutPage* CViewCutPage::GetTargetView()
{
    if (m_pPartner)
        return m_pPartner;
    return IsSidePanel() ? this : nullptr;
}

namespace {

// Once the stock change has run its course (the page's panes replaced, its
// kind settled), the caption names what the page shows; the 窗口 menu lists
// the pages by their captions.
constexpr UINT_PTR kCaptionTimer = 0x7A11E000;

// Ending the timer first makes it fire once. The page is looked up again from the window handle
// instead of being kept in the timer, as it may have closed since, and only the active page of the
// active frame may change the main title.
void CALLBACK RefreshCaptionSoon(HWND hWnd, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(hWnd, id);
    auto* page = dynamic_cast<CViewCutPage*>(CWnd::FromHandlePermanent(hWnd));
    CFrameWnd* frame = page ? page->GetParentFrame() : nullptr;
    if (frame && frame == GetActivePageFrame() && frame->GetActiveView() == page)
        CPageFrameBase::RefreshMainTitle();
}

}  // namespace

void CViewCutPage::OnContextChanged(PageStockRecord* record)
{
    // Only the partner is told here; followers change through ChangeStockOfFollowers. Without a
    // record just the caption is renewed.
    if (record && m_pPartner && IsLive(m_pPartner))
        m_pPartner->OnPartnerContextChanged(*record);
    // The same window and timer id replace a timer still pending, so several changes in a row end
    // in one caption refresh.
    if (::IsWindow(m_hWnd))
        ::SetTimer(m_hWnd, kCaptionTimer, 0, &RefreshCaptionSoon);
}

void CViewCutPage::ChangeStockOfFollowers(const StockCode* code)
{
    if (!code)
        return;
    // Runs over a copy, because changing a page's stock can run code that alters the links.
    for (CViewCutPage* follower : std::vector<CViewCutPage*>(m_linkedViews)) {
        // The follower's own block with just the code replaced, so it keeps its page kind and
        // period while taking the new stock.
        PageStockRecord block = follower->m_context;
        // A follower already on this stock is skipped, which saves a reload and a data request.
        if (block.m_code == *code)
            continue;
        block.m_code = *code;
        follower->ChangeStock(&block, 1, 1, 0, 0);
        follower->LayoutContent(RECT{}, -1);
        follower->RequestData();
    }
}

// --- answers and notifications -------------------------------------------------------------------

LRESULT CViewCutPage::OnCommData(WPARAM /*wParam*/, LPARAM lParam)
{
    try {
        ProcessCommData(0, lParam);
        // The other pages of the frame (the units of a split page) see it too.
        if (auto* frame = dynamic_cast<CQKChildFrame*>(GetParentFrame()))
            for (CView* view : std::vector<CView*>(frame->GetViewList()))
                if (auto* page = dynamic_cast<CViewCutPage*>(view);
                    page && page != this && page != m_pPartner && IsLive(page) &&
                    std::find(m_linkedViews.begin(), m_linkedViews.end(), page) == m_linkedViews.end())
                    page->ProcessCommData(0, lParam);
        // Partner and followers were left out of the frame loop, so being in the same frame does
        // not bring them the answer twice. They get ProcessCommData, not OnCommData: two partners
        // would otherwise hand the answer back and forth without end.
        if (m_pPartner && IsLive(m_pPartner))
            m_pPartner->ProcessCommData(0, lParam);
        for (CViewCutPage* follower : std::vector<CViewCutPage*>(m_linkedViews))
            if (IsLive(follower))
                follower->ProcessCommData(0, lParam);
    } catch (CException&) {
        // A receiver that threw ends this distribution; the answer is still consumed.
    }
    return -2;
}

namespace {

constexpr WORD kInformationChannel = 3;

bool CameOnInformationChannel(const CommEvent& event)
{
    WORD channel = 0;
    // The tests depend on their order: the channel number means something only after the lookup of
    // a nonzero handle has succeeded.
    return event.m_hConnection != 0 && GetCommDataManager()->FindChannelByHandle(event.m_hConnection, &channel) &&
           channel == kInformationChannel;
}

}  // namespace

int CViewCutPage::ProcessCommData(WPARAM wParam, LPARAM lParam)
{
    // The information channel's packets are for the outside data library:
    // complete ones go to every object's outside-data entry.
    if (const auto* event = reinterpret_cast<const CommEvent*>(lParam); event && CameOnInformationChannel(*event)) {
        // Incomplete or empty packets of this channel, and those for a page without a pane, end
        // here; they must not reach the ordinary answer path below.
        if (event->m_nState != COMM_DATA_COMPLETE || !event->m_pData || event->m_nTotal <= 0 || !GetRootPane())
            return 0;
        // The list is copied first because an object's handler may add or remove objects. Looking
        // each one up again before its call skips those removed meanwhile.
        std::vector<CQKBase*> objects;
        for (POSITION pos = m_objects.GetHeadPosition(); pos;)
            objects.push_back(static_cast<CQKBase*>(m_objects.GetNext(pos)));
        for (CQKBase* object : objects)
            if (m_objects.Find(object))
                object->OnOutsideData(event->m_pData, this, event->m_nTotal);
        return 0;
    }
    // Sent, not posted: lParam points at the event, which has to stay valid until the report has
    // read it.
    if (CWnd* report = GetHostedReportWindow())
        return static_cast<int>(report->SendMessage(g_commDataMessage, wParam, lParam));
    if (GetRootPane())
        CQKBaseView::OnCommData(wParam, lParam);
    return -2;
}

int CViewCutPage::OnNotify(WPARAM code, LPARAM param)
{
    if (CWnd* report = GetHostedReportWindow()) {
        report->Invalidate(FALSE);
    } else if (CQKDrawObj* root = GetRootPane()) {
        // Formulas or ex-rights changed: the panes bind their figures again.
        if (auto* pane = dynamic_cast<CCutBase*>(root))
            pane->OnViewUpdate(this, static_cast<UINT>(code), param);
        root->Invalidate(this);
    }
    return 1;
}

int CViewCutPage::OnCompileDragData(int code, void* record)
{
    // Tested before the null check, so this code causes no redraw even without a record.
    if (code == 4111)
        return 0;
    if (!record)
        return OnNotify(0, 0);
    // A command line the keyboard wizard chose (a typed code, no stock) runs
    // as that code typed on the active page.
    if (code == 4096) {
        const auto* chosen = static_cast<const DragDataRecord*>(record);
        if (chosen->stock.m_wMarket == 0 && chosen->text[0] != '\0') {
            // The typed text must be stored before the key is handled, since the Enter action
            // reads it from there. GetActivePage falls back on this page, so the result needs no
            // null test.
            CViewCutPage* active = GetActivePage();
            ShortcutCodeText() = chosen->GetText();
            return active->HandleKeyDown(VK_RETURN, kWizardKeyEvent, 0);
        }
    }
    if (code == 4096 || code == 4097) {
        // A selection the page does not take goes no further: the chart's
        // command of the same number takes an indicator set.
        return OfferSelection(code, static_cast<const DragDataRecord*>(record));
    }
    // A page's own key chosen in the keyboard wizard: the page frame opens it.
    if (code == 4104) {
        CFrameWnd* frame = GetParentFrame();
        DragDataRecord* chosen = tidemark::window::PayloadOf<drag::PageByName>(code, reinterpret_cast<LPARAM>(record));
        return frame ? static_cast<int>(
                           tidemark::window::SendPayload<drag::PageByName>(frame->m_hWnd, g_compileDragMessage, chosen))
                     : 0;
    }
    // From here on only the active page acts. Other pages receiving the same selection return 0,
    // so one choice does not change them all.
    CQKDrawObj* root = GetRootPane();
    if (!root || GetActivePage() != this)
        return 0;
    using tidemark::window::PayloadOf;
    using tidemark::window::PayloadParam;
    // The chain relies on PayloadOf giving null when the code belongs to another payload kind; the
    // first match returns, and an unknown code ends in 0.
    const auto payload = reinterpret_cast<LPARAM>(record);
    if (IndicatorSetRecord* set = PayloadOf<indicator_set::ToPage>(code, payload)) {
        root->OnCommand(indicator_set::ToChart::code, PayloadParam<indicator_set::ToChart>(set));
        return 0;
    }
    if (IndicatorSetRecord* set = PayloadOf<indicator_set::FromChart>(code, payload))
        return root->OnCommand(indicator_set::FromChart::code, PayloadParam<indicator_set::FromChart>(set));
    // A formula reaches the pane in its own record; the pane takes no other
    // selection.
    if (const CExpression* formula = PayloadOf<drag::FormulaToViews>(code, payload))
        return HandFormula<pane_formula::ToViews>(*root, formula);
    if (const CExpression* formula = PayloadOf<drag::ChartFormula>(code, payload))
        return HandFormula<pane_formula::ToChart>(*root, formula);
    if (const CExpression* formula = PayloadOf<drag::DraggedFormula>(code, payload))
        return HandFormula<pane_formula::Dragged>(*root, formula);
    return 0;
}

// The plain page takes no selection. A derived page overrides this to accept a stock.
int CViewCutPage::OfferSelection(int, const DragDataRecord*) { return 0; }

LRESULT CViewCutPage::OnCompileDragDataMessage(WPARAM wParam, LPARAM lParam)
{
    return OnCompileDragData(static_cast<int>(wParam), reinterpret_cast<void*>(lParam));
}

// --- mouse -------------------------------------------------------------------------------------

void CViewCutPage::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Marked before the press is passed on, so whatever the press sets off already sees this page
    // as the current one.
    g_currentPageView = this;
    if (CWnd* report = GetHostedReportWindow()) {
        report->SendMessage(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
        return;
    }
    CQKBaseView::OnLButtonDown(nFlags, point);
    // A unit of a split page becomes the page's active one: the keys and the
    // frame's commands act on the cell clicked last.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() != this && InSplitPageCell(this)) {
        // Read before SetActiveView, after which the frame would name this page.
        auto* previous = dynamic_cast<CViewCutPage*>(frame->GetActiveView());
        // With FALSE the new active view gets no OnActivateView call, so its mark has to be
        // updated by hand below.
        frame->SetActiveView(this, FALSE);
        // The cell losing the mark and the one taking it both show it.
        if (previous)
            previous->UpdateActiveMark();
        UpdateActiveMark();
    }
    SetFocus();
    // Panes work in logical coordinates, while the base handler above needs the device point,
    // hence the copy.
    CPoint logical = point;
    DeviceToLogicalPoint(&logical);
    if (CQKDrawObj* root = GetRootPane())
        root->OnLButtonDown(nFlags, logical.x, logical.y, nullptr);
}

void CViewCutPage::OnLButtonUp(UINT nFlags, CPoint point)
{
    CQKBaseView::OnLButtonUp(nFlags, point);
    CPoint logical = point;
    DeviceToLogicalPoint(&logical);
    if (CQKDrawObj* root = GetRootPane())
        root->OnLButtonUp(nFlags, logical.x, logical.y, nullptr);
}

void CViewCutPage::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    g_currentPageView = this;
    if (CWnd* report = GetHostedReportWindow()) {
        report->SendMessage(WM_LBUTTONDBLCLK, nFlags, MAKELPARAM(point.x, point.y));
        return;
    }
    CPoint logical = point;
    DeviceToLogicalPoint(&logical);
    if (CQKDrawObj* root = GetRootPane())
        root->OnLButtonDblClk(nFlags, logical.x, logical.y, nullptr);
}

void CViewCutPage::OnRButtonDown(UINT nFlags, CPoint point)
{
    g_currentPageView = this;
    CPoint logical = point;
    DeviceToLogicalPoint(&logical);
    if (CQKDrawObj* root = GetRootPane())
        root->OnRButtonDown(nFlags, logical.x, logical.y, this, nullptr);
    SetFocus();
}

void CViewCutPage::OnMouseMove(UINT nFlags, CPoint point)
{
    CQKBaseView::OnMouseMove(nFlags, point);
    CPoint logical = point;
    DeviceToLogicalPoint(&logical);
    if (CQKDrawObj* root = GetRootPane())
        root->OnMouseMove(nFlags, logical.x, logical.y, nullptr);
}

// --- wheel -------------------------------------------------------------------------------------

LRESULT CViewCutPage::OnWheelMessage(WPARAM wParam, LPARAM lParam)
{
    const auto flags = static_cast<UINT>(LOWORD(wParam));
    const auto delta = static_cast<short>(HIWORD(wParam));
    // Screen coordinates are signed: on a monitor left of the main one x is negative, and 0xFFF6
    // must read as -10, not 65526.
    const auto x = static_cast<short>(LOWORD(lParam));
    const auto y = static_cast<short>(HIWORD(lParam));
    return RouteMouseWheel(flags, delta, x, y);
}

// Decides who handles the wheel: first another page under the cursor, then a side panel's partner,
// else this page. 1 means the message was passed on; 0 covers both keys posted here and nothing
// done.
int CViewCutPage::RouteMouseWheel(UINT flags, short delta, int x, int y)
{
    const LPARAM where = MAKELPARAM(x, y);
    // Rebuilds wParam with the mark in the top four bits of the low word, which the key flags
    // leave free. A delta of -120 (0xFF88) with Ctrl held (0x0008) gives 0xFF88F008.
    const auto forwardWith = [&](UINT keyFlags) {
        return static_cast<WPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(delta)) << 16) | keyFlags |
                                   kWheelForwarded);
    };
    // The receiver strips the mark again: 0xF008 becomes 0x0008. Without it, two overlapping pages
    // could keep posting the message to each other.
    if (flags & kWheelForwarded) {
        // Forwarded once already: handled here, never passed on again.
        flags &= 0x0FFF;
    } else {
        // This finds the innermost window under the cursor. When that is not a page, such as a
        // report's grid, the cast gives null and the wheel stays with this page.
        CWnd* under = CWnd::FromHandle(::WindowFromPoint(POINT{x, y}));
        if (auto* other = dynamic_cast<CViewCutPage*>(under); other && other != this) {
            other->PostMessage(WM_MOUSEWHEEL, forwardWith(flags), where);
            return 1;
        }
    }
    // Applies to a message already forwarded too: a side panel with a partner does not act on the
    // wheel itself. The message is marked again, so the partner does not look under the cursor and
    // send it back.
    if (IsSidePanel() && m_pPartner) {
        m_pPartner->PostMessage(WM_MOUSEWHEEL, forwardWith(flags), where);
        return 1;
    }
    const int display = GetDisplayKind();
    if (((display >= 3 && display <= 9) || display == 17)) {
        const views::WheelKeys keys = views::WheelKeysOfDelta(delta);
        // Posted as key presses, so the wheel takes the same path as the keyboard, after the
        // current message is done.
        for (int i = 0; i < keys.count; ++i)
            PostMessage(WM_KEYDOWN, static_cast<WPARAM>(keys.key), 1);
    } else if (CWnd* report = GetHostedReportWindow()) {
        const views::WheelKeys keys = views::WheelKeysOfDelta(delta);
        report->SetFocus();
        // Key 33 is Page Up; over a report it becomes one line up, and any other key one line
        // down, so the wheel moves by rows instead of pages.
        for (int i = 0; i < keys.count; ++i)
            PostMessage(WM_KEYDOWN, keys.key == 33 ? VK_UP : VK_DOWN, 1);
    }
    return 0;
}

// --- the user messages ---------------------------------------------------------------------------

LRESULT CViewCutPage::OnBlockMenuByNumber(WPARAM wParam, LPARAM /*lParam*/)
{
    // Numbers missing from the table, such as 4 or 8, give -1 and run nothing. A listed one
    // returns its command: 3 runs and returns 26206.
    static constexpr std::pair<int, int> kCommands[] = {{1, 26203}, {2, 26204}, {3, 26206}, {5, 26201},
                                                         {6, 26202}, {7, 26205}, {10, 26221}};
    for (const auto& [number, command] : kCommands) {
        if (static_cast<int>(wParam) == number) {
            OnBlockCommand(command);
            return command;
        }
    }
    return -1;
}

LRESULT CViewCutPage::OnRootPaneCommandUpdate(WPARAM wParam, LPARAM lParam)
{
    // wParam carries a pointer, so this message must be sent from within the program and not
    // posted. -1 means there is no pane to ask.
    CQKDrawObj* root = GetRootPane();
    return root ? root->OnUpdateCommand(reinterpret_cast<CCmdUI*>(wParam), lParam) : -1;
}

LRESULT CViewCutPage::OnRemoveCellsMessage(WPARAM, LPARAM)
{
    RemoveCells();
    return 0;
}

LRESULT CViewCutPage::OnRequestDataMessage(WPARAM, LPARAM)
{
    RequestData();
    return 0;
}

LRESULT CViewCutPage::OnActiveFrameTest(WPARAM, LPARAM)
{
    CFrameWnd* frame = GetParentFrame();
    CWnd* main = AfxGetMainWnd();
    auto* mdi = dynamic_cast<CMDIFrameWnd*>(main);
    // A main window that is not an MDI frame gives 0, as does a page whose frame is not the active
    // child.
    return (frame && mdi && mdi->MDIGetActive() == frame) ? 1 : 0;
}

// --- other pages -------------------------------------------------------------------------------

CViewCutPage* CViewCutPage::GetActivePage()
{
    CFrameWnd* frame = GetParentFrame();
    if (frame) {
        // Never returns null: a frame without a live active page, or no frame at all, leads back
        // to this page.
        if (auto* active = dynamic_cast<CViewCutPage*>(frame->GetActiveView()); IsLive(active))
            return active;
    }
    return this;
}

CViewCutPage* CViewCutPage::OpenTemplatePage(int templateId)
{
    CPageFrameBase* frame = OpenPageByTemplateId(templateId, TRUE);
    if (!frame)
        return nullptr;
    // Null also when the frame opened but its active view is not a page of this class, so callers
    // have to test the result.
    return dynamic_cast<CViewCutPage*>(frame->GetActiveView());
}

int CViewCutPage::OpenRelatedPageB(int templateId)
{
    // A copy: showing the block in this same page replaces the context.
    const PageStockRecord block = m_context;
    return ShowContextInPage(&block, templateId, TRUE);
}

int CViewCutPage::ShowContextInPage(const PageStockRecord* block, int templateId, BOOL redraw)
{
    // Template 0 stands for 26201. The page found may be this very one, which is why a caller
    // passing its own context hands over a copy.
    CViewCutPage* page = OpenTemplatePage(templateId == 0 ? 26201 : templateId);
    if (!page)
        return 0;
    // The stock change can replace the pane, and a new pane has no rectangle until the layout that
    // follows; data is requested last, for what is then shown.
    page->ChangeStock(block, 1, 1, 0, 0);
    page->LayoutContent(RECT{}, -1);
    if (redraw)
        page->RequestData();
    return 1;
}
