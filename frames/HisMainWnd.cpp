/*
 * Shows one day of a stock in a lazily made top-level frame whose child frame holds the two cells.
 * A page's record enters through ShowPageHistoryDay, which makes the window if needed and hands
 * the record to the child frame's ShowHistoryDay; this keeps a copy, builds the cells on first
 * use, points both at the stock and only then shows the window. Day steps either change that kept
 * copy and show it again, or send keys to the page that opened the day. The view classes and chart
 * requests come from the shared hooks, so these have to be installed before the first day is
 * shown.
 */
#include "frames/HisMainWnd.h"

#include <chrono>
#include <cstring>
#include <utility>

#include "core/IniAccess.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "frames/QKBaseView.h"
#include "platform/controls/Menu.h"
#include "platform/window/WinApp.h"
#include "pages/PageSettings.h"
#include "pages/QKSplitterWnd.h"

namespace {

constexpr DWORD kMainStyle = 0xC88000;   // caption, system menu, title from the document
constexpr DWORD kChildStyle = 0xCF8000;  // overlapped, title from the document
constexpr DWORD kNoFrameControls = 0x000F0000;
constexpr UINT kFirstPaneId = 0xE900;
constexpr int kRightCellWidth = 200;
constexpr int kPlacementSize = 44;
constexpr const char* kPlacementKey = "CHisMainWnd";
constexpr const char* kTitle = "历史回忆(PageUp前一日 PageDown后一日)";
constexpr int kMinuteTrendPage = 96;
constexpr int kHistoryParam = 0x20030;
constexpr int kBorderColor = 21;
constexpr UINT kHitClose = 20;

// Set by GetHisMainWnd before the window is created and cleared by the window's destructor and
// PostNcDestroy, so it never outlives the object.
CHisMainWnd* g_window = nullptr;

// A function-local static is built on first use, so hooks can be installed from any static
// initializer.
HistoryWindowHooks& Hooks()
{
    static HistoryWindowHooks hooks;
    return hooks;
}

CRuntimeClass* ViewClass(CRuntimeClass* chosen, const char* name)
{
    return chosen ? chosen : FindViewClass(name);
}

CString ProfilePath()
{
    CWinApp* app = AfxGetApp();
    return app && app->m_pszProfileName ? CString(app->m_pszProfileName) : CString();
}

CQKView* ViewObject(CView* view) { return dynamic_cast<CQKView*>(view); }

// Splits YYYYMMDD by division: 20240229 gives 2024, 202402 % 100 = 2 and 29. The month must be 1
// to 12; a day past the month's end runs on, so 20240230 counts as 1 March.
std::chrono::sys_days DaysOf(int32_t date)
{
    using namespace std::chrono;
    return sys_days{year{date / 10000} / month{static_cast<unsigned>(date / 100 % 100)} /
                    day{static_cast<unsigned>(date % 100)}};
}

// The page of the main window's active frame, where the day steps start.
CQKBaseView* ActivePage()
{
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActivePageFrame());
    return frame ? frame->GetActiveBaseView() : nullptr;
}

}  // namespace

PageCommandRecord* ClearRecord36(PageCommandRecord* record)
{
    if (record)
        *record = PageCommandRecord{};
    return record;
}

// Goes through a day count, so month ends and leap years need no case of their own: 20240301 moved
// by -1 gives 20240229.
int32_t AddCalendarDays(int32_t date, int days)
{
    using namespace std::chrono;
    const year_month_day moved{DaysOf(date) + std::chrono::days{days}};
    return static_cast<int32_t>(static_cast<int>(moved.year()) * 10000 + static_cast<unsigned>(moved.month()) * 100 +
                                static_cast<unsigned>(moved.day()));
}

// c_encoding counts from 0 for Sunday, hence the +1: 20240229, a Thursday, gives 4 + 1 = 5.
int WeekdayOf(int32_t date) { return static_cast<int>(std::chrono::weekday{DaysOf(date)}.c_encoding()) + 1; }

// Replaces the whole set, so a hook left empty in the new one is lost. Cells that already exist
// keep their views, since the view classes are read only when the cells are made.
void SetHistoryWindowHooks(HistoryWindowHooks hooks) { Hooks() = std::move(hooks); }

// The window test keeps callers away from an object whose window is not made yet or already gone.
CHisMainWnd* GetHisMainWindow() { return g_window && ::IsWindow(g_window->m_hWnd) ? g_window : nullptr; }

CHisFrameWnd* GetHisMainWnd(BOOL create)
{
    if (create && !GetHisMainWindow()) {
        auto* window = new CHisMainWnd;
        g_window = window;
        CWnd* main = AfxGetMainWnd();
        if (!window->LoadFrame(HISTORY_MENU_ID, kMainStyle, main)) {
            // The global is tested first on purpose: if PostNcDestroy has run, it cleared the
            // global and the object deleted itself, so the pointer must not be touched. Only an
            // object that never got that far is deleted here.
            if (g_window == window && !window->m_hWnd)
                delete window;
            g_window = nullptr;
            return nullptr;
        }
        if (!g_window)
            return nullptr;
        WINDOWPLACEMENT placement{};
        static_assert(sizeof(WINDOWPLACEMENT) == kPlacementSize);
        // The stored bytes count only if their own length field says 44; a missing entry leaves
        // the zeroed structure and falls to the default size.
        if (ReadIniHex(kPlacementKey, kPlacementKey, &placement, kPlacementSize, ProfilePath()) > 0 &&
            placement.length == kPlacementSize) {
            // Restores the position without showing an empty window; ShowHistoryDay shows it once
            // the cells are filled.
            placement.showCmd = SW_HIDE;
            window->SetWindowPlacement(&placement);
        } else {
            window->MoveWindow(0, 0, 600, 500, FALSE);
            window->CenterWindow();
        }
    }
    CHisMainWnd* window = GetHisMainWindow();
    return window ? window->GetChild() : nullptr;
}

// TRUE means that there was a window to take the record; the result of ShowHistoryDay is not
// passed on.
BOOL ShowPageHistoryDay(PageCommandRecord* record)
{
    CHisFrameWnd* history = GetHisMainWnd(TRUE);
    if (!history)
        return FALSE;
    history->OpenFormulaExpress(PAGE_COMMAND_HISTORY_DAY, record);
    return TRUE;
}

void HideHisMainWnd()
{
    if (CHisMainWnd* window = GetHisMainWindow(); window && window->IsWindowVisible())
        window->ShowWindow(SW_HIDE);
}

// --- the top-level window -------------------------------------------------------

BEGIN_MESSAGE_MAP(CHisMainWnd, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_ERASEBKGND()
    ON_COMMAND(HISTORY_PREVIOUS_DAY, OnPreviousDay)
    ON_COMMAND(HISTORY_NEXT_DAY, OnNextDay)
    ON_COMMAND(HISTORY_PICK_DAY, OnPickDay)
END_MESSAGE_MAP()

CHisMainWnd::CHisMainWnd() = default;

CHisMainWnd::~CHisMainWnd()
{
    if (g_window == this)
        g_window = nullptr;
}

BOOL CHisMainWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.dwExStyle |= WS_EX_CONTEXTHELP;
    return CMDIFrameWnd::PreCreateWindow(cs);
}

void CHisMainWnd::PostNcDestroy()
{
    // Cleared before the base call, because that call deletes the object.
    if (g_window == this)
        g_window = nullptr;
    CMDIFrameWnd::PostNcDestroy();
}

int CHisMainWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!::GetMenu(m_hWnd)) {
        // The window's own menu when the resources bring none.
        m_menu = std::make_unique<CMenu>();
        m_menu->CreateMenu();
        m_menu->AppendMenu(MF_STRING, HISTORY_PREVIOUS_DAY, "前一日");
        m_menu->AppendMenu(MF_STRING, HISTORY_NEXT_DAY, "后一日");
        m_menu->AppendMenu(MF_STRING, HISTORY_PICK_DAY, "自定义");
        ::SetMenu(m_hWnd, m_menu->GetSafeHmenu());
    }
    SetWindowText(kTitle);
    m_pChild = new CHisFrameWnd;
    if (m_pChild->LoadFrame(HISTORY_MENU_ID, kChildStyle, this))
        m_pChild->ShowWindow(SW_SHOWMAXIMIZED);
    else
        m_pChild = nullptr;  // a frame that failed to make its window deleted itself
    // A missing child does not fail the creation: the top-level window stays, and GetHisMainWnd
    // answers NULL through GetChild.
    return 0;
}

void CHisMainWnd::OnDestroy()
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (GetWindowPlacement(&placement))
        WriteIniHex(kPlacementKey, kPlacementKey, &placement, kPlacementSize, ProfilePath());
    m_pChild = nullptr;  // the child window goes with this one and deletes itself
    CMDIFrameWnd::OnDestroy();
}

void CHisMainWnd::OnNcLButtonDown(UINT nHitTest, CPoint point)
{
    // Handling the press here and not passing it on keeps the close command from following, so the
    // cells and their views survive for the next day shown.
    if (nHitTest == kHitClose) {
        ShowWindow(SW_HIDE);
        return;
    }
    CMDIFrameWnd::OnNcLButtonDown(nHitTest, point);
}

// Works on the child frame's own record, not the page's. Days are calendar days with no skipping
// of weekends: from Monday 20240304 a step of -1 gives Sunday 20240303.
void CHisMainWnd::ChangeHistoryDay(int step)
{
    PageCommandRecord* record = m_pChild ? m_pChild->CurrentRecord() : nullptr;
    if (!record)
        return;
    int32_t date = record->date;
    if (step == 0) {
        int32_t chosen = date;
        // Without a date dialog, on cancel, or with the same date picked, the shown day stays and
        // nothing is requested again.
        if (!Hooks().pickDate || !Hooks().pickDate(chosen) || chosen == date)
            return;
        date = chosen;
    } else {
        date = AddCalendarDays(date, step);
    }
    record->date = date;
    // Drops the link to the chart's cursor: ShowHistoryDay then stores 0, and later steps go by
    // calendar instead of through the chart.
    record->cursor = nullptr;
    m_pChild->OpenFormulaExpress(PAGE_COMMAND_HISTORY_DAY, record);
}

// Picks between two ways of stepping by the cursor value kept when the day was shown. Without an
// active page in the main window neither way runs and the focus stays where it is.
void CHisMainWnd::StepDay(UINT command, int step)
{
    CQKBaseView* page = ActivePage();
    if (!page)
        return;
    // The key's lParam carries the cursor value negated, so a value of 5 is sent as -5; the Return
    // character has to come after the move.
    if (m_pChild && m_pChild->GetCursorValue() != 0) {
        // The chart that opened the day moves its cursor and raises the day again.
        page->SendMessage(WM_KEYDOWN, command == HISTORY_PREVIOUS_DAY ? VK_LEFT : VK_RIGHT,
                          static_cast<LPARAM>(-m_pChild->GetCursorValue()));
        page->SendMessage(WM_CHAR, 13, 0);
    } else {
        ChangeHistoryDay(step);
    }
    // Takes the focus back, so the next page key reaches this window again.
    SetFocus();
}

void CHisMainWnd::OnPreviousDay() { StepDay(HISTORY_PREVIOUS_DAY, -1); }

void CHisMainWnd::OnNextDay() { StepDay(HISTORY_NEXT_DAY, +1); }

void CHisMainWnd::OnPickDay()
{
    if (ActivePage())
        ChangeHistoryDay(0);
    SetFocus();
}

// --- the page frame of the two cells --------------------------------------------

IMPLEMENT_DYNCREATE(CHisFrameWnd, CQKChildFrame)

BEGIN_MESSAGE_MAP(CHisFrameWnd, CQKChildFrame)
    ON_WM_SIZE()
    ON_WM_KEYDOWN()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CHisFrameWnd::CHisFrameWnd() = default;

CHisFrameWnd::~CHisFrameWnd() = default;

BOOL CHisFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // Takes the system menu, sizing border and both size buttons off the child: 0xCF8000 becomes
    // 0xC08000.
    cs.style &= ~kNoFrameControls;
    return CQKChildFrame::PreCreateWindow(cs);
}

// Builds the splitter in a local pointer and hands it to the member only when both views exist.
// After a failure the member is still null, so the next ShowHistoryDay tries again.
bool CHisFrameWnd::MakeCells()
{
    CRuntimeClass* left = ViewClass(Hooks().leftView, "CViewQuote");
    CRuntimeClass* right = ViewClass(Hooks().rightView, "CViewRight");
    if (!left || !right)
        return false;
    auto splitter = std::make_unique<CQKSplitterWnd>();
    // Static because the splitter is given its address, which has to stay valid after this method
    // returns; the colour is read anew for each build.
    static COLORREF border;
    border = GetPublicData()->ColorOf(kBorderColor);
    splitter->SetSplitMode(3, &border);
    if (!splitter->CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, kFirstPaneId))
        return false;
    if (!splitter->CreateView(0, 0, left, CSize(100, 100), nullptr) ||
        !splitter->CreateView(0, 1, right, CSize(100, 100), nullptr)) {
        // The window is destroyed first, taking a left view already made with it, before the local
        // pointer frees the splitter object.
        splitter->DestroyWindow();
        return false;
    }
    m_pSplitter = std::move(splitter);
    return true;
}

// Finds the pane once and keeps it, but sets the mode and changes the stock on each call, so a
// repeated day also reloads the context.
CView* CHisFrameWnd::LeftView(const PageStockRecord* context)
{
    if (!m_pLeft && m_pSplitter)
        m_pLeft = dynamic_cast<CView*>(m_pSplitter->GetPaneWnd(0, 0));
    if (CQKView* view = ViewObject(m_pLeft)) {
        view->SetViewMode(2);
        view->ChangeStock(context, 1, 1, 0, 1);
    }
    return m_pLeft;
}

// The first call with a context finds the pane and initializes it; later calls only hand over the
// new context. A null context just returns the view known so far.
CView* CHisFrameWnd::RightView(const PageStockRecord* context)
{
    if (!context)
        return m_pRight;
    if (m_pRight) {
        if (CQKView* view = ViewObject(m_pRight))
            view->SetContextBlock(context);
        ShowRightPages(*context);
        return m_pRight;
    }
    m_pRight = m_pSplitter ? dynamic_cast<CView*>(m_pSplitter->GetPaneWnd(0, 1)) : nullptr;
    if (CQKView* view = ViewObject(m_pRight)) {
        view->SetViewMode(2);
        view->SetContextBlock(context);
    }
    // Comes after the context block is set, so the view's first update already finds the stock.
    if (m_pRight)
        m_pRight->OnInitialUpdate();
    ShowRightPages(*context);
    return m_pRight;
}

void CHisFrameWnd::ShowRightPages(const PageStockRecord& context)
{
    if (m_pRight && Hooks().showRightPages)
        Hooks().showRightPages(m_pRight, context);
}

int CHisFrameWnd::OpenFormulaExpress(int command, void* data)
{
    return ShowHistoryDay(command, static_cast<PageCommandRecord*>(data));
}

// Returns 0 on every path, so the result says nothing about success. The order matters: cells,
// record, left view, right view, link between them, layout, window, and the data request last.
int CHisFrameWnd::ShowHistoryDay(int, PageCommandRecord* record)
{
    if (!record)
        return 0;
    if (!m_pSplitter && !MakeCells())
        return 0;
    // The copy lets day steps change the date without touching the page's record. ChangeHistoryDay
    // passes the kept record itself, which needs no copy.
    if (record != m_record.get())
        m_record = std::make_unique<PageCommandRecord>(*record);
    // Reads the value behind the pointer once; StepDay later tests this number and not the
    // pointer.
    m_nCursor = m_record->cursor ? *m_record->cursor : 0;

    PageStockRecord context{};
    context.m_nPageKind = kMinuteTrendPage;
    context.m_nParam = kHistoryParam;
    if (m_record->stock)
        context.m_code = m_record->stock->m_code;
    CView* left = LeftView(&context);
    if (CQKView* view = ViewObject(left); view && Hooks().openHistoryTrend)
        Hooks().openHistoryTrend(view, m_record->date);
    if (!RightView(&context))
        return 0;
    if (Hooks().linkCells)
        Hooks().linkCells(left, m_pRight, m_record->stock);
    LayoutCells();

    CHisMainWnd* window = GetHisMainWindow();
    if (window) {
        // A visible maximized window keeps its size; a hidden or minimized one is brought back to
        // normal.
        if (!(window->IsWindowVisible() && window->IsZoomed()))
            window->ShowWindow(SW_SHOWNORMAL);
        window->SetFocus();
    }
    const int32_t date = m_record->date;
    // 20240229 becomes "2024/02/29" followed by the weekday's name.
    m_caption.Format("%04d/%02d/%02d %s", date / 10000, date / 100 % 100, date % 100,
                     GetWeekDayName(WeekdayOf(date)).GetString());
    if (window)
        window->SetWindowText(m_caption);
    RequestAllCells();
    return 0;
}

// Only the left view is asked here; the right one gets its context through RightView and the
// hooks.
void CHisFrameWnd::RequestAllCells()
{
    if (CQKView* view = ViewObject(m_pLeft))
        view->RequestData();
}

LRESULT CHisFrameWnd::OnCommData(WPARAM, LPARAM lParam)
{
    // Data arriving while the window is hidden is dropped, not kept for later.
    if (!IsWindowVisible())
        return 0;
    if (m_pLeft && ::IsWindow(m_pLeft->m_hWnd))
        m_pLeft->SendMessage(RWM_PYM_COMM_DATA, 0, lParam);
    if (auto* right = dynamic_cast<CQKBaseView*>(m_pRight))
        right->OnCommData(0, lParam);
    return 0;
}

// The right column has a fixed width and the left takes the rest: 600 pixels give 400 and 200, and
// a client narrower than 200 gives the left 0. Returns NULL until the cells are filled, which
// covers size messages sent during creation.
CWnd* CHisFrameWnd::LayoutCells()
{
    if (!m_pSplitter || !m_pLeft)
        return nullptr;
    CRect client;
    GetClientRect(&client);
    m_pSplitter->MoveWindow(&client);
    // At least 1, since the height is divided by it below.
    const int rows = std::max(1, m_pSplitter->GetRowCount());
    for (int r = 0; r < rows; ++r)
        m_pSplitter->SetRowInfo(r, std::max(0, client.Height() / rows), 0);
    m_pSplitter->SetColumnInfo(0, std::max(0, client.Width() - kRightCellWidth), 0);
    for (int c = 1; c < m_pSplitter->GetColumnCount(); ++c)
        m_pSplitter->SetColumnInfo(c, kRightCellWidth, 0);
    m_pSplitter->RecalcLayout();
    return m_pSplitter.get();
}

void CHisFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CQKChildFrame::OnSize(nType, cx, cy);
    LayoutCells();
}

// Escape and the page keys are acted on and still go on to the base class; the keys meant for the
// right cell end here.
void CHisFrameWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_ESCAPE) {
        if (CQKBaseView* page = GetActiveBaseView())
            page->SendMessage(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
        else
            ShowWindow(SW_HIDE);
    } else if (nChar == VK_PRIOR || nChar == VK_NEXT) {
        if (CHisMainWnd* window = GetHisMainWindow())
            window->SendMessage(WM_COMMAND, nChar == VK_PRIOR ? HISTORY_PREVIOUS_DAY : HISTORY_NEXT_DAY, 0);
    }
    const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    if (m_pRight && ((ctrl && (nChar == VK_UP || nChar == VK_DOWN)) || nChar == VK_ADD)) {
        // Rebuilds the message's lParam with the flags in the high word and the repeat count in
        // the low one: flags 0x148 and count 1 give 0x1480001.
        m_pRight->SendMessage(WM_KEYDOWN, nChar, static_cast<LPARAM>((nFlags << 16) | nRepCnt));
        return;
    }
    CQKChildFrame::OnKeyDown(nChar, nRepCnt, nFlags);
}
