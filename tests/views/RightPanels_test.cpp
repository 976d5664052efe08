// The right small-chart view's tab sets by market and display kind, the
// panel names, and the placing panel's rows from the ex-rights table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ExRightsTable.h"
#include "core/StockCode.h"
#include "views/RightPanelTabs.h"
#include "views/RightPlacingRows.h"

namespace {

// Checks the rules behind the right-hand panels without making a window: which tab ids a context
// gives, what text belongs to an id, and how ex-rights events turn into rows of text. The tab
// tests take a context, ask for its ids and join their short names into one string, so a missing,
// extra or misplaced tab shows as a text difference. The row tests build events by hand; the last
// one puts them in the shared ex-rights table, which it clears before and after.
std::string TabTexts(const RightTabContext& context)
{
    std::string texts;
    // A space follows each name, so the expected texts end in one. A tab whose name is empty would
    // still leave its space and fail the case that expects no tabs.
    for (UINT id : RightPanelTabIds(context))
        texts += std::string(GetRightPanelName(id, TRUE).GetString()) + " ";
    return texts;
}

}  // namespace

TEST(RightPanelTabs, TabsByMarketAndDisplayKind)
{
    struct Case {
        RightTabContext context;
        const char* texts;
    };
    const Case cases[] = {
        {{false, 0, 0x1101}, "笔 价 势 指 配 财 值 成 "},        // A share
        {{false, 0, 0x2101}, "笔 价 势 买 卖 关 值 "},           // Hong Kong
        {{false, 0, 0x4101}, "笔 价 势 "},                       // futures
        {{false, 0, 0x1101, true}, "笔 价 势 指 配 财 值 "},     // cost drawn in the chart
        {{false, 3, 0x1101}, "笔 价 指 配 财 值 "},              // detail kinds
        {{false, 3, 0x8001}, "笔 "},                             // foreign exchange
        {{false, 0, 0x8001}, "笔 势 "},
        {{true, 0, 0x1101}, "势 "},                              // an index
        {{true, 6, 0x1101}, ""},
        {{false, 0, 0x2101, false, true}, "网 "},                // web page only
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabTexts(c.context), c.texts) << "kind " << c.context.displayKind << " market " << std::hex
                                                << c.context.marketType;
    // back() and front() are undefined on an empty vector, so the fatal check has to come before
    // the id is read.
    const std::vector<UINT> hkCode3 = RightPanelTabIds({false, 0, 0x2103});
    ASSERT_FALSE(hkCode3.empty());
    EXPECT_EQ(hkCode3.back(), 40023u) << "low nibble 3 takes the other value page";
    EXPECT_EQ(RightPanelTabIds({false, 0, 0x4101}).front(), 40025u) << "futures details";
}

TEST(RightPanelTabs, RebuildOnlyOnAChangeOfKindOrClass)
{
    // The arguments are two pairs of display kind and market. The second check changes only the
    // market's high byte and the third only the kind, so each is shown to matter by itself.
    EXPECT_TRUE(SameRightTabSet(0, 0x2101, 0, 0x2103)) << "two Hong Kong sub-markets";
    EXPECT_FALSE(SameRightTabSet(0, 0x2101, 0, 0x1101));
    EXPECT_FALSE(SameRightTabSet(0, 0x1101, 3, 0x1101));
}

TEST(RightPanelTabs, PanelNames)
{
    // TRUE asks for the short name and FALSE for the long one. Id 40045 has only a short name, so
    // an empty long name does not prove that an id is unknown.
    EXPECT_STREQ(GetRightPanelName(40025, TRUE).GetString(), "笔");
    EXPECT_STREQ(GetRightPanelName(40032, FALSE).GetString(), "配股");
    EXPECT_STREQ(GetRightPanelName(40045, FALSE).GetString(), "");
    EXPECT_STREQ(GetRightPanelName(40045, TRUE).GetString(), "龙");
    EXPECT_TRUE(GetRightPanelName(40099, TRUE).IsEmpty());
}

TEST(RightPlacingRows, EventTexts)
{
    struct Case {
        ExRightsEvent event;
        const char* text;
    };
    // Ratios are kept per share and printed per ten: 0.3 becomes 3.000 and 0.12 becomes 1.200,
    // while the price 5.5 is printed unscaled. A field that is 0 adds no text, so an event of
    // zeros leaves only its date.
    const Case cases[] = {
        {MakeExRightsEvent(20050617, 0.3f, 0, 0, 0.12f), "05/06/17 10送3.000 10派1.200元"},
        {MakeExRightsEvent(20050617, 0, 0, 0, 0), "05/06/17"},
        {MakeExRightsEvent(19991203, 0, 0.3f, 5.5f, 0), "99/12/03 10配3.000 配价5.500元"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(PlacingRowText(c.event).GetString(), c.text);
}

TEST(RightPlacingRows, OneRowPerEventOfTheStock)
{
    ResetExRightsTable();
    StockCode code;
    code.Set(0x1101, "600000");
    EXPECT_TRUE(PlacingRows(&code).empty()) << "no events, no rows";
    CPtrArray events;
    events.Add(new ExRightsEvent(MakeExRightsEvent(20050617, 0.3f, 0, 0, 0.12f)));
    events.Add(new ExRightsEvent(MakeExRightsEvent(20060620, 0, 0, 0, 0.1f)));
    FreeExRightsMap(FALSE);
    ASSERT_TRUE(AddExRightsList("600000", events));
    const std::vector<CString> rows = PlacingRows(&code);
    // The size check is fatal because both rows are read by index below. They come out in the
    // order the events were added.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].GetString(), "05/06/17 10送3.000 10派1.200元");
    EXPECT_STREQ(rows[1].GetString(), "06/06/20 10派1.000元");
    FreeExRightsMap(FALSE);
}
