#pragma once
// CViewDetail: the detail table page ("明细表", template 26023), and
// CViewReportAnalysis: the report analysis page ("报表分析", template 26024).
// Both show a report window (the detail or the analysis form) that the page
// base makes for the page's list kind. The analysis page shows its control
// bar over the report: the report's stock ranges, dates and summary, and
// the buttons that change them.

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
public:
    // Makes a title strip from a dialog resource over the view (the shell's
    // strip); the strip clears the slot when its window goes.
    using TitleStripMaker = CWnd* (*)(CWnd* view, UINT templateId, WORD flags, CWnd** slot);
    static void SetTitleStripMaker(TitleStripMaker maker);
    static constexpr UINT kControlBarTemplate = 30846;
    // Sent up from the report window with a bar text (wParam the text's
    // control, lParam a const CString*); 1 when shown.
    static constexpr UINT kShowBarTextMessage = WM_USER + 11;

    // The control bar, made on the first call; NULL without a maker.
    CWnd* GetTitleStrip();
    void GetDrawRect(RECT* out) override;

protected:
    // 0x40A: inside a split page, passed on to the page's report window.
    afx_msg LRESULT OnReportMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowBarText(WPARAM id, LPARAM text);
    afx_msg void OnBarButton(UINT id);
    afx_msg void OnBarButton10095() { OnBarButton(10095); }
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    int StripHeight() const;

    CWnd* m_titleStrip = nullptr;  // deletes itself with its window
};
