// The faces the program names measure as the layouts made with them expect:
// each comes to an installed font of its design and metrics.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/controls/WinDialogs.h"
#include "platform/gdi/Gdi.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"

using tidemark::testing::PixelGrid;
using tidemark::testing::ScratchDC;

namespace {

struct Measured {
    TEXTMETRICA tm{};
    SIZE nines{};  // "999999.99", a price column's widest value
    SIZE name{};   // "浦发银行", a stock name of four characters
};

Measured Measure(const char* face, int height, BYTE quality = DEFAULT_QUALITY)
{
    ScratchDC s(4, 4);
    HFONT font = ::CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, quality, 0, face);
    HGDIOBJ old = ::SelectObject(s.dc(), font);
    Measured m;
    ::GetTextMetricsA(s.dc(), &m.tm);
    ::GetTextExtentPoint32A(s.dc(), "999999.99", 9, &m.nines);
    const char* name = "浦发银行";
    ::GetTextExtentPoint32A(s.dc(), name, static_cast<int>(std::strlen(name)), &m.name);
    ::SelectObject(s.dc(), old);
    ::DeleteObject(font);
    return m;
}

struct FaceCase {
    const char* label;
    const char* face;
    int height;  // as in LOGFONT: negative the character (em) height, positive the cell height
    int tmHeight;
    int aveCharWidth;
    int nines;
    int name;
    bool fixedPitch;
};
// Its name, not its bytes, in gtest's output.
void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.label; }

// The metrics of the installed fonts (the set-up's font packages). The 宋体
// rows are the ones the program's layouts were made with: 12 pixels high,
// 6 per half-width character, 12 per Chinese one at 9 points.
const FaceCase kFaces[] = {
    {"song_9pt", "宋体", -12, 12, 6, 54, 48, false},
    {"song_cell_12", "宋体", 12, 12, 6, 54, 48, false},
    {"new_song", "新宋体", -12, 12, 6, 54, 48, false},
    {"simsun_16", "SimSun", -16, 16, 8, 72, 64, false},
    {"nsimsun_14", "NSimSun", -14, 14, 7, 63, 56, false},
    {"kai_gb2312_16", "楷体_GB2312", -16, 18, 8, 72, 64, false},
    {"kai_12", "楷体", -12, 14, 6, 61, 48, false},
    {"hei_16", "黑体", -16, 20, 7, 85, 64, false},
    {"yahei_12", "微软雅黑", -12, 14, 6, 59, 48, false},
    {"arial_12", "Arial", -12, 14, 5, 59, 48, false},
    {"times_16", "Times New Roman", -16, 17, 7, 68, 64, false},
    {"courier_12", "Courier New", -12, 14, 7, 63, 48, true},
    {"fixedsys_cell_16", "Fixedsys", 16, 16, 8, 72, 56, true},
    {"system_cell_16", "System", 16, 16, 8, 72, 56, true},
    {"terminal_12", "Terminal", -12, 14, 7, 63, 48, true},
};

class FaceTable : public ::testing::TestWithParam<FaceCase> {};

TEST_P(FaceTable, MeasuresAsTheFaceItStandsFor)
{
    const FaceCase& c = GetParam();
    const Measured m = Measure(c.face, c.height);
    EXPECT_EQ(m.tm.tmHeight, c.tmHeight) << c.face << " " << c.height;
    EXPECT_EQ(m.tm.tmAveCharWidth, c.aveCharWidth) << c.face << " " << c.height;
    EXPECT_EQ(m.nines.cx, c.nines) << "\"999999.99\" in " << c.face << " " << c.height;
    EXPECT_EQ(m.name.cx, c.name) << "\"浦发银行\" in " << c.face << " " << c.height;
    EXPECT_EQ(m.nines.cy, m.tm.tmHeight);
    // The pitch bit is set for variable-pitch fonts.
    EXPECT_EQ((m.tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, c.fixedPitch) << c.face;
    if (c.height < 0)
        EXPECT_EQ(m.tm.tmHeight - m.tm.tmInternalLeading, -c.height) << "a negative height is the em height";
    else
        EXPECT_LE(m.tm.tmHeight, c.height) << "a positive height is the cell height";
}

INSTANTIATE_TEST_SUITE_P(Fonts, FaceTable, ::testing::ValuesIn(kFaces),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Fonts, DialogBaseUnitsOfNinePointSongAreSixByTwelve)
{
    const LONG units = ::GetDialogBaseUnits();
    EXPECT_EQ(LOWORD(units), 6);
    EXPECT_EQ(HIWORD(units), 12);
}

TEST(Fonts, UnknownFacesAndVerticalFacesMeasureAsSong)
{
    const Measured song = Measure("宋体", -12);
    for (const char* face : {"", "No Such Face", "@宋体"}) {
        const Measured m = Measure(face, -12);
        EXPECT_EQ(m.tm.tmHeight, song.tm.tmHeight) << '"' << face << '"';
        EXPECT_EQ(m.nines.cx, song.nines.cx) << '"' << face << '"';
        EXPECT_EQ(m.name.cx, song.name.cx) << '"' << face << '"';
    }
}

// Text at 9 points comes from the face's hand-made bitmaps, as the system
// draws it: pure ink on paper, no grey edges, even when smoothing is asked
// for, and exactly as wide as measured.
TEST(Fonts, NinePointSongIsDrawnCrispFromItsBitmaps)
{
    for (BYTE quality : {BYTE(DEFAULT_QUALITY), BYTE(ANTIALIASED_QUALITY)}) {
        ScratchDC s(120, 20);
        HFONT font = ::CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, quality, 0, "宋体");
        HGDIOBJ old = ::SelectObject(s.dc(), font);
        ::SetBkMode(s.dc(), TRANSPARENT);
        const char* text = "浦发银行999999.99";
        ::TextOutA(s.dc(), 2, 4, text, static_cast<int>(std::strlen(text)));
        SIZE extent{};
        ::GetTextExtentPoint32A(s.dc(), text, static_cast<int>(std::strlen(text)), &extent);
        ::SelectObject(s.dc(), old);
        ::DeleteObject(font);

        const PixelGrid g = s.Pixels();
        int ink = 0, grey = 0;
        RECT box{g.width, g.height, -1, -1};
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const COLORREF c = g.at(x, y);
                if (c == RGB(255, 255, 255))
                    continue;
                (c == RGB(0, 0, 0) ? ink : grey)++;
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
        const std::string picture = "song_9pt_quality" + std::to_string(quality) + ".png";
        EXPECT_TRUE(tidemark::testing::SavePng(s.bitmap(), testing_support::PicturePath(picture)));
        EXPECT_GT(ink, 100) << "quality " << int(quality);
        EXPECT_EQ(grey, 0) << "quality " << int(quality) << ": grey pixels are outline smoothing, not the bitmaps";
        EXPECT_EQ(extent.cx, 48 + 54);
        EXPECT_GE(box.left, 2);
        EXPECT_LE(box.right, 2 + extent.cx);
        EXPECT_GE(box.top, 4);
        EXPECT_LE(box.bottom, 4 + 12);
    }
}

}  // namespace

namespace {

struct Drawn {
    SIZE extent{};
    std::vector<COLORREF> pixels;
    bool operator==(const Drawn& o) const
    {
        return extent.cx == o.extent.cx && extent.cy == o.extent.cy && pixels == o.pixels;
    }
};

Drawn DrawWith(HFONT font)
{
    ScratchDC s(160, 24);
    HGDIOBJ old = ::SelectObject(s.dc(), font);
    const char* text = "浦发银行 600000.99";
    Drawn d;
    ::GetTextExtentPoint32A(s.dc(), text, static_cast<int>(std::strlen(text)), &d.extent);
    ::TextOutA(s.dc(), 2, 2, text, static_cast<int>(std::strlen(text)));
    ::SelectObject(s.dc(), old);
    d.pixels = s.Pixels().pixels;
    return d;
}

}  // namespace

// The controls of a dialog on a thread of its own draw with the fonts the
// user-interface thread made (the stock fonts above all) while that thread
// draws with them too: each thread measures and draws as the other, and
// neither frees what the other's text uses.
TEST(Fonts, AFontDrawsTheSameOnEveryThreadWhileThreadsShareIt)
{
    std::vector<HFONT> fonts = {static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))};
    fonts.push_back(::CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体"));
    fonts.push_back(::CreateFontA(-14, 0, 0, 0, FW_NORMAL, 1, 1, 0, GB2312_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "黑体"));
    fonts.push_back(::CreateFontA(-12, 9, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体"));  // stretched
    std::vector<Drawn> here;
    for (HFONT font : fonts)
        here.push_back(DrawWith(font));

    constexpr int kRounds = 40;
    std::vector<Drawn> there(fonts.size());
    bool sameThere = true;
    std::thread other([&] {
        for (int round = 0; round < kRounds; ++round)
            for (size_t i = 0; i < fonts.size(); ++i) {
                Drawn d = DrawWith(fonts[i]);
                sameThere = sameThere && (round == 0 || d == there[i]);
                there[i] = std::move(d);
            }
    });
    bool sameHere = true;
    for (int round = 0; round < kRounds; ++round)
        for (size_t i = 0; i < fonts.size(); ++i)
            sameHere = sameHere && DrawWith(fonts[i]) == here[i];
    other.join();

    EXPECT_TRUE(sameHere);
    EXPECT_TRUE(sameThere);
    for (size_t i = 0; i < fonts.size(); ++i) {
        EXPECT_EQ(there[i].extent.cx, here[i].extent.cx) << "font " << i;
        EXPECT_EQ(there[i].extent.cy, here[i].extent.cy) << "font " << i;
        EXPECT_TRUE(there[i].pixels == here[i].pixels) << "font " << i << " draws differently on the other thread";
    }
    for (size_t i = 1; i < fonts.size(); ++i)
        ::DeleteObject(fonts[i]);
}
