/*
 * Converts one sample dialog template between its readable text, a parsed structure and the binary
 * DLGTEMPLATE layout, and checks that nothing compared is lost on the way. Text enters through
 * ParseDialogTemplate; the structure goes back to text through FormatDialogTemplate, or to bytes
 * through BuildBinaryTemplate and back through ParseBinaryTemplate. Broken text and shortened
 * bytes must give an empty result, and for text also a message naming the line. No window is
 * created here.
 */
#include <gtest/gtest.h>

#include "platform/controls/DialogTemplate.h"

using namespace tidemark::controls;

namespace {

// The order of the CONTROL lines matters, as the tests address items by index: 0 is the button, 3
// the combo box, 4 the list view. ITEMS mixes a space and a comma between its strings on purpose,
// and the last control mixes a numeric style with a named one.
const char* const kSample = R"(# the period dialog
DIALOG 338 10 20 220 140
CAPTION "周期设置 \"日线\""
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
EXSTYLE WS_EX_TOOLWINDOW
CONTROL Button 1 "确定" 110 120 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
CONTROL Static IDC_STATIC "名称:" 10 10 40 8
CONTROL Edit 1001 "" 55 8 100 12 ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, WS_EX_CLIENTEDGE
CONTROL ComboBox 1002 "" 55 30 100 80 CBS_DROPDOWNLIST | WS_VSCROLL | NOT WS_VISIBLE
ITEMS 1002 "日线" "周线", "月线"
CONTROL "SysListView32" 1003 "" 10 50 200 60 0x0001 | WS_TABSTOP
)";

TEST(DialogTemplateTest, ReadsTheReadableForm)
{
    std::string error;
    auto t = ParseDialogTemplate(kSample, &error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->resourceId, 338u);
    EXPECT_EQ(t->caption, "周期设置 \"日线\"");
    EXPECT_EQ(t->x, 10);
    EXPECT_EQ(t->cy, 140);
    EXPECT_EQ(t->faceName, "宋体");
    EXPECT_EQ(t->pointSize, 9);
    // DS_SETFONT is not in the STYLE line but is expected in the result. In the binary layout that
    // bit says font data follows the caption, so a template with a FONT line needs it.
    EXPECT_EQ(t->style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT);
    EXPECT_EQ(t->exStyle, WS_EX_TOOLWINDOW);
    ASSERT_EQ(t->items.size(), 5u);

    const DialogItemTemplate& ok = t->items[0];
    EXPECT_EQ(ok.className, "Button");
    EXPECT_EQ(ok.id, IDOK);
    EXPECT_EQ(ok.style, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP) << "controls are visible children";
    EXPECT_EQ(t->items[1].id, -1) << "IDC_STATIC";
    EXPECT_EQ(t->items[2].exStyle, WS_EX_CLIENTEDGE) << "the extended style follows the comma";
    EXPECT_EQ(t->items[3].style & WS_VISIBLE, 0u) << "NOT WS_VISIBLE clears it";
    EXPECT_EQ(t->items[3].listItems, (std::vector<std::string>{"日线", "周线", "月线"}));
    EXPECT_EQ(t->items[4].className, "SysListView32");
    // Window styles such as WS_TABSTOP sit in the upper 16 bits, so the mask leaves just the
    // control's own bits: 0x0001 from the number in the text.
    EXPECT_EQ(t->items[4].style & 0xFFFFu, 0x0001u | 0u);
    ASSERT_NE(t->FindItem(1001), nullptr);
    EXPECT_EQ(t->FindItem(1001)->cx, 100);
}

TEST(DialogTemplateTest, ReportsTheLineOfAnError)
{
    struct Case {
        const char* name;
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"no dialog line", "CAPTION \"x\"\n", "no DIALOG line"},
        {"unknown style", "DIALOG 1 0 0 10 10\nSTYLE WS_POPUP | WS_BOGUS\n", "line 2: unknown style 'WS_BOGUS'"},
        {"unterminated text", "DIALOG 1 0 0 10 10\nCAPTION \"open\n", "line 2: unterminated string"},
        {"control without rectangle", "DIALOG 1 0 0 10 10\nCONTROL Button 1 \"x\" 1 2\n", "line 2: CONTROL needs x y"},
        {"items before control", "DIALOG 1 0 0 10 10\nITEMS 5 \"a\"\n", "line 2: ITEMS for control 5"},
        {"dangling bar", "DIALOG 1 0 0 10 10\nSTYLE WS_POPUP |\n", "line 2: style expression ends"},
        {"unknown statement", "DIALOG 1 0 0 10 10\nBUTTON 1\n", "line 2: unknown statement"},
        {"id out of range", "DIALOG 70000 0 0 10 10\n", "line 1: DIALOG needs"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseDialogTemplate(c.text, &error)) << c.name;
        EXPECT_NE(error.find(c.where), std::string::npos) << c.name << ": " << error;
    }
}

TEST(DialogTemplateTest, WrittenFormReadsBackTheSame)
{
    auto t = ParseDialogTemplate(kSample);
    ASSERT_TRUE(t);
    auto again = ParseDialogTemplate(FormatDialogTemplate(*t));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->caption, t->caption);
    EXPECT_EQ(again->style, t->style);
    // This must be an ASSERT, because the loop indexes both lists by the length of the first.
    ASSERT_EQ(again->items.size(), t->items.size());
    for (size_t i = 0; i < t->items.size(); ++i) {
        EXPECT_EQ(again->items[i].className, t->items[i].className) << i;
        EXPECT_EQ(again->items[i].style, t->items[i].style) << i;
        EXPECT_EQ(again->items[i].exStyle, t->items[i].exStyle) << i;
        EXPECT_EQ(again->items[i].text, t->items[i].text) << i;
        EXPECT_EQ(again->items[i].listItems, t->items[i].listItems) << i;
    }
}

TEST(DialogTemplateTest, BinaryLayoutRoundTrips)
{
    auto t = ParseDialogTemplate(kSample);
    ASSERT_TRUE(t);
    const std::vector<BYTE> bytes = BuildBinaryTemplate(*t);
    const auto* header = reinterpret_cast<const DLGTEMPLATE*>(bytes.data());
    // One for each CONTROL line; the ITEMS line adds to the combo box and is no item itself.
    EXPECT_EQ(header->cdit, 5);
    EXPECT_TRUE(header->style & DS_SETFONT);
    auto back = ParseBinaryTemplate(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->caption, t->caption);
    EXPECT_EQ(back->faceName, "宋体");
    EXPECT_EQ(back->pointSize, 9);
    ASSERT_EQ(back->items.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(back->items[i].className, t->items[i].className) << i;
        EXPECT_EQ(back->items[i].text, t->items[i].text) << i;
        EXPECT_EQ(back->items[i].style, t->items[i].style) << i;
        EXPECT_EQ(back->items[i].x, t->items[i].x) << i;
        EXPECT_EQ(back->items[i].cy, t->items[i].cy) << i;
    }
    // The layout stores an item id in 16 bits, so -1 is written as 0xFFFF and has to be read back
    // as -1, not as 65535.
    EXPECT_EQ(back->items[1].id, -1) << "0xFFFF is the static's id";
}

TEST(DialogTemplateTest, TruncatedBinaryTemplateIsRejected)
{
    auto t = ParseDialogTemplate(kSample);
    ASSERT_TRUE(t);
    const std::vector<BYTE> bytes = BuildBinaryTemplate(*t);
    // The buffer stays whole and only the length passed is short, so the parser must go by the
    // length. The cuts are no data at all, the middle of the 18-byte header, halfway through, and
    // one byte missing at the end.
    for (size_t cut : {size_t{0}, size_t{10}, bytes.size() / 2, bytes.size() - 1})
        EXPECT_FALSE(ParseBinaryTemplate(bytes.data(), cut)) << "cut at " << cut;
}

}  // namespace
