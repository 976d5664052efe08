/*
 * Runs a main window whose client area holds many document windows, and those document windows
 * themselves. Most operations are messages to the MDI client window, which keeps the children,
 * their order and which one is active; both classes ask it rather than store the answer. Commands
 * and keys enter at the main frame and are offered to the active child before the frame handles
 * them. Activation runs the other way: the child is told, then updates its view, the captions and
 * the frame's menu. The client must exist before a child can be created, since the child's window
 * is made by it.
 */
#include "platform/frame/MDIFrameWnd.h"

#include "platform/controls/Menu.h"
#include "platform/frame/DocTemplate.h"
#include "platform/frame/Document.h"
#include "platform/frame/MenuBar.h"
#include "platform/frame/Shell.h"
#include "platform/frame/View.h"
#include "platform/frame/detail/FrameInternals.h"
#include "platform/window/WinApp.h"

namespace tidemark::frame::detail {
// Both return true when they have dealt with the message, with the answer in *result; on false the
// caller goes on to CFrameWnd::DefWindowProc and *result is not used.
bool MdiFrameMessage(HWND hWnd, HWND hWndClient, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
bool MdiChildMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
}  // namespace tidemark::frame::detail

// ---------------------------------------------------------------------------
// CMDIFrameWnd

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_COMMAND_EX(ID_WINDOW_ARRANGE, OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_CASCADE, OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_TILE_HORZ, OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateMDIWindowCmd)
    ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() { tidemark::frame::RegisterMdiClientClass(); }
CMDIFrameWnd::~CMDIFrameWnd() = default;

// Fills the pane with an MDI client instead of a view, so the create context is not used. The
// popup that will list the open children is looked up first, because the client takes it in its
// creation data; without one the client is made with a null window menu.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*)
{
    CMenu* windowMenu = nullptr;
    // LoadFrame keeps the default menu only once the window stands; while it
    // is being made the menu is the window's own.
    if (HMENU popup = GetWindowMenuPopup(m_hMenuDefault ? m_hMenuDefault : ::GetMenu(m_hWnd)))
        windowMenu = CMenu::FromHandle(popup);
    return CreateClient(lpcs, windowMenu);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT lpcs, CMenu* pWindowMenu)
{
    tidemark::frame::RegisterMdiClientClass();
    CLIENTCREATESTRUCT ccs{pWindowMenu ? static_cast<HANDLE>(pWindowMenu->GetSafeHmenu()) : nullptr,
                           AFX_IDM_FIRST_MDICHILD};
    // The frame's scroll bars belong to the client.
    DWORD style = WS_VISIBLE | WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | MDIS_ALLCHILDSTYLES;
    // Scroll bar styles move from the frame to the client: they are read from the creation data,
    // or from the live window when lpcs is null, added to the client's style and taken off the
    // frame. Left on both, they would give two sets of scroll bars. A style change shows only once
    // the non-client area is recalculated, hence SWP_FRAMECHANGED.
    const DWORD scroll = static_cast<DWORD>(lpcs ? lpcs->style : GetStyle()) & (WS_HSCROLL | WS_VSCROLL);
    style |= scroll;
    if (scroll)
        ModifyStyle(scroll, 0, SWP_FRAMECHANGED);
    // Created at 0 by 0, because the frame's layout sizes it later: the pane id makes it the
    // window that gets the room left over by the bars.
    m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, TM_MDICLIENT_CLASS, nullptr, style, 0, 0, 0, 0, m_hWnd,
                                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(AFX_IDW_PANE_FIRST)), nullptr,
                                        &ccs);
    if (!m_hWndMDIClient)
        return FALSE;
    ::BringWindowToTop(m_hWndMDIClient);
    return TRUE;
}

// Recognises the popup by its command ids, not its caption, and looks only at direct items. With
// File, Edit, Window and Help, the search tries Help first, finds no id in the range, and returns
// Window. Separators (id 0) and nested popups (id -1, the largest UINT) fall outside the range.
HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar)
{
    if (!hMenuBar || !::IsMenu(hMenuBar))
        return nullptr;
    // The popup holding the Window commands (ID_WINDOW_NEW to ID_WINDOW_SPLIT), last one first.
    for (int i = ::GetMenuItemCount(hMenuBar) - 1; i >= 0; --i) {
        HMENU popup = ::GetSubMenu(hMenuBar, i);
        if (!popup)
            continue;
        for (int j = 0; j < ::GetMenuItemCount(popup); ++j) {
            const UINT id = ::GetMenuItemID(popup, j);
            if (id >= ID_WINDOW_NEW && id <= ID_WINDOW_SPLIT)
                return popup;
        }
    }
    return nullptr;
}

// The menu is read back from the finished window, so it can only be done after the base class has
// succeeded. OnUpdateFrameMenu falls back on it when no child is active and no other menu is
// given; a window without a menu leaves the member as it was.
BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    // The menu shown while no child is active.
    if (HMENU menu = ::GetMenu(m_hWnd))
        m_hMenuDefault = menu;
    return TRUE;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (tidemark::frame::detail::MdiFrameMessage(m_hWnd, m_hWndMDIClient, message, wParam, lParam, &result))
        return result;
    return CFrameWnd::DefWindowProc(message, wParam, lParam);
}

// The client answers with a window handle and writes the maximised state through lParam. Only a
// window that already has a CMDIChildWnd object counts; for anything else the result is null and
// *pbMaximized is FALSE, whatever the client wrote, so callers may read the flag without testing
// the child.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    BOOL maximized = FALSE;
    HWND active = m_hWndMDIClient ? reinterpret_cast<HWND>(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0,
                                                                          reinterpret_cast<LPARAM>(&maximized)))
                                  : nullptr;
    auto* child = DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandlePermanent(active));
    if (pbMaximized)
        *pbMaximized = child ? maximized : FALSE;
    return child;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    if (pWndActivate && m_hWndMDIClient)
        ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(pWndActivate->m_hWnd), 0);
}

void CMDIFrameWnd::MDIIconArrange() { ::SendMessageA(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }

void CMDIFrameWnd::MDIMaximize(CWnd* pWnd)
{
    if (pWnd)
        ::SendMessageA(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(pWnd->m_hWnd), 0);
}

// A zero wParam means starting from the active child; lParam gives the direction, 0 for the next
// child and 1 for the previous one.
void CMDIFrameWnd::MDINext() { ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
void CMDIFrameWnd::MDIPrev() { ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 1); }

void CMDIFrameWnd::MDIRestore(CWnd* pWnd)
{
    if (pWnd)
        ::SendMessageA(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(pWnd->m_hWnd), 0);
}

CMenu* CMDIFrameWnd::MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu)
{
    auto old = reinterpret_cast<HMENU>(::SendMessageA(
        m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(pFrameMenu ? pFrameMenu->GetSafeHmenu() : nullptr),
        reinterpret_cast<LPARAM>(pWindowMenu ? pWindowMenu->GetSafeHmenu() : nullptr)));
    return old ? CMenu::FromHandle(old) : nullptr;
}

void CMDIFrameWnd::MDITile() { ::SendMessageA(m_hWndMDIClient, WM_MDITILE, 0, 0); }
void CMDIFrameWnd::MDITile(int nType) { ::SendMessageA(m_hWndMDIClient, WM_MDITILE, static_cast<WPARAM>(nType), 0); }
void CMDIFrameWnd::MDICascade() { ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }
void CMDIFrameWnd::MDICascade(int nType) { ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, static_cast<WPARAM>(nType), 0); }

// Makes a child without a document template. The handles are set before LoadFrame because it loads
// a menu from the resource only when none is set. An object of the wrong class is deleted here,
// while after a failed LoadFrame the pointer must not be touched.
CMDIChildWnd* CMDIFrameWnd::CreateNewChild(CRuntimeClass* pClass, UINT nResource, HMENU hMenu, HACCEL hAccel)
{
    CObject* object = pClass ? pClass->CreateObject() : nullptr;
    auto* child = DYNAMIC_DOWNCAST(CMDIChildWnd, object);
    if (!child) {
        delete object;
        return nullptr;
    }
    child->SetHandles(hMenu, hAccel);
    CCreateContext context;
    if (!child->LoadFrame(nResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, this, &context))
        return nullptr;  // the frame deleted itself
    child->InitialUpdateFrame(nullptr, TRUE);
    return child;
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

// An active child decides the menu: its three-argument overload tries hMenuAlt, then the document
// template's menu, then its own. Without a child, hMenuAlt or the default menu goes to the client
// with no window popup, as there are no children to list.
void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt)
{
    if (CMDIChildWnd* child = MDIGetActive()) {
        child->OnUpdateFrameMenu(TRUE, child, hMenuAlt);
        return;
    }
    if (!hMenuAlt)
        hMenuAlt = m_hMenuDefault;
    if (m_hWndMDIClient)
        ::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(hMenuAlt), 0);
}

void CMDIFrameWnd::RecalcLayout(BOOL bNotify) { CFrameWnd::RecalcLayout(bNotify); }

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    // CMDIChildWnd::DestroyWindow clears this style bit while a child goes, and this early return
    // is what keeps the caption unchanged meanwhile.
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    BOOL maximized = FALSE;
    CMDIChildWnd* child = MDIGetActive(&maximized);
    CDocument* doc = GetActiveDocument();
    if (!doc && child)
        doc = child->GetActiveDocument();
    // The document's name is added here only for a child that is not maximised. The frame's own
    // active document is preferred, and the child's is used when the frame has none.
    if (bAddToTitle && child && !maximized && doc) {
        UpdateFrameTitleForDocument(doc->GetTitle().GetString());
        return;
    }
    CString childTitle = child && !(child->GetStyle() & WS_CHILD) ? child->GetTitle() : CString();
    UpdateFrameTitleForDocument(childTitle.IsEmpty() ? nullptr : childTitle.GetString());
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active child (its view and document) first.
    if (CMDIChildWnd* child = MDIGetActive()) {
        // Lives only for this block, so the previous routing frame is back before the base class
        // routes the command itself.
        CPushRoutingFrame push(this);
        if (child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    }
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The active child's window sees the command first.
    if (CMDIChildWnd* child = MDIGetActive(); child && child->m_hWnd &&
                                              AfxCallWndProc(child, child->m_hWnd, WM_COMMAND, wParam, lParam) != 0)
        return TRUE;
    if (CFrameWnd::OnCommand(wParam, lParam))
        return TRUE;
    // Window-list items and system commands: the MDI default processing.
    if (lParam == 0 && (LOWORD(wParam) & 0xF000) == 0xF000) {
        // The test lets through ids from 0xF000 to 0xFFFF that come from a menu or accelerator
        // (lParam 0). SC_CLOSE, 0xF060, masks to 0xF000 and passes; 0xE130 masks to 0xE000 and is
        // reported as not handled. DefWindowProc then offers the command to MdiFrameMessage.
        DefWindowProc(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

// The first taker ends the search, so the order is the priority: hot keys, the CWnd processing,
// the menu bar, the active child with its accelerators, then the frame's accelerators. A key bound
// in both tables therefore runs the child's command.
BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (tidemark::frame::DispatchHotKey(*pMsg))
        return TRUE;
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    if (m_pMenuBar && ::IsWindow(m_pMenuBar->m_hWnd) && m_pMenuBar->TranslateFrameMessage(pMsg))
        return TRUE;
    CMDIChildWnd* child = MDIGetActive();
    if (child && child->PreTranslateMessage(pMsg))
        return TRUE;
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        if (m_hAccelTable && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg))
            return TRUE;
        // GetActiveView reads the frame's own m_pViewActive, not the child's. A child with a view
        // therefore does not block the MDI system keys such as Ctrl+F4, but a view held by the
        // frame itself does. They come last so that an accelerator table can claim the same keys.
        if (!GetActiveView() && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) &&
            ::TranslateMDISysAccel(m_hWndMDIClient, pMsg))
            return TRUE;
    }
    return FALSE;
}

void CMDIFrameWnd::OnSize(UINT nType, int cx, int cy) { CFrameWnd::OnSize(nType, cx, cy); }

void CMDIFrameWnd::OnDestroy() { CFrameWnd::OnDestroy(); }

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) { pCmdUI->Enable(MDIGetActive() != nullptr); }

// TRUE ends the command's routing. FALSE, for an id not listed here, lets ON_COMMAND_EX routing go
// on to other handlers.
BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID)
{
    switch (nID) {
    case ID_WINDOW_ARRANGE:
        MDIIconArrange();
        return TRUE;
    case ID_WINDOW_CASCADE:
        MDICascade();
        return TRUE;
    case ID_WINDOW_TILE_HORZ:
        MDITile(MDITILE_HORIZONTAL);
        return TRUE;
    case ID_WINDOW_TILE_VERT:
        MDITile(MDITILE_VERTICAL);
        return TRUE;
    default:
        return FALSE;
    }
}

// Does nothing without an active child, a document or its template. The active child is passed as
// the frame to model the new one on, and the new frame gets its initial update only after it has
// been created.
void CMDIFrameWnd::OnWindowNew()
{
    // Another frame on the active document.
    CMDIChildWnd* active = MDIGetActive();
    CDocument* doc = active ? active->GetActiveDocument() : nullptr;
    CDocTemplate* tmpl = doc ? doc->GetDocTemplate() : nullptr;
    if (!tmpl)
        return;
    CFrameWnd* frame = tmpl->CreateNewFrame(doc, active);
    if (frame)
        tmpl->InitialUpdateFrame(frame, doc);
}

LRESULT CMDIFrameWnd::OnCommandHelp(WPARAM, LPARAM) { return 0; }
void CMDIFrameWnd::OnIdleUpdateMenus() {}

// ---------------------------------------------------------------------------
// CMDIChildWnd

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_MDIACTIVATE()
    ON_WM_MOUSEACTIVATE()
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_NCACTIVATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() { m_bAutoMenuBar = FALSE; }
CMDIChildWnd::~CMDIChildWnd() = default;

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= WS_CHILD;
    return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMDIChildWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext)
{
    if (!pParentWnd)
        pParentWnd = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd());
    if (!pParentWnd || !pParentWnd->m_hWndMDIClient)
        return FALSE;
    // The client must have its size before the child is placed in it.
    pParentWnd->RecalcLayout();

    m_strTitle = lpszWindowName;
    CREATESTRUCT cs{};
    cs.style = static_cast<LONG>(dwStyle | WS_CHILD);
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.hwndParent = pParentWnd->m_hWndMDIClient;
    // rect.left alone decides: when it is CW_USEDEFAULT, position and size are all left to the
    // client. Otherwise the edges become a size, so left 10, top 20, right 210, bottom 120 gives x
    // 10, y 20, cx 200, cy 100.
    const bool useDefault = rect.left == CW_USEDEFAULT;
    cs.x = useDefault ? CW_USEDEFAULT : rect.left;
    cs.y = useDefault ? CW_USEDEFAULT : rect.top;
    cs.cx = useDefault ? CW_USEDEFAULT : rect.right - rect.left;
    cs.cy = useDefault ? CW_USEDEFAULT : rect.bottom - rect.top;
    cs.lpCreateParams = pContext;
    // PreCreateWindow may change the structure, so the MDI structure below is filled from cs and
    // not from the parameters. On refusal no window exists whose end would call PostNcDestroy, so
    // it is called by hand.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    MDICREATESTRUCTA mcs{};
    mcs.szClass = cs.lpszClass;
    mcs.szTitle = cs.lpszName;
    mcs.x = cs.x;
    mcs.y = cs.y;
    mcs.cx = cs.cx;
    mcs.cy = cs.cy;
    // The child is created hidden and not maximised; the styles wanted are kept in requested and
    // applied with ShowWindow once the window stands and is attached to this object.
    mcs.style = static_cast<DWORD>(cs.style) & ~(WS_MAXIMIZE | WS_VISIBLE);
    mcs.lParam = reinterpret_cast<LPARAM>(cs.lpCreateParams);
    DWORD requested = static_cast<DWORD>(cs.style);
    // While the active child is maximised, a new one shows maximised too.
    BOOL maximized = FALSE;
    pParentWnd->MDIGetActive(&maximized);
    // Minimised is dropped as well, because it is tested first below and would win over maximised.
    if (maximized)
        requested = (requested & ~WS_MINIMIZE) | WS_MAXIMIZE;

    // The client creates the window; it takes this object as it is made.
    HWND client = pParentWnd->m_hWndMDIClient;
    AfxHookWindowCreate(this);
    HWND hWnd = reinterpret_cast<HWND>(::SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    if (!AfxUnhookWindowCreate()) {
        PostNcDestroy();  // no window took the object
        return FALSE;
    }
    if (!hWnd || !::IsWindow(hWnd))
        return FALSE;  // the window came and went: the object is gone with it
    // A child created without WS_VISIBLE stays hidden and is not activated here. For a visible one
    // the menu refresh comes after activation, so the window list is rebuilt with the new child in
    // place.
    if (requested & WS_VISIBLE) {
        ::BringWindowToTop(hWnd);
        if (requested & WS_MINIMIZE)
            ::ShowWindow(hWnd, SW_SHOWMINIMIZED);
        else if (requested & WS_MAXIMIZE)
            ::ShowWindow(hWnd, SW_SHOWMAXIMIZED);
        else
            ::ShowWindow(hWnd, SW_SHOWNORMAL);
        pParentWnd->MDIActivate(this);
        ::SendMessageA(client, WM_MDIREFRESHMENU, 0, 0);
    }
    return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    auto* parent = DYNAMIC_DOWNCAST(CMDIFrameWnd, pParentWnd);
    if (!parent)
        parent = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd());
    // WS_POPUP and WS_CHILD exclude each other, and an MDI child must be a child of the client.
    dwDefaultStyle = (dwDefaultStyle & ~WS_POPUP) | WS_CHILD;
    // The template's menu and accelerators, or those of the resource.
    auto* tmpl = pContext ? DYNAMIC_DOWNCAST(CMultiDocTemplate, pContext->m_pNewDocTemplate) : nullptr;
    // A template's handles replace any set earlier. Without a template, a menu given through
    // SetHandles is kept and the resource is read only when there is none.
    if (tmpl)
        SetHandles(tmpl->m_hMenuShared, static_cast<HACCEL>(tmpl->m_hAccelTable));
    else if (!m_hMenuShared && nIDResource)
        m_hMenuShared = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(nIDResource));
    LoadFrameResources(nIDResource);
    // A copy is needed because Create assigns its window name to m_strTitle; passing that string's
    // own buffer would make it assign from itself. LoadFrameResources has to run first, as it
    // supplies the title.
    const CString title = m_strTitle;
    return Create(nullptr, title.GetString(), dwDefaultStyle, rectDefault, parent, pContext);
}

// The child's parent is the client and the client's parent is the frame, hence two steps. The
// result is null before the window exists or when the outer window has no CMDIFrameWnd object, so
// callers test it.
CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    if (!m_hWnd)
        return nullptr;
    HWND client = ::GetParent(m_hWnd);
    return DYNAMIC_DOWNCAST(CMDIFrameWnd, CWnd::FromHandlePermanent(::GetParent(client)));
}

// The parent window is the MDI client, which carries out this request and the three below for the
// child. Without a window they do nothing.
void CMDIChildWnd::MDIDestroy()
{
    if (m_hWnd)
        ::SendMessageA(::GetParent(m_hWnd), WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIActivate()
{
    if (m_hWnd)
        ::SendMessageA(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIMaximize()
{
    if (m_hWnd)
        ::SendMessageA(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIRestore()
{
    if (m_hWnd)
        ::SendMessageA(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

// Only stores the handles; nothing changes on screen until OnUpdateFrameMenu runs. A null menu
// lets LoadFrame load one from the resource when there is no template.
void CMDIChildWnd::SetHandles(HMENU hMenu, HACCEL hAccel)
{
    m_hMenuShared = hMenu;
    m_hAccelTable = hAccel;
}

BOOL CMDIChildWnd::SetMenu(CMenu* pMenu)
{
    m_hMenuShared = pMenu ? pMenu->GetSafeHmenu() : nullptr;
    // The active child shows its new menu at once.
    CMDIFrameWnd* frame = GetMDIFrame();
    if (frame && frame->MDIGetActive() == this)
        OnUpdateFrameMenu(TRUE, this, nullptr);
    return TRUE;
}

BOOL CMDIChildWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    // The main frame's caption stays as it is while the child goes.
    CMDIFrameWnd* frame = GetMDIFrame();
    HWND frameWnd = frame ? frame->m_hWnd : nullptr;
    DWORD savedStyle = 0;
    if (frameWnd) {
        // The whole style is saved and only FWS_ADDTOTITLE cleared, so the title updates set off
        // by the child's deactivation leave the main caption alone.
        savedStyle = static_cast<DWORD>(::GetWindowLongA(frameWnd, GWL_STYLE));
        ::SetWindowLongA(frameWnd, GWL_STYLE, static_cast<LONG>(savedStyle & ~FWS_ADDTOTITLE));
    }
    // The client destroys the child while the main frame is live, so that it can drop it from its
    // own records; otherwise the window is destroyed directly.
    if (::GetParent(m_hWnd) && tidemark::frame::detail::IsLiveFrame(frame))
        MDIDestroy();
    else
        CFrameWnd::DestroyWindow();
    // This object may already be deleted, so from here on only locals are used, and IsWindow
    // covers a main frame that went too. The style must be restored before the title update, which
    // would otherwise return at once.
    if (frameWnd && ::IsWindow(frameWnd)) {
        ::SetWindowLongA(frameWnd, GWL_STYLE, static_cast<LONG>(savedStyle));
        frame->OnUpdateFrameTitle(TRUE);
    }
    return TRUE;
}

// With -1 the show command is chosen here: maximised if the active child or this one is, else
// minimised if this one is, else normal if it is hidden. A visible child in normal state keeps -1,
// so ShowWindow is skipped and it is just activated.
void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    CMDIFrameWnd* frame = GetMDIFrame();
    if (nCmdShow == -1 && frame) {
        BOOL maximized = FALSE;
        frame->MDIGetActive(&maximized);
        const DWORD style = GetStyle();
        if (maximized || (style & WS_MAXIMIZE))
            nCmdShow = SW_SHOWMAXIMIZED;
        else if (style & WS_MINIMIZE)
            nCmdShow = SW_SHOWMINIMIZED;
    }
    if (nCmdShow == -1 && !IsWindowVisible())
        nCmdShow = SW_SHOWNORMAL;
    if (nCmdShow != -1)
        ShowWindow(nCmdShow);
    MDIActivate();
    if (frame && frame->m_hWndMDIClient)
        ::SendMessageA(frame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
}

// Accelerators are translated for the main frame's window, not this one, so the resulting command
// takes the same path as a menu choice: CMDIFrameWnd::OnCommand, which offers it back to the
// active child.
BOOL CMDIChildWnd::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    CMDIFrameWnd* frame = GetMDIFrame();
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable && frame &&
        ::TranslateAcceleratorA(frame->m_hWnd, m_hAccelTable, pMsg))
        return TRUE;
    return FALSE;
}

// The main frame's caption is updated in any case, the child's own only with FWS_ADDTOTITLE and
// bAddToTitle. When a document has several frames, m_nWindow numbers them: title "Plan" with
// m_nWindow 2 gives "Plan:2", while -1 gives plain "Plan".
void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if (CMDIFrameWnd* frame = GetMDIFrame())
        frame->OnUpdateFrameTitle(bAddToTitle);
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    if (!bAddToTitle)
        return;
    CDocument* doc = GetActiveDocument();
    CString text = doc ? doc->GetTitle() : m_strTitle;
    if (m_nWindow > 0)
        text.AppendFormat(":%d", m_nWindow);
    AfxSetWindowText(m_hWnd, text.GetString());
}

void CMDIChildWnd::OnUpdateFrameMenu(BOOL bActivate, CWnd* pActiveWnd, HMENU hMenuAlt)
{
    CMDIFrameWnd* frame = GetMDIFrame();
    if (!frame || !frame->m_hWndMDIClient)
        return;
    // The order of preference is the menu passed in, the document template's menu, then the
    // child's own. The template is asked only on activation.
    if (!hMenuAlt && bActivate) {
        CDocument* doc = GetActiveDocument();
        if (doc && doc->GetDocTemplate())
            hMenuAlt = doc->GetDocTemplate()->m_hMenuShared;
    }
    if (!hMenuAlt)
        hMenuAlt = m_hMenuShared;
    // There are three outcomes. An activated child with a menu installs it along with the Window
    // popup found in it. A child deactivated with no successor gives the frame its menu back.
    // Otherwise the window list is only refreshed, since a successor installs its own menu when it
    // is activated.
    if (hMenuAlt && bActivate) {
        ::SendMessageA(frame->m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(hMenuAlt),
                       reinterpret_cast<LPARAM>(frame->GetWindowMenuPopup(hMenuAlt)));
    } else if (!bActivate && !pActiveWnd) {
        // The last child went: the frame's own menu comes back.
        frame->OnUpdateFrameMenu(nullptr);
    } else {
        ::SendMessageA(frame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
    }
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (tidemark::frame::detail::MdiChildMessage(m_hWnd, message, wParam, lParam, &result))
        return result;
    return CFrameWnd::DefWindowProc(message, wParam, lParam);
}

BOOL CMDIChildWnd::OnCommand(WPARAM wParam, LPARAM lParam) { return CFrameWnd::OnCommand(wParam, lParam); }

// Runs for the child losing activation and for the one gaining it. The view is told it is inactive
// before the title changes, and active after it, so an activated view finds the caption already
// updated.
void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd*)
{
    m_bPseudoInactive = FALSE;
    CView* view = GetActiveView();
    if (!bActivate && view)
        view->OnActivateView(FALSE, view, view);
    // The argument is FALSE only when this child is deactivated and no other takes over; the
    // document's name then leaves the main caption.
    OnUpdateFrameTitle(bActivate || pActivateWnd != nullptr);
    if (bActivate && view)
        view->OnActivateView(TRUE, view, view);
    OnUpdateFrameMenu(bActivate, pActivateWnd, nullptr);
    if (CMDIFrameWnd* frame = GetMDIFrame())
        ::DrawMenuBar(frame->m_hWnd);
}

// The base class answers first, and its refusal to activate is respected. Otherwise a click brings
// this child to the front, unless it is active already, which avoids a needless activation
// message.
int CMDIChildWnd::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message)
{
    const int result = CFrameWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT)
        return result;
    if (CMDIFrameWnd* frame = GetMDIFrame(); frame && frame->MDIGetActive() != this)
        MDIActivate();
    return result;
}

void CMDIChildWnd::OnWindowPosChanging(WINDOWPOS* lpWndPos) { CFrameWnd::OnWindowPosChanging(lpWndPos); }

// Calls CWnd directly, so CFrameWnd's own OnNcActivate does not run for a child; the handlers
// around it go to CFrameWnd.
BOOL CMDIChildWnd::OnNcActivate(BOOL bActive) { return CWnd::OnNcActivate(bActive); }

void CMDIChildWnd::OnDestroy() { CFrameWnd::OnDestroy(); }

void CMDIChildWnd::OnSize(UINT nType, int cx, int cy) { CFrameWnd::OnSize(nType, cx, cy); }
