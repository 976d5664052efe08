// The Shanghai composite's day chart in the running program, logged in on
// the loopback quote server at noon: the info row under the chart shows the
// last bar's amount (额), the index's turnover of the day so far: some
// fraction of the whole day before it (the cursor's row), not a wrapped
// 32-bit value, not a hundred times too much. The row is read off the
// screen glyph by glyph, matched against the faces the program draws it in.

#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <csignal>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// A character of the face as the program draws it: its ink in its cell.
struct Glyph {
    std::string text;
    int width = 0;
    std::vector<std::vector<bool>> ink;  // [row][column] over the cell's height
    int inkCount = 0;
};

constexpr int kCellHeight = 16;

// The display the program runs on: the glyphs are drawn in this process
// with the fonts as that windowing system sets them up (its bitmap strikes),
// not as the test's own off-screen platform would.
std::string& GlyphDisplay()
{
    static std::string display;
    return display;
}

QFont Face(const char* family, int pixelSize, bool bold = false)
{
    QFont font;
    font.setBold(bold);
    font.setFamilies({QString::fromUtf8(family)});
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// With `smear` the glyph is widened by one column as a face without a bold
// cut is made bold: its ink again one pixel to the right.
Glyph Render(const QFont& font, const char* text, bool smear = false)
{
    static int argc = 3;
    static char name[] = "test";
    static char option[] = "-platform";
    static char platform[] = "xcb";
    static char* argv[] = {name, option, platform, nullptr};
    ::setenv("DISPLAY", GlyphDisplay().c_str(), 1);
    static QGuiApplication app(argc, argv);
    const QString t = QString::fromUtf8(text);
    const int width = QFontMetrics(font).horizontalAdvance(t) + (smear ? 1 : 0);
    QImage cell(width, kCellHeight, QImage::Format_RGB32);
    cell.fill(Qt::black);
    QPainter p(&cell);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(0, QFontMetrics(font).ascent() + 1, t);
    if (smear)
        p.drawText(1, QFontMetrics(font).ascent() + 1, t);
    p.end();
    Glyph g{text, width, std::vector<std::vector<bool>>(kCellHeight, std::vector<bool>(width)), 0};
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < width; ++x)
            if (qRed(cell.pixel(x, y)) > 128) {
                g.ink[y][x] = true;
                ++g.inkCount;
            }
    return g;
}

std::vector<Glyph> Glyphs(const QFont& font, std::initializer_list<const char*> texts, bool smear)
{
    std::vector<Glyph> glyphs;
    for (const char* text : texts)
        glyphs.push_back(Render(font, text, smear));
    return glyphs;
}

const std::initializer_list<const char*> kFigures = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "-"};
const std::initializer_list<const char*> kWords = {"万", "亿", "千", "额"};

// The text of a line of the screen: from the left, the glyph whose ink and
// blank both match where it stands (the largest when several do), else a
// step of one column; a gap wider than a Chinese character reads as a space.
std::string ReadLine(const QImage& s, const QRect& band, bool (*ink)(QRgb), const std::vector<Glyph>& glyphs)
{
    // The band's ink, once.
    const QRect r = band.intersected(s.rect());
    std::vector<std::vector<bool>> inked(r.height(), std::vector<bool>(r.width()));
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            inked[y][x] = ink(s.pixel(r.left() + x, r.top() + y));
    std::string text;
    int blank = 0;
    for (int x = 0; x < r.width();) {
        const Glyph* best = nullptr;
        for (const Glyph& g : glyphs)
            for (int top = 0; top + kCellHeight <= r.height() && g.inkCount > 0 && x + g.width <= r.width(); ++top) {
                bool match = true;
                for (int y = 0; y < kCellHeight && match; ++y)
                    for (int dx = 0; dx < g.width && match; ++dx)
                        match = inked[top + y][x + dx] == g.ink[y][dx];
                if (match && (!best || g.inkCount > best->inkCount))
                    best = &g;
            }
        if (best) {
            if (blank > 12 && !text.empty())
                text += ' ';
            text += best->text;
            x += best->width;
            blank = 0;
        } else {
            blank += 1;
            ++x;
        }
    }
    return text;
}

bool IsLightInk(QRgb c) { return Luminance(c) > 60; }

// The value of an amount text ("2.96千亿", "2960.03亿", "3793万"); nullopt
// for anything else.
std::optional<double> AmountValue(const std::string& text)
{
    static const std::vector<std::pair<std::string, double>> units = {
        {"千亿", 1e11}, {"万亿", 1e12}, {"亿", 1e8}, {"万", 1e4}};
    for (const auto& [unit, scale] : units)
        if (text.size() > unit.size() && text.compare(text.size() - unit.size(), unit.size(), unit) == 0) {
            const std::string number = text.substr(0, text.size() - unit.size());
            if (number.find_first_not_of("0123456789.") != std::string::npos)
                return std::nullopt;
            return std::stod(number) * scale;
        }
    return std::nullopt;
}

// The words of a line split at its spaces.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t space; (space = line.find(' ', start)) != std::string::npos; start = space + 1)
        words.push_back(line.substr(start, space - start));
    words.push_back(line.substr(start));
    return words;
}

// The info row under the day chart.
const QRect kInfoRow(0, 936, 1020, 20);

// The info row's words: the bar's date first.
std::vector<std::string> InfoWords(const QImage& s)
{
    // The row's face: 宋体 of 14 pixels, its figures from the Latin face
    // the program names for them.
    static const std::vector<Glyph> glyphs = [] {
        std::vector<Glyph> g = Glyphs(Face("AR PL UMing CN", 14), kWords, false);
        const std::vector<Glyph> figures = Glyphs(Face("Liberation Sans", 14), kFigures, false);
        g.insert(g.end(), figures.begin(), figures.end());
        return g;
    }();
    return Words(ReadLine(s, kInfoRow, &IsLightInk, glyphs));
}

// The day chart's 额: the word after the glyph 额 of the info row.
std::optional<double> ChartAmount(const QImage& s)
{
    std::string line;
    for (const std::string& word : InfoWords(s))
        line += word + " ";
    const size_t label = line.find("额");
    if (label == std::string::npos)
        return std::nullopt;
    std::string rest = line.substr(label + std::string("额").size());
    while (!rest.empty() && rest[0] == ' ')
        rest.erase(0, 1);
    return AmountValue(Words(rest).front());
}

class IndexDayAmountTest : public ConnectedScreenTest {};

TEST_F(IndexDayAmountTest, TheIndexDayChartsAmountIsTheDaysTurnoverSoFar)
{
    GlyphDisplay() = m_xvfb->name();
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_TRUE(m_server->Command("replay 119"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 119 ", 30s));
    const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "1A0001");
    ASSERT_TRUE(chart && ShowsDayChart(*chart)) << "no day chart";
    const QImage noon = GrabUntil(*m_program, [](const QImage& s) { return ChartAmount(s).has_value(); }, 30s);
    const std::optional<double> today = ChartAmount(noon);
    ASSERT_TRUE(today) << "no amount read under the chart; see " << KeepPicture(noon, "index-amount-noon.png");
    const std::string date = InfoWords(noon).front();

    // The cursor on the last bar, then on the day before it: the row shows
    // that day's values.
    m_x->PressKey(m_window->id, XK_Left);
    m_x->PressKey(m_window->id, XK_Left);
    auto dayBefore = [&](const QImage& s) { return ChartAmount(s) && InfoWords(s).front() != date; };
    const QImage before = GrabUntil(*m_program, dayBefore, 30s);
    ASSERT_TRUE(dayBefore(before)) << "the row shows no other day; see " << KeepPicture(before, "index-amount-day-before.png");
    const double yesterday = *ChartAmount(before);
    // Half a trading day against a whole one: some fraction of it, not a
    // wrapped 32-bit value nor a hundredfold.
    EXPECT_GT(*today, yesterday / 20) << "today " << *today << ", the day before " << yesterday << "; see "
                                      << KeepPicture(noon, "index-amount-noon.png");
    EXPECT_LT(*today, yesterday * 3) << "today " << *today << ", the day before " << yesterday << "; see "
                                     << KeepPicture(noon, "index-amount-noon.png");
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
