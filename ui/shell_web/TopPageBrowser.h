#pragma once
// The browser page of the main dialog bar: "top.htm" of the program's first
// face folder in the browser control. Installed as the bar's page maker.

#include <string>

#include "platform/web/HtmlView.h"

class CTopPageBrowser : public CHtmlView {
public:
    explicit CTopPageBrowser(CWnd** ownerSlot) : m_ownerSlot(ownerSlot) {}
    // The page's address: the first face folder followed by the page name.
    static CString PagePath(const char* page);
    // What the browser is sent to: a web address as it stands, any other
    // text the page of that name in the first face folder.
    static std::string PageAddress(const char* page);
    // Once made, the window deletes its object when it goes; while it is
    // being made a failure leaves the object to its maker.
    void DeleteWithWindow() { m_deleteWithWindow = true; }

protected:
    void PostNcDestroy() override;

private:
    CWnd** m_ownerSlot;
    bool m_deleteWithWindow = false;
};

// Makes the main dialog bar's pages with the browser from now on.
void InstallTopPageBrowser();
