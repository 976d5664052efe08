#pragma once
// The browser page the panes and report hosts embed where the program has
// the browser: the right-bottom pane's 网 page and the report hosts' web
// tabs. Installed as both makers' factory. Their links drive the program
// as the main menu page's do.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "web/QKHtmlView.h"

class CWebPagePane : public CQKHtmlView {
public:
    // On: the window frees its object when destroyed (the right pane's
    // contract); off: its owner deletes it (the report host's, and the maker
    // while the window is being made, which a failing browser destroys).
    void SetSelfDeleting(bool on) { m_selfDeleting = on; }

protected:
    void PostNcDestroy() override;

private:
    bool m_selfDeleting = false;
};

// What the browser is given for a page's address: addresses with a scheme
// ("http://", "about:", "file:") as they are, an absolute path in the local
// form, a bare name ("right.htm") under the program folder. Empty stays empty.
CString ResolveWebPageAddress(const CString& address);

// A visible browser page, child `id` of the parent, showing the address;
// NULL when the browser could not be made. A side panel passes F1 to F12
// on to its page.
CWnd* MakeWebPagePane(CWnd* parent, UINT id, const CString& address, bool selfDeleting, bool sidePanel);

// The right-bottom pane and the report hosts make their web pages with the
// browser from now on.
void InstallWebPagePanes();
