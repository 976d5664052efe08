// The shell around the pages in the running program: a work area made by
// name in the page strip's work-area manager shows in the strip's menu and
// opens from it; a page's keyboard-wizard key typed on the board opens the
// page; the caption band paints the program's title and the page's caption
// over the skin bitmaps of the settings folder.

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

class ShellPagesTest : public PageStripTest {
protected:
    ShellPagesTest() : PageStripTest("shell-pages-menu-") {}

    // The data root with the page strip shown.
    void MakeRoot(testing_support::TempDir& root)
    {
        ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
        root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n");
    }

    // A right click on the strip's empty middle; the menu it opens.
    std::optional<XSession::Window> StripMenu(Process& program, const XSession::Window& window, int row)
    {
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        m_x->RightClick(window.id, 640 - window.x, row - window.y);
        return WaitForPopup(program, before, 20s);
    }
};

TEST_F(ShellPagesTest, AWorkAreaAddedByNameShowsInTheStripMenuAndOpens)
{
    testing_support::TempDir root;
    MakeRoot(root);
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board under the page strip";
    const std::optional<int> row = StripRow(m_x->GrabScreen());
    ASSERT_TRUE(row) << "no page strip";

    // Without any work area the menu offers the manager alone.
    std::optional<XSession::Window> menu = StripMenu(*program, *window, *row);
    ASSERT_TRUE(menu) << "no work-area menu on the strip";
    const int emptyMenuHeight = menu->height;
    Save(m_x->GrabScreen(), "work-area-menu-empty.png");
    m_x->PressKey(menu->id, XK_Down);
    m_x->PressKey(menu->id, XK_Return);
    std::optional<XSession::Window> manager = m_x->WaitForWindowTitled(*program, "设置/打开工作区...", 30s);
    ASSERT_TRUE(manager) << "管理工作区... did not open the manager";

    // 添加工作区 (its template place, 7,144 50x14 of 300x190 units, below
    // the caption) asks for the name.
    const double unit = manager->width / 300.0;
    const int caption = manager->height - static_cast<int>(190 * unit);
    // Clicks go to it once it stands painted (light where the board is dark).
    const QRect box(manager->x, manager->y, manager->width, manager->height);
    GrabUntil(*program, [&](const QImage& s) { return CountIn(s, box, [](QRgb c) { return Luminance(c) > 180; }) > box.width() * box.height() / 2; }, 30s);
    Click(*manager, static_cast<int>(32 * unit), caption + static_cast<int>(151 * unit));
    std::optional<XSession::Window> input = m_x->WaitForWindowTitled(*program, "请输入名称...", 30s);
    ASSERT_TRUE(input) << "添加工作区 asked for no name; see " << KeepPicture(m_x->GrabScreen(), "work-area-no-input.png");
    Type(input->id, "desk");
    Save(m_x->GrabScreen(), "work-area-name.png");
    m_x->PressKey(input->id, XK_Return);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (ReadFile(root.str() + "Setting/WindowTab.ini").find("[desk]") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline && !program->Ended())
        m_x->GrabScreen();
    ASSERT_NE(ReadFile(root.str() + "Setting/WindowTab.ini").find("[desk]"), std::string::npos)
        << "the work area was not written";
    m_x->PressKey(manager->id, XK_Escape);

    // The strip's menu lists it now (a row and a separator more); its entry opens it.
    std::optional<XSession::Window> listed;
    for (int attempt = 0; attempt < 3 && !listed; ++attempt) {
        listed = StripMenu(*program, *window, *row);
        if (listed && listed->height <= emptyMenuHeight) {
            m_x->PressKey(listed->id, XK_Escape);
            listed.reset();
        }
    }
    ASSERT_TRUE(listed) << "the work area is not in the strip's menu";
    Save(m_x->GrabScreen(), "work-area-menu-listed.png");
    m_x->PressKey(listed->id, XK_Down);
    m_x->PressKey(listed->id, XK_Return);
    const std::string profile = root.str() + "Setting/LumoStar.ini";
    const auto opened = std::chrono::steady_clock::now() + 30s;
    while (ReadFile(profile).find("TAB页面分组=desk") == std::string::npos &&
           std::chrono::steady_clock::now() < opened && !program->Ended())
        m_x->GrabScreen();
    EXPECT_NE(ReadFile(profile).find("TAB页面分组=desk"), std::string::npos) << "the work area was not opened";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

TEST_F(ShellPagesTest, APagesKeyTypedOnTheBoardOpensThePage)
{
    testing_support::TempDir root;
    MakeRoot(root);
    // A page of its own (a second quote board, its page file empty: the
    // defaults) with the key 88.
    root.write("SelfDir/页面设置.cfg", "[KEYPAGE]\n页面ID=26201\n快键=88\n描述=\n");
    root.write("SelfDir/KEYPAGE.qte", "");
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board under the page strip";
    QImage screen = m_x->GrabScreen();
    const std::optional<int> row = StripRow(screen);
    ASSERT_TRUE(row) << "no page strip";
    const std::optional<Span> boardTab = InkSpan(screen, *row);
    ASSERT_TRUE(boardTab) << "no tab for the start page";

    TypeCode(*program, *window, "88", "page-key-wizard.png");
    // The page opens in front with a tab of its own, right of the board's.
    auto keyPageInFront = [&](const QImage& s) {
        const std::optional<Span> current = CurrentTab(s, *row);
        return current && current->left > boardTab->right - 4;
    };
    screen = GrabUntil(*program, keyPageInFront, 30s);
    EXPECT_TRUE(keyPageInFront(screen)) << "88 did not open the page; see " << KeepPicture(screen, "page-key-opened.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

bool IsCaptionBlue(QRgb c) { return qRed(c) < 20 && qGreen(c) > 60 && qGreen(c) < 100 && qBlue(c) > 140; }
bool IsCaptionWhite(QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; }
bool IsCaptionYellow(QRgb c) { return qRed(c) > 220 && qGreen(c) > 220 && qBlue(c) > 100 && qBlue(c) < 200; }

TEST_F(ShellPagesTest, TheCaptionBandShowsTheTitleAndThePageCaptionOverTheSkin)
{
    testing_support::TempDir root;
    MakeRoot(root);
    // The skin: a plain blue middle and darker ends.
    QImage mid(8, 24, QImage::Format_RGB32);
    mid.fill(qRgb(0, 80, 170));
    QImage ends(6, 24, QImage::Format_RGB32);
    ends.fill(qRgb(0, 40, 90));
    std::filesystem::create_directories(root.path() / "Setting");
    ASSERT_TRUE(mid.save(QString::fromStdString((root.path() / "Setting" / "title_Mid.bmp").string()), "BMP"));
    ASSERT_TRUE(ends.save(QString::fromStdString((root.path() / "Setting" / "title_LeftRight.bmp").string()), "BMP"));

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board under the page strip";
    // The band: the rows near the top that the skin's blue spans across.
    auto bandOf = [](const QImage& s) {
        QRect band;
        for (int y = 0; y < 80; ++y)
            if (CountIn(s, QRect(400, y, 800, 1), &IsCaptionBlue) > 300)
                band = band.isNull() ? QRect(400, y, 800, 1) : band.united(QRect(400, y, 800, 1));
        return band;
    };
    auto painted = [&](const QImage& s) {
        const QRect band = bandOf(s);
        return band.height() > 10 && CountIn(s, band, &IsCaptionWhite) > 30 && CountIn(s, band, &IsCaptionYellow) > 10;
    };
    const QImage screen = GrabUntil(*program, painted, 30s);
    const QRect band = bandOf(screen);
    EXPECT_TRUE(painted(screen)) << "no caption over the skin: band " << band.height() << " rows, title "
                                 << CountIn(screen, band, &IsCaptionWhite) << ", page "
                                 << CountIn(screen, band, &IsCaptionYellow) << "; see "
                                 << KeepPicture(screen, "caption-band.png");
    Save(screen, "caption-band.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace

namespace {

using namespace e2e;

// The trend arrows' red (the breadth bars' own red is brighter).
bool IsArrowRed(QRgb c) { return qRed(c) > 190 && qRed(c) < 240 && qGreen(c) < 40 && qBlue(c) < 40; }
bool IsBarGreen(QRgb c) { return qRed(c) < 40 && qGreen(c) > 230 && qBlue(c) < 40; }

class StatusBarTest : public ProgramScreenTest {};

TEST_F(StatusBarTest, TheBreadthBarsShowTheirTrendArrowsBelowThem)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    root.write("Setting/AdvanceFile.cfg", "[状态条设置]\nStatus_RedGreen=1\n");
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    // The breadth area sits just left of the status icons at the bar's right end.
    const QRect breadth(900, window->y + window->height - 60, 290, 60);
    auto shown = [&](const QImage& s) { return CountIn(s, breadth, &IsBarGreen) > 50 && CountIn(s, breadth, &IsArrowRed) > 20; };
    const QImage screen = GrabUntil(*program, shown, 30s);
    EXPECT_TRUE(shown(screen)) << "bars " << CountIn(screen, breadth, &IsBarGreen) << ", arrows "
                               << CountIn(screen, breadth, &IsArrowRed) << "; see "
                               << KeepPicture(screen, "status-breadth.png");
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
