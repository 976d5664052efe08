#pragma once
// CDlgInvestCalc: 股市计算器, what buying and later selling one position
// costs and earns after a per-mille fee with a minimum charge per side, and
// the ex-rights reference price after a bonus issue, a rights issue and a
// dividend. One modeless window for the program (command 30025); the fee
// rate and the minimum fee stay in the program profile.

#include <functional>

#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"

// The inputs of one calculation, as the dialog holds them.
struct InvestInputs {
    int quantity = 0;
    CString rateText = "5.5";  // per mille, both sides together
    float buyPrice = 0;
    float sellPrice = 0;
    float minimumFee = 0;       // yuan per side
    float bonusShares = 0;      // per share
    float rightsShares = 0;     // per share
    float dividend = 0;         // yuan per share
    float rightsPrice = 0;
    float basePrice = 0;
};

// The results as the dialog writes them.
struct InvestResults {
    CString breakEven, invested, returned, totalFee, profit, ratio, exRights;
};

InvestResults CalculateInvestment(const InvestInputs& in);

class CDlgInvestCalc : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10090;
    static constexpr int kCode = 10230, kQuantity = 10231, kRate = 10232, kBuyPrice = 10233, kSellPrice = 10234;
    static constexpr int kBonus = 10237, kRightsShares = 10239, kDividend = 10238, kRightsPrice = 10240,
                         kBasePrice = 10241, kMinimumFee = 10243;
    static constexpr int kBreakEven = 10235, kInvested = 10236, kReturned = 10043, kTotalFee = 10044,
                         kProfit = 10045, kRatio = 10046, kExRights = 10242;
    static constexpr int kReset = 10301, kSystemCalculator = 10322;

    // Made at once (modeless) and centred on the parent; `gone` runs when
    // the window is destroyed, just before the object deletes itself.
    CDlgInvestCalc(CWnd* parent, std::function<void(CDlgInvestCalc*)> gone = {});

    CString m_stockCode;
    InvestInputs m_in;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;
    void OnCancel() override;
    void OnBeforeSelfDelete() override;
    afx_msg void OnReset();
    afx_msg void OnSystemCalculator();
    afx_msg void OnCodeKillFocus();
    afx_msg LRESULT OnCompileDragData(WPARAM code, LPARAM record);
    DECLARE_MESSAGE_MAP()

private:
    void Calculate();

    std::function<void(CDlgInvestCalc*)> m_gone;
    CDlgInvestCalc* m_self = nullptr;  // the owner link: set while the window lives
};
