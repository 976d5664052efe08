#pragma once
// MDI: a main frame (CMDIFrameWnd) whose client area is an MDI client
// window ("mdiclient") holding child frames (CMDIChildWnd). The client
// keeps the children's activation order, maximises and restores them, puts
// the active child's menu into the main frame (WM_MDISETMENU) with the
// window list in its window menu, and answers the WM_MDI* messages.
//
// The client is an ordinary window of a registered class: a frame may
// create it itself (CreateClient, or its own OnCreateClient with CreateEx
// of "mdiclient") and a program may subclass it.

#include "platform/frame/FrameWnd.h"

class CMenu;
class CMDIChildWnd;

// WM_MDIACTIVATE as a child frame receives it: void OnMDIActivate(BOOL bActivate,
// CWnd* pActivateWnd, CWnd* pDeactivateWnd).
#ifndef ON_WM_MDIACTIVATE
#define ON_WM_MDIACTIVATE()                                                                             \
    TM_ON_WINDOW_MESSAGE(WM_MDIACTIVATE,                                                                \
        self->OnMDIActivate(reinterpret_cast<HWND>(call.lParam) == self->m_hWnd,                        \
                            CWnd::FromHandle(reinterpret_cast<HWND>(call.lParam)),                      \
                            CWnd::FromHandle(reinterpret_cast<HWND>(call.wParam)));                     \
        return TRUE;)
#endif

// The MDI client's window class, registered with the window layer.
#define TM_MDICLIENT_CLASS "mdiclient"

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    // Creates the MDI client (id AFX_IDW_PANE_FIRST, WS_EX_CLIENTEDGE);
    // pWindowMenu is the popup that lists the children.
    virtual BOOL CreateClient(LPCREATESTRUCT lpCreateStruct, CMenu* pWindowMenu);
    // The Window menu of a menu: the popup holding ID_WINDOW_* items.
    virtual HMENU GetWindowMenuPopup(HMENU hMenuBar);

    void MDIActivate(CWnd* pWndActivate);
    // The active child (null when none); *pbMaximized tells whether it is maximised.
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIIconArrange();
    void MDIMaximize(CWnd* pWnd);
    void MDINext();
    void MDIPrev();
    void MDIRestore(CWnd* pWnd);
    // Puts the menu (and the window menu) into the frame; the previous frame menu.
    CMenu* MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu);
    void MDITile();
    void MDITile(int nType);
    void MDICascade();
    void MDICascade(int nType);
    // An MDI child of the class, shown maximised when the active one is.
    CMDIChildWnd* CreateNewChild(CRuntimeClass* pClass, UINT nResource, HMENU hMenu = nullptr,
                                 HACCEL hAccel = nullptr);

    CFrameWnd* GetActiveFrame() override;
    void OnUpdateFrameMenu(HMENU hMenuAlt) override;
    // "title - document" of the active child while it is not maximised; else
    // the title (and, maximised, the child's name in brackets, from the client).
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    void RecalcLayout(BOOL bNotify = TRUE) override;
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    HWND m_hWndMDIClient = nullptr;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);
    afx_msg BOOL OnMDIWindowCmd(UINT nID);
    afx_msg void OnWindowNew();
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    afx_msg void OnIdleUpdateMenus();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    // Creates the child through the MDI client (WM_MDICREATE).
    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                        CMDIFrameWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;

    CMDIFrameWnd* GetMDIFrame() const;
    void MDIDestroy();
    void MDIActivate();
    void MDIMaximize();
    void MDIRestore();
    // The child's own menu, put into the main frame while it is active.
    void SetHandles(HMENU hMenu, HACCEL hAccel);
    BOOL SetMenu(CMenu* pMenu);

    void ActivateFrame(int nCmdShow = -1) override;
    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    virtual void OnUpdateFrameMenu(BOOL bActive, CWnd* pActiveWnd, HMENU hMenuAlt);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CFrameWnd* GetActiveFrame() override { return this; }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    HMENU m_hMenuShared = nullptr;  // the menu this child puts into the main frame
    BOOL m_bPseudoInactive = FALSE;

protected:
    afx_msg void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg void OnWindowPosChanging(WINDOWPOS* lpWndPos);
    afx_msg BOOL OnNcActivate(BOOL bActive);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

// Default processing of MDI frames and children (what a frame does with a
// message it does not handle itself).
LRESULT DefFrameProcA(HWND hWnd, HWND hWndMDIClient, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProcA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Ctrl+F4, Ctrl+F6 and Ctrl+Shift+F6 for the client's active child.
BOOL TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg);
inline LRESULT DefFrameProc(HWND h, HWND c, UINT m, WPARAM w, LPARAM l) { return DefFrameProcA(h, c, m, w, l); }
inline LRESULT DefMDIChildProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefMDIChildProcA(h, m, w, l); }

namespace tidemark::frame {
// Registers the MDI client's window class (done once; also by every CMDIFrameWnd).
void RegisterMdiClientClass();
}  // namespace tidemark::frame
