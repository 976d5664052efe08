/*
 * Measures and draws text through the GDI calls on scratch DCs and compares the results with the
 * font's own metrics. TextDC selects a known font for its lifetime; tests that need special fonts
 * create them and select them into a plain ScratchDC. Measured sizes come from text extents and
 * DT_CALCRECT, drawn ones from the box around the pixels that are not white, whose right and
 * bottom edges are exclusive. Most expectations are built from measured values, with a few pixels
 * of slack where ink and advance width differ.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/TextEncoding.h"
#include "platform/gdi/Gdi.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/gdi/GdiTestSupport.h"

using namespace gdi_test;

namespace {

// Neither the white of the canvas nor the black of the glyphs, so background pixels can be counted
// on their own.
constexpr COLORREF kYellow = RGB(255, 255, 0);

// A DC with a fixed font selected: the tests' metrics do not depend on the stock fonts.
class TextDC : public ScratchDC {
public:
    // The default height is negative, which asks for a character height of 14 pixels without the
    // internal leading.
    TextDC(int w, int h, const char* face = "Arial", int height = -14) : ScratchDC(w, h)
    {
        m_font = ::CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        // The previous font is kept because the destructor has to select it again.
        m_old = ::SelectObject(dc(), m_font);
        ::SetBkMode(dc(), TRANSPARENT);
    }
    // The font must leave the DC before it is deleted, as GDI does not delete a selected object
    // properly. The base class is destroyed afterwards, so the DC is still there.
    ~TextDC()
    {
        ::SelectObject(dc(), m_old);
        ::DeleteObject(m_font);
    }
    TEXTMETRIC Metrics() const
    {
        TEXTMETRIC tm{};
        ::GetTextMetricsA(dc(), &tm);
        return tm;
    }
    SIZE Extent(const char* text) const
    {
        // The count passed is in bytes, not characters: one Chinese character in UTF-8 counts as
        // three.
        SIZE size{};
        ::GetTextExtentPoint32A(dc(), text, static_cast<int>(std::strlen(text)), &size);
        return size;
    }

private:
    HFONT m_font = nullptr;
    HGDIOBJ m_old = nullptr;
};

TEST(Text, MetricsDescribeTheSelectedFont)
{
    TextDC t(10, 10, "Arial", -20);
    const TEXTMETRIC tm = t.Metrics();
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20) << "a negative height is the character height";
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(t.Extent("Hi").cy, tm.tmHeight);

    // A positive height is the cell height.
    TextDC cell(10, 10, "Arial", 20);
    // The 20 pixels now include the internal leading, and rounding to whole pixels may lose up to
    // two of them.
    EXPECT_LE(cell.Metrics().tmHeight, 20);
    EXPECT_GE(cell.Metrics().tmHeight, 18);
}

TEST(Text, AWidthNarrowsOrWidensTheCharacters)
{
    ScratchDC s(10, 10);
    // The second argument is the wanted average character width; the other fonts here pass 0,
    // which leaves the width to the font.
    HFONT narrow = ::CreateFontA(-20, 5, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HFONT wide = ::CreateFontA(-20, 20, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    TEXTMETRIC tm{};
    ::SelectObject(s.dc(), narrow);
    ::GetTextMetricsA(s.dc(), &tm);
    EXPECT_NEAR(tm.tmAveCharWidth, 5, 1);
    ::SelectObject(s.dc(), wide);
    ::GetTextMetricsA(s.dc(), &tm);
    EXPECT_NEAR(tm.tmAveCharWidth, 20, 1);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20) << "the height stays";
    ::SelectObject(s.dc(), ::GetStockObject(SYSTEM_FONT));
    ::DeleteObject(narrow);
    ::DeleteObject(wide);
}

TEST(Text, TextOutPutsTheTextAtItsAlignmentPoint)
{
    TextDC t(200, 60);
    const TEXTMETRIC tm = t.Metrics();
    const SIZE extent = t.Extent("Tidemark");
    ::TextOutA(t.dc(), 100, 30, "Tidemark", -1);
    const RECT topLeft = InkBox(t.Pixels(), kWhite);
    EXPECT_GE(topLeft.left, 100);
    EXPECT_GE(topLeft.top, 30);
    // The extent adds up advance widths, so the last glyph's ink may reach a pixel beyond it.
    EXPECT_LE(topLeft.right, 100 + extent.cx + 1);
    EXPECT_LE(topLeft.bottom, 30 + tm.tmHeight);

    TextDC r(200, 60);
    ::SetTextAlign(r.dc(), TA_RIGHT | TA_BOTTOM);
    ::TextOutA(r.dc(), 100, 30, "Tidemark", -1);
    const RECT bottomRight = InkBox(r.Pixels(), kWhite);
    EXPECT_LE(bottomRight.right, 100);
    EXPECT_LE(bottomRight.bottom, 30);
    EXPECT_GE(bottomRight.left, 100 - extent.cx - 1);
    // Alignment may only move the text, so the ink is as wide as in the first drawing.
    EXPECT_EQ(bottomRight.right - bottomRight.left, topLeft.right - topLeft.left);

    TextDC b(200, 60);
    ::SetTextAlign(b.dc(), TA_BASELINE | TA_CENTER);
    ::TextOutA(b.dc(), 100, 30, "Tidemark", -1);
    const RECT baseline = InkBox(b.Pixels(), kWhite);
    // The edge is exclusive: the lowest ink row is 29, directly above the baseline at 30.
    EXPECT_EQ(baseline.bottom, 30) << "no descenders: the ink sits on the baseline";
    // The advances are centred, not the ink, and the blank margins of the outer glyphs can shift
    // the ink a little.
    EXPECT_NEAR((baseline.left + baseline.right) / 2.0, 100, 2);
}

TEST(Text, UpdateCpMovesTheCurrentPositionByTheExtent)
{
    TextDC t(200, 40);
    ::SetTextAlign(t.dc(), TA_UPDATECP);
    ::MoveToEx(t.dc(), 10, 5, nullptr);
    ::TextOutA(t.dc(), 0, 0, "abc", 3);
    POINT p{};
    ::GetCurrentPositionEx(t.dc(), &p);
    // With TA_UPDATECP the 0, 0 passed to TextOutA is ignored: the text starts at the current
    // position (10, 5), and only x moves on.
    EXPECT_EQ(p.x, 10 + t.Extent("abc").cx);
    EXPECT_EQ(p.y, 5);
}

TEST(Text, OpaqueBackgroundFillsTheTextCell)
{
    TextDC t(100, 40);
    ::SetBkMode(t.dc(), OPAQUE);
    ::SetBkColor(t.dc(), kYellow);
    ::TextOutA(t.dc(), 5, 5, "Wm", 2);
    const SIZE extent = t.Extent("Wm");
    const auto g = t.Pixels();
    // The box now covers the filled background and not just the glyphs, so it ends exactly at the
    // text extent.
    EXPECT_EQ(InkBox(g, kWhite).right, 5 + extent.cx);
    EXPECT_EQ(InkBox(g, kWhite).bottom, 5 + extent.cy);
    // All 4000 pixels of the canvas outside the cell must have stayed white.
    EXPECT_EQ(g.Count(kWhite), 100 * 40 - extent.cx * extent.cy);
    EXPECT_EQ(g.Count(kYellow) + g.Count(kBlack), extent.cx * extent.cy) << "text renders without blended pixels";
}

TEST(Text, ExtTextOutClipsToItsRectangle)
{
    TextDC t(100, 40);
    // Leaves 15 pixels, from 5 to 20, for eight wide letters, so unclipped text would run past the
    // edge.
    const RECT clip{5, 5, 20, 40};
    ::ExtTextOutA(t.dc(), 5, 5, ETO_CLIPPED, &clip, "WWWWWWWW", 8, nullptr);
    EXPECT_LE(InkBox(t.Pixels(), kWhite).right, 20);
    ::SetBkColor(t.dc(), kYellow);
    // 10 by 10 pixels, hence the 100 below. The call passes no text, so it only fills the
    // rectangle.
    const RECT fill{50, 0, 60, 10};
    ::ExtTextOutA(t.dc(), 0, 0, ETO_OPAQUE, &fill, nullptr, 0, nullptr);
    EXPECT_EQ(t.Pixels().Count(kYellow), 100);
}

TEST(Text, CalcRectWithWordBreakMeasuresWhatDrawTextThenDraws)
{
    TextDC t(200, 200);
    const char* text = "The quick brown fox jumps over the lazy dog";
    // The width of 80 is the limit for wrapping. Top and bottom are equal because the height is a
    // result of the call.
    RECT calc{10, 10, 90, 10};
    const int height = ::DrawTextA(t.dc(), text, -1, &calc, DT_CALCRECT | DT_WORDBREAK);
    const TEXTMETRIC tm = t.Metrics();
    EXPECT_EQ(height, calc.bottom - calc.top);
    EXPECT_GT(height, tm.tmHeight) << "the text needs more than one line at this width";
    // The height is a whole number of lines, with no extra spacing between them.
    EXPECT_EQ(height % tm.tmHeight, 0);
    EXPECT_LE(calc.right, 90) << "wrapped lines fit the width";
    // Has to be checked before the real drawing below puts ink on the same canvas.
    EXPECT_EQ(t.Pixels().Count(kWhite), 200 * 200) << "DT_CALCRECT draws nothing";

    // DrawTextA gets a copy because calc is still needed for the comparisons. DT_NOCLIP lets ink
    // that misses the measured box show up instead of being cut off.
    RECT draw = calc;
    EXPECT_EQ(::DrawTextA(t.dc(), text, -1, &draw, DT_WORDBREAK | DT_NOCLIP), height);
    const auto g = t.Pixels();
    const RECT ink = InkBox(g, kWhite);
    EXPECT_GE(ink.left, calc.left - 2) << "glyphs may overhang their advance by a pixel or two";
    EXPECT_GE(ink.top, calc.top);
    EXPECT_LE(ink.right, calc.right) << Sketch(g, {0, 0, 120, 80}, kWhite);
    EXPECT_LE(ink.bottom, calc.bottom);
    // Ink within the last line's height shows that no empty line was measured at the end.
    EXPECT_GT(ink.bottom, calc.bottom - tm.tmHeight) << "the last line holds text";
}

TEST(Text, WordBreakBreaksChineseTextBetweenCharacters)
{
    TextDC t(200, 200, "宋体", -12);
    const char* text = "上海证券交易所深圳证券交易所";
    // There are no blanks to break at. With 14 characters of about 12 pixels, a width of 50 holds
    // four to a line, which makes four lines; the check asks for at least three.
    RECT calc{0, 0, 50, 0};
    const int height = ::DrawTextA(t.dc(), text, -1, &calc, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(height, 3 * t.Metrics().tmHeight);
    EXPECT_LE(calc.right, 50);
    RECT draw = calc;
    ::DrawTextA(t.dc(), text, -1, &draw, DT_WORDBREAK);
    EXPECT_GT(t.Pixels().Count(kBlack), 50) << "the CJK font draws the characters";
}

TEST(Text, WordBreakKeepsATextThatFitsOnOneLineMeasuredAsASingleLine)
{
    TextDC t(400, 100, "宋体", -12);
    // Ends in two blanks, which the second measurement leaves out. The blank in the middle is in
    // both.
    const char* text = "深圳证券交易所 发布公告  ";
    RECT wrapped{0, 0, 400, 0};
    const int height = ::DrawTextA(t.dc(), text, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    RECT single{0, 0, 400, 0};
    ::DrawTextA(t.dc(), "深圳证券交易所 发布公告", -1, &single, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(height, t.Metrics().tmHeight);
    EXPECT_EQ(wrapped.right, single.right) << "the trailing blanks are not measured";
}

TEST(Text, SingleLineCentresBothWays)
{
    TextDC t(200, 60);
    RECT r{0, 0, 200, 60};
    const int offset = ::DrawTextA(t.dc(), "Centre", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    const RECT ink = InkBox(t.Pixels(), kWhite);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 2);
    // The line's cell is centred, and its leading and descent hold little or no ink here, so the
    // slack is larger than across.
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30, 4);
    const TEXTMETRIC tm = t.Metrics();
    EXPECT_EQ(offset, (60 - tm.tmHeight) / 2 + tm.tmHeight) << "offset to the bottom of the text";

    TextDC b(200, 60);
    RECT rb{0, 0, 200, 60};
    ::DrawTextA(b.dc(), "Right", -1, &rb, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
    const RECT inkb = InkBox(b.Pixels(), kWhite);
    EXPECT_LE(inkb.right, 200);
    // The last glyph may end in a few blank pixels of its own, so the ink need not touch the edge.
    EXPECT_GT(inkb.right, 195);
    EXPECT_LE(inkb.bottom, 60);
    EXPECT_GT(inkb.top, 60 - tm.tmHeight - 1);
}

TEST(Text, AmpersandUnderlinesTheNextCharacterUnlessNoPrefix)
{
    TextDC t(200, 40);
    // An empty rectangle is enough: for a single line DT_CALCRECT sets the right edge from the
    // text itself.
    RECT calc{0, 0, 0, 0};
    ::DrawTextA(t.dc(), "&File", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.right, t.Extent("File").cx);
    RECT raw{0, 0, 0, 0};
    ::DrawTextA(t.dc(), "&File", -1, &raw, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(raw.right, t.Extent("&File").cx);
    RECT amp{0, 0, 0, 0};
    ::DrawTextA(t.dc(), "A&&B", -1, &amp, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(amp.right, t.Extent("A&B").cx) << "&& is one ampersand";

    // The underline: a row of ink under the first letter that "File" alone lacks.
    TextDC plain(200, 40), prefixed(200, 40);
    RECT r1{0, 0, 200, 40}, r2{0, 0, 200, 40};
    ::DrawTextA(plain.dc(), "File", -1, &r1, DT_SINGLELINE);
    ::DrawTextA(prefixed.dc(), "&File", -1, &r2, DT_SINGLELINE);
    EXPECT_GT(prefixed.Pixels().Count(kBlack), plain.Pixels().Count(kBlack));
    // "File" has no descenders, so the underline below the baseline is the lowest ink.
    EXPECT_GT(InkBox(prefixed.Pixels(), kWhite).bottom, InkBox(plain.Pixels(), kWhite).bottom);
}

TEST(Text, EndEllipsisKeepsALongLineInsideItsRectangle)
{
    TextDC t(300, 40);
    // The text is drawn with DT_NOCLIP, so only the shortening to an ellipsis can keep it within
    // the 60 pixels.
    RECT r{0, 0, 60, 20};
    ::DrawTextA(t.dc(), "A long line that does not fit", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    const RECT ink = InkBox(t.Pixels(), kWhite);
    EXPECT_LE(ink.right, 60);
    EXPECT_GT(ink.right, 40) << "it still uses the room it has";
}

TEST(Text, TabsExpandOnlyWhenAsked)
{
    TextDC t(10, 10);
    RECT expanded{0, 0, 0, 0}, plain{0, 0, 0, 0};
    ::DrawTextA(t.dc(), "a\tb", -1, &expanded, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    ::DrawTextA(t.dc(), "a\tb", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
    // Default tab stops are eight average characters apart, so "b" starts at the first stop or
    // later.
    EXPECT_GE(expanded.right, 8 * t.Metrics().tmAveCharWidth);
    EXPECT_LT(plain.right, expanded.right);
}

TEST(Text, EscapementTurnsTheText)
{
    ScratchDC s(100, 100);
    // Angles are in tenths of a degree, counter-clockwise: 900 is a quarter turn, so the text
    // climbs from (50, 90).
    HFONT up = ::CreateFontA(-14, 0, 900, 900, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    ::SelectObject(s.dc(), up);
    ::SetBkMode(s.dc(), TRANSPARENT);
    ::TextOutA(s.dc(), 50, 90, "Upwards", -1);
    const RECT ink = InkBox(s.Pixels(), kWhite);
    EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left)) << "the text runs up the page";
    EXPECT_LE(ink.bottom, 91);

    // An "@" face with escapement 2700 runs down, Chinese characters upright.
    ScratchDC v(60, 100);
    HFONT down = ::CreateFontA(-12, 0, 2700, 900, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "@宋体");
    ::SelectObject(v.dc(), down);
    ::SetBkMode(v.dc(), TRANSPARENT);
    ::TextOutA(v.dc(), 30, 5, "资金流向", -1);
    const RECT vink = InkBox(v.Pixels(), kWhite);
    // Four characters of 12 pixels make a column about 48 long and one character wide.
    EXPECT_GT(vink.bottom - vink.top, 40);
    EXPECT_LT(vink.right - vink.left, 16);
    ::SelectObject(s.dc(), ::GetStockObject(SYSTEM_FONT));
    ::SelectObject(v.dc(), ::GetStockObject(SYSTEM_FONT));
    ::DeleteObject(up);
    ::DeleteObject(down);
}

TEST(Text, FaceNamesComeBackAsGivenAndGbkNamesAreUnderstood)
{
    LOGFONT lf{};
    lf.lfHeight = -12;
    // Two bytes per character, so four in all. The zeroed LOGFONT supplies the terminator that
    // memcpy does not copy.
    const std::string gbk = Utf8ToGbk("黑体");
    std::memcpy(lf.lfFaceName, gbk.data(), gbk.size());
    HFONT font = ::CreateFontIndirectA(&lf);
    ASSERT_NE(font, nullptr);
    ScratchDC s(10, 10);
    ::SelectObject(s.dc(), font);
    SIZE size{};
    ::GetTextExtentPoint32A(s.dc(), "中", 3, &size);
    // The 3 passed above is the UTF-8 length of one character; a full-width glyph is as wide as
    // the font is high, here 12.
    EXPECT_EQ(size.cx, 12) << "a CJK font stands behind the Chinese face";
    ::SelectObject(s.dc(), ::GetStockObject(SYSTEM_FONT));
    ::DeleteObject(font);

    CFont point;
    ASSERT_TRUE(point.CreatePointFont(90, "宋体"));
    LOGFONT out{};
    point.GetLogFont(&out);
    // The size is given in tenths of a point: 90 / 10 * 96 / 72 = 12, negative because it is a
    // character height.
    EXPECT_EQ(out.lfHeight, -12) << "9 points at 96 dots per inch";
    EXPECT_STREQ(out.lfFaceName, "宋体");
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&point);
    CString face;
    dc.GetTextFace(face);
    EXPECT_EQ(face, "宋体");
    dc.SelectStockObject(SYSTEM_FONT);
}

// lParam carries the address of the caller's vector. Returning nonzero keeps the enumeration
// going; 0 would end it after this face.
int CALLBACK CollectFace(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM lParam)
{
    reinterpret_cast<std::vector<std::string>*>(lParam)->push_back(lf->lfFaceName);
    return 1;
}

TEST(Text, FamilyEnumerationNamesTheProgramsFaces)
{
    std::vector<std::string> faces;
    HDC screen = ::GetDC(nullptr);
    ::EnumFontFamiliesA(screen, nullptr, CollectFace, reinterpret_cast<LPARAM>(&faces));
    ::ReleaseDC(nullptr, screen);
    for (const char* face : {"宋体", "黑体", "楷体_GB2312", "Arial", "FixedSys"}) {
        // Compared without regard to ASCII case, so a face listed as "Fixedsys" counts too.
        const bool found = std::any_of(faces.begin(), faces.end(), [&](const std::string& f) {
            return strcasecmp(f.c_str(), face) == 0;
        });
        EXPECT_TRUE(found) << face;
    }
}

}  // namespace
