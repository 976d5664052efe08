// The browser as a unit of a split page's cell: it shows its home page, and
// its menu there offers 设置关联字串..., whose dialog takes a typed name and
// string, keeps them in the profile and, opened again, shows the page's own.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/keysym.h>

namespace {

using namespace e2e;
using namespace std::chrono_literals;

bool IsLight(QRgb c) { return Luminance(c) > 180; }
// The prompt of the empty cell, centred in the page.
bool ShowsPrompt(const QImage& s) { return CountIn(s, QRect(440, 525, 400, 45), IsLight) > 100; }

bool IsWhite(QRgb c) { return c == qRgb(255, 255, 255); }

class BrowserAssociationTest : public ProgramScreenTest {};

TEST_F(BrowserAssociationTest, TheBrowserUnitOfACellShowsItsHomePageAndOffersTheAssociationDialog)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateSplitPageRoot(root, 20));

    std::optional<Process> program;
    std::optional<XSession::Window> window;
    int row = 0;
    ASSERT_NO_FATAL_FAILURE(OpenFirstUserPage(program, window, root.str(), row, "assoc-"));
    ASSERT_TRUE(ShowsPrompt(GrabUntil(*program, &ShowsPrompt, 30s))) << "the split page's empty cell does not show";

    // The cell menu's 单元操作 → 插入内容 → 浏览器, the eighth unit.
    m_x->RightClick(window->id, 640 - window->x, 400 - window->y);
    const auto deadline = testing_support::DeadlineAfter(30s);
    while (Popups(*program, window->id).empty() && std::chrono::steady_clock::now() < deadline && !program->Ended())
        m_x->GrabScreen();
    ASSERT_FALSE(Popups(*program, window->id).empty()) << "no cell menu";
    const auto popupsAtLeast = [&](size_t n) {
        const auto until = testing_support::DeadlineAfter(30s);
        while (Popups(*program, window->id).size() < n && std::chrono::steady_clock::now() < until && !program->Ended())
            m_x->GrabScreen();
        return Popups(*program, window->id).size() >= n;
    };
    for (unsigned long key : {XK_Down, XK_Down, XK_Right, XK_Up, XK_Right})
        m_x->PressKey(window->id, key);
    ASSERT_TRUE(popupsAtLeast(3)) << "no unit menu";
    Save(m_x->GrabScreen(), "assoc-units.png");
    for (int i = 0; i < 7; ++i)
        m_x->PressKey(window->id, XK_Down);
    m_x->PressKey(window->id, XK_Return);
    // The cell's browser shows its home page (blank) across the cell.
    const auto showsHome = [](const QImage& s) { return CountIn(s, QRect(100, 300, 1080, 500), IsWhite) > 500000; };
    const QImage home = Save(GrabUntil(*program, showsHome, 60s), "assoc-home.png");
    ASSERT_TRUE(showsHome(home)) << "the cell's browser shows no page";

    // The page's menu: 返回, 标签顶部显示, 关闭当前页面, then 设置关联字串....
    const auto openAssociation = [&](const char* picture) -> std::optional<XSession::Window> {
        std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
        m_x->RightClick(window->id, 640 - window->x, 500 - window->y);
        const std::optional<XSession::Window> menu = WaitForPopup(*program, before);
        Save(m_x->GrabScreen(), picture);
        if (!menu)
            return std::nullopt;
        before = m_x->WindowsOf(program->pid());
        for (int i = 0; i < 4; ++i)
            m_x->PressKey(window->id, XK_Down);
        m_x->PressKey(window->id, XK_Return);
        return WaitForPopup(*program, before, 30s, 200);
    };
    const auto shown = [&](const XSession::Window& w) {
        const auto windows = m_x->WindowsOf(program->pid());
        return std::any_of(windows.begin(), windows.end(), [&](const auto& o) { return o.id == w.id; });
    };
    const auto waitGone = [&](const XSession::Window& w) {
        const auto until = testing_support::DeadlineAfter(30s);
        while (shown(w) && std::chrono::steady_clock::now() < until && !program->Ended())
            m_x->GrabScreen();
        return !shown(w);
    };
    // The name's and the string's fields, inside the dialog: text in them
    // is dark on white.
    const auto fieldsShowText = [](const XSession::Window& d) {
        return [d](const QImage& s) {
            const auto dark = [](QRgb c) { return Luminance(c) < 90; };
            return CountIn(s, QRect(d.x + 80, d.y + 40, 110, 12), dark) > 15 &&
                   CountIn(s, QRect(d.x + 80, d.y + 72, 200, 12), dark) > 15;
        };
    };

    std::optional<XSession::Window> dialog = openAssociation("assoc-context.png");
    ASSERT_TRUE(dialog) << "no association dialog from the cell browser's menu";
    Save(m_x->GrabScreen(), "assoc-dialog.png");
    // The name, then, once it shows (keys still queued would follow the
    // focus), a click into the string's field and the string.
    Type(dialog->id, "e2e");
    const auto nameShows = [d = *dialog](const QImage& s) {
        return CountIn(s, QRect(d.x + 80, d.y + 40, 110, 12), [](QRgb c) { return Luminance(c) < 90; }) > 15;
    };
    ASSERT_TRUE(nameShows(Save(GrabUntil(*program, nameShows, 30s), "assoc-name.png")))
        << "the typed name does not show in its field";
    Click(*dialog, 200, 77);
    Type(dialog->id, "127.0.0.1/x.htm");
    const QImage typed = Save(GrabUntil(*program, fieldsShowText(*dialog), 30s), "assoc-typed.png");
    ASSERT_TRUE(fieldsShowText(*dialog)(typed)) << "the typed name and string do not show in their fields";
    // Enter in the string's field is 确定: the association is kept.
    m_x->PressKey(dialog->id, XK_Return);
    ASSERT_TRUE(waitGone(*dialog)) << "the dialog does not close on Enter";
    const auto kept = [&] {
        const std::string profile = root.read("Setting/LumoStar.ini");
        return profile.find("[浏览器关联打开]") != std::string::npos &&
               profile.find("e2e=127.0.0.1/x.htm") != std::string::npos;
    };
    const auto keeping = testing_support::DeadlineAfter(30s);
    while (!kept() && std::chrono::steady_clock::now() < keeping && !program->Ended())
        m_x->GrabScreen();
    EXPECT_TRUE(kept()) << root.read("Setting/LumoStar.ini");

    // The page holds its association: the dialog opens on it again.
    dialog = openAssociation("assoc-context-again.png");
    ASSERT_TRUE(dialog) << "no association dialog the second time";
    const QImage again = Save(GrabUntil(*program, fieldsShowText(*dialog), 30s), "assoc-again.png");
    EXPECT_TRUE(fieldsShowText(*dialog)(again)) << "the page's association does not show";
    m_x->PressKey(dialog->id, XK_Escape);
    ASSERT_TRUE(waitGone(*dialog)) << "the dialog does not close on Esc";

    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
