// The main menu's 公式 in the running program: each of its entries opens
// its window of the formula library (the library's screening, alarm,
// analysis and back-test windows), which stands painted on the screen and
// goes again with Esc, leaving the next entry free to open its own.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;

constexpr int kFormulaMenu = 4;  // 报价, 分析, 资讯, 工具, 公式

struct Entry {
    int downs;            // steps down the popup
    const char* title;    // the window's title starts with it
    const char* picture;  // the grab's name
};

class FormulaMenuTest : public ProgramScreenTest {
protected:
    std::optional<XSession::Window> Titled(Process& program, const std::string& prefix)
    {
        for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
            if (w.title.rfind(prefix, 0) == 0 && w.width > 100)
                return w;
        return std::nullopt;
    }
};

TEST_F(FormulaMenuTest, EachEntryOpensItsWindowOfTheFormulaLibrary)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";

    const std::vector<Entry> entries{
        {1, "公式管理", "formula-menu-manager.png"},        {2, "公式查找", "formula-menu-find.png"},
        {3, "综合选股", "formula-menu-condition.png"},      {4, "指标选股", "formula-menu-indicator.png"},
        {5, "智能选股", "formula-menu-intelligent.png"},    {6, "选股", "formula-menu-alarm.png"},
        {7, "板块分析", "formula-menu-block-analysis.png"}, {8, "系统评测-", "formula-menu-trading-test.png"},
        {9, "交易优选", "formula-menu-trading-selection.png"},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.title);
        ASSERT_TRUE(ChooseMenuEntry(*program, *window, kFormulaMenu, entry.downs))
            << "no 公式 menu; see " << KeepPicture(m_x->GrabScreen(), "formula-menu-none.png");
        std::optional<XSession::Window> opened;
        const auto painted = [&](const QImage& s) {
            if (!(opened = Titled(*program, entry.title)))
                return false;
            const QRect face(opened->x, opened->y + opened->height / 4, opened->width, opened->height / 2);
            return CountIn(s, face, [](QRgb c) { return Luminance(c) > 150; }) > face.width() * face.height() / 4;
        };
        const QImage shown = GrabUntil(*program, painted, 60s);
        ASSERT_TRUE(opened) << "the entry opened no window; see " << KeepPicture(shown, entry.picture);
        EXPECT_TRUE(painted(shown)) << "see " << KeepPicture(shown, entry.picture);
        Save(shown, entry.picture);

        m_x->PressKey(opened->id, XK_Escape);
        GrabUntil(*program, [&](const QImage&) { return !Titled(*program, entry.title); }, 30s);
        ASSERT_FALSE(Titled(*program, entry.title))
            << "Esc left the window open; see " << KeepPicture(m_x->GrabScreen(), "formula-menu-stays.png");
    }

    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
