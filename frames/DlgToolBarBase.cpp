/*
 * Sizes, docks, collapses and paints a bar whose side is kept in m_flags and whose size is kept in
 * m_sizeDefault, where the part across the docked side is the one the commands set. Menu picks,
 * page changes and SetExpandMode all end in ExecuteBarCommand, which changes those two values, has
 * ApplyLayout place the bar anew, copies the size to m_savedSize and then calls LayoutContent. A
 * drag of the inner edge goes through TrackEdge instead, which runs its own message loop and
 * writes the size itself. An extent of 1 means collapsed throughout.
 */
#include "frames/DlgToolBarBase.h"

#include <array>
#include <cstdlib>

#include "draw/base/PublicData.h"
#include "frames/ChildFrame.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/Menu.h"
#include "platform/frame/FrameWnd.h"
#include "platform/frame/View.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/WinApp.h"
#include "controls/XPButton.h"
#include "pages/ShellBars.h"

IMPLEMENT_DYNAMIC(CDlgToolBarBase, CDialogBarBase)

BEGIN_MESSAGE_MAP(CDlgToolBarBase, CDialogBarBase)
    ON_WM_LBUTTONDOWN()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_CREATE()
    ON_WM_MOUSEMOVE()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_WM_CHAR()
    ON_COMMAND(BAR_CLOSE_BUTTON_ID, OnCloseButtonCommand)
END_MESSAGE_MAP()

namespace {

// One value for all bars: once one bar has stored a kind in OnPageKind, the next bar given the
// same kind sees no change.
int g_lastPageKind = -1;

// The fallback stands in both when there is no public data and when the data lacks the item.
COLORREF PublicColor(int id, COLORREF fallback)
{
    if (CPublicData* data = GetPublicData())
        if (CColorItem* item = data->GetColorItem(id))
            return item->m_crColor;
    return fallback;
}

CFrameWnd* ParentFrame(const CWnd* bar)
{
    return dynamic_cast<CFrameWnd*>(bar->GetParent());
}

// True when the extent is a height. A bar with no docked side answers false and is therefore
// measured by its width.
BOOL IsAcrossVertical(DWORD side) { return side == DLGBAR_DOCK_TOP || side == DLGBAR_DOCK_BOTTOM; }

}  // namespace

// Pure geometry, with no window needed. A side of 0 or an unknown part leaves the rectangle as it
// came.
void EdgeRectForSide(RECT* rect, DWORD side, int width, int part)
{
    switch (part) {
    // In a client area of 200 by 100 docked left, width 5 gives the strip from x 195 to 200 over
    // the full height.
    case 1:  // the grip strip along the inner edge
        if (side == DLGBAR_DOCK_LEFT)
            rect->left = rect->right - width;
        else if (side == DLGBAR_DOCK_TOP)
            rect->top = rect->bottom - width;
        else if (side == DLGBAR_DOCK_RIGHT)
            rect->right = rect->left + width;
        else if (side == DLGBAR_DOCK_BOTTOM)
            rect->bottom = rect->top + width;
        break;
    // The square lies at one end of the inner edge, so it overlaps the grip strip. For 200 by 100
    // and width 12, left and top give (188, 88)-(200, 100), right gives (0, 88)-(12, 100) and
    // bottom gives (188, 0)-(200, 12).
    case 0:  // the corner square
        if (side == DLGBAR_DOCK_LEFT || side == DLGBAR_DOCK_TOP) {
            rect->left = rect->right - width;
            rect->top = rect->bottom - width;
        } else if (side == DLGBAR_DOCK_RIGHT) {
            rect->right = rect->left + width;
            rect->top = rect->bottom - width;
        } else if (side == DLGBAR_DOCK_BOTTOM) {
            rect->left = rect->right - width;
            rect->bottom = rect->top + width;
        }
        break;
    // Here width is a band kept free at one end of the bar, not the size of the result. Docked
    // left, 200 by 100 with width 12 leaves (0, 0)-(199, 88); width 0 gives up the separator pixel
    // alone.
    case 2:  // the content area, short of the separator on the inner edge
        if (side == DLGBAR_DOCK_LEFT) {
            rect->bottom -= width;
            rect->right -= 1;
        } else if (side == DLGBAR_DOCK_TOP) {
            rect->right -= width;
            rect->bottom -= 1;
        } else if (side == DLGBAR_DOCK_RIGHT) {
            rect->bottom -= width;
            rect->left += 1;
        } else if (side == DLGBAR_DOCK_BOTTOM) {
            rect->right -= width;
            rect->top += 1;
        }
        break;
    default:
        break;
    }
}

CDlgToolBarBase::CDlgToolBarBase()
{
    // 1 by 1 counts as collapsed, so a bar given no other size is not expanded until a command or
    // a drag sizes it.
    m_sizeDefault = CSize(1, 1);
}

CDlgToolBarBase::~CDlgToolBarBase() = default;

int CDlgToolBarBase::LastPageKind() { return g_lastPageKind; }
void CDlgToolBarBase::SetLastPageKind(int kind) { g_lastPageKind = kind; }

// Stores the values without any layout. Call it before Create, which carries m_sizeDefault over
// the template's size.
void CDlgToolBarBase::SetInitialSize(CSize size, CSize saved)
{
    m_sizeDefault = size;
    m_savedSize = saved;
}

BOOL CDlgToolBarBase::Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID)
{
    ::InitCommonControls();
    // The base Create puts the template's size into m_sizeDefault, so the value is set aside here
    // and put back afterwards.
    const CSize kept = m_sizeDefault;
    if (!CDialogBar::Create(pParentWnd, lpszTemplateName, nStyle | WS_CHILD, nID))
        return FALSE;
    // The constructor's sizes stand, not the template's.
    m_sizeDefault = kept;
    // Keeps the CBRS alignment and border bits. A border bit names the edge facing the frame's
    // content, so it stands for the opposite side: a bottom border means docked at the top. The
    // first match wins in the order top, bottom, left, right; alignment left with a right border,
    // 0x1400, fails the first two tests and gives DLGBAR_DOCK_LEFT.
    const DWORD style = nStyle & 0xFF00;
    m_flags &= ~DLGBAR_DOCK_MASK;
    if (style & (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM))
        m_flags |= DLGBAR_DOCK_TOP;
    else if (style & (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP))
        m_flags |= DLGBAR_DOCK_BOTTOM;
    else if (style & (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT))
        m_flags |= DLGBAR_DOCK_LEFT;
    else if (style & (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT))
        m_flags |= DLGBAR_DOCK_RIGHT;
    // Without this bit the bar has no drag and no share entries in its menu, and it collapses to 0
    // instead of 1.
    if (nStyle & 0x0008)
        m_flags |= DLGBAR_RESIZABLE;
    return TRUE;
}

// Runs while Create is still making the window, before Create has set the docked side, so nothing
// here may depend on DockSide.
int CDlgToolBarBase::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDialogBarBase::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (HasCloseButton()) {
        // Owned by the bar and deleted in OnDestroy. It starts with an empty rectangle because
        // OnSize gives it its place.
        m_closeButton = new CXPButton;
        if (!m_closeButton->Create("X", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 0, 0), this,
                                   BAR_CLOSE_BUTTON_ID))
            return -1;
    }
    return 0;
}

void CDlgToolBarBase::OnSize(UINT nType, int cx, int cy)
{
    Default();
    // A size of 0 by 0 moves nothing. Otherwise the button keeps 2 pixels from the top and right
    // edges: at cx 200 it spans 182 to 198.
    if (std::abs(cx) + std::abs(cy) > 0) {
        if (m_closeButton && m_closeButton->m_hWnd)
            m_closeButton->MoveWindow(cx - 18, 2, 16, 15);
        LayoutContent();
    }
}

void CDlgToolBarBase::OnPaint()
{
    CPaintDC dc(this);
    dc.SetBkMode(TRANSPARENT);
    CRect client;
    GetClientRect(&client);
    // The subclass paints first, so that its background cannot cover the corner image drawn below.
    DrawBackground(&dc, client);
    CPublicData* data = GetPublicData();
    if (data && data->m_pImageList && data->m_pImageList->GetSafeHandle()) {
        CRect corner = client;
        GetEdgeRect(&corner, BAR_CORNER_WIDTH, 0);
        data->m_pImageList->Draw(&dc, BAR_CORNER_IMAGE, corner.TopLeft(), ILD_TRANSPARENT);
    }
}

// Returns TRUE so that Windows does not erase the area again with the class brush.
BOOL CDlgToolBarBase::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    const COLORREF color = PublicColor(BAR_COLOR_BACKGROUND, RGB(0, 0, 0));
    CBrush brush(color);
    pDC->FillRect(&client, &brush);
    if (client.Height() > 1)
        pDC->FrameRect(&client, &brush);
    return TRUE;
}

void CDlgToolBarBase::OnMouseMove(UINT, CPoint point)
{
    Default();
    if (!IsResizable() || !DockSide())
        return;
    CRect grip;
    GetClientRect(&grip);
    // One call does both jobs: it shrinks the client rectangle to the grip and returns the sizing
    // cursor for the docked side.
    HCURSOR cursor = GetEdgeRect(&grip, BAR_GRIP_WIDTH, 1);
    if (grip.PtInRect(point))
        ::SetCursor(cursor);
}

// The bar's own window still exists here, so ReleaseContent can work with its child before the
// base class finishes. The button pointer is cleared because OnSize tests it.
void CDlgToolBarBase::OnDestroy()
{
    m_imageList.DeleteImageList();
    if (m_closeButton) {
        if (m_closeButton->m_hWnd)
            m_closeButton->DestroyWindow();
        delete m_closeButton;
        m_closeButton = nullptr;
    }
    ReleaseContent();
    CDialogBarBase::OnDestroy();
}

// The bar's own ids, 100 to 116, end here even when the command changes nothing. Others, such as
// the close button's 512, go on to the message map.
BOOL CDlgToolBarBase::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id >= BARCMD_COLLAPSE && id <= BARCMD_RELAYOUT) {
        ExecuteBarCommand(id);
        return TRUE;
    }
    return CDialogBarBase::OnCommand(wParam, lParam);
}

BOOL CDlgToolBarBase::IsExpanded() const
{
    if (!DockSide() || !m_hWnd || !(GetStyle() & WS_VISIBLE))
        return FALSE;
    const int extent = Extent();
    // Judges by the stored size, not the window rectangle: 1 is a collapsed resizable bar and 0 a
    // collapsed fixed one.
    return extent > 0 && extent != 1;
}

// Mode -1 toggles, 0 collapses and 5 restores; other values do nothing, nor does asking for the
// state the bar is already in.
void CDlgToolBarBase::SetExpandMode(int mode)
{
    const BOOL expanded = IsExpanded();
    if (mode == -1)
        ExecuteBarCommand(expanded ? BARCMD_COLLAPSE : BARCMD_RESTORE);
    else if (mode == 0 && expanded)
        ExecuteBarCommand(BARCMD_COLLAPSE);
    else if (mode == 5 && !expanded)
        ExecuteBarCommand(BARCMD_RESTORE);
}

CSize CDlgToolBarBase::GetParentClientSize(CWnd* parent) const
{
    // NULL means the bar's own parent, which must then be a frame window; a parent passed in may
    // be any window. Both fail with 0 by 0.
    if (!parent) {
        parent = GetParent();
        if (!dynamic_cast<CFrameWnd*>(parent))
            return CSize(0, 0);
    }
    if (!parent || !parent->m_hWnd)
        return CSize(0, 0);
    CRect client;
    parent->GetClientRect(&client);
    return client.Size();
}

// Only part 1 yields a cursor. These are shared system cursors, so the caller must not destroy
// them.
HCURSOR CDlgToolBarBase::GetEdgeRect(RECT* rect, int width, int part) const
{
    const DWORD side = DockSide();
    EdgeRectForSide(rect, side, width, part);
    if (part != 1)
        return nullptr;
    HCURSOR arrow = ::LoadCursorA(nullptr, IDC_ARROW);
    if (!side)
        return arrow;
    HCURSOR sizing = ::LoadCursorA(nullptr, IsAcrossVertical(side) ? IDC_SIZENS : IDC_SIZEWE);
    return sizing ? sizing : arrow;
}

int CDlgToolBarBase::Extent() const
{
    return IsAcrossVertical(DockSide()) ? m_sizeDefault.cy : m_sizeDefault.cx;
}

// Changes the stored number only; the window follows when ApplyLayout runs.
void CDlgToolBarBase::SetExtent(int extent)
{
    if (IsAcrossVertical(DockSide()))
        m_sizeDefault.cy = extent;
    else
        m_sizeDefault.cx = extent;
}

int CDlgToolBarBase::ParentExtent() const
{
    const CSize parent = GetParentClientSize(GetParent());
    return IsAcrossVertical(DockSide()) ? parent.cy : parent.cx;
}

// Fractions are cut off: half of 801 is 400. GetBarCommandCheck compares against the same
// function, so a share set by command is recognised in spite of the cut.
int CDlgToolBarBase::ShareExtent(UINT id, int parentExtent)
{
    switch (id) {
    case BARCMD_SHARE30:
        return static_cast<int>(parentExtent * 0.3);
    case BARCMD_SHARE50:
        return static_cast<int>(parentExtent * 0.5);
    case BARCMD_SHARE75:
        return static_cast<int>(parentExtent * 0.75);
    default:
        return parentExtent;
    }
}

CMapWordToPtr* CDlgToolBarBase::GetOwnerBarMap() const
{
    IShellBars* bars = GetShellBars();
    return bars ? bars->OwnerBarMapOf(GetParent()) : nullptr;
}

// Takes no size: callers must have set m_sizeDefault before, since the frame's new layout works
// from what the bar keeps.
void CDlgToolBarBase::ApplyLayout()
{
    CRect client;
    GetClientRect(&client);
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, 0, nullptr, &client);
    if (CFrameWnd* frame = ParentFrame(this))
        frame->RecalcLayout();
}

// The ids are tested as ranges, so their numeric order matters: up to 105 they set an extent, 106
// to 109 a side, and 116 falls through to the layout alone. Toggles and hide-all act on other bars
// and return before this bar's layout.
void CDlgToolBarBase::ExecuteBarCommand(UINT id)
{
    if (!m_hWnd || !::IsWindow(m_hWnd))
        return;
    // Indexed by the distance from BARCMD_TOGGLE_BOTTOM_HUB: id 113 gives index 2, bar type 4099.
    static constexpr std::array<WORD, 4> kToggledTypes{4097, 4098, 4099, 4100};
    switch (id) {
    case BARCMD_NONE:
        return;
    case BARCMD_TOGGLE_BOTTOM_HUB:
    case BARCMD_TOGGLE_MAIN:
    case BARCMD_TOGGLE_STATUS:
    case BARCMD_TOGGLE_STATUS2: {
        auto* bar = dynamic_cast<CDlgToolBarBase*>(
            FindFrameBar(GetOwnerBarMap(), kToggledTypes[id - BARCMD_TOGGLE_BOTTOM_HUB]));
        // The other bar decides by its own state whether it opens or closes. Only the bottom hub
        // has a substitute when its bar is missing: the active page is told to toggle its own.
        if (bar)
            bar->SetExpandMode(-1);
        else if (id == BARCMD_TOGGLE_BOTTOM_HUB)
            if (CFrameWnd* page = GetActiveChildFrameOf())
                page->SendMessage(WM_COMMAND, ID_PAGE_TOGGLE_BOTTOM_BAR, 0);
        return;
    }
    case BARCMD_HIDE_ALL:
        // Hides the windows without touching their stored sizes; bars with no dock site are passed
        // over.
        ForEachFrameBar(GetOwnerBarMap(), [](CControlBar* bar) {
            if (bar->m_pDockSite)
                bar->m_pDockSite->ShowControlBar(bar, FALSE, FALSE);
        });
        return;
    default:
        break;
    }
    CFrameWnd* frame = ParentFrame(this);
    if (!frame || id > BARCMD_RELAYOUT)
        return;
    const DWORD side = DockSide();
    if (id <= BARCMD_SHARE100) {
        int extent = 0;
        // A resizable bar keeps one pixel.
        if (id == BARCMD_COLLAPSE)
            extent = IsResizable() ? 1 : 0;
        else if (id == BARCMD_RESTORE) {
            const CSize size = GetDefaultSize();
            extent = IsAcrossVertical(side) ? size.cy : size.cx;
            frame->ShowControlBar(this, TRUE, FALSE);
        } else
            extent = ShareExtent(id, ParentExtent());
        // An unchanged extent needs no layout. For a restore the bar has already been shown by
        // now, so a merely hidden bar still comes back.
        if (extent == Extent())
            return;
        SetExtent(extent);
    } else if (id <= BARCMD_DOCK_RIGHT) {
        // The saved size is used only while OnPageKind holds the flag; a side picked from the menu
        // starts from the default size.
        CSize size = (m_flags & DLGBAR_REDOCK_SAVED) ? m_savedSize : GetDefaultSize();
        frame->ShowControlBar(this, TRUE, FALSE);
        static constexpr std::array<DWORD, 4> kAlign{CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT,
                                                     CBRS_ALIGN_RIGHT};
        // Both tables follow the order of the dock ids: 108 gives index 2, left in each.
        static constexpr std::array<DWORD, 4> kSide{DLGBAR_DOCK_TOP, DLGBAR_DOCK_BOTTOM, DLGBAR_DOCK_LEFT,
                                                    DLGBAR_DOCK_RIGHT};
        // The frame places the bar by its CBRS style while this class reads the side from m_flags,
        // so the two must change together.
        SetBarStyle(kAlign[id - BARCMD_DOCK_TOP]);
        m_flags = (m_flags & ~DLGBAR_DOCK_MASK) | kSide[id - BARCMD_DOCK_TOP];
        // The extent across the new side comes from the size to use.
        if (id <= BARCMD_DOCK_BOTTOM)
            m_sizeDefault.cy = size.cy;
        else
            m_sizeDefault.cx = size.cx;
    }
    ApplyLayout();
    // Follows every applied command, a collapse included, so after a collapse the saved extent is
    // 1 as well.
    m_savedSize = m_sizeDefault;
    LayoutContent();
}

UINT CDlgToolBarBase::GetBarCommandCheck(UINT id) const
{
    const DWORD side = DockSide();
    if (id <= BARCMD_SHARE100) {
        if (!side)
            return 0;
        const int parent = ParentExtent();
        const int value = (id == BARCMD_COLLAPSE || id == BARCMD_RESTORE) ? parent : ShareExtent(id, parent);
        // Only an exact match is ticked: in a parent extent of 800, an extent of 400 ticks the 50%
        // entry and a drag to 401 clears it.
        return Extent() == value ? MF_CHECKED : 0;
    }
    switch (id) {
    case BARCMD_DOCK_TOP:
        return side == DLGBAR_DOCK_TOP ? MF_CHECKED : 0;
    case BARCMD_DOCK_BOTTOM:
        return side == DLGBAR_DOCK_BOTTOM ? MF_CHECKED : 0;
    case BARCMD_DOCK_LEFT:
        return side == DLGBAR_DOCK_LEFT ? MF_CHECKED : 0;
    case BARCMD_DOCK_RIGHT:
        return side == DLGBAR_DOCK_RIGHT ? MF_CHECKED : 0;
    case BARCMD_TOGGLE_BOTTOM_HUB:
    case BARCMD_TOGGLE_MAIN:
    case BARCMD_TOGGLE_STATUS:
    case BARCMD_TOGGLE_STATUS2: {
        const auto* bar = dynamic_cast<CDlgToolBarBase*>(
            FindFrameBar(GetOwnerBarMap(), static_cast<WORD>(4097 + id - BARCMD_TOGGLE_BOTTOM_HUB)));
        return bar && bar->IsExpanded() ? MF_CHECKED : 0;
    }
    default:
        return 0;
    }
}

// The numbers in the table are the BARCMD_ values 100 to 109 and must change with them. The first
// entry closes or opens, depending on the present state.
void CDlgToolBarBase::ShowBarMenu()
{
    struct Entry {
        const char* text;
        int id;  // -1 separator, -2 left out
    };
    const BOOL resizable = IsResizable();
    const BOOL sides = OffersSideDocking();
    const std::array<Entry, 11> entries{{
        {IsExpanded() ? "关闭" : "打开", IsExpanded() ? 100 : 101},
        {nullptr, -1},
        {"放大到30%", resizable ? 102 : -2},
        {"放大到50%", resizable ? 103 : -2},
        {"放大到75%", resizable ? 104 : -2},
        {"放大到100%", resizable ? 105 : -2},
        {nullptr, resizable ? -1 : -2},
        {"位于上部", 106},
        {"位于下部", 107},
        {"位于左边", sides ? 108 : -2},
        {"位于右边", sides ? 109 : -2},
    }};
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    for (const Entry& entry : entries) {
        if (entry.id == -2)
            continue;
        if (entry.id == -1)
            menu.AppendMenu(MF_SEPARATOR);
        else
            menu.AppendMenu(MF_STRING | GetBarCommandCheck(static_cast<UINT>(entry.id)),
                            static_cast<UINT>(entry.id), entry.text);
    }
    CPoint cursor;
    ::GetCursorPos(&cursor);
    // The bar is the menu's owner, so the pick arrives as WM_COMMAND in OnCommand and nothing is
    // returned here.
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

// A nonzero mode opens the bar on the side it already has, and mode 0 collapses it. The page kind
// is recorded even for a bar with no side.
void CDlgToolBarBase::OnPageKind(int mode, UINT pageKind, const CStockInfo*)
{
    const DWORD side = DockSide();
    UINT redock = 0;
    if (side == DLGBAR_DOCK_TOP)
        redock = BARCMD_DOCK_TOP;
    else if (side == DLGBAR_DOCK_LEFT)
        redock = BARCMD_DOCK_LEFT;
    else if (side == DLGBAR_DOCK_BOTTOM)
        redock = BARCMD_DOCK_BOTTOM;
    else if (side == DLGBAR_DOCK_RIGHT)
        redock = BARCMD_DOCK_RIGHT;
    const bool changed = static_cast<int>(pageKind) != g_lastPageKind;
    if (changed) {
        if (pageKind == 3 || pageKind == 4 || pageKind == 15)
            m_flags |= DLGBAR_CHART_KIND;
        else
            m_flags &= ~DLGBAR_CHART_KIND;
        g_lastPageKind = static_cast<int>(pageKind);
    }
    if (!redock)
        return;
    const int extent = Extent();
    if (mode != 0) {
        // While the kind stays the same, an open bar is left alone and so keeps the size the user
        // dragged it to.
        if (!changed && extent > 1)
            return;
        // A collapsed bar has a saved extent of 1, which would reopen it collapsed; it therefore
        // takes the default size. An extent of 200 is kept through the saved size.
        if (extent != 1)
            m_flags |= DLGBAR_REDOCK_SAVED;
        ExecuteBarCommand(redock);
        // The flag holds for this one command, or later menu picks would use the saved size too.
        m_flags &= ~DLGBAR_REDOCK_SAVED;
    } else {
        if (!changed && extent == 1)
            return;
        ExecuteBarCommand(BARCMD_COLLAPSE);
    }
}

// Typing over the bar goes to the active page's view, which is made active first; the up and down
// arrows stay with the bar's child. TRUE stops the loop from translating or dispatching the
// message again. Without a live view the base class handles it.
BOOL CDlgToolBarBase::PreTranslateMessage(MSG* pMsg)
{
    const bool key = (pMsg->message == WM_KEYDOWN && pMsg->wParam != VK_UP && pMsg->wParam != VK_DOWN) ||
                     pMsg->message == WM_CHAR;
    if (key) {
        CFrameWnd* page = GetActiveChildFrameOf();
        CView* view = page ? page->GetActiveView() : nullptr;
        if (view && ::IsWindow(view->m_hWnd)) {
            page->SetActiveView(view, TRUE);
            view->SendMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
            return TRUE;
        }
    }
    return CDialogBarBase::PreTranslateMessage(pMsg);
}

void CDlgToolBarBase::OnLButtonDown(UINT nFlags, CPoint point)
{
    CDialogBarBase::OnLButtonDown(nFlags, point);
    CRect corner;
    GetClientRect(&corner);
    GetEdgeRect(&corner, BAR_CORNER_WIDTH, 0);
    // Tested before the grip because the two overlap: docked left in 200 by 100, the point (197,
    // 95) lies in both and opens the menu.
    if (corner.PtInRect(point)) {
        ShowBarMenu();
        return;
    }
    if (!DockSide() || !IsResizable() || !GetActiveChildFrameOf())
        return;
    CRect grip;
    GetClientRect(&grip);
    GetEdgeRect(&grip, BAR_GRIP_WIDTH, 1);
    if (!grip.PtInRect(point))
        return;
    TrackEdge(point);
}

// Returns only when the drag is over. The bar keeps its place meanwhile; just the line moves.
void CDlgToolBarBase::TrackEdge(CPoint start)
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd)
        return;
    CRect barRect;
    GetWindowRect(&barRect);
    main->ScreenToClient(&barRect);
    CClientDC dc(main);
    CPen pen(PS_SOLID, 1, PublicColor(BAR_COLOR_TRACK_LINE, RGB(0, 0, 0)));
    CPen* oldPen = dc.SelectObject(&pen);
    const DWORD side = DockSide();
    CRect none(0, 0, 0, 0);
    // An empty rectangle and width 0, since only the cursor is wanted.
    HCURSOR cursor = GetEdgeRect(&none, 0, 1);
    // With the capture, moves outside the bar still arrive in the bar's client coordinates, the
    // same ones start is given in.
    SetCapture();
    ::SetCursor(cursor);

    // The track line in main-window coordinates, drawn inverted so a second
    // drawing erases it.
    bool lineShown = false;
    CPoint line;
    auto drawLine = [&](CPoint at) {
        const int oldRop = dc.SetROP2(R2_NOT);
        if (IsAcrossVertical(side)) {
            dc.MoveTo(barRect.left, at.y);
            dc.LineTo(barRect.right, at.y);
        } else {
            dc.MoveTo(at.x, barRect.top);
            dc.LineTo(at.x, barRect.bottom);
        }
        dc.SetROP2(oldRop);
    };

    int dx = 0;
    int dy = 0;
    MSG msg{};
    while (::GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_MOUSEMOVE) {
            ::SetCursor(cursor);
            // The casts keep the sign when the mouse is left of or above the bar: 0xFFF6 is -10,
            // so from a start of 198 dx is -208.
            dx = static_cast<short>(LOWORD(msg.lParam)) - start.x;
            dy = static_cast<short>(HIWORD(msg.lParam)) - start.y;
            CPoint now;
            ::GetCursorPos(&now);
            main->ScreenToClient(&now);
            // The old line must be inverted again at its old place before line takes the new one,
            // or it would stay on screen.
            if (lineShown)
                drawLine(line);
            line = now;
            lineShown = true;
            drawLine(line);
            continue;
        }
        if (msg.message == WM_LBUTTONDOWN)
            continue;
        if (msg.message == WM_KEYDOWN) {
            if (msg.wParam == VK_ESCAPE)
                break;
            continue;
        }
        // The program asks every loop to end (its end): as a release.
        if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP || msg.message == WM_CANCELMODE)
            break;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    // This loop has swallowed the quit message, so it is posted again for the outer loop to end as
    // well.
    if (msg.message == WM_QUIT)
        ::PostQuitMessage(static_cast<int>(msg.wParam));
    ::ReleaseCapture();
    // Growth means moving the inner edge away from the docked side, hence the signs: a bottom bar
    // of 200 dragged up by 30 has dy -30 and becomes 230.
    if (dx != 0 || dy != 0) {
        if (side == DLGBAR_DOCK_BOTTOM)
            m_sizeDefault.cy -= dy;
        else if (side == DLGBAR_DOCK_TOP)
            m_sizeDefault.cy += dy;
        else if (side == DLGBAR_DOCK_LEFT)
            m_sizeDefault.cx += dx;
        else if (side == DLGBAR_DOCK_RIGHT)
            m_sizeDefault.cx -= dx;
        if (lineShown)
            drawLine(line);
        // Dragging past the far edge collapses the bar instead of making it negative: a top bar of
        // 200 with dy -250 would be -50 and becomes 1.
        m_sizeDefault.cy = std::max<int>(m_sizeDefault.cy, 1);
        m_sizeDefault.cx = std::max<int>(m_sizeDefault.cx, 1);
        m_savedSize = m_sizeDefault;
        ApplyLayout();
    }
    // The pen is destroyed before the device context, so it must not be selected any more.
    dc.SelectObject(oldPen);
}
