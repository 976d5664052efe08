/*
 * Checks the packed settings record of the news ticker: its defaults, its trip through the
 * application profile as letters, the column list stored inside it, and the conversion between
 * scroll period and slider position. Each test that needs a record resets its own before changing
 * it. The two tests that save share one profile entry and write it before reading it, so they can
 * run in either order.
 */
#include "info/views/DynNewsSettings.h"
#include "info/views/ScollSetSheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/info/InfoTestApp.h"

namespace {

TEST(DynNewsSettingsTest, DefaultsAreTheDocumentedRecord)
{
    DynNewsSettings s;
    // The record is filled with 0x5A first, so a field that the reset misses shows a wrong value
    // instead of a lucky zero.
    std::memset(&s, 0x5A, sizeof s);
    ResetDynNewsSettings(s);
    EXPECT_EQ(s.backColor, 0x00000000u);
    EXPECT_EQ(s.textColor, 0x00FFFFFFu);
    EXPECT_EQ(s.windowColor, 0x00DDDDDDu);
    EXPECT_EQ(s.step, 3);
    EXPECT_EQ(s.period, 80);
    EXPECT_EQ(s.gap, 5);
    EXPECT_EQ(s.flags, 0x0902);
    const int32_t direction = s.direction;  // packed: a reference would be misaligned
    EXPECT_EQ(direction, DYNNEWS_FORWARD);
    EXPECT_EQ(s.singleClick, 1);
    EXPECT_EQ(s.font.lfHeight, -14);
    EXPECT_EQ(s.BlockName(), "自选板块");
    // The floating rectangle and the column list start empty.
    EXPECT_EQ(s.floatRect[0] | s.floatRect[1] | s.floatRect[2] | s.floatRect[3], 0);
    EXPECT_EQ(s.columns[0], '\0');
}

TEST(DynNewsSettingsTest, TheDefaultsAreKeptAs632LettersBeginningWithTheirFirstColour)
{
    CWinApp& app = info_test::App();
    DynNewsSettings defaults;
    ResetDynNewsSettings(defaults);
    ASSERT_TRUE(SaveDynNewsSettings(&app, defaults, {}));
    const CString letters = app.GetProfileString("PymDynNews", "PymDynNews", "");
    EXPECT_EQ(letters.GetLength(), 632);
    // A stands for 0 and P for 15, so AA PP AA AA is the bytes 00 FF 00 00, the little-endian
    // colour 0x0000FF00.
    EXPECT_EQ(letters.Left(8), "AAPPAAAA");
}

TEST(DynNewsSettingsTest, TheRecordTravelsWholeThroughTheProfileAndAWrongLengthIsIgnored)
{
    CWinApp& app = info_test::App();
    DynNewsSettings written;
    ResetDynNewsSettings(written);
    written.period = 17;
    written.flags = DYNNEWS_MULTI_LINE | DYNNEWS_QUOTES | DYNNEWS_FLOATING;
    written.SetBlockName("我的板块");
    written.floatRect[2] = 640;
    // The save also has to put the column list into the record it is given: the byte comparison
    // below holds only if written carries the same list that comes back in read.
    ASSERT_TRUE(SaveDynNewsSettings(&app, written, {10047, 10053, 10054}));

    DynNewsSettings read;
    ResetDynNewsSettings(read);
    ASSERT_TRUE(LoadDynNewsSettings(&app, read));
    EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
    EXPECT_EQ(read.BlockName(), "我的板块");
    EXPECT_EQ(ReadDynNewsColumns(read), (std::vector<int>{10047, 10053, 10054}));

    // Kept as letters, two a byte, low half first: period 17 at offset 24.
    const CString letters = app.GetProfileString("PymDynNews", "PymDynNews", "");
    ASSERT_EQ(letters.GetLength(), 2 * 316);
    // 17 is 0x11, so both halves are 1 and give BB; the three higher bytes are zero. Byte 24
    // starts at letter 48.
    EXPECT_EQ(letters.Mid(48, 8), "BBAAAAAA");

    // One byte short: the defaults stay.
    ASSERT_TRUE(app.WriteProfileString("PymDynNews", "PymDynNews", CString('B', 2 * 315)));
    DynNewsSettings kept;
    ResetDynNewsSettings(kept);
    EXPECT_FALSE(LoadDynNewsSettings(&app, kept));
    // B is a valid letter, so only the length of 630 can have the text refused; had it been
    // decoded, the period would be 0x11111111.
    EXPECT_EQ(kept.period, 80);
    EXPECT_FALSE(LoadDynNewsSettings(nullptr, kept));
    EXPECT_FALSE(SaveDynNewsSettings(nullptr, kept, {}));
}

TEST(DynNewsSettingsTest, ColumnsStandInSixCharacterSlotsAndStopAtTwentySeven)
{
    DynNewsSettings s;
    ResetDynNewsSettings(s);
    // Old characters behind the new list would show up as x in the zero check below.
    std::memset(s.columns, 'x', sizeof s.columns);
    WriteDynNewsColumns(s, DefaultDynNewsColumns());
    EXPECT_STREQ(s.columns, "10047;10049;10050;10057;10052;10051;10048;");
    // The rest of the area is zero-filled.
    for (size_t i = std::strlen(s.columns); i < sizeof s.columns; ++i)
        ASSERT_EQ(s.columns[i], '\0') << "at " << i;

    std::vector<int> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(10047 + i);
    // 30 columns are offered; the first 27 fit and the last three are dropped without an error, so
    // the list ends at 10073.
    WriteDynNewsColumns(s, many);
    const std::vector<int> kept = ReadDynNewsColumns(s);
    ASSERT_EQ(kept.size(), 27u);
    EXPECT_EQ(kept.back(), 10047 + 26);
}

TEST(DynNewsSettingsTest, SpeedSliderAndPeriod)
{
    struct Row {
        int position;
        // The slider runs against the period: 101 minus the position, so 50 gives 51. Position 0
        // is the exception and gives 0, not 101.
        int32_t period;
    } rows[] = {{100, 1}, {1, 100}, {50, 51}, {0, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(DynNewsPeriodOfSlider(row.position, 0, 100), row.period) << "position " << row.position;
    // A stored period of 0 shows as 51.
    EXPECT_EQ(DynNewsSliderOfPeriod(0), 50);
    // The same rule backwards: 101 - 80 = 21.
    EXPECT_EQ(DynNewsSliderOfPeriod(80), 21);
    EXPECT_EQ(DynNewsSliderOfPeriod(1), 100);
}

}  // namespace

namespace {

TEST(DynNewsSettingsTest, TheFontButtonNamesTheStoredFaceAndHeight)
{
    DynNewsSettings s;
    ResetDynNewsSettings(s);
    // The stored lfHeight is -14, negative because it means character height; the button shows it
    // without the sign.
    EXPECT_EQ(CSetProperty::FontButtonText(s), "宋体,14");
}

}  // namespace
