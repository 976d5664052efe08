#pragma once
// The "线条风格" page of a line's property sheet: colour, pen style and
// width of the pen, the open ends and a text where the caller allows them.

#include <cstdint>

#include "draw/figures/LineSampleComboBox.h"
#include "platform/base/CString.h"
#include "controls/PymPropertyPage.h"

// The 16-byte line style record the sheet passes in and takes back.
struct LineStyleRecord {
    int32_t penStyle = 0;
    int32_t width = 1;
    int32_t carried = 0;  // handed back unchanged
    COLORREF color = RGB(255, 0, 0);
};
static_assert(sizeof(LineStyleRecord) == 16);

class CLineStylePage : public CPymPropertyPage {
public:
    static constexpr UINT kTemplate = 203;
    static constexpr int kColorCombo = 1135;
    static constexpr int kStyleCombo = 1136;
    static constexpr int kWidthCombo = 1151;
    static constexpr int kTextEdit = 10346;
    static constexpr int kExtendLeft = 10347;
    static constexpr int kExtendRight = 10348;

    CLineStylePage();

    BOOL OnInitDialog() override;
    // The controls read back; FALSE (the page stays) while a list has no choice.
    BOOL OnKillActive() override;
    void OnOK() override;

    // The pen's colours, in the list's order, and their names.
    static constexpr int kColorCount = 16;
    static COLORREF ListColor(int index);
    static const char* ListColorName(int index);
    // The pen styles in the list's order (solid, dot, dash, dash-dot, dash-dot-dot).
    static int ListPenStyle(int index);

    LineStyleRecord m_style;
    BOOL m_bExtendLeft = FALSE;
    BOOL m_bExtendRight = FALSE;
    BOOL m_bExtensionAllowed = TRUE;
    BOOL m_bTextAllowed = FALSE;
    CString m_strText;

private:
    BOOL ReadBack();
    // The three lists draw their samples.
    CLineSampleComboBox m_widthCombo{CLineSampleComboBox::kWidth};
    CLineSampleComboBox m_colorCombo{CLineSampleComboBox::kColor};
    CLineSampleComboBox m_styleCombo{CLineSampleComboBox::kPenStyle};
};
