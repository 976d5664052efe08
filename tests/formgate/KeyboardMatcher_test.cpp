// What the keyboard wizard lists for a typed text: command items, then
// formulas, then stocks matching at the start of code, name or initials,
// then stocks holding the text further inside.

#include "formgate/keyboard/KeyboardMatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formgate/keyboard/StockTextMatch.h"
#include "tests/formgate/KeyboardTestStocks.h"
#include "tests/support/TempDir.h"

namespace {

using namespace keyboard_test;

// Checks how a typed text turns into the wizard's lines, and the parts behind that: the command
// item table, the stock index, the search over it and the match rule for one stock. Most list
// tests compare codes only; Codes gets them by dropping a line's leading blanks and cutting at the
// next one, so "    52 用户板块2" gives "52". A KeyboardStockSearch remembers its last text and hits,
// so tests use a new one where a result must not depend on earlier typing. Stocks come from a
// TestMarket, which has to outlive the index built over its array.
std::vector<std::string> Codes(const std::vector<KeyboardLine>& lines)
{
    std::vector<std::string> codes;
    for (const KeyboardLine& line : lines) {
        std::string text = line.text;
        text.erase(0, text.find_first_not_of(' '));
        codes.push_back(text.substr(0, text.find(' ')));
    }
    return codes;
}

KeyboardCommandItems Builtins()
{
    KeyboardCommandItems items;
    items.AddBuiltins();
    return items;
}

// The page takes 51 to 58 as the user's blocks: typing 5 lists 上债报价
// first, then the eight block codes, so Enter on "52" sends the code itself.
TEST(KeyboardMatcher, DigitFiveListsTheBondBoardThenTheEightUserBlockCodes)
{
    KeyboardCommandItems items = Builtins();
    // A search without an index adds no stocks, and the null formula table adds no formulas, so
    // only command items can appear.
    KeyboardStockSearch noStocks;
    EXPECT_EQ(Codes(BuildKeyboardLines("5", items.Items(), nullptr, noStocks)),
              (std::vector<std::string>{"5", "51", "52", "53", "54", "55", "56", "57", "58"}));
    const auto lines = BuildKeyboardLines("52", items.Items(), nullptr, noStocks);
    ASSERT_EQ(lines.size(), 1u);
    // The code is right-aligned in six columns and followed by a blank and the name: four blanks
    // and "52" here.
    EXPECT_EQ(lines[0].text, "    52 用户板块2");
}

TEST(KeyboardMatcher, DigitEightListsTheCompositeRankingsThenTheMinuteItemsInTableOrder)
{
    KeyboardCommandItems items = Builtins();
    // Pins the size of the built-in table; the fallback test at the end expects the same number.
    ASSERT_EQ(items.Items().size(), 108u);
    KeyboardStockSearch noStocks;
    const auto lines = BuildKeyboardLines("8", items.Items(), nullptr, noStocks);
    std::vector<std::string> expected = {"80", "81", "82", "83", "84", "85", "86", "89"};
    // The prefix is the outer loop, so all seven periods of one ranking come before the next
    // ranking: 8001 to 8015, then 8101 and so on. Eight prefixes by seven periods make the 56
    // minute items.
    for (const char* prefix : {"80", "81", "82", "83", "84", "85", "86", "89"})
        for (const char* period : {"01", "02", "03", "04", "05", "10", "15"})
            expected.push_back(std::string(prefix) + period);
    EXPECT_EQ(Codes(lines), expected);
    ASSERT_EQ(lines.size(), 8u + 56u);
    // Skips the eight rankings, then takes index 4 of the periods, "05", under the first prefix
    // "80": code 8005.
    EXPECT_EQ(lines[8 + 4].text, "  8005 Ａ股综和五分钟");
    EXPECT_EQ(lines.back().text, "  8915 中小盘综和十五分钟");
    EXPECT_EQ(lines[0].kind, kKeyboardCommand);
}

TEST(KeyboardMatcher, ListsItemsThenFormulasThenLeadingStocksThenInnerStocks)
{
    // The order of the rows matters, as stocks of equal rank are expected in array order.
    TestMarket market({
        {0x1101, "600000", "浦发银行", "PFYH"},
        {0x1101, "600519", "贵州茅台", "GZMT"},
        {0x1101, "601988", "中国银行", "ZGYH"},
        {0x1201, "000001", "平安银行", "PAYH"},
        {0x1101, "600060", "海信视像", "HXSX"},
    });
    TestFormulas formulas;
    formulas.Add("MA", kFormulaTechnical, "均线");
    formulas.Add("MACD", kFormulaTechnical, "平滑异同平均");
    formulas.Add("MAVOL", kFormulaTechnical, "", kFormulaNoKeyboard);  // protected: never listed
    formulas.Add("MAX1", kFormulaSixthKind);                           // not a listed kind
    formulas.Add("MASEL", kFormulaScreening, "均线选股");
    KeyboardStockSearch stocks;
    // The index is shared, so each case below can search it with a new KeyboardStockSearch without
    // building it again.
    stocks.SetIndex(std::make_shared<KeyboardStockIndex>(std::vector<KeyboardItem>{market.Range()}));
    KeyboardCommandItems items = Builtins();

    struct Case {
        const char* typed;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        {"ma", {"MA", "MACD", "MASEL"}},
        {"yh", {"600000", "601988", "000001"}},  // initials hold it further inside
        {"60", {"60", "600000", "600519", "601988", "600060"}},
        {"0006", {"600060"}},                     // code "600060" holds it inside
        {"银行", {"600000", "601988", "000001"}},  // inside the names
        {"ZG", {"601988"}},
        {"QQQ", {}},
    };
    for (const Case& c : cases) {
        // The typed texts are unrelated, so each case starts without hits from the one before.
        KeyboardStockSearch fresh;
        fresh.SetIndex(stocks.Index());
        EXPECT_EQ(Codes(BuildKeyboardLines(c.typed, items.Items(), &formulas.table, fresh)), c.codes)
            << "typed " << c.typed;
    }
    const auto lines = BuildKeyboardLines("ZG", items.Items(), &formulas.table, stocks);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, kKeyboardStock);
    EXPECT_EQ(lines[0].stockCode, market.At(2)->m_code);
    EXPECT_EQ(lines[0].text, "601988 中国银行 ZGYH");
    // The search last ran for "ZG", which "MACD" does not extend. The stock found then must not
    // turn up here.
    const auto formulaLines = BuildKeyboardLines("MACD", items.Items(), &formulas.table, stocks);
    ASSERT_EQ(formulaLines.size(), 1u);
    EXPECT_EQ(formulaLines[0].kind, kKeyboardFormula);
    EXPECT_EQ(formulaLines[0].text, "  MACD 平滑异同平均");
}

TEST(KeyboardMatcher, MatchStockTextRules)
{
    struct Case {
        const char* name;
        unsigned market;
        const char* code;
        const char* stockName;
        const char* pinyin;
        const char* text;
        // 0 for a match at the start, the position for one further inside, -1 for none. "519" in
        // "600519" gives 3.
        int expected;
    };
    // The last three rows cover the Shenzhen rule. "00651" stands at position 1 of "000651", yet
    // counts as a start (0) in market 0x1201 and stays 1 in 0x1101. "00" in "300100" likewise
    // gives 0 in 0x1201.
    const Case cases[] = {
        {"code start", 0x1101, "600000", "浦发银行", "PFYH", "600", 0},
        {"name start", 0x1101, "600000", "浦发银行", "PFYH", "浦发", 0},
        {"initials start", 0x1101, "600000", "浦发银行", "PFYH", "PF", 0},
        {"inside the code", 0x1101, "600519", "贵州茅台", "GZMT", "519", 3},
        {"inside the initials", 0x1101, "600000", "浦发银行", "PFYH", "YH", 2},
        {"nowhere", 0x1101, "600000", "浦发银行", "PFYH", "ZZ", -1},
        {"Shenzhen short code", 0x1201, "000651", "格力电器", "GLDQ", "00651", 0},
        {"Shenzhen two characters whole", 0x1201, "300100", "双林股份", "SLGF", "00", 0},
        {"short code only in Shenzhen", 0x1101, "000651", "飞乐音响", "FLYX", "00651", 1},
    };
    for (const Case& c : cases) {
        const std::string code = c.code, name = c.stockName, pinyin = c.pinyin;
        EXPECT_EQ(MatchStockText({code, name, pinyin}, c.market, c.text), c.expected) << c.name;
    }
}

// A longer text scans only the hits of the shorter one; the result must be
// what a fresh scan gives, also across the Shenzhen short-code rule.
TEST(KeyboardMatcher, NarrowingFromThePreviousTextGivesWhatAFreshScanGives)
{
    TestMarket market({
        {0x1201, "120345", "深债一号", "SZYH"},
        {0x1201, "000001", "平安银行", "PAYH"},
        {0x1201, "002000", "新海股份", "XHGF"},
        {0x1101, "600000", "浦发银行", "PFYH"},
        {0x1101, "600519", "贵州茅台", "GZMT"},
        {0x1201, "300059", "东方财富", "DFCF"},
    });
    // Both searches below share this index, so their results can be compared as pointers to the
    // same entries.
    auto index = std::make_shared<KeyboardStockIndex>(std::vector<KeyboardItem>{market.Range()});
    for (const std::string word : {"000001", "002000", "600519", "300059", "PAYH", "DFCF"}) {
        // Kept for the whole word, so that each longer text can start from the hits of the shorter
        // one. For "PAYH", "P" hits 000001 and 600000, and "PA" leaves only 000001.
        KeyboardStockSearch typing;
        typing.SetIndex(index);
        for (size_t n = 1; n <= word.size(); ++n) {
            const std::string text = word.substr(0, n);
            std::vector<const KeyboardStockIndex::Entry*> narrowed, fresh;
            ASSERT_TRUE(typing.Run(text, narrowed));
            KeyboardStockSearch once;
            once.SetIndex(index);
            ASSERT_TRUE(once.Run(text, fresh));
            // Compares the order of the hits as well as which stocks were found.
            EXPECT_EQ(narrowed, fresh) << "typed " << text;
        }
    }
}

TEST(KeyboardMatcher, RangesAreReadWithinTheirArrays)
{
    TestMarket market({
        {0x1101, "600000", "浦发银行", "PFYH"},
        {0x1101, "600001", "邯郸钢铁", "HDGT"},
        {0x1101, "600002", "齐鲁石化", "QLSH"},
    });
    // From index 1, count 5: only the two stocks that exist; a range without
    // an array is skipped.
    KeyboardItem empty;
    KeyboardStockIndex index({market.Range(1, 5), empty});
    ASSERT_EQ(index.Entries().size(), 2u);
    // Entries follow the array from the range's first index, so entry 0 is the stock at index 1,
    // 600001.
    EXPECT_EQ(index.Entries()[0].stockCode, market.At(1)->m_code);
    EXPECT_EQ(index.Entries()[1].stockCode, market.At(2)->m_code);
}

TEST(KeyboardCommandItems, HostItemsAreListedOnceAndRemovedWithoutRegardToCase)
{
    KeyboardCommandItems items;
    items.AddOrRemove(" 77 ", "$my page", false);
    // The same item again: blanks around the code and the case of the name make no difference, so
    // the list does not grow.
    items.AddOrRemove("77", "$MY PAGE", false);
    ASSERT_EQ(items.Items().size(), 1u);
    EXPECT_EQ(items.Items()[0]->name, "$MY PAGE");
    // The last argument asks for removal, and a third spelling of the name still finds the item.
    items.AddOrRemove("77", "$My Page", true);
    EXPECT_TRUE(items.Items().empty());
}

TEST(KeyboardCommandItems, ShortCutFileOfTheCurrentStyleOrTheBuiltInItems)
{
    testing_support::TempDir dir;
    // The current style named here selects the section of the shortcut file that is read, [经典].
    const std::string style = dir.write("windowstyle.ini", "[页面风格]\n当前风格=经典\n");
    // A value has four fields: the name, the link's two numbers and the stock's market in decimal,
    // where 4353 is 0x1101. The second 61 must not take the first one's place at the head of the
    // list.
    const std::string shortcuts = dir.write("KeyShortCut.ini",
                                            "[经典]\n"
                                            "61=上Ａ涨幅;101;5;4353\n"
                                            "62=only;three;fields\n"
                                            "61=又一个;7;8;9\n");
    KeyboardCommandItems items;
    items.LoadFrom(shortcuts.c_str(), style.c_str());
    ASSERT_FALSE(items.Items().empty());
    const KeyboardCommandItem& first = *items.Items()[0];
    EXPECT_EQ(first.code, "61");
    EXPECT_EQ(first.name, "上Ａ涨幅");
    // Stops the test on a null link, which the next lines dereference.
    ASSERT_NE(first.link, nullptr);
    EXPECT_EQ(first.link->first, 101);
    EXPECT_EQ(first.link->second, 5);
    EXPECT_EQ(first.link->stock.m_wMarket, 4353);
    for (const auto& item : items.Items())
        EXPECT_NE(item->code, "62") << "a value of three fields is ignored";

    KeyboardCommandItems fallback;
    // The style file is still valid, so the missing shortcut file alone brings in the built-in
    // items.
    fallback.LoadFrom((dir.str() + "missing.ini").c_str(), style.c_str());
    EXPECT_EQ(fallback.Items().size(), 108u);
    // Unlike an item read from the shortcut file, the first built-in item carries no link.
    EXPECT_EQ(fallback.Items()[0]->link, nullptr);
}

}  // namespace
