// The money-flow page in the running program: a new page from the page
// strip's 页面 button is a split page; its empty cell's menu 单元操作 → 插入内容
// → Level2 → 沃澜实时监控 puts the money-flow page into it.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

std::string ProgramPath() { return ExecutableFolder() + "tidemark"; }

bool IsYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; }
// The strip's own grey, and the light face of its current tab and buttons.
bool IsStripGrey(QRgb c) { return qRed(c) == 72 && qGreen(c) == 72 && qBlue(c) == 72; }
bool IsFace(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 190 && qBlue(c) < 230; }

bool IsLight(QRgb c) { return Luminance(c) > 180; }
bool IsDark(QRgb c) { return Luminance(c) < 80; }
bool IsRed(QRgb c) { return qRed(c) > 100 && qGreen(c) < 40 && qBlue(c) < 40; }
// The money-flow page's own grey (0x303030).
bool IsPageGrey(QRgb c) { return qRed(c) == 0x30 && qGreen(c) == 0x30 && qBlue(c) == 0x30; }

int CountIn(const QImage& s, const QRect& r, bool (*colour)(QRgb))
{
    int n = 0;
    for (int y = std::max(r.top(), 0); y <= r.bottom() && y < s.height(); ++y)
        for (int x = std::max(r.left(), 0); x <= r.right() && x < s.width(); ++x)
            n += colour(s.pixel(x, y));
    return n;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The page strip: the first band of its grey below the menu bar; the row
// through its middle.
std::optional<int> StripRow(const QImage& s)
{
    for (int y = 40; y < 200; ++y)
        if (CountIn(s, QRect(300, y, 600, 1), IsStripGrey) > 590)
            return y + 7;
    return std::nullopt;
}

struct Span {
    int left = 0, right = 0;
    int centre() const { return (left + right) / 2; }
};

// Runs of the light face along a row of the strip above the texts, left
// to right: the current tab at the left, the buttons at the right.
std::vector<Span> FaceRuns(const QImage& s, int row)
{
    std::vector<Span> runs;
    for (int x = 0; x < s.width(); ++x) {
        if (!IsFace(s.pixel(x, row)))
            continue;
        if (runs.empty() || runs.back().right != x - 1)
            runs.push_back({x, x});
        else
            runs.back().right = x;
    }
    std::erase_if(runs, [](const Span& r) { return r.right - r.left < 20; });
    return runs;
}

// The text of the tabs at the strip's left: light or red ink on the
// strip's grey (a tab with its separator counts as one); the start page's
// single tab is found this way.
std::optional<Span> InkSpan(const QImage& s, int row)
{
    std::optional<Span> span;
    for (int x = 0; x < s.width() / 2; ++x) {
        bool ink = false;
        for (int dy = -6; dy <= 6 && !ink; ++dy)
            ink = !IsStripGrey(s.pixel(x, row + dy));
        if (!ink)
            continue;
        if (!span)
            span = Span{x, x};
        span->right = x;
    }
    return span;
}

// The current tab: the light face in the left half of the strip.
std::optional<Span> CurrentTab(const QImage& s, int row)
{
    for (const Span& face : FaceRuns(s, row - 3))
        if (face.right < s.width() / 2)
            return face;
    return std::nullopt;
}

// The quote board: codes and names in the grids' light grey at the left.
bool ShowsBoard(const QImage& s) { return CountIn(s, QRect(100, 140, 140, 260), IsBoardText) > 300; }

class MoneyFlowPageTest : public VirtualScreenTest {
protected:
    void SetUp() override
    {
        VirtualScreenTest::SetUp();
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        m_display = XOpenDisplay(m_xvfb->name().c_str());
        ASSERT_NE(m_display, nullptr);
    }
    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    QImage GrabUntil(Process& program, const std::function<bool(const QImage&)>& accept,
                     std::chrono::milliseconds limit)
    {
        QImage screen;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            screen = m_x->GrabScreen();
        } while (!accept(screen) && std::chrono::steady_clock::now() < deadline && !program.Ended());
        return screen;
    }
    QImage Save(const QImage& screen, const char* name)
    {
        screen.save(QString::fromStdString(testing_support::PicturePath(name)));
        return screen;
    }
    // The program on the root with the page strip shown; its main window
    // once the board stands in it.
    std::optional<XSession::Window> Start(std::optional<Process>& program, const std::string& root)
    {
        program.emplace(ProgramPath(), std::vector<std::string>{"--root", root, "-nologo"}, m_xvfb->name());
        std::optional<XSession::Window> window = m_x->WaitForMainWindow(*program, 60s, &IsMaximised);
        if (!window || !ShowsBoard(GrabUntil(*program, &ShowsBoard, 30s)))
            return std::nullopt;
        return window;
    }
    // The popup windows the program shows besides its main window.
    std::vector<XSession::Window> Popups(Process& program, unsigned long mainWindow)
    {
        std::vector<XSession::Window> popups;
        for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
            if (w.id != mainWindow && w.width < 400 && w.height > 40)
                popups.push_back(w);
        return popups;
    }
    // The 页面 button's menu, then the keys on it; true once a window of
    // the title stands on the screen.
    std::optional<XSession::Window> PageMenu(Process& program, const XSession::Window& window,
                                             const std::vector<unsigned long>& keys, const std::string& title)
    {
        const QImage s = m_x->GrabScreen();
        const std::optional<int> row = StripRow(s);
        if (!row)
            return std::nullopt;
        const std::vector<Span> faces = FaceRuns(s, *row - 3);
        if (faces.empty())
            return std::nullopt;
        // From the right: the narrow ◆ is left out by its width, so the
        // last wide face is the 页面 button.
        const Span button = faces.back();
        Click(window, button.centre() - window.x, *row - window.y);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (Popups(program, window.id).empty() && std::chrono::steady_clock::now() < deadline && !program.Ended())
            m_x->GrabScreen();
        if (Popups(program, window.id).empty())
            return std::nullopt;
        Save(m_x->GrabScreen(), ("money-flow-menu-" + std::to_string(keys.size()) + ".png").c_str());
        for (unsigned long key : keys)
            m_x->PressKey(window.id, key);
        std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(program, title, 30s);
        if (dialog) {
            // Keys go to it once it stands painted on the screen (light
            // where the board below it is dark).
            const QRect box(dialog->x, dialog->y, dialog->width, dialog->height);
            GrabUntil(program, [&](const QImage& s) { return CountIn(s, box, IsLight) > box.width() * box.height() / 2; },
                      30s);
        }
        return dialog;
    }
    // A click on the test's own connection, done by the server before any
    // key the X session sends after it.
    void Click(const XSession::Window& window, int x, int y)
    {
        ClickAt(m_display, window, x, y);
        XSync(m_display, False);
    }
    void Type(unsigned long window, const std::string& text)
    {
        for (char c : text)
            m_x->PressKey(window, static_cast<unsigned long>(c));
    }

    Display* m_display = nullptr;
};

TEST_F(MoneyFlowPageTest, ASplitCellsLevel2UnitShowsTheMoneyFlowPage)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 40));
    std::filesystem::create_directories(root.path() / "Setting");
    std::ofstream(root.path() / "Setting" / "AdvanceFile.cfg") << "[Tab设置]\n页面管理是否显示=1\n";

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str());
    ASSERT_TRUE(window) << "no board at the start";

    // 页面 → 新建: a new page, a split page whose one cell is empty.
    std::optional<XSession::Window> dialog = PageMenu(*program, *window, {XK_Down, XK_Return}, "新建页面");
    ASSERT_TRUE(dialog) << "no new-page dialog from the 页面 button";
    const QRect nameBox(dialog->x + 82, dialog->y + 36, 170, 12), keyBox(dialog->x + 79, dialog->y + 63, 98, 12);
    Type(dialog->id, "money");
    ASSERT_GT(CountIn(GrabUntil(*program, [&](const QImage& s) { return CountIn(s, nameBox, IsDark) > 40; }, 30s),
                      nameBox, IsDark), 40) << "the name does not show";
    Click(*dialog, keyBox.center().x() - dialog->x, keyBox.center().y() - dialog->y);
    ASSERT_GT(CountIn(GrabUntil(*program, [&](const QImage& s) { return CountIn(s, keyBox, IsDark) > 4; }, 30s),
                      keyBox, IsDark), 4) << "no caret in the key edit";
    Type(dialog->id, "mf");
    ASSERT_GT(CountIn(GrabUntil(*program, [&](const QImage& s) { return CountIn(s, keyBox, IsDark) > 30; }, 30s),
                      keyBox, IsDark), 30) << "the key does not show";
    m_x->PressKey(dialog->id, XK_Return);
    const QRect prompt(440, 525, 400, 45);
    QImage screen = GrabUntil(*program, [&](const QImage& s) { return !ShowsBoard(s) && CountIn(s, prompt, IsLight) > 100; },
                              30s);
    ASSERT_GT(CountIn(screen, prompt, IsLight), 100) << "the new page's empty cell shows no prompt";

    // The cell menu: 单元操作 → 插入内容 (its last entry) → Level2 (the ninth
    // unit) → 沃澜实时监控 (its first).
    m_x->RightClick(window->id, 640 - window->x, 400 - window->y);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (Popups(*program, window->id).empty() && std::chrono::steady_clock::now() < deadline && !program->Ended())
        m_x->GrabScreen();
    ASSERT_FALSE(Popups(*program, window->id).empty()) << "no unit menu";
    // A submenu opens with its first entry chosen.
    std::vector<unsigned long> keys{XK_Down, XK_Down, XK_Right, XK_Up, XK_Right};
    keys.insert(keys.end(), 8, XK_Down);
    keys.insert(keys.end(), {XK_Right, XK_Return});
    for (unsigned long key : keys)
        m_x->PressKey(window->id, key);

    // The money-flow page: its dark grey page with the net-amount chart.
    auto showsMoneyFlow = [&](const QImage& s) {
        return CountIn(s, prompt, IsLight) < 20 && CountIn(s, QRect(0, 140, 1280, 780), IsPageGrey) > 200000;
    };
    screen = Save(GrabUntil(*program, showsMoneyFlow, 30s), "money-flow-page.png");
    EXPECT_TRUE(showsMoneyFlow(screen)) << "the money-flow page does not show";
    ASSERT_FALSE(program->Ended()) << "the program ended";
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(30s).value_or(-1), 0);
}

}  // namespace
