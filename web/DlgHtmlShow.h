#pragma once
// CDlgHtmlShow: a plain dialog showing one web page in a browser control
// that takes the place of its static 10433. Right clicks in the page do
// nothing.

#include "controls/PymBaseDialog.h"
#include "web/BrowserPane.h"
#include "web/HtmlCtrl.h"

class CDlgHtmlShow : public CPymBaseDialog, public IHtmlShowDialog {
    DECLARE_DYNCREATE(CDlgHtmlShow)
public:
    explicit CDlgHtmlShow(CWnd* parent = nullptr);
    ~CDlgHtmlShow() override;

    BOOL CreateHidden(CWnd* parent) override;
    void Navigate(const char* address) override;
    void SetTitle(const char* caption) override { SetWindowText(caption ? caption : ""); }
    void ShowAnimated() override { AnimatedShowWindow(SW_SHOW); }
    CHtmlCtrl* GetBrowser() { return ::IsWindow(m_browser.m_hWnd) ? &m_browser : nullptr; }

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    CHtmlCtrl m_browser;
};
