// What the quote server pushes besides quotes, in the running program: a
// notice (0x0906) pops up at the lower right of the main window with its
// heading and text, its close button takes it away, and a notice meant for
// someone else shows nothing; real-time commentary (0x0A08) comes in one
// floating window that lists each item under its time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/TextEncoding.h"
#include "tests/apps/tidemark/InfoPushPackets.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"

#include <X11/keysym.h>

namespace {

using namespace e2e;
using namespace std::chrono_literals;

// The notice of the column's server path, serial 31, addressed to the
// default department 10000 (or to another).
std::string NoticeHex(const char* title, int32_t addressee)
{
    return NoticePacketHex(title, 31, addressee, "info\\notice\\GG.txt");
}

bool IsInk(QRgb c) { return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80; }
bool IsWhite(QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; }
// Rows of text in the area: runs of pixel rows holding white ink.
int TextRows(const QImage& s, const QRect& area)
{
    int rows = 0;
    bool inRow = false;
    for (int y = area.top(); y <= area.bottom() && y < s.height(); ++y) {
        const bool ink = CountIn(s, QRect(area.left(), y, area.width(), 1), IsWhite) > 2;
        rows += ink && !inRow;
        inRow = ink;
    }
    return rows;
}
// A commentary entry's blue.
bool IsEntryBlue(QRgb c) { return std::abs(qRed(c) - 92) < 8 && std::abs(qGreen(c) - 138) < 8 && std::abs(qBlue(c) - 229) < 8; }
// The pop-up's pale face.
bool IsNoticeFace(QRgb c) { return qRed(c) > 245 && qGreen(c) > 240 && qBlue(c) > 200 && qBlue(c) < 235; }

class InfoPushesTest : public ConnectedScreenTest {
protected:
    // The windows the program shows now: a pop-up is one that was not there.
    void NoteWindows()
    {
        m_before.clear();
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            m_before.push_back(w.id);
    }
    std::optional<XSession::Window> PopUp()
    {
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (std::find(m_before.begin(), m_before.end(), w.id) == m_before.end() && w.width > 150 && w.width < 500 &&
                w.height > 60 && w.height < 300)
                return w;
        return std::nullopt;
    }
    std::optional<XSession::Window> WaitForPopUp(bool shown)
    {
        std::optional<XSession::Window> found;
        GrabUntil(
            *m_program,
            [&](const QImage&) {
                found = PopUp();
                return found.has_value() == shown;
            },
            30s);
        return found;
    }
    // A pop-up is made, then placed: its geometry once it stands still over
    // three looks.
    std::optional<XSession::Window> WaitForPlacedPopUp()
    {
        std::optional<XSession::Window> found;
        std::optional<XSession::Window> last;
        int still = 0;
        GrabUntil(
            *m_program,
            [&](const QImage&) {
                found = PopUp();
                const bool same = found && last && found->x == last->x && found->y == last->y &&
                                  found->width == last->width && found->height == last->height;
                still = same ? still + 1 : 0;
                last = found;
                return still >= 2;
            },
            30s);
        return found;
    }
    std::string Windows()
    {
        std::string list;
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            list += " [" + w.title + " " + std::to_string(w.x) + "," + std::to_string(w.y) + " " +
                    std::to_string(w.width) + "x" + std::to_string(w.height) + "]";
        return list;
    }
    std::vector<unsigned long> m_before;
};

}  // namespace

TEST_F(InfoPushesTest, APushedNoticePopsUpAtTheLowerRightAndItsCloseButtonTakesItAway)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    NoteWindows();
    ASSERT_TRUE(m_server->Command("push " + NoticeHex("[公告]浦发银行测试通知", 10000)));
    const std::optional<XSession::Window> popUp = WaitForPlacedPopUp();
    ASSERT_TRUE(popUp) << KeepPicture(m_x->GrabScreen(), "notice-missing.png") << Windows();
    // Its lower right corner 4 pixels left of and 26 above the main window's.
    const int mainRight = m_window->x + m_window->width;
    const int mainBottom = m_window->y + m_window->height;
    EXPECT_NEAR(popUp->x + popUp->width, mainRight - 4, 12);
    EXPECT_NEAR(popUp->y + popUp->height, mainBottom - 26, 12) << Windows();

    const QRect area(popUp->x, popUp->y, popUp->width, popUp->height);
    SetGlyphDisplay(m_xvfb->name());
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 14), {"公告", "浦发银行测试通知"});
    QImage shown;
    std::string heading;
    std::string text;
    shown = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            heading = FindLineWith(s, QRect(area.x(), area.y(), area.width(), 32), "公告", IsInk, glyphs);
            text = FindLineWith(s, QRect(area.x(), area.y() + 28, area.width(), area.height() - 28), "浦发银行测试通知",
                                IsInk, glyphs);
            return !heading.empty() && !text.empty();
        },
        30s);
    const std::string picture = KeepPicture(shown, "notice-shown.png");
    EXPECT_NE(heading.find("公告"), std::string::npos) << picture;
    EXPECT_NE(text.find("浦发银行测试通知"), std::string::npos) << picture;
    EXPECT_GT(CountIn(shown, area, IsNoticeFace), area.width() * area.height() / 3) << picture;

    // The close button at the right of its band (template units 182-194 of 200, 3-13 of 77).
    m_x->Click(popUp->id, popUp->width * 188 / 200, popUp->height * 8 / 77);
    EXPECT_FALSE(WaitForPopUp(false)) << KeepPicture(m_x->GrabScreen(), "notice-not-closed.png");

    // A notice for another user takes the pop-up there away and shows none.
    ASSERT_TRUE(m_server->Command("push " + NoticeHex("[公告]浦发银行测试通知", 10000)));
    ASSERT_TRUE(WaitForPopUp(true));
    ASSERT_TRUE(m_server->Command("push " + NoticeHex("[公告]别人的通知", 4242)));
    EXPECT_FALSE(WaitForPopUp(false)) << KeepPicture(m_x->GrabScreen(), "notice-foreign.png");
    ASSERT_FALSE(m_program->Ended());
}

// A notice for this user of a class his grade does not cover shows no
// pop-up: the closing prompt offers the grade's update, counting down; with
// 下次不再提示。 ticked the choice is kept in the profile and the next such
// notice asks nothing.
TEST_F(InfoPushesTest, ANoticeBeyondTheUsersGradeOffersTheGradeUpdateInTheClosingPrompt)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    ASSERT_TRUE(m_server->Command("push " + NoticePacketHex("[公告]高级会员专栏", 32, 10000, "info\\notice\\VIP.txt", 7)));
    const std::optional<XSession::Window> prompt = m_x->WaitForWindowTitled(*m_program, "关闭提示", 60s);
    ASSERT_TRUE(prompt) << KeepPicture(m_x->GrabScreen(), "grade-prompt-missing.png") << Windows();
    // The message label (template 10..210 across, 10..54 down of 220 by
    // 100, counted from the bottom): the notice's text, the question and the
    // seconds left, three lines and more of dark text.
    const double unit = prompt->width / 220.0;
    const QRect label(prompt->x + static_cast<int>(10 * unit), prompt->y + prompt->height - static_cast<int>(90 * unit),
                      static_cast<int>(200 * unit), static_cast<int>(44 * unit));
    const auto lines = [&](const QImage& s) {
        int count = 0;
        bool inLine = false;
        for (int y = label.top(); y <= label.bottom(); ++y) {
            const bool ink = CountIn(s, QRect(label.left(), y, label.width(), 1), IsInk) > 2;
            count += ink && !inLine;
            inLine = ink;
        }
        return count;
    };
    const QImage shown = GrabUntil(*m_program, [&](const QImage& s) { return lines(s) >= 3; }, 30s);
    const std::string picture = KeepPicture(shown.copy(prompt->x, prompt->y, prompt->width, prompt->height), "grade-prompt.png");
    EXPECT_GE(lines(shown), 3) << "the prompt's message is not shown; see " << picture;

    // 下次不再提示。 (template 10,60 of 220 by 100), then 取消.
    m_x->Click(prompt->id, prompt->width * 14 / 220, prompt->height - (100 - 65) * prompt->width / 220);
    m_x->PressKey(prompt->id, XK_Escape);
    const std::filesystem::path profile = m_root.path() / "Setting" / "LumoStar.ini";
    bool kept = false;
    GrabUntil(
        *m_program,
        [&](const QImage&) {
            const std::string text = ReadFile(profile);
            kept = text.find("AutoUpdatePrompt=1") != std::string::npos;
            return kept;
        },
        30s);
    EXPECT_TRUE(kept) << "下次不再提示。 was not kept; profile: " << ReadFile(profile);
    ASSERT_FALSE(m_program->Ended());
}

TEST_F(InfoPushesTest, PushedCommentaryComesInOneFloatingWindowThatListsEachItem)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    NoteWindows();
    ASSERT_TRUE(m_server->Command("push " + CommentaryHex("大盘震荡上行")));
    const std::optional<XSession::Window> window = WaitForPlacedPopUp();
    ASSERT_TRUE(window) << KeepPicture(m_x->GrabScreen(), "commentary-missing.png");
    // The list below the 22-pixel caption strip: blue entries with white text.
    const QRect list(window->x, window->y + 24, window->width - 20, window->height - 28);
    int firstRows = 0;
    const QImage shown = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            firstRows = TextRows(s, list);
            return firstRows >= 2 && CountIn(s, list, IsEntryBlue) > list.width() * list.height() / 2;
        },
        30s);
    const std::string picture = KeepPicture(shown, "commentary-shown.png");
    EXPECT_GE(firstRows, 2) << "the time line and the text; see " << picture;
    EXPECT_GT(CountIn(shown, list, IsEntryBlue), list.width() * list.height() / 2)
        << "the last entry's blue reaches the list's foot; see " << picture;

    // A second push adds its lines to the same window.
    ASSERT_TRUE(m_server->Command("push " + CommentaryHex("午后量能放大")));
    int secondRows = 0;
    const QImage second = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            secondRows = TextRows(s, list);
            return secondRows >= firstRows + 2;
        },
        30s);
    EXPECT_GE(secondRows, firstRows + 2) << KeepPicture(second, "commentary-second.png");
    const std::optional<XSession::Window> still = PopUp();
    ASSERT_TRUE(still);
    EXPECT_EQ(still->id, window->id) << "one window for every commentary";
    ASSERT_FALSE(m_program->Ended());
}

// The caption's middle button (设) opens the system settings at the
// commentary page, which lists the providers of "serversetting.ini".
TEST_F(InfoPushesTest, TheCommentarysSettingsButtonOpensItsPageOfTheSystemSettings)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected({"--speed", "0"}, {}, [](const std::string& root) {
        std::ofstream(std::filesystem::path(root) / "Setting" / "serversetting.ini", std::ios::binary)
            << "[实时解盘-258]\r\n3=盘中点评;x\r\n4=收盘点评;x\r\n";
    }));
    NoteWindows();
    ASSERT_TRUE(m_server->Command("push " + CommentaryHex("大盘震荡上行")));
    const std::optional<XSession::Window> window = WaitForPlacedPopUp();
    ASSERT_TRUE(window) << KeepPicture(m_x->GrabScreen(), "commentary-settings-missing.png");
    // 设: 26 pixels wide, the second from the right, 6 pixels apart.
    m_x->Click(window->id, window->width - 2 - 32 - 13, 11);
    const std::optional<XSession::Window> sheet = m_x->WaitForWindowTitled(*m_program, "系统设置", 30s);
    ASSERT_TRUE(sheet) << KeepPicture(m_x->GrabScreen(), "commentary-settings-none.png");
    // The sheet drawn (its face over the black board), its page's list with
    // two provider rows: white with dark text in the page's upper part.
    const QRect face(sheet->x + 10, sheet->y + 30, sheet->width - 20, sheet->height - 40);
    const auto listed = [&](const QImage& s) {
        return CountIn(s, face, [](QRgb c) { return Luminance(c) > 150; }) > face.width() * face.height() / 2 &&
               CountIn(s, face, [](QRgb c) { return Luminance(c) > 250; }) > face.width() * face.height() / 8;
    };
    const QImage shown = GrabUntil(*m_program, listed, 30s);
    const std::string picture = KeepPicture(shown, "commentary-settings.png");
    EXPECT_TRUE(listed(shown)) << "no providers on the page; see " << picture;
    m_x->PressKey(sheet->id, XK_Escape);
    ASSERT_FALSE(m_program->Ended());
}

// The loopback server's replay pushes commentary and notices on its own
// clock (--info-pushes), as scripts/run has it: both windows come without
// a command of the test.
TEST_F(InfoPushesTest, TheReplayPushesCommentaryAndNoticesOnItsClock)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected({"--speed", "120", "--info-pushes", "2"}));
    NoteWindows();
    bool notice = false;
    bool commentary = false;
    const QImage shown = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            std::vector<QRect> popUps;
            for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
                if (std::find(m_before.begin(), m_before.end(), w.id) == m_before.end())
                    popUps.emplace_back(w.x, w.y, w.width, w.height);
            // Both pop-ups stand at the bottom right and may overlap in either
            // order: judge each by the part no other pop-up can cover.
            for (const QRect& area : popUps) {
                int own = 0, face = 0, blue = 0;
                for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), s.height() - 1); ++y)
                    for (int x = std::max(area.left(), 0); x <= std::min(area.right(), s.width() - 1); ++x) {
                        const QPoint p(x, y);
                        if (std::any_of(popUps.begin(), popUps.end(),
                                        [&](const QRect& o) { return o != area && o.contains(p); }))
                            continue;
                        ++own;
                        face += IsNoticeFace(s.pixel(p)) ? 1 : 0;
                        blue += IsEntryBlue(s.pixel(p)) ? 1 : 0;
                    }
                notice = notice || (own > 0 && face > own / 3);
                commentary = commentary || (own > 0 && blue > own / 3);
            }
            return notice && commentary;
        },
        60s);
    const std::string picture = KeepPicture(shown, "replay-pushes.png");
    EXPECT_TRUE(notice) << "no notice popped up; see " << picture << Windows();
    EXPECT_TRUE(commentary) << "no commentary window; see " << picture << Windows();
    ASSERT_FALSE(m_program->Ended());
}

// An item with more text than it shows opens the provider's kept list in
// the forum page when it is clicked.
TEST_F(InfoPushesTest, ACommentaryItemWithMoreTextOpensTheKeptListInTheForumPage)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    NoteWindows();
    ASSERT_TRUE(m_server->Command("push " + CommentaryHex("全文在此", "长篇评论")));
    const std::optional<XSession::Window> window = WaitForPlacedPopUp();
    ASSERT_TRUE(window) << KeepPicture(m_x->GrabScreen(), "more-missing.png");
    // The item's block, below the caption strip.
    m_x->Click(window->id, window->width / 2, 34);
    SetGlyphDisplay(m_xvfb->name());
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 14), {"长篇评论"});
    const QRect page(m_window->x, m_window->y + 60, m_window->width - 260, m_window->height / 2);
    // The list's chosen line: dark on its light selection bar.
    const auto dark = [](QRgb c) { return Luminance(c) < 90; };
    std::string line;
    const QImage shown = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            line = FindLineWith(s, page, "长篇评论", +dark, glyphs);
            return !line.empty();
        },
        30s);
    EXPECT_NE(line.find("长篇评论"), std::string::npos) << KeepPicture(shown, "more-forum.png");
    ASSERT_FALSE(m_program->Ended());
}

// A click on the notice's text opens its column: the column's entry is
// written under "_系统信息_" of InfoTree.ini, its titles are asked for and
// the pop-up goes.
TEST_F(InfoPushesTest, AClickOnTheNoticesTextOpensItsColumn)
{
    ASSERT_NO_FATAL_FAILURE(StartConnected());
    NoteWindows();
    ASSERT_TRUE(m_server->Command("push " + NoticeHex("[公告]浦发银行测试通知", 10000)));
    const std::optional<XSession::Window> popUp = WaitForPlacedPopUp();
    ASSERT_TRUE(popUp) << KeepPicture(m_x->GrabScreen(), "column-missing.png");
    // The text's area (template units 8-192 of 200, 24-72 of 77).
    m_x->Click(popUp->id, popUp->width / 2, popUp->height * 40 / 77);
    const std::optional<XSession::Window> download = m_x->WaitForWindowTitled(*m_program, "下载资讯标题", 30s);
    EXPECT_TRUE(download) << "the column's titles are not asked for; see "
                          << KeepPicture(m_x->GrabScreen(), "column-no-download.png");
    bool gone = false;
    GrabUntil(
        *m_program,
        [&](const QImage&) {
            const std::vector<XSession::Window> shown = m_x->WindowsOf(m_program->pid());
            gone = std::none_of(shown.begin(), shown.end(), [&](const XSession::Window& w) { return w.id == popUp->id; });
            return gone;
        },
        30s);
    EXPECT_TRUE(gone) << "the pop-up stays" << Windows();
    // The profile file keeps the program's own text form.
    const std::string text = ReadFile(m_root.str() + "Setting/InfoTree.ini");
    const bool section = text.find("[_系统信息_]") != std::string::npos ||
                         text.find(Utf8ToGbk("[_系统信息_]")) != std::string::npos;
    EXPECT_TRUE(section) << text;
    EXPECT_NE(text.find("GG=GG\\GG;GG\\%s"), std::string::npos) << text;
    KeepPicture(m_x->GrabScreen(), "column-opened.png");
    ASSERT_FALSE(m_program->Ended());
}
