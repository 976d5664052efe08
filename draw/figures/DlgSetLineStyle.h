#pragma once
// "设置线条风格": the pen style and width of a public colour item, opened
// from the drop palette's "设置线条风格..." of a settings list.

#include "draw/figures/LineSampleComboBox.h"
#include "controls/PymBaseDialog.h"

class CColorItem;

class CDlgSetLineStyle : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10098;
    static constexpr int kStyleCombo = 1136;
    static constexpr int kWidthCombo = 1151;

    // The colour item edited (not owned; NULL edits nothing).
    CDlgSetLineStyle(CColorItem* item, CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CColorItem* m_pItem;
    CLineSampleComboBox m_styleCombo{CLineSampleComboBox::kPenStyle};
    CLineSampleComboBox m_widthCombo{CLineSampleComboBox::kWidth};
};
