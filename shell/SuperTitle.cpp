/*
 * Runs the title strip of a chart cell and the plain title strip of a page, both as child dialogs.
 * A cell strip either floats, shown and hidden by a thread mouse hook that finds it through the
 * owner map, or stands docked where the split view's hooks place it. Its tool bar must be loaded
 * before it is placed, because the placing measures the buttons. Clicks on the strip turn into
 * cell commands, popup menus or commands for the active page, and keys are passed on to the chart.
 * UpdateMenuCmdUI prepares a menu's items before it is shown.
 */
#include "shell/SuperTitle.h"

#include "shell/CaptionBand.h"

#include "pages/ReportTabMenus.h"

#include <algorithm>

#include "pages/AnalysisUnitTable.h"
#include "pages/QKSplitViewBase.h"
#include "pages/QKSplitterWnd.h"
#include "views/ViewDetail.h"
#include "views/ViewReport.h"

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "platform/controls/Menu.h"
#include "platform/frame/FrameWnd.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinApp.h"
#include "draw/base/QKView.h"
#include "platform/frame/View.h"
#include "controls/QKDataTip.h"
#include "pages/ReportTabMenus.h"
#include "shell/ActivePageView.h"
#include "shell/MainFrame.h"

IMPLEMENT_DYNAMIC(CSuperTitle, CPymBaseDialog)

BEGIN_MESSAGE_MAP(CSuperTitle, CPymBaseDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_DESTROY()
    ON_COMMAND_RANGE(1200, 1210, OnMenuButton)
END_MESSAGE_MAP()

namespace {

constexpr UINT kMenuButton = 1201;
constexpr UINT kChartButton = 1202;
constexpr UINT kWindowButton = 1203;
constexpr UINT kWindowMenu = 26012;
constexpr UINT kStripMenuFlags = 0x801;
constexpr UINT kTipIds[] = {10221, 10225, 10223};

// Strip commands that show a menu of one item, the item's id and text.
struct OneItemMenu {
    UINT command;
    UINT item;
    const char* text;
};
constexpr OneItemMenu kOneItemMenus[] = {
    {33138, 29036, "设置常用指标..."},
    {33146, 30093, "设置..."},
    {33154, 30258, "无"},
};
// Strip commands that show a menu resource.
constexpr std::pair<UINT, UINT> kResourceMenus[] = {{33139, 24703}, {33140, 24702}, {33145, 26033}, {33147, 24701}};
// The strip command that shows the report host's rankings.
constexpr UINT kRankMenuCommand = 33155;
constexpr int kEdgeBand = 4;
constexpr int kGlyphBand = 18;
constexpr int kGlyphWidth = 16;

// Owner view -> its auto-hide strip.
std::map<HWND, CSuperTitle*>& Strips()
{
    static std::map<HWND, CSuperTitle*> strips;
    return strips;
}
// The strip that last had its tool bar chosen or was shown by the pointer. LoadStripToolBar hides
// it when another strip takes over, and the destructor clears it so that it cannot dangle.
CSuperTitle* g_lastStrip = nullptr;
HHOOK g_mouseHook = nullptr;

// Watches the thread's mouse messages without consuming them: each one goes on to the next hook,
// and a negative code is passed on unexamined.
LRESULT CALLBACK StripMouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code >= 0 && lParam) {
        const auto* mouse = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
        CSuperTitle::OnPointer(mouse->hwnd, mouse->pt);
    }
    return ::CallNextHookEx(g_mouseHook, code, wParam, lParam);
}

// A cell whose 显示标题栏 holds its strip shown keeps it when the pointer goes.
bool HeldShown(HWND owner)
{
    // An owner that is no split view cell gives null here and so counts as not held.
    const auto* cell = DYNAMIC_DOWNCAST(CQKSplitViewBase, CWnd::FromHandlePermanent(owner));
    return cell && (cell->m_dwViewStyle & kCellTitleShown) != 0;
}

bool AutoHideOptionOn()
{
    CPublicData* data = GetPublicData();
    return data && data->TestOption(OPTION_AUTOHIDE_CHART_TITLES);
}

}  // namespace

// Creates the window at once, so a caller must check m_hWnd to learn whether that worked. Only a
// strip that hides by itself enters the owner map. A cell strip made while the option is off is
// therefore unknown to FromOwner and ignored by the mouse hook.
CSuperTitle::CSuperTitle(CWnd* owner, UINT templateId, WORD flags) : m_owner(owner), m_flags(flags)
{
    // The option is read once, at creation; changing it later does not alter this strip's mode.
    m_autoHide = (flags & SUPER_TITLE_AUTOHIDE) && AutoHideOptionOn();
    if (m_autoHide) {
        if (!Create(IDD_SUPER_TITLE_AUTOHIDE, owner))
            return;
        if (owner && owner->m_hWnd)
            Strips()[owner->m_hWnd] = this;
        // One hook serves all strips of the thread, so only the first one installs it.
        if (!g_mouseHook)
            g_mouseHook = ::SetWindowsHookExA(WH_MOUSE, StripMouseHook, nullptr, ::GetCurrentThreadId());
        return;
    }
    if (!Create(templateId, owner))
        return;
    // A cell strip is not shown here: it waits for DockStrip or PlaceStrip.
    if (!(flags & SUPER_TITLE_AUTOHIDE))
        AnimatedShowWindow(SW_SHOW);
}

CSuperTitle::~CSuperTitle()
{
    if (g_lastStrip == this)
        g_lastStrip = nullptr;
    // Searched by strip and not by owner handle, because the owner's window may already be gone by
    // now.
    for (auto it = Strips().begin(); it != Strips().end();)
        it = it->second == this ? Strips().erase(it) : std::next(it);
    if (m_hWnd)
        DestroyWindow();
}

BOOL CSuperTitle::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // Tests the flag and not m_autoHide, so a docked cell strip gets the same buttons and tool bar
    // as a floating one.
    if (m_flags & SUPER_TITLE_AUTOHIDE) {
        for (auto [id, text] : {std::pair{kMenuButton, "菜单"}, std::pair{kChartButton, "图表"},
                                std::pair{kWindowButton, "窗口"}}) {
            if (m_buttons.count(id))
                continue;
            auto button = std::make_unique<CButton>();
            if (button->Create(text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 40, 20), this, id))
                m_buttons[id] = std::move(button);
        }
        // The cell's tool bar waits hidden until a resource is loaded into it.
        if (!m_toolBar.m_hWnd)
            m_toolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), IDC_SUPER_TITLE_TOOLBAR);
    } else {
        m_tipIds.assign(std::begin(kTipIds), std::end(kTipIds));
        // Twice the height of a line of the dialog's text.
        CClientDC dc(this);
        // The text must be measured in the dialog's own font, which the fresh context does not
        // have selected. A line of 14 pixels gives a strip 28 high.
        CFont* old = dc.SelectObject(GetFont());
        const int line = dc.GetTextExtent("A").cy;
        dc.SelectObject(old);
        CRect window;
        GetWindowRect(&window);
        SetWindowPos(nullptr, 0, 0, window.Width(), line * 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

void CSuperTitle::OnDestroy()
{
    if (m_owner && m_owner->m_hWnd) {
        auto found = Strips().find(m_owner->m_hWnd);
        // The owner may have been given another strip since, and that strip's entry must stay.
        if (found != Strips().end() && found->second == this)
            Strips().erase(found);
    }
    CPymBaseDialog::OnDestroy();
}

CSuperTitle* CSuperTitle::FromOwner(CWnd* owner)
{
    if (!owner)
        return nullptr;
    const auto found = Strips().find(owner->m_hWnd);
    return found == Strips().end() ? nullptr : found->second;
}

CButton* CSuperTitle::Button(UINT id)
{
    const auto found = m_buttons.find(id);
    return found == m_buttons.end() ? nullptr : found->second.get();
}

// With a stock, name "ABC", code "600000  " and text "Day" give "ABC[600000]-Day"; the trailing
// blanks would otherwise stand inside the brackets. A null text counts as empty.
void CSuperTitle::SetTitle(const char* text, const CStockInfo* stock)
{
    if (stock) {
        CString code = stock->GetCode();
        code.TrimRight();
        m_title.Format("%s[%s]-%s", stock->GetName().GetString(), code.GetString(), text ? text : "");
    } else {
        m_title = text ? text : "";
    }
    if (m_hWnd)
        Invalidate(FALSE);
}

// A floating strip reports only its top SUPER_TITLE_HEIGHT rows and leaves size alone. Otherwise
// the height is added to size->cy, so the caller must have set that before.
void CSuperTitle::GetTitleRect(CRect* rect, CSize* size) const
{
    if (!rect)
        return;
    GetClientRect(rect);
    if (m_autoHide) {
        rect->bottom = rect->top + SUPER_TITLE_HEIGHT;
        return;
    }
    if (size)
        size->cy += rect->Height();
}

// Floats the strip at the right end of the anchor, given in the owner's client coordinates.
// Without an anchor it only hides the strip, and only if the pointer has left it.
void CSuperTitle::PlaceStrip(const CRect* anchor, BOOL show)
{
    if (!m_hWnd)
        return;
    if (!anchor) {
        CPoint pointer;
        ::GetCursorPos(&pointer);
        CRect window;
        GetWindowRect(&window);
        if (!window.PtInRect(pointer))
            ShowWindow(SW_HIDE);
        return;
    }
    // A strip made docked floats the same way once the titles hide by
    // themselves, but only while its cell holds it shown.
    if (!m_autoHide && !show) {
        ShowWindow(SW_HIDE);
        return;
    }
    const int toolWidth = ToolBarWidth();
    // 167 is the room PlaceChildren uses at the right: 35 for the end plus three button steps of
    // 44. With an anchor from 0 to 800 and a tool bar of 100, the strip starts at 533 and is 267
    // wide. In a narrow cell it stops at the anchor's left edge.
    const int left = std::max<int>(anchor->right - toolWidth - 167, anchor->left);
    SetWindowPos(&CWnd::wndTop, left, anchor->top, anchor->right - left, SUPER_TITLE_HEIGHT,
                 SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : 0));
    PlaceChildren();
}

// Unlike PlaceStrip this fills the whole band, and it shows the strip in every case.
void CSuperTitle::DockStrip(const CRect& band)
{
    if (!m_hWnd)
        return;
    SetWindowPos(&CWnd::wndTop, band.left, band.top, band.Width(), band.Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    PlaceChildren();
    Invalidate(FALSE);
}

// Lays the buttons out from right to left: 窗口, 图表, 菜单, each 42 wide with a gap of 2. The last 35
// pixels stay free for the two glyphs.
void CSuperTitle::PlaceChildren()
{
    const int toolWidth = ToolBarWidth();
    CRect client;
    GetClientRect(&client);
    client.DeflateRect(0, 1);
    int right = client.right - 35;
    for (UINT id : {kWindowButton, kChartButton, kMenuButton}) {
        if (CButton* button = Button(id))
            button->SetWindowPos(nullptr, right - 42, client.top, 42, client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        right -= 44;
    }
    // The tool bar ends 2 pixels left of "菜单", as wide as its buttons.
    if (m_toolBarId != -1 && m_toolBar.m_hWnd) {
        // The loop has stepped once past 菜单, so 44 is added back. In a client 267 wide, right ends
        // at 100, 菜单 starts at 102 and the tool bar ends at 100.
        const int end = right + 44 - 42 - 2;
        const int start = std::max(0, end - toolWidth);
        m_toolBar.SetWindowPos(nullptr, start, client.top, end - start, client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The greatest right edge of the items is the width needed; it is 0 while no resource is loaded,
// so the strip then takes no room for the bar.
int CSuperTitle::ToolBarWidth()
{
    if (m_toolBarId == -1 || !m_toolBar.m_hWnd)
        return 0;
    int width = 0;
    for (int i = 0; i < m_toolBar.GetCount(); ++i) {
        CRect item;
        m_toolBar.GetItemRect(i, &item);
        width = std::max<int>(width, item.right);
    }
    return width;
}

// Takes over as the last strip, hiding the previous one, and then switches the tool bar. The value
// -1 means no tool bar.
void CSuperTitle::LoadStripToolBar(int resourceId)
{
    if (g_lastStrip && g_lastStrip != this && g_lastStrip->m_hWnd && g_lastStrip->IsWindowVisible())
        g_lastStrip->ShowWindow(SW_HIDE);
    g_lastStrip = this;
    if (!m_toolBar.m_hWnd)
        return;
    if (resourceId == -1) {
        m_toolBar.ShowWindow(SW_HIDE);
        m_toolBarId = -1;
        return;
    }
    // Loading again is skipped for the same resource. After -1 the stored id no longer matches, so
    // the next resource is loaded and shown again.
    if (resourceId == m_toolBarId)
        return;
    if (!m_toolBar.IsWindowVisible())
        m_toolBar.ShowWindow(SW_SHOW);
    // The id is stored only on success, so a failed load is tried again at the next call.
    if (m_toolBar.LoadToolBar(static_cast<UINT>(resourceId)))
        m_toolBarId = resourceId;
}

// Keeps the pointer from bringing up strips of cells whose page is not the active one.
bool CSuperTitle::IsOwnersPageActive() const
{
    if (!m_owner || !m_owner->m_hWnd)
        return false;
    CFrameWnd* page = m_owner->GetParentFrame();
    return page && page == GetActiveChildFrame();
}

// Climbs from the window under the pointer to the nearest ancestor that owns a strip, and decides
// for that one alone. The pointer in the cell's top 4 rows shows the strip; elsewhere in the cell,
// but off the strip, it hides it unless the cell holds it shown.
void CSuperTitle::OnPointer(HWND under, POINT screen)
{
    for (HWND window = under; window; window = ::GetParent(window)) {
        const auto found = Strips().find(window);
        if (found == Strips().end())
            continue;
        CSuperTitle* strip = found->second;
        if (!strip->m_hWnd || !::IsWindow(window))
            return;
        CRect cell;
        ::GetWindowRect(window, &cell);
        if (!cell.PtInRect(screen))
            return;
        CRect stripRect;
        strip->GetWindowRect(&stripRect);
        // With the cell's top at 100, the rows up to 103 count as the edge.
        if (screen.y < cell.top + kEdgeBand) {
            if (!strip->IsWindowVisible() && strip->IsOwnersPageActive()) {
                // The unit under the strip paints round it from now on,
                // not over it (its live updates would wipe the strip).
                for (HWND unit = under; unit && unit != window; unit = ::GetParent(unit))
                    if (::GetParent(unit) == window) {
                        ::SetWindowLongA(unit, GWL_STYLE, ::GetWindowLongA(unit, GWL_STYLE) | WS_CLIPSIBLINGS);
                        break;
                    }
                // The strip is a child of the cell, so the anchor starts at 0,0 and not at the
                // cell's screen position.
                CRect anchor(0, 0, cell.Width(), cell.Height());
                strip->PlaceStrip(&anchor, TRUE);
                g_lastStrip = strip;
            }
        } else if (!stripRect.PtInRect(screen) && strip->IsWindowVisible() && !HeldShown(window)) {
            strip->ShowWindow(SW_HIDE);
        }
        return;
    }
}

// Has the owner maximise or restore the cell, then sets the glyph by the outcome. SendMessage
// returns only after the command has run, so the splitter is asked about the new state.
void CSuperTitle::ToggleCell(bool hide)
{
    g_lastStrip = nullptr;
    if (hide)
        ShowWindow(SW_HIDE);
    if (m_owner && m_owner->m_hWnd)
        m_owner->SendMessage(WM_COMMAND, ID_CELL_MAXIMIZE, 0);
    // The glyph offers to restore while the unit has its splitter's whole
    // area, to maximise otherwise.
    auto* splitter = m_owner ? DYNAMIC_DOWNCAST(CQKSplitterWnd, m_owner->GetParent()) : nullptr;
    const bool current = splitter && splitter->IsCurrentCell() != -1;
    // The low byte of the flags stays; the old cell state is dropped before the new one is set.
    m_flags = static_cast<WORD>((m_flags & 0x00FF) | (current ? SUPER_TITLE_CELL_CURRENT : SUPER_TITLE_CELL_NOT_CURRENT));
    Invalidate(FALSE);
}

void CSuperTitle::OnLButtonDown(UINT nFlags, CPoint point)
{
    // In a client 300 wide, a click at x 284 or beyond hides the strip and one from 268 to 283
    // toggles the cell, in the top 18 rows only.
    if (m_autoHide && point.y < kGlyphBand) {
        CRect client;
        GetClientRect(&client);
        if (point.x >= client.right - kGlyphWidth) {
            ShowWindow(SW_HIDE);
            return;
        }
        if (point.x >= client.right - 2 * kGlyphWidth) {
            ToggleCell(true);
            return;
        }
    }
    CPymBaseDialog::OnLButtonDown(nFlags, point);
}

void CSuperTitle::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (m_autoHide) {
        ToggleCell(false);
        return;
    }
    CPymBaseDialog::OnLButtonDblClk(nFlags, point);
}

// Opens the popup below the button pressed. The message map sends the whole range 1200 to 1210
// here, and an id without a button ends after the strip is hidden.
void CSuperTitle::OnMenuButton(UINT id)
{
    // A strip docked in its cell stays; the floating one makes way for the menu.
    if (m_autoHide)
        ShowWindow(SW_HIDE);
    CButton* button = Button(id);
    if (!button)
        return;
    CRect place;
    button->GetWindowRect(&place);
    if (id == kMenuButton) {
        // The cell shows its own menu.
        if (m_owner && m_owner->m_hWnd)
            m_owner->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_owner->m_hWnd),
                                 MAKELPARAM(place.left, place.bottom));
        return;
    }
    CWnd* target = GetActiveChildFrame();
    // 图表 offers the units a cell can take, when the split views have them;
    // the owning cell takes the unit chosen.
    if (HMENU units = id == kChartButton ? CopyAsPopup(GetUnitMenu()) : nullptr) {
        CWnd* cell = m_owner && ::IsWindow(m_owner->m_hWnd) ? m_owner : target;
        CMenu menu;
        // Once appended, the units belong to the new menu and are destroyed with it; if that step
        // fails they must be destroyed here.
        if (!menu.CreatePopupMenu() || !menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(units), "插入内容")) {
            ::DestroyMenu(units);
            return;
        }
        menu.TrackPopupMenu(TPM_LEFTALIGN, place.left, place.bottom, cell ? cell : AfxGetMainWnd());
        return;
    }
    CMenu menu;
    if (!menu.LoadMenu(kWindowMenu) || !menu.GetSubMenu(0))
        return;
    menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN, place.left, place.bottom,
                                       target ? target : AfxGetMainWnd());
}

// Looks the command up among the one-item menus, the menu resources and the ranking command, and
// then offers it to the active page. TRUE means the command was recognised, even when its menu
// could not be built or the user chose nothing.
BOOL CSuperTitle::RunStripCommand(UINT id, CPoint at)
{
    CFrameWnd* page = GetActiveChildFrame();
    CMenu menu;
    for (const OneItemMenu& one : kOneItemMenus) {
        if (one.command != id)
            continue;
        if (!menu.CreatePopupMenu())
            return TRUE;
        menu.AppendMenu(MF_STRING, one.item, one.text);
        // FALSE updates the last item only, which here is the only one.
        UpdateMenuCmdUI(&menu, page, FALSE);
        TrackOwnerDrawPopupMenu(page, &menu, at.x, at.y, kStripMenuFlags);
        return TRUE;
    }
    for (const auto& [command, resource] : kResourceMenus) {
        if (command != id)
            continue;
        // A menu resource the program does not carry shows nothing.
        if (menu.LoadMenu(resource) && menu.GetSubMenu(0))
            TrackOwnerDrawPopupMenu(page, menu.GetSubMenu(0), at.x, at.y, kStripMenuFlags);
        return TRUE;
    }
    if (id == kRankMenuCommand) {
        // The chosen ranking goes to the active page, as from the report tabs.
        ShowRankMenu(at.x, at.y, page ? static_cast<CWnd*>(page) : AfxGetMainWnd());
        return TRUE;
    }
    // A nonzero answer from the page counts as handled; otherwise the caller passes the command to
    // the dialog.
    if (page && page->SendMessage(WM_COMMAND, id, 0) != 0)
        return TRUE;
    return FALSE;
}

// A plain strip forwards its button clicks to the owner. A docked cell strip, and the range 1200
// to 1210, go to the base class and so to the message map. The rest is run by RunStripCommand.
BOOL CSuperTitle::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The menu buttons are the message map's; the rest hide the strip and
    // run for the active page.
    // The plain strip's buttons act for the page it stands on.
    if (!(m_flags & SUPER_TITLE_AUTOHIDE) && HIWORD(wParam) == BN_CLICKED && id != IDOK && id != IDCANCEL && lParam && m_owner &&
        ::IsWindow(m_owner->m_hWnd)) {
        m_owner->SendMessage(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    if (!m_autoHide || (id >= 1200 && id <= 1210))
        return CPymBaseDialog::OnCommand(wParam, lParam);
    // The strip goes and the focus returns to the cell before the command runs, so that a menu
    // opens over the chart and not over the strip.
    ShowWindow(SW_HIDE);
    if (m_owner && ::IsWindow(m_owner->m_hWnd))
        m_owner->SetFocus();
    CPoint at;
    ::GetCursorPos(&at);
    if (RunStripCommand(id, at))
        return TRUE;
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

// Redirects keys meant for the strip or its children, and shows tips for the buttons listed in
// m_tipIds.
BOOL CSuperTitle::PreTranslateMessage(MSG* pMsg)
{
    const bool mine = pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd);
    if (mine && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        // Keys belong to the chart, not to the strip over it.
        CFrameWnd* page = GetActiveChildFrame();
        CQKView* chart = ActivePageViewOf(page);
        auto* view = chart ? dynamic_cast<CView*>(chart->GetWnd()) : nullptr;
        // Without a chart view the key is handled by the dialog as usual.
        if (view && ::IsWindow(view->m_hWnd)) {
            page->SetActiveView(view);
            view->SetFocus();
            view->SendMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
            return TRUE;
        }
    }
    // OnInitDialog fills the tip list for the plain strip only. The tip repeats the button's own
    // window text.
    if (mine && pMsg->message == WM_MOUSEMOVE && pMsg->hwnd != m_hWnd && !m_tipIds.empty()) {
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(pMsg->hwnd));
        if (std::find(m_tipIds.begin(), m_tipIds.end(), id) != m_tipIds.end()) {
            char text[256] = {};
            ::GetWindowTextA(pMsg->hwnd, text, sizeof text);
            CPoint at;
            ::GetCursorPos(&at);
            ShowDataTip(at.x, at.y, CString(), CString(text), 0, CWnd::FromHandle(pMsg->hwnd), FALSE);
            ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        }
    }
    return CPymBaseDialog::PreTranslateMessage(pMsg);
}

// Gives the split views functions to make, equip and place strips, so that they need to know them
// only as plain windows.
void InstallCellTitleStrips()
{
    CellTitleStripHooks hooks;
    hooks.make = [](CWnd* cell) -> CWnd* {
        auto strip = std::make_unique<CSuperTitle>(cell, IDD_SUPER_TITLE_AUTOHIDE, SUPER_TITLE_AUTOHIDE);
        // On success the strip passes to the caller; if its window was not created, it is deleted
        // here and the cell gets null.
        return ::IsWindow(strip->m_hWnd) ? strip.release() : nullptr;
    };
    hooks.loadToolBar = [](CWnd* window, CWnd* unit) {
        auto* strip = dynamic_cast<CSuperTitle*>(window);
        if (!strip)
            return;
        // Report units get the board tool bar and chart pages the chart one. A CViewDetail is left
        // out although it is also tested against the chart page class, so it keeps -1 and its tool
        // bar is hidden.
        int resource = -1;
        if (DYNAMIC_DOWNCAST(CViewReport, unit) || DYNAMIC_DOWNCAST(CViewReportAnalysis, unit))
            resource = IDR_CELL_BOARD_TOOLBAR;
        else if (DYNAMIC_DOWNCAST(CViewCutPage, unit) && !DYNAMIC_DOWNCAST(CViewDetail, unit))
            resource = IDR_CELL_CHART_TOOLBAR;
        strip->LoadStripToolBar(resource);
    };
    hooks.place = [](CWnd* window, const RECT* area, BOOL show, BOOL docked) {
        auto* strip = dynamic_cast<CSuperTitle*>(window);
        if (!strip || !area)
            return;
        const CRect rect(*area);
        if (docked)
            strip->DockStrip(rect);
        else
            strip->PlaceStrip(&rect, show);
    };
    CQKSplitViewBase::SetTitleStripHooks(hooks);
}

// Lets the target enable, check or rename items of a menu that is about to be tracked. With all
// set, submenus are covered too; without it, only the last item of this level is.
void UpdateMenuCmdUI(CMenu* menu, CWnd* target, BOOL all)
{
    if (!menu || !target)
        return;
    const int count = menu->GetMenuItemCount();
    if (count <= 0)
        return;
    auto update = [&](int index) {
        const UINT id = menu->GetMenuItemID(index);
        // Id 0 is a separator and -1 an item that opens a submenu; neither has a command to
        // update.
        if (id == 0 || id == static_cast<UINT>(-1))
            return;
        CCmdUI state;
        state.m_pMenu = menu;
        state.m_nID = id;
        state.m_nIndex = static_cast<UINT>(index);
        state.m_nIndexMax = static_cast<UINT>(count);
        // TRUE greys an item for which the target has no handler.
        state.DoUpdate(target, TRUE);
    };
    if (!all) {
        update(count - 1);
        return;
    }
    for (int i = 0; i < count; ++i)
        update(i);
    for (int i = 0; i < count; ++i)
        if (CMenu* sub = menu->GetSubMenu(i))
            UpdateMenuCmdUI(sub, target, TRUE);
}

void CSuperTitle::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Covers the docked cell strip as well, which has the flag but not m_autoHide.
    if (m_autoHide || (m_flags & SUPER_TITLE_AUTOHIDE)) {
        // The skin's chart title bar when the settings folder has one.
        if (PaintChartTitleBar(&dc, client, m_flags, nullptr, nullptr))
            return;
        dc.FillSolidRect(&client, ::GetSysColor(COLOR_ACTIVECAPTION));
        // The maximise-or-restore glyph and the close glyph at the right end.
        const COLORREF ink = ::GetSysColor(COLOR_CAPTIONTEXT);
        // In a client 300 wide, the close glyph spans x 287 to 297 and the cell glyph 271 to 281,
        // both from y 4 to 14. This matches the two click areas in OnLButtonDown.
        CRect close(client.right - kGlyphWidth + 3, 4, client.right - 3, 14);
        CRect cell(client.right - 2 * kGlyphWidth + 3, 4, client.right - kGlyphWidth - 3, 14);
        if (m_flags & SUPER_TITLE_CELL_CURRENT) {
            // Restore: a window behind, up and to the right, and one before it.
            const CRect back(cell.left + 3, cell.top, cell.right, cell.bottom - 3);
            const CRect front(cell.left, cell.top + 3, cell.right - 3, cell.bottom);
            dc.Draw3dRect(&back, ink, ink);
            // Filling the front window wipes the part of the back one that it covers.
            dc.FillSolidRect(&front, ::GetSysColor(COLOR_ACTIVECAPTION));
            cell = front;
        }
        dc.Draw3dRect(&cell, ink, ink);
        // A second line under the top edge makes the frame look like a window with a caption.
        dc.FillSolidRect(cell.left, cell.top + 1, cell.Width(), 1, ink);
        // Draws both diagonals of the cross in one pass, with y scaled so that they also fit an
        // area that is not square.
        for (int i = 0; i < close.Width(); ++i) {
            dc.SetPixel(close.left + i, close.top + i * close.Height() / close.Width(), ink);
            dc.SetPixel(close.right - 1 - i, close.top + i * close.Height() / close.Width(), ink);
        }
        return;
    }
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    CRect text = client;
    // The title is centred from the left edge of control 10206, if there is one, to the client's
    // right edge, or to the control's own right edge with the span flag.
    if (!(m_flags & SUPER_TITLE_NO_ANCHOR))
        if (CWnd* anchor = GetDlgItem(10206)) {
            CRect place;
            anchor->GetWindowRect(&place);
            ScreenToClient(&place);
            text.left = place.left;
            if (m_flags & SUPER_TITLE_SPAN_ANCHOR)
                text.right = place.right;
        }
    if (!m_title.IsEmpty()) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
        CFont* old = dc.SelectObject(GetFont());
        dc.DrawText(m_title, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        dc.SelectObject(old);
    }
}
