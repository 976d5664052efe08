// The tools that talk to the server, in the running program on a root with
// the Hong Kong board, served by the loopback server: 工具 → HA股价差比较
// lists the linked companies and, once both prices have come, their
// differences; 工具 → 港股经纪追踪... asks for a typed seat's queues
// (0x0805) and lists the stocks of the answer; 帮助 → 发送反馈意见 sends the
// typed text to the server (0x0C14). Each window is grabbed and read.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <optional>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/TempDir.h"

// Last: the X headers define names that Qt's headers use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

bool Dark(QRgb c) { return Luminance(c) < 90; }

const std::vector<Glyph>& Digits()
{
    static const std::vector<Glyph> digits =
        Glyphs(Face("AR PL UMing CN", 12), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "-"});
    return digits;
}

std::optional<int> LineOf(const QImage& s, const XSession::Window& popup, const char* text)
{
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {text});
    for (int y = popup.y; y + kGlyphCellHeight < popup.y + popup.height; ++y)
        if (ReadLine(s, QRect(popup.x + 4, y, popup.width - 8, kGlyphCellHeight), &Dark, glyphs).find(text) !=
            std::string::npos)
            return y + kGlyphCellHeight / 2;
    return std::nullopt;
}

class HongKongToolsTest : public ProgramScreenTest {
protected:
    void SetUp() override
    {
        ProgramScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetGlyphDisplay(m_xvfb->name());
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60, {"--hong-kong"}));
        m_quotes.emplace(m_root.str(), std::vector<std::string>{"--speed", "0"});
        ASSERT_GT(m_quotes->port(), 0) << "the loopback server did not start";
        ASSERT_TRUE(WriteSite(m_root.str(), m_quotes->port()));
        m_window = Start(m_program, m_root.str(), &ShowsBoard);
        ASSERT_TRUE(m_window) << "no board at the start";
        ASSERT_TRUE(m_quotes->WaitLine("MARKET-INIT", 60s)) << "the program did not ask for the market tables";
    }
    void TearDown() override
    {
        if (m_program && !m_program->Ended()) {
            m_program->Signal(SIGTERM);
            m_program->Wait(std::chrono::seconds(30));
        }
        ProgramScreenTest::TearDown();
    }
    // The menu title n → the entry with the text; the window of the title it opens.
    std::optional<XSession::Window> OpenEntry(int title, const char* entry, const char* windowTitle)
    {
        std::optional<XSession::Window> menu;
        std::optional<int> line;
        for (int attempt = 0; attempt < 3 && !line && !m_program->Ended(); ++attempt) {
            menu = OpenMenu(*m_program, *m_window, title);
            if (!menu)
                continue;
            const QImage shown =
                GrabUntil(*m_program, [&](const QImage& s) { return LineOf(s, *menu, entry).has_value(); }, 20s);
            line = LineOf(shown, *menu, entry);
            if (!line)
                KeepPicture(shown, "hk-tools-menu.png");
        }
        if (!line)
            return std::nullopt;
        Click(*menu, menu->width / 2, *line - menu->y);
        return m_x->WaitForWindowTitled(*m_program, windowTitle, 30s);
    }

    testing_support::TempDir m_root;
    std::optional<QuoteServerProcess> m_quotes;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

// Both prices of each pair come from the server: the difference columns
// (the sixth and seventh, 72 pixels each) fill for the first company.
TEST_F(HongKongToolsTest, TheAHComparisonShowsTheDifferencesOnceBothPricesCame)
{
    const std::optional<XSession::Window> dialog = OpenEntry(3, "HA股价差比较", "HA股价差比较");
    ASSERT_TRUE(dialog) << "HA股价差比较 opened no window; see " << KeepPicture(m_x->GrabScreen(), "ah-none.png");
    // The first row below the header.
    const QRect firstRow(dialog->x + 3, dialog->y + 20 + 24, dialog->width - 6, 18);
    const auto column = [&](const QImage& s, int c) {
        const QRect cell(firstRow.left() + 72 * c, firstRow.top() - 4, 72, firstRow.height() + 8);
        return FindLineWith(s, cell, ".", &Dark, Digits());
    };
    const auto differences = [&](const QImage& s) { return !column(s, 5).empty() && !column(s, 6).empty(); };
    const QImage shown = GrabUntil(*m_program, differences, 60s);
    const std::string picture = KeepPicture(shown, "ah-compare.png");
    EXPECT_FALSE(column(shown, 3).empty()) << "no H price in " << picture;
    EXPECT_FALSE(column(shown, 4).empty()) << "no A price in " << picture;
    ASSERT_TRUE(differences(shown)) << "no differences in " << picture;
    const double h = std::atof(column(shown, 3).c_str()), a = std::atof(column(shown, 4).c_str());
    EXPECT_NEAR(std::atof(column(shown, 5).c_str()), h - a, 0.011) << picture;
}

// A seat typed and entered: the server is asked for that seat and the
// buy and sell lists show the stocks of its answer.
TEST_F(HongKongToolsTest, TheBrokerSeatListShowsTheQueuesOfATypedSeat)
{
    const std::optional<XSession::Window> dialog = OpenEntry(3, "港股经纪追踪", "经纪信息");
    ASSERT_TRUE(dialog) << "港股经纪追踪 opened no window; see " << KeepPicture(m_x->GrabScreen(), "broker-none.png");
    // The seat edit: dialog units 44..84 x 6..18, 1.5 pixels a unit below the caption.
    Click(*dialog, 3 + 64 * 3 / 2, 20 + 12 * 3 / 2);
    Type(dialog->id, "1000");
    m_x->PressKey(dialog->id, XK_Return);
    ASSERT_TRUE(m_quotes->WaitLine("BROKERS 1000", 30s)) << "no broker request for seat 1000";
    // The queue lists right of the seat list: codes of the Hong Kong board.
    const QRect lists(dialog->x + 3 + 76 * 3 / 2, dialog->y + 20 + 50 * 3 / 2, dialog->width - 3 - 76 * 3 / 2 - 6,
                      dialog->height - 20 - 50 * 3 / 2 - 6);
    const auto listed = [&](const QImage& s) { return !FindLineWith(s, lists, "0", &Dark, Digits()).empty(); };
    const QImage shown = GrabUntil(*m_program, listed, 30s);
    const std::string picture = KeepPicture(shown, "broker-list.png");
    EXPECT_TRUE(listed(shown)) << "the queue lists stay empty in " << picture;
}

// The feedback text typed and sent: the server takes a 0x0C14 packet whose
// text starts with the program's version line.
TEST_F(HongKongToolsTest, FeedbackTypedInTheDialogReachesTheServer)
{
    const std::optional<XSession::Window> dialog = OpenEntry(5, "发送反馈意见", "用户反馈");
    ASSERT_TRUE(dialog) << "发送反馈意见 opened no window; see " << KeepPicture(m_x->GrabScreen(), "feedback-none.png");
    KeepPicture(m_x->GrabScreen(), "feedback-dialog.png");
    // The text: dialog units 8..252 x 48..166; 提交 at 136..192 x 174..188.
    Click(*dialog, 3 + 100 * 3 / 2, 20 + 80 * 3 / 2);
    Type(dialog->id, "slow quotes");
    Click(*dialog, 3 + 164 * 3 / 2, 20 + 181 * 3 / 2);
    ASSERT_TRUE(m_quotes->WaitLine("FEEDBACK", 30s)) << "no feedback packet came";
    const std::string line = m_quotes->line();
    // "FEEDBACK <packet length> <text length> <first line>"
    int packet = 0, text = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "FEEDBACK %d %d", &packet, &text), 2) << line;
    EXPECT_EQ(packet, 20 + 8 * ((text - 1) / 8 + 1)) << line;
    EXPECT_GT(text, static_cast<int>(std::string("slow quotes").size())) << line;
}

}  // namespace
