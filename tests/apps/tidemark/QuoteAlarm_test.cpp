// The quote alarm in the running program: the settings file watches 600000
// with a break price the market never passes; 工具 → 预警设置 opens the
// sheet, its 指定品种 page lists the stock, a double click opens the break
// prices and an up-break of 0.01 is typed. 工具 → 预警开关 starts the alarm:
// the list window pops up with the alarm the first quote gives, and the
// replayed market's next push adds a second. The file keeps the new price.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Last: the X headers define names that Qt's headers use.
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

template <typename T>
void Append(std::string& bytes, T value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// "HqAlarm.Dat" as the program writes it: default thresholds, no condition
// ticked, 600000 with break prices of 999 and 0, the list popping up.
std::string AlarmFile()
{
    std::string bytes;
    for (double threshold : {5.0, 5.0, 5.0, 0.1, 50.0, 0.1, 50.0, 500.0})
        Append(bytes, threshold);
    Append<int32_t>(bytes, 1);
    Append<int32_t>(bytes, 0);  // mask
    Append<int32_t>(bytes, 0);
    bytes += "\x06" "600000";
    Append<uint16_t>(bytes, 0x1101);
    Append(bytes, 999.0);
    Append(bytes, 0.0);
    Append<int32_t>(bytes, 999000);
    Append<int32_t>(bytes, 999000);
    Append<int32_t>(bytes, -1);
    Append<int32_t>(bytes, 1);  // show the list
    return bytes;
}

// The rows of the area that read the text, dark on light (a selected row,
// light on the selection's colour, does not count).
int RowsWith(const QImage& s, const QRect& area, const std::string& text)
{
    static const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"600000", "浦发银行", "冲破上破价预警"});
    const auto dark = [](QRgb c) { return Luminance(c) < 100; };
    int rows = 0;
    for (int y = std::max(area.top(), 0); y + kGlyphCellHeight <= area.bottom() && y + kGlyphCellHeight < s.height();
         ++y) {
        const QRect band(area.left(), y, area.width(), kGlyphCellHeight);
        if (ReadLine(s, band, dark, glyphs).find(text) != std::string::npos) {
            ++rows;
            y += kGlyphCellHeight - 2;
        }
    }
    return rows;
}

// The middle of where the area shows the text (dark on light), or nullopt.
std::optional<QPoint> TextAt(const QImage& s, const QRect& area, const char* text)
{
    static const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"指定品种", "预警条件", "基本参数设置", "高级参数设置"});
    const auto dark = [](QRgb c) { return Luminance(c) < 100; };
    for (int y = std::max(area.top(), 0); y + kGlyphCellHeight <= area.bottom(); ++y) {
        if (ReadLine(s, QRect(area.left(), y, area.width(), kGlyphCellHeight), dark, glyphs).find(text) ==
            std::string::npos)
            continue;
        int left = area.left();
        while (left < area.right() &&
               ReadLine(s, QRect(left + 1, y, area.right() - left - 1, kGlyphCellHeight), dark, glyphs).find(text) !=
                   std::string::npos)
            ++left;
        return QPoint(left + 24, y + kGlyphCellHeight / 2);
    }
    return std::nullopt;
}

class QuoteAlarmTest : public ProgramScreenTest {
protected:
    // 工具 (the fourth title), then the item `downs` steps down, chosen.
    bool ChooseTool(Process& program, const XSession::Window& window, int downs)
    {
        return ChooseMenuEntry(program, window, 3, downs);
    }
    // The window of the title once it has stopped moving (it is centred
    // after it first shows).
    std::optional<XSession::Window> Settled(Process& program, const std::string& title)
    {
        std::optional<XSession::Window> last;
        const auto deadline = testing_support::DeadlineAfter(10s);
        while (std::chrono::steady_clock::now() < deadline && !program.Ended()) {
            m_x->GrabScreen();
            std::optional<XSession::Window> now;
            for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
                if (w.title == title)
                    now = w;
            if (now && last && now->x == last->x && now->y == last->y)
                return now;
            last = now;
        }
        return last;
    }
    // Whether the program's window of the title goes within the bound.
    bool WaitGone(Process& program, const std::string& title)
    {
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (std::chrono::steady_clock::now() < deadline && !program.Ended()) {
            const std::vector<XSession::Window> open = m_x->WindowsOf(program.pid());
            if (std::none_of(open.begin(), open.end(), [&](const XSession::Window& w) { return w.title == title; }))
                return true;
            m_x->GrabScreen();
        }
        return false;
    }
};

TEST_F(QuoteAlarmTest, APriceAlarmSetInTheSheetFiresOnTheQuotesAndAgainOnTheReplay)
{
    SetGlyphDisplay(m_xvfb->name());
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    const fs::path alarmFile = fs::path(root.str()) / "Setting" / "HqAlarm.Dat";
    fs::create_directories(alarmFile.parent_path());
    std::ofstream(alarmFile, std::ios::binary) << AlarmFile();
    QuoteServerProcess server(root.str(), {"--speed", "0"});
    ASSERT_GT(server.port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(server.Command("replay 0"));
    ASSERT_TRUE(server.WaitLine("REPLAY 0 ", 30s));
    ASSERT_TRUE(WriteSite(root.str(), server.port()));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    ASSERT_TRUE(server.WaitLine("LOGIN 258", 60s)) << "the program did not log in on the quote channel";

    // 预警设置 is the sixth item of 工具.
    ASSERT_TRUE(ChooseTool(*program, *window, 6)) << "no 工具 menu";
    std::optional<XSession::Window> sheet = m_x->WaitForWindowTitled(*program, "预警设置", 30s);
    ASSERT_TRUE(sheet) << "no alarm settings; see " << KeepPicture(m_x->GrabScreen(), "alarm-no-sheet.png");
    // Where it stands once centred and painted.
    sheet = Settled(*program, "预警设置");
    ASSERT_TRUE(sheet);
    // The second tab, 指定品种, beside 预警条件 under the caption.
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    const QRect whole(sheet->x, sheet->y, sheet->width, sheet->height);
    const QImage conditions = GrabUntil(*program, [&](const QImage& s) { return TextAt(s, whole, "指定品种").has_value(); }, 30s);
    const std::optional<QPoint> tab = TextAt(conditions, whole, "指定品种");
    ASSERT_TRUE(tab) << "no 指定品种 tab; see " << KeepPicture(conditions, "alarm-sheet.png");
    mouse.Click(tab->x(), tab->y());
    const QRect sheetArea(sheet->x, sheet->y + 40, sheet->width, sheet->height - 80);
    const QImage stocks =
        Save(GrabUntil(*program, [&](const QImage& s) { return RowsWith(s, sheetArea, "600000") == 1; }, 30s),
             "alarm-sheet-stocks.png");
    ASSERT_EQ(RowsWith(stocks, sheetArea, "600000"), 1) << "the stock page does not list 600000";
    int row = -1;
    for (int y = sheetArea.top(); y < sheetArea.bottom() && row < 0; ++y)
        if (RowsWith(stocks, QRect(sheetArea.left(), y, sheetArea.width(), kGlyphCellHeight + 1), "600000") == 1)
            row = y + kGlyphCellHeight / 2;
    mouse.Click(sheet->x + 40, row, 2);
    const std::optional<XSession::Window> prices = m_x->WaitForWindowTitled(*program, "修改绝对预警条件", 30s);
    ASSERT_TRUE(prices) << "no break-price dialog; see " << KeepPicture(m_x->GrabScreen(), "alarm-no-prices.png");
    m_x->PressKey(prices->id, XK_End);
    for (int i = 0; i < 12; ++i)
        m_x->PressKey(prices->id, XK_BackSpace);
    Type(prices->id, "0.01");
    Save(m_x->GrabScreen(), "alarm-break-prices.png");
    m_x->PressKey(prices->id, XK_Return);
    ASSERT_TRUE(WaitGone(*program, "修改绝对预警条件")) << "the break prices stayed open";
    m_x->PressKey(sheet->id, XK_Return);
    ASSERT_TRUE(WaitGone(*program, "预警设置")) << "the sheet stayed open; see "
                                              << KeepPicture(m_x->GrabScreen(), "alarm-sheet-stays.png");

    // 预警开关, the fifth item: the first quote passes the new up-break.
    ASSERT_TRUE(ChooseTool(*program, *window, 5));
    const std::optional<XSession::Window> list = m_x->WaitForWindowTitled(*program, "预警列表", 60s);
    ASSERT_TRUE(list) << "no alarm list popped up; see " << KeepPicture(m_x->GrabScreen(), "alarm-no-list.png");
    const QRect rows(list->x, list->y + 30, list->width, list->height - 70);
    Save(m_x->GrabScreen(), "alarm-list-first.png");
    // The replayed market moves: its push is a new alarm, which takes the
    // selection, so the first row shows plain: the stock and the reason.
    ASSERT_TRUE(server.Command("replay 119"));
    ASSERT_TRUE(server.WaitLine("REPLAY 119 ", 30s));
    const auto listed = [&](const QImage& s) {
        return RowsWith(s, rows, "冲破上破价预警") >= 1 && RowsWith(s, rows, "浦发银行") >= 1;
    };
    const QImage second = Save(GrabUntil(*program, listed, 30s), "alarm-list-replay.png");
    EXPECT_TRUE(listed(second)) << "no second alarm; see alarm-list-replay.png";

    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
    std::ifstream in(alarmFile, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GE(bytes.size(), 93u);
    double upBreak = 0;
    std::memcpy(&upBreak, bytes.data() + 85, sizeof upBreak);
    EXPECT_DOUBLE_EQ(upBreak, 0.01) << "the file keeps the price typed";
}

TEST_F(QuoteAlarmTest, TheSystemSettingsOpenFromTheToolsMenuOnTheirParameterPages)
{
    SetGlyphDisplay(m_xvfb->name());
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    // 系统设置 is the eighth item of 工具.
    ASSERT_TRUE(ChooseTool(*program, *window, 8)) << "no 工具 menu";
    std::optional<XSession::Window> sheet = m_x->WaitForWindowTitled(*program, "系统设置", 30s);
    ASSERT_TRUE(sheet) << "no system settings; see " << KeepPicture(m_x->GrabScreen(), "settings-none.png");
    sheet = Settled(*program, "系统设置");
    ASSERT_TRUE(sheet);
    const QRect whole(sheet->x, sheet->y, sheet->width, sheet->height);
    const auto pages = [&](const QImage& s) {
        return TextAt(s, whole, "基本参数设置").has_value() && TextAt(s, whole, "高级参数设置").has_value();
    };
    const QImage shown = Save(GrabUntil(*program, pages, 30s), "settings-sheet.png");
    ASSERT_TRUE(pages(shown)) << "the parameter pages' tabs are not there; see settings-sheet.png";
    // Esc closes it.
    m_x->PressKey(sheet->id, XK_Escape);
    EXPECT_TRUE(WaitGone(*program, "系统设置")) << "the sheet stayed open";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
