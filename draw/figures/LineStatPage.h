#pragma once
// The "直线状态" page of a line's property sheet: up to twelve positive
// levels, each behind its own check box. A level of 0 or less is a row
// switched off.

#include <array>

#include "controls/PymPropertyPage.h"

class CLineStatPage : public CPymPropertyPage {
public:
    static constexpr UINT kTemplate = 205;
    static constexpr int kRows = 12;
    static constexpr int kFirstCheck = 1125;
    static constexpr int kFirstEdit = 1140;

    CLineStatPage();

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnKillActive() override;
    void OnOK() override;

    // The positive levels packed to the front in row order, zeros after.
    std::array<double, kRows> PackedLevels() const;

    std::array<double, kRows> m_levels{};

private:
    void ReadBack();
};
