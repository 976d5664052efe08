// The main menu's headers, entry texts and actions: the menu tree as the
// page shows it, and what each kind of entry opens.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "views/MainMenuModel.h"

// The tests follow a menu from its text to the page it opens. A header line gives the grid, flags
// and title; an entry's text is split into label and action; and the action is resolved into a
// target of template, page kind, parameter and picker mode. The built-in tree is checked with the
// same splitter, so its entries have to keep the label?action form.
TEST(MainMenuModel, HeadersGiveLayoutFlagsAndTitle)
{
    const MenuHeader index = ParseMenuHeader("2;10;curcenvcecolrhf;大盘分析", "x");
    EXPECT_EQ(index.cols, 2);
    EXPECT_EQ(index.rows, 10);
    // The flag field packs three-letter codes without separators: cur, cen, vce, col and rhf give
    // the five flags here. Blanks between codes are accepted too, as the inv mul cdf header below
    // shows.
    EXPECT_EQ(index.flags, kMenuCursor | kMenuCentred | kMenuVCentred | kMenuByColumn | kMenuFontRows);
    EXPECT_STREQ(index.title.GetString(), "大盘分析");

    const MenuHeader twoFields = ParseMenuHeader("1;-1", "上一标题");
    EXPECT_EQ(twoFields.flags, 0u);
    EXPECT_STREQ(twoFields.title.GetString(), "上一标题") << "the previous title is kept";
    // A header with a flag field but no title field gets a title of three blanks, unlike the
    // two-field header above, which takes the title passed in.
    EXPECT_STREQ(ParseMenuHeader("1;-1;INV", "t").title.GetString(), "   ") << "no fourth field";
    EXPECT_EQ(ParseMenuHeader("1;-1;inv mul cdf", "t").flags, kMenuAlternate | kMenuMultiple | kMenuTextWidth);
}

TEST(MainMenuModel, EntryTextSplitsAtTheLastQuestionMark)
{
    struct Case {
        const char* text;
        const char* label;
        const char* action;
    };
    const Case cases[] = {
        {"１．分时走势图?96;48", "１．分时走势图", "96;48"},
        {"谁?是?36;2", "谁?是", "36;2"},
        {"８．退出系统", "８．退出系统", ""},
    };
    for (const Case& c : cases) {
        // SplitItemText returns the label and leaves the action in its argument, so each case
        // needs its own CString, and the action can be checked only after the call.
        CString text = c.text;
        EXPECT_STREQ(SplitItemText(text).GetString(), c.label);
        EXPECT_STREQ(text.GetString(), c.action);
    }
}

TEST(MainMenuModel, TheTreeAsShown)
{
    const MenuNode& root = MainMenuTree();
    ASSERT_EQ(root.children.size(), 9u) << "header, seven submenus, exit";
    EXPECT_EQ(root.children[8].id, 57665u);
    const MenuNode& index = root.children[1];
    // The header takes index 0, so the 19 entries sit at 1 to 19 with consecutive ids: 28465 + 18
    // = 28483.
    ASSERT_EQ(index.children.size(), 20u);
    EXPECT_EQ(index.children[1].id, 28465u);
    EXPECT_EQ(index.children[19].id, 28483u);
    // Each technical-analysis entry names the period it opens.
    const MenuNode& tech = root.children[4];
    ASSERT_EQ(tech.children.size(), 8u);
    const char* labels[] = {"１．1分钟", "２．5分钟", "３．15分钟", "４．30分钟", "５．60分钟", "６．日线", "７．周线"};
    for (int i = 0; i < 7; ++i) {
        CString text = tech.children[i + 1].text;
        EXPECT_STREQ(SplitItemText(text).GetString(), labels[i]);
        // After the split, text holds an action such as 36;6. Mid(3) drops the kind and the
        // semicolon, and the remaining number has to match the label's place: 日线 at i = 5 gives 6.
        EXPECT_EQ(std::atoi(text.Mid(3).GetString()), i + 1) << text.GetString();
    }
}

TEST(MainMenuModel, WhatActionsOpen)
{
    // The expected param is not always the number in the action. 256;256 gains 0x8000 and becomes
    // 0x8100, 272;74 gains 0x100 and becomes 0x14A, and a bare 96 takes 0x30, which equals the 48
    // of 96;48. A templateId of -1 goes with the chart kinds such as 96 and 105.
    struct Case {
        const char* action;
        bool index;
        bool valid;
        int templateId, kind, param, picker;
    };
    const Case cases[] = {
        {"36;6", false, true, -1, 105, 6, 0x800},     // a stock's own K-line kind
        {"36;6", true, true, -1, 36, 6, 0x800},       // an index keeps 36
        {"96;48", false, true, -1, 96, 48, 0x800},
        {"96", false, true, -1, 96, 0x30, 0x800},
        {"80;97", false, true, 28491, 80, 97, 0},
        {"80", false, false, 0, 0, 0, 0},             // information needs its parameter
        {"114;768", false, true, 26201, 114, 768, 0}, // quote analysis opens the board
        {"256;256", false, true, 30066, 256, 0x8100, 0x1000},
        {"272;74", false, true, 30066, 272, 0x14A, 0x1000},
        {"272;64", false, true, 26201, 272, 0x140, 0x1000},
        {"132", false, true, 30066, 132, 0x84, 0},
        {"20", false, true, -1, 20, 0, 0},
        {"999;1", false, false, 0, 0, 0, 0},
        {"", false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const MenuTarget t = ResolveMenuAction(c.action, c.index);
        EXPECT_EQ(t.valid, c.valid) << c.action;
        // For a refused action only the valid flag is checked, so the zeros in those rows say
        // nothing about the other fields.
        if (!c.valid)
            continue;
        EXPECT_EQ(t.templateId, c.templateId) << c.action;
        EXPECT_EQ(t.pageKind, c.kind) << c.action;
        EXPECT_EQ(t.param, c.param) << c.action;
        EXPECT_EQ(t.pickerMode, c.picker) << c.action;
    }
    // The second argument is left to its default here, and these two flags are not covered by the
    // table above.
    EXPECT_TRUE(ResolveMenuAction("256;512").clearCode);
    EXPECT_TRUE(ResolveMenuAction("16").indexStock);
}
