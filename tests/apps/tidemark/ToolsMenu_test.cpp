// The tools of the 工具 menu in the running program, over the day chart of
// 600000: 股市计算器 opens with its figures worked out; 历史播放器 hides the
// bars after its position, plays them in one by one from its tool bar and
// gives the whole chart back when it closes. Each window is grabbed and
// read.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>

#include "platform/base/TextEncoding.h"
#include "tests/apps/tidemark/DayChartScreenTest.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Last: the X headers define names that Qt's headers use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool Dark(QRgb c) { return Luminance(c) < 90; }

const std::vector<Glyph>& Digits()
{
    static const std::vector<Glyph> digits = Glyphs(Face("AR PL UMing CN", 12),
                                                    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "%", "-", "/"});
    return digits;
}

QRect Area(const XSession::Window& w) { return QRect(w.x, w.y, w.width, w.height); }

// The line of an edit's inside that holds the text: the inside alone, on
// white, as the edit's sunken border is as dark as its text and too close
// to it for a whole glyph cell.
std::string FieldLine(const QImage& s, const QRect& inside, const std::string& text)
{
    QImage padded(inside.width() + 12, inside.height() + 12, QImage::Format_RGB32);
    padded.fill(Qt::white);
    QPainter(&padded).drawImage(6, 6, s.copy(inside));
    return FindLineWith(padded, padded.rect(), text, &Dark, Digits());
}

// The candles of the day chart outside the window: up, down and the cyan
// of the falling ones.
int CandleInk(const QImage& s, const QRect& outside)
{
    int ink = 0;
    for (int y = 110; y < 580; ++y)
        for (int x = 0; x < 950; ++x) {
            if (outside.contains(x, y))
                continue;
            const QRgb c = s.pixel(x, y);
            ink += IsUpOrDown(c) || (qRed(c) < 40 && qGreen(c) > 200 && qBlue(c) > 200);
        }
    return ink;
}

// 工具 (or the menu bar's title n) → the entry with the text; the window
// of the title it opens.
template <class Base>
class ToolMenus : public Base {
protected:
    std::optional<XSession::Window> OpenToolOf(Process& program, const XSession::Window& window, const char* entry,
                                               const char* title, int menuTitle)
    {
        std::optional<XSession::Window> menu;
        std::optional<int> line;
        for (int attempt = 0; attempt < 3 && !line && !program.Ended(); ++attempt) {
            menu = this->OpenMenu(program, window, menuTitle);
            if (!menu)
                continue;
            const QImage shown = this->GrabUntil(
                program, [&](const QImage& s) { return LineOf(s, *menu, entry, true).has_value(); }, 20s);
            line = LineOf(shown, *menu, entry, true);
            if (!line)
                this->KeepPicture(shown, "tools-menu.png");
        }
        if (!line)
            return std::nullopt;
        this->Click(*menu, menu->width / 2, *line - menu->y);
        return this->m_x->WaitForWindowTitled(program, title, 30s);
    }

    // The profit calculator's controls by their dialog units: 1.5 pixels a
    // unit below the caption.
    void ClickProfitControl(const XSession::Window& at, int x, int y) { this->Click(at, 3 + x * 3 / 2, 20 + y * 3 / 2); }
    // An edit of the calculator (44 units wide, 12 high, its middle given)
    // emptied and typed into. The keys go on another connection than the
    // clicks: the field shows them before the next click, so none can
    // overtake them.
    void TypeIntoProfitField(Process& program, const XSession::Window& at, int x, int y, const std::string& text,
                             const std::string& picture)
    {
        ClickProfitControl(at, x, y);
        this->m_x->PressKey(at.id, XK_End);
        for (int i = 0; i < 12; ++i)
            this->m_x->PressKey(at.id, XK_BackSpace);
        this->Type(at.id, text);
        const QRect inside =
            QRect(at.x + 3 + (x - 22) * 3 / 2 + 4, at.y + 20 + (y - 6) * 3 / 2 + 4, 44 * 3 / 2 - 8, 12 * 3 / 2 - 8)
                .adjusted(-2, -1, 2, 3);
        const auto typed = [&](const QImage& s) { return FieldLine(s, inside, text) == text; };
        const QImage shown = this->GrabUntil(program, typed, 30s);
        ASSERT_TRUE(typed(shown)) << text << " did not reach its field; see "
                                  << this->KeepPicture(shown, picture + "-typed-" + text + ".png");
    }
    // The calculator's stock: the keyboard wizard from the stock combo
    // (Shift+Tab from the price).
    void ChooseProfitStock(Process& program, const XSession::Window& at, const std::string& code,
                           const std::string& picture)
    {
        ClickProfitControl(at, 184 + 22, 9 + 6);
        this->m_x->PressKeyWith(at.id, XK_Shift_L, XK_Tab);
        this->m_x->ReleaseModifier(at.id, XK_Shift_L);
        ASSERT_TRUE(this->ChooseInWizard(program, at, code))
            << "no keyboard wizard from the stock combo; see "
            << this->KeepPicture(this->m_x->GrabScreen(), picture + "-no-wizard.png");
        ASSERT_TRUE(this->m_x->WaitForWindow(
            program, [&](const XSession::Window& w) { return w.title.find(code) != std::string::npos; }, 30s))
            << code << " not chosen; see " << this->KeepPicture(this->m_x->GrabScreen(), picture + "-no-stock.png");
    }
};

class ToolsMenuTest : public ToolMenus<DayChartScreenTest> {
protected:
    std::optional<XSession::Window> OpenTool(const char* entry, const char* title, int menuTitle = 3)
    {
        return OpenToolOf(*m_program, *m_window, entry, title, menuTitle);
    }

    // The popup a right click at the point of the main window opens; its
    // entry `downs` steps down chosen with Enter. False when none comes.
    bool ChooseContextEntry(int x, int y, int downs)
    {
        const std::vector<XSession::Window> before = m_x->WindowsOf(m_program->pid());
        m_x->RightClick(m_window->id, x - m_window->x, y - m_window->y);
        const std::optional<XSession::Window> popup = WaitForPopup(*m_program, before, 10s);
        if (!popup)
            return false;
        for (int i = 0; i < downs; ++i)
            m_x->PressKey(popup->id, XK_Down);
        m_x->PressKey(popup->id, XK_Return);
        return true;
    }
};

// A date "2024年5月10日" and the weekday after it, in the same form.
std::string NextWeekday(const std::string& date)
{
    int y = 0, m = 0, d = 0;
    if (std::sscanf(date.c_str(), "%d年%d月%d日", &y, &m, &d) != 3)
        return {};
    using namespace std::chrono;
    sys_days day = sys_days{year{y} / m / d} + days{1};
    while (weekday{day} == Saturday || weekday{day} == Sunday)
        day += days{1};
    const year_month_day next{day};
    return std::to_string(int(next.year())) + "年" + std::to_string(unsigned(next.month())) + "月" +
           std::to_string(unsigned(next.day())) + "日";
}

// The calculator opens with the profile's rate and minimum fee (5.5 and
// 10) and works its figures out at once (no shares pay no fee: 0.000
// invested, a ratio of 0.000), while the stock code stays empty.
TEST_F(ToolsMenuTest, TheStockCalculatorOpensFromTheMenuWithItsFiguresWorkedOut)
{
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> dialog = OpenTool("股市计算器", "股市计算器");
    ASSERT_TRUE(dialog) << "股市计算器 opened no window; see " << KeepPicture(m_x->GrabScreen(), "invest-none.png");
    // The window moves once more, centred on the main window: its place is
    // asked for again with each grab. A field by its dialog units: 1.5
    // pixels a unit in the dialog's 12-pixel face, below the caption.
    XSession::Window at = *dialog;
    const auto field = [&](int x, int y, int w, int h) {
        // Inside the edit's sunken border.
        return QRect(at.x + 3 + x * 3 / 2 + 4, at.y + 20 + y * 3 / 2 + 4, w * 3 / 2 - 8, h * 3 / 2 - 8);
    };
    const auto ink = [](const QImage& s, const QRect& r) { return CountIn(s, r, &Dark); };
    // The focused empty code edit may show its caret, a line of a dozen pixels.
    constexpr int kCaret = 16;
    const auto worked = [&](const QImage& s) {
        if (const auto now = m_x->WaitForWindowTitled(*m_program, "股市计算器", 1s))
            at = *now;
        return ink(s, field(198, 92, 50, 12)) > 30 && ink(s, field(76, 16, 48, 12)) < kCaret;
    };
    const QImage shown = GrabUntil(*m_program, worked, 30s);
    const std::string picture = KeepPicture(shown, "invest-calculator.png");
    EXPECT_GT(ink(shown, field(198, 64, 50, 12)), 30) << "投入资金 shows no figure in " << picture;
    EXPECT_GT(ink(shown, field(198, 92, 50, 12)), 30) << "盈亏比率 shows no figure in " << picture;
    EXPECT_LT(ink(shown, field(76, 16, 48, 12)), kCaret) << "股票代码 starts empty in " << picture;
}

// 更改图标 of the 工具 menu opens the icon dialog, which stays until closed.
TEST_F(ToolsMenuTest, TheChangeIconEntryOpensTheIconDialog)
{
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> dialog = OpenTool("更改图标", "更改图标");
    ASSERT_TRUE(dialog) << "更改图标 opened no window; see " << KeepPicture(m_x->GrabScreen(), "change-icon-none.png");
    const QRect face(dialog->x + 8, dialog->y + 30, dialog->width - 16, dialog->height - 40);
    const auto drawn = [&](const QImage& s) { return CountIn(s, face, &Dark) > 100; };
    const QImage shown = GrabUntil(*m_program, drawn, 30s);
    EXPECT_TRUE(drawn(shown)) << "the icon dialog shows no controls in " << KeepPicture(shown, "change-icon.png");
    KeepPicture(shown, "change-icon.png");
    m_x->RequestClose(dialog->id);
}

// Keys typed into the calculator's fields reach them, although the window
// stands beside the main window and not inside it: 1000 shares bought at
// 10 and sold at 11 at the profile's 5.5 per mille (10 yuan at least) have
// 10055.000 invested and 8.80% earned once 计算 is pressed.
TEST_F(ToolsMenuTest, TheStockCalculatorWorksOutTypedTrades)
{
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> dialog = OpenTool("股市计算器", "股市计算器");
    ASSERT_TRUE(dialog) << "股市计算器 opened no window; see " << KeepPicture(m_x->GrabScreen(), "invest-typed-none.png");
    XSession::Window at = *dialog;
    const auto field = [&](int x, int y, int w, int h) {
        return QRect(at.x + 3 + x * 3 / 2 + 4, at.y + 20 + y * 3 / 2 + 4, w * 3 / 2 - 8, h * 3 / 2 - 8);
    };
    const auto figure = [&](const QImage& s, int x, int y) {
        return FieldLine(s, field(x, y, 50, 12).adjusted(-2, -1, 2, 3), ".");
    };
    // Settled where it stays: the first figures shown.
    const auto settled = [&](const QImage& s) {
        if (const auto now = m_x->WaitForWindowTitled(*m_program, "股市计算器", 1s))
            at = *now;
        return !figure(s, 198, 64).empty();
    };
    GrabUntil(*m_program, settled, 30s);
    // The keys go on another connection than the clicks: each field shows
    // its keys before the next click, so none can overtake them. Tab takes
    // the caret out of the field that is read.
    const auto typeInto = [&](int x, int y, int w, const std::string& text) {
        Click(at, 3 + (x + w / 2) * 3 / 2, 20 + (y + 6) * 3 / 2);
        Type(at.id, text);
        m_x->PressKey(at.id, XK_Tab);
        const auto typed = [&](const QImage& s) {
            return !FieldLine(s, field(x, y, w, 12).adjusted(-2, -1, 2, 3), text).empty();
        };
        const QImage shown = GrabUntil(*m_program, typed, 30s);
        ASSERT_TRUE(typed(shown)) << text << " did not reach its field; see "
                                  << KeepPicture(shown, "invest-typed-" + text + ".png");
    };
    typeInto(198, 16, 50, "1000");
    ASSERT_FALSE(HasFatalFailure());
    typeInto(76, 48, 48, "10");
    ASSERT_FALSE(HasFatalFailure());
    typeInto(198, 48, 50, "11");
    ASSERT_FALSE(HasFatalFailure());
    Click(at, 3 + (6 + 28) * 3 / 2, 20 + (176 + 7) * 3 / 2);  // 计算
    // The fields are set one after another: every figure read has come.
    const auto worked = [&](const QImage& s) {
        return figure(s, 198, 64) == "10055.000" && figure(s, 198, 92) == "8.80%" && figure(s, 76, 78) == "10939.500";
    };
    const QImage shown = GrabUntil(*m_program, worked, 30s);
    const std::string picture = KeepPicture(shown, "invest-typed.png");
    EXPECT_EQ(figure(shown, 198, 64), "10055.000") << "投入资金 in " << picture;
    EXPECT_EQ(figure(shown, 198, 92), "8.80%") << "盈亏比率 in " << picture;
    EXPECT_EQ(figure(shown, 76, 78), "10939.500") << "回收资金 in " << picture;
}

// Escape in the keyboard wizard opened from the calculator's code field (a
// window of the program's own thread, beside the main window) sends the
// wizard away and gives the keys back to the calculator, not to the main
// window: the next digit typed on the keyboard opens the wizard over the
// calculator again.
TEST_F(ToolsMenuTest, EscapeInTheWizardGivesTheKeyboardBackToTheCalculator)
{
    XTestKeyboard keyboard(m_xvfb->name());
    if (!keyboard.ok())
        GTEST_SKIP() << "the X test extension's library is not installed";
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> dialog = OpenTool("股市计算器", "股市计算器");
    ASSERT_TRUE(dialog) << "股市计算器 opened no window; see " << KeepPicture(m_x->GrabScreen(), "invest-escape-none.png");
    // Settled where it stays (centred on the main window): its figures shown.
    XSession::Window at = *dialog;
    const auto settled = [&](const QImage& s) {
        if (const auto now = m_x->WaitForWindowTitled(*m_program, "股市计算器", 1s))
            at = *now;
        const QRect invested(at.x + 3 + 198 * 3 / 2 + 4, at.y + 20 + 64 * 3 / 2 + 4, 50 * 3 / 2 - 8, 12 * 3 / 2 - 8);
        return CountIn(s, invested, &Dark) > 30;
    };
    GrabUntil(*m_program, settled, 30s);
    // The code field (76, 16, 48 by 12 units) takes the caret.
    Click(at, 3 + (76 + 24) * 3 / 2, 20 + (16 + 6) * 3 / 2);
    ASSERT_TRUE(m_x->WaitForFocus(*m_program, at.id, 30s))
        << "the calculator has not the keys; see " << KeepPicture(m_x->GrabScreen(), "invest-escape-unfocused.png");

    for (int round = 0; round < 2; ++round) {
        const std::string name = "invest-escape-" + std::to_string(round);
        keyboard.Press('6');
        const std::optional<XSession::Window> wizard = m_x->WaitForWindowTitled(*m_program, "键盘精灵", 60s);
        ASSERT_TRUE(wizard) << "a digit typed in the code field opened no wizard; see "
                            << KeepPicture(m_x->GrabScreen(), name + "-none.png");
        ASSERT_TRUE(m_x->WaitForFocus(*m_program, wizard->id, 30s))
            << "the wizard has not the keys; see " << KeepPicture(m_x->GrabScreen(), name + "-wizard-unfocused.png");
        keyboard.Press(XK_Escape);
        const auto gone = testing_support::DeadlineAfter(30s);
        while (m_x->WaitForWindowTitled(*m_program, "键盘精灵", 100ms) && std::chrono::steady_clock::now() < gone)
            m_x->GrabScreen();  // a round trip to the X server between looks
        ASSERT_FALSE(m_x->WaitForWindowTitled(*m_program, "键盘精灵", 0ms)) << "Escape left the wizard";
        ASSERT_TRUE(m_x->WaitForFocus(*m_program, at.id, 30s))
            << "Escape gave the keyboard away from the calculator; see " << KeepPicture(m_x->GrabScreen(), name + "-lost.png");
    }
}

// 浮动盈亏计算器 with 600000 chosen in the keyboard wizard: a buy of 1000
// shares at the newest close of the stock's day file, then a sell of 400 a
// yuan above it. The list's row shows the average buy price and the net
// shares, and its 盈亏 is the calculator's own definition of the realised
// profit: sold x (sell - buy) - sold x rate x sell / 1000 - sold x rate x
// buy / 1000, the rate its default ten per mille; with nothing sold that is
// no money, shown "0.00", never "-0.00".
TEST_F(ToolsMenuTest, TheProfitCalculatorsRowShowsTheTradesRealisedProfit)
{
    const std::string bytes = ReadFile(std::filesystem::path(m_root.str()) / "data" / "国内股票-上证证券" / "day" / "600000.day");
    ASSERT_GE(bytes.size(), 40u);
    int32_t close = 0;
    std::memcpy(&close, bytes.data() + bytes.size() - 40 + 16, 4);  // date, open, high, low, close
    const auto money = [](double value) {
        char text[32];
        const double cents = std::round(value * 100.0);
        std::snprintf(text, sizeof text, "%.2f", cents == 0.0 ? 0.0 : cents / 100.0);
        return std::string(text);
    };
    const float buy = static_cast<float>(close / 10 / 100.0);  // the price in cents, as typed
    const float sell = buy + 1.0f;
    const std::string buyText = money(buy), sellText = money(sell);

    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> dialog = OpenTool("浮动盈亏计算器", "浮动盈亏计算器");
    ASSERT_TRUE(dialog) << "浮动盈亏计算器 opened no window; see " << KeepPicture(m_x->GrabScreen(), "profit-none.png");
    const XSession::Window at = *dialog;
    const auto click = [&](int x, int y) { ClickProfitControl(at, x, y); };
    const auto typeInto = [&](int x, int y, const std::string& text) {
        TypeIntoProfitField(*m_program, at, x, y, text, "profit");
    };
    ASSERT_NO_FATAL_FAILURE(ChooseProfitStock(*m_program, at, "600000", "profit"));

    // The list's first row, under its header.
    const QRect row(at.x + 3 + 6 * 3 / 2 + 2, at.y + 20 + 48 * 3 / 2 + 20, 390 * 3 / 2 - 4, 40);
    const auto rowText = [&](const QImage& s, const std::string& holding) {
        return FindLineWith(s, row, holding, &Dark, Digits());
    };
    typeInto(184 + 22, 9 + 6, buyText);
    ASSERT_FALSE(HasFatalFailure());
    typeInto(254 + 22, 9 + 6, "1000");
    ASSERT_FALSE(HasFatalFailure());
    click(6 + 23, 28 + 7);  // 加入
    const std::string bought = buyText + " 1000";
    QImage shown = GrabUntil(*m_program, [&](const QImage& s) { return !rowText(s, bought).empty(); }, 30s);
    std::string line = rowText(shown, bought);
    ASSERT_FALSE(line.empty()) << "no row of the buy; see " << KeepPicture(shown, "profit-buy.png");
    // 盈亏 and 浮动盈亏 (no quote server: no latest price) close the row.
    EXPECT_EQ(line.substr(line.size() - std::min<size_t>(line.size(), 9)), "0.00 0.00")
        << "the row " << line << "; see " << KeepPicture(shown, "profit-buy.png");
    EXPECT_EQ(line.find("-0.00"), std::string::npos) << line;

    click(334 + 12, 10 + 5);  // 卖
    typeInto(184 + 22, 9 + 6, sellText);
    ASSERT_FALSE(HasFatalFailure());
    typeInto(254 + 22, 9 + 6, "400");
    ASSERT_FALSE(HasFatalFailure());
    click(6 + 23, 28 + 7);
    const double sold = 400, rate = 10;
    const std::string realised = money(sold * (sell - buy) - sold * rate * sell * 0.001 - sold * rate * buy * 0.001);
    const std::string after = sellText + " 400";
    shown = GrabUntil(*m_program, [&](const QImage& s) { return !rowText(s, after).empty(); }, 30s);
    line = rowText(shown, after);
    const std::string picture = KeepPicture(shown, "profit-sell.png");
    ASSERT_FALSE(line.empty()) << "no row of the sell; see " << picture;
    EXPECT_NE(line.find(bought + " " + after), std::string::npos) << "the row " << line << "; see " << picture;
    EXPECT_NE(line.find(" " + realised + " 0.00"), std::string::npos)
        << "盈亏 " << realised << " in the row " << line << "; see " << picture;
}

TEST_F(ToolsMenuTest, TheHistoryReplayPlaysTheDayChartInBarByBar)
{
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> dialog = OpenTool("历史播放器", "历史播放器：");
    ASSERT_TRUE(dialog) << "历史播放器 opened no window; see " << KeepPicture(m_x->GrabScreen(), "replay-none.png");
    const QRect box = Area(*dialog);
    // The position "n/end" as the dialog shows it; -1 before it reads.
    const auto position = [&](const QImage& s) {
        const std::string line = FindLineWith(s, box, "/", &Dark, Digits());
        const size_t slash = line.find('/');
        if (slash == std::string::npos || slash == 0)
            return -1;
        size_t start = slash;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(line[start - 1])))
            --start;
        return start == slash ? -1 : std::atoi(line.substr(start, slash - start).c_str());
    };
    const QImage opened = GrabUntil(*m_program, [&](const QImage& s) { return position(s) == 0; }, 30s);
    const std::string openedPicture = KeepPicture(opened, "replay-opened.png");
    ASSERT_EQ(position(opened), 0) << "the position in " << openedPicture;
    const int firstInk = CandleInk(opened, box);

    // 播放: the first button, its navy triangle.
    std::optional<QPoint> play;
    for (int y = box.top(); y < box.top() + 60 && !play; ++y)
        for (int x = box.left(); x < box.left() + 60 && !play; ++x)
            if (opened.pixel(x, y) == qRgb(0, 0, 128))
                play = QPoint(x + 2, y + 2);
    ASSERT_TRUE(play) << "no 播放 button in " << openedPicture;
    Click(*dialog, play->x() - dialog->x, play->y() - dialog->y);
    // At 120 bars a minute, a bar every half second.
    const QImage played = GrabUntil(*m_program, [&](const QImage& s) { return position(s) >= 6; }, 60s);
    const std::string playedPicture = KeepPicture(played, "replay-played.png");
    ASSERT_GE(position(played), 6) << "the replay did not play; see " << playedPicture;
    EXPECT_GT(CandleInk(played, box), firstInk) << "the bars played in show; see " << openedPicture << " and "
                                               << playedPicture;

    m_x->PressKey(dialog->id, XK_Escape);
    const QImage back = GrabUntil(*m_program, [&](const QImage& s) { return ShowsDayChart(s) && CandleInk(s, QRect()) > 0; }, 30s);
    EXPECT_TRUE(ShowsDayChart(back)) << "the whole chart after closing; see " << KeepPicture(back, "replay-closed.png");
}

// 未来预测 over the day chart: the dialog shows the chart's last bar by its
// date; 下一天 makes a bar for the next weekday, which the chart draws at
// once beside the others.
TEST_F(ToolsMenuTest, TheBarForecastAddsTheNextDaysBarToTheChart)
{
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> dialog = OpenTool("未来预测", "未来预测：");
    ASSERT_TRUE(dialog) << "未来预测 opened no window; see " << KeepPicture(m_x->GrabScreen(), "forecast-none.png");
    static const std::vector<Glyph> glyphs = Glyphs(
        Face("AR PL UMing CN", 12), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "年", "月", "日"});
    XSession::Window at = *dialog;
    const auto dateOf = [&](const QImage& s) {
        if (const auto now = m_x->WaitForWindowTitled(*m_program, "未来预测：", 1s))
            at = *now;
        // The date line under the stock's box.
        return FindLineWith(s, QRect(at.x, at.y + 20 + 24 * 3 / 2 - 6, at.width, 28), "年", &Dark, glyphs);
    };
    const QImage opened = GrabUntil(*m_program, [&](const QImage& s) { return !dateOf(s).empty(); }, 30s);
    const std::string first = dateOf(opened);
    ASSERT_FALSE(first.empty()) << "no date of the last bar in " << KeepPicture(opened, "forecast-opened.png");

    // 下一天: the second button of the row under the fields.
    Click(at, 3 + (64 + 25) * 3 / 2, 20 + (142 + 7) * 3 / 2);
    // The chart outside the dialog draws the new bar, maybe after the date.
    const auto changed = [&](const QImage& s) {
        int count = 0;
        for (int y = 110; y < 580; ++y)
            for (int x = 0; x < 950; ++x)
                count += !Area(at).contains(x, y) && opened.pixel(x, y) != s.pixel(x, y);
        return count;
    };
    const QImage next = GrabUntil(
        *m_program, [&](const QImage& s) { return dateOf(s) == NextWeekday(first) && changed(s) > 100; }, 30s);
    const std::string picture = KeepPicture(next, "forecast-next-day.png");
    EXPECT_EQ(dateOf(next), NextWeekday(first)) << "the bar after " << first << " in " << picture;
    EXPECT_GT(changed(next), 100) << "the chart did not change; see " << KeepPicture(opened, "forecast-opened.png")
                                  << " and " << picture;
}

// 港股期权: the options window stands with its table's columns around the
// exercise price (no source fills it), and its mode button switches
// between index and stock options.
TEST_F(ToolsMenuTest, TheHongKongOptionsWindowShowsItsColumnsAndSwitchesItsMode)
{
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> window = OpenTool("港股期权", "港股期权");
    ASSERT_TRUE(window) << "港股期权 opened no window; see " << KeepPicture(m_x->GrabScreen(), "options-none.png");
    static const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {"行使价", "指数期权", "股票期权"});
    // The mode button at the top left; the table's header under the two
    // rows of the buy and sell labels.
    const QRect button(window->x, window->y + 20, 100, 30);
    const QRect header(window->x, window->y + 20 + 38 * 3 / 2 - 4, window->width, 28);
    const auto shows = [&](const QImage& s, const char* text) {
        return !FindLineWith(s, std::string(text) == "行使价" ? header : button, text, &Dark, glyphs).empty();
    };
    const QImage opened = GrabUntil(*m_program, [&](const QImage& s) { return shows(s, "行使价") && shows(s, "指数期权"); }, 30s);
    const std::string openedPicture = KeepPicture(opened, "options-opened.png");
    ASSERT_TRUE(shows(opened, "行使价")) << "no exercise price column in " << openedPicture;
    ASSERT_TRUE(shows(opened, "指数期权")) << "no mode button in " << openedPicture;

    Click(*window, 3 + (4 + 22) * 3 / 2, 20 + (4 + 6) * 3 / 2);
    const QImage switched = GrabUntil(*m_program, [&](const QImage& s) { return shows(s, "股票期权"); }, 30s);
    EXPECT_TRUE(shows(switched, "股票期权")) << "the mode did not switch; see "
                                             << KeepPicture(switched, "options-switched.png");
}

// 备忘录... of the company text (F10): the whole text selected with 全选
// becomes a new memo of 600000 in the memo browser, which 保存 writes.
TEST_F(ToolsMenuTest, TheCompanyTextsMemoCommandMakesAMemoOfTheSelection)
{
    m_x->PressKey(m_window->id, XK_F10);
    const auto isYellow = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; };
    const QRect text(10, 110, 640, 120);
    const QImage info = GrabUntil(*m_program, [&](const QImage& s) { return CountIn(s, text, isYellow) > 200; }, 30s);
    ASSERT_GT(CountIn(info, text, isYellow), 200) << "no company text; see " << KeepPicture(info, "memo-no-text.png");

    // 返回, 查找, 复制, 全选, 翻屏 and 备忘录... under the right button.
    ASSERT_TRUE(ChooseContextEntry(200, 170, 4)) << "no context menu for 全选";
    const auto selected = [&](const QImage& s) { return CountIn(s, text, isYellow) < CountIn(info, text, isYellow) / 2; };
    GrabUntil(*m_program, selected, 30s);
    ASSERT_TRUE(ChooseContextEntry(200, 170, 6)) << "no context menu for 备忘录...";
    const std::optional<XSession::Window> browser = m_x->WaitForWindowTitled(*m_program, "备忘录 [ 600000 浦发银行 ] ", 30s);
    ASSERT_TRUE(browser) << "备忘录... opened no memo browser; see " << KeepPicture(m_x->GrabScreen(), "memo-none.png");
    const QRect title(browser->x + 3 + 28 * 3 / 2 + 4, browser->y + 20 + 24 * 3 / 2 + 4, 156 * 3 / 2 - 8, 10);
    const QImage shown = GrabUntil(*m_program, [&](const QImage& s) { return CountIn(s, title, &Dark) > 20; }, 30s);
    const std::string picture = KeepPicture(shown, "memo-browser.png");
    ASSERT_GT(CountIn(shown, title, &Dark), 20) << "the new memo has no title in " << picture;

    Click(*browser, 3 + (6 + 23) * 3 / 2, 20 + (134 + 7) * 3 / 2);  // 保存
    const auto memoBody = [&] {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(m_root.path(), error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->path().extension() == ".cnt" && it->is_regular_file(error) && it->file_size(error) > 20)
                return true;
        return false;
    };
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (!memoBody() && std::chrono::steady_clock::now() < deadline)
        m_x->GrabScreen();
    EXPECT_TRUE(memoBody()) << "保存 wrote no memo body; see " << KeepPicture(m_x->GrabScreen(), "memo-saved.png");
}

// The last price the loopback server quotes for the code, as its board
// shows it (at the stock's display decimals), and its value.
struct ShownPrice {
    std::string text;
    float value = 0;
};
std::optional<ShownPrice> QuotedPrice(QuoteServerProcess& server, const std::string& code)
{
    if (!server.Command("quote " + code) || !server.WaitLine("QUOTE " + code + " ", 30s))
        return std::nullopt;
    long last = 0, unit = 0, decimals = 0;
    if (std::sscanf(server.line().c_str() + 7 + code.size(), "%ld %ld %ld", &last, &unit, &decimals) != 3 || unit <= 0 ||
        last <= 0)
        return std::nullopt;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(decimals), static_cast<double>(last) / unit);
    return ShownPrice{text, static_cast<float>(std::strtod(text, nullptr))};
}

std::string Fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The program on a root served by the loopback server, at its board: the
// root made with the options, the server's login answer naming the market
// classes of the mask (0x01 securities, 0x02 Hong Kong, 0x08 futures; 0x4000
// the quote items' reference price).
class ServedToolsTest : public ToolMenus<ProgramScreenTest> {
protected:
    void StartServed(const std::vector<std::string>& rootOptions, const std::string& mask)
    {
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60, rootOptions));
        m_server.emplace(m_root.str(), std::vector<std::string>{"--speed", "0", "--mask", mask});
        ASSERT_GT(m_server->port(), 0) << "the loopback server did not start";
        ASSERT_TRUE(WriteSite(m_root.str(), m_server->port()));
        m_window = Start(m_program, m_root.str(), &ShowsBoard);
        ASSERT_TRUE(m_window) << "no board at the start";
        ASSERT_TRUE(m_server->WaitLine("MARKET-INIT", 60s)) << "the program did not ask for the market tables";
    }
    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            m_program->Wait(std::chrono::seconds(30));
        }
        ToolMenus::TearDown();
    }

    testing_support::TempDir m_root;
    std::optional<QuoteServerProcess> m_server;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

// The tools of the Hong Kong board and those that talk to the server: a
// root with the board, whose class the server serves.
class HongKongToolsTest : public ServedToolsTest {
protected:
    void SetUp() override
    {
        ServedToolsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        StartServed({"--hong-kong"}, "4003");
    }
};

// HA股价差比较 on the demo's companies: a row for 中国平安 with its H share
// 02318, whose prices the one quote request brings (as prices, not marked
// by their direction), and the difference of the two and its ratio to the
// A price, all as the loopback server quotes the two shares. The window reads its pairs when it
// opens, from the markets the program has built by then: the Hong Kong
// board may come after the board on the screen, so the window is opened
// again until it lists the pair.
TEST_F(HongKongToolsTest, TheAHComparisonListsThePairsWithTheirPricesAndDifference)
{
    SetGlyphDisplay(m_xvfb->name());
    std::optional<XSession::Window> window;
    const auto column = [&](int k) { return QRect(window->x + 3 + 72 * k, window->y + 20, 72, window->height - 24); };
    const auto rowOf = [&](const QImage& s) {
        const QRect h = column(1);
        for (int y = h.top(); y + kGlyphCellHeight <= h.bottom(); ++y)
            if (ReadLine(s, QRect(h.left(), y, h.width(), kGlyphCellHeight), &Dark, Digits()).find("02318") !=
                std::string::npos)
                return y;
        return -1;
    };
    QImage listed;
    const auto deadline = testing_support::DeadlineAfter(90s);
    while (std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
        window = OpenToolOf(*m_program, *m_window, "HA股价差比较", "HA股价差比较", 3);
        ASSERT_TRUE(window) << "HA股价差比较 opened no window; see " << KeepPicture(m_x->GrabScreen(), "ah-none.png");
        listed = GrabUntil(*m_program, [&](const QImage& s) { return rowOf(s) >= 0; }, 10s);
        if (rowOf(listed) >= 0)
            break;
        m_x->PressKey(window->id, XK_Escape);
        const auto gone = testing_support::DeadlineAfter(10s);
        while (std::chrono::steady_clock::now() < gone && m_x->WaitForWindowTitled(*m_program, "HA股价差比较", 100ms))
            m_x->GrabScreen();
    }
    ASSERT_GE(rowOf(listed), 0) << "no row of 02318 in " << KeepPicture(listed, "ah-listed.png");

    // The row as the demo quotes the two shares: each price as the share's
    // board shows it, the difference and its ratio worked out from them.
    const std::optional<ShownPrice> a = QuotedPrice(*m_server, "601318");
    const std::optional<ShownPrice> h = QuotedPrice(*m_server, "02318");
    ASSERT_TRUE(a && h) << "the loopback server quotes no price of the pair";
    const double difference = static_cast<double>(h->value) - a->value;
    const std::vector<std::string> expected{h->text, a->text, Fixed(difference), Fixed(difference / a->value * 100)};
    const auto row = [&](const QImage& s) {
        std::vector<std::string> cells;
        const int y = rowOf(s);
        for (int k = 3; k <= 6 && y >= 0; ++k) {
            const QRect c = column(k);
            std::string text = ReadLine(s, QRect(c.left(), y, c.width(), kGlyphCellHeight), &Dark, Digits());
            std::erase(text, ' ');
            cells.push_back(text);
        }
        return cells;
    };
    const QImage priced = GrabUntil(*m_program, [&](const QImage& s) { return row(s) == expected; }, 30s);
    const std::string picture = KeepPicture(priced, "ah-priced.png");
    const std::vector<std::string> shown = row(priced);
    ASSERT_EQ(shown.size(), expected.size()) << "the row went from " << picture;
    const char* const names[] = {"H股(港元)", "A股(元)", "差價", "差價(%)"};
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(shown[k], expected[k]) << names[k] << " of 601318/02318 in " << picture;
}


// The securities boards served by the loopback server, standing still
// until a test replays its day.
class SecuritiesToolsTest : public ServedToolsTest {
protected:
    void SetUp() override
    {
        ServedToolsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        StartServed({}, "4001");
    }
};

// 浮动盈亏计算器 against the server's moving day: a buy of 1000 shares of
// 600000 at its previous close, recorded while the server stands at minute
// 60, then 计算>> once the server has pushed its market on to minute 150.
// Each time the row's 浮动盈亏 and the totals' floating part are the
// calculator's definition at the quote the server answers then: (latest -
// average buy) x (bought - sold), the latest price the close of that
// minute's bar among the day's one-minute bars of the root (the file's
// last 240).
TEST_F(SecuritiesToolsTest, TheProfitCalculatorsFloatingProfitFollowsTheServersMovingPrice)
{
    const std::filesystem::path market = std::filesystem::path(m_root.str()) / "data" / "国内股票-上证证券";
    const std::string day = ReadFile(market / "day" / "600000.day");
    const std::string minutes = ReadFile(market / "min1" / "600000.nmn");
    constexpr size_t kBar = 40;  // date, open, high, low, close, volume, amount, ...
    ASSERT_GE(day.size(), 2 * kBar);
    ASSERT_GE(minutes.size(), 240 * kBar);
    const auto closeAt = [](const std::string& bytes, size_t at) {
        int32_t close = 0;
        std::memcpy(&close, bytes.data() + at + 16, 4);
        return close;
    };
    const int32_t previous = closeAt(day, day.size() - 2 * kBar);
    const auto minuteClose = [&](size_t minute) { return closeAt(minutes, minutes.size() - (240 - minute) * kBar); };
    const auto money = [](double value) {
        char text[32];
        const double cents = std::round(value * 100.0);
        std::snprintf(text, sizeof text, "%.2f", cents == 0.0 ? 0.0 : cents / 100.0);
        return std::string(text);
    };
    const float buy = static_cast<float>(previous / 10 / 100.0);  // in cents, as typed
    const std::string buyText = money(buy);
    // As the calculator stores it: a float of the double product.
    const auto floating = [&](int32_t latest) {
        return money(static_cast<float>((latest / 1000.0 - static_cast<double>(buy)) * 1000.0));
    };

    ASSERT_TRUE(m_server->Command("replay 60"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 60 ", 30s));
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> dialog = OpenToolOf(*m_program, *m_window, "浮动盈亏计算器", "浮动盈亏计算器", 3);
    ASSERT_TRUE(dialog) << "浮动盈亏计算器 opened no window; see " << KeepPicture(m_x->GrabScreen(), "float-none.png");
    const XSession::Window at = *dialog;
    const auto click = [&](int x, int y) { ClickProfitControl(at, x, y); };
    const auto typeInto = [&](int x, int y, const std::string& text) {
        TypeIntoProfitField(*m_program, at, x, y, text, "float");
    };
    ASSERT_NO_FATAL_FAILURE(ChooseProfitStock(*m_program, at, "600000", "float"));

    // The list's first row under its header, and the totals' line.
    const QRect row(at.x + 3 + 6 * 3 / 2 + 2, at.y + 20 + 48 * 3 / 2 + 20, 390 * 3 / 2 - 4, 40);
    const QRect totals(at.x + 3 + 64 * 3 / 2, at.y + 20 + 194 * 3 / 2, 150 * 3 / 2, 40);
    const auto rowEndsWith = [&](const QImage& s, const std::string& tail) {
        std::string line = FindLineWith(s, row, buyText + " 1000", &Dark, Digits());
        return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    };
    const auto totalsRead = [&](const QImage& s, const std::string& text) {
        return !FindLineWith(s, totals, text, &Dark, Digits()).empty();
    };
    typeInto(184 + 22, 9 + 6, buyText);
    ASSERT_FALSE(HasFatalFailure());
    typeInto(254 + 22, 9 + 6, "1000");
    ASSERT_FALSE(HasFatalFailure());
    click(6 + 23, 28 + 7);  // 加入
    const std::string early = floating(minuteClose(60));
    QImage shown = GrabUntil(*m_program, [&](const QImage& s) { return rowEndsWith(s, " 0.00 " + early); }, 30s);
    EXPECT_TRUE(rowEndsWith(shown, " 0.00 " + early))
        << "浮动盈亏 at minute 60 is not " << early << ": \"" << FindLineWith(shown, row, buyText, &Dark, Digits())
        << "\"; see " << KeepPicture(shown, "float-minute-60.png");

    // The server's day moves on with its pushes; 计算>> asks its quote again.
    ASSERT_TRUE(m_server->Command("replay 150"));
    ASSERT_TRUE(m_server->WaitLine("REPLAY 150 ", 30s));
    const std::string later = floating(minuteClose(150));
    ASSERT_NE(later, early) << "the demo's price did not move from minute 60 to 150";
    click(106 + 23, 28 + 7);  // 计算>>
    const auto moved = [&](const QImage& s) { return rowEndsWith(s, " 0.00 " + later) && totalsRead(s, "0.00/" + later); };
    shown = GrabUntil(*m_program, moved, 30s);
    const std::string picture = KeepPicture(shown, "float-minute-150.png");
    EXPECT_TRUE(rowEndsWith(shown, " 0.00 " + later))
        << "浮动盈亏 at minute 150 is not " << later << ": \"" << FindLineWith(shown, row, buyText, &Dark, Digits())
        << "\"; see " << picture;
    EXPECT_TRUE(totalsRead(shown, "0.00/" + later)) << "盈亏/浮动盈亏 is not 0.00/" << later << "; see " << picture;
}


// From the first to the last column of the area with dark ink; 0 without.
int InkWidth(const QImage& s, const QRect& area)
{
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        if (CountIn(s, QRect(x, area.top(), 1, area.height()), &Dark) > 0) {
            first = first < 0 ? x : first;
            last = x;
        }
    return first < 0 ? 0 : last - first + 1;
}

// Whether the area is mostly white: a painted field or list, not what
// stood there before.
bool OnWhite(const QImage& s, const QRect& area)
{
    return CountIn(s, area, [](QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; }) >
           area.width() * area.height() / 2;
}

// Bytes of a hexadecimal text, as the loopback server tells a packet.
std::vector<uint8_t> HexBytes(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

template <typename T>
T FieldOf(const std::vector<uint8_t>& bytes, size_t at)
{
    T value{};
    if (at + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

// 帮助 → 发送反馈意见: the text typed and 提交 go to the server as one
// feedback packet (0x0C14): the program's line, the ticked type (我要建议),
// the time of sending and the text, closed by four line ends and a NUL,
// padded with zeros to whole units of 8 bytes.
TEST_F(HongKongToolsTest, FeedbackReachesTheServerAsOnePacketOfTheTypedText)
{
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> dialog = OpenToolOf(*m_program, *m_window, "发送反馈意见", "用户反馈", 6);
    ASSERT_TRUE(dialog) << "发送反馈意见 opened no window; see " << KeepPicture(m_x->GrabScreen(), "feedback-none.png");
    XSession::Window at = *dialog;
    // The text box's first line, by its dialog units (1.5 pixels a unit
    // below the caption).
    const auto firstLine = [&] { return QRect(at.x + 3 + 8 * 3 / 2 + 2, at.y + 20 + 48 * 3 / 2 + 2, 240 * 3 / 2, 24); };
    const std::string typed = "31415.926";
    const auto follow = [&] {
        if (const auto now = m_x->WaitForWindowTitled(*m_program, "用户反馈", 1s))
            at = *now;
    };
    // Every key in: the text's ink as wide as its nine half-width
    // characters (6 pixels each).
    const auto shows = [&](const QImage& s) {
        follow();
        return InkWidth(s, firstLine()) > 8 * 6;
    };
    follow();
    Click(at, 3 + (8 + 122) * 3 / 2, 20 + (48 + 20) * 3 / 2);
    Type(at.id, typed);
    // Tab takes the caret out of the text, whose ink is measured.
    m_x->PressKey(at.id, XK_Tab);
    const QImage written = GrabUntil(*m_program, shows, 30s);
    ASSERT_TRUE(shows(written)) << "the text did not reach its box; see " << KeepPicture(written, "feedback-typed.png");
    KeepPicture(written, "feedback-typed.png");
    Click(at, 3 + (136 + 28) * 3 / 2, 20 + (174 + 7) * 3 / 2);  // 提交(&S)
    ASSERT_TRUE(m_server->WaitLine("FEEDBACK ", 30s))
        << "the server got no feedback; see " << KeepPicture(m_x->GrabScreen(), "feedback-sent.png");
    const std::vector<uint8_t> packet = HexBytes(m_server->line().substr(9));

    ASSERT_GE(packet.size(), 20u);
    EXPECT_EQ(FieldOf<uint16_t>(packet, 0), 0x0C14);
    const int32_t length = FieldOf<int32_t>(packet, 4);
    const int16_t units = FieldOf<int16_t>(packet, 16);
    ASSERT_GT(length, 0);
    EXPECT_EQ(units, (length - 1) / 8 + 1);
    ASSERT_EQ(packet.size(), 20u + 8u * static_cast<size_t>(units));
    for (size_t i : {2, 3, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19})
        EXPECT_EQ(packet[i], 0) << "byte " << i;
    for (size_t i = 20 + static_cast<size_t>(length); i < packet.size(); ++i)
        EXPECT_EQ(packet[i], 0) << "padding byte " << i;

    const std::string text(packet.begin() + 20, packet.begin() + 20 + length);
    const size_t headerEnd = text.find("\r\n");
    ASSERT_NE(headerEnd, std::string::npos) << "no line end after the program's line";
    const std::string typeLine = Utf8ToGbk("我要建议") + "\r\n";
    const std::string rest = text.substr(headerEnd + 2);
    ASSERT_EQ(rest.substr(0, typeLine.size()), typeLine) << "the ticked type";
    const std::string stamp = rest.substr(typeLine.size(), 19);
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}/\d{2}/\d{2}-\d{2}:\d{2}:\d{2})"))) << stamp;
    EXPECT_EQ(rest.substr(typeLine.size() + stamp.size()), "\r\n" + typed + "\r\n\r\n\r\n\r\n" + std::string(1, '\0'));
}

// 工具 → 港股经纪追踪...: a seat typed (1000 of 中银国际) asks the server
// for its queues (0x0805), and the stocks of the answer fill the buy and
// sell lists; "All" asks for every seat of the broker in one request and
// shows the stocks of every seat. The loopback server queues a stock
// of the board by the seat's number: seat 1000 sells 02318 and buys 01398,
// seat 1001 buys 02318.
TEST_F(HongKongToolsTest, TheBrokerSeatListShowsTheQueuesOfASeatAndOfAllItsBrokersSeats)
{
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> dialog = OpenToolOf(*m_program, *m_window, "港股经纪追踪", "经纪信息", 3);
    ASSERT_TRUE(dialog) << "港股经纪追踪 opened no window; see " << KeepPicture(m_x->GrabScreen(), "broker-none.png");
    XSession::Window at = *dialog;
    const auto follow = [&] {
        if (const auto now = m_x->WaitForWindowTitled(*m_program, "经纪信息", 1s))
            at = *now;
    };
    // The code column of the buy (0) or sell (1) list, as the window lays
    // them out right of the seat list.
    const auto codes = [&](int side) {
        const int clientRight = at.width - 6;
        const int x0 = (6 + 60) * 3 / 2 + 15;
        const int w = (clientRight - x0 - 28) / 2;
        return QRect(at.x + 3 + x0 + side * (w + 15), at.y + 20 + 36 * 3 / 2 + 18, 60, 176 * 3 / 2 - 20);
    };
    const auto listed = [&](const QImage& s, int side, const char* code) {
        return !FindLineWith(s, codes(side), code, &Dark, Digits()).empty();
    };
    const auto seatField = [&] { return QRect(at.x + 3 + 44 * 3 / 2 + 3, at.y + 20 + 6 * 3 / 2 + 3, 40 * 3 / 2 - 6, 12 * 3 / 2 - 6); };
    follow();
    Click(at, 3 + (44 + 20) * 3 / 2, 20 + (6 + 6) * 3 / 2);
    Type(at.id, "1000");
    m_x->PressKey(at.id, XK_Tab);
    // All four keys in: ink wider than three characters (6 pixels each).
    const auto seatTyped = [&](const QImage& s) {
        follow();
        return InkWidth(s, seatField()) > 3 * 6;
    };
    const QImage typed = GrabUntil(*m_program, seatTyped, 30s);
    ASSERT_TRUE(seatTyped(typed)) << "the seat did not reach its box; see " << KeepPicture(typed, "broker-typed.png");
    m_x->PressKey(at.id, XK_Return);
    ASSERT_TRUE(m_server->WaitLine("BROKERS ", 30s)) << "no request for the seat; see "
                                                     << KeepPicture(m_x->GrabScreen(), "broker-asked.png");
    EXPECT_EQ(m_server->line(), "BROKERS 1000");
    const auto seatShown = [&](const QImage& s) { return listed(s, 1, "02318") && listed(s, 0, "01398"); };
    const QImage seat = GrabUntil(*m_program, [&](const QImage& s) { follow(); return seatShown(s); }, 30s);
    const std::string seatPicture = KeepPicture(seat, "broker-seat.png");
    ASSERT_TRUE(seatShown(seat)) << "seat 1000's queues in " << seatPicture;
    EXPECT_FALSE(listed(seat, 0, "02318")) << "02318 is not in seat 1000's buy queue; see " << seatPicture;

    // "All", the seat list's first entry.
    Click(at, 3 + (6 + 30) * 3 / 2, 20 + 36 * 3 / 2 + 8);
    ASSERT_TRUE(m_server->WaitLine("BROKERS ", 30s)) << "no request for all seats; see "
                                                     << KeepPicture(m_x->GrabScreen(), "broker-all-asked.png");
    EXPECT_EQ(m_server->line(), "BROKERS 1000 1001 1002 1003 2001 2002");
    const QImage all = GrabUntil(*m_program, [&](const QImage& s) { follow(); return listed(s, 0, "02318"); }, 30s);
    const std::string allPicture = KeepPicture(all, "broker-all.png");
    EXPECT_TRUE(listed(all, 0, "02318")) << "seat 1001's buy of 02318 in " << allPicture;
}


// 分析 → 套利分析 over the day chart of 600000 on a root with the futures
// market (served on the quote channel, as the picker lists only the markets
// the connection brought): the setup takes the chart's stock as instrument
// 1 and the contract picked in the futures-only picker as instrument 2;
// 确定 opens the arbitrage page on 600000 with the arbitrage formula's line.
class ArbitrageTest : public ServedToolsTest {
protected:
    void SetUp() override
    {
        ServedToolsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        StartServed({"--futures"}, "4009");
        if (HasFatalFailure())
            return;
        const std::optional<QImage> chart = OpenDayChart(*m_program, *m_window, "600000");
        ASSERT_TRUE(chart && ShowsDayChart(*chart)) << "no day chart of 600000";
    }
};

// The numbers of a figure's title after each colon ("浦发银行:7.09").
std::vector<double> TitleValues(const std::string& title)
{
    std::vector<double> values;
    static const std::regex number(R"(:(-?[0-9]+\.[0-9]+))");
    for (auto it = std::sregex_iterator(title.begin(), title.end(), number); it != std::sregex_iterator(); ++it)
        values.push_back(std::stod((*it)[1].str()));
    return values;
}

TEST_F(ArbitrageTest, TheSecondInstrumentPickedAmongTheFuturesOpensTheArbitragePage)
{
    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> dialog = OpenToolOf(*m_program, *m_window, "套利分析", "套利分析", 1);
    ASSERT_TRUE(dialog) << "套利分析 opened no window; see " << KeepPicture(m_x->GrabScreen(), "arbitrage-none.png");
    XSession::Window at = *dialog;
    const auto follow = [&] {
        if (const auto now = m_x->WaitForWindowTitled(*m_program, "套利分析", 1s))
            at = *now;
    };
    // Inside the read-only edit of instrument 1 or 2, by its dialog units.
    const auto instrument = [&](int k) {
        return QRect(at.x + 3 + 38 * 3 / 2 + 3, at.y + 20 + (k == 1 ? 8 : 26) * 3 / 2 + 3, 140 * 3 / 2 - 6, 12 * 3 / 2 - 6);
    };
    // A painted edit (read-only: its face light grey; its right end bare,
    // as the text, selected or not, stays left of it) and the width of its
    // text, dark or selected.
    const auto light = [](QRgb c) { return qRed(c) > 180 && qGreen(c) > 180 && qBlue(c) > 170; };
    const auto painted = [&](const QImage& s, int k) {
        const QRect r = instrument(k);
        const QRect end(r.right() - 40, r.top(), 40, r.height());
        return CountIn(s, end, light) == end.width() * end.height();
    };
    const auto textWidth = [&](const QImage& s, int k) {
        int first = -1, last = -1;
        const QRect r = instrument(k);
        for (int x = r.left(); x <= r.right(); ++x)
            if (CountIn(s, QRect(x, r.top(), 1, r.height()), [&](QRgb c) { return !light(c); }) > 0) {
                first = first < 0 ? x : first;
                last = x;
            }
        return first < 0 ? 0 : last - first + 1;
    };
    const auto named = [&](const QImage& s, int k) { return painted(s, k) && textWidth(s, k) > 60; };
    const auto empty = [&](const QImage& s, int k) { return painted(s, k) && textWidth(s, k) == 0; };
    const QImage opened = GrabUntil(*m_program, [&](const QImage& s) { follow(); return named(s, 1); }, 30s);
    const std::string openedPicture = KeepPicture(opened, "arbitrage-opened.png");
    ASSERT_TRUE(named(opened, 1)) << "instrument 1 is not the chart's stock in " << openedPicture;
    EXPECT_TRUE(empty(opened, 2)) << "instrument 2 is picked before the user picks it in " << openedPicture;

    // 选择品种 of instrument 2: the picker of the futures, its category
    // 股指期货 and its contract IF2406, which Enter picks. The picker lists
    // the markets the program has when it opens, and the futures market
    // may come after the chart: a picker that opened empty is closed and
    // opened again until it lists the category.
    std::optional<XSession::Window> picker;
    // A list's first row (icon and name, inside the list's frame) and the
    // white of the list below it, which shows the list is drawn at all.
    const auto listed = [&](const QImage& s, int left, int width) {
        return OnWhite(s, QRect(picker->x + left, picker->y + 70, width, 60)) &&
               CountIn(s, QRect(picker->x + left, picker->y + 47, width, 12), &Dark) > 20;
    };
    const auto categoryListed = [&](const QImage& s) { return listed(s, 12, 130); };
    const auto contractListed = [&](const QImage& s) { return listed(s, 170, 200); };
    // 确定 is enabled only when a list holds something; drawn on the
    // button's face, its text is dark then and grey in an empty picker.
    const auto okText = [&] { return QRect(picker->x + 300, picker->y + 302, 33, 11); };
    const auto okDrawn = [&](const QImage& s) {
        const auto face = [](QRgb c) {
            return std::abs(qRed(c) - 212) < 8 && std::abs(qGreen(c) - 208) < 8 && std::abs(qBlue(c) - 200) < 8;
        };
        return CountIn(s, okText(), face) > okText().width() * okText().height() / 2;
    };
    const auto okEnabled = [&](const QImage& s) { return okDrawn(s) && CountIn(s, okText(), &Dark) > 20; };
    const auto okGreyed = [&](const QImage& s) {
        const auto grey = [](QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 110 && qRed(c) < 150; };
        return okDrawn(s) && CountIn(s, okText(), grey) > 20;
    };
    const auto pickerGone = [&] {
        const auto deadline = testing_support::DeadlineAfter(30s);
        for (;;) {
            const std::vector<XSession::Window> open = m_x->WindowsOf(m_program->pid());
            if (std::none_of(open.begin(), open.end(), [&](const XSession::Window& w) { return w.id == picker->id; }))
                return true;
            if (std::chrono::steady_clock::now() > deadline || m_program->Ended())
                return false;
            m_x->GrabScreen();
        }
    };
    QImage pickerShown;
    bool filled = false;
    for (int attempt = 0; attempt < 5 && !filled; ++attempt) {
        if (picker) {
            m_x->PressKey(picker->id, XK_Escape);
            ASSERT_TRUE(pickerGone()) << "Escape left the empty picker open; see "
                                      << KeepPicture(m_x->GrabScreen(), "arbitrage-picker-open.png");
        }
        Click(at, 3 + (184 + 29) * 3 / 2, 20 + (25 + 7) * 3 / 2);
        picker = m_x->WaitForWindowTitled(*m_program, "选择合约", 30s);
        ASSERT_TRUE(picker) << "no futures picker; see " << KeepPicture(m_x->GrabScreen(), "arbitrage-no-picker.png");
        pickerShown = GrabUntil(*m_program, [&](const QImage& s) { return okEnabled(s) || okGreyed(s); }, 30s);
        filled = okEnabled(pickerShown);
    }
    ASSERT_TRUE(filled) << "the picker lists no futures in " << KeepPicture(pickerShown, "arbitrage-picker.png");
    const QImage categories = GrabUntil(*m_program, categoryListed, 30s);
    ASSERT_TRUE(categoryListed(categories)) << "no futures category in " << KeepPicture(categories, "arbitrage-picker.png");
    m_x->Click(picker->id, 50, 52);
    const QImage contracts = GrabUntil(*m_program, contractListed, 30s);
    ASSERT_TRUE(contractListed(contracts)) << "no contract in " << KeepPicture(contracts, "arbitrage-picker.png");
    m_x->Click(picker->id, 208, 52);
    m_x->PressKey(picker->id, XK_Return);
    const QImage picked = GrabUntil(*m_program, [&](const QImage& s) { follow(); return named(s, 2); }, 30s);
    const std::string pickedPicture = KeepPicture(picked, "arbitrage-picked.png");
    ASSERT_TRUE(named(picked, 2)) << "the contract is not instrument 2 in " << pickedPicture;

    // 确定: the arbitrage page on 600000, its lower figure the arbitrage
    // formula's: 600000's close, the contract's and the first less the
    // second in the title; 套利分析 (the separate display) draws the result
    // alone, scaled to itself, the instruments' lines in their colours
    // (white and yellow) not at all.
    Click(at, 3 + (130 + 27) * 3 / 2, 20 + (146 + 7) * 3 / 2);
    const QRect titleRow(0, 609, 700, 20);
    const QRect plot(0, 632, 1200, 280);
    // The lines in the formula's colours: white, yellow and magenta.
    const auto white = [](QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; };
    const auto yellow = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; };
    const auto magenta = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 60 && qBlue(c) > 150; };
    const auto drawn = [&](const QImage& s) {
        return TitleValues(FigureTitleText(s, titleRow)).size() == 3 && CountIn(s, plot, magenta) > 300;
    };
    const QImage page = GrabUntil(*m_program, drawn, 30s);
    const std::string picture = KeepPicture(page, "arbitrage-page.png");
    const std::string title = FigureTitleText(page, titleRow);
    ASSERT_TRUE(drawn(page)) << "no arbitrage line (title \"" << title << "\") in " << picture;
    // Inside the pane's white left border.
    const QRect inside = plot.adjusted(10, 0, 0, 0);
    EXPECT_LT(CountIn(page, inside, white), 60) << "an instrument's line is drawn in " << picture;
    EXPECT_LT(CountIn(page, inside, yellow), 60) << "an instrument's line is drawn in " << picture;
    const std::vector<double> values = TitleValues(title);
    EXPECT_GT(values[0], 0) << title;
    EXPECT_GT(values[1], 0) << title;
    EXPECT_NEAR(values[2], values[0] - values[1], 0.011) << "计算结果 is not 600000 less IF2406 in " << picture;
}

// The futures calculator on the demo root: its 品种 list holds the demo's
// contract IF2406 (first, so chosen; without it 计算 fails), and a long trade of 2 hands opened at
// 3600 and closed at 3650 gives the figures worked out here from the
// contract's rates in the root's FuturesCalc.ini by the calculator's own
// definition (amounts = price x hands x unit; margins = rate % of them; the
// fee per mille of both amounts, or yuan per hand both ways; the break-even
// spreads the fee over the hands; the minimum-profit and maximum-loss prices
// lie the profile's percentages of the open price beyond it), each shown as
// the 32-bit value's "%.6g".
class FuturesCalculatorTest : public ToolMenus<ProgramScreenTest> {
protected:
    void SetUp() override
    {
        ToolMenus::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 20, {"--futures"}));
        m_window = Start(m_program, m_root.str(), &ShowsBoard);
        ASSERT_TRUE(m_window) << "no board at the start";
    }
    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            m_program->Wait(std::chrono::seconds(30));
        }
        ToolMenus::TearDown();
    }

    testing_support::TempDir m_root;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

// A key's value in a section of a private-profile text.
std::string IniValue(const std::string& text, const std::string& section, const std::string& key)
{
    const size_t start = text.find("[" + section + "]");
    if (start == std::string::npos)
        return {};
    const size_t end = text.find("\n[", start);
    const std::string body = "\n" + text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t at = body.find("\n" + key + "=");
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size() + 2;
    return body.substr(from, body.find_first_of("\r\n", from) - from);
}

std::string Shown(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(static_cast<float>(value)));
    return text;
}

TEST_F(FuturesCalculatorTest, TheDemoContractsTradeShowsTheFiguresItsRatesGive)
{
    const std::string ini = ReadFile(std::filesystem::path(m_root.str()) / "Setting" / "FuturesCalc.ini");
    const std::string contract = IniValue(ini, "futures", "IF2406");
    double margin = 0, fee = 0, unit = 0;
    int feeKind = -1;
    ASSERT_EQ(std::sscanf(contract.c_str(), "%lf;%lf;%lf;%d", &margin, &fee, &unit, &feeKind), 4)
        << "no contract IF2406 in the root's FuturesCalc.ini: " << ini;
    const double minProfit = std::strtod(IniValue(ini, "system", "minprofit").c_str(), nullptr);
    const double maxLoss = std::strtod(IniValue(ini, "system", "Loss").c_str(), nullptr);
    const double po = 3600, pc = 3650, n = 2;
    const double ao = po * n * unit, ac = pc * n * unit;
    const double openMargin = margin * ao / 100, closeMargin = margin * ac / 100;
    const double charge = feeKind == 1 ? 2 * fee * n : (ao + ac) * fee / 1000;
    const double net = ac - ao - charge;
    const double breakEven = po + charge / n;

    SetGlyphDisplay(m_xvfb->name());
    const std::optional<XSession::Window> dialog = OpenToolOf(*m_program, *m_window, "期货计算器", "期货计算器", 3);
    ASSERT_TRUE(dialog) << "期货计算器 opened no window; see " << KeepPicture(m_x->GrabScreen(), "futures-none.png");
    XSession::Window at = *dialog;
    if (const auto now = m_x->WaitForWindowTitled(*m_program, "期货计算器", 10s))
        at = *now;
    // A control by its dialog units: 1.5 pixels a unit below the caption.
    const auto area = [&](int x, int y, int w, int h) {
        return QRect(at.x + 3 + x * 3 / 2, at.y + 20 + y * 3 / 2, w * 3 / 2, h * 3 / 2);
    };
    static const std::vector<Glyph> glyphs = Glyphs(
        Face("AR PL UMing CN", 12), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "-", "+", "e"});
    const auto text = [&](const QImage& s, const QRect& r, const std::string& wanted) {
        QImage padded(r.width() + 12, r.height() + 16, QImage::Format_RGB32);
        padded.fill(Qt::white);
        QPainter(&padded).drawImage(6, 8, s.copy(r));
        return FindLineWith(padded, padded.rect(), wanted, &Dark, glyphs);
    };
    // Inside an edit's sunken border.
    const auto inside = [&](int x, int y, int w) { return area(x, y, w, 12).adjusted(3, 2, -3, -2); };
    const auto typeInto = [&](int x, int y, const std::string& value) {
        // The field's 0 goes first.
        Click(at, 3 + (x + 28) * 3 / 2, 20 + (y + 6) * 3 / 2);
        m_x->PressKey(at.id, XK_End);
        m_x->PressKey(at.id, XK_BackSpace);
        Type(at.id, value);
        m_x->PressKey(at.id, XK_Tab);
        const auto typed = [&](const QImage& s) { return text(s, inside(x, y, 56), value) == value; };
        const QImage shown = GrabUntil(*m_program, typed, 30s);
        ASSERT_TRUE(typed(shown)) << value << " did not reach its field; see "
                                  << KeepPicture(shown, "futures-typed-" + value + ".png");
    };
    typeInto(44, 26, "3600");
    ASSERT_FALSE(HasFatalFailure());
    typeInto(168, 26, "3650");
    ASSERT_FALSE(HasFatalFailure());
    typeInto(44, 42, "2");
    ASSERT_FALSE(HasFatalFailure());
    Click(at, 3 + (6 + 23) * 3 / 2, 20 + (192 + 7) * 3 / 2);  // 计算

    struct Figure {
        const char* label;
        int x, y;
        std::string expected;
    };
    const Figure figures[] = {
        {"开仓保证金", 64, 74, Shown(openMargin)},
        {"平仓保证金", 186, 74, Shown(closeMargin)},
        {"交易手续费", 64, 90, Shown(charge)},
        {"开仓总金额", 186, 90, Shown(ao)},
        {"平仓总金额", 64, 106, Shown(ac)},
        {"纯利润", 186, 106, Shown(net)},
        {"纯利润率", 64, 122, Shown(net / (charge + openMargin + closeMargin) * 100)},
        {"平仓保本价", 186, 122, Shown(breakEven)},
        {"最小盈利价", 64, 138, Shown(breakEven + minProfit * po / 100)},
        {"最大止损价", 186, 138, Shown(breakEven - maxLoss * po / 100)},
    };
    const auto figureAt = [&](const QImage& s, const Figure& f) {
        return text(s, area(f.x, f.y, 60, 8).adjusted(-1, -3, 0, 3), f.expected);
    };
    // The dialog fills its fields one after another: every figure is waited for.
    const auto worked = [&](const QImage& s) {
        return std::all_of(std::begin(figures), std::end(figures),
                           [&](const Figure& f) { return figureAt(s, f) == f.expected; });
    };
    const QImage shown = GrabUntil(*m_program, worked, 30s);
    const std::string picture = KeepPicture(shown, "futures-worked.png");
    for (const Figure& f : figures)
        EXPECT_EQ(figureAt(shown, f), f.expected) << f.label << " in " << picture;
}

}  // namespace
