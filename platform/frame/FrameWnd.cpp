/*
 * Runs a frame window from creation to close: it places the bars and gives the active view the
 * room left over, routes commands, and keeps title, menu and status text current. RecalcLayout
 * goes through RepositionBars, where children cut their room from one shared rectangle and the
 * moves are gathered in a WindowMoves batch, applied at the end. Commands pass from the active
 * view to the frame and then to the application. Slower updates are noted in m_nIdleFlags and
 * carried out by OnIdleUpdateCmdUI. Frames delete themselves in PostNcDestroy, so they must be
 * created with new.
 */
#include "platform/frame/FrameWnd.h"

#include <algorithm>

#include "platform/controls/Menu.h"
#include "platform/gdi/DC.h"
#include "platform/controls/WinDialogs.h"
#include "platform/frame/ControlBar.h"
#include "platform/frame/DockBar.h"
#include "platform/frame/DocTemplate.h"
#include "platform/frame/Document.h"
#include "platform/frame/MenuBar.h"
#include "platform/frame/PreviewView.h"
#include "platform/frame/Shell.h"
#include "platform/frame/View.h"
#include "platform/frame/detail/FrameInternals.h"
#include "platform/window/WinApp.h"

using tidemark::frame::detail::WindowMoves;

namespace {

// Each thread has its own frame list and routing frame, so a frame constructed on one thread is
// not found from another.
thread_local AFX_MODULE_THREAD_STATE t_moduleState;
thread_local CFrameWnd* t_routingFrame = nullptr;

// Ids compare as the low word: bars made with id -1 are 0xFFFF.
UINT ControlId(HWND hWnd) { return static_cast<WORD>(::GetDlgCtrlID(hWnd)); }

// Null for a handle without a permanent object and for a window that is not a frame, so callers
// can climb through foreign windows.
CFrameWnd* FrameOf(HWND hWnd)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    return DYNAMIC_DOWNCAST(CFrameWnd, wnd);
}

}  // namespace

// ---------------------------------------------------------------------------
// Frame list, routing frame, helpers

AFX_MODULE_THREAD_STATE* AfxGetModuleThreadState() { return &t_moduleState; }

void CFrameWndList::AddHead(CFrameWnd* pFrame)
{
    pFrame->m_pNextFrameWnd = m_pHead;
    m_pHead = pFrame;
}

// Walks the links rather than the frames, so unhooking the head needs no special case. FALSE means
// the frame was not in the list, and nothing changes then.
BOOL CFrameWndList::Remove(CFrameWnd* pFrame)
{
    for (CFrameWnd** link = &m_pHead; *link; link = &(*link)->m_pNextFrameWnd) {
        if (*link == pFrame) {
            *link = pFrame->m_pNextFrameWnd;
            pFrame->m_pNextFrameWnd = nullptr;
            return TRUE;
        }
    }
    return FALSE;
}

// The old frame is saved in the same step that installs the new one. Nested pushes therefore
// unwind like a stack, provided the objects are destroyed in reverse order, as locals are.
CPushRoutingFrame::CPushRoutingFrame(CFrameWnd* pNewRoutingFrame)
    : m_pOldRoutingFrame(std::exchange(t_routingFrame, pNewRoutingFrame))
{
}

CPushRoutingFrame::~CPushRoutingFrame() { t_routingFrame = m_pOldRoutingFrame; }

CFrameWnd* AfxGetRoutingFrame() { return t_routingFrame; }

CWnd* AfxGetDescendantWindow(HWND hWnd, int nID, BOOL bOnlyPerm)
{
    // A direct child first, then the deepest child of the same id below it,
    // then any descendant.
    if (HWND child = ::GetDlgItem(hWnd, nID)) {
        // Recursion goes down before the child itself is answered, so of two nested windows with
        // the same id the inner one wins.
        if (::GetTopWindow(child))
            if (CWnd* deeper = AfxGetDescendantWindow(child, nID, bOnlyPerm))
                return deeper;
        // With bOnlyPerm, a match that has no permanent object answers null here, and the search
        // below is not reached.
        return bOnlyPerm ? CWnd::FromHandlePermanent(child) : CWnd::FromHandle(child);
    }
    for (HWND child = ::GetTopWindow(hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::GetTopWindow(child))
            if (CWnd* found = AfxGetDescendantWindow(child, nID, bOnlyPerm))
                return found;
    return nullptr;
}

void AfxSetWindowText(HWND hWnd, LPCSTR lpszNew)
{
    CString current;
    const int length = ::GetWindowTextLengthA(hWnd);
    // One byte more than the length leaves room for the terminator that GetWindowText writes; the
    // resize afterwards drops it so the comparison sees the text alone.
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    ::GetWindowTextA(hWnd, buffer.data(), length + 1);
    buffer.resize(static_cast<size_t>(length));
    // Setting a caption repaints it, so an unchanged text is left alone. A null text counts as
    // empty on both sides of the test.
    if (buffer != (lpszNew ? lpszNew : ""))
        ::SetWindowTextA(hWnd, lpszNew ? lpszNew : "");
}

void AfxRepositionWindow(AFX_SIZEPARENTPARAMS* lpLayout, HWND hWnd, LPCRECT lpRect)
{
    // Three cases: no layout moves the window now, a layout without a batch is a query and moves
    // nothing, and a layout with a batch postpones the move until Apply.
    if (!lpLayout) {
        tidemark::frame::detail::MoveChild(hWnd, *lpRect);
        return;
    }
    if (!lpLayout->hDWP)
        return;  // a query: nothing moves
    static_cast<WindowMoves*>(lpLayout->hDWP)->Add(hWnd, *lpRect);
}

namespace tidemark::frame {
// The batch crosses this boundary as a void pointer, so it must really be a WindowMoves, as the
// hDWP of a layout is; null is not accepted.
void ApplyLayoutMoves(void* batch) { static_cast<detail::WindowMoves*>(batch)->Apply(); }
}  // namespace tidemark::frame

namespace tidemark::frame::detail {

// Compares addresses and never looks inside the argument, so it can be asked about a frame that
// may already be deleted. It covers the frames of the calling thread.
bool IsLiveFrame(const CFrameWnd* frame)
{
    for (CFrameWnd* f = t_moduleState.m_frameList.GetHead(); f; f = f->m_pNextFrameWnd)
        if (f == frame)
            return true;
    return false;
}

// Built-in texts for when the string table has no entry. An unknown id gives an empty string,
// never null. Some texts are formats whose %u places the caller fills with page numbers; the page
// description holds two of them, for a single page and for a range, each ended by a newline.
const char* FrameworkText(UINT nID)
{
    switch (nID) {
    case AFX_IDP_FAILED_TO_CREATE_DOC:
        return "创建空文档失败。";
    case AFX_IDS_IDLEMESSAGE:
        return "就绪";
    case AFX_IDS_ALLFILTER:
        return "所有文件 (*.*)";
    case AFX_IDP_FAILED_TO_START_PRINT:
        return "无法启动打印作业。";
    case AFX_IDP_PRINTER_UNAVAILABLE:
        return "指定的打印机不能打开。";
    case AFX_IDP_COMMAND_FAILURE:
        return "命令失败。";
    case AFX_IDS_PRINTPAGENUM:
        return "页 %u";
    case AFX_IDS_ONEPAGE:
        return "单页";
    case AFX_IDS_TWOPAGE:
        return "两页";
    case AFX_IDS_PREVIEWPAGEDESC:
        return "第 %u 页\n第 %u-%u 页\n";
    default:
        return "";
    }
}

void ShowFrameworkMessage(UINT nID)
{
    CString text;
    if (!text.LoadString(nID))
        text = FrameworkText(nID);
    CWnd* main = AfxGetMainWnd();
    ::MessageBoxA(main ? main->GetSafeHwnd() : nullptr, text.GetString(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// Answers in the coordinates SetWindowPos expects: a child's rectangle in its parent's client
// area, any other window's on the screen. Both corners are mapped in one call, hence the 2.
RECT ChildRect(HWND hWnd)
{
    RECT rect{};
    ::GetWindowRect(hWnd, &rect);
    if (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD)
        ::MapWindowPoints(nullptr, ::GetParent(hWnd), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void MoveChild(HWND hWnd, const RECT& rect, bool repaint)
{
    const RECT old = ChildRect(hWnd);
    // An unchanged rectangle ends here, which spares the window a needless size message and
    // repaint when a layout is run again.
    if (old.left == rect.left && old.top == rect.top && old.right == rect.right && old.bottom == rect.bottom)
        return;
    ::SetWindowPos(hWnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

// A window appears once in the batch. A second Add replaces its rectangle but keeps its place in
// the order, so the last request wins.
void WindowMoves::Add(HWND hWnd, const RECT& rect)
{
    for (Move& move : moves)
        if (move.hWnd == hWnd) {
            move.rect = rect;
            return;
        }
    moves.push_back({hWnd, rect});
}

void WindowMoves::Apply()
{
    // Moving a window may lay out others: take the list first.
    std::vector<Move> pending;
    // With the list swapped out, moves added while these are applied go into the emptied member
    // and do not disturb the loop. They wait for another Apply. A window destroyed by an earlier
    // move is skipped.
    pending.swap(moves);
    for (const Move& move : pending)
        if (::IsWindow(move.hWnd))
            MoveChild(move.hWnd, move.rect);
}

}  // namespace tidemark::frame::detail

// ---------------------------------------------------------------------------
// CWnd members of the frame layer

CFrameWnd* CWnd::GetParentFrame() const
{
    if (!m_hWnd)
        return nullptr;
    // The climb starts at the parent, so a frame never finds itself. For a popup-style window
    // GetParent answers the owner, which leads from a floating window to the frame that owns it.
    for (HWND up = ::GetParent(m_hWnd); up; up = ::GetParent(up))
        if (CFrameWnd* frame = FrameOf(up))
            return frame;
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const
{
    if (!m_hWnd)
        return nullptr;
    CFrameWnd* frame = FrameOf(m_hWnd);
    if (!frame)
        frame = GetParentFrame();
    // Climbs until a frame has no frame above it. The window itself counts if it is a frame, so a
    // top-level frame answers itself; null means there is no frame at or above the window.
    while (frame) {
        CFrameWnd* up = frame->GetParentFrame();
        if (!up)
            break;
        frame = up;
    }
    return frame;
}

// Lays out the children inside the client area, or inside lpRectClient when given. Children with
// ids from nIDFirst to nIDLast each take a strip from layout.rect in turn, and the child
// nIDLeftOver gets what remains. With reposQuery nothing moves and the outcome is written to
// lpRectParam.
void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlags, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch)
{
    if (!m_hWnd)
        return;
    WindowMoves moves;
    AFX_SIZEPARENTPARAMS layout{};
    layout.bStretch = bStretch;
    // The null batch is how the bars learn that this is a query: AfxRepositionWindow then drops
    // their moves while they still take their room from the rectangle.
    layout.hDWP = (nFlags & reposQuery) ? nullptr : &moves;
    if (lpRectClient)
        layout.rect = *lpRectClient;
    else
        ::GetClientRect(m_hWnd, &layout.rect);

    HWND leftOver = nullptr;
    nIDLeftOver = static_cast<WORD>(nIDLeftOver);
    // The walk follows the z-order from the top, and that order decides the layout: a bar met
    // earlier takes its strip across the full room, and later ones share what it left. Changing
    // the z-order of bars changes the look of the frame.
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const UINT id = ControlId(child);
        if (id == nIDLeftOver && nIDLeftOver != 0)
            leftOver = child;
        else if (id >= nIDFirst && id <= nIDLast && CWnd::FromHandlePermanent(child))
            ::SendMessageA(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    }

    // A stretched query answers the room still free; otherwise the answer is the total size the
    // bars asked for, placed at 0,0. The left-over child is not touched in either case.
    if (nFlags & reposQuery) {
        if (lpRectParam) {
            if (bStretch)
                *lpRectParam = layout.rect;
            else
                *lpRectParam = RECT{0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy};
        }
        return;
    }
    if (leftOver) {
        // Here lpRectParam holds four margins, not a rectangle. With margins of 2 all round, a
        // room of 0,40,800,600 becomes 2,42,798,598.
        if ((nFlags & reposExtra) && lpRectParam) {
            layout.rect.left += lpRectParam->left;
            layout.rect.top += lpRectParam->top;
            layout.rect.right -= lpRectParam->right;
            layout.rect.bottom -= lpRectParam->bottom;
        }
        // When the bars need more than the window has, the right or bottom edge can pass the
        // opposite one; the room is then made empty instead of negative.
        if (layout.rect.right < layout.rect.left)
            layout.rect.right = layout.rect.left;
        if (layout.rect.bottom < layout.rect.top)
            layout.rect.bottom = layout.rect.top;
        if (CWnd* wnd = CWnd::FromHandle(leftOver))
            wnd->CalcWindowRect(&layout.rect, adjustBorder);
        // The pane joins the same batch as the bars, and nothing has moved until Apply below,
        // after all of them have answered.
        AfxRepositionWindow(&layout, leftOver, &layout.rect);
    }
    moves.Apply();
}

void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType)
{
    DWORD exStyle = GetExStyle();
    // The rectangle grows outward by the window's borders. With adjustBorder the sunken client
    // edge is left out of the sum, so that edge is drawn inside the room while a plain border
    // falls outside it.
    if (nAdjustType == adjustBorder)
        exStyle &= ~WS_EX_CLIENTEDGE;
    ::AdjustWindowRectEx(lpClientRect, GetStyle(), FALSE, exStyle);
}

// ---------------------------------------------------------------------------
// CFrameWnd

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

// The toolbar and status bar commands have the same numbers as the control ids of those bars,
// 0xE800 and 0xE801, so one pair of handlers can find the bar from the command id. They are
// ON_COMMAND_EX entries because OnBarCheck may decline a command.
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_ACTIVATE()
    ON_WM_NCACTIVATE()
    ON_WM_ERASEBKGND()
    ON_WM_INITMENUPOPUP()
    ON_WM_MENUSELECT()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
    ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
    ON_MESSAGE(WM_ACTIVATETOPLEVEL, OnActivateTopLevel)
    ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
    ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() { t_moduleState.m_frameList.AddHead(this); }

// The list holds plain pointers to bars and does not own them, so the bars are unhooked here, not
// deleted.
CFrameWnd::~CFrameWnd()
{
    t_moduleState.m_frameList.Remove(this);
    // Bars that outlive the frame must not point back at it.
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (bar->m_pDockSite == this)
            bar->m_pDockSite = nullptr;
    }
    m_listControlBars.RemoveAll();
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext)
{
    HMENU hMenu = nullptr;
    if (lpszMenuName) {
        // A frame without its menu resource still opens, without a menu.
        hMenu = ::LoadMenuA(nullptr, lpszMenuName);
    }
    // Set before CreateEx because OnCreateHelper reads it while the window is still being created.
    m_hMenuDefault = hMenu;
    m_strTitle = lpszWindowName;
    // CW_USEDEFAULT on the left stands for the whole rectangle. Taking the width from rectDefault
    // by subtraction would give a meaningless number, so all four values are replaced.
    const bool useDefault = rect.left == CW_USEDEFAULT;
    const int x = useDefault ? CW_USEDEFAULT : rect.left;
    const int y = useDefault ? CW_USEDEFAULT : rect.top;
    const int cx = useDefault ? CW_USEDEFAULT : rect.right - rect.left;
    const int cy = useDefault ? CW_USEDEFAULT : rect.bottom - rect.top;
    const HWND parent = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
    // The object may be gone when creation fails (PostNcDestroy deletes frames).
    const HMENU menuToFree = hMenu;
    // For a child window this argument of the creation call is the control id, not a menu, so a
    // child frame passes none and keeps its menu in m_hMenuDefault.
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, cx, cy, parent,
                  (dwStyle & WS_CHILD) ? nullptr : hMenu, pContext)) {
        // A window that failed late may have taken its menu down with it, which is why the handle
        // is tested first. Nothing here may touch a member.
        if (menuToFree && ::IsMenu(menuToFree))
            ::DestroyMenu(menuToFree);
        return FALSE;
    }
    return TRUE;
}

void CFrameWnd::LoadFrameResources(UINT nIDResource)
{
    m_nIDHelp = nIDResource;
    CString full;
    if (full.LoadString(nIDResource)) {
        // The resource string can carry several parts separated by newlines; the first is the
        // frame's title. "Editor\nDoc" gives "Editor", and a string without a newline is used
        // whole. If the string is missing, the title already set stays.
        int end = full.Find('\n');
        m_strTitle = end < 0 ? full : full.Left(end);
    }
}

// One resource id names the title string, the menu and the accelerator table. The title must be
// read first, since Create shows it as the caption.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    LoadFrameResources(nIDResource);
    const CString title = m_strTitle;
    if (!Create(nullptr, title.GetString(), dwDefaultStyle, rectDefault, pParentWnd, MAKEINTRESOURCEA(nIDResource), 0,
                pContext))
        return FALSE;
    m_hAccelTable = ::LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(nIDResource));
    // With a context the caller is still putting document and view together and brings the views
    // up to date later, through InitialUpdateFrame. Without one nobody else would, so it happens
    // here.
    if (!pContext)
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // The class has no background brush, so Windows itself paints nothing under the view; double
    // clicks are enabled.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), nullptr, nullptr);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    // An MDI child gets the MDI record; the context travels in its lParam.
    CCreateContext* context = nullptr;
    if (lpcs->dwExStyle & WS_EX_MDICHILD) {
        if (auto* mcs = static_cast<MDICREATESTRUCTA*>(lpcs->lpCreateParams))
            context = reinterpret_cast<CCreateContext*>(mcs->lParam);
    } else {
        context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    }
    return OnCreateHelper(lpcs, context);
}

// Runs inside WM_CREATE, where -1 makes the creation fail. The client comes before RecalcLayout so
// that the first layout already finds a pane to fill the room.
int CFrameWnd::OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // The window's menu is the frame's default menu.
    if (!(GetStyle() & WS_CHILD) && m_hMenuDefault && ::GetMenu(m_hWnd) != m_hMenuDefault)
        ::SetMenu(m_hWnd, m_hMenuDefault);
    if (!OnCreateClient(lpcs, pContext))
        return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    if (!pContext || !pContext->m_pNewViewClass)
        return nullptr;
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    auto* view = DYNAMIC_DOWNCAST(CWnd, object);
    if (!view) {
        delete object;
        return nullptr;
    }
    // A view that fails deletes itself (PostNcDestroy); a plain window does not.
    const bool selfDeleting = view->IsKindOf(RUNTIME_CLASS(CView));
    // The view starts with an empty rectangle; it gets its real place from the next layout, which
    // finds it by nID when that is AFX_IDW_PANE_FIRST.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this, nID, pContext)) {
        if (!selfDeleting)
            delete view;
        return nullptr;
    }
    // The view's own edge takes the place of the frame's.
    if (view->GetExStyle() & WS_EX_CLIENTEDGE)
        ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    return view;
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

// The old view is told before the new one, and both learn of each other. Null leaves the frame
// without an active view. Without bNotify the pointer changes silently, as InitialUpdateFrame
// needs before the views have their first update.
void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* pViewOld = m_pViewActive;
    if (pViewNew == pViewOld)
        return;
    m_pViewActive = nullptr;  // nothing is active while the views are told
    if (bNotify && pViewOld)
        pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
    m_pViewActive = pViewNew;
    if (bNotify && pViewNew)
        pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
}

CFrameWnd* CFrameWnd::GetActiveFrame() { return this; }

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    // -1 lets the frame choose: a hidden frame is shown, an iconic one restored, and one already
    // on screen keeps its state, maximized included, because nCmdShow stays -1 and ShowWindow is
    // skipped.
    if (nCmdShow == -1) {
        if (!IsWindowVisible())
            nCmdShow = SW_SHOWNORMAL;
        else if (IsIconic())
            nCmdShow = SW_RESTORE;
    }
    if (nCmdShow != -1)
        ShowWindow(nCmdShow);
    if (!(GetStyle() & WS_CHILD))
        ::BringWindowToTop(m_hWnd);
}

// The steps depend on their order: the view is made active silently, all descendants get their
// first update, the frame is shown, and then the view is told it is active. It therefore has its
// data before it is shown or activated.
void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    CView* view = nullptr;
    // If a view is active already, the local pointer stays null and the activation calls below are
    // skipped.
    if (!GetActiveView()) {
        CWnd* pane = AfxGetDescendantWindow(m_hWnd, AFX_IDW_PANE_FIRST, TRUE);
        view = DYNAMIC_DOWNCAST(CView, pane);
        if (view)
            SetActiveView(view, FALSE);
    }
    if (bMakeVisible) {
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        if (view)
            view->OnActivateFrame(WA_INACTIVE, this);
        ActivateFrame(-1);
        if (view && ::IsWindow(view->m_hWnd))
            view->OnActivateView(TRUE, view, view);
    }
    if (pDoc)
        pDoc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::SendActivationToViews(BOOL bActive)
{
    if (m_pViewActive)
        m_pViewActive->OnActivateFrame(bActive ? WA_ACTIVE : WA_INACTIVE, this);
}

// Called by every layout, so it must be cheap and create the bar once. Child frames, floating dock
// frames and frames without a menu get none.
void CFrameWnd::EnsureMenuBar()
{
    if (!m_bAutoMenuBar || m_pMenuBar || !m_hWnd || (GetStyle() & WS_CHILD))
        return;
    if (IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)) || !::GetMenu(m_hWnd))
        return;
    auto* bar = new CMenuBar;
    bar->m_bAutoDelete = TRUE;
    if (!bar->Create(this)) {
        delete bar;
        // Switching the feature off keeps later layouts from trying, and failing, again.
        m_bAutoMenuBar = FALSE;
        return;
    }
    // The menu band lies outside every other bar: first in the layout order.
    ::SetWindowPos(bar->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CFrameWnd::RecalcLayout(BOOL)
{
    // Creating the menu band or moving bars can send size messages that lead back here; the flag
    // makes such inner calls return at once, as the outer layout is still at work.
    if (m_bInRecalcLayout || !m_hWnd)
        return;
    m_bInRecalcLayout = TRUE;
    EnsureMenuBar();
    // The range covers all ids, so any child with a permanent object is offered a strip and may
    // ignore the message. m_rectBorder supplies the margins around the pane.
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposExtra, &m_rectBorder);
    m_bInRecalcLayout = FALSE;
}

void CFrameWnd::DelayRecalcLayout(BOOL bNotify)
{
    // Only records the wish; the idle handler does the layout. Several requests before the next
    // idle moment merge into one.
    m_nIdleFlags |= idleLayout | (bNotify ? idleNotify : 0);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && doc)
        UpdateFrameTitleForDocument(doc->GetTitle().GetString());
    else
        UpdateFrameTitleForDocument(nullptr);
}

// With title "Editor", document "Map1" and window number 2, the caption is "Map1:2 - Editor" when
// the prefix style is set and "Editor - Map1:2" otherwise. A number of zero or less adds no
// suffix, and without a document the title stands alone.
void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR lpszDocName)
{
    CString text;
    CString docPart;
    if (lpszDocName) {
        docPart = lpszDocName;
        if (m_nWindow > 0)
            docPart.AppendFormat(":%d", m_nWindow);
    }
    if (GetStyle() & FWS_PREFIXTITLE) {
        if (lpszDocName)
            text = docPart + " - ";
        text += m_strTitle;
    } else {
        text = m_strTitle;
        if (lpszDocName)
            text += " - " + docPart;
    }
    AfxSetWindowText(m_hWnd, text.GetString());
}

void CFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt)
{
    // The first menu found wins: the one passed in, then the one shared by the active document's
    // template, then the frame's default. If none exists the present menu stays.
    if (!hMenuAlt) {
        CDocument* doc = GetActiveDocument();
        if (doc && doc->GetDocTemplate())
            hMenuAlt = doc->GetDocTemplate()->m_hMenuShared;
        if (!hMenuAlt)
            hMenuAlt = m_hMenuDefault;
    }
    if (hMenuAlt && !(GetStyle() & WS_CHILD) && ::GetMenu(m_hWnd) != hMenuAlt)
        ::SetMenu(m_hWnd, hMenuAlt);
}

// ---------------------------------------------------------------------------
// Control bars

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    if (pBar && !m_listControlBars.Find(pBar))
        m_listControlBars.AddTail(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    if (POSITION pos = m_listControlBars.Find(pBar))
        m_listControlBars.RemoveAt(pos);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID)
{
    if (nID == 0)
        return nullptr;
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        // Compared as low words, so a bar created with id -1 is found by 0xFFFF as well as by -1.
        // The first match in the list is answered, and bars without a window are passed over.
        if (bar->m_hWnd && ControlId(bar->m_hWnd) == static_cast<WORD>(nID))
            return bar;
    }
    return nullptr;
}

CDockBar* CFrameWnd::GetDockBar(UINT nDockBarID) const
{
    if (!m_hWnd)
        return nullptr;
    HWND child = ::GetDlgItem(m_hWnd, static_cast<int>(nDockBarID));
    return child ? DYNAMIC_DOWNCAST(CDockBar, CWnd::FromHandlePermanent(child)) : nullptr;
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle)
{
    static const struct {
        UINT id;
        DWORD style;
    } sides[] = {
        {AFX_IDW_DOCKBAR_TOP, CBRS_TOP},
        {AFX_IDW_DOCKBAR_BOTTOM, CBRS_BOTTOM},
        {AFX_IDW_DOCKBAR_LEFT, CBRS_LEFT},
        {AFX_IDW_DOCKBAR_RIGHT, CBRS_RIGHT},
    };
    m_pFloatingFrameClass = RUNTIME_CLASS(CMiniDockFrameWnd);
    for (const auto& side : sides) {
        // The table's styles also hold border bits, so the test is cut down to the alignment bits:
        // CBRS_TOP is 0x2800, and of that 0x2000 counts. A side that already has its dock bar is
        // skipped, so calling again adds just the missing sides.
        if (!(dwDockStyle & side.style & CBRS_ALIGN_ANY) || GetDockBar(side.id))
            continue;
        auto* dock = new CDockBar(FALSE);
        dock->m_bAutoDelete = TRUE;
        if (!dock->Create(this, WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CHILD | WS_VISIBLE | side.style, side.id))
            delete dock;
    }
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect)
{
    // An id of 0, or one whose dock bar does not exist, gives null, and the overload below then
    // chooses the side itself.
    CDockBar* dock = nDockBarID ? GetDockBar(nDockBarID) : nullptr;
    DockControlBar(pBar, dock, lpRect);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect)
{
    if (!pBar || !pBar->m_hWnd)
        return;
    if (!pDockBar) {
        static const struct {
            UINT id;
            DWORD align;
        } sides[] = {
            {AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP},
            {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM},
            {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT},
            {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT},
        };
        // The side the bar is aligned to, else any side it may dock to.
        for (const auto& side : sides)
            if ((pBar->m_dwStyle & side.align) && (pBar->m_dwDockStyle & side.align) && GetDockBar(side.id)) {
                pDockBar = GetDockBar(side.id);
                break;
            }
        if (!pDockBar)
            for (const auto& side : sides)
                if ((pBar->m_dwDockStyle & side.align) && GetDockBar(side.id)) {
                    pDockBar = GetDockBar(side.id);
                    break;
                }
    }
    // Without a fitting dock bar, nothing is done and the bar keeps its place.
    if (!pDockBar)
        return;
    pDockBar->DockControlBar(pBar, lpRect);
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle)
{
    if (!pBar || !pBar->m_hWnd)
        return;
    // A bar already alone in its own floating frame only moves.
    if (pBar->m_pDockBar && pBar->m_pDockBar->m_bFloating && pBar->m_pDockBar->GetDockedCount() == 1) {
        CWnd* mini = pBar->m_pDockBar->GetParent();
        if (mini)
            ::SetWindowPos(mini->m_hWnd, nullptr, point.x, point.y, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        pBar->m_ptFloat = point;
        return;
    }
    auto* mini = new CMiniDockFrameWnd;
    if (!mini->Create(this, dwStyle)) {
        return;  // the frame deleted itself
    }
    ::SetWindowPos(mini->m_hWnd, nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The bar's alignment is replaced by the one asked for before it is docked, so the floating
    // dock bar lays it out in the new direction. Its other style bits are kept.
    pBar->m_dwStyle = (pBar->m_dwStyle & ~CBRS_ALIGN_ANY) | (dwStyle & CBRS_ALIGN_ANY);
    mini->m_wndDockBar.DockControlBar(pBar, nullptr);
    pBar->m_ptFloat = point;
    mini->RecalcLayout();
    // A hidden bar floats in a hidden frame, and a visible one shows it without taking the
    // activation. The layout after this closes the gap the bar left in its old place.
    if (pBar->GetStyle() & WS_VISIBLE)
        mini->ShowWindow(SW_SHOWNA);
    RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay)
{
    if (!pBar || !pBar->m_hWnd)
        return;
    CFrameWnd* frame = pBar->GetParentFrame();
    // The delayed way marks the bar and asks both its own frame and this one for a layout, since a
    // floating bar's parent is not this frame.
    if (bDelay) {
        pBar->DelayShow(bShow);
        if (frame)
            frame->DelayRecalcLayout();
        DelayRecalcLayout();
        return;
    }
    // A delayed show or hide still waiting would otherwise undo this call at the next idle moment.
    pBar->m_nStateFlags &= ~(CControlBar::delayHide | CControlBar::delayShow);
    ::SetWindowPos(pBar->m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE |
                       (bShow ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    if (pBar->IsFloating() && frame) {
        // The floating frame shows while it holds a visible bar.
        auto* dock = pBar->m_pDockBar;
        const bool any = dock && dock->GetDockedVisibleCount() > 0;
        frame->ShowWindow(any ? SW_SHOWNA : SW_HIDE);
        frame->RecalcLayout();
    } else {
        RecalcLayout();
    }
}

BOOL CFrameWnd::OnBarCheck(UINT nID)
{
    CControlBar* bar = GetControlBar(nID);
    // FALSE says the command was not handled, so it can travel on to another handler.
    if (!bar)
        return FALSE;
    ShowControlBar(bar, (bar->GetStyle() & WS_VISIBLE) == 0, FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    if (!bar) {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->SetCheck((bar->GetStyle() & WS_VISIBLE) != 0);
}

// ---------------------------------------------------------------------------
// Messages and commands

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Holds for the whole routing, so a handler can ask AfxGetRoutingFrame which frame the command
    // came through; the destructor restores the previous one on every return.
    CPushRoutingFrame push(this);
    // The active view first (it passes on to its document), then the frame,
    // then the application.
    if (CView* view = GetActiveView(); view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) { return CWnd::OnCommand(wParam, lParam); }

HACCEL CFrameWnd::GetDefaultAccelerator()
{
    // The frame's own table goes first; the one of the active document's template serves when the
    // frame loaded none. The result may be null.
    if (m_hAccelTable)
        return m_hAccelTable;
    CDocument* doc = GetActiveDocument();
    CDocTemplate* tmpl = doc ? doc->GetDocTemplate() : nullptr;
    return tmpl ? static_cast<HACCEL>(tmpl->m_hAccelTable) : nullptr;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // The order gives precedence: hot keys, then the base class, then the menu band, then the
    // accelerators. A message taken by one step does not reach the next, so a key bound twice goes
    // to the earlier one.
    if (tidemark::frame::DispatchHotKey(*pMsg))
        return TRUE;
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    if (m_pMenuBar && ::IsWindow(m_pMenuBar->m_hWnd) && m_pMenuBar->TranslateFrameMessage(pMsg))
        return TRUE;
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        HACCEL accel = GetDefaultAccelerator();
        return accel && ::TranslateAcceleratorA(m_hWnd, accel, pMsg);
    }
    return FALSE;
}

BOOL CFrameWnd::DestroyWindow() { return CWnd::DestroyWindow(); }

// The last message of the window has passed, so the object goes now. Pointers to the frame are
// dead after this, including in code that called DestroyWindow.
void CFrameWnd::PostNcDestroy() { delete this; }

void CFrameWnd::OnDestroy()
{
    // The frame's default menu goes with it unless another menu is shown.
    if (!(GetStyle() & WS_CHILD)) {
        HMENU current = ::GetMenu(m_hWnd);
        // Windows destroys the menu attached to a window along with it, so the default menu is
        // freed by hand just when it is not the attached one; freeing it in both cases would
        // destroy it twice.
        if (m_hMenuDefault && current != m_hMenuDefault && ::IsMenu(m_hMenuDefault))
            ::DestroyMenu(m_hMenuDefault);
        m_hMenuDefault = nullptr;
    }
    // The main-window pointer stays until OnNcDestroy: that is where the
    // thread's main window posts WM_QUIT and lets go of it.
    CWnd::OnDestroy();
}

// Closing can stop at several points: a close procedure set by the preview takes over entirely,
// the document can refuse, and for the main window the user can cancel saving. DestroyWindow is
// reached when none of these ended it.
void CFrameWnd::OnClose()
{
    if (m_lpfnCloseProc && m_lpfnCloseProc->lpfnCloseProc) {
        m_lpfnCloseProc->lpfnCloseProc(this);
        return;
    }
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->CanCloseFrame(this))
        return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // With an active document, CanCloseFrame has already been asked above; without one the
        // application asks about all modified documents.
        if (!doc && !app->SaveAllModified())
            return;
        app->CloseAllDocuments(FALSE);
        if (!app->m_pMainWnd)
            return;  // closing the documents took the main window with it
    }
    if (doc && doc->m_bAutoDelete) {
        // The last frame of a document closes the document, and with it this frame.
        bool otherFrame = false;
        for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
            CView* view = doc->GetNextView(pos);
            if (view->GetParentFrame() != this)
                otherFrame = true;
        }
        // A document shown in two frames survives the closing of one: otherFrame is then true, the
        // document is told through PreCloseFrame, and this frame alone is destroyed.
        if (!otherFrame) {
            doc->OnCloseDocument();
            return;
        }
        doc->PreCloseFrame(this);
    }
    DestroyWindow();
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // A minimized frame has no client area to share out, so its bars keep their places until it is
    // restored.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd)
{
    // The frame hands the keyboard on to its active view, so typing goes to the view and not to
    // the frame.
    if (m_pViewActive && ::IsWindow(m_pViewActive->m_hWnd))
        ::SetFocus(m_pViewActive->m_hWnd);
    else
        CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CWnd::OnActivate(nState, pWndOther, bMinimized);
    CFrameWnd* active = GetActiveFrame();
    if (!active)
        active = this;
    active->SendActivationToViews(nState != WA_INACTIVE);
    // A frame activated while minimized keeps the focus away from the view, which is not on
    // screen.
    if (nState != WA_INACTIVE && !bMinimized) {
        CView* view = active ? active->GetActiveView() : nullptr;
        if (view && ::IsWindow(view->m_hWnd))
            ::SetFocus(view->m_hWnd);
    }
}

BOOL CFrameWnd::OnNcActivate(BOOL bActive) { return CWnd::OnNcActivate(bActive); }

BOOL CFrameWnd::OnEraseBkgnd(CDC* pDC)
{
    // The view covers the client area; erasing under it would flicker.
    if (m_pViewActive && ::IsWindow(m_pViewActive->m_hWnd))
        return TRUE;
    return CWnd::OnEraseBkgnd(pDC);
}

// Runs just before a popup opens and lets the command handlers set each item's state, so checks
// and greying are current whenever the menu is seen. The window menu is left to Windows.
void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu)
{
    if (bSysMenu || !pPopupMenu)
        return;
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = pPopupMenu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0)
            continue;  // a separator
        if (state.m_nID == static_cast<UINT>(-1)) {
            // A popup item follows the state of its first command; it is
            // never disabled for want of a handler.
            state.m_pSubMenu = pPopupMenu->GetSubMenu(static_cast<int>(state.m_nIndex));
            if (!state.m_pSubMenu)
                continue;
            state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
            if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
                continue;
            state.DoUpdate(this, FALSE);
        } else {
            state.m_pSubMenu = nullptr;
            // An item without a handler is greyed if m_bAutoMenuEnable is set. Ids from 0xF000 up,
            // where the system commands lie, are exempt.
            state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
        }
        // An update handler may have inserted or removed items: move on past
        // the item just updated.
        const UINT count = pPopupMenu->GetMenuItemCount();
        if (count < state.m_nIndexMax) {
            // If a handler at index 3 of 6 items removes two, the count is 4 and the index steps
            // back to 1, since later items moved up. The new count then becomes the limit of the
            // loop.
            state.m_nIndex -= state.m_nIndexMax - count;
            while (state.m_nIndex < count &&
                   pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
                ++state.m_nIndex;
        }
        state.m_nIndexMax = count;
    }
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)
{
    if (nFlags == 0xFFFF && !hSysMenu) {
        // The menu closed: back to the idle text.
        m_nIDTracking = AFX_IDS_IDLEMESSAGE;
        SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
        return;
    }
    if (nFlags & (MF_SEPARATOR | MF_POPUP))
        m_nIDTracking = 0;
    else
        m_nIDTracking = nItemID;
    // Separators and popup items have no text of their own and show the idle text.
    SendMessage(WM_SETMESSAGESTRING, m_nIDTracking ? m_nIDTracking : AFX_IDS_IDLEMESSAGE);
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    // Each flag is cleared before its work starts, so a request made during that work survives for
    // the next idle moment instead of being wiped.
    if (m_nIdleFlags & idleMenu) {
        m_nIdleFlags &= ~idleMenu;
        OnUpdateFrameMenu(nullptr);
    }
    if (m_nIdleFlags & idleTitle) {
        m_nIdleFlags &= ~idleTitle;
        OnUpdateFrameTitle(TRUE);
    }
    if (m_nIdleFlags & idleLayout) {
        const BOOL notify = (m_nIdleFlags & idleNotify) != 0;
        m_nIdleFlags &= ~(idleLayout | idleNotify);
        RecalcLayout(notify);
        UpdateWindow();
    }
    return 0;
}

CWnd* CFrameWnd::GetMessageBar() { return AfxGetDescendantWindow(m_hWnd, AFX_IDW_STATUS_BAR, TRUE); }

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const
{
    rMessage.Empty();
    CString full;
    if (!full.LoadString(nID)) {
        rMessage = tidemark::frame::detail::FrameworkText(nID);
        return;
    }
    // As with the title, the text up to the first newline is used; a string missing from the
    // resources falls back to the built-in text, which may be empty.
    int end = full.Find('\n');
    rMessage = end < 0 ? full : full.Left(end);
}

// SendMessage returns after the text has been handled, so the pointer needs to live no longer than
// this call. Id 0 records that no string id is on show.
void CFrameWnd::SetMessageText(LPCSTR lpszText) { SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText)); }

void CFrameWnd::SetMessageText(UINT nID) { SendMessage(WM_SETMESSAGESTRING, nID, 0); }

// Answers the id of the message shown before, or the parent's answer when the text is passed up. A
// text pointer in lParam wins over an id in wParam, and with both zero the bar is cleared.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    const UINT lastId = m_nIDLastMessage;
    m_nIDLastMessage = static_cast<UINT>(wParam);
    CWnd* bar = GetMessageBar();
    if (!bar) {
        // An MDI child passes the text on to its main frame.
        if (CFrameWnd* parent = GetParentFrame())
            return parent->SendMessage(WM_SETMESSAGESTRING, wParam, lParam);
        return lastId;
    }
    CString text;
    if (lParam)
        text = reinterpret_cast<LPCSTR>(lParam);
    else if (wParam)
        GetMessageString(static_cast<UINT>(wParam), text);
    bar->SetWindowText(text.GetString());
    return lastId;
}

LRESULT CFrameWnd::OnPopMessageString(WPARAM wParam, LPARAM lParam)
{
    return SendMessage(WM_SETMESSAGESTRING, wParam, lParam);
}

LRESULT CFrameWnd::OnActivateTopLevel(WPARAM wParam, LPARAM lParam) { return Default(); }

void CFrameWnd::OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState)
{
    // The preview shows in place of the frame's pane and bars; they come back afterwards.
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
        auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (!bar->m_hWnd || bar->GetDlgCtrlID() == AFX_IDW_PREVIEW_BAR)
            continue;
        if (bPreview) {
            if (bar->GetStyle() & WS_VISIBLE) {
                // The mark is set just on bars that were visible, so a bar the user had hidden
                // stays hidden when the preview ends.
                bar->m_nStateFlags |= CControlBar::tempHide;
                bar->ShowWindow(SW_HIDE);
            }
        } else if (bar->m_nStateFlags & CControlBar::tempHide) {
            bar->m_nStateFlags &= ~CControlBar::tempHide;
            bar->ShowWindow(SW_SHOWNA);
        }
    }
    if (bPreview) {
        // From now on OnClose calls the preview's procedure instead of closing the frame; leaving
        // the preview must clear it again, as the other branch does.
        m_lpfnCloseProc = pState;
        if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST)) {
            pane->ShowWindow(SW_HIDE);
            // The layout gives the left-over room to AFX_IDW_PANE_FIRST, so the hidden pane gives
            // up that id while the preview is shown and takes it back afterwards.
            pane->SetDlgCtrlID(AFX_IDW_PANE_SAVE);
        }
    } else {
        m_lpfnCloseProc = nullptr;
        if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_SAVE)) {
            pane->SetDlgCtrlID(AFX_IDW_PANE_FIRST);
            pane->ShowWindow(SW_SHOW);
        }
    }
    RecalcLayout();
}

void CFrameWnd::BeginModalState()
{
    // Calls nest, and the first one alone disables the window. A frame that was disabled already
    // is not recorded, so EndModalState will not enable it by mistake.
    if (m_cModalStack++ > 0)
        return;
    // The frame and the popups it owns stop taking input.
    m_disabledDuringModal.clear();
    if (IsWindowEnabled()) {
        m_disabledDuringModal.push_back(m_hWnd);
        EnableWindow(FALSE);
    }
}

void CFrameWnd::EndModalState()
{
    // After two Begin calls the first End lowers the count to 1 and returns; the second reaches 0
    // and enables what was recorded. An End without a Begin does nothing.
    if (m_cModalStack == 0 || --m_cModalStack > 0)
        return;
    for (HWND hWnd : m_disabledDuringModal)
        if (::IsWindow(hWnd))
            ::EnableWindow(hWnd, TRUE);
    m_disabledDuringModal.clear();
}
