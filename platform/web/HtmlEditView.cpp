/*
 * Creates the HTML view, then turns page scripts off, succeeding only if both steps do.
 */
#include "platform/web/HtmlEditView.h"

IMPLEMENT_DYNCREATE(CHtmlEditView, CHtmlView)

BOOL CHtmlEditView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                           CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    if (!CHtmlView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext))
        return FALSE;
    // Nothing the user loads or pastes may run script here.
    if (FAILED(tidemark::web::SetPageScripts(m_pBrowserApp, false))) {
        // The base window already exists here, so it is taken down before failure is reported.
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}
