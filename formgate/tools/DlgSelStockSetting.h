#pragma once
// The screening settings ("设置"): the period, the stock ranges and the
// options of a screening request, edited in place on the caller's request
// and range list and saved in the library's profile.

#include "formgate/tools/ScreeningHost.h"
#include "platform/controls/DateTimeCtrl.h"
#include "platform/controls/Static.h"
#include "controls/PymBaseDialog.h"

class CDlgSelStockSetting : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 7007;
    enum : int {
        IDC_USE_HISTORY = 7048,
        IDC_START = 1019,
        IDC_END = 1020,
        IDC_RANGES = 1364,
        IDC_CHANGE_RANGES = 1654,
        IDC_EXACT_RIGHTS = 7106,
        IDC_MARK_RESULTS = 7049,
    };

    CDlgSelStockSetting(CWnd* parent, StockRangeList* ranges, ScreeningRequest* request);

    BOOL OnInitDialog() override;
    // The first opening in a process drops the historical period of an
    // earlier run; tests start a process anew through this.
    static void ForgetFirstOpening();

protected:
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnUseHistory();
    afx_msg void OnExactRights();
    afx_msg void OnMarkResults();
    afx_msg void OnChangeRanges();
    DECLARE_MESSAGE_MAP()

private:
    void ToggleFlag(int box, uint16_t flag);
    void ShowRanges();
    void Confirm();

    CDateTimeCtrl m_start;
    CDateTimeCtrl m_end;
    CStatic m_rangeText;
    StockRangeList* m_ranges;
    ScreeningRequest* m_request;
};
