// The editor's text parts: the 7-bit form and its helpers, CSS lengths and
// colour texts, the table the insertion dialog makes, and the clipboard block.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/GlobalMemory.h"
#include "platform/base/TextEncoding.h"
#include "platform/window/Clipboard.h"
#include "web/editor/HtmlClipboard.h"
#include "web/editor/HtmlStyleText.h"
#include "web/editor/HtmlText.h"

namespace {

TEST(HtmlTextTest, TheSevenBitFormGoesBothWays)
{
    // The number is the character's code point in hexadecimal: 中 is U+4E2D. ASCII passes as it is.
    EXPECT_EQ(ToCharRefText(CString("a中b")), "a&#x4E2D;b");
    EXPECT_EQ(FromCharRefText("a&#x4E2D;b"), "a中b");
    EXPECT_EQ(FromCharRefText("a&#x4e2d;b"), "a中b") << "lower-case digits";
    EXPECT_EQ(FromCharRefText("a&#X4E2D;b"), "a&#X4E2D;b") << "a capital X is no reference";
    EXPECT_EQ(FromCharRefText("ab&#x4E2D;"), "ab中") << "a reference at the very end decodes too";
    EXPECT_EQ(FromCharRefText("中&#x6587;"), "中文") << "text with its own characters passes";
    EXPECT_EQ(ToCharRefText(CString()), "");
    EXPECT_EQ(FromCharRefText(""), "");
}

TEST(HtmlTextTest, CuttingAndSearching)
{
    // Blanks and line ends around the tag go with it, the name is compared without case, and
    // attributes do not matter.
    EXPECT_EQ(StripOuterTag(" <div class=x>abc</DIV>\r\n", "Div"), "abc");
    // The first opening and the last closing tag are cut without matching pairs, so two paragraphs
    // in a row leave a</P><P>b.
    EXPECT_EQ(StripOuterTag("<P>a</P><P>b</P>", "P"), "a</P><P>b");
    EXPECT_EQ(StripOuterTag("<b>x</b>", "P"), "<b>x</b>");
    // TRUE cuts at the end of the text and FALSE at its start, without regard to case; a text
    // lacking the affix comes back unchanged.
    EXPECT_EQ(CutAffix("abc&NBSP;", "&nbsp;", TRUE), "abc");
    EXPECT_EQ(CutAffix("&nbsp;b", "&nbsp;", FALSE), "b");
    EXPECT_EQ(CutAffix("x", "&nbsp;", TRUE), "x");

    CTagSearch search;
    search.opening = "[";
    search.closing = "]";
    search.mode = kTagSearchMode;
    CString found;
    // The innermost pair is taken. In a[b[x]d] its marks stand at 3 and 5, so without them the
    // find runs from 4 up to, but not including, 5; with them, from 3 up to 6.
    ASSERT_TRUE(ExtractBetween("a[b[x]d]", search, found, TRUE));
    EXPECT_EQ(found, "x");
    EXPECT_EQ(search.foundStart, 4);
    EXPECT_EQ(search.foundEnd, 5);
    ASSERT_TRUE(ExtractBetween("a[b[x]d]", search, found, FALSE));
    EXPECT_EQ(found, "[x]");
    EXPECT_EQ(search.foundStart, 3);
    EXPECT_EQ(search.foundEnd, 6);
    EXPECT_FALSE(ExtractBetween("a[b", search, found, TRUE));

    // Escapes are turned into bytes and those read as UTF-8, so %e4%b8%ad is one character. %zz
    // and the cut-off %4 are no escapes and stay as text.
    EXPECT_EQ(UrlUnescape("a%20b%e4%b8%ad%zz%4"), "a b中%zz%4");
}

TEST(HtmlStyleTextTest, CssLengthsInPixels)
{
    // 96 pixels make an inch: 12pt is 12 * 96 / 72 = 16, 10mm is 37.8 and rounds to 38, and 2pc is
    // 24pt or 32. A bare number counts as pixels. 0.5in gives 0, not 48, and a unit without a
    // number gives 0 too.
    const struct {
        const char* text;
        int pixels;
    } cases[] = {{"12pt", 16}, {"10mm", 38}, {"1cm", 38}, {"2pc", 32}, {"1in", 96}, {"16px", 16},
                 {"16", 16},   {"0.5in", 0}, {"pt", 0},   {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseCssLength(c.text), c.pixels) << c.text;
}

TEST(HtmlStyleTextTest, ColourTexts)
{
    // The number holds red in its lowest byte and the text has red first, so the bytes turn round:
    // 0xAAFFBB becomes #BBFFAA.
    EXPECT_EQ(FormatColourText(0x0000FF), "#FF0000");
    EXPECT_EQ(FormatColourText(0x00000A), "#0A0000");
    EXPECT_EQ(FormatColourText(0xAAFFBB), "#BBFFAA");
    // Six digits come back without the '#', and further ones are cut off. Fewer are filled with
    // zeros on the right and get a '#': F00 becomes #F00000, not the FF0000 of the CSS short form.
    // Reading stops at the first character that is no digit, and no digits at all give an empty
    // text.
    const struct {
        const char* text;
        const char* normal;
    } cases[] = {{"#FFCC00", "FFCC00"}, {"F00", "#F00000"}, {"#12G", "#120000"}, {"xyz", ""}, {"#", ""}, {"12345678", "123456"}};
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseColourText(c.text), c.normal) << c.text;
}

TEST(HtmlStyleTextTest, TheInsertionDialogsTable)
{
    TableInsertion values;
    values.rows = "3";
    values.columns = "2";
    values.width = "80%";
    values.border = "1";
    values.background = "#FFCC00";
    const std::string cell = "<TD><P>&nbsp;</P></TD>";
    const std::string row = "<TR>" + cell + cell + "</TR>";
    // A field left empty writes no attribute. The background appears without '#', as the
    // normalising of six digits leaves it.
    EXPECT_EQ(BuildTableInsertion(values).str(),
              "<TABLE  style=\"WIDTH: 80%;\" border=1 bgColor=FFCC00>" + row + row + row + "</TABLE>");

    // A bare number gets px, a percentage is held to 100, and the unit comes out in lower case; a
    // width of 5 leaves no style at all.
    const struct {
        const char* width;
        const char* height;
        const char* start;
    } widths[] = {
        {"500", "", "<TABLE  style=\"WIDTH: 500px;\">"},
        {"150%", "", "<TABLE  style=\"WIDTH: 100%;\">"},
        {"5", "", "<TABLE >"},
        {"300PX", "40", "<TABLE  style=\"WIDTH: 300px;HEIGHT: 40px;\">"},
    };
    for (const auto& w : widths) {
        TableInsertion one;
        one.rows = "1";
        one.columns = "1";
        one.width = w.width;
        one.height = w.height;
        // Compares the opening tag alone, cut to the length of the expected start.
        EXPECT_EQ(BuildTableInsertion(one).Left(static_cast<int>(std::strlen(w.start))), w.start) << w.width;
    }

    TableInsertion all;
    all.rows = "1";
    all.columns = "1";
    all.cellSpacing = "2";
    all.cellPadding = "3";
    all.rules = 2;
    all.borderColour = "F00";
    EXPECT_EQ(BuildTableInsertion(all), "<TABLE  cellSpacing=2 cellPadding=3 rules=cols borderColor=#F00000><TR><TD><P>&nbsp;</P></TD></TR></TABLE>");

    // A row count of 0, of 101 or one that is no number gives no table at all, rather than a
    // corrected one.
    for (const char* rows : {"0", "101", "x"}) {
        TableInsertion bad;
        bad.rows = rows;
        EXPECT_EQ(BuildTableInsertion(bad), "") << rows;
    }
}

TEST(HtmlClipboardTest, TheBlocksOffsetsPointAtItsParts)
{
    // The header is 97 bytes, and its eight-digit numbers keep it so. 14 bytes up to the start
    // marker give 111; the marker with its line end (23), abc (3) and a line end (2) give 139; the
    // end marker and the closing tags add 36, which makes 175.
    const std::string block = BuildHtmlClipboardBlock("abc").str();
    EXPECT_EQ(block.substr(0, 97),
              "Version:0.9\r\nStartHTML:00000097\r\nEndHTML:00000175\r\nStartFragment:00000111\r\nEndFragment:00000139\r\n");
    EXPECT_EQ(block.size(), 175u);
    EXPECT_EQ(block.compare(97, 6, "<html>"), 0);
    EXPECT_EQ(block.compare(111, 13, "<!--StartFrag"), 0);
    EXPECT_EQ(block.compare(139, 11, "<!--EndFrag"), 0);

    // A longer fragment moves the end fields by its length.
    const std::string longer = BuildHtmlClipboardBlock("<B>&#x4E2D;</B>").str();
    // The fragment has 15 bytes instead of 3, so both end fields grow by 12, while the start
    // fields stay.
    EXPECT_NE(longer.find("EndHTML:00000187"), std::string::npos);
    EXPECT_NE(longer.find("EndFragment:00000151"), std::string::npos);

    // A fragment carrying the end marker's comment itself: the offset is the block's own marker.
    const std::string marked = BuildHtmlClipboardBlock("a<!--EndFragment-->b").str();
    // 20 bytes of fragment are 17 more than abc, and 139 + 17 = 156. A search for the first end
    // marker would stop inside the fragment.
    EXPECT_NE(marked.find("EndFragment:00000156"), std::string::npos) << marked;
}

TEST(HtmlClipboardTest, CopyPutsTheBlockAndTheTextOnTheClipboard)
{
    ASSERT_EQ(CopyHtmlToClipboard("a&#x4E2D;", "a中"), S_OK);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    const UINT format = ::RegisterClipboardFormatA("HTML Format");
    HANDLE html = ::GetClipboardData(format);
    HANDLE text = ::GetClipboardData(CF_TEXT);
    std::string block;
    std::string plain;
    if (html) {
        // The clipboard keeps owning both handles: they are locked, copied into strings and
        // unlocked before it closes, and not freed here.
        block = static_cast<const char*>(::GlobalLock(html));
        ::GlobalUnlock(html);
    }
    if (text) {
        plain = static_cast<const char*>(::GlobalLock(text));
        ::GlobalUnlock(text);
    }
    ::CloseClipboard();
    EXPECT_NE(block.find("<!--StartFragment -->\r\na&#x4E2D;\r\n<!--EndFragment-->"), std::string::npos);
    // The plain text lies on the clipboard in GBK and is converted before the comparison.
    EXPECT_EQ(GbkToUtf8(plain), "a中");
}

}  // namespace
