#pragma once
// CInfoTreeDisp: the forum page (论坛系统, template 28496), a page whose
// whole area is the information-mine browser embedded in it. The other
// windows show information items there through ShowInfoInForumPage.

#include "info/views/DlgQuenlorDataBrowse.h"
#include "views/ViewCutPage.h"

inline constexpr int TEMPLATE_FORUM_PAGE = 28496;

class CInfoTreeDisp : public CViewCutPage {
    DECLARE_DYNCREATE(CInfoTreeDisp)
public:
    CInfoTreeDisp() = default;
    ~CInfoTreeDisp() override;

    // The embedded browser, made on first use.
    CDlgQuenlorDataBrowse* GetBrowserDialog();

    void OnInitialUpdate() override;
    // The browser covers the page: nothing of the page shows.
    void OnDraw(CDC*) override {}
    void BuildContextMenu(int, int, int) override {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    // The browser moved onto the page's drawing area.
    void LayoutBrowser();

    CDlgQuenlorDataBrowse* m_browser = nullptr;
};

// Opens (or brings forward) the forum page and loads the items into its
// browser, `extra` becoming the browser's focus mode; the browser, or NULL
// when the page or its browser could not be had.
CDlgQuenlorDataBrowse* ShowInfoInForumPage(const InfoMineSource& source, char extra);
