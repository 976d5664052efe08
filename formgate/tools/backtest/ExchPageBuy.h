#pragma once
// CExchPageBuy ("买入设置"): the test period, the buy condition on a line of
// the formula, how much money each buy uses and what repeated signals do.

#include <vector>

#include "formgate/tools/backtest/ExchPageBase.h"

class CExpression;

class CExchPageBuy : public CExchPageBase {
public:
    static constexpr UINT IDD = 135;
    enum : int {
        IDC_START = 1019,
        IDC_END = 1020,
        IDC_EXCLUDE = 1838,
        IDC_LINE = 1351,
        IDC_OPERATOR = 1465,
        IDC_FIRST = 1258,
        IDC_JOIN = 1805,
        IDC_SECOND = 1278,
        IDC_BETWEEN = 1806,
        IDC_FUND_MODE = 1407,
        IDC_AMOUNT_LABEL = 1835,
        IDC_AMOUNT = 1834,
        IDC_AMOUNT_UNIT = 1836,
        IDC_REPEAT = 1839,
        IDC_STEP_LABEL = 1871,
        IDC_STEP = 1841,
        IDC_IGNORE = 1847,
        IDC_IGNORE_COUNT = 1840,
    };

    explicit CExchPageBuy(CWnd* parent);
    int AttachSettings(const ExchSettingPart& part) override;
    int SaveControls() override;
    BOOL OnKillActive(int direction) override;
    void OnShowPage() override;
    CString Title() const override { return "买入设置"; }
    // The controls from the page's part (also after a new formula).
    void Load();
    const ExchBuySet& Buy() const { return m_buy; }

    // The formula's output line names as the line combo lists them; none
    // when the formula table does not hold that formula.
    static std::vector<CString> LineNames(const CExpression* formula);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void OperatorLayout(int op);
    void FundLayout(int mode);
    void RepeatLayout(int mode);
    void FillCombo(int id, const std::vector<CString>& items, const CString& except);
    void SelectText(int id, const CString& text);
    std::vector<CString> ComboItems(int id) const;
    CString Text(int id) const;
    void Show(int id, bool show);
    void Enable(int id, bool enable);
    int32_t PickerDate(int id) const;
    void SetPickerDate(int id, int32_t date);

    ExchBuySet m_buy;
};
