// Keys pressed on the keyboard (X test key events, as a keyboard makes them)
// in the running program: pinyin initials typed in either case bring the
// keyboard wizard and choose the stock they name; Alt+F4 asks before it ends
// the program.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// After the Qt headers: Xlib defines macros (Status, None) that they use.
#include <X11/keysym.h>

namespace {

using namespace e2e;

// The right bar's title: the stock's code and name in yellow.
const QRect kRightTitle(1055, 100, 220, 22);
bool IsTitleYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }
bool ShowsRightBarTitle(const QImage& s) { return CountIn(s, kRightTitle, IsTitleYellow) > 150; }
// The board's code and name columns of its first rows.
const QRect kBoardRows(0, 120, 400, 200);

class KeyboardKeysTest : public VirtualScreenTest {
protected:
    void StartProgram()
    {
        ASSERT_TRUE(GenerateDataRoot(m_root.str(), 60));
        m_program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", m_root.str(), "-nologo"},
                          m_xvfb->name());
        m_window = m_x->WaitForMainWindow(*m_program, 60s, &IsMaximised);
        ASSERT_TRUE(m_window) << "no maximised main window";
        ASSERT_TRUE(ShowsBoard(GrabUntil(*m_program, &ShowsBoard, 30s))) << "no board";
    }

    // The text typed on the keyboard into the page: its first key until the
    // wizard comes (a key typed while the start is still busy is lost), the
    // rest into the wizard; once the wizard shows a chosen line, Enter. The
    // right bar's title of the page that opens; nullopt when no wizard came
    // or it chose nothing.
    std::optional<QImage> OpenByKeys(XTestKeyboard& keyboard, const std::string& text, const std::string& name)
    {
        std::optional<XSession::Window> wizard;
        const auto deadline = testing_support::DeadlineAfter(60s);
        while (!wizard && std::chrono::steady_clock::now() < deadline && !m_program->Ended()) {
            keyboard.Type(text.substr(0, 1));
            wizard = m_x->WaitForWindowTitled(*m_program, "键盘精灵", 3s);
        }
        if (!wizard) {
            ADD_FAILURE() << "no keyboard wizard after \"" << text.substr(0, 1) << "\"; see "
                          << KeepPicture(m_x->GrabScreen(), name + "-no-wizard.png");
            return std::nullopt;
        }
        keyboard.Type(text.substr(1));
        const QImage listed = GrabUntil(*m_program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 30s);
        Save(listed, name + "-wizard.png");
        if (!ShowsChosenLine(listed, *wizard)) {
            ADD_FAILURE() << "the wizard lists nothing for \"" << text << "\"; see " << KeepPicture(listed, name + "-wizard.png");
            return std::nullopt;
        }
        const QImage before = m_x->GrabScreen();
        keyboard.Press(XK_Return);
        // The chart (or its new stock) stands once the title shows and changed.
        const QImage page = GrabUntil(
            *m_program,
            [&](const QImage& s) { return ShowsRightBarTitle(s) && Differing(s, before, kRightTitle) > 0; }, 30s);
        Save(page, name + "-page.png");
        if (!ShowsRightBarTitle(page)) {
            ADD_FAILURE() << "no stock page after \"" << text << "\"; see " << KeepPicture(page, name + "-page.png");
            return std::nullopt;
        }
        return page.copy(kRightTitle);
    }

    testing_support::TempDir m_root;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

TEST_F(KeyboardKeysTest, PinyinInitialsInEitherCaseChooseTheirStock)
{
    XTestKeyboard keyboard(m_xvfb->name());
    if (!keyboard.ok())
        GTEST_SKIP() << "the X test extension's library is not installed";
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    // 600000 浦发银行 by its code, then another stock in between, so the
    // initials must move the page to 浦发银行 themselves.
    const std::optional<QImage> byCode = OpenByKeys(keyboard, "600000", "keys-600000");
    ASSERT_TRUE(byCode);
    struct Case {
        const char* typed;
        const char* picture;
    };
    for (const Case& c : {Case{"pfyh", "keys-pfyh"}, Case{"PFYH", "keys-PFYH"}}) {
        SCOPED_TRACE(c.typed);
        const std::optional<QImage> other = OpenByKeys(keyboard, "600036", std::string(c.picture) + "-other");
        ASSERT_TRUE(other);
        ASSERT_NE(*other, *byCode) << "600036 shows the title of 600000";
        const std::optional<QImage> byInitials = OpenByKeys(keyboard, c.typed, c.picture);
        ASSERT_TRUE(byInitials);
        EXPECT_EQ(*byInitials, *byCode) << "\"" << c.typed << "\" did not open 600000 浦发银行";
    }
    m_program->Signal(SIGTERM);
    EXPECT_EQ(m_program->Wait(30s).value_or(-1), 0);
}

TEST_F(KeyboardKeysTest, AltF4AsksBeforeItEndsTheProgram)
{
    XTestKeyboard keyboard(m_xvfb->name());
    if (!keyboard.ok())
        GTEST_SKIP() << "the X test extension's library is not installed";
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // The board once its rows stand painted (two grabs alike).
    std::optional<QImage> last;
    const QImage board = GrabUntil(
        *m_program,
        [&](const QImage& s) {
            const bool same = last && Differing(s, *last, kBoardRows) == 0;
            last = s;
            return same;
        },
        30s);

    // The question's default answer is No: Return keeps the program, on
    // the board it showed (F4 alone would switch the board to the indices).
    keyboard.Chord(XK_Alt_L, XK_F4);
    std::optional<XSession::Window> question = m_x->WaitForWindowTitled(*m_program, "提示", 30s);
    ASSERT_TRUE(question) << "Alt+F4 did not ask; see " << KeepPicture(m_x->GrabScreen(), "alt-f4-no-question.png");
    keyboard.Press(XK_Return);
    const auto asking = [&] {
        for (const XSession::Window& w : m_x->WindowsOf(m_program->pid()))
            if (w.title == "提示")
                return true;
        return false;
    };
    // The board as it was once repainted where the question stood.
    const QImage after = GrabUntil(
        *m_program, [&](const QImage& s) { return !asking() && Differing(s, board, kBoardRows) == 0; }, 30s);
    ASSERT_FALSE(m_program->Ended()) << "No ended the program";
    ASSERT_FALSE(asking()) << "the question stays after Return";
    EXPECT_EQ(Differing(after, board, kBoardRows), 0)
        << "the board changed: Alt+F4 went on as F4; see " << KeepPicture(after, "alt-f4-no.png") << " and "
        << KeepPicture(board, "alt-f4-board.png");

    keyboard.Chord(XK_Alt_L, XK_F4);
    question = m_x->WaitForWindowTitled(*m_program, "提示", 30s);
    ASSERT_TRUE(question) << "the second Alt+F4 did not ask; see "
                          << KeepPicture(m_x->GrabScreen(), "alt-f4-second.png");
    keyboard.Press('y');
    const std::optional<int> status = m_program->Wait(30s);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, 0);
}

}  // namespace
