/*
 * Shows a window's menu as a row of text items in a control bar and runs the popup of the item
 * picked by mouse or keyboard. The item list is a snapshot: UpdateMenuBar reads it from the menu,
 * LayoutItems gives it rectangles, and painting, hit testing and sizing work from those. Clicks
 * and TranslateFrameMessage both end in TrackItem, which sends the chosen command to the window
 * found by CommandWindow. OnUpdateCmdUI compares the live menu with the snapshot and rebuilds it
 * when they differ. Layout needs a window, so Create reads the menu only once the window exists.
 */
#include "platform/frame/MenuBar.h"

#include <algorithm>
#include <cctype>

#include "platform/controls/WinMenu.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/MDIFrameWnd.h"

IMPLEMENT_DYNAMIC(CMenuBar, CControlBar)

BEGIN_MESSAGE_MAP(CMenuBar, CControlBar)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr int kItemPadding = 7;  // each side of an item's text
constexpr int kMinHeight = 20;

// A stock font, so callers select it and put the old one back but do not delete it. Measuring and
// drawing must use the same font or the texts would not fit their rectangles.
HFONT MenuFont() { return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)); }

// The item's text as shown, and its mnemonic letter (upper case), if any.
char Mnemonic(const CString& text)
{
    for (int i = 0; i + 1 < text.GetLength(); ++i)
        if (text[i] == '&') {
            // A doubled ampersand is a literal one: "A&&B&c" skips the pair and yields 'C'.
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        }
    return 0;
}

}  // namespace

CMenuBar::CMenuBar()
{
    m_cxLeftBorder = 2;
    m_cxRightBorder = 2;
    m_cyTopBorder = 0;
    m_cyBottomBorder = 0;
}

CMenuBar::~CMenuBar() = default;

BOOL CMenuBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    // The CBRS_ bits are kept in m_dwStyle and masked out of the window style, where the same bits
    // would mean something else.
    m_dwStyle = dwStyle & CBRS_ALL;
    if (!CWnd::CreateEx(0, nullptr, nullptr, (dwStyle & ~CBRS_ALL) | WS_CHILD, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    CFrameWnd* frame = GetDockingFrame();
    if (!frame)
        frame = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd);
    // A bar in a dialog is the dialog's: the frame that owns the dialog keeps its own.
    if (frame && DYNAMIC_DOWNCAST(CFrameWnd, CommandWindow())) {
        // One menu bar per frame: an automatic one gives way to this one.
        if (frame->m_pMenuBar && frame->m_pMenuBar != this && frame->m_pMenuBar->m_bAutoDelete &&
            ::IsWindow(frame->m_pMenuBar->m_hWnd))
            frame->m_pMenuBar->DestroyWindow();
        // Set after the old bar is destroyed, because that bar's OnDestroy clears the frame's
        // pointer while it still points to it.
        frame->m_pMenuBar = this;
        frame->m_bAutoMenuBar = FALSE;
    }
    UpdateMenuBar();
    return TRUE;
}

void CMenuBar::OnDestroy()
{
    // The comparison keeps a bar that has already been replaced from clearing the pointer to its
    // successor.
    if (CFrameWnd* frame = GetTopLevelFrame(); frame && frame->m_pMenuBar == this)  // never a dialog's bar
        frame->m_pMenuBar = nullptr;
    CControlBar::OnDestroy();
}

CWnd* CMenuBar::CommandWindow() const
{
    if (!m_hWnd)
        return nullptr;
    // The top-level window the bar stands in: a dialog with a menu keeps
    // its commands (climbing on would reach the frame that owns the dialog).
    HWND top = m_hWnd;
    // Climbs while the window is a child, so the walk stops at the first popup or overlapped
    // window, which for a bar in a dialog is the dialog itself.
    while (top && (::GetWindowLongA(top, GWL_STYLE) & WS_CHILD))
        top = ::GetParent(top);
    CWnd* window = top ? CWnd::FromHandlePermanent(top) : nullptr;
    if (window && !DYNAMIC_DOWNCAST(CFrameWnd, window))
        return window;
    return GetTopLevelFrame();
}

HMENU CMenuBar::MenuOfFrame() const
{
    CWnd* owner = CommandWindow();
    return owner && owner->m_hWnd ? ::GetMenu(owner->m_hWnd) : nullptr;
}

void CMenuBar::SetMenu(HMENU hMenu)
{
    // The handle is only stored, so it must stay valid while the bar shows it. Null goes back to
    // the menu of the command window.
    m_hMenu = hMenu;
    UpdateMenuBar();
}

HMENU CMenuBar::GetMenu() const { return m_hMenu ? m_hMenu : MenuOfFrame(); }

void CMenuBar::UpdateMenuBar()
{
    // Handle and count are recorded for OnUpdateCmdUI to compare. Without a menu the count is -1,
    // so the loop does not run and the bar is left empty.
    HMENU menu = GetMenu();
    m_items.clear();
    m_hMenuShown = menu;
    m_nShownCount = menu ? ::GetMenuItemCount(menu) : -1;
    for (int i = 0; i < m_nShownCount; ++i) {
        char text[256] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        Item item;
        item.text = text;
        item.hSubMenu = ::GetSubMenu(menu, i);
        // GetMenuItemID gives -1 for an item with a popup; 0 is stored instead, which TrackItem
        // treats as no command.
        item.id = item.hSubMenu ? 0 : ::GetMenuItemID(menu, i);
        m_items.push_back(item);
    }
    if (m_hWnd) {
        CRect client;
        GetClientRect(&client);
        LayoutItems(client.Width(), client.Height());
        Invalidate();
    }
}

int CMenuBar::BarHeight() const
{
    CClientDC dc(const_cast<CMenuBar*>(this));
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), MenuFont());
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc.GetSafeHdc(), &tm);
    ::SelectObject(dc.GetSafeHdc(), old);
    // Four pixels above and below the text, but at least kMinHeight: a text height of 13 gives 21,
    // a height of 11 gives 20 rather than 19.
    return std::max<int>(kMinHeight, tm.tmHeight + 8);
}

// Const because only the mutable item list changes. Items run left to right without gaps: texts 20
// and 30 wide become 2 to 36 and 36 to 80, with the left border of 2 and 7 of padding on each
// side. The width passed in is not used, so items may run past the right edge.
void CMenuBar::LayoutItems(int, int cy) const
{
    if (!m_hWnd)
        return;
    CClientDC dc(const_cast<CMenuBar*>(this));
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), MenuFont());
    int x = m_cxLeftBorder;
    for (Item& item : m_items) {
        RECT measure{0, 0, 0, 0};
        ::DrawTextA(dc.GetSafeHdc(), item.text.GetString(), -1, &measure, DT_SINGLELINE | DT_CALCRECT);
        const int width = (measure.right - measure.left) + 2 * kItemPadding;
        item.rect = CRect(x, 0, x + width, cy);
        x += width;
    }
    ::SelectObject(dc.GetSafeHdc(), old);
}

CRect CMenuBar::GetItemRect(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetItemCount())
        return CRect();
    return m_items[static_cast<size_t>(nIndex)].rect;
}

CString CMenuBar::GetItemText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetItemCount())
        return CString();
    return m_items[static_cast<size_t>(nIndex)].text;
}

int CMenuBar::HitTestItem(CPoint point) const
{
    // PtInRect leaves out the right and bottom edges, so the x shared by two neighbours belongs to
    // the right one only.
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_items[static_cast<size_t>(i)].rect.PtInRect(point))
            return i;
    return -1;
}

CRect CMenuBar::GetFreeArea() const
{
    CRect client;
    GetClientRect(&client);
    // When the items are wider than the bar, left ends up beyond right; DoPaint sees that
    // rectangle as empty and skips PaintFreeArea.
    if (!m_items.empty())
        client.left = m_items.back().rect.right;
    return client;
}

CSize CMenuBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    int height = BarHeight();
    if (m_sizeDesired.cy > 0)
        height = std::max<int>(height, m_sizeDesired.cy);
    int width = m_cxLeftBorder + m_cxRightBorder;
    // The last item's right edge already includes the left border, so only the right one is added:
    // items ending at 80 give 82. m_sizeDesired can enlarge the result but not shrink it.
    if (!m_items.empty())
        width = m_items.back().rect.right + m_cxRightBorder;
    width = std::max<int>(width, m_sizeDesired.cx);
    if (bStretch && bHorz)
        width = 32767;
    return CSize(width, height);
}

CSize CMenuBar::CalcDynamicLayout(int, DWORD dwMode)
{
    return CalcFixedLayout((dwMode & LM_STRETCH) != 0, TRUE);
}

int CMenuBar::PaintBand(CDC* pDC, const CRect& rcBand)
{
    pDC->FillSolidRect(&rcBand, ::GetSysColor(COLOR_BTNFACE));
    return 0;
}

void CMenuBar::PaintFreeArea(CDC*, const CRect&) {}

BOOL CMenuBar::OnFreeAreaMouse(UINT, CPoint) { return FALSE; }

void CMenuBar::DoPaint(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    PaintBand(pDC, client);
    HGDIOBJ old = ::SelectObject(pDC->GetSafeHdc(), MenuFont());
    // Transparent text lets the band or the highlight filled beneath it show through.
    pDC->SetBkMode(TRANSPARENT);
    for (int i = 0; i < GetItemCount(); ++i) {
        const Item& item = m_items[static_cast<size_t>(i)];
        // An item that is both open and hot is drawn as open.
        const bool open = i == m_nTrackingItem;
        const bool hot = i == m_nHotItem;
        if (open || hot) {
            pDC->FillSolidRect(&item.rect, ::GetSysColor(open ? COLOR_HIGHLIGHT : COLOR_BTNHIGHLIGHT));
            pDC->Draw3dRect(&item.rect, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNSHADOW));
        }
        pDC->SetTextColor(::GetSysColor(open ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        CRect text = item.rect;
        ::DrawTextA(pDC->GetSafeHdc(), item.text.GetString(), -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    ::SelectObject(pDC->GetSafeHdc(), old);
    CRect free = GetFreeArea();
    if (!free.IsRectEmpty())
        PaintFreeArea(pDC, free);
}

UINT CMenuBar::TrackItem(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetItemCount())
        return 0;
    CWnd* frame = CommandWindow();
    if (!frame)
        return 0;
    // A copy, since handlers that run during the popup may call UpdateMenuBar, which clears the
    // list.
    const Item item = m_items[static_cast<size_t>(nIndex)];
    if (!item.hSubMenu) {
        // A command on the bar itself.
        if (item.id)
            frame->SendMessage(WM_COMMAND, item.id, 0);
        return item.id;
    }
    m_nTrackingItem = nIndex;
    Invalidate();
    // Paints the open state now, before the popup's own message loop takes over.
    UpdateWindow();
    CRect rect = item.rect;
    ClientToScreen(&rect);
    // The item's screen rectangle is given as the area to keep clear, so a popup that does not fit
    // below is placed without covering the item.
    TPMPARAMS params{sizeof(TPMPARAMS), rect};
    frame->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu()), 0);
    const HWND bar = m_hWnd;
    const HWND frameWnd = frame->m_hWnd;
    // TPM_RETURNCMD hands back the chosen id instead of posting WM_COMMAND, so the command is sent
    // below, after the bar has dropped its highlight. The handles were saved beforehand because
    // the objects may be gone on return.
    const UINT command = static_cast<UINT>(::TrackPopupMenuEx(
        item.hSubMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD, rect.left, rect.bottom,
        frameWnd, &params));
    // The popup's loop handles every message: the frame may have been closed
    // meanwhile, deleting itself and this bar. Neither object is touched
    // unless its window still stands.
    if (::IsWindow(bar) && CWnd::FromHandlePermanent(bar) == this) {
        m_nTrackingItem = -1;
        m_nHotItem = -1;
        Invalidate();
    }
    if (!::IsWindow(frameWnd))
        return 0;
    ::SendMessageA(frameWnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    if (command)
        ::SendMessageA(frameWnd, WM_COMMAND, command, 0);
    return command;
}

BOOL CMenuBar::TranslateFrameMessage(MSG* pMsg)
{
    if (!m_hWnd || !(GetStyle() & WS_VISIBLE))
        return FALSE;
    // Alt itself and F10 are kept out of this branch. F10 arrives as a system key, and the branch
    // would return before the F10 test further down.
    if (pMsg->message == WM_SYSKEYDOWN && pMsg->wParam != VK_MENU && pMsg->wParam != VK_F10) {
        // Alt with an item's mnemonic opens that item. Mnemonics are letters
        // and digits, whose virtual keys are their upper-case characters; the
        // other keys' codes (F4 is 's') name no item.
        const auto vk = static_cast<int>(pMsg->wParam);
        if (!((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')))
            return FALSE;
        const char key = static_cast<char>(vk);
        // The first match wins, so with "&File" and "&Format" Alt+F opens the former. An item
        // without a mnemonic yields 0, which equals no key let through above.
        for (int i = 0; i < GetItemCount(); ++i)
            if (Mnemonic(m_items[static_cast<size_t>(i)].text) == key) {
                TrackItem(i);
                return TRUE;
            }
        return FALSE;
    }
    if ((pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_KEYDOWN) && pMsg->wParam == VK_F10 &&
        !(::GetKeyState(VK_SHIFT) & 0x8000) && !(::GetKeyState(VK_CONTROL) & 0x8000) && GetItemCount() > 0) {
        TrackItem(0);
        return TRUE;
    }
    return FALSE;
}

void CMenuBar::OnUpdateCmdUI(CFrameWnd*, BOOL)
{
    // The frame's menu may have been replaced or changed (an MDI child's menu).
    HMENU menu = GetMenu();
    const int count = menu ? ::GetMenuItemCount(menu) : -1;
    // Only the handle and the count are compared. A caption changed in place goes unnoticed until
    // UpdateMenuBar is called.
    if (menu != m_hMenuShown || count != m_nShownCount)
        UpdateMenuBar();
}

void CMenuBar::OnSize(UINT nType, int cx, int cy)
{
    CControlBar::OnSize(nType, cx, cy);
    LayoutItems(cx, cy);
}

void CMenuBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    const int hit = HitTestItem(point);
    if (hit >= 0) {
        TrackItem(hit);
        return;
    }
    if (OnFreeAreaMouse(WM_LBUTTONDOWN, point))
        return;
    CControlBar::OnLButtonDown(nFlags, point);
}

void CMenuBar::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (HitTestItem(point) < 0 && OnFreeAreaMouse(WM_LBUTTONDBLCLK, point))
        return;
    CControlBar::OnLButtonDblClk(nFlags, point);
}

void CMenuBar::OnMouseMove(UINT nFlags, CPoint point)
{
    const int hit = HitTestItem(point);
    if (hit != m_nHotItem) {
        m_nHotItem = hit;
        Invalidate();
        // Windows reports a leave once per request, so it is asked for again whenever the hot item
        // changes. OnMouseLeave then clears the highlight.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&track);
    }
    if (hit < 0)
        OnFreeAreaMouse(WM_MOUSEMOVE, point);
    CControlBar::OnMouseMove(nFlags, point);
}

void CMenuBar::OnMouseLeave()
{
    if (m_nHotItem >= 0) {
        m_nHotItem = -1;
        Invalidate();
    }
    CControlBar::OnMouseLeave();
}

std::unique_ptr<CMenuBar> CreateDialogMenuBar(CWnd* dialog, int& height)
{
    height = 0;
    if (!dialog || !::GetMenu(dialog->m_hWnd))
        return nullptr;
    // The caller owns the bar. If Create fails it is destroyed here, and height stays 0 with no
    // control moved.
    auto bar = std::make_unique<CMenuBar>();
    if (!bar->Create(dialog, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE808))
        return nullptr;
    height = bar->CalcFixedLayout(TRUE, TRUE).cy;
    // The walk follows the z-order, which SWP_NOZORDER leaves alone, so each sibling is visited
    // once. With a bar 21 high, a control at top 10 moves to 31 and keeps its size.
    for (HWND child = ::GetWindow(dialog->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (child == bar->m_hWnd)
            continue;
        CRect rect;
        ::GetWindowRect(child, &rect);
        dialog->ScreenToClient(&rect);
        ::SetWindowPos(child, nullptr, rect.left, rect.top + height, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CRect client;
    dialog->GetClientRect(&client);
    bar->MoveWindow(0, 0, client.Width(), height);
    return bar;
}
