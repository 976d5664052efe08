#pragma once
// CDlgHtmlShow: a plain dialog showing one web page in a browser that takes
// the place of its static 10433. Right clicks in the page do nothing.

#include "ui/controls/PymBaseDialog.h"
#include "web/BrowserPane.h"

class CHtmlView;

class CDlgHtmlShow : public CPymBaseDialog, public IHtmlShowDialog {
    DECLARE_DYNCREATE(CDlgHtmlShow)
public:
    explicit CDlgHtmlShow(CWnd* parent = nullptr);
    ~CDlgHtmlShow() override;

    BOOL CreateHidden(CWnd* parent) override;
    void Navigate(const char* address) override;
    void SetTitle(const char* caption) override { SetWindowText(caption ? caption : ""); }
    void ShowAnimated() override { AnimatedShowWindow(SW_SHOW); }
    CHtmlView* GetBrowser() const { return m_pBrowser; }

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    CHtmlView* m_pBrowser = nullptr;  // a view: deletes itself when its window goes
};
