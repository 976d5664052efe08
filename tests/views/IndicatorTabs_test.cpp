// Indicator combinations and the tabs of tab lists and template sections.

#include <gtest/gtest.h>

#include "views/IndicatorTabs.h"

namespace {

// The tests hold the text parsers behind the indicator tabs to fixed inputs. A combination is cut
// at semicolons into groups and at commas into a group's name and parameters. A tab list becomes
// entries of text, kind, style and value, and template names become one entry each. Both tab
// builders close with an entry of their own, except that an empty tab list gives no entries.
TEST(IndicatorTabsTest, CombinationGroupsAndTheirItems)
{
    const std::vector<views::IndicatorGroup> groups = views::ParseIndicatorCombination("KLINE,ma,boll;a1;MACD;a2;");
    ASSERT_EQ(groups.size(), 4u) << "the trailing ';' adds no fifth group";
    EXPECT_EQ(groups[0].name, "KLINE");
    ASSERT_EQ(groups[0].params.size(), 2u);
    EXPECT_EQ(groups[0].params[1], "boll");
    EXPECT_EQ(groups[2].name, "MACD");
    EXPECT_TRUE(groups[3].params.empty());
    EXPECT_EQ(views::ParseIndicatorCombination(";;a;;").size(), 1u) << "empty groups are skipped";
    // A path that cannot be opened yields this built-in combination, the same text as the first
    // call parses, so a caller still gets usable groups.
    EXPECT_EQ(views::ReadDailyIndicatorCombination("/nonexistent/AdvanceFile.cfg"), "KLINE,ma,boll;a1;MACD;a2;");
}

TEST(IndicatorTabsTest, TabListItems)
{
    struct Expected {
        const char* text;
        int kind;
        DWORD style;
        LPARAM value;
    };
    // A caret inside a name, as in 量^比, gives the two-line style, while a leading one, as in ^KDJ,
    // leaves the style normal. 资料,1 has no third field to name its command and yields no tab, so
    // that list's three items give 分时, 无 and the closing 更多....
    struct Case {
        const char* list;
        std::vector<Expected> tabs;
    } cases[] = {
        {"标题;MACD,2", {{"标题", views::kTabTitle, views::kTabStyleNormal + views::kTabStyleTitleMark, 0},
                         {"MACD", views::kTabFormula, views::kTabStyleNormal, 0},
                         {"更多...", views::kTabCommand, views::kTabStyleNormal, 30072}}},
        {"量^比,2;^KDJ,2", {{"量^比", views::kTabFormula, views::kTabStyleTwoLine, 0},
                             {"^KDJ", views::kTabFormula, views::kTabStyleNormal, 0},
                             {"更多...", views::kTabCommand, views::kTabStyleNormal, 30072}}},
        {"分时,1,28403;资料,1;无,0", {{"分时", views::kTabCommand, views::kTabStyleNormal, 28403},
                                      {"无", views::kTabTitle, views::kTabStyleNormal + views::kTabStyleTitleMark, 0},
                                      {"更多...", views::kTabCommand, views::kTabStyleNormal, 30072}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const std::vector<views::TabEntry> tabs = views::TabsOfList(c.list);
        ASSERT_EQ(tabs.size(), c.tabs.size()) << c.list;
        for (size_t i = 0; i < tabs.size(); ++i) {
            EXPECT_EQ(tabs[i].text, c.tabs[i].text) << c.list << " #" << i;
            EXPECT_EQ(tabs[i].kind, c.tabs[i].kind) << c.list << " #" << i;
            EXPECT_EQ(tabs[i].style, c.tabs[i].style) << c.list << " #" << i;
            // The value is compared for commands alone; the zeros in the title and formula rows
            // are placeholders and are not checked.
            if (c.tabs[i].kind == views::kTabCommand)
                EXPECT_EQ(tabs[i].value, c.tabs[i].value) << c.list << " #" << i;
        }
    }
}

TEST(IndicatorTabsTest, TemplateTabsEndWithSaveAs)
{
    const std::vector<views::TabEntry> tabs = views::TemplateTabs({"短线", "长线"});
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(tabs[0].kind, views::kTabTemplate);
    EXPECT_EQ(tabs[2].text, "另存模板...");
    EXPECT_EQ(tabs[2].kind, views::kTabSaveTemplate);
    // With no templates the save entry still stands, so the list is never empty.
    EXPECT_EQ(views::TemplateTabs({}).size(), 1u);
}

}  // namespace
