#pragma once
// CViewDetail: the detail table page ("明细表", template 26023), and
// CViewReportAnalysis: the report analysis page ("报表分析", template 26024).
// Both show a report window (the detail or the analysis form) that the page
// base makes for the page's list kind; they add no members.

#include "views/ViewCutPage.h"

class CViewDetail : public CViewCutPage {
    DECLARE_DYNCREATE(CViewDetail)
public:
    // A stock chosen elsewhere: taken as Enter on its code when it has the
    // market class of the page's stock, else declined with 4096.
    int OfferSelection(int code, const DragDataRecord* record) override;
};

class CViewReportAnalysis : public CViewCutPage {
    DECLARE_DYNCREATE(CViewReportAnalysis)
protected:
    // 0x40A: inside a split page, passed on to the page's report window.
    afx_msg LRESULT OnReportMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
