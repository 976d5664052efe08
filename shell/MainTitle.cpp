// The caption band's text: the active page's name and its view's title.

#include "draw/base/QKView.h"
#include "platform/frame/View.h"
#include "platform/window/WinApp.h"
#include "pages/PageFrameBase.h"
#include "shell/MainFrame.h"

void CMainFrame::SetPageCaption(HWND page, const CString& text)
{
    std::erase_if(m_pageCaptions, [](const auto& entry) { return !::IsWindow(entry.first); });
    m_pageCaptions[page] = text;
}

CString CMainFrame::GetPageCaption(HWND page) const
{
    auto it = m_pageCaptions.find(page);
    return it == m_pageCaptions.end() ? CString() : it->second;
}

void UpdateMainTitle(const char* title, BOOL keep)
{
    CPageFrameBase* page = GetActivePageFrame();
    if (!page)
        return;
    CString text = title ? title : "";
    if (!keep && text.IsEmpty()) {
        // A page view is a window view that is also a drawing view.
        if (auto* view = dynamic_cast<CQKView*>(page->GetActiveView()))
            text = view->GetPageTitleText();
    }
    const CString& name = page->GetPageInfo().m_strName;
    CString caption;
    if (name.IsEmpty())
        caption = text;
    else if (!text.IsEmpty())
        caption.Format("%s-%s", name.GetString(), text.GetString());
    auto* main = DYNAMIC_DOWNCAST(CMainFrame, AfxGetMainWnd());
    if (!main)
        return;
    main->SetPageCaption(page->m_hWnd, caption);
    // The page's window text names it in the 窗口 menu's window list. The
    // page frame keeps WM_SETTEXT from changing its caption, so the text is
    // stored as the default handling stores it, and the list is made again;
    // the main window's caption keeps its own title whatever the page's text.
    const CString listed = caption.IsEmpty() ? name : caption;
    CString current;
    page->GetWindowText(current);
    if (!listed.IsEmpty() && current != listed) {
        ::DefWindowProcA(page->m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(listed.GetString()));
        if (CWnd* client = page->GetParent())
            client->SendMessage(WM_MDIREFRESHMENU, 0, 0);
    }
    if (::IsWindow(main->MenuBar().m_hWnd))
        main->MenuBar().Invalidate(FALSE);
}

void CMainFrame::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CMDIFrameWnd::OnUpdateFrameTitle(bAddToTitle);
    if (::IsWindow(m_menuBar.m_hWnd))
        m_menuBar.Invalidate(FALSE);
}
