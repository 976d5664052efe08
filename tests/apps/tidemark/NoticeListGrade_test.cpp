// The pushed notices and the service grade in the running program: the
// status bar's information icon lists the notices kept in "PrompList.dat"
// of the login's folder; a double click on a notice the user's grade does
// not cover offers the upgrade, and Yes opens the grade wizard, which the
// loopback server's grade tables take from "正在下载..." to the grades'
// services; the business container's assets go with the highest-grade
// request, and the method page offers the methods the login allows; the
// application goes to the server once the grade's agreement is agreed to.

#include <gtest/gtest.h>

#include <QImage>
#include <X11/keysym.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/base/DataRoot.h"
#include "platform/base/TextEncoding.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr const char* kUser = "demo01";

// A notice of the ring as the pop-up stores it: two letters a byte, the
// byte taken as signed, remainder and quotient as C gives them.
std::string NoticeLetters(const std::string& titleUtf8, int32_t grade)
{
    std::array<uint8_t, 340> record{};
    const int32_t serial = 7, date = 20240510, time = 93005;
    std::memcpy(record.data() + 16, &serial, 4);
    std::memcpy(record.data() + 87, &date, 4);
    std::memcpy(record.data() + 91, &time, 4);
    const std::string title = Utf8ToGbk(titleUtf8);
    std::memcpy(record.data() + 95, title.data(), std::min<size_t>(title.size(), 63));
    std::memcpy(record.data() + 283, &grade, 4);
    std::string letters;
    for (uint8_t byte : record) {
        const int v = static_cast<int8_t>(byte);
        letters += static_cast<char>('A' + v % 16);
        letters += static_cast<char>('A' + v / 16);
    }
    return letters;
}

void Append(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

bool IsDark(QRgb c) { return qGray(c) < 100; }
bool IsInfoYellow(QRgb c) { return qRed(c) > 180 && qGreen(c) > 180 && qBlue(c) < 100; }

class NoticeListGradeTest : public ConnectedScreenTest {
protected:
    // The program connected, the notice list opened from the status bar's
    // information icon and the uncovered notice's upgrade taken: the grade
    // wizard's window.
    std::optional<XSession::Window> OpenGradeWizard(XTestMouse& mouse)
    {
        const auto prepare = [](const std::string& root) {
            // The status bar shows the information icon; the user's folder keeps the ring.
            Append(fs::path(root) / "Setting" / "AdvanceFile.cfg",
                   "\r\n[状态条设置]\r\nStatus_DispInfo=1\r\nStatus_DispAlarm=1\r\n");
            Append(fs::path(root) / "Temp" / kUser / "2" / "PrompList.dat",
                   "[PROMP]\r\nLISTCOUNT=5\r\nLIST=1\r\n0=" + NoticeLetters("白金会员专享：晨会纪要", 5) + "\r\n");
        };
        // The quote site's login names that user (once the site's own records stand).
        const auto login = [](const std::string& root) {
            Append(fs::path(root) / "Setting" / "Communication.ini",
                   std::string("\r\n[行情站点信息]\r\nSocket/Http/Https_Cur_Server=演示站点\r\n[演示站点]\r\n") +
                       "Socket/Http/Https_UserID0=" + kUser + "\r\n");
        };
        // As StartConnected, with the login written once the site's own records stand.
        if (!GenerateDataRoot(m_root.str(), 60)) {
            ADD_FAILURE() << "no demo root";
            return std::nullopt;
        }
        prepare(m_root.str());
        m_server.emplace(m_root.str(), std::vector<std::string>{"--speed", "0"});
        if (m_server->port() <= 0) {
            ADD_FAILURE() << "the loopback server did not start";
            return std::nullopt;
        }
        if (!WriteSite(m_root.str(), m_server->port())) {
            ADD_FAILURE() << "the site was not written";
            return std::nullopt;
        }
        login(m_root.str());
        m_program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", m_root.str(), "-nologo"},
                          m_xvfb->name());
        m_window = m_x->WaitForMainWindow(*m_program, 60s, &IsMaximised);
        if (!m_window) {
            ADD_FAILURE() << "no maximised main window";
            return std::nullopt;
        }
        if (!m_server->WaitLine("LOGIN 258", 60s)) {
            ADD_FAILURE() << "the program did not log in on the quote channel";
            return std::nullopt;
        }
        // The information icon is the last of the three, just left of the
        // clock; the status bar shows it once it has read its settings, which
        // a loaded machine does after the clock first shows. Its middle is
        // that of its own yellow, not a fixed step from the clock box, whose
        // edge the screen may show a few pixels off (a click a pixel beside
        // the icon opens nothing).
        const auto iconAt = [](const QImage& s) -> std::optional<QPoint> {
            const QRect clock = ClockBox(s);
            if (clock.isEmpty())
                return std::nullopt;
            // The rightmost run of columns with its yellow (a gap of a few
            // columns ends it: the alarm icon stands further left).
            const int top = clock.center().y() - 8;
            const auto yellowAt = [&](int x) { return CountIn(s, QRect(x, top, 1, 17), IsInfoYellow) > 0; };
            int right = -1;
            int leftmost = -1;
            for (int x = StatusIconsLeft(s, clock) - 1, gap = 0; x > 0 && gap < 3; --x) {
                if (yellowAt(x)) {
                    right = right < 0 ? x : right;
                    leftmost = x;
                    gap = 0;
                } else if (right >= 0) {
                    ++gap;
                } else if (x < clock.left() - 60) {
                    break;
                }
            }
            if (right < 0)
                return std::nullopt;
            return QPoint((leftmost + right) / 2, clock.center().y());
        };
        QImage screen = GrabUntil(*m_program, [&](const QImage& s) { return iconAt(s).has_value(); }, 60s);
        const std::optional<QPoint> icon = iconAt(screen);
        if (!icon) {
            ADD_FAILURE() << "no information icon left of the clock; see " << KeepPicture(screen, "notice-no-icon.png");
            return std::nullopt;
        }
        // A status bar still filling its panes can move the icon under the
        // click: a click that opened nothing is given again where the icon is
        // then. A list on its way takes the next click harmlessly (it is
        // modal), and each wait is longer, as a busy machine may take long
        // to show it.
        std::optional<XSession::Window> list;
        std::string clicked;
        for (int attempt = 0; attempt < 3 && !list && !m_program->Ended(); ++attempt) {
            const std::optional<QPoint> at = attempt == 0 ? icon : iconAt(m_x->GrabScreen());
            if (!at)
                continue;
            clicked += " (" + std::to_string(at->x()) + ", " + std::to_string(at->y()) + ")";
            m_x->Click(m_window->id, at->x() - m_window->x, at->y() - m_window->y);
            list = m_x->WaitForWindowTitled(*m_program, "信息列表", 20s * (attempt + 1));
        }
        if (!list) {
            ADD_FAILURE() << "no notice list after clicks at" << clicked << "; see "
                          << KeepPicture(m_x->GrabScreen(), "notice-no-list.png");
            return std::nullopt;
        }
        // The notice's line in the information colours (yellow on black) in
        // the list's upper part.
        const QRect rows(list->x + 10, list->y + 20, list->width / 2, list->height / 3);
        const auto lined = [&](const QImage& s) { return CountIn(s, rows, IsInfoYellow) > 60; };
        screen = GrabUntil(*m_program, lined, 20s);
        Save(screen, "notice-list.png");
        EXPECT_TRUE(lined(screen)) << "no notice listed; see " << KeepPicture(screen, "notice-list-empty.png");

        // The row's line lies just below the list's header: a double click
        // there opens the notice, and the grade 5 is not the user's.
        const int caption = list->height - list->width * 194 / 435;
        mouse.Click(list->x + 60, list->y + std::max(0, caption) + 30, 2);
        const std::optional<XSession::Window> question = m_x->WaitForWindowTitled(*m_program, "提示", 20s);
        if (!question) {
            ADD_FAILURE() << "no upgrade question; see " << KeepPicture(m_x->GrabScreen(), "notice-no-question.png");
            return std::nullopt;
        }
        Save(m_x->GrabScreen(), "notice-upgrade-question.png");
        m_x->PressKey(question->id, XK_Return);  // 是

        const std::optional<XSession::Window> wizard = m_x->WaitForWindowTitled(*m_program, "用户等级申请向导", 30s);
        if (!wizard) {
            ADD_FAILURE() << "no grade wizard; see " << KeepPicture(m_x->GrabScreen(), "notice-no-wizard.png");
            return std::nullopt;
        }
        return wizard;
    }
};

TEST_F(NoticeListGradeTest, AnUncoveredNoticeOffersTheUpgradeAndTheWizardFillsFromTheServer)
{
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    const std::optional<XSession::Window> wizard = OpenGradeWizard(mouse);
    ASSERT_TRUE(wizard);
    QImage screen;
    // Once the three tables are in, the introduction fills the text box
    // (template 10 198 355 88 of 375 x 319) with lines below its first,
    // where the waiting text has one line.
    const DialogScale scale{*wizard, 375, 319};
    const QRect text = scale.OnScreen(14, 214, 360, 282);
    const auto introduced = [&](const QImage& s) {
        return CountIn(s, text, [](QRgb c) { return qGray(c) > 180; }) > text.width() * text.height() / 2 &&
               CountIn(s, text, IsDark) > 300;
    };
    screen = GrabUntil(*m_program, introduced, 60s);
    Save(screen, "notice-grade-wizard.png");
    EXPECT_TRUE(introduced(screen)) << "the wizard stayed waiting; see "
                                    << KeepPicture(screen, "notice-grade-wizard-waiting.png");
    // The highest grade was asked with the assets the business container
    // answered (35.5), not without them after the container's 30 seconds.
    ASSERT_TRUE(m_server->WaitLine("SERVICE 20111", 30s)) << "no highest-grade request";
    EXPECT_NE(m_server->line().find("35.5"), std::string::npos) << m_server->line();

    // 下一步 shows the method page: the login named both methods, and the
    // list shows the last, the membership, with the fee table.
    const QRect method = scale.OnScreen(54, 55, 145, 64);
    const auto methodShown = [&](const QImage& s) { return CountIn(s, method, IsDark) > 20; };
    EXPECT_FALSE(methodShown(screen)) << "the method list shows before its page";
    const QPoint next = scale.OnScreen(266, 295, 312, 309).center();
    mouse.Click(next.x(), next.y());
    screen = GrabUntil(*m_program, methodShown, 20s);
    Save(screen, "notice-grade-method.png");
    EXPECT_TRUE(methodShown(screen)) << "the method list is empty; see "
                                     << KeepPicture(screen, "notice-grade-no-method.png");

    // 下一步 again applies: the choice is confirmed (是), the grade's
    // agreement (和约 under the wizard's agreement title) is agreed to, and
    // only then does the application go to the server.
    mouse.Click(next.x(), next.y());
    const std::optional<XSession::Window> confirm = m_x->WaitForWindow(
        *m_program, [&](const XSession::Window& w) { return w.title == "用户等级申请向导" && w.id != wizard->id; }, 20s);
    ASSERT_TRUE(confirm) << "no confirmation of the choice; see " << KeepPicture(m_x->GrabScreen(), "notice-grade-no-confirm.png");
    m_x->PressKey(confirm->id, XK_y);  // 是(&Y)
    const std::optional<XSession::Window> agreement = m_x->WaitForWindowTitled(*m_program, "资讯等级申请协议", 20s);
    ASSERT_TRUE(agreement) << "no agreement; see " << KeepPicture(m_x->GrabScreen(), "notice-grade-no-agreement.png");
    // Drawn over the wizard: most of its area differs from the method page.
    const QRect agreementArea(agreement->x, agreement->y, agreement->width, agreement->height);
    const auto drawn = [&](const QImage& s) {
        return Differing(s, screen, agreementArea) > agreementArea.width() * agreementArea.height() / 4;
    };
    const QImage agreed = Save(GrabUntil(*m_program, drawn, 20s), "notice-grade-agreement.png");
    EXPECT_TRUE(drawn(agreed)) << "the agreement was not drawn; see the picture";
    m_x->PressKey(agreement->id, XK_Return);  // 同意
    EXPECT_TRUE(m_server->WaitLine("SERVICE 20030", 30s)) << "no application after the agreement";
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

// A business container that gives no assets leaves the wizard's question
// unanswered: after its 30 seconds the wizard asks for the highest grade
// without them, and the introduction follows.
TEST_F(NoticeListGradeTest, WithoutTheContainersAnswerTheWizardAsksAfterItsWait)
{
    ::setenv("TIDEMARK_DEALBOX_NO_ASSETS", "1", 1);
    XTestMouse mouse(m_xvfb->name());
    ASSERT_TRUE(mouse.ok());
    const std::optional<XSession::Window> wizard = OpenGradeWizard(mouse);
    ::unsetenv("TIDEMARK_DEALBOX_NO_ASSETS");
    ASSERT_TRUE(wizard);
    // The grade tables come at once; the highest grade only after the wait.
    ASSERT_TRUE(m_server->WaitLine("SERVICE 20037", 60s)) << "no services request";
    const DialogScale scale{*wizard, 375, 319};
    const QRect text = scale.OnScreen(14, 214, 360, 282);
    const auto introduced = [&](const QImage& s) {
        return CountIn(s, text, [](QRgb c) { return qGray(c) > 180; }) > text.width() * text.height() / 2 &&
               CountIn(s, text, IsDark) > 300;
    };
    ASSERT_TRUE(m_server->WaitLine("SERVICE 20111", 90s)) << "no highest-grade request after the wait";
    EXPECT_EQ(m_server->line().find("35.5"), std::string::npos) << "asked with assets nobody gave: "
                                                                 << m_server->line();
    const QImage screen = Save(GrabUntil(*m_program, introduced, 60s), "grade-wizard-after-wait.png");
    EXPECT_TRUE(introduced(screen)) << "the wizard stayed waiting; see the picture";
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

}  // namespace
