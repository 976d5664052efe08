// The Shanghai composite's day chart in the running program, logged in on
// the loopback quote server at noon: the info row under the chart shows the
// last bar's amount (额), the index's turnover of the day so far: some
// fraction of the whole day before it (the cursor's row), not a wrapped
// 32-bit value, not a hundred times too much. The row is read off the
// screen glyph by glyph, matched against the faces the program draws it in.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

const std::initializer_list<const char*> kFigures = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "-"};
const std::initializer_list<const char*> kWords = {"万", "亿", "千", "额"};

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
    SetGlyphDisplay(m_xvfb->name());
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
