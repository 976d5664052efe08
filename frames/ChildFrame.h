#pragma once
// The ordinary page frame: the page templates create it by class. From the
// view class of the page it takes the page's template id, menu and tool
// bar; it always shows its page maximised; and the newest one stays known
// as the fallback of the active-page lookup.

#include <memory>

#include "frames/QKChildFrame.h"
#include "platform/window/WinUser.h"

class CFrameWnd;
class CQKSplitterWnd;

// The page in front of the main frame (`main`, or the program's main window
// when NULL): its active frame, or while none is live (one being created or
// switched) the page frame made last; NULL without a live main frame.
CFrameWnd* GetActiveChildFrameOf(CFrameWnd* main = nullptr);

class CChildFrame : public CQKChildFrame {
    DECLARE_DYNCREATE(CChildFrame)
public:
    CChildFrame();
    ~CChildFrame() override;

    // The template id, menu id and tool-bar id of a page view class; FALSE
    // when no row of the table takes the class.
    struct PageIds {
        int templateId = -1;
        int menuId = 0;
        int toolBarId = 0;
    };
    static BOOL LookupPageIds(const CRuntimeClass* viewClass, PageIds* out);

    int GetMenuId() const { return m_ids.menuId; }
    int GetToolBarId() const { return m_ids.toolBarId; }
    // Forgets the current view and the last-frame pointer.
    int DetachLastFrame();
    // The newest page frame of this class still alive, NULL when none.
    static CChildFrame* GetLastFrame();

    // The window placement as eleven 32-bit values; a loaded one outside the
    // screen's limits is pulled back.
    void Serialize(CArchive& ar) override;
    // The limits: a small screen (800 wide or less) takes edges up to 800
    // and 600 (an edge outside gives 0 to 760, 0 to 470), others up to 1024
    // and 768 (0 to 984, 0 to 638).
    static WINDOWPLACEMENT ClampPlacement(WINDOWPLACEMENT placement, bool smallScreen);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // A page is always shown maximised, whatever the caller asked.
    void ActivateFrame(int nCmdShow = -1) override;

    // The status bar's clock asks for these when the active page's stock
    // moves to another market class: the class, and the page's menu put up
    // again on the main frame (the menu of its class where there is one).
    int CurrentMarketClass() override;
    void ApplyFrameMenus(int flags) override;
    // The search page's two panes; NULL on every other page.
    CSplitterWnd* GetSplitContainer() const override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

    // Popups of the page are drawn in the flat look; a closing page hands the
    // main frame's menus to the page that comes to the front.
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    afx_msg LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);
    // Message 0x80EA: the frame's page-open mode bits.
    afx_msg LRESULT OnModeBitsQuery(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    PageIds m_ids;
    // The data search page's two web panes (index above, content below).
    std::unique_ptr<CQKSplitterWnd> m_pSearchSplitter;

private:
    BOOL CreateSearchPanes(CCreateContext* pContext);
};
