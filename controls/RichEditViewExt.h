#pragma once
// CRichEditViewExt: a rich-edit view made as a plain child window of a
// dialog or property page. A click on it is the control's own business: it
// does not try to make it the active view of a page frame above the dialog.
// The dialog that makes it owns it (it does not delete itself).

#include "platform/frame/RichEditView.h"

class CRichEditViewExt : public CRichEditView {
    DECLARE_DYNCREATE(CRichEditViewExt)
public:
    CRichEditViewExt() = default;

    using CRichEditView::Create;
    // The window (sunken, as an edit control), with EN_CHANGE told to the
    // parent as an edit control does.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

protected:
    void PostNcDestroy() override {}
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()
};
