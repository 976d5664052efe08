#pragma once
// The report host of the detail tables (trade detail, price distribution,
// index minute details, bid and ask history): one table at a time, no tab
// strip, the table made anew for every request.

#include "pages/TableBaseWnd.h"

// Puts a detail request's kind in its normal form for the stock (indices of
// Shanghai and Shenzhen get the index tables).
void NormalizeDetailKind(ReportRequestParam& request);
// The caption of a detail kind, empty for other kinds.
CString DetailKindCaption(int32_t kind);
// F1 (112) and F2 (113) choose the detail table the page views switch to;
// other keys only normalise the kind. FALSE without a request or for 144.
BOOL SetDetailKindForKey(ReportRequestParam* request, UINT key);
// Whether a market type is an index of the Shanghai and Shenzhen class.
bool IsSecuritiesIndexType(uint16_t marketType);

class CTableBaseWndDetail : public CTableBaseWnd {
    DECLARE_DYNCREATE(CTableBaseWndDetail)
public:
    CQKGridTable* CreateGrid(const ReportRequestParam& request, ReportTabRecord* record,
                             const CString& name) override;
    CString GetTabCaption(ReportRequestParam& request) override;
    // Shows the request (with flag, as a new report first) and positions the
    // table; 0 without a request.
    int ShowDetail(const ReportRequestParam* request, int a, int b, int c, int flag);
    ReportTabRecord* ResetAndSelect(const CString& name, const ReportRequestParam& request, int* index);
    // The other table of the same stock a right click offers: its caption
    // and the key that opens it; FALSE when there is none.
    static BOOL OtherViewOf(const ReportRequestParam& request, CString* caption, UINT* key);

protected:
    void OnTabRightButton(WPARAM wParam, CoolTabNotify* notify) override;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()
};
