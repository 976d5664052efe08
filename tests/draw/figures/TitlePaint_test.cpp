// The indicator title row: name, parameter text and each line's name and
// value at the cursor bar, laid out one after the other.
#include <gtest/gtest.h>

#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"

namespace {

namespace tt = tidemark::testing;

TEST(TitlePaintTest, TheNameKeepsItsGapWithOrWithoutParameters)
{
    GetPublicData()->InitDefaults();
    RECT r{0, 0, 700, 200};
    CDrawTechKLine figure(&r, "T", 4);
    CStdChartDrawer& engine = *figure.GetEngine();
    tt::ScratchDC scratch(700, 200, RGB(0, 0, 0));
    CDC* dc = CDC::FromHandle(scratch.dc());
    ASSERT_TRUE(engine.BeginDraw(dc));
    // The widths below are measured with this font selected, so the sums hold only if the title is
    // drawn in font 2013 too.
    CFont* old = dc->SelectObject(GetPublicData()->FontOf(2013));
    const auto width = [dc](const char* text) { return dc->GetTextExtent(CString(text)).cx; };
    std::vector<CalcValue> values{CalcValue(1.5)};
    const std::vector<TitleLine> lines{TitleLine{"X", RGB(255, 255, 0), values.data(), 1}};
    const int start = engine.PlotLeft() + 2;
    // The value 1.5 is expected with two decimals, following the name and its colon.
    const int tail = width("X:") + width("1.50");

    IndicatorLineStyle title;
    title.m_strName = "ABC";
    // The fixed gap of 4 pixels comes once, before the first line's name.
    EXPECT_EQ(engine.DrawIndicatorTitle(title, lines, 0, 2, 0), start + width("ABC") + 4 + tail)
        << "no parameters: the name still leaves its gap";
    title.m_strParamText = "(5)";
    // The parameter text follows the name directly; the gap moves behind it and is not doubled.
    EXPECT_EQ(engine.DrawIndicatorTitle(title, lines, 0, 2, 0), start + width("ABC") + width("(5)") + 4 + tail);
    // Puts the earlier font back before the drawing is closed.
    dc->SelectObject(old);
    engine.EndDraw();
}

}  // namespace
