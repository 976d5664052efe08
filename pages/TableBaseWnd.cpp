/*
 * Hosts a page's quote report: a tab strip, one grid at a time for the current tab's list, two
 * skinned scroll bars and a web view that can stand in for the grid. Tab lines become records
 * owned by m_records; strip items carry raw pointers to them, so ClearTabs empties both together.
 * A tab click reaches OnTabChanged, which makes a grid through ShowReport or points the existing
 * one at the tab's request, then asks for data; answers come back through OnCommData. LoadTabs
 * fills the strip from saved page lines or from the settings, and Layout places the children.
 */
#include "pages/TableBaseWnd.h"

#include <algorithm>

#include "core/BlockFiles.h"
#include "core/FolderTable.h"
#include "draw/base/PacketFields.h"
#include "core/MarketTable.h"
#include "comm/Packet.h"
#include "core/RunLog.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/PublicData.h"
#include "grid/table/QKGridTable.h"
#include "grid/table/ReportRows.h"
#include "platform/base/Archive.h"
#include "platform/base/Profile.h"
#include "platform/controls/Menu.h"
#include "platform/gdi/DC.h"
#include "pages/PageColors.h"
#include "pages/PageFrameBase.h"
#include "pages/QKMultiDocTemplate.h"
#include "pages/ReportTabMenus.h"

namespace {

constexpr COLORREF kEmptyHostText = RGB(255, 0, 0);
constexpr COLORREF kScrollBarBand = RGB(0xF7, 0xF3, 0xE9);
constexpr int kSplitterWidth = 5;
// WS_VISIBLE makes a new grid show at once, which is why PrepareGrid hides it again while the web
// view is up.
constexpr DWORD kGridStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP;

// Registered message numbers are known only at run time, so they sit in variables that the message
// map below refers to.
UINT g_stripChange = CoolTabChangeMessage();
UINT g_stripRightUp = CoolTabRightUpMessage();
// The pages hand their answers on under the program's answer message.
const UINT g_commData = RegisterWindowMessageA("PYM Comm Data");

// The static inside the function is built on first use, so a factory can be set from another
// unit's start-up code whatever the order of initialisation.
CTableBaseWnd::WebViewFactory& WebFactory()
{
    static CTableBaseWnd::WebViewFactory factory;
    return factory;
}

// The kinds CreateGrid makes a grid for. A request of another kind, such as 0x83 or 0x99, gets no
// new grid.
bool IsReportGridKind(int32_t kind) { return kind == 0x82 || kind == 0x84 || kind == 0x85 || kind == 0x110; }

// The record's own name as a sub-market's name for "市场名" lines; false
// when the market or sub-market is unknown.
bool TakeSubMarketName(ReportTabRecord& record)
{
    // The low four bits are cleared to find the market: type 0x1101 looks up 0x1100, and the full
    // type then gives the index of the sub-market within it.
    const uint16_t type = record.request.stock.m_wMarket;
    const CMarketData* market = GetMarketInfo(static_cast<uint16_t>(type & 0xFFF0));
    const int sub = GetMarketSubType(type);
    // The index is checked against the market's own count and the array's size, as the count comes
    // from data and could exceed the array.
    if (!market || sub >= market->m_nSubMarkets || sub >= MAX_SUB_MARKETS)
        return false;
    record.SetName(market->m_subMarkets[sub].GetName().c_str());
    return true;
}

}  // namespace

namespace {

constexpr int kMainMenuTemplateId = 30331;

// The page frames that carry data pages (the child frame class and those
// derived from it); the page frame base alone is not one. Asked of the frame
// itself: whether the child frame's class is linked into a program must not
// change the answer.
bool IsDataPageFrame(const CPageFrameBase* frame) { return frame && frame->IsDataPageFrame(); }

}  // namespace

IMPLEMENT_DYNCREATE(CTableBaseWnd, CWnd)

BEGIN_MESSAGE_MAP(CTableBaseWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_SETCURSOR()
    ON_WM_KEYDOWN()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(g_stripChange, OnStripChange)
    ON_REGISTERED_MESSAGE(g_stripRightUp, OnStripRightUp)
    ON_REGISTERED_MESSAGE(g_commData, OnCommData)
END_MESSAGE_MAP()

void CTableBaseWnd::SetWebViewFactory(WebViewFactory factory) { WebFactory() = std::move(factory); }


// The tab position is read once here, so a changed setting takes effect with the next host. The
// spare record is a member outside m_records and gets its owner here, as AddReportTab does for the
// records it makes.
CTableBaseWnd::CTableBaseWnd()
{
    m_tabsOnTop = static_cast<BYTE>(
        ::GetPrivateProfileIntA("Tab设置", "报价TAB顶部显示", 0, GetAdvanceFilePath()) != 0 ? 1 : 0);
    m_spare.owner = this;
}

// OnDestroy normally has removed the grid by now; this covers a grid whose window is still there
// when the host object goes.
CTableBaseWnd::~CTableBaseWnd()
{
    if (m_grid && ::IsWindow(m_grid->m_hWnd))
        m_grid->DestroyWindow();
}

// Builds the strip and loads its tabs, but with mode 0, so no report is shown and no grid exists
// yet. Until ShowReport runs, OnPaint draws the hint text. A null request is passed on as null,
// which lets LoadTabs choose the section by itself.
BOOL CTableBaseWnd::Create(const ReportRequestParam* request, const RECT& rect, CWnd* parent, UINT id,
                           ReportTabPageContext* context)
{
    m_context = context;
    if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    // The style is set before the strip's window is created; its bits depend on whether the tabs
    // lie above or below the grid.
    m_strip.SetStripStyle(m_strip.GetStripStyle() | (m_tabsOnTop ? 0x328000u : 0x20308000u));
    m_strip.Create(this, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0xFFFFFFFF);
    m_strip.SetFontTable(&GetPublicData()->FontAt(FONT_INDEX_QUOTE_PAGE_TAB));
    // LoadTabs builds these items again after clearing the strip. The ones made here remain when
    // it refuses the request's kind and returns before clearing.
    m_strip.BuildMarketTabs(m_tabSetFlags);
    ReportRequestParam first = request ? *request : ReportRequestParam{};
    if (context) {
        const CStringArray saved = context->tabLines;
        LoadTabs(request ? &first : nullptr, 0, "", &saved, context);
    } else {
        LoadTabs(request ? &first : nullptr, 0, "", nullptr, nullptr);
    }
    Relayout();
    return TRUE;
}

// The bars start with empty rectangles; Layout gives them their place once the strip exists.
int CTableBaseWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_hScroll.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 0, 0, 0), this, kReportHostHScrollId);
    m_vScroll.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, 0, 0), this, kReportHostVScrollId);
    if (m_skin.LoadBitmap(10300)) {
        m_hScroll.SetBitmap(static_cast<HBITMAP>(m_skin.GetSafeHandle()));
        m_vScroll.SetBitmap(static_cast<HBITMAP>(m_skin.GetSafeHandle()));
    }
    return 0;
}

// 0 gives the horizontal bar, 1 the vertical one, other values null. This is more than a getter:
// it also sets the window the bar scrolls, and calling it without a target clears that link.
CSkinScrollBarEx* CTableBaseWnd::GetSkinScrollBar(int which, CWnd* target)
{
    CSkinScrollBarEx* bar = which == 0 ? &m_hScroll : which == 1 ? &m_vScroll : nullptr;
    if (bar)
        bar->SetTargetWnd(target ? target->m_hWnd : nullptr);
    return bar;
}

// The index counts m_records, which also holds fixed items and records without a tab, so it is not
// a strip position. An index out of range gives null.
ReportTabRecord* CTableBaseWnd::GetRecord(int index) const
{
    return index >= 0 && index < GetRecordCount() ? m_records[static_cast<size_t>(index)].get() : nullptr;
}

// The item data may be the spare record, which is not in m_records. Callers test the result for
// null before they use it.
ReportTabRecord* CTableBaseWnd::GetCurrentRecord()
{
    return reinterpret_cast<ReportTabRecord*>(m_strip.GetItemData(m_strip.GetCurSel()));
}

// ---------------------------------------------------------------------------
// Layout and painting

void CTableBaseWnd::Relayout()
{
    if (!::IsWindow(m_hWnd))
        return;
    CRect client;
    GetClientRect(&client);
    Layout(client.Width(), client.Height());
}

void CTableBaseWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Layout(cx, cy);
}

// Places grid, bars, strip and web view for a client of cx by cy. Example without a page style,
// tabs below, both bars visible: 800 by 600, strip height 20, horizontal bar 200 wide, vertical
// bar 17. The grid gets (0,0)-(783,580), the horizontal bar starts at x 600, the splitter covers
// 595 to 600, and the strip is 800 - 200 - 5 = 595 wide.
void CTableBaseWnd::Layout(int cx, int cy)
{
    // WM_SIZE can arrive while the window is being created, before the strip has a window; a
    // client of zero size keeps the last layout.
    if (!::IsWindow(m_hWnd) || std::abs(cx) + std::abs(cy) < 1 || !::IsWindow(m_strip.m_hWnd))
        return;
    const CRect c(0, 0, cx, cy);
    CRect ideal;
    // A page with a style keeps its strip even when empty; otherwise a strip without fixed items
    // and tabs takes no height, and the grid gets the room.
    const bool showStrip = m_tabsShown && (PageHasStyle() || m_strip.GetFixedItemCount() + m_strip.GetItemCount() > 0);
    if (showStrip)
        m_strip.GetIdealRect(&ideal);
    const int h = showStrip ? ideal.Height() : 0;
    const bool hVisible = ::IsWindow(m_hScroll.m_hWnd) && m_hScroll.IsWindowVisible();
    // The width left to the horizontal bar: none on a styled page or while the bar is hidden, and
    // at most the client's width.
    int b = PageHasStyle() || !hVisible ? 0 : std::min(m_hScrollWidth, c.Width());
    int bandTop = c.bottom - h;
    // An empty rectangle means there is no splitter: painting, cursor and dragging test it. It is
    // filled again below only with a grid and a visible horizontal bar.
    m_splitter.SetRectEmpty();
    if (m_grid && ::IsWindow(m_grid->m_hWnd)) {
        const bool vVisible = m_vScroll.IsWindowVisible() != FALSE;
        const int v = PageHasStyle() ? 0 : m_vScroll.CellSize();
        const int gridRight = c.right - (vVisible ? v : 0);
        CRect gridRect;
        if (m_tabsOnTop) {
            gridRect = CRect(c.left, c.top + h, gridRight, c.bottom);
            // With the tabs on top the horizontal bar is shrunk to zero width at the right edge.
            // Setting b to 0 further down then gives the strip the whole width.
            m_hScroll.MoveWindow(c.right, 0, 0, h);
            if (hVisible)
                m_splitter = CRect(c.right - kSplitterWidth, 0, c.right, h);
            m_vScroll.MoveWindow(gridRight, h, v, gridRect.Height());
            bandTop = 0;
            b = 0;
        } else {
            gridRect = CRect(c.left, c.top, gridRight, c.bottom - h);
            m_hScroll.MoveWindow(c.right - b, c.bottom - h, b, h);
            if (hVisible)
                m_splitter = CRect(c.right - b - kSplitterWidth, c.bottom - h - 1, c.right - b, c.bottom);
            m_vScroll.MoveWindow(gridRight, 0, v, c.bottom - h - c.top);
        }
        m_grid->MoveWindow(&gridRect);
        if (m_webMode && m_webView && ::IsWindow(m_webView->m_hWnd)) {
            CRect webRect = gridRect;
            webRect.right += v;
            m_webView->MoveWindow(&webRect);
            if (m_grid->IsWindowVisible())
                m_grid->ShowWindow(SW_HIDE);
        }
    }
    // The splitter's 5 pixels are taken off only when the bar has a width, so a strip on top,
    // where b is 0, runs the full width. The result is held at zero or more for narrow windows.
    const int stripWidth = c.right - b - c.left - (hVisible && b > 0 ? kSplitterWidth : 0);
    m_strip.MoveWindow(c.left, bandTop, std::max(0, stripWidth), h);
    // The splitter and the band under the bar are painted by the host itself, so moving the
    // children is not enough.
    Invalidate();
}

// Reporting the erase as done stops Windows from filling the background before each paint, which
// would flicker; OnPaint fills the areas it needs.
BOOL CTableBaseWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// Without a grid the client is filled and shows the click hint. The splitter is drawn as a raised
// grip, and the band under the horizontal bar is filled from the splitter's top to the client's
// bottom.
void CTableBaseWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (!m_grid) {
        dc.FillSolidRect(&client, PublicColor(PageColorIds::kBackground, RGB(0, 0, 0)));
        CFont* old = nullptr;
        if (CFont* font = PublicFont(kIndexBarFontId))
            old = dc.SelectObject(font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(kEmptyHostText);
        CRect text = client;
        text.top += 18;
        dc.DrawText("鼠标单击加载报价...", &text, DT_CENTER | DT_VCENTER);
        // The old font goes back before the DC ends, since a GDI font should not stay selected in
        // a DC that is being released.
        if (old)
            dc.SelectObject(old);
    }
    if (!m_splitter.IsRectEmpty()) {
        CRect grip = m_splitter;
        dc.FillSolidRect(&grip, ::GetSysColor(COLOR_BTNFACE));
        dc.Draw3dRect(&grip, ::GetSysColor(COLOR_3DDKSHADOW), ::GetSysColor(COLOR_BTNSHADOW));
        grip.DeflateRect(1, 1);
        dc.Draw3dRect(&grip, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
    }
    if (::IsWindow(m_hScroll.m_hWnd) && m_hScroll.IsWindowVisible() && !m_splitter.IsRectEmpty()) {
        CRect bar;
        m_hScroll.GetWindowRect(&bar);
        // GetWindowRect answers in screen coordinates, while painting uses the host's client
        // coordinates.
        ScreenToClient(&bar);
        dc.FillSolidRect(bar.left, m_splitter.top, bar.Width(), client.bottom - m_splitter.top, kScrollBarBand);
    }
}

BOOL CTableBaseWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    CPoint point;
    ::GetCursorPos(&point);
    // m_splitter is kept in client coordinates, so the cursor position must be converted before
    // the hit test.
    ScreenToClient(&point);
    if (!m_splitter.IsRectEmpty() && m_splitter.PtInRect(point)) {
        ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
        return TRUE;
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

// Starts a splitter drag, or on a host without a grid opens the tab editor. The editor gets a copy
// of the lines, so a cancelled edit leaves m_tabLines alone, and LoadTabs can empty m_tabLines
// while it still reads the edited ones.
void CTableBaseWnd::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_grid && m_splitter.PtInRect(point)) {
        // With the mouse captured, the drag goes on and its button-up arrives here even when the
        // pointer leaves the window.
        SetCapture();
        m_dragging = true;
        m_lastMouse = point;
        return;
    }
    // A click on an empty host edits the tab definitions; a page shows the
    // edited tabs at once.
    const auto& editor = CPymCoolTab::GetTabDefinitionEditor();
    if (!m_grid && editor) {
        CStringArray lines;
        lines.Copy(m_tabLines);
        if (editor(lines, true, CString()) && m_context)
            ReloadPageTabs(lines);
        return;
    }
    CWnd::OnLButtonDown(flags, point);
}

// Moving left widens the bar. With a bar of 200 and a step from x 600 to 580 the width becomes
// 220. It stays between twice the strip height and the client width less 50; in a very narrow
// window, where these cross, the lower limit wins because it is applied last.
void CTableBaseWnd::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_dragging) {
        CWnd::OnMouseMove(flags, point);
        return;
    }
    CRect client;
    GetClientRect(&client);
    CRect ideal;
    m_strip.GetIdealRect(&ideal);
    const int least = 2 * ideal.Height();
    const int most = client.Width() - 50;
    m_hScrollWidth = std::max(least, std::min(most, m_hScrollWidth + (m_lastMouse.x - point.x)));
    // Steps are measured from the last position, so the anchor must move with each one or the
    // earlier distance would be added again.
    m_lastMouse = point;
    Relayout();
    // Paints at once, so the splitter follows the pointer instead of waiting for the message queue
    // to empty.
    UpdateWindow();
}

void CTableBaseWnd::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_dragging) {
        m_dragging = false;
        ::ReleaseCapture();
        return;
    }
    CWnd::OnLButtonUp(flags, point);
}

void CTableBaseWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (m_grid && ::IsWindow(m_grid->m_hWnd)) {
        // Puts the key message's lParam back together, repeat count in the low word and flags in
        // the high word: repeat 1 with flags 0x14D gives 0x014D0001.
        m_grid->SendMessage(WM_KEYDOWN, key, static_cast<LPARAM>((repeat & 0xFFFF) | ((flags & 0xFFFF) << 16)));
        return;
    }
    CWnd::OnKeyDown(key, repeat, flags);
}

// WM_DESTROY reaches a parent before its children are destroyed, so the grid and the web view can
// still be taken down in order here, and their objects go with them.
void CTableBaseWnd::OnDestroy()
{
    ClearTabs(TRUE);
    if (m_webView && ::IsWindow(m_webView->m_hWnd))
        m_webView->DestroyWindow();
    m_webView.reset();
    CWnd::OnDestroy();
}

// ---------------------------------------------------------------------------
// Tab notifications

LRESULT CTableBaseWnd::OnStripChange(WPARAM wParam, LPARAM lParam)
{
    OnTabChanged(wParam, reinterpret_cast<CoolTabNotify*>(lParam));
    return 0;
}

LRESULT CTableBaseWnd::OnStripRightUp(WPARAM wParam, LPARAM lParam)
{
    OnTabRightButton(wParam, reinterpret_cast<CoolTabNotify*>(lParam));
    return 0;
}

// Shows the report of the strip's current tab. The tab is taken from the strip's selection; wParam
// is used only for fixed items. Without a grid ShowReport makes one; with a grid the same one is
// given the tab's request, columns and rows, and then asks for data. A missing notify counts as a
// plain selection.
void CTableBaseWnd::OnTabChanged(WPARAM wParam, CoolTabNotify* notify)
{
    const int code = notify ? notify->code : kCoolTabSelect;
    // A fixed item whose text names the home page opens the main menu page;
    // other fixed items ran their menus already.
    if (code == kCoolTabFixedItem) {
        const auto* item = reinterpret_cast<const CoolTabItem*>(wParam);
        if (item && item->text.Find("主页") >= 0)
            OpenPageByTemplateId(kMainMenuTemplateId, TRUE);
        return;
    }
    // Hovers, double clicks and right clicks on fixed items change nothing.
    if (code == -6 || code == kCoolTabFixedItemRight || code == kCoolTabDoubleClick)
        return;
    // A tab's report is for a data page: the active page frame must be one.
    if (!IsDataPageFrame(GetActivePageFrame()))
        return;
    const int current = m_strip.GetCurSel();
    CoolTabItem* tab = m_strip.GetItemRecord(current);
    auto* record = tab ? reinterpret_cast<ReportTabRecord*>(tab->data) : nullptr;
    if (!record)
        return;
    // The record holds the name that counts; the item's text is brought back to it before it is
    // used as the settings name below.
    tab->text = record->GetName();
    if (tab->id == kWebTabId) {
        ShowWebView(record, TRUE);
        return;
    }
    // Leaving a web tab destroys the web view and shows the grid again before the new list is put
    // into it.
    if (m_webMode)
        ShowWebView(record, FALSE);
    // A block tab is named after its block, so the record's name tells which block's stocks to
    // load.
    if (record->request.IsBlock())
        record->request.SetBlockName(record->GetName());
    if (!m_grid) {
        ShowReport(&record->request, nullptr, 0);
        Relayout();
        return;
    }
    m_grid->SetFocus();
    // The order matters: the grid takes the tab's request and columns, then the tab's stocks, and
    // the data request comes last so that it asks for the new rows.
    SelectRecordGrid(*record, tab->text);
    FillTabRows(record->request);
    RequestData(-1, -1);
}

// For a block the file must exist; otherwise the grid keeps its present rows.
void CTableBaseWnd::FillTabRows(const ReportRequestParam& request)
{
    // The rows are the tab's own list: the grid still holds the list shown
    // before (a block's, after F6), whose pages the tab's request would
    // otherwise ask for.
    if (request.IsBlock()) {
        const CString path = GetBlockFilePath(request.GetBlockName());
        if (path.IsEmpty() || !PathFileExists(path))
            return;
    }
    m_grid->SetRecords(StocksOfReportRequest(request));
    m_grid->Invalidate(FALSE);
}

// Points the existing grid at the record without making a new one. The market list is normalised
// in the record itself, so FillTabRows, which runs next with the same request, works from the
// normalised list.
void CTableBaseWnd::SelectRecordGrid(ReportTabRecord& record, const CString& tabName)
{
    m_grid->SetRequestParam(record.request);
    NormalizeMarketList(record.request);
    m_grid->SetSettingsName(tabName);
    ShowTabColumns(tabName, record.GetText(), record.request);
    record.grid = m_grid.get();
}

void CTableBaseWnd::ShowTabColumns(const CString& tabName, const CString& recordText,
                                   const ReportRequestParam& request)
{
    // The set chosen for the tab, else the one the tab's line names, else
    // the board's default columns.
    m_grid->SetTabName(tabName);
    m_grid->SetColumnSetName(CString());
    CString stored;
    const bool chosen = m_grid->GetTabCaption(&stored) != FALSE;
    // The condition does the work: each ApplyColumnSet that succeeds ends the chain. If the chosen
    // set fails and the line's set applies, the default below is skipped.
    if (!(chosen && m_grid->ApplyColumnSet(stored)) && !(!recordText.IsEmpty() && m_grid->ApplyColumnSet(recordText)))
        m_grid->ApplyColumnSet("缺省");
    m_grid->LoadColumnCaptions(&request);
}

// A right click on a tab shows that tab's report. On the empty area, where both values are
// kCoolTabEmptyArea, nothing happens; when wParam equals the code there is no change to show.
void CTableBaseWnd::OnTabRightButton(WPARAM wParam, CoolTabNotify* notify)
{
    const int code = notify ? notify->code : kCoolTabEmptyArea;
    if (static_cast<int>(wParam) == kCoolTabEmptyArea && code == kCoolTabEmptyArea)
        return;
    // The strip made the tab current already; a change shows its report.
    if (static_cast<int>(wParam) != code)
        OnTabChanged(wParam, notify);
}

// ---------------------------------------------------------------------------
// Reports

void CTableBaseWnd::ForwardCommand(int id)
{
    if (!m_grid || !::IsWindow(m_grid->m_hWnd))
        return;
    if (id >= 27221 && id <= 27280) {
        for (const RankMenuItem& item : ReadRankMenuItems()) {
            if (item.commandA == id || item.commandB == id) {
                // An item has two commands for the same ranking; the second argument tells the
                // grid whether the B command was chosen.
                m_grid->RankByMenuItem(item.id, item.commandB == id);
                return;
            }
        }
        return;
    }
    m_grid->SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0);
}

void CTableBaseWnd::SetRequestSender(RequestSender sender) { CQKGridTable::SetRequestSender(std::move(sender)); }

// The two numbers are not used. The count goes up only when a grid is there to ask, but the main
// title is refreshed in either case.
void CTableBaseWnd::RequestData(int, int)
{
    if (m_grid && ::IsWindow(m_grid->m_hWnd)) {
        ++m_requests;
        m_grid->RequestData();
    }
    // The caption names what the page now shows.
    CPageFrameBase::RefreshMainTitle();
}

LRESULT CTableBaseWnd::OnCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    // An answer shorter than 20 bytes, or one that arrives without a live grid, is dropped before
    // its contents are touched.
    if (!event || !event->m_pData || event->m_nTotal < 20 || !m_grid || !::IsWindow(m_grid->m_hWnd))
        return 0;
    // The grid takes pushed quotes and money flow from anyone, and the
    // answers to its own current requests (keyed by its window handle).
    const auto owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_grid->m_hWnd));
    return m_grid->DispatchAnswer(event->m_pData, static_cast<size_t>(event->m_nTotal), owner);
}

// Shows a request under a fitting tab: finds its caption, selects or adds the tab, builds or
// reuses the grid, then sets names and layout. With a nonzero flag, an unstyled page first reloads
// its tab set when the market class differs from the grid's; block requests do not cause this. It
// does not ask for data itself.
void CTableBaseWnd::ShowReport(const ReportRequestParam* request, ReportTabRecord* record, int flag)
{
    if (!request)
        return;
    // A copy is needed: the request may lie inside a tab record, and LoadTabs below frees those
    // records.
    ReportRequestParam asked = *request;
    const uint16_t marketClass = asked.MarketClass();
    // Must be worked out before m_marketRecords gets its entry for this market class further down;
    // afterwards it would be false whenever a tab was found.
    const bool firstShow = !asked.IsBlock() && m_marketRecords.find(marketClass) == m_marketRecords.end();
    if (!PageHasStyle() && m_grid && flag && m_grid->GetRequestParam().MarketClass() != marketClass &&
        !asked.IsBlock()) {
        ReportRequestParam copy = asked;
        LoadTabs(&copy, 0, "", nullptr, nullptr);
    }
    CString name = GetTabCaption(asked);
    // Without a caption a report shown under a given tab keeps that tab's
    // name; else it takes the current tab's.
    const int recordTab = record ? m_strip.FindItemByData(reinterpret_cast<LPARAM>(record)) : -1;
    if (name.IsEmpty() && recordTab >= 0)
        name = m_strip.GetItemText(recordTab);
    if (name.IsEmpty())
        name = m_strip.GetCurSel() >= 0 ? m_strip.GetItemText(m_strip.GetCurSel()) : CString("自选板块");
    int index = -1;
    // A given record is looked up by pointer, otherwise the name decides; without a match the
    // spare tab takes the request.
    ReportTabRecord* shown = SelectOrAddTab(name, asked, &index, record);
    if (shown) {
        m_marketRecords[marketClass] = shown;
        const CoolTabItem* tab = m_strip.GetItemRecord(index);
        if (tab && tab->id == kWebTabId)
            ShowWebView(shown, TRUE);
        else if (m_webMode)
            ShowWebView(shown, FALSE);
        shown->grid = CreateGrid(asked, shown, name);
        shown->SetName(name);
        SetWindowText(name);
        OnRequestChanged(asked, 1);
    }
    // For kind 0x83 the tab keeps its own text.
    if (index >= 0 && asked.kind != 0x83)
        m_strip.SetItemText(index, name);
    // On a first show a leading web tab takes the place of an empty report.
    if (firstShow && m_strip.GetItemCount() > 0 && m_strip.GetItemRecord(0)->id == kWebTabId && !m_grid) {
        auto* web = reinterpret_cast<ReportTabRecord*>(m_strip.GetItemData(0));
        m_strip.SetCurSel(0);
        ShowWebView(web, TRUE);
    }
    Relayout();
}

// Keeps the present grid when its kind equals the request's; a change, say from 0x82 to 0x84,
// builds a new one. For a kind that has no report grid the result is null and the present grid
// stays. The pointer returned is still owned by m_grid.
CQKGridTable* CTableBaseWnd::CreateGrid(const ReportRequestParam& request, ReportTabRecord* record,
                                        const CString& name)
{
    if (!m_grid || m_grid->GetRequestParam().kind != request.kind) {
        if (!IsReportGridKind(request.kind))
            return nullptr;
        // The quote report of the report library when the program has it.
        if (!InstallGrid(NewGridOfClass("CGridTableReport")))
            InstallGrid(std::make_unique<CQKGridTable>());
        if (!m_grid)
            return nullptr;
    }
    PrepareGrid(request, record, name);
    return m_grid.get();
}

// Makes a grid by its run-time class name, without a link-time tie to the class. An object that is
// not a grid is deleted and null returned; deleting null does nothing.
std::unique_ptr<CQKGridTable> CTableBaseWnd::NewGridOfClass(const char* className)
{
    CObject* object = CRuntimeClass::CreateObject(className);
    auto* grid = dynamic_cast<CQKGridTable*>(object);
    if (!grid) {
        delete object;
        return nullptr;
    }
    return std::unique_ptr<CQKGridTable>(grid);
}

// Takes over the grid and makes it the host's only one. The old grid goes before the new window is
// created, so a failed creation leaves the host without a grid.
bool CTableBaseWnd::InstallGrid(std::unique_ptr<CQKGridTable> grid)
{
    if (!grid)
        return false;
    DestroyGrid();
    // m_grid owns the object, so the end of its window must not delete it as well.
    grid->m_deleteOnDestroy = 0;
    if (!grid->Create(CRect(0, 0, 0, 0), this, kReportHostGridId, kGridStyle))
        return false;
    m_grid = std::move(grid);
    // Called for its side effect: the bars now scroll the new grid instead of the one just
    // destroyed.
    GetSkinScrollBar(0, m_grid.get());
    GetSkinScrollBar(1, m_grid.get());
    m_grid->SetSkinScrollBars(&m_hScroll, &m_vScroll);
    return true;
}

void CTableBaseWnd::OnHScroll(UINT code, UINT position, CScrollBar* bar) { PassScroll(WM_HSCROLL, code, position, bar); }

void CTableBaseWnd::OnVScroll(UINT code, UINT position, CScrollBar* bar) { PassScroll(WM_VSCROLL, code, position, bar); }

// The bar's handle travels in lParam as with a real scroll bar control. MAKEWPARAM keeps 16 bits
// of the position. A message without a bar is not passed on.
void CTableBaseWnd::PassScroll(UINT message, UINT code, UINT position, CScrollBar* bar)
{
    // The skinned bars tell the host; the grid they scroll is told.
    if (m_grid && ::IsWindow(m_grid->m_hWnd) && bar)
        m_grid->SendMessage(message, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(bar->m_hWnd));
}

// The window is destroyed before the object. A failure is only logged, and the object is released
// all the same.
void CTableBaseWnd::DestroyGrid()
{
    if (!m_grid)
        return;
    if (::IsWindow(m_grid->m_hWnd) && !m_grid->DestroyWindow())
        WriteErrorLog(MODULE_PROGRAM, "TableBaseWnd", __LINE__, "删除表格错误");
    m_grid.reset();
}

// Gives the grid its request, settings name and columns. The record takes the request too, so a
// later click on its tab shows the same list.
void CTableBaseWnd::PrepareGrid(const ReportRequestParam& request, ReportTabRecord* record, const CString& name)
{
    m_grid->SetRequestParam(request);
    m_grid->SetSettingsName(name);
    ShowTabColumns(name, record ? record->GetText() : CString(), request);
    if (record)
        record->request = request;
    if (m_webMode)
        m_grid->ShowWindow(SW_HIDE);
}

// Switches between web view and grid. Turning on calls the factory only while there is no view,
// with the record's extra text; turning off destroys the view, so the next web tab gets a new one
// with its own text. Web mode is set even when no view could be made.
void CTableBaseWnd::ShowWebView(ReportTabRecord* record, BOOL on)
{
    if (on) {
        if (!m_webView && WebFactory()) {
            CWnd* view = WebFactory()(this, kReportHostWebViewId, record ? record->extra : CString());
            m_webView.reset(view);
        }
        m_webMode = 1;
        if (m_webView && ::IsWindow(m_webView->m_hWnd)) {
            m_webView->ShowWindow(SW_SHOW);
            m_webView->EnableWindow(TRUE);
        }
        m_vScroll.ShowWindow(SW_HIDE);
        m_vScroll.EnableWindow(FALSE);
        if (m_grid && ::IsWindow(m_grid->m_hWnd)) {
            m_grid->ShowWindow(SW_HIDE);
            m_grid->EnableWindow(FALSE);
        }
    } else {
        if (m_webView && ::IsWindow(m_webView->m_hWnd))
            m_webView->DestroyWindow();
        m_webView.reset();
        m_webMode = 0;
        m_vScroll.ShowWindow(SW_SHOW);
        m_vScroll.EnableWindow(TRUE);
        if (m_grid && ::IsWindow(m_grid->m_hWnd)) {
            m_grid->ShowWindow(SW_SHOW);
            m_grid->EnableWindow(TRUE);
        }
    }
    // The vertical bar was shown or hidden, and Layout reads that to find the grid's width.
    Relayout();
}

// ---------------------------------------------------------------------------
// Tab definitions

ReportTabRecord* CTableBaseWnd::AddReportTab(const CString& name, const CString& value, ReportTabRecord* parent)
{
    ReportTabLine line;
    if (!ParseReportTabValue(value, &line))
        return nullptr;
    auto record = std::make_unique<ReportTabRecord>();
    record->owner = this;
    record->SetName(name);
    record->request.kind = line.kind;
    record->request.flags = line.flags;
    if (line.hasList)
        std::copy(std::begin(line.marketList), std::end(line.marketList), record->request.marketList);
    else
        record->request.stock.m_wMarket = line.marketType;
    // May replace the record's name, which is why the duplicate test and the strip below use the
    // record's name rather than the argument.
    if (name.Find("市场名") >= 0 && !TakeSubMarketName(*record))
        return nullptr;
    if (line.fieldCount >= 4)
        record->SetText(line.text);
    // A child gets no strip item and returns before the type is looked at, so a group inside a
    // group is not expanded. The parent owns it, and ShowChildrenMenu offers it.
    if (parent) {
        parent->children.push_back(std::move(record));
        return parent->children.back().get();
    }
    int id = 0;
    bool fixed = false;
    if (line.fieldCount == 5) {
        id = static_cast<int>(line.type);
        fixed = true;
    } else if (line.fieldCount >= 6) {
        id = static_cast<int>(line.type);
        switch (line.type) {
        case kTabGroup: {
            CStringArray keys;
            CString file;
            ReadReportTabKeys(line.extra, keys, &file);
            for (int i = 0; i < keys.GetSize(); ++i) {
                CString child;
                // Calls itself with this record as the parent, which takes the short path above;
                // the result is not needed, as the parent keeps the child.
                if (CPublicData::ReadSetting(line.extra, keys[i], &child, file) && !child.IsEmpty())
                    AddReportTab(keys[i], child, record.get());
            }
            break;
        }
        case kTabBlockCategory:
        case kTabWeb:
            record->extra = line.extra;
            break;
        case kTabCommandItem:
            // A command item belongs to the strip alone, so the record made above is dropped and
            // null returned.
            if (line.fieldCount > 6)
                m_strip.AddCommandItem(0, line.extra, line.command);
            return nullptr;
        default:
            fixed = true;
            break;
        }
    }
    // Fixed items may share a name; an ordinary tab whose name is already used is refused.
    if (fixed) {
        record->flags |= kRecordFixedItem;
    } else if (TabNameExists(record->GetName())) {
        return nullptr;
    }
    // The strip keeps this raw pointer. It stays valid when m_records grows, since the vector
    // moves the unique_ptrs and not the records.
    ReportTabRecord* added = record.get();
    m_records.push_back(std::move(record));
    if (fixed)
        m_strip.InsertFixedItem(id, added->GetName(), reinterpret_cast<LPARAM>(added));
    else
        m_strip.InsertItem(TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM, m_strip.GetItemCount(), added->GetName(), id,
                           reinterpret_cast<LPARAM>(added));
    return added;
}

// Compares without regard to case and skips fixed items, so a tab may have the same name as a
// fixed item.
BOOL CTableBaseWnd::TabNameExists(const CString& name) const
{
    return std::any_of(m_records.begin(), m_records.end(), [&name](const auto& record) {
        return !record->IsFixedItem() && record->GetName().CompareNoCase(name) == 0;
    });
}

// Replaces the strip's tabs. Saved lines are used when they come with a context, otherwise a
// settings section. Mode 0 only loads, a nonzero mode on a section may correct the request's
// market, and mode 2 on saved lines also shows the selected tab and asks for data. The saved array
// must not be m_tabLines itself, which ClearTabs empties before the lines are read.
BOOL CTableBaseWnd::LoadTabs(ReportRequestParam* request, int mode, const CString& section, const CStringArray* saved,
                             ReportTabPageContext* context)
{
    // A refused kind returns before anything is cleared, so the present tabs stay.
    if (request && request->kind != 0x82 && request->kind != 0x110)
        return FALSE;
    ClearTabs(FALSE);
    // The market shortcuts of the host stay in front of the lines' items.
    m_strip.BuildMarketTabs(m_tabSetFlags);
    if (saved && context) {
        for (int i = 0; i < saved->GetSize(); ++i) {
            const CString& line = saved->GetAt(i);
            // Split at the first '=', so the value may contain more of them. A line without one
            // makes no tab but stays in m_tabLines.
            const int equals = line.Find('=');
            if (equals >= 0)
                AddReportTab(line.Left(equals), line.Mid(equals + 1), nullptr);
        }
        m_tabLines.Copy(*saved);
        if (m_records.empty())
            return FALSE;
        ReportTabRecord* record = nullptr;
        if (context->selected >= 0 && context->selected < m_strip.GetItemCount()) {
            m_strip.SetCurSel(context->selected);
            record = reinterpret_cast<ReportTabRecord*>(m_strip.GetItemData(context->selected));
        }
        if (!record) {
            // The first tab stands for a selection that is not there.
            record = reinterpret_cast<ReportTabRecord*>(m_strip.GetItemData(0));
            if (record)
                m_strip.SetCurSel(0);
        }
        ReportRequestParam shown = request ? *request : ReportRequestParam{};
        if (record) {
            // The selected tab's own request replaces the caller's and is written back, so the
            // caller learns what the page shows.
            shown = record->request;
            if (shown.IsBlock())
                shown.SetBlockName(record->GetName());
            if (request)
                *request = shown;
        }
        if (mode == 2) {
            ShowReport(&shown, nullptr, 0);
            RequestData(-1, -1);
        }
        Relayout();  // the strip's height follows its items
        return TRUE;
    }
    CString name = section;
    // A section named by the caller is stored in the page's context and wins on later loads;
    // without one the stored section is used, then the one for the request's market.
    if (!name.IsEmpty()) {
        if (m_context)
            m_context->fixedCategory = name;
    } else if (m_context && !m_context->fixedCategory.IsEmpty()) {
        name = m_context->fixedCategory;
    } else {
        name = ReportTabSection(request ? request->stock.m_wMarket : MARKET_CLASS_SECURITIES);
    }
    CStringArray keys;
    CString file;
    ReadReportTabKeys(name, keys, &file);
    ReportTabRecord* firstTab = nullptr;
    for (int i = 0; i < keys.GetSize(); ++i) {
        CString value;
        if (!CPublicData::ReadSetting(name, keys[i], &value, file) || value.IsEmpty())
            continue;
        ReportTabRecord* record = AddReportTab(keys[i], value, nullptr);
        if (record && !firstTab && !record->IsFixedItem())
            firstTab = record;
        // The line is kept even when no record came of it, as with a command item, so that it is
        // there when the page saves its lines.
        m_tabLines.Add(keys[i] + "=" + value);
    }
    if (mode != 0 && request && !m_records.empty()) {
        const ReportTabRecord* record = firstTab ? firstTab : m_records.front().get();
        // Compares markets without the low four bits: 0x1101 and 0x1102 count as the same, while
        // 0x1101 and 0x1200 differ and the request becomes that of the first ordinary tab. A
        // request that names a block is left as it is.
        if (((record->request.stock.m_wMarket ^ request->stock.m_wMarket) & 0xFFF0) != 0 &&
            request->blockName[0] == '\0')
            *request = record->request;
    }
    Relayout();
    return TRUE;
}

// Stores selection and lines in the page's context, adding a line for the current tab if it has
// none. Only the last lines, as many as there are tabs, are searched: with 10 lines and 8 tabs
// those from index 2. With fewer lines than tabs, as after adding a spare tab, the search is
// skipped and the line is added.
void CTableBaseWnd::SaveTabsToPage(int flag)
{
    if (flag || !m_context)
        return;
    m_context->selected = static_cast<int16_t>(m_strip.GetCurSel());
    if (const ReportTabRecord* record = GetCurrentRecord()) {
        const int start = m_tabLines.GetSize() - m_strip.GetItemCount();
        bool found = false;
        for (int i = std::max(0, start); start >= 0 && i < m_tabLines.GetSize(); ++i)
            found = found || m_tabLines[i].Find(record->GetName()) == 0;
        if (!found)
            m_tabLines.Add(FormatReportTabLine(*record));
    }
    m_context->tabLines.Copy(m_tabLines);
}

// Selects the tab for a report and gives its record the request. A given record is found by
// pointer, otherwise a tab by its trimmed text without regard to case. If neither is found, the
// single spare tab is used and inserted when it is not on the strip. An empty name gives null and
// index -1.
ReportTabRecord* CTableBaseWnd::SelectOrAddTab(const CString& name, const ReportRequestParam& request, int* index,
                                               ReportTabRecord* record)
{
    if (index)
        *index = -1;
    if (name.IsEmpty())
        return nullptr;
    int match = -1;
    if (record) {
        match = m_strip.FindItemByData(reinterpret_cast<LPARAM>(record));
    } else {
        for (int i = 0; i < m_strip.GetItemCount() && match < 0; ++i) {
            CString text = m_strip.GetItemText(i);
            if (text.Trim().CompareNoCase(name) == 0)
                match = i;
        }
    }
    if (match >= 0) {
        auto* found = reinterpret_cast<ReportTabRecord*>(m_strip.GetItemData(match));
        if (found) {
            m_strip.SetCurSel(match);
            found->request = request;
            if (index)
                *index = match;
            return found;
        }
    }
    m_strip.SetCurSel(-1);
    m_spare.request = request;
    m_spare.SetName(name);
    int spare = m_strip.FindItemByData(reinterpret_cast<LPARAM>(&m_spare));
    if (spare < 0)
        spare = m_strip.InsertItem(TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM, m_strip.GetItemCount(), name, kSpareTabId,
                                   reinterpret_cast<LPARAM>(&m_spare));
    m_strip.SetCurSel(spare);
    if (index)
        *index = spare;
    // The spare belongs to the host, so it outlives ClearTabs, though its strip item does not.
    return &m_spare;
}

// Selects the first tab whose record fits and stores the request in it. Kind 0x99 compares the low
// four flag bits, so 0x12 fits 0x32; kind 0x83 compares the market; others need the same kind and
// block class, and for class 0x100 the same market too.
ReportTabRecord* CTableBaseWnd::FindTabForRequest(const ReportRequestParam& request, int* index, const CString& name)
{
    if (index)
        *index = -1;
    for (int i = 0; i < m_strip.GetItemCount(); ++i) {
        auto* record = reinterpret_cast<ReportTabRecord*>(m_strip.GetItemData(i));
        if (!record)
            continue;
        const ReportRequestParam& own = record->request;
        bool match = false;
        if (own.kind == 0x99)
            match = (own.flags & 0xF) == (request.flags & 0xF);
        else if (own.kind == 0x83)
            match = own.stock.m_wMarket == request.stock.m_wMarket;
        else if (own.kind == request.kind && own.BlockClass() == request.BlockClass())
            match = own.BlockClass() == 0x100 ? own.stock.m_wMarket == request.stock.m_wMarket : own.IsBlock();
        if (match) {
            if (index)
                *index = i;
            m_strip.SetCurSel(i);
            record->request = request;
            return record;
        }
    }
    // Without a match, kind 0x83 falls back on the first record. Other kinds get a new record that
    // has no strip item; index stays -1, and m_records owns it until the next ClearTabs.
    if (request.kind == 0x83)
        return m_records.empty() ? nullptr : m_records.front().get();
    auto record = std::make_unique<ReportTabRecord>();
    record->owner = this;
    record->request = request;
    record->SetName(name);
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

// Index -1 stands for the current tab; a null request or an index outside the strip changes
// nothing.
void CTableBaseWnd::SetTabText(const ReportRequestParam* request, int index)
{
    if (index == -1)
        index = m_strip.GetCurSel();
    if (request && index >= 0 && index < m_strip.GetItemCount()) {
        ReportRequestParam copy = *request;
        m_strip.SetItemText(index, GetTabCaption(copy));
    }
}

// Names a request by its block class: the sub-market's name, the block's name or a fixed title. An
// empty result means there is no name of its own, and ShowReport then falls back on a tab's text.
CString CTableBaseWnd::GetTabCaption(ReportRequestParam& request)
{
    switch (request.BlockClass()) {
    case 0x100: {
        const CMarketData* market = GetMarketInfo(static_cast<uint16_t>(request.stock.m_wMarket & 0xFFF0));
        const int sub = GetMarketSubType(request.stock.m_wMarket);
        if (market && sub < market->m_nSubMarkets && sub < MAX_SUB_MARKETS)
            return market->m_subMarkets[sub].GetName().c_str();
        return CString();
    }
    case 0x200:
    case 0x300: return request.GetBlockName();
    case 0x700: return "条件选股";
    case 0xA00: return "股本权息";
    case 0xB00: return "财务数据";
    case 0xC00: return "财务指标";
    case 0xD00: return "基金周报";
    default: return CString();
    }
}

// Drops records, strip items and lines; the grid stays unless withGrid is set, so a tab reload
// need not rebuild it. Pointers to records from before this call are no longer valid.
void CTableBaseWnd::ClearTabs(BOOL withGrid)
{
    // The market map points at records that go now; only the spare stays.
    std::erase_if(m_marketRecords, [this](const auto& entry) { return entry.second != &m_spare; });
    m_records.clear();
    if (::IsWindow(m_strip.m_hWnd) || m_strip.GetItemCount() > 0) {
        m_strip.DeleteAllItems();
        m_strip.DeleteFixedItems();
    }
    if (withGrid)
        DestroyGrid();
    m_tabLines.RemoveAll();
}

// Lets the user pick one of a group's children and shows it under the group's tab. Returns the
// choice counted from 1, or 0 when nothing was picked.
int CTableBaseWnd::ShowChildrenMenu(ReportTabRecord& record, CPoint point)
{
    if (record.children.empty())
        return 0;
    CMenu menu;
    menu.CreatePopupMenu();
    // Ids start at 1 because TrackPopupMenu returns 0 for a cancelled menu: the third child has id
    // 3 and is children[2].
    for (size_t i = 0; i < record.children.size(); ++i)
        menu.AppendMenu(MF_STRING, i + 1, record.children[i]->GetName());
    const int choice = static_cast<int>(
        menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, point.x, point.y, this));
    menu.DestroyMenu();
    if (choice <= 0 || choice > static_cast<int>(record.children.size()))
        return 0;
    ReportTabRecord& child = *record.children[static_cast<size_t>(choice - 1)];
    if (child.request.IsBlock())
        child.request.SetBlockName(child.GetName());
    // Flag 0 keeps ShowReport from reloading the tabs, which would free the group's record while
    // it is in use.
    ShowReport(&child.request, &record, 0);
    return choice;
}

// ---------------------------------------------------------------------------
// Tab-set commands

int CTableBaseWnd::AddBlockTabLine(const CString& blockName)
{
    if (!PageHasStyle() || blockName.IsEmpty())
        return -1;
    CString line = blockName + "=82;" + (blockName.CompareNoCase("自选板块") == 0 ? "300;" : "200;") + "1101;" + blockName;
    CStringArray lines;
    lines.Copy(m_tabLines);
    bool present = false;
    for (int i = 0; i < lines.GetSize() && !present; ++i) {
        const int equals = lines[i].Find('=');
        // Only the part before '=' is compared; a line without one is compared whole.
        present = (equals < 0 ? lines[i] : lines[i].Left(equals)).CompareNoCase(blockName) == 0;
    }
    if (!present)
        lines.Add(line);
    // The lines are loaded once to learn which tab is the block's own (a
    // line may make a fixed item or repeat a name), then shown with it.
    ReportRequestParam request;
    request.kind = 0x82;
    m_context->selected = -1;
    LoadTabs(&request, 0, "", &lines, m_context);
    m_context->selected = static_cast<int16_t>(m_strip.FindItem(blockName));
    LoadTabs(&request, 2, "", &lines, m_context);
    return m_context->selected;
}

// Loads the section for a caption, keeping the current tab's request where it can. The request is
// copied, as loading frees the record it came from.
BOOL CTableBaseWnd::LoadSectionByCaption(const CString& caption)
{
    ReportRequestParam request;
    request.kind = 0x82;
    if (const ReportTabRecord* current = GetCurrentRecord())
        request = current->request;
    // LoadTabs refuses other kinds, so a current tab of another kind would keep the section from
    // loading.
    if (request.kind != 0x82 && request.kind != 0x110)
        request.kind = 0x82;
    return LoadTabs(&request, 1, ReportTabCaptionSection(caption), nullptr, nullptr);
}

// Moves the selection only; it neither shows a report nor asks for data. An empty or unknown name
// leaves no tab selected.
void CTableBaseWnd::MarkShownTab(const CString& name)
{
    int shown = -1;
    for (int i = 0; i < m_strip.GetItemCount() && shown < 0 && !name.IsEmpty(); ++i) {
        const auto* record = reinterpret_cast<const ReportTabRecord*>(m_strip.GetItemData(i));
        if (record && record->GetName().CompareNoCase(name) == 0)
            shown = i;
    }
    m_strip.SetCurSel(shown);
}

// Loads the given lines as the page's tabs and shows the selected one. Without a page context it
// returns FALSE and changes nothing.
BOOL CTableBaseWnd::ReloadPageTabs(const CStringArray& lines)
{
    if (!m_context)
        return FALSE;
    ReportRequestParam request;
    request.kind = 0x82;
    const BOOL loaded = LoadTabs(&request, 2, "", &lines, m_context);
    Relayout();
    return loaded;
}

// The market is looked for in the current tab's request, then the grid's, then at the head of the
// tab's market list, which serves tabs that give a list instead of a single market. The securities
// class is the last resort.
CString CTableBaseWnd::GetCurrentSection()
{
    if (m_context && !m_context->fixedCategory.IsEmpty())
        return m_context->fixedCategory;
    const ReportTabRecord* record = GetCurrentRecord();
    uint16_t market = record ? record->request.stock.m_wMarket : 0;
    if (!market && m_grid)
        market = m_grid->GetRequestParam().stock.m_wMarket;
    if (!market && record)
        market = record->request.marketList[0];
    return ReportTabSection(market ? market : MARKET_CLASS_SECURITIES);
}

namespace {

// A request in a page file has the page records' layout, its block name as
// the record's name.
PageStockRecord ToPageRecord(const ReportRequestParam& request)
{
    PageStockRecord record;
    record.m_nPageKind = request.kind;
    record.m_nParam = static_cast<int32_t>(request.flags);
    record.m_code = request.stock;
    record.SetName(request.GetBlockName());
    for (int i = 0; i < 12; ++i)
        record.m_values[i] = static_cast<int16_t>(request.marketList[i]);
    return record;
}

ReportRequestParam FromPageRecord(const PageStockRecord& record)
{
    ReportRequestParam request;
    request.kind = record.m_nPageKind;
    request.flags = static_cast<uint32_t>(record.m_nParam);
    request.stock = record.m_code;
    request.SetBlockName(record.GetName());
    for (int i = 0; i < 12; ++i)
        request.marketList[i] = static_cast<uint16_t>(record.m_values[i]);
    return request;
}

}  // namespace

// Stores the tab count, then text and request for each tab. Loading restores texts by position,
// but a request goes only to the live grid, and only from the tab whose record is tied to it.
void CTableBaseWnd::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_strip.GetItemCount();
        for (int i = 0; i < m_strip.GetItemCount(); ++i) {
            ar << m_strip.GetItemText(i);
            const auto* record = reinterpret_cast<const ReportTabRecord*>(m_strip.GetItemData(i));
            // A tab without a record still writes an empty request, since the reader expects a
            // text and a record for each tab.
            PageStockRecord stored = ToPageRecord(record ? record->request : ReportRequestParam{});
            stored.Serialize(ar);
        }
        return;
    }
    try {
        int count = 0;
        ar >> count;
        for (int i = 0; i < count; ++i) {
            CString text;
            ar >> text;
            PageStockRecord stored;
            stored.Serialize(ar);
            // Tested after reading, so the archive moves past the surplus tabs to whatever
            // follows.
            if (i >= m_strip.GetItemCount())
                continue;  // more stored tabs than the page has now
            m_strip.SetItemText(i, text);
            auto* record = reinterpret_cast<ReportTabRecord*>(m_strip.GetItemData(i));
            if (record && record->grid && record->grid == m_grid.get())
                m_grid->SetRequestParam(FromPageRecord(stored));
        }
    } catch (CException&) {
        // A damaged page keeps the tabs as they are.
    }
}

// Page files below format 4 have no grid part, so nothing is read or written for them. From 4 on,
// a byte tells whether the grid's names follow.
void CTableBaseWnd::SerializeGrid(CArchive& ar)
{
    if (GetPageRecordFormat() < 4)
        return;
    if (ar.IsStoring()) {
        ar << static_cast<BYTE>(m_grid ? 1 : 0);
        if (m_grid)
            m_grid->SerializeTabNames(ar);
        return;
    }
    BYTE present = 0;
    ar >> present;
    if (!present)
        return;
    if (m_grid) {
        m_grid->SerializeTabNames(ar);
    } else {
        // Both strings must be read even without a grid, or the next reader would start in the
        // middle of this part.
        CString setName;  // read past the names a grid would take
        CString tabName;
        ar >> setName >> tabName;
    }
}

void CTableBaseWnd::RefreshView(int, int)
{
    if (!m_grid || !::IsWindow(m_grid->m_hWnd))
        return;
    // A changed tab font reaches the strip here.
    if (::IsWindow(m_strip.m_hWnd))
        m_strip.ApplyFont();
    // Another font can change the strip's height, so the grid's place must be worked out again
    // before it is redrawn.
    Relayout();
    m_grid->InvalidateGrid();
}

// The grid's title comes first, then the window text set by ShowReport. The last resort is a
// single space, so the result is not empty.
CString CTableBaseWnd::GetTitle()
{
    if (m_grid) {
        const CString title = m_grid->GetTitle();
        if (!title.IsEmpty())
            return title;
    }
    CString text;
    if (::IsWindow(m_hWnd))
        GetWindowText(text);
    return text.IsEmpty() ? CString(" ") : text;
}

// Returns 0 without a live grid, otherwise the grid's own result; the last argument is not used.
int CTableBaseWnd::SaveGridToFile(const char* path, int format, int)
{
    if (!m_grid || !::IsWindow(m_grid->m_hWnd))
        return 0;
    return m_grid->SaveGridList(path, format);
}

// The three print steps hand the job to the grid. Each returns 0 when there is no live grid, so
// the caller can tell that nothing was printed.
int CTableBaseWnd::BeginPrinting(CDC* dc, CPrintInfo* info)
{
    if (!m_grid || !::IsWindow(m_grid->m_hWnd))
        return 0;
    m_grid->OnBeginPrinting(dc, info);
    return 1;
}

int CTableBaseWnd::PrintPage(CDC* dc, CPrintInfo* info)
{
    if (!m_grid || !::IsWindow(m_grid->m_hWnd))
        return 0;
    m_grid->OnPrint(dc, info);
    return 1;
}

int CTableBaseWnd::EndPrinting(CDC* dc, CPrintInfo* info)
{
    if (!m_grid || !::IsWindow(m_grid->m_hWnd))
        return 0;
    m_grid->OnEndPrinting(dc, info);
    return 1;
}

int CTableBaseWnd::ExportText()
{
    if (!m_grid || !::IsWindow(m_grid->m_hWnd))
        return 0;
    return m_grid->ExportToText();
}

// Makes the view the active one of the page frame around this host. Without a view the host's
// parent is tried. The frame is the nearest page frame up the parent chain, however many windows
// lie between; if view or frame is not found the result is FALSE.
BOOL CTableBaseWnd::ActivateInFrame(CView* view, BOOL notify)
{
    if (!view)
        view = dynamic_cast<CView*>(GetParent());
    CPageFrameBase* frame = nullptr;
    for (CWnd* w = GetParent(); w && !frame; w = w->GetParent())
        frame = dynamic_cast<CPageFrameBase*>(w);
    if (!view || !frame || !::IsWindow(view->m_hWnd))
        return FALSE;
    frame->SetActiveView(view, notify);
    return TRUE;
}
