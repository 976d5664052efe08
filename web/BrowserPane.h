#pragma once
// What an information view asks of the browser pane it embeds. The pane's
// class ("CQKHtmlManView") exists only where the browser control does; the
// view makes it by class name, so a program without it shows text only.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CWnd;

class IBrowserPane {
public:
    virtual ~IBrowserPane() = default;
    // 0 hides the address bar.
    virtual void SetDisplayMode(int mode) = 0;
    virtual int GetDisplayMode() const = 0;
    // Shows an address or a file; an empty address shows the current one.
    virtual void NavigateTo(const char* address) = 0;
    // The page's user-menu record: address, association name and string.
    virtual void LoadFromRecord(const char* record) = 0;
    // The address in which "%s" stands for the stock code (may be empty).
    virtual CString GetAssocString() const = 0;
    virtual void SetHelpKey(const char* key) = 0;
    // The address the active tab shows.
    virtual CString GetLocation() const = 0;
};

// Class name of the pane.
inline constexpr const char* kBrowserPaneClass = "CQKHtmlManView";

// The one-page web dialog the information panels open (made by class name,
// "CDlgHtmlShow", where the browser exists).
class IHtmlShowDialog {
public:
    virtual ~IHtmlShowDialog() = default;
    // Creates the dialog window hidden; FALSE when it cannot be made.
    virtual BOOL CreateHidden(CWnd* parent) = 0;
    virtual void Navigate(const char* address) = 0;
    virtual void SetTitle(const char* caption) = 0;
    virtual void ShowAnimated() = 0;
};

inline constexpr const char* kHtmlShowDialogClass = "CDlgHtmlShow";
