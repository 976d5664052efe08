/*
 * Gives web pages inside the program a browser view, for two kinds of host that differ in who
 * frees the view. An address is first resolved to a URL or local path, then the view is created,
 * told its ownership and key handling, and sent to the page. The factories registered at the end
 * feed the same maker with different flags.
 */
#include "shell_web/WebPagePane.h"

#include <memory>

#include "core/FolderTable.h"
#include "draw/panes/CutRBottom.h"
#include "platform/base/PathMap.h"
#include "pages/TableBaseWnd.h"

void CWebPagePane::PostNcDestroy()
{
    if (m_selfDeleting)
        CQKHtmlView::PostNcDestroy();
}

CString ResolveWebPageAddress(const CString& address)
{
    CString text = address;
    text.Trim();
    if (text.IsEmpty())
        return text;
    // "about:blank" has its colon at 5 and is returned unchanged, "C:\a.htm" has it at 1 and
    // counts as absolute, and "right.htm" gives -1 and gets the program folder in front.
    const int colon = text.Find(':');
    // A scheme is at least two letters; "C:\..." is a drive.
    if (colon > 1)
        return text;
    const bool absolute = text[0] == '/' || text[0] == '\\' || colon == 1;
    const CString path = absolute ? text : GetProgramFolder() + text;
    return CString(ToNativePath(path.GetString()).c_str());
}

CWnd* MakeWebPagePane(CWnd* parent, UINT id, const CString& address, bool selfDeleting, bool sidePanel)
{
    if (!parent || !::IsWindow(parent->m_hWnd))
        return nullptr;
    auto view = std::make_unique<CWebPagePane>();
    const CRect empty(0, 0, 0, 0);
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, empty, parent, id))
        return nullptr;  // the window is gone, the object still ours
    // Set only after Create has succeeded; set earlier, a failing Create would free the object
    // that the unique_ptr still owns.
    view->SetSelfDeleting(selfDeleting);
    view->SetForwardFunctionKeys(sidePanel);
    const CString target = ResolveWebPageAddress(address);
    view->SetStartUrl(target);
    if (!target.IsEmpty())
        view->Navigate2(target.GetString());
    return view.release();
}

void InstallWebPagePanes()
{
    CCutRBottom::SetWebViewFactory(
        [](CWnd* parent, UINT id, const CString& address) { return MakeWebPagePane(parent, id, address, true, true); });
    CTableBaseWnd::SetWebViewFactory(
        [](CWnd* parent, UINT id, const CString& address) { return MakeWebPagePane(parent, id, address, false, false); });
}
