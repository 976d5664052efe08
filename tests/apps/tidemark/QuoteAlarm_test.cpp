// The quote alarm in the running program: 工具 → 预警设置 opens the sheet,
// whose 指定品种 page adds, edits, deletes and clears the watched stocks
// that OK stores in "HqAlarm.Dat"; 工具 → 预警开关 starts the alarm, whose
// list pops up with the alarm the first quote gives, and the replayed
// market's next push adds a second; the list's own buttons; a stopped
// alarm; the status bar's blink when the list is kept back.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

#include <sys/stat.h>

#include <cstdlib>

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
// ticked, 600000 with the up-break price (999: never passed; 0.01: passed
// by every quote) and a down-break of 0, the list popping up or not.
std::string AlarmFile(double upBreak = 999.0, bool showList = true)
{
    std::string bytes;
    for (double threshold : {5.0, 5.0, 5.0, 0.1, 50.0, 0.1, 50.0, 500.0})
        Append(bytes, threshold);
    Append<int32_t>(bytes, 1);
    Append<int32_t>(bytes, 0);  // mask
    Append<int32_t>(bytes, 0);
    bytes += "\x06" "600000";
    Append<uint16_t>(bytes, 0x1101);
    Append(bytes, upBreak);
    Append(bytes, 0.0);
    Append<int32_t>(bytes, 999000);
    Append<int32_t>(bytes, 999000);
    Append<int32_t>(bytes, -1);
    Append<int32_t>(bytes, showList ? 1 : 0);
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

// The desktop's sound player as the program finds it on its PATH: ours
// notes the file it is asked to play, one line each.
class NotingSoundPlayer {
public:
    NotingSoundPlayer()
    {
        const fs::path player = m_folder.path() / "paplay";
        std::ofstream(player) << "#!/bin/sh\nfor last; do :; done\nprintf '%s\\n' \"$last\" >> '"
                              << Log().string() << "'\n";
        ::chmod(player.c_str(), 0755);
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "/usr/bin:/bin";
        ::setenv("PATH", (m_folder.str() + ":" + m_oldPath).c_str(), 1);
    }
    ~NotingSoundPlayer() { ::setenv("PATH", m_oldPath.c_str(), 1); }
    fs::path Log() const { return m_folder.path() / "played.txt"; }
    // The files played so far.
    std::vector<std::string> Played() const
    {
        std::vector<std::string> lines;
        std::ifstream in(Log());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    testing_support::TempDir m_folder;
    std::string m_oldPath;
};

bool Dark(QRgb c) { return Luminance(c) < 100; }

class QuoteAlarmTest : public RunningProgramTest {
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
    // A root on the loopback server whose alarm watches 600000 with an
    // up-break every quote passes, the sound file in the settings folder;
    // the program started and logged in.
    void StartWatching(bool showList)
    {
        SetGlyphDisplay(m_xvfb->name());
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 20));
        const fs::path settings = fs::path(m_root.str()) / "Setting";
        fs::create_directories(settings);
        std::ofstream(settings / "HqAlarm.Dat", std::ios::binary) << AlarmFile(0.01, showList);
        std::ofstream(settings / "AlarmSound.wav", std::ios::binary) << std::string("RIFF\0\0\0\0WAVE", 12);
        // The status bar shows its three icons: connection, alarm, information.
        std::ofstream(settings / "AdvanceFile.cfg", std::ios::app)
            << "\r\n[状态条设置]\r\nStatus_DispInfo=1\r\nStatus_DispAlarm=1\r\n";
        m_server.emplace(m_root.str(), std::vector<std::string>{"--speed", "0"});
        ASSERT_GT(m_server->port(), 0) << "the loopback server did not start";
        ASSERT_TRUE(m_server->Command("replay 0"));
        ASSERT_TRUE(m_server->WaitLine("REPLAY 0 ", 30s));
        ASSERT_TRUE(WriteSite(m_root.str(), m_server->port()));
        m_window = Start(m_program, m_root.str(), &ShowsBoard);
        ASSERT_TRUE(m_window) << "no board at the start";
        ASSERT_TRUE(m_server->WaitLine("LOGIN 258", 60s)) << "the program did not log in on the quote channel";
    }
    // Whether the player was asked for the alarm's sound more than `before` times.
    bool SoundPlayedAfter(size_t before)
    {
        const auto deadline = testing_support::DeadlineAfter(30s);
        while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            const std::vector<std::string> played = m_player.Played();
            if (played.size() > before && played.back().find("AlarmSound.wav") != std::string::npos)
                return true;
            m_x->GrabScreen();
        }
        return false;
    }
    // The centre of a button of the list window, found by its caption.
    std::optional<QPoint> ListButton(const XSession::Window& list, const char* caption)
    {
        static const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"清空", "设置", "关闭"});
        const QRect strip(list.x, list.y + list.height - 45, list.width, 45);
        const QImage s = GrabUntil(*m_program, [&](const QImage& g) {
            return FindTextCentre(g, strip, caption, &Dark, glyphs).has_value();
        }, 30s);
        return FindTextCentre(s, strip, caption, &Dark, glyphs);
    }
    NotingSoundPlayer m_player;
    std::optional<QuoteServerProcess> m_server;
};

// The watched stock's up-break is passed by every quote: 预警开关 brings the
// list with the alarm of the first quote, and the replayed market's next
// push adds a second.
TEST_F(QuoteAlarmTest, APriceAlarmFiresOnTheQuotesAndAgainOnTheReplay)
{
    ASSERT_NO_FATAL_FAILURE(StartWatching(true));
    // 预警开关, the fifth item of 工具.
    ASSERT_TRUE(ChooseTool(*m_program, *m_window, 5));
    const std::optional<XSession::Window> list = m_x->WaitForWindowTitled(*m_program, "预警列表", 60s);
    ASSERT_TRUE(list) << "no alarm list popped up; see " << KeepPicture(m_x->GrabScreen(), "alarm-no-list.png");
    const QRect rows(list->x, list->y + 30, list->width, list->height - 70);
    // The first alarm stands selected, light on navy.
    const QImage first = Save(GrabUntil(*m_program, [&](const QImage& s) { return CountIn(s, rows, &IsNavy) > 200; }, 30s),
                              "alarm-list-first.png");
    ASSERT_GT(CountIn(first, rows, &IsNavy), 200) << "the list shows no alarm; see alarm-list-first.png";
    // The replayed market moves: its push is a new alarm, which takes the
    // selection, so the first row shows plain: the stock and the reason.
    ASSERT_TRUE(m_server->Command("replay 119"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 119 ", 30s));
    const auto listed = [&](const QImage& s) {
        return RowsWith(s, rows, "冲破上破价预警") >= 1 && RowsWith(s, rows, "浦发银行") >= 1;
    };
    const QImage second = Save(GrabUntil(*m_program, listed, 30s), "alarm-list-replay.png");
    EXPECT_TRUE(listed(second)) << "no second alarm; see alarm-list-replay.png";
}

// The watched stocks of "HqAlarm.Dat": their count, and each code with its
// up-break price, as the file holds them.
std::vector<std::pair<std::string, double>> WatchedInFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::pair<std::string, double>> watched;
    constexpr size_t kCountAt = 64, kFirstStock = 76, kStockSize = 37;
    if (bytes.size() < kFirstStock)
        return watched;
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + kCountAt, sizeof count);
    for (int32_t i = 0; i < count && kFirstStock + (i + 1) * kStockSize <= bytes.size(); ++i) {
        const char* stock = bytes.data() + kFirstStock + i * kStockSize;
        double upBreak = 0;
        std::memcpy(&upBreak, stock + 9, sizeof upBreak);
        watched.emplace_back(std::string(stock + 1, 6), upBreak);
    }
    return watched;
}

// The alarm settings' 指定品种 page in the running program, on a root
// whose "HqAlarm.Dat" watches 600000 (no server: the page needs none).
class AlarmStockPageTest : public QuoteAlarmTest {
protected:
    void SetUp() override
    {
        QuoteAlarmTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetGlyphDisplay(m_xvfb->name());
        m_mouse.emplace(m_xvfb->name());
        ASSERT_TRUE(m_mouse->ok());
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 20));
        m_alarmFile = fs::path(m_root.str()) / "Setting" / "HqAlarm.Dat";
        fs::create_directories(m_alarmFile.parent_path());
        std::ofstream(m_alarmFile, std::ios::binary) << AlarmFile();
        m_window = Start(m_program, m_root.str(), &ShowsBoard);
        ASSERT_TRUE(m_window) << "no board at the start";
        m_sheet = OpenStockPage();
        ASSERT_TRUE(m_sheet) << "no 指定品种 page; see " << KeepPicture(m_x->GrabScreen(), "alarm-stocks-none.png");
        // The list's code column.
        m_list = QRect(m_sheet->x, m_sheet->y + 40, 130, m_sheet->height / 2);
        ASSERT_TRUE(Shows({"600000"}, {}, false)(GrabUntil(*m_program, Shows({"600000"}, {}, false), 30s)))
            << "the page does not list the watched stock; see " << KeepPicture(m_x->GrabScreen(), "alarm-stocks-list.png");
    }
    static const std::vector<Glyph>& Captions()
    {
        static const std::vector<Glyph> glyphs =
            Glyphs(Face("AR PL UMing CN", 12), {"增加", "删除", "修改", "清空", "确定", "指定品种"});
        return glyphs;
    }
    // 工具 → 预警设置 (the sixth item) on its 指定品种 page.
    std::optional<XSession::Window> OpenStockPage()
    {
        if (!ChooseTool(*m_program, *m_window, 6) || !m_x->WaitForWindowTitled(*m_program, "预警设置", 30s))
            return std::nullopt;
        const std::optional<XSession::Window> sheet = Settled(*m_program, "预警设置");
        if (!sheet)
            return std::nullopt;
        const QRect whole(sheet->x, sheet->y, sheet->width, sheet->height);
        const QImage shown = GrabUntil(*m_program, [&](const QImage& s) {
            return FindTextCentre(s, whole, "指定品种", &Dark, Captions()).has_value();
        }, 30s);
        const std::optional<QPoint> tab = FindTextCentre(shown, whole, "指定品种", &Dark, Captions());
        if (!tab)
            return std::nullopt;
        m_mouse->Click(tab->x(), tab->y());
        return sheet;
    }
    // The middle of the list row showing the code (plain: a selected row's
    // text stands in the focus frame), or nullopt.
    std::optional<QPoint> RowOf(const QImage& s, const char* code)
    {
        static const std::vector<Glyph> codes = Glyphs(Face("AR PL UMing CN", 12), {"600000", "600519"});
        return FindTextCentre(s, m_list, code, &Dark, codes);
    }
    // Whether the list shows the codes plain, none of the others plain, and
    // a selected row or not.
    std::function<bool(const QImage&)> Shows(std::vector<const char*> plain, std::vector<const char*> absent,
                                             bool selection)
    {
        return [this, plain, absent, selection](const QImage& s) {
            return std::all_of(plain.begin(), plain.end(), [&](const char* c) { return RowOf(s, c).has_value(); }) &&
                   std::none_of(absent.begin(), absent.end(), [&](const char* c) { return RowOf(s, c).has_value(); }) &&
                   (CountIn(s, m_list, &IsNavy) > 300) == selection;
        };
    }
    // The page's or the sheet's button of the caption clicked.
    bool ClickButton(const char* caption)
    {
        const QRect buttons(m_sheet->x, m_sheet->y + m_sheet->height / 2, m_sheet->width, m_sheet->height / 2);
        const QImage s = GrabUntil(*m_program, [&](const QImage& g) {
            return FindTextCentre(g, buttons, caption, &Dark, Captions()).has_value();
        }, 30s);
        const std::optional<QPoint> at = FindTextCentre(s, buttons, caption, &Dark, Captions());
        if (at)
            m_mouse->Click(at->x(), at->y());
        return at.has_value();
    }
    // 确定 (Return would press the button that has the focus); true once
    // the sheet has gone.
    bool Confirm() { return ClickButton("确定") && WaitGone(*m_program, "预警设置"); }

    std::optional<XTestMouse> m_mouse;
    fs::path m_alarmFile;
    std::optional<XSession::Window> m_sheet;
    QRect m_list;
};

// 增加 opens the keyboard wizard, whose stock joins the list; 修改 edits the
// selected stock's break prices; 删除 takes the selected stock off; 确定
// stores the list in "HqAlarm.Dat".
TEST_F(AlarmStockPageTest, AddEditAndDeleteReachTheFileOnOK)
{
    ASSERT_TRUE(ClickButton("增加")) << "no 增加; see " << KeepPicture(m_x->GrabScreen(), "alarm-stocks-buttons.png");
    const std::optional<XSession::Window> wizard = m_x->WaitForWindowTitled(*m_program, "键盘精灵", 30s);
    ASSERT_TRUE(wizard) << "增加 opened no keyboard wizard; see " << KeepPicture(m_x->GrabScreen(), "alarm-stocks-no-wizard.png");
    Type(wizard->id, "600519");
    ASSERT_TRUE(ShowsChosenLine(GrabUntil(*m_program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 30s),
                                *wizard))
        << "the wizard chose no line; see " << KeepPicture(m_x->GrabScreen(), "alarm-stocks-wizard.png");
    m_x->PressKey(wizard->id, XK_Return);
    ASSERT_TRUE(WaitGone(*m_program, "键盘精灵"));
    // The new row stands selected.
    const QImage added = Save(GrabUntil(*m_program, Shows({"600000"}, {}, true), 30s), "alarm-stocks-added.png");
    ASSERT_TRUE(Shows({"600000"}, {}, true)(added)) << "no stock added; see alarm-stocks-added.png";

    // 修改 on 600000 (the other row then shows plain): its up-break becomes 0.01.
    const std::optional<QPoint> first = RowOf(added, "600000");
    ASSERT_TRUE(first);
    m_mouse->Click(first->x(), first->y());
    const QImage other = GrabUntil(*m_program, Shows({"600519"}, {"600000"}, true), 30s);
    ASSERT_TRUE(Shows({"600519"}, {"600000"}, true)(other))
        << "the wizard's stock is not 600519; see " << KeepPicture(other, "alarm-stocks-other.png");
    ASSERT_TRUE(ClickButton("修改"));
    const std::optional<XSession::Window> prices = m_x->WaitForWindowTitled(*m_program, "修改绝对预警条件", 30s);
    ASSERT_TRUE(prices) << "修改 opened no break prices; see " << KeepPicture(m_x->GrabScreen(), "alarm-stocks-no-prices.png");
    m_x->PressKey(prices->id, XK_End);
    for (int i = 0; i < 12; ++i)
        m_x->PressKey(prices->id, XK_BackSpace);
    Type(prices->id, "0.01");
    Save(m_x->GrabScreen(), "alarm-stocks-break-prices.png");
    m_x->PressKey(prices->id, XK_Return);
    ASSERT_TRUE(WaitGone(*m_program, "修改绝对预警条件")) << "the break prices stayed open";

    // 删除 on 600519: it leaves the list, and nothing stands selected.
    const std::optional<QPoint> second = RowOf(GrabUntil(*m_program, Shows({"600519"}, {}, true), 30s), "600519");
    ASSERT_TRUE(second);
    m_mouse->Click(second->x(), second->y());
    ASSERT_TRUE(ClickButton("删除"));
    const QImage deleted = Save(GrabUntil(*m_program, Shows({"600000"}, {"600519"}, false), 30s), "alarm-stocks-deleted.png");
    ASSERT_TRUE(Shows({"600000"}, {"600519"}, false)(deleted)) << "删除 did not take 600519 alone; see alarm-stocks-deleted.png";

    ASSERT_TRUE(Confirm()) << "the sheet stayed open; see " << KeepPicture(m_x->GrabScreen(), "alarm-stocks-stays.png");
    const auto stored = WatchedInFile(m_alarmFile);
    ASSERT_EQ(stored.size(), 1u) << "the file keeps the one stock left";
    EXPECT_EQ(stored[0].first, "600000");
    EXPECT_DOUBLE_EQ(stored[0].second, 0.01) << "the file keeps the price typed";
}

// 清空 asks first; answered 是 it empties the list, and 确定 stores a file
// that watches nothing.
TEST_F(AlarmStockPageTest, ClearAllEmptiesTheFileOnOK)
{
    ASSERT_TRUE(ClickButton("清空"));
    const std::optional<XSession::Window> question = m_x->WaitForWindowTitled(*m_program, "确认", 30s);
    ASSERT_TRUE(question) << "清空 asked nothing; see " << KeepPicture(m_x->GrabScreen(), "alarm-stocks-no-question.png");
    m_x->PressKeyWith(question->id, XK_Alt_L, XK_y);
    m_x->ReleaseModifier(question->id, XK_Alt_L);
    ASSERT_TRUE(WaitGone(*m_program, "确认"));
    const QImage cleared = Save(GrabUntil(*m_program, Shows({}, {"600000"}, false), 30s), "alarm-stocks-cleared.png");
    ASSERT_TRUE(Shows({}, {"600000"}, false)(cleared)) << "清空 left the stock; see alarm-stocks-cleared.png";
    ASSERT_TRUE(Confirm());
    EXPECT_TRUE(WatchedInFile(m_alarmFile).empty()) << "the file still watches a stock";
    EXPECT_EQ(fs::file_size(m_alarmFile), 80u) << "thresholds, an empty list and the flag";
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

// The list window's own controls while the alarm runs: each new alarm
// asks the desktop's player for the alarm sound; a double click on an
// alarm opens its stock in the main window; 清空 asks first and keeps the
// alarms on 否; 设置 opens the alarm settings.
TEST_F(QuoteAlarmTest, TheAlarmListsButtonsOpenTheStockClearAndSetUp)
{
    ASSERT_NO_FATAL_FAILURE(StartWatching(true));
    // 预警开关, the fifth item of 工具: the first quotes pass the up-break.
    ASSERT_TRUE(ChooseTool(*m_program, *m_window, 5));
    ASSERT_TRUE(m_x->WaitForWindowTitled(*m_program, "预警列表", 60s))
        << "no alarm list popped up; see " << KeepPicture(m_x->GrabScreen(), "alarm-controls-no-list.png");
    const std::optional<XSession::Window> list = Settled(*m_program, "预警列表");
    ASSERT_TRUE(list);
    EXPECT_TRUE(SoundPlayedAfter(0)) << "the new alarm asked for no sound";
    const QRect rows(list->x, list->y + 30, list->width, list->height - 75);
    // The newest alarm stands selected (light on navy): its row.
    const auto selectedRow = [&](const QImage& s) -> std::optional<int> {
        for (int y = rows.top(); y < rows.bottom(); ++y)
            if (CountIn(s, QRect(rows.left() + 4, y, rows.width() - 30, 1), &IsNavy) > rows.width() / 2)
                return y + 6;
        return std::nullopt;
    };
    // Any alarm row: selected, or plain once the list lost the focus.
    const auto hasAlarm = [&](const QImage& s) {
        return selectedRow(s).has_value() || RowsWith(s, rows, "冲破上破价预警") >= 1;
    };
    const QImage listed = Save(GrabUntil(*m_program, [&](const QImage& s) { return selectedRow(s).has_value(); }, 30s),
                               "alarm-controls-list.png");
    const std::optional<int> row = selectedRow(listed);
    ASSERT_TRUE(row) << "no alarm row in alarm-controls-list.png";

    // The double click opens 600000 in the main window: the board goes.
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(list->x + 40, *row, 2);
    const auto boardGone = [&](const QImage& s) { return !ShowsBoard(s); };
    const QImage opened = Save(GrabUntil(*m_program, boardGone, 30s), "alarm-controls-stock.png");
    EXPECT_FALSE(ShowsBoard(opened)) << "the double click left the board; see alarm-controls-stock.png";

    // 清空 answered with 否 keeps the alarms; with 是 it empties the list.
    for (const bool yes : {false, true}) {
        const std::optional<QPoint> clear = ListButton(*list, "清空");
        ASSERT_TRUE(clear) << "no 清空 button; see " << KeepPicture(m_x->GrabScreen(), "alarm-controls-no-clear.png");
        mouse.Click(clear->x(), clear->y());
        const std::optional<XSession::Window> question = m_x->WaitForWindowTitled(*m_program, "提示", 30s);
        ASSERT_TRUE(question) << "清空 asked nothing; see " << KeepPicture(m_x->GrabScreen(), "alarm-controls-no-question.png");
        m_x->PressKeyWith(question->id, XK_Alt_L, yes ? XK_y : XK_n);
        m_x->ReleaseModifier(question->id, XK_Alt_L);
        ASSERT_TRUE(WaitGone(*m_program, "提示")) << "the question stayed";
        const auto answered = [&](const QImage& s) { return hasAlarm(s) != yes; };
        const QImage after = Save(GrabUntil(*m_program, answered, 30s),
                                  yes ? "alarm-controls-cleared.png" : "alarm-controls-kept.png");
        EXPECT_TRUE(answered(after)) << (yes ? "是 left the alarms" : "否 cleared the alarms");
    }

    // 设置 opens the alarm settings over the list.
    const std::optional<QPoint> setUp = ListButton(*list, "设置");
    ASSERT_TRUE(setUp) << "no 设置 button";
    mouse.Click(setUp->x(), setUp->y());
    const std::optional<XSession::Window> sheet = m_x->WaitForWindowTitled(*m_program, "预警设置", 30s);
    ASSERT_TRUE(sheet) << "设置 opened no alarm settings; see " << KeepPicture(m_x->GrabScreen(), "alarm-controls-no-sheet.png");
    Save(m_x->GrabScreen(), "alarm-controls-sheet.png");
    m_x->PressKey(sheet->id, XK_Escape);
    ASSERT_TRUE(WaitGone(*m_program, "预警设置")) << "the alarm settings stayed open";
}

// 关闭 hides the list while the alarm runs; after 预警开关 stops it, the
// replayed market's pushes bring neither the list back nor a sound.
TEST_F(QuoteAlarmTest, AStoppedAlarmTakesNoMorePushes)
{
    ASSERT_NO_FATAL_FAILURE(StartWatching(true));
    ASSERT_TRUE(ChooseTool(*m_program, *m_window, 5));
    ASSERT_TRUE(m_x->WaitForWindowTitled(*m_program, "预警列表", 60s))
        << "no alarm list popped up; see " << KeepPicture(m_x->GrabScreen(), "alarm-stop-no-list.png");
    const std::optional<XSession::Window> list = Settled(*m_program, "预警列表");
    ASSERT_TRUE(list);
    ASSERT_TRUE(SoundPlayedAfter(0)) << "the new alarm asked for no sound";
    const std::optional<QPoint> close = ListButton(*list, "关闭");
    ASSERT_TRUE(close) << "no 关闭 button; see " << KeepPicture(m_x->GrabScreen(), "alarm-stop-no-close.png");
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    mouse.Click(close->x(), close->y());
    ASSERT_TRUE(WaitGone(*m_program, "预警列表")) << "关闭 left the list";

    // Stopped: once the board shows the replayed pushes, the list stays
    // hidden and silent.
    ASSERT_TRUE(ChooseTool(*m_program, *m_window, 5));
    const size_t played = m_player.Played().size();
    const QImage before = m_x->GrabScreen();
    const QRect board(0, 100, 1280, 700);
    ASSERT_TRUE(m_server->Command("replay 119"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 119 ", 30s));
    const auto moved = [&](const QImage& s) { return Differing(before, s, board) > 200; };
    const QImage pushed = Save(GrabUntil(*m_program, moved, 30s), "alarm-stopped-board.png");
    ASSERT_TRUE(moved(pushed)) << "the board did not take the pushes; see alarm-stopped-board.png";
    const std::vector<XSession::Window> open = m_x->WindowsOf(m_program->pid());
    EXPECT_TRUE(std::none_of(open.begin(), open.end(), [](const XSession::Window& w) { return w.title == "预警列表"; }))
        << "a stopped alarm showed its list again; see " << KeepPicture(m_x->GrabScreen(), "alarm-stopped-list.png");
    EXPECT_EQ(m_player.Played().size(), played) << "a stopped alarm sounded";
}

// With the list kept from popping up, a new alarm makes the status bar's
// alarm icon blink; 预警列表 then shows the alarms and sounds.
TEST_F(QuoteAlarmTest, WithoutThePopUpANewAlarmBlinksTheStatusBarAndTheListShowsIt)
{
    ASSERT_NO_FATAL_FAILURE(StartWatching(false));
    const QImage first = GrabUntil(*m_program, [](const QImage& s) { return !ClockBox(s).isEmpty(); }, 30s);
    const QRect clock = ClockBox(first);
    ASSERT_FALSE(clock.isEmpty()) << "no clock box; see " << KeepPicture(first, "alarm-blink-no-clock.png");
    // The alarm icon is the second of the three icons in the 60 pixels
    // left of the clock.
    const int left = StatusIconsLeft(first, clock);
    const QRect icon(left - 40, clock.top(), 18, clock.height());
    const QImage steady = m_x->GrabScreen();

    ASSERT_TRUE(ChooseTool(*m_program, *m_window, 5));
    // Blinking: the icon turns into the other picture and back.
    const auto changed = [&](const QImage& s) { return Differing(steady, s, icon) > 20; };
    const QImage lit = Save(GrabUntil(*m_program, changed, 60s), "alarm-blink-lit.png");
    ASSERT_TRUE(changed(lit)) << "the alarm icon did not change; see alarm-blink-lit.png";
    const QImage back = GrabUntil(*m_program, [&](const QImage& s) { return !changed(s); }, 30s);
    EXPECT_FALSE(changed(back)) << "the alarm icon did not turn back; see " << KeepPicture(back, "alarm-blink-stuck.png");
    const std::vector<XSession::Window> open = m_x->WindowsOf(m_program->pid());
    EXPECT_TRUE(std::none_of(open.begin(), open.end(), [](const XSession::Window& w) { return w.title == "预警列表"; }))
        << "the list popped up although the settings keep it back";
    EXPECT_TRUE(m_player.Played().empty()) << "the alarm sounded without the list";

    // 预警列表, the seventh item of 工具.
    ASSERT_TRUE(ChooseTool(*m_program, *m_window, 7));
    ASSERT_TRUE(m_x->WaitForWindowTitled(*m_program, "预警列表", 30s))
        << "预警列表 showed no list; see " << KeepPicture(m_x->GrabScreen(), "alarm-blink-no-list.png");
    const std::optional<XSession::Window> list = Settled(*m_program, "预警列表");
    ASSERT_TRUE(list);
    const QRect rows(list->x, list->y + 30, list->width, list->height - 75);
    const auto listed = [&](const QImage& s) {
        return RowsWith(s, rows, "冲破上破价预警") + CountIn(s, rows, &IsNavy) / 1000 >= 1;
    };
    const QImage shown = Save(GrabUntil(*m_program, listed, 30s), "alarm-blink-list.png");
    EXPECT_TRUE(listed(shown)) << "the list shows no alarm; see alarm-blink-list.png";
    EXPECT_TRUE(SoundPlayedAfter(0)) << "showing the list asked for no sound";
}

}  // namespace
