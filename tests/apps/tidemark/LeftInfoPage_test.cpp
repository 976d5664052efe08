// The information menu page in the information tree bar of the running
// program: Ctrl+F1 shows the bar, its 资讯菜单 tab shows the face's
// "leftInfo.htm", and a click on the page's column link (written in
// hexadecimal, as the service list's page writes it) records the column's
// list path and asks for its titles in the title download dialog.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr QRgb kLinkColour = qRgb(0x14, 0xa0, 0x50);

std::string Hex(const std::string& text)
{
    std::string out;
    char two[3];
    for (const unsigned char c : text) {
        std::snprintf(two, sizeof two, "%02X", c);
        out += two;
    }
    return out;
}

// A page with one green block: the link of the column "每日评论", number 12,
// shown with its source (mode 2).
std::string LeftPage()
{
    return R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
html, body { margin: 0; background: #f0f0f0; }
a { position: absolute; top: 40px; left: 10px; width: 90px; height: 40px; background: #14a050; }
</style></head><body><a href="a&amp;)" +
           Hex("资讯&每日评论&12&2") + R"("></a></body></html>
)";
}

bool IsNear(QRgb c, QRgb want)
{
    return std::abs(qRed(c) - qRed(want)) < 12 && std::abs(qGreen(c) - qGreen(want)) < 12 &&
           std::abs(qBlue(c) - qBlue(want)) < 12;
}

// The middle of the blocks in the colour at the left of the screen, once
// most of them are painted.
std::optional<QPoint> BlockCentre(const QImage& s, QRgb colour, int least)
{
    QRect box;
    int count = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < std::min(s.width(), 400); ++x)
            if (IsNear(s.pixel(x, y), colour)) {
                box |= QRect(x, y, 1, 1);
                ++count;
            }
    return count < least ? std::nullopt : std::optional<QPoint>(box.center());
}

// The middle of the green block, once most of it is painted.
std::optional<QPoint> LinkCentre(const QImage& s) { return BlockCentre(s, kLinkColour, 80 * 30); }

// The middle of the bar's last tab (资讯菜单): the strip is the dark grey
// band at the top of the bar, each tab's text followed by a grey rule.
std::optional<QPoint> PageTabCentre(const QImage& s)
{
    const auto isStrip = [](QRgb c) { return qGray(c) > 60 && qGray(c) < 85 && std::abs(qRed(c) - qBlue(c)) < 6; };
    int top = -1;
    int bottom = -1;
    for (int y = 20; y < 160 && y < s.height(); ++y) {
        if (isStrip(s.pixel(1, y))) {
            top = top < 0 ? y : top;
            bottom = y;
        } else if (top >= 0) {
            break;
        }
    }
    if (top < 0 || bottom - top < 8)
        return std::nullopt;
    std::vector<int> rules;
    for (int x = 0; x < 300 && x < s.width(); ++x) {
        bool rule = true;
        for (int y = top + 3; y <= bottom - 3 && rule; ++y)
            rule = qGray(s.pixel(x, y)) > 80 && qGray(s.pixel(x, y)) < 160;
        if (rule)
            rules.push_back(x);
    }
    if (rules.size() < 2)
        return std::nullopt;
    return QPoint((rules[rules.size() - 2] + rules.back()) / 2, (top + bottom) / 2);
}

// The tree file's line for the column.
bool HasColumnPath(const fs::path& file, const std::string& line = "每日评论=12\\12;12\\%s")
{
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find(line) != std::string::npos;
}

// The demo face's page: its column links, blue blocks on navy.
constexpr QRgb kDemoLinkColour = qRgb(0x1e, 0x5a, 0x8c);

bool ShowsBoard(const QImage& s) { return CountIn(s, QRect(80, 120, 140, 260), IsBoardText) > 300; }

class LeftInfoPageTest : public ProgramScreenTest {};

TEST_F(LeftInfoPageTest, TheBarShowsThePageAndItsColumnLinkAsksForTheTitles)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    const fs::path page = fs::path(root.str()) / "Face" / "1" / "leftInfo.htm";
    fs::create_directories(page.parent_path());
    std::ofstream(page, std::ios::binary) << LeftPage();

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    // A key pressed while the start-up prompt is up is lost: pressed again.
    QImage bar;
    for (int attempt = 0; attempt < 3 && !PageTabCentre(bar); ++attempt) {
        m_x->PressKeyWith(window->id, XK_Control_L, XK_F1);
        bar = GrabUntil(*program, [](const QImage& s) { return PageTabCentre(s).has_value(); }, 10s);
        m_x->ReleaseModifier(window->id, XK_Control_L);
    }
    const std::optional<QPoint> tab = PageTabCentre(bar);
    ASSERT_TRUE(tab) << "no information tree bar with its tabs; see " << KeepPicture(bar, "left-info-no-bar.png");
    EXPECT_FALSE(LinkCentre(bar)) << "the page shows before its tab is chosen";
    Click(*window, tab->x() - window->x, tab->y() - window->y);
    const QImage shown =
        Save(GrabUntil(*program, [](const QImage& s) { return LinkCentre(s).has_value(); }, 60s), "left-info-page.png");
    const std::optional<QPoint> link = LinkCentre(shown);
    ASSERT_TRUE(link) << "the 资讯菜单 tab shows no page; see the picture";
    // The page fills the bar below its strip.
    EXPECT_GT(link->y(), tab->y());
    EXPECT_LT(link->x(), 170);

    const fs::path tree = fs::path(root.str()) / "Setting" / "InfoTree.ini";
    EXPECT_FALSE(HasColumnPath(tree));
    Click(*window, link->x() - window->x, link->y() - window->y);
    std::optional<XSession::Window> download = m_x->WaitForWindowTitled(*program, "下载资讯标题", 60s);
    EXPECT_TRUE(download) << "no title download; see " << KeepPicture(m_x->GrabScreen(), "left-info-no-download.png");
    EXPECT_TRUE(HasColumnPath(tree)) << "the column's list path is not in InfoTree.ini";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The demo data root the scripts write: its face has the page, so the tab
// shows the demo broker's columns rather than a browser's error, and the
// first column's link asks the loopback server for its titles.
TEST_F(LeftInfoPageTest, TheDemoRootsTabShowsItsColumnsAndTheFirstAsksForItsTitles)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20, {"--top-page"}));

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    QImage bar;
    for (int attempt = 0; attempt < 3 && !PageTabCentre(bar); ++attempt) {
        m_x->PressKeyWith(window->id, XK_Control_L, XK_F1);
        bar = GrabUntil(*program, [](const QImage& s) { return PageTabCentre(s).has_value(); }, 10s);
        m_x->ReleaseModifier(window->id, XK_Control_L);
    }
    const std::optional<QPoint> tab = PageTabCentre(bar);
    ASSERT_TRUE(tab) << "no information tree bar with its tabs; see " << KeepPicture(bar, "demo-left-info-no-bar.png");
    Click(*window, tab->x() - window->x, tab->y() - window->y);
    // Four links of about 150 by 28 pixels.
    const auto columns = [](const QImage& s) { return BlockCentre(s, kDemoLinkColour, 4 * 100 * 20); };
    const QImage shown = Save(GrabUntil(*program, [&](const QImage& s) { return columns(s).has_value(); }, 60s),
                              "demo-left-info-page.png");
    ASSERT_TRUE(columns(shown)) << "the 资讯菜单 tab shows no columns of the demo page; see the picture";

    // The first link: the topmost row of the blocks.
    int top = -1;
    int left = 400;
    int right = -1;
    for (int y = tab->y() + 10; y < shown.height() && top < 0; ++y)
        for (int x = 0; x < 400; ++x)
            if (IsNear(shown.pixel(x, y), kDemoLinkColour)) {
                top = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(top, 0);
    const fs::path tree = fs::path(root.str()) / "Setting" / "InfoTree.ini";
    Click(*window, (left + right) / 2 - window->x, top + 10 - window->y);
    std::optional<XSession::Window> download = m_x->WaitForWindowTitled(*program, "下载资讯标题", 60s);
    EXPECT_TRUE(download) << "no title download; see " << KeepPicture(m_x->GrabScreen(), "demo-left-info-no-download.png");
    EXPECT_TRUE(HasColumnPath(tree, "晨会纪要=1\\1;1\\%s")) << "the column's list path is not in InfoTree.ini";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

// The demo root with the loopback server, as scripts/run starts them: the
// first column's link opens the forum page behind the title download, and
// the page fills with the column's titles from the server (the selected one
// on its light bar, the others in yellow on black) rather than staying an
// empty black list; each title opens on its text.
TEST_F(LeftInfoPageTest, TheDemoRootsFirstColumnFillsTheForumPageWithItsTitlesAndTheirTexts)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20, {"--top-page"}));
    QuoteServerProcess server(root.str(), {"--speed", "0"});
    ASSERT_GT(server.port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSite(root.str(), server.port()));

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    ASSERT_TRUE(server.WaitLine("LOGIN 258", 60s)) << "the program did not log in";
    QImage tabs;
    for (int attempt = 0; attempt < 3 && !PageTabCentre(tabs); ++attempt) {
        m_x->PressKeyWith(window->id, XK_Control_L, XK_F1);
        tabs = GrabUntil(*program, [](const QImage& s) { return PageTabCentre(s).has_value(); }, 10s);
        m_x->ReleaseModifier(window->id, XK_Control_L);
    }
    const std::optional<QPoint> tab = PageTabCentre(tabs);
    ASSERT_TRUE(tab) << "no information tree bar with its tabs; see " << KeepPicture(tabs, "demo-column-no-bar.png");
    Click(*window, tab->x() - window->x, tab->y() - window->y);
    const auto columns = [](const QImage& s) { return BlockCentre(s, kDemoLinkColour, 4 * 100 * 20); };
    const QImage shown = GrabUntil(*program, [&](const QImage& s) { return columns(s).has_value(); }, 60s);
    ASSERT_TRUE(columns(shown)) << "the 资讯菜单 tab shows no columns; see " << KeepPicture(shown, "demo-column-tab.png");
    int top = -1, left = 400, right = -1;
    for (int y = tab->y() + 10; y < shown.height() && top < 0; ++y)
        for (int x = 0; x < 400; ++x)
            if (IsNear(shown.pixel(x, y), kDemoLinkColour)) {
                top = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(top, 0);
    // The page right of the bar: the selected title's light bar runs across
    // the list (no row of the board is so), the other titles are yellow
    // lines below it.
    const int from = right + 20;
    const int to = window->x + window->width - 40;
    const auto isBar = [](QRgb c) {
        return qRed(c) >= 190 && qRed(c) <= 230 && qGreen(c) >= 190 && qGreen(c) <= 230 && std::abs(qRed(c) - qBlue(c)) < 24;
    };
    const auto barRow = [&](const QImage& s) {
        for (int y = window->y + 90; y < window->y + 300 && y < s.height(); ++y)
            if (CountIn(s, QRect(from, y, to - from, 1), isBar) > 800)
                return y;
        return -1;
    };
    const auto yellowBelow = [&](const QImage& s, int bar) {
        return CountIn(s, QRect(from, bar + 8, to - from, 60),
                       [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 100; });
    };
    const auto filled = [&](const QImage& s) { return barRow(s) >= 0 && yellowBelow(s, barRow(s)) > 100; };
    // The title download comes and goes with the answer: the page is what
    // stays. A click the page takes before its links are live does nothing,
    // so it is given again while the page does not fill.
    QImage page;
    for (int attempt = 0; attempt < 3 && !filled(page) && !program->Ended(); ++attempt) {
        Click(*window, (left + right) / 2 - window->x, top + 10 - window->y);
        page = GrabUntil(*program, filled, 30s);
    }
    Save(page, "demo-column-page.png");
    const int bar = barRow(page);
    ASSERT_GE(bar, 0) << "no selected title on its bar; the page behind the download is empty; see the picture";
    EXPECT_GT(yellowBelow(page, bar), 100) << "no further titles in yellow; see the picture";

    // The chosen title's text stands in yellow under the list (the title's
    // line and the text's pane below it); a click on the second title
    // shows that title's text there instead.
    const QRect text(from, bar + 110, to - from, 200);
    const auto isYellow = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 100; };
    const auto shownText = [&](const QImage& s) { return CountIn(s, text, isYellow) > 150; };
    const QImage first = GrabUntil(*program, shownText, 30s);
    ASSERT_TRUE(shownText(first)) << "the chosen title shows no text; see "
                                  << KeepPicture(first, "demo-column-no-text.png");
    const auto changedText = [&](const QImage& s) {
        int changed = 0;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x)
                changed += isYellow(s.pixel(x, y)) != isYellow(first.pixel(x, y));
        return changed;
    };
    // A click the list takes while it is still busy with the first text
    // is lost: given again while the text stays.
    const auto changed = [&](const QImage& s) { return shownText(s) && changedText(s) > 100; };
    QImage second;
    for (int attempt = 0; attempt < 3 && !changed(second) && !program->Ended(); ++attempt) {
        Click(*window, from + 200 - window->x, bar + 24 - window->y);
        second = GrabUntil(*program, changed, 20s);
    }
    Save(second, "demo-column-second-text.png");
    EXPECT_TRUE(shownText(second)) << "the second title shows no text; see the picture";
    EXPECT_GT(changedText(second), 100) << "the text did not change to the second title's; see the picture";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
