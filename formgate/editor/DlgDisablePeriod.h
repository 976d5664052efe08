#pragma once
// CDlgDisablePeriod: the analysis periods a formula may not be used in
// (template 338) and, among the others, its default period. The flags only
// narrow the choice: the formula keeps the default period's code alone
// (GetDefaultPeriod, read when the editor compiles).

#include <array>
#include <cstdint>

#include "controls/PymBaseDialog.h"

class CDlgDisablePeriod : public CPymBaseDialog {
    DECLARE_DYNAMIC(CDlgDisablePeriod)
public:
    static constexpr UINT IDD = 338;
    static constexpr UINT IDC_DEFAULT_PERIOD = 1344;
    static constexpr UINT IDC_FIRST_PERIOD = 1452;
    static constexpr int kPeriodCount = 10;

    explicit CDlgDisablePeriod(CWnd* parent = nullptr);
    ~CDlgDisablePeriod() override = default;

    // Every period allowed again; "日线" chosen when the window exists.
    void Reset();
    // The code of the chosen default period (1 tick … 512 multi-day; 0 none).
    uint16_t GetDefaultPeriod();

    // The code of a period name (blanks trimmed); 0 for no period.
    static uint16_t PeriodCode(const CString& name);

    BOOL OnInitDialog() override;

protected:
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ReadChecks();
    void RefillDefaults();
    CString SelectedText() const;

    std::array<int, kPeriodCount> m_disabled{};
};
