// The big-order window in the running program, logged in on the loopback
// quote server: 大单... on the minute chart's menu of 600000 opens "大单",
// whose grid lists the Shanghai market's trades of 400 to 799 lots from the
// server's big-order list (the demo root's), newest first.

#include <gtest/gtest.h>

#include <QColor>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <optional>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/Pictures.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

bool IsWhite(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }
bool IsMenuFace(QRgb c) { return qRed(c) > 180 && qBlue(c) > 160 && qGreen(c) > 180; }

bool ShowsMinuteChart(const QImage& s) { return !ShowsCandles(s) && CountIn(s, QRect(70, 112, 920, 550), &IsWhite) > 400; }

// One trade of the demo root's big-order list as the window shows it.
struct Trade {
    std::string time;  // "HH:MM"
    int32_t lots = 0;
};

// The Shanghai market's trades of the default class, 400 to 799 lots, in
// the file's order, then newest first (a stable order: equal times keep it).
// The clock minute of a minute index: 09:30 on, the afternoon from 13:01
// after the morning's 121 minutes.
std::vector<Trade> ExpectedTrades(const fs::path& root)
{
    std::vector<std::pair<int, Trade>> trades;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename() != "901.MSS" || entry.path().string().find("上证") == std::string::npos)
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (size_t at = 16; at + 24 <= bytes.size(); at += 24) {
            int32_t minute = 0, lots = 0;
            std::memcpy(&minute, bytes.data() + at, 4);
            std::memcpy(&lots, bytes.data() + at + 16, 4);
            if (lots < 400 || lots >= 800)
                continue;
            const int clock = minute <= 121 ? 570 + minute : 780 + 1 + (minute - 121);
            char text[8];
            std::snprintf(text, sizeof text, "%02d:%02d", clock / 60, clock % 60);
            trades.push_back({clock, Trade{text, lots}});
        }
    }
    std::stable_sort(trades.begin(), trades.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Trade> out;
    for (const auto& [clock, trade] : trades)
        out.push_back(trade);
    return out;
}

bool IsText(QRgb c) { return std::max({qRed(c), qGreen(c), qBlue(c)}) > 120; }

// The rows of the window's grid, top to bottom: each band of text in the
// grid's part of the window (above the class fields) read with the digits
// of the grid's face, its first "HH:MM" and its last number.
std::vector<std::pair<std::string, std::string>> ReadGridRows(const QImage& s, const QRect& window)
{
    // The grid's face: a fixed-pitch face, bold, in a 16-pixel cell.
    static const std::vector<Glyph> glyphs =
        Glyphs(Face("DejaVu Sans Mono", 16, true), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", "."});
    // Below the caption and the header row, left of the scroll bar.
    const QRect grid(window.left() + 10, window.top() + 50, window.width() - 40, window.height() * 5 / 8 - 50);
    std::vector<std::pair<int, int>> bands;
    for (int y = grid.top(); y <= grid.bottom(); ++y) {
        const bool ink = CountIn(s, QRect(grid.left(), y, grid.width(), 1), &IsText) >= 2;
        if (ink && (bands.empty() || bands.back().second < y - 1))
            bands.push_back({y, y});
        else if (ink)
            bands.back().second = y;
    }
    static const std::regex row(R"(^\s*(\d\d:\d\d)\b.*\b(\d+)\s*$)");
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& [top, bottom] : bands) {
        if (bottom - top < 6)
            continue;
        std::smatch match;
        std::string best;
        for (int at = top - 5; at <= top + 1; ++at) {
            const std::string text = ReadLine(s, QRect(grid.left(), at, grid.width(), kGlyphCellHeight), &IsText, glyphs);
            if (std::regex_search(text, match, row) && text.size() > best.size())
                best = text;
        }
        if (std::regex_search(best, match, row))
            rows.push_back({match[1], match[2]});
    }
    return rows;
}

class BigOrderWindowTest : public ConnectedScreenTest {
protected:
    std::vector<XSession::Window> Popups() { return PopupsOf(*m_x, *m_program, m_window->id); }
    bool ChooseFromChartMenu(QPoint at, const std::vector<unsigned long>& keys)
    {
        m_x->RightClick(m_window->id, at.x() - m_window->x, at.y() - m_window->y);
        std::optional<XSession::Window> popup;
        auto deadline = testing_support::DeadlineAfter(30s);
        while (!popup && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            const QImage s = m_x->GrabScreen();
            for (const XSession::Window& w : Popups())
                if (CountIn(s, QRect(w.x, w.y, w.width, w.height), &IsMenuFace) > w.width * w.height / 2)
                    popup = w;
        }
        if (!popup)
            return false;
        for (unsigned long key : keys)
            m_x->PressKey(m_window->id, key);
        return true;
    }
};

TEST_F(BigOrderWindowTest, TheMinuteChartsMenuOpensTheMarketsBigOrdersNewestFirst)
{
    SetGlyphDisplay(m_xvfb->name());
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    const std::vector<Trade> expected = ExpectedTrades(m_root.str());
    ASSERT_GE(expected.size(), 6u) << "the demo root has too few big orders of the class";

    const std::optional<XSession::Window> wizard = TypeIntoWizard(*m_program, *m_window, "600000");
    ASSERT_TRUE(wizard) << "no keyboard wizard";
    GrabUntil(*m_program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 30s);
    m_x->PressKey(wizard->id, XK_Return);
    GrabUntil(*m_program, [](const QImage& s) { return ShowsRightTitle(s) && ShowsCandles(s); }, 30s);
    m_x->PressKey(m_window->id, XK_F5);
    const QImage minute = GrabUntil(*m_program, &ShowsMinuteChart, 30s);
    ASSERT_TRUE(ShowsMinuteChart(minute)) << "no minute chart: " << KeepPicture(minute, "big-orders-minute.png");

    // 大单... stands seventh from the menu's foot (加入到自选板块, 加入到板块,
    // 所属板块, 加入预警, 删除叠加, 叠加股票).
    ASSERT_TRUE(ChooseFromChartMenu(QPoint(500, 420), {XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Up, XK_Return}))
        << "no chart menu: " << KeepPicture(m_x->GrabScreen(), "big-orders-menu.png");
    const std::optional<XSession::Window> window = m_x->WaitForWindowTitled(*m_program, "大单", 30s);
    ASSERT_TRUE(window) << "大单... opened no window: " << KeepPicture(m_x->GrabScreen(), "big-orders-none.png");
    const QRect area(window->x, window->y, window->width, window->height);
    // The window painted, and its grid's rows read off the screen: each
    // row's time first and its lots last (the number of trades stands
    // beyond the grid's width).
    std::vector<std::pair<std::string, std::string>> rows;
    const QImage shown = GrabUntil(*m_program, [&](const QImage& s) {
        if (CountIn(s, area, [](QRgb c) { return qGray(c) > 180; }) < area.width() * area.height() / 4)
            return false;
        rows = ReadGridRows(s, area);
        return rows.size() >= 6;
    }, 30s);
    const std::string picture = KeepPicture(shown, "big-orders-window.png");
    ASSERT_GE(rows.size(), 6u) << "no rows of big orders in " << picture;
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i].first, expected[i].time) << "row " << i << " in " << picture;
        EXPECT_EQ(rows[i].second, std::to_string(expected[i].lots)) << "row " << i << " in " << picture;
    }
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
