#pragma once
// CHtmlEditView: an HTML view made for editing. No HTML that comes into it
// (a loaded document, a pasted fragment, inner HTML) runs script
// (SetPageScripts, HtmlEditing.h); the document facade and its editing
// commands work as in any view; design mode is the document's designMode.

#include "platform/web/HtmlEditing.h"
#include "platform/web/HtmlView.h"

class CHtmlEditView : public CHtmlView {
    DECLARE_DYNCREATE(CHtmlEditView)
public:
    CHtmlEditView() = default;

    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;
};
