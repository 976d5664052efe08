#pragma once
// A page view that hosts several child views, one shown at a time, under a
// tab strip: creating hosted views from a run-time class, naming their tabs,
// switching (click, keypad + and -), closing, moving them all to another
// tab manager, and keeping them in the page file.

#include <memory>
#include <vector>

#include "pages/PageViewBase.h"
#include "pages/PymCoolTab.h"

struct CoolTabNotify;

// View style bits of the container.
inline constexpr DWORD kViewStyleTabsTop = 0x8;
inline constexpr DWORD kViewStyleTabsShown = 0x10;

class CQKTabManagerView : public CPageViewBase {
    DECLARE_DYNCREATE(CQKTabManagerView)
public:
    CQKTabManagerView();
    ~CQKTabManagerView() override;

    CWnd* GetActiveWnd() const { return m_pActiveWnd; }
    CView* GetLastCreatedView() const { return m_pLastView; }
    CPymCoolTab* GetStrip() const { return m_pStrip.get(); }
    int GetActiveIndex() const { return m_nActiveIndex; }
    const std::vector<CWnd*>& HostedWindows() const { return m_hosted; }

    virtual CView* CreateHostedView(CRuntimeClass* viewClass);
    // Creates the view and adds its tab; NULL when it cannot be made.
    virtual CView* CreateNamedView(CRuntimeClass* viewClass, LPCSTR name, BOOL activate, int image);
    // Equal names are numbered: a tab whose text is exactly the new text
    // becomes "text:1" and the new one "text:2" (and so on); other tabs keep
    // their texts.
    virtual int AddTab(LPCSTR text, CWnd* window, int image, BOOL activate, UINT mask, CPymCoolTab* strip = nullptr);
    int AttachWindow(CWnd* window, LPCSTR text);
    int ActivateTab(int index);
    int ActivateWindowByPointer(CWnd* window);
    int CloseTab(int index);
    virtual int CloseActiveTab();
    void MoveHostedWindowsTo(CQKTabManagerView* other);
    int SetTabText(CWnd* window, LPCSTR text);
    virtual void UpdateTabStrip(int flags);
    virtual int OnTabSelChange(int index, int code);
    // After a tab switch: a view with a title strip loads the tool bar of
    // the unit now shown into it.
    virtual void LoadTitleStripToolBar() {}
    // A title strip of the view: the room it takes from the area left by
    // the tab strip (0 when it has none or floats over the view), and its
    // placement in that area.
    virtual int ExcludeTitleStrip(CRect& /*area*/) { return 0; }
    virtual void LayoutTitleStrip(const CRect& /*area*/) {}
    int CreateTabStrip();

    void Serialize(CArchive& ar) override;
    // The hosted page's part of the page file: its class name and its own part.
    virtual void SerializeHostedPage(CArchive& ar, CWnd* window);
    // A page kept with its tab, read back into a new page named after the tab.
    void ReadHostedPage(CArchive& ar, const CString& name);

    DWORD m_dwViewStyle = 0;
    int m_bActivateNewTab = 1;

protected:
    void ActivateWindow(CWnd* window);
    // The client area less the tab strip, then less the title strip.
    CRect GetTabArea();
    CRect GetDrawRect();
    void LayoutStrip();

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg LRESULT OnStripChange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStripRightUp(WPARAM wParam, LPARAM lParam);
    // The strip's menu on split pages (menu 10114 with "插入内容"); 1 when shown.
    virtual int ShowStripMenu();
    DECLARE_MESSAGE_MAP()

    CView* m_pLastView = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    std::vector<CWnd*> m_hosted;
    int m_nActiveIndex = -1;
    // The tab a click just selected: the strip follows that select notice
    // with a second one (-2), which is the click's, not a close request.
    int m_nClickedIndex = -1;
    bool m_bClickTail = false;
    // The strip is a child window; the view owns its object.
    std::unique_ptr<CPymCoolTab> m_pStrip;
};
