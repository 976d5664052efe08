#pragma once
// CDlgMassData: the "大单" window: the big-order grid of the market the
// active page shows, and the size class of a big order in hundreds of lots
// ("大于等于" … "(百手)且小于" …), kept in the program profile. One window
// for the program, made the first time the page asks for it.

#include <cstdint>

#include "reports/analysis/GridMassData.h"
#include "controls/PymBaseDialog.h"

class CDlgMassData : public CPymBaseDialog {
public:
    static constexpr UINT kTemplateId = 10152;
    static constexpr UINT kGridId = 10312;
    static constexpr UINT kBeginEdit = 10266;
    static constexpr UINT kEndEdit = 10267;
    static constexpr UINT kApplyButton = 10314;

    // The window clears *instance and deletes itself when it closes.
    CDlgMassData(CWnd* parent, CDlgMassData** instance);

    // Makes the window (once) and shows it; the page's road to it.
    static CDlgMassData* ShowWindowFor(CWnd* page);

    CGridMassData& Grid() { return m_grid; }
    // Why a class cannot be applied, or null when it can.
    static const char* ClassError(int begin, int end);

    BOOL PreTranslateMessage(MSG* message) override;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnApply();
    DECLARE_MESSAGE_MAP()

private:
    void ShowGridClass();
    void OpenFocusStock();

    CGridMassData m_grid;
    static CDlgMassData* s_instance;
};
