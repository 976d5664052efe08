/*
 * Checks the text and drawing helpers that turn prices, percentages and packed dates into what
 * appears on screen. The first tests are tables of inputs and exact output strings for the integer
 * and double formatting rules, which differ in how they treat small values. The drawing tests
 * paint into a small black scratch bitmap and then read single pixels or count colours, so they
 * depend on exact coordinates. Font tests read the LOGFONT back instead of drawing.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "draw/base/NumberFormat.h"
#include "draw/base/PublicData.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WinGdi.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

namespace {

namespace tt = tidemark::testing;

// The placeholder for a missing value: a space where the sign would stand, then one three-byte
// UTF-8 character.
const std::string kNoValue = " \xEF\xBC\x8D";

TEST(NumberFormatTest, IntegerRule)
{
    // The sign comes from comparing value with reference, while the digits are the magnitude of
    // value over divisor. So 1234 against 2000 with divisor 100 prints -12.34, although 1234
    // itself is positive. When value equals reference, or a flag suppresses the sign, a space
    // keeps its place.
    struct Case {
        const char* label;
        int32_t value, reference, divisor;
        // A negative count means a whole number padded with zeros to that many digits: 123 with -4
        // gives +0123.
        int16_t decimals;
        // A value of 0 returns the placeholder early, without the percent sign. A value that
        // vanishes only after the division still gets one, so 5 over 10 with no decimals gives the
        // placeholder followed by %.
        unsigned flags;
        std::string text;
    } cases[] = {
        {"rise", 1234, 1000, 100, 2, 0, "+12.34"},
        {"rise without plus", 1234, 1000, 100, 2, FORMAT_NO_PLUS, " 12.34"},
        {"fall", 950, 1000, 100, 2, 0, "-9.50"},
        {"below the reference shows the magnitude", 1234, 2000, 100, 2, 0, "-12.34"},
        {"flat with percent", 1000, 1000, 100, 2, FORMAT_PERCENT, " 10.00%"},
        {"zero", 0, 5, 1, 2, 0, kNoValue},
        {"zero blank", 0, 5, 1, 2, FORMAT_BLANK_EMPTY, " "},
        {"zero no percent after the early placeholder", 0, 5, 1, 2, FORMAT_PERCENT, kNoValue},
        {"whole number rounds to nothing", 5, 0, 10, 0, 0, kNoValue},
        {"whole number placeholder takes a percent", 5, 0, 10, 0, FORMAT_PERCENT, kNoValue + "%"},
        {"whole number", 15, 0, 10, 0, 0, "+2"},
        {"zero padded", 123, 0, 1, -4, 0, "+0123"},
        {"divisor 0 counts as 1", 7, 0, 0, -1, 0, "+7"},
        {"negative divisor", 7, 0, -1, 0, 0, kNoValue},
        {"no sign", 1234, 1000, 100, 1, FORMAT_NO_SIGN, " 12.3"},
        {"negative value", -250, 0, 100, 2, 0, "-2.50"},
        {"no minus", 950, 1000, 100, 2, FORMAT_NO_MINUS, " 9.50"},
        {"no minus keeps the plus", 1234, 1000, 100, 2, FORMAT_NO_MINUS, "+12.34"},
    };
    for (const auto& c : cases) {
        char out[64] = {};
        FormatNumberText(c.value, c.reference, c.divisor, c.decimals, out, c.flags);
        EXPECT_EQ(std::string(out), c.text) << c.label;
    }
}

TEST(NumberFormatTest, DoubleRule)
{
    // Whole numbers are cut off here, not rounded, and the sign is kept even when no digit is
    // left: 0.4 prints +0 and 129.9 with -4 prints +0129. An exact 0.0 still gives the
    // placeholder.
    struct Case {
        const char* label;
        double value;
        int32_t divisor;
        int16_t decimals;
        std::string text;
    } cases[] = {
        {"truncated whole number", 0.4, 1, 0, "+0"},
        {"exact zero", 0.0, 1, 0, kNoValue},
        {"decimals", 12.345, 1, 2, "+12.35"},
        {"negative decimals truncate", 129.9, 1, -4, "+0129"},
        {"divisor not positive", 3.0, -2, 1, kNoValue},
    };
    for (const auto& c : cases) {
        char out[64] = {};
        FormatDoubleText(c.value, 0, c.divisor, c.decimals, out, 0);
        EXPECT_EQ(std::string(out), c.text) << c.label;
    }
    char out[64] = {};
    FormatNumberText(4, 0, 10, 0, out, 0);
    EXPECT_EQ(std::string(out), kNoValue) << "the integer rule gives the placeholder where the double rule gives 0";

    // Rounded whole numbers, as the integer rule prints them.
    struct Rounded {
        // With FORMAT_ROUND_WHOLE 2.6 becomes 3 and 1.4 becomes 1. A value of 0.9 does not become
        // 1: it gives the placeholder, and without the percent sign the other two carry.
        double value;
        const char* text;
    };
    for (const Rounded& c : {Rounded{2.6, "+3"}, Rounded{1.4, "+1"}, Rounded{0.9, " \xEF\xBC\x8D"}}) {
        FormatDoubleText(c.value, 0, 1, 0, out, FORMAT_ROUND_WHOLE | FORMAT_PERCENT);
        EXPECT_EQ(std::string(out), std::string(c.text) + (c.value >= 1 ? "%" : "")) << c.value;
    }
}

TEST(NumberFormatTest, NamesAndMarks)
{
    // Days count from 1 for Sunday to 7 for Saturday; numbers outside that range give an empty
    // name.
    EXPECT_STREQ(GetWeekDayName(1).GetString(), "日");
    EXPECT_STREQ(GetWeekDayName(7).GetString(), "六");
    EXPECT_TRUE(GetWeekDayName(0).IsEmpty());
    EXPECT_TRUE(GetWeekDayName(8).IsEmpty());
    EXPECT_EQ(std::string({GetCycleMarkChar(0), GetCycleMarkChar(1), GetCycleMarkChar(2), GetCycleMarkChar(3)}),
              "~`^~");
    EXPECT_EQ(GetNoValueText().GetString(), kNoValue);
}

// Builds the expected time with mktime, so it is in the time zone of the machine that runs the
// test.
int64_t LocalTime(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // Zero makes mktime read the fields as standard time, even for a date on which summer time
    // holds.
    t.tm_isdst = 0;
    return static_cast<int64_t>(std::mktime(&t));
}

TEST(NumberFormatTest, PackedDates)
{
    // The MMDDhhmm form carries no year, so its expected value needs the current one.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int thisYear = local.tm_year + 1900;
    // In the longest form the digits above MMDDhhmm count years after 1990: 105061430 splits into
    // 1 and 05061430, giving 1991-05-06 14:30. With 48 in front, 4805061430 means 2038; that input
    // needs more than 32 bits, and the resulting time is beyond a signed 32-bit value. Fields out
    // of range give -1.
    struct Case {
        const char* label;
        int64_t value;
        int64_t expected;
    } cases[] = {
        {"YYYYMMDD is midnight", 20240506, LocalTime(2024, 5, 6, 0, 0)},
        {"MMDDhhmm of this year", 5061430, LocalTime(thisYear, 5, 6, 14, 30)},
        {"years after 1990", 105061430, LocalTime(1991, 5, 6, 14, 30)},
        {"past 2038 as unsigned", 4805061430LL, LocalTime(2038, 5, 6, 14, 30)},
        {"month 13", 20241306, -1},
        {"minute 60", 5061460, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateValueToTime(c.value), c.expected) << c.label;
}

class DrawingHelpersTest : public ::testing::Test {
protected:
    // Must be declared before dc, which is initialised from its handle.
    tt::ScratchDC scratch{120, 60, RGB(0, 0, 0)};
    CDC* dc = CDC::FromHandle(scratch.dc());
};

TEST_F(DrawingHelpersTest, ShadedBarStripsAndItsLimits)
{
    // The whole bar is skipped, although rows 0 to 19 lie inside the bitmap.
    RECT above{0, -5, 50, 20};
    CPublicData::DrawShadedBar(dc, &above, RGB(255, 0, 0), RGB(0, 0, 255), FALSE);
    EXPECT_EQ(scratch.Pixels().Count(RGB(0, 0, 0)), 120 * 60) << "rows starting above the top draw nothing";
    // Ten rows fade from the first colour towards the second by a tenth each, so red is 200 at row
    // 0, 100 at row 5 and 20 at row 9. The second colour itself is not reached.
    RECT bar{0, 0, 10, 10};
    CPublicData::DrawShadedBar(dc, &bar, RGB(200, 0, 0), RGB(0, 0, 0), FALSE);
    tt::PixelGrid px = scratch.Pixels();
    EXPECT_EQ(px.at(5, 0), RGB(200, 0, 0));
    EXPECT_EQ(px.at(5, 5), RGB(100, 0, 0));
    EXPECT_EQ(px.at(5, 9), RGB(20, 0, 0));
}

TEST_F(DrawingHelpersTest, GradientStartsWithTheNearColour)
{
    // The last argument colours the first row, and the one passed as a double is what it fades
    // towards: green goes from 200 at row 0 to 100 at row 5.
    RECT r{0, 0, 100, 10};
    CPublicData::DrawGradientRect(dc, &r, 0, static_cast<double>(RGB(0, 0, 0)), RGB(0, 200, 0));
    tt::PixelGrid px = scratch.Pixels();
    EXPECT_EQ(px.at(50, 0), RGB(0, 200, 0));
    EXPECT_EQ(px.at(50, 5), RGB(0, 100, 0));
    EXPECT_EQ(px.at(50, 10), RGB(0, 0, 0)) << "the bottom line is outside";
}

TEST_F(DrawingHelpersTest, SymbolsByShapeAndDirection)
{
    // The last argument packs the shape into the high word and the direction into the low word:
    // 0x40000 is shape 4 pointing down, while 1 is shape 0 pointing up.
    CPublicData::DrawSymbol(dc, 10, 10, RGB(255, 0, 0), 0x40000);
    EXPECT_EQ(scratch.Pixels().Count(RGB(255, 0, 0)), 0) << "shape 4 pointing down draws nothing";
    CPublicData::DrawSymbol(dc, 10, 10, RGB(255, 0, 0), 1);
    tt::PixelGrid px = scratch.Pixels();
    EXPECT_EQ(px.at(14, 15), RGB(255, 0, 0)) << "inside the up triangle";
    EXPECT_EQ(px.at(14, 9), RGB(0, 0, 0));
}

TEST_F(DrawingHelpersTest, DecimalsInTheirOwnFont)
{
    std::unique_ptr<CFont> big(CPublicData::MakeFont("Arial", 20, 2));
    std::unique_ptr<CFont> small(CPublicData::MakeFont("Arial", 10, 0));
    CFont* old = dc->SelectObject(big.get());
    dc->SetTextColor(RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
    RECT r{0, 0, 120, 40};
    // The result is the x where the text begins; with right alignment it falls inside the box
    // instead of at its left edge.
    int start = CPublicData::DrawTextInBox(dc, "12.34%", -1, &r, DT_RIGHT | DT_SINGLELINE, small.get(), FALSE);
    // big has to be deselected before its owner deletes it at the end of the test.
    dc->SelectObject(old);
    tt::SavePng(scratch.dc(), testing_support::PicturePath("decimals.png"));
    EXPECT_GT(start, 0);
    EXPECT_LT(start, 120);
    tt::PixelGrid px = scratch.Pixels();
    // 60 is the bitmap height, one past the last row, and so stands for no pixel found.
    int topOfDecimals = 60, topOfInteger = 60;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            if (px.at(x, y) != RGB(0, 0, 0)) {
                // The first 15 columns of the text are taken as the integer part and the rest up
                // to column 99 as the decimals; later columns are left out.
                if (x < start + 15)
                    topOfInteger = std::min(topOfInteger, y);
                else if (x < 100)
                    topOfDecimals = std::min(topOfDecimals, y);
            }
    EXPECT_LT(topOfInteger, 60);
    EXPECT_LT(topOfDecimals, 60);
    EXPECT_NE(topOfInteger, topOfDecimals) << "the decimals are drawn in the smaller font";
}

TEST(UnderlineFontTest, SystemFaceBecomesASmallerUnderlinedSongti)
{
    CPublicData data;
    // Both heights are 2 smaller in magnitude than the size asked for. Their signs differ: in a
    // LOGFONT a negative height measures the characters and a positive one the whole cell.
    struct Case {
        const char* label;
        const char* face;
        int size;
        const char* expectedFace;
        LONG expectedHeight;
    } cases[] = {
        {"named face keeps its face", "Arial", 14, "Arial", -12},
        {"System becomes 宋体", "System", 16, "宋体", 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<CFont> font(CPublicData::MakeFont(c.face, c.size, 0));
        CFont* underline = data.GetUnderlineFont(static_cast<HFONT>(font->GetSafeHandle()));
        ASSERT_NE(underline, nullptr);
        LOGFONT lf{};
        ASSERT_TRUE(underline->GetLogFont(&lf));
        EXPECT_STREQ(lf.lfFaceName, c.expectedFace);
        EXPECT_EQ(lf.lfHeight, c.expectedHeight);
        EXPECT_EQ(lf.lfUnderline, 1);
    }
    EXPECT_EQ(data.GetUnderlineFont(nullptr), nullptr);
}

TEST_F(DrawingHelpersTest, SignedTextTakesTheRiseOrFallColour)
{
    CPublicData data;
    data.InitDefaults();
    std::unique_ptr<CFont> font(CPublicData::MakeFont("Arial", 14, 0));
    CFont* old = dc->SelectObject(font.get());
    dc->SetBkMode(TRANSPARENT);
    // A text colour of -1 leaves the choice to the text, whose leading plus selects palette entry
    // 9.
    int width = data.DrawTextInRect(dc, "+1.25", 100, 5, static_cast<COLORREF>(-1), TRUE, TRUE, FALSE, TRUE, 120, 30,
                                    0, static_cast<COLORREF>(-1));
    dc->SelectObject(old);
    EXPECT_GT(width, 0);
    tt::PixelGrid px = scratch.Pixels();
    EXPECT_GT(px.Count(data.ColorOf(9)), 10) << "rise colour for text and marker";
    // Empty text has width 0.
    EXPECT_EQ(data.DrawTextInRect(dc, "", 0, 0, 0, FALSE, TRUE, FALSE, FALSE, 0, 0, 0, 0), 0);
}

}  // namespace
