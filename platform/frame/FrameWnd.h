#pragma once
// CFrameWnd: a window that holds a view (or a splitter of views) and the
// control bars around it. Its layout gives each bar its room with
// WM_SIZEPARENT (RepositionBars) and the rest to the pane of id
// AFX_IDW_PANE_FIRST. Commands go to the active view (and its document)
// first, then the frame, then the application. Every frame of a thread is
// on the thread's frame list (AfxGetModuleThreadState()->m_frameList).

#include <vector>

#include "platform/base/CString.h"
#include "platform/base/List.h"
#include "platform/frame/CreateContext.h"
#include "platform/frame/FrameDefs.h"
#include "platform/window/Wnd.h"

class CControlBar;
class CDockBar;
class CMenuBar;
class CDockState;
class CDocument;
class CPrintPreviewState;
class CView;

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    static const CRect rectDefault;

    CFrameWnd();
    ~CFrameWnd() override;

    // Creation. lpszMenuName names a menu resource (resources/menus).
    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCSTR lpszMenuName = nullptr,
                        DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
    // Creates the frame from resource nIDResource: its title is the first
    // part of string resource nIDResource, its menu and accelerators those
    // of the same id.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    // A view of the context's class as a child of the frame.
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);

    // Views and documents.
    virtual CDocument* GetActiveDocument();
    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    // The frame whose view is active: the active MDI child of an MDI frame, else this frame.
    virtual CFrameWnd* GetActiveFrame();
    virtual void ActivateFrame(int nCmdShow = -1);
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual BOOL IsFrameWnd() const { return TRUE; }

    // Layout.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    void DelayRecalcLayout(BOOL bNotify = TRUE);
    CRect m_rectBorder;  // room the bars outside the client area take (reposExtra)

    // Titles: "title - document" (or "document - title" with
    // FWS_PREFIXTITLE) when the style has FWS_ADDTOTITLE.
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void UpdateFrameTitleForDocument(LPCSTR lpszDocName);
    void SetTitle(LPCSTR lpszTitle) { m_strTitle = lpszTitle; }
    CString GetTitle() const { return m_strTitle; }
    virtual void OnUpdateFrameMenu(HMENU hMenuAlt);
    HMENU GetDefaultMenu() const { return m_hMenuDefault; }

    // Control bars.
    void EnableDocking(DWORD dwDockStyle);
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    void DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = nullptr);
    void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP);
    CControlBar* GetControlBar(UINT nID);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
    // The dock bar of that side (AFX_IDW_DOCKBAR_...), or null.
    CDockBar* GetDockBar(UINT nDockBarID) const;
    // Bar layout: saved to and restored from the profile section (profile
    // name + "-BarN" sections and "-Summary"), or through a CDockState.
    void SaveBarState(LPCSTR lpszProfileName) const;
    void LoadBarState(LPCSTR lpszProfileName);
    void GetDockState(CDockState& state) const;
    void SetDockState(const CDockState& state);
    afx_msg BOOL OnBarCheck(UINT nID);
    afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);

    // The status bar's idle text (AFX_IDS_IDLEMESSAGE) and command prompts.
    void SetMessageText(LPCSTR lpszText);
    void SetMessageText(UINT nID);
    virtual CWnd* GetMessageBar();
    virtual void GetMessageString(UINT nID, CString& rMessage) const;

    // Print preview takes the frame over while it runs.
    virtual void OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pModeStuff);

    // Modal state of a frame with a modal child window.
    virtual void BeginModalState();
    virtual void EndModalState();
    BOOL InModalState() const { return m_cModalStack > 0; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL DestroyWindow() override;
    void PostNcDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    virtual HACCEL GetDefaultAccelerator();

    BOOL m_bAutoMenuEnable = TRUE;
    int m_nWindow = -1;  // the ":n" of the title; -1 when the document has one frame
    HMENU m_hMenuDefault = nullptr;
    HACCEL m_hAccelTable = nullptr;
    UINT m_nIDHelp = 0;
    UINT m_nIDTracking = 0;
    UINT m_nIDLastMessage = 0;
    CView* m_pViewActive = nullptr;
    CFrameWnd* m_pNextFrameWnd = nullptr;
    CPtrList m_listControlBars;
    CString m_strTitle;
    int m_nShowDelay = -1;
    int m_nIdleFlags = 0;
    BOOL m_bInRecalcLayout = FALSE;
    CRuntimeClass* m_pFloatingFrameClass = nullptr;
    CPrintPreviewState* m_lpfnCloseProc = nullptr;  // the preview running in this frame, or null
    // The bar showing the frame's menu; a top-level frame with a menu and
    // none of its own gets one at its first layout (m_bAutoMenuBar).
    CMenuBar* m_pMenuBar = nullptr;
    BOOL m_bAutoMenuBar = TRUE;

    enum IdleFlags { idleMenu = 1, idleTitle = 2, idleNotify = 4, idleLayout = 8 };

protected:
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    int OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    // Loads the frame's menu, accelerators and title from the resource id.
    void LoadFrameResources(UINT nIDResource);
    void SendActivationToViews(BOOL bActive);
    // Makes the automatic menu bar when the frame has a menu and no menu bar.
    void EnsureMenuBar();

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg BOOL OnNcActivate(BOOL bActive);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPopMessageString(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnActivateTopLevel(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    DECLARE_MESSAGE_MAP()

    CString m_strPromptText;
    int m_cModalStack = 0;
    std::vector<HWND> m_disabledDuringModal;

    friend class CControlBar;
    friend class CDockBar;
    friend class CMDIFrameWnd;
    friend class CMDIChildWnd;
};

// While a frame routes a command to another target, it is the routing frame.
class CPushRoutingFrame {
public:
    explicit CPushRoutingFrame(CFrameWnd* pNewRoutingFrame);
    ~CPushRoutingFrame();
    CPushRoutingFrame(const CPushRoutingFrame&) = delete;
    CPushRoutingFrame& operator=(const CPushRoutingFrame&) = delete;

private:
    CFrameWnd* m_pOldRoutingFrame;
};
CFrameWnd* AfxGetRoutingFrame();

// The deepest descendant with the id (a pane inside a splitter of the same id).
CWnd* AfxGetDescendantWindow(HWND hWnd, int nID, BOOL bOnlyPerm);
// Sets the window text only when it differs (no repaint for an unchanged caption).
void AfxSetWindowText(HWND hWnd, LPCSTR lpszNew);

// The thread's frame windows, newest first (the class library keeps them
// per module thread).
struct CFrameWndList {
    CFrameWnd* m_pHead = nullptr;
    CFrameWnd* GetHead() const { return m_pHead; }
    CFrameWnd* GetNext(CFrameWnd* pFrame) const { return pFrame ? pFrame->m_pNextFrameWnd : nullptr; }
    BOOL IsEmpty() const { return m_pHead == nullptr; }
    void AddHead(CFrameWnd* pFrame);
    BOOL Remove(CFrameWnd* pFrame);
};

struct AFX_MODULE_THREAD_STATE {
    CFrameWndList m_frameList;
};
// The calling thread's module state (never null).
AFX_MODULE_THREAD_STATE* AfxGetModuleThreadState();
