#pragma once
// CQKIEView: one browser tab of the browser manager page: a web view whose
// location and title the page reads.

#include "platform/web/HtmlView.h"

class CQKIEView : public CHtmlView {
    DECLARE_DYNCREATE(CQKIEView)
public:
    CQKIEView() = default;
    CString GetPageTitle() const { return GetLocationName(); }
    void OnDraw(CDC* pDC) override { CHtmlView::OnDraw(pDC); }
};
