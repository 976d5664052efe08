/*
 * Checks how shortcut text and numbers lead to page templates and market lists. Two parameterised
 * suites run table rows through GetShortcutPageTemplate and MapKeyToMarketList. Plain tests then
 * cover the numbers that match no list, and the template picked from a selection's kind and mark.
 * A result of -1 or FALSE stands for no match, and a record passed with an unlisted number must
 * come back as it was.
 */
#include "frames/ShortcutKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TemplateCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
    // just letters, digits or underscores.
    const char* name;
    const char* text;
    // Can decide where the text alone gives nothing: "88" yields -1 with code 0 but 26201 with
    // code 4101.
    int code;
    bool blockIndex;
    int expected;
};

class ShortcutTemplate : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(ShortcutTemplate, OpensTheTemplate)
{
    const TemplateCase& c = GetParam();
    // The number of characters counts as well as the value: "01" gives 26023, while the single
    // digit "3" gives 26201.
    EXPECT_EQ(GetShortcutPageTemplate(CString(c.text), c.code, c.blockIndex), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShortcutTemplate,
    ::testing::Values(TemplateCase{"Zero", "0", 0, false, 30331}, TemplateCase{"OneDigitList", "3", 0, false, 26201},
                      TemplateCase{"SixtyOne", "61", 0, false, 26201}, TemplateCase{"SeventyOne", "71", 0, false, 28691},
                      TemplateCase{"EightyOne", "81", 0, false, 30066},
                      TemplateCase{"FourDigits", "8101", 0, false, 30066},
                      TemplateCase{"EightyEight", "88", 0, false, -1},
                      TemplateCase{"ThirtyOneIsListedButOpensNothing", "31", 0, false, -1},
                      TemplateCase{"ThreeDigits", "123", 0, false, -1},
                      TemplateCase{"FourDigitsUnknownHundreds", "8801", 0, false, -1},
                      TemplateCase{"TwoCharsOne", "01", 0, false, 26023},
                      TemplateCase{"TwoCharsFive", "05", 0, false, -5},
                      TemplateCase{"TwoCharsTen", "10", 0, false, 28491},
                      TemplateCase{"QuoteBoardCode", "88", 4101, false, 26201},
                      TemplateCase{"EmptyOnBlockIndex", "", 0, true, 26201},
                      TemplateCase{"EmptyOtherwise", "", 0, false, -1}),
    [](const auto& info) { return std::string(info.param.name); });

struct ListCase {
    int number;
    int kind;
    // Four-digit numbers carry their last two digits in the top byte above 330 (0x14A): 8101 gives
    // (1 << 24) + 330, and 9099 gives (99 << 24) + 330, which still fits a signed int.
    int param;
    uint16_t market;
};

class MarketList : public ::testing::TestWithParam<ListCase> {};

TEST_P(MarketList, FillsKindParameterAndMarket)
{
    const ListCase& c = GetParam();
    PageStockRecord record;
    // Starts in market 0x1101, so rows that expect another market show that the call overwrites
    // it.
    record.m_code.Set(0x1101, "600000");
    ASSERT_TRUE(MapKeyToMarketList(&record, c.number));
    EXPECT_EQ(record.m_nPageKind, c.kind);
    EXPECT_EQ(record.m_nParam, c.param);
    EXPECT_EQ(record.m_code.m_wMarket, c.market);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, MarketList,
    ::testing::Values(ListCase{1, 130, 0x8100, 0x1101}, ListCase{9, 130, 0x8100, 0x1206},
                      ListCase{31, 272, 320, 0x110E}, ListCase{60, 272, 320, 0x1141}, ListCase{70, 272, 320, 0x120B},
                      ListCase{71, 80, 28514, 0x6F61}, ListCase{76, 80, 28519, 0x6F61},
                      ListCase{80, 272, 330, 0x1141}, ListCase{87, 272, 330, 0x1208}, ListCase{90, 272, 330, 0x120B},
                      ListCase{8101, 272, (1 << 24) + 0x14A, 0x1101},
                      ListCase{9099, 272, (99 << 24) + 0x14A, 0x120B}),
    [](const auto& info) { return "N" + std::to_string(info.param.number); });

TEST(MarketList, UnlistedNumbersFillNothing)
{
    // Several of these sit right beside a listed number, such as 10 after 9, 30 before 31 and 77
    // after 76. 8701 fails although 87 alone is listed.
    for (int number : {0, 10, 30, 77, 88, 91, 123, 8701, 8801, -1}) {
        PageStockRecord record;
        // A value no listed number produces, so that a write before the refusal would show.
        record.m_nPageKind = 5;
        EXPECT_FALSE(MapKeyToMarketList(&record, number)) << number;
        EXPECT_EQ(record.m_nPageKind, 5) << number;
    }
    EXPECT_FALSE(MapKeyToMarketList(nullptr, 1));
}

TEST(SelectionTemplate, ByKindAndMark)
{
    // The function takes the bare address of this local struct, so the layout is the contract: a
    // four-byte kind first, the mark right after it.
    struct {
        int32_t kind;
        char mark;
    } record{130, 0};
    EXPECT_EQ(MapSelectionToTemplate(&record), 26201);
    record = {272, 'J'};
    EXPECT_EQ(MapSelectionToTemplate(&record), 30066);
    record = {272, 'K'};
    EXPECT_EQ(MapSelectionToTemplate(&record), 26201);
    // The mark 'J' has no say here: kind 80 has no template with it.
    record = {80, 'J'};
    EXPECT_EQ(MapSelectionToTemplate(&record), -1);
    EXPECT_EQ(MapSelectionToTemplate(nullptr), -1);
}

} // namespace
