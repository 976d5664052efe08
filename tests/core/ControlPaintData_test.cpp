// The shared colours, brushes and fonts of the owner-drawn controls.

#include <gtest/gtest.h>

#include "core/ControlPaintData.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinApp.h"

namespace {

// Reads the colour back from the GDI object itself, so the tests see what would be painted and not
// a stored copy.
COLORREF BrushColor(CBrush& brush)
{
    LOGBRUSH log{};
    brush.GetLogBrush(&log);
    return log.lbColor;
}

LOGFONTA FontOf(CFont& font)
{
    LOGFONTA log{};
    font.GetLogFont(&log);
    return log;
}

class ControlPaintDataTest : public ::testing::Test {
protected:
    void SetUp() override { AfxWinInit(); }
};

TEST_F(ControlPaintDataTest, SlotsAndTrueColourHalftone)
{
    CControlPaintData data;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF hilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    // The solid halftone brush checked below is the one for more than 8 bits per pixel, so a
    // palette display stops the test here.
    ASSERT_GT(data.m_nBitsPerPixel, 8);
    LOGBRUSH halftone{};
    data.m_brHalftone.GetLogBrush(&halftone);
    EXPECT_EQ(halftone.lbStyle, static_cast<UINT>(BS_SOLID));
    // The halfway colour per channel, with the half difference cut to an integer: a face of 212
    // and a highlight of 255 give 212 + 43 / 2 = 233.
    EXPECT_EQ(halftone.lbColor, RGB(GetRValue(face) + (GetRValue(hilite) - GetRValue(face)) / 2,
                                    GetGValue(face) + (GetGValue(hilite) - GetGValue(face)) / 2,
                                    GetBValue(face) + (GetBValue(hilite) - GetBValue(face)) / 2));

    // Slot 0 follows the button face, while the slots after it start with a white background and
    // the button text colour.
    EXPECT_EQ(data.m_slots[0].background, face);
    EXPECT_EQ(BrushColor(data.m_slots[0].brush), face);
    for (size_t i = 1; i < data.m_slots.size(); ++i) {
        EXPECT_EQ(data.m_slots[i].background, 0xFFFFFFu) << i;
        EXPECT_EQ(data.m_slots[i].text, ::GetSysColor(COLOR_BTNTEXT)) << i;
        EXPECT_EQ(BrushColor(data.m_slots[i].brush), 0xFFFFFFu) << i;
    }
    EXPECT_NE(data.m_hbrShadow, nullptr);
    EXPECT_NE(data.m_hbrHighlight, nullptr);
}

TEST_F(ControlPaintDataTest, FontsShareTheMenuFontsSizeAndDifferInStyle)
{
    CControlPaintData data;
    const LOGFONTA normal = FontOf(data.m_fontNormal);
    const LOGFONTA bold = FontOf(data.m_fontBold);
    const LOGFONTA underline = FontOf(data.m_fontUnderline);
    EXPECT_EQ(bold.lfHeight, normal.lfHeight);
    EXPECT_EQ(bold.lfWeight, 700);
    EXPECT_EQ(underline.lfUnderline, 1);
    EXPECT_EQ(normal.lfUnderline, 0);
    // Escapement counts tenths of a degree anticlockwise: 2700 is 270 degrees, text running down,
    // and 900 is 90 degrees, text running up.
    EXPECT_EQ(FontOf(data.m_fontVertDown).lfEscapement, 2700);
    EXPECT_EQ(FontOf(data.m_fontVertUp).lfEscapement, 900);
    EXPECT_STREQ(FontOf(data.m_fontVertUp).lfFaceName, "Arial");
    EXPECT_GT(data.m_cyNormalText, 2);
    EXPECT_GT(data.m_cyVertText, 2);
}

TEST_F(ControlPaintDataTest, RecolouringASlotAndIgnoringANullBrush)
{
    CControlPaintData& data = GetControlPaintData();
    // Both calls return one shared object, so changes made to it here remain for later users in
    // the same process.
    EXPECT_EQ(&data, &GetControlPaintData());
    CBrush brush;
    SetSolidBrush(&brush, RGB(1, 2, 3));
    EXPECT_EQ(BrushColor(brush), RGB(1, 2, 3));
    // The brush already holds a GDI object at this point, so the call has to replace it.
    SetSolidBrush(&brush, RGB(4, 5, 6));
    EXPECT_EQ(BrushColor(brush), RGB(4, 5, 6));
    // There is no result to compare: the test passes this step by coming through it.
    SetSolidBrush(nullptr, RGB(4, 5, 6));

    data.RefreshColors();
    EXPECT_EQ(BrushColor(data.m_slots[3].brush), 0xFFFFFFu);
}

TEST_F(ControlPaintDataTest, TheProgramTakesTheNtWay)
{
    EXPECT_EQ(IsWindowsVersion(0), 1);
    EXPECT_EQ(IsWindowsVersion(1), 0);
    EXPECT_EQ(IsWindowsVersion(2), 0);
    EXPECT_FALSE(CControlPaintData().m_bOldNT);
}

}  // namespace
