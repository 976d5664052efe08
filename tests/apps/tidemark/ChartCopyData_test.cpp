// 复制数据 on the day chart of the running program: a right click on the
// price chart's title text highlights the chart and brings its chart-type
// menu; its 复制数据 puts every bar of the chart on the desktop's clipboard
// as text, one tab-separated line a bar under the column names.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <sstream>

#include "tests/apps/tidemark/DayChartScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The price chart's title text ("KLINE(5,10,20,60) MA5:..."), at the left
// of its title row.
constexpr int kTitleTextX = 40;
constexpr int kTitleY = 110;

class ChartCopyDataTest : public DayChartScreenTest {};

// The lines of the text, without their "\r\n" ends; an empty vector when a
// line lacks its "\r".
std::vector<std::string> CrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start != text.size())
        return {};
    return lines;
}

TEST_F(ChartCopyDataTest, TheTitleMenusCopyDataPutsEveryBarOnTheClipboard)
{
    m_x->RightClick(m_window->id, kTitleTextX - m_window->x, kTitleY - m_window->y);
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < deadline &&
           !m_program->Ended())
        m_x->GrabScreen();
    const std::vector<XSession::Window> popups = Popups(*m_program, m_window->id);
    ASSERT_FALSE(popups.empty()) << "no menu on the title text; see "
                                 << KeepPicture(m_x->GrabScreen(), "copy-data-no-menu.png");
    const XSession::Window menu = popups.front();
    // Painted: its light face, and its text on it.
    const QRect face(menu.x, menu.y, menu.width, menu.height);
    const auto painted = [&](const QImage& s) {
        return CountIn(s, face, [](QRgb c) { return Luminance(c) > 180; }) > face.width() * face.height() / 2 &&
               CountIn(s, face, [](QRgb c) { return Luminance(c) < 100; }) > 200;
    };
    Save(GrabUntil(*m_program, painted, 30s), "copy-data-menu.png");
    // Ｋ线图 .. 删除 are seven rows, 复制数据 the eighth after the separator.
    for (int i = 0; i < 8; ++i)
        m_x->PressKey(m_window->id, XK_Down);
    m_x->PressKey(m_window->id, XK_Return);

    std::string text;
    while (text.empty() && std::chrono::steady_clock::now() < deadline && !m_program->Ended())
        text = ReadClipboard(m_xvfb->name(), 3s);
    ASSERT_FALSE(text.empty()) << "复制数据 put nothing on the clipboard; see "
                               << KeepPicture(m_x->GrabScreen(), "copy-data-none.png");

    const std::vector<std::string> lines = CrLfLines(text);
    ASSERT_GT(lines.size(), 100u) << "two years of bars end in \\r\\n each: " << text.substr(0, 400);
    EXPECT_EQ(lines[0], " 时  间  \t开盘价\t最高价\t最低价\t收盘价\t成交量\t成交额\t");
    int previousDate = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = SplitTabs(lines[i]);
        ASSERT_EQ(fields.size(), 8u) << "line " << i << ": " << lines[i];
        EXPECT_EQ(fields[7], "") << "line " << i << " ends in a tab";
        long long v[7] = {};
        for (int f = 0; f < 7; ++f) {
            std::istringstream in(fields[static_cast<size_t>(f)]);
            ASSERT_TRUE(in >> v[f] && in.eof()) << "line " << i << " field " << f << ": " << lines[i];
        }
        // Dates rise; each bar's open and close lie within its low and high.
        EXPECT_GT(v[0], previousDate) << "line " << i;
        EXPECT_GE(v[0], 19900101) << "line " << i;
        EXPECT_TRUE(v[3] <= v[1] && v[1] <= v[2] && v[3] <= v[4] && v[4] <= v[2]) << "line " << i << ": " << lines[i];
        EXPECT_GT(v[5], 0) << "volume, line " << i;
        previousDate = static_cast<int>(v[0]);
    }
}

}  // namespace
