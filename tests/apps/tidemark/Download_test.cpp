// The download dialog as a user reaches it in the running program: the
// tools menu opens it, the user checks a market, asks for whole files and
// starts; the day bars the loopback server serves land in the program's
// own data root; a notice the server sends on the dialog's connection is
// shown in a notice window over it.

#include <gtest/gtest.h>

#include <QColor>
#include <QDate>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/base/DataRoot.h"
#include "platform/testing/Window.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib last: its macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

constexpr char kDialogTitle[] = "数据下载/维护(通讯只要配置主服务器即可)";

// The loopback quote server serving a data root, on a port reserved for the
// test; its "PORT n" line tells which.
class LoopbackServerProcess {
public:
    explicit LoopbackServerProcess(const std::string& root, const std::vector<std::string>& extra = {})
    {
        // The server ends when its command input ends: the test holds it open.
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        std::vector<std::string> args = {ExecutableFolder() + "loopback_server", "--port",
                                         std::to_string(ReserveLoopbackPort()), "--root", root, "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[1]);
            close(out[0]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        std::string text;
        char c = 0;
        // Bounded: a server that never listens leaves the port 0.
        pollfd fd{m_out, POLLIN, 0};
        while (text.find('\n') == std::string::npos && poll(&fd, 1, 10000) > 0 && read(m_out, &c, 1) == 1)
            text += c;
        if (text.rfind("PORT ", 0) == 0)
            m_port = std::stoi(text.substr(5));
    }
    ~LoopbackServerProcess()
    {
        EndServer(m_pid, m_in);
        for (int fd : {m_in, m_out})
            if (fd >= 0)
                close(fd);
    }
    LoopbackServerProcess(const LoopbackServerProcess&) = delete;
    LoopbackServerProcess& operator=(const LoopbackServerProcess&) = delete;

    int port() const { return m_port; }

private:
    int m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_port = 0;
};

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A key with Alt held, as the keyboard sends it: the menu bar's mnemonics.
void PressAltKey(const std::string& display, unsigned long window, unsigned long keysym)
{
    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    for (int type : {KeyPress, KeyRelease}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = d;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(d);
        event.xkey.same_screen = True;
        event.xkey.state = Mod1Mask;
        event.xkey.keycode = XKeysymToKeycode(d, static_cast<KeySym>(keysym));
        event.xkey.time = CurrentTime;
        XSendEvent(d, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XCloseDisplay(d);
}

// A click of the left button at a point of the window.
void ClickAt(const std::string& display, const XSession::Window& w, int x, int y)
{
    Display* d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = d;
        event.xbutton.window = w.id;
        event.xbutton.root = DefaultRootWindow(d);
        event.xbutton.same_screen = True;
        event.xbutton.button = Button1;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.x_root = w.x + x;
        event.xbutton.y_root = w.y + y;
        // Clicks far apart in time: never taken for a double click.
        static Time clock = 1;
        event.xbutton.time = clock += 10000;
        XSendEvent(d, w.id, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XCloseDisplay(d);
}

// The dark pixels of a check mark inside the box centred near the point.
int CheckMarkPixels(const QImage& screen, int x, int y)
{
    int dark = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            dark += Luminance(screen.pixel(x + dx, y + dy)) < 80;
    return dark;
}

// The inside of the dialog's tree (template units 9..135 across, 9..150
// down of 300 by 206, counted from the bottom) on the screen.
QRect TreeInside(const XSession::Window& w)
{
    const double unit = w.width / 300.0;
    return QRect(w.x + static_cast<int>(9 * unit), w.y + w.height - static_cast<int>(197 * unit),
                 static_cast<int>(126 * unit), static_cast<int>(141 * unit));
}

// The dark pixels of the tree's items: inside its sunken edge, whose dark
// inner lines alone would pass for a list.
int TreeTextPixels(const QImage& screen, const XSession::Window& w)
{
    const QRect items = TreeInside(w).adjusted(4, 4, -4, -4) & screen.rect();
    int dark = 0;
    for (int y = items.top(); y <= items.bottom(); ++y)
        for (int x = items.left(); x <= items.right(); ++x)
            dark += Luminance(screen.pixel(x, y)) < 80;
    return dark;
}

// The download dialog: its own caption, or the server it connected to.
std::optional<XSession::Window> WaitForDialog(XSession& x, Process& program, std::chrono::milliseconds limit)
{
    const auto deadline = testing_support::DeadlineAfter(limit);
    do {
        for (const XSession::Window& w : x.WindowsOf(program.pid()))
            if (w.title == kDialogTitle || w.title.rfind("从 127.0.0.1:", 0) == 0)
                return w;
        x.WaitForWindowTitled(program, "no such window", 100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

bool IsDarkText(QRgb c) { return Luminance(c) < 90; }

// A program's root and a loopback server's, generated alike, the program's
// site naming the server.
struct ServedRoots {
    explicit ServedRoots(int stocks)
        : generated(GenerateDataRoot(serverRoot.str(), stocks) && GenerateDataRoot(root.str(), stocks)),
          server(serverRoot.str())
    {
        ready = generated && server.port() > 0 && WriteSite(root.str(), server.port());
    }

    testing_support::TempDir serverRoot;
    testing_support::TempDir root;
    bool generated;
    LoopbackServerProcess server;
    bool ready = false;
};

class DownloadTest : public VirtualScreenTest {
protected:
    // The program on a root whose site is a loopback server that sends the
    // notice on the download connection; the tools menu opens the dialog,
    // and the notice window captioned so is returned once its client area is
    // mostly of the page's colour (nullopt when no such window came). The
    // grab is kept under the name given.
    std::optional<XSession::Window> ShowPageNotice(const std::string& notice, const std::string& caption,
                                                   const std::function<bool(QRgb)>& pageColour,
                                                   const std::string& pictureName)
    {
        testing_support::TempDir serverRoot;
        testing_support::TempDir& root = m_noticeRoot;
        EXPECT_TRUE(GenerateDataRoot(serverRoot.str(), 5));
        EXPECT_TRUE(GenerateDataRoot(root.str(), 5));
        LoopbackServerProcess server(serverRoot.str(), {"--download-notice", notice});
        EXPECT_GT(server.port(), 0) << "the loopback server did not start";
        EXPECT_TRUE(WriteSite(root.str(), server.port()));

        Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
        std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s);
        EXPECT_TRUE(window) << "no main window; exit status " << program.Wait(0ms).value_or(-1);
        if (!window)
            return std::nullopt;
        if (auto tip = m_x->WaitForWindowTitled(program, "每日提示", 10s))
            m_x->PressKey(tip->id, XK_Escape);
        const std::optional<XSession::Window> dialog = OpenDownloadDialog(program, *window);
        EXPECT_TRUE(dialog) << "the tools menu did not open the download dialog";
        std::optional<XSession::Window> shown = m_x->WaitForWindowTitled(program, caption, 60s);
        EXPECT_TRUE(shown) << "no notice window captioned " << caption << "; see "
                           << KeepPicture(m_x->GrabScreen(), pictureName + "-missing.png");
        if (shown) {
            // The client area, below the caption, inside the frame.
            const QRect client(shown->x + 8, shown->y + 30, shown->width - 16, shown->height - 38);
            const auto filled = [&](const QImage& s) {
                return CountIn(s, client, pageColour) > client.width() * client.height() * 3 / 4;
            };
            const QImage screen = GrabUntil(program, filled, 60s);
            const std::string picture =
                KeepPicture(screen.copy(shown->x, shown->y, shown->width, shown->height), pictureName + ".png");
            EXPECT_TRUE(filled(screen)) << "the page does not fill the notice window; see " << picture;
            m_captionTextEnd = 0;
            const QImage caption =
                GrabUntil(program, [&](const QImage& s) { return CaptionTextEnd(s, *shown) - shown->x > 62; }, 30s);
            m_captionTextEnd = CaptionTextEnd(caption, *shown);
            KeepPicture(caption.copy(shown->x, shown->y, shown->width, shown->height), pictureName + "-caption.png");
            // Still over the dialog: the notice's centre lies inside it.
            if (dialog) {
                const QPoint centre(shown->x + shown->width / 2, shown->y + shown->height / 2);
                EXPECT_TRUE(QRect(dialog->x, dialog->y, dialog->width, dialog->height).contains(centre));
            }
        }
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
        return shown;
    }

    // The right end of the caption text of the window (screen x); the close
    // box at the right is left out. The text is white on an active caption
    // and light grey on an inactive one (a late window, such as the daily
    // tip on a loaded machine, can take the activation); both are lighter
    // than either caption's gradient.
    static int CaptionTextEnd(const QImage& s, const XSession::Window& w)
    {
        int end = 0;
        for (int y = std::max(w.y + 4, 0); y < w.y + 20 && y < s.height(); ++y)
            for (int x = std::max(w.x + 18, 0); x < w.x + w.width - 30 && x < s.width(); ++x)
                if (std::min({qRed(s.pixel(x, y)), qGreen(s.pixel(x, y)), qBlue(s.pixel(x, y))}) > 196)
                    end = std::max(end, x);
        return end;
    }
    int m_captionTextEnd = 0;
    // The program's root of ShowPageNotice, kept for the test to read.
    testing_support::TempDir m_noticeRoot;

    QImage FilledList(Process& program, const XSession::Window& dialog);

    // The started program's main window, its tip closed, and the tools
    // menu's download dialog (nullopt, the failure added, when either did
    // not come).
    std::optional<XSession::Window> StartWithDialog(Process& program)
    {
        const std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s);
        if (!window) {
            ADD_FAILURE() << "no main window; exit status " << program.Wait(0ms).value_or(-1);
            return std::nullopt;
        }
        if (auto tip = m_x->WaitForWindowTitled(program, "每日提示", 10s))
            m_x->PressKey(tip->id, XK_Escape);
        std::optional<XSession::Window> dialog = OpenDownloadDialog(program, *window);
        if (!dialog)
            ADD_FAILURE() << "the tools menu did not open the download dialog";
        return dialog;
    }

    // Whether a grab shows the code in the dialog's tree (template units
    // 7..137 across, 9..159 down of 300 by 206, counted from the bottom).
    std::function<bool(const QImage&)> TreeShows(const XSession::Window& dialog, const std::string& code)
    {
        SetGlyphDisplay(m_xvfb->name());
        const std::vector<Glyph> digits =
            Glyphs(Face("AR PL UMing CN", 12), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
        const double unit = dialog.width / 300.0;
        const QRect tree(dialog.x + static_cast<int>(7 * unit), dialog.y + dialog.height - static_cast<int>(199 * unit),
                         static_cast<int>(130 * unit), static_cast<int>(150 * unit));
        return [tree, digits, code](const QImage& s) { return FindLineWith(s, tree, code, &IsDarkText, digits) != ""; };
    }

    // A click on the fourth title opens the tools menu, a click on its
    // download entry the dialog; the dialog, or nullopt.
    std::optional<XSession::Window> OpenDownloadDialog(Process& program, const XSession::Window& window)
    {
        std::optional<XSession::Window> dialog;
        const auto menuDeadline = testing_support::DeadlineAfter(30s);
        do {
            // A loaded machine draws the menu bar after the main window maps.
            const QImage bar =
                GrabUntil(program, [](const QImage& s) { return MenuTitleCentre(s, 3).has_value(); }, 30s);
            const std::optional<QPoint> tools = MenuTitleCentre(bar, 3);
            if (!tools) {
                ADD_FAILURE() << "no menu bar";
                return std::nullopt;
            }
            ClickAt(m_xvfb->name(), window, tools->x() - window.x, tools->y() - window.y);
            // The menu is a window of its own just below the title.
            const auto popupDeadline = testing_support::DeadlineAfter(5s);
            std::optional<XSession::Window> popup;
            while (!popup && std::chrono::steady_clock::now() < popupDeadline) {
                for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
                    if (w.id != window.id && std::abs(w.x - tools->x()) < 100 && std::abs(w.y - tools->y()) < 60)
                        popup = w;
                if (!popup)
                    m_x->WaitForWindowTitled(program, "no such window", 100ms);
            }
            // Its second entry, below the first and a separator.
            if (popup)
                ClickAt(m_xvfb->name(), *popup, popup->width / 2, 36);
            else
                ADD_FAILURE() << "no menu window near the tools title";
            dialog = WaitForDialog(*m_x, program, 10s);
        } while (!dialog && std::chrono::steady_clock::now() < menuDeadline && !program.Ended());
        return dialog;
    }
};

TEST_F(DownloadTest, DayBarsDownloadedThroughTheDialogLandInTheDataRoot)
{
    // The server's root and the program's are generated alike; the program
    // loses its day bars of one stock, which the download brings back.
    testing_support::TempDir serverRoot;
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(serverRoot.str(), 20));
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    LoopbackServerProcess server(serverRoot.str());
    ASSERT_GT(server.port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSite(root.str(), server.port()));

    const std::string relative = "data/国内股票-上证证券/day/600000.day";
    const std::string served = ReadBytes(serverRoot / relative);
    ASSERT_FALSE(served.empty()) << "no day file " << relative << " in the generated root";
    ASSERT_TRUE(std::filesystem::remove(root / relative));

    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s);
    ASSERT_TRUE(window) << "no main window; exit status " << program.Wait(0ms).value_or(-1);
    if (auto tip = m_x->WaitForWindowTitled(program, "每日提示", 10s))
        m_x->PressKey(tip->id, XK_Escape);

    std::optional<XSession::Window> dialog = OpenDownloadDialog(program, *window);
    ASSERT_TRUE(dialog) << "the tools menu did not open the download dialog";

    // The list of markets arrives from the server.
    QImage screen;
    const auto listDeadline = testing_support::DeadlineAfter(30s);
    do {
        screen = m_x->GrabScreen();
    } while (TreeTextPixels(screen, *dialog) < 40 && std::chrono::steady_clock::now() < listDeadline);
    ASSERT_GE(TreeTextPixels(screen, *dialog), 40) << "no market list";
    // The range offered starts and ends on the data's last trading day,
    // though the clock stands years past it.
    {
        SetGlyphDisplay(m_xvfb->name());
        const std::vector<Glyph> digits = Glyphs(Face("AR PL UMing CN", 12),
                                                 {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-", "/"});
        // The two date fields stand in the upper right part of the dialog.
        const QRect area(dialog->x + dialog->width / 2, dialog->y + 30, dialog->width / 2, dialog->height / 4);
        const std::string clockYear = std::to_string(QDate::currentDate().year());
        const std::string dates = testing_support::PicturePath("download-dialog-dates.png");
        // A slow program paints the date fields well after the market list.
        screen = GrabUntil(
            program, [&](const QImage& s) { return FindLineWith(s, area, "2024/5/10", &IsDarkText, digits) != ""; },
            60s);
        screen.copy(dialog->x, dialog->y, dialog->width, dialog->height).save(QString::fromStdString(dates));
        EXPECT_NE(FindLineWith(screen, area, "2024/5/10", &IsDarkText, digits), "") << "no date 2024/5/10 in " << dates;
        EXPECT_EQ(FindLineWith(screen, area, clockYear, &IsDarkText, digits), "") << "a date of the clock's year in " << dates;
    }

    // A click on the first market's check box and one on "全部补充"
    // (whole files), where the dialog's layout puts them; Alt+B starts.
    // Each click is made again until its box shows the check mark: a click
    // that comes while the dialog is still busy may be lost.
    for (const QPoint box : {QPoint(60, 57), QPoint(226, 120)}) {
        const auto deadline = testing_support::DeadlineAfter(20s);
        bool checked = false;
        while (!checked && std::chrono::steady_clock::now() < deadline) {
            ClickAt(m_xvfb->name(), *dialog, box.x(), box.y());
            m_x->WaitForWindowTitled(program, "no such window", 300ms);
            checked = CheckMarkPixels(m_x->GrabScreen(), dialog->x + box.x(), dialog->y + box.y()) >= 5;
        }
        ASSERT_TRUE(checked) << "the box at " << box.x() << "," << box.y() << " stays unchecked";
    }
    PressAltKey(m_xvfb->name(), dialog->id, 'b');

    std::string got;
    const auto downloadDeadline = testing_support::DeadlineAfter(60s);
    while ((got = ReadBytes(root / relative)) != served && std::chrono::steady_clock::now() < downloadDeadline)
        m_x->WaitForWindowTitled(program, "no such window", 200ms);
    // The progress bar along the dialog's bottom is filled (blue) to its
    // end, once painted after the last file.
    const QPoint end(dialog->x + dialog->width * 9 / 10, dialog->y + dialog->height - 17);
    auto full = [&](const QImage& s) {
        const QRgb progress = s.pixel(end);
        return qBlue(progress) > 100 && qRed(progress) < 80;
    };
    screen = GrabUntil(program, full, 20s);
    const std::string picture = testing_support::PicturePath("download-dialog.png");
    screen.copy(dialog->x, dialog->y, dialog->width, dialog->height).save(QString::fromStdString(picture));
    EXPECT_TRUE(full(screen)) << "progress not full in " << picture;
    EXPECT_EQ(got.size(), served.size()) << "see " << picture;
    EXPECT_TRUE(got == served) << "the downloaded day bars differ from the server's; see " << picture;

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

// The pixels of the area that differ between two grabs.
int ChangedPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int changed = 0;
    for (int y = std::max(area.top(), 0); y <= area.bottom() && y < a.height() && y < b.height(); ++y)
        for (int x = std::max(area.left(), 0); x <= area.right() && x < a.width() && x < b.width(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    return changed;
}

// The dialog's market list as it stands once filled: two grabs in a row
// show it alike, as a busy program can still be adding markets when the
// first text shows, or empty the tree to fill it again as it connects.
QImage DownloadTest::FilledList(Process& program, const XSession::Window& dialog)
{
    QImage listed;
    GrabUntil(
        program,
        [&](const QImage& s) {
            const bool filled = TreeTextPixels(s, dialog) >= 40;
            const bool still = filled && !listed.isNull() && ChangedPixels(listed, s, TreeInside(dialog)) < 20;
            listed = filled ? s : QImage();
            return still;
        },
        30s);
    return listed.isNull() ? m_x->GrabScreen() : listed;
}

// A formula line chosen in the keyboard wizard over the dialog comes to it
// on the same message as a stock, carrying a formula instead of a stock
// record: it adds nothing, and the stock chosen next is added under its
// code.
TEST_F(DownloadTest, AStockChosenInTheWizardOverTheDialogIsAddedAndAFormulaIsNot)
{
    const ServedRoots roots(5);
    ASSERT_TRUE(roots.ready) << "no roots, or the loopback server did not start";
    Process program(ExecutableFolder() + "tidemark", {"--root", roots.root.str(), "-nologo"}, m_xvfb->name());
    const std::optional<XSession::Window> dialog = StartWithDialog(program);
    ASSERT_TRUE(dialog);
    const QImage listed = FilledList(program, *dialog);
    ASSERT_GE(TreeTextPixels(listed, *dialog), 40) << "no market list";
    KeepPicture(listed.copy(dialog->x, dialog->y, dialog->width, dialog->height), "download-wizard-before.png");

    // The wizard is pinned, as a user adding several stocks does: it stays
    // over the dialog after each Enter, the next code is typed into it.
    const std::optional<XSession::Window> wizard = WizardWithChosenLine(program, *dialog, "MACD");
    ASSERT_TRUE(wizard) << "no formula line in the wizard over the dialog; see "
                        << KeepPicture(m_x->GrabScreen(), "download-wizard-formula.png");
    ClickAt(m_xvfb->name(), *wizard, 7, 7);
    m_x->PressKey(wizard->id, XK_Return);
    // What a line adds, it adds while the wizard's Enter is handled; the
    // stock's line typed next is chosen only after that.
    for (const char key : std::string("600000"))
        m_x->PressKey(wizard->id, static_cast<unsigned long>(key));
    const QImage stockLine = GrabUntil(program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 45s);
    ASSERT_TRUE(ShowsChosenLine(stockLine, *wizard)) << "no stock line in the pinned wizard; see "
                                                     << KeepPicture(stockLine, "download-wizard-stock.png");
    EXPECT_LT(ChangedPixels(listed, stockLine, TreeInside(*dialog)), 20)
        << "the formula line changed the tree; see "
        << KeepPicture(stockLine.copy(dialog->x, dialog->y, dialog->width, dialog->height),
                       "download-wizard-formula-taken.png");
    m_x->PressKey(wizard->id, XK_Return);

    const auto added = TreeShows(*dialog, "600000");
    const QImage shown = GrabUntil(program, added, 30s);
    const std::string picture =
        KeepPicture(shown.copy(dialog->x, dialog->y, dialog->width, dialog->height), "download-wizard-added.png");
    EXPECT_TRUE(added(shown)) << "the chosen stock is not in the tree; see " << picture;
    EXPECT_FALSE(program.Ended()) << "the program ended";

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

// A stock chosen in the unpinned wizard over the dialog leaves the dialog
// active and on top: the next code typed on the keyboard opens the wizard
// over the dialog again, not over the main window, and lands in the tree.
TEST_F(DownloadTest, TheDialogKeepsTheKeyboardAfterAStockIsChosenInTheWizard)
{
    XTestKeyboard keyboard(m_xvfb->name());
    if (!keyboard.ok())
        GTEST_SKIP() << "the X test extension's library is not installed";
    const ServedRoots roots(5);
    ASSERT_TRUE(roots.ready) << "no roots, or the loopback server did not start";
    Process program(ExecutableFolder() + "tidemark", {"--root", roots.root.str(), "-nologo"}, m_xvfb->name());
    const std::optional<XSession::Window> dialog = StartWithDialog(program);
    ASSERT_TRUE(dialog);
    ASSERT_GE(TreeTextPixels(GrabUntil(program, [&](const QImage& s) { return TreeTextPixels(s, *dialog) >= 40; }, 30s),
                             *dialog),
              40)
        << "no market list";

    ASSERT_TRUE(ChooseInWizard(program, *dialog, "600000")) << "no keyboard wizard over the dialog";
    const auto listed = [&](const std::string& code) { return TreeShows(*dialog, code); };
    const QImage first = GrabUntil(program, listed("600000"), 30s);
    ASSERT_TRUE(listed("600000")(first)) << "the chosen stock is not in the tree; see "
                                         << KeepPicture(first, "download-keys-first.png");
    ASSERT_TRUE(m_x->WaitForFocus(program, dialog->id, 30s))
        << "the dialog lost the keyboard when the wizard went; see "
        << KeepPicture(m_x->GrabScreen(), "download-keys-lost.png");

    // Keys typed on the keyboard go where the input focus is.
    keyboard.Press('6');
    std::optional<XSession::Window> wizard = m_x->WaitForWindowTitled(program, "键盘精灵", 60s);
    ASSERT_TRUE(wizard) << "a digit typed after the choice opened no wizard; see "
                        << KeepPicture(m_x->GrabScreen(), "download-keys-no-wizard.png");
    // The rest of the code goes where the focus is: to the wizard only once
    // it has taken it, or a busy program's dialog gets the first digits.
    ASSERT_TRUE(m_x->WaitForFocus(program, wizard->id, 30s))
        << "the wizard did not take the keyboard; see " << KeepPicture(m_x->GrabScreen(), "download-keys-unfocused.png");
    keyboard.Type("00519");
    const QImage line = GrabUntil(program, [&](const QImage& s) { return ShowsChosenLine(s, *wizard); }, 45s);
    ASSERT_TRUE(ShowsChosenLine(line, *wizard)) << "no line for the typed code; see "
                                                << KeepPicture(line, "download-keys-line.png");
    // The list follows the typed code as the keys come: Return once it has
    // taken the last of them, two grabs in a row alike.
    const QRect lines(wizard->x, wizard->y, wizard->width, wizard->height);
    QImage settled = line;
    GrabUntil(
        program,
        [&](const QImage& s) {
            const bool still = ChangedPixels(settled, s, lines) == 0;
            settled = s;
            return still;
        },
        15s);
    keyboard.Press(XK_Return);
    const QImage second = GrabUntil(program, listed("600519"), 30s);
    KeepPicture(second.copy(dialog->x, dialog->y, dialog->width, dialog->height), "download-keys-kept.png");
    EXPECT_TRUE(listed("600519")(second)) << "the second code did not reach the dialog on top; see "
                                          << KeepPicture(second, "download-keys-second.png");
    EXPECT_TRUE(listed("600000")(second)) << "the dialog is no longer on top; see "
                                          << KeepPicture(second, "download-keys-covered.png");

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

// Escape in the wizard over the dialog sends the wizard away and leaves the
// dialog active and on top, as a choice does: the keyboard's Escape goes to
// the wizard, the keys after it to the dialog, whose next digit opens the
// wizard over it again.
TEST_F(DownloadTest, EscapeInTheWizardGivesTheKeyboardBackToTheDialog)
{
    XTestKeyboard keyboard(m_xvfb->name());
    if (!keyboard.ok())
        GTEST_SKIP() << "the X test extension's library is not installed";
    const ServedRoots roots(5);
    ASSERT_TRUE(roots.ready) << "no roots, or the loopback server did not start";
    Process program(ExecutableFolder() + "tidemark", {"--root", roots.root.str(), "-nologo"}, m_xvfb->name());
    const std::optional<XSession::Window> dialog = StartWithDialog(program);
    ASSERT_TRUE(dialog);
    const QImage listed = FilledList(program, *dialog);
    ASSERT_GE(TreeTextPixels(listed, *dialog), 40) << "no market list";

    for (int round = 0; round < 2; ++round) {
        const std::string name = "download-escape-" + std::to_string(round);
        // First a digit sent to the dialog, then one typed on the keyboard,
        // which reaches the dialog only while it has the keys.
        std::optional<XSession::Window> wizard;
        if (round == 0) {
            wizard = TypeIntoWizard(program, *dialog, "6");
        } else {
            keyboard.Press('6');
            wizard = m_x->WaitForWindowTitled(program, "键盘精灵", 60s);
        }
        ASSERT_TRUE(wizard) << "no wizard over the dialog; see " << KeepPicture(m_x->GrabScreen(), name + "-none.png");
        ASSERT_TRUE(m_x->WaitForFocus(program, wizard->id, 30s))
            << "the wizard has not the keys; see " << KeepPicture(m_x->GrabScreen(), name + "-unfocused.png");
        keyboard.Press(XK_Escape);
        const auto gone = testing_support::DeadlineAfter(30s);
        while (m_x->WaitForWindowTitled(program, "键盘精灵", 100ms) && std::chrono::steady_clock::now() < gone)
            m_x->GrabScreen();  // a round trip to the X server between looks
        ASSERT_FALSE(m_x->WaitForWindowTitled(program, "键盘精灵", 0ms)) << "Escape left the wizard";
        ASSERT_TRUE(m_x->WaitForFocus(program, dialog->id, 30s))
            << "Escape gave the keyboard away from the dialog; see "
            << KeepPicture(m_x->GrabScreen(), name + "-lost.png");
        // The dialog paints where the wizard stood once it has gone.
        const QImage after = GrabUntil(
            program, [&](const QImage& s) { return ChangedPixels(listed, s, TreeInside(*dialog)) < 20; }, 10s);
        KeepPicture(after.copy(dialog->x, dialog->y, dialog->width, dialog->height), name + ".png");
        EXPECT_LT(ChangedPixels(listed, after, TreeInside(*dialog)), 20)
            << "the dialog is no longer on top; see " << KeepPicture(after, name + "-covered.png");
    }

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

// With the server mode switched on in the program profile, the kind list
// ends with 修改服务器端日线数据, which opens the server data correction
// dialog over the download dialog; a stock chosen in the keyboard wizard
// from its code field and one typed bar, confirmed, reach the server.
TEST_F(DownloadTest, TheServerModesBarEditorReplacesATypedBarOnTheServer)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    QuoteServerProcess server(root.str(), {});
    ASSERT_GT(server.port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSite(root.str(), server.port()));
    std::filesystem::create_directories(root / "Setting");
    std::ofstream(root / "Setting" / "LumoStar.ini", std::ios::app) << "\r\n[DataDownload]\r\nServerMode=1\r\n";

    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s);
    ASSERT_TRUE(window) << "no main window; exit status " << program.Wait(0ms).value_or(-1);
    if (auto tip = m_x->WaitForWindowTitled(program, "每日提示", 10s))
        m_x->PressKey(tip->id, XK_Escape);
    const std::optional<XSession::Window> dialog = OpenDownloadDialog(program, *window);
    ASSERT_TRUE(dialog) << "the tools menu did not open the download dialog";

    // The kind list (template units 188..293 across, 7..19 down of 300 by
    // 206, counted from the bottom): its last entry.
    const double unit = dialog->width / 300.0;
    std::optional<XSession::Window> editor;
    for (int attempt = 0; attempt < 3 && !editor && !program.Ended(); ++attempt) {
        const std::vector<XSession::Window> before = m_x->WindowsOf(program.pid());
        ClickAt(m_xvfb->name(), *dialog, static_cast<int>(240 * unit), dialog->height - static_cast<int>((206 - 13) * unit));
        std::optional<XSession::Window> list;
        const auto listDeadline = testing_support::DeadlineAfter(10s);
        while (!list && std::chrono::steady_clock::now() < listDeadline) {
            for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
                if (std::none_of(before.begin(), before.end(), [&](const XSession::Window& b) { return b.id == w.id; }))
                    list = w;
            if (!list)
                m_x->WaitForWindowTitled(program, "no such window", 100ms);
        }
        const unsigned long target = list ? list->id : dialog->id;
        m_x->PressKey(target, XK_End);
        m_x->PressKey(target, XK_Return);
        editor = m_x->WaitForWindowTitled(program, "修改服务器数据", 10s);
    }
    ASSERT_TRUE(editor) << "修改服务器端日线数据 opened no editor; see "
                        << KeepPicture(m_x->GrabScreen(), "bar-editor-none.png");
    // Its labels read on the screen (the download dialog has none of them).
    SetGlyphDisplay(m_xvfb->name());
    const std::vector<Glyph> labels = Glyphs(Face("AR PL UMing CN", 12), {"代码", "日期", "开盘", "："});
    const QRect left(editor->x, editor->y, editor->width / 2, editor->height);
    const auto drawn = [&](const QImage& s) { return !FindLineWith(s, left, "代码", &IsDarkText, labels).empty(); };
    const QImage shown = GrabUntil(program, drawn, 30s);
    const std::string picture = KeepPicture(shown, "bar-editor.png");
    EXPECT_TRUE(drawn(shown)) << "the editor shows no 代码 field in " << picture;

    // The template's units (236 by 150) on the window, counted from its
    // bottom right, below whatever caption the window has.
    const double du = editor->width / 236.0;
    const auto at = [&](double x, double y) {
        return QPoint(static_cast<int>(x * du), editor->height - static_cast<int>((150 - y) * du));
    };
    const auto typeInto = [&](QPoint point, const std::string& text) {
        ClickAt(m_xvfb->name(), *editor, point.x(), point.y());
        for (const char key : text)
            m_x->PressKey(editor->id, static_cast<unsigned long>(key));
    };
    // The bar typed first: 修改到服务器 before a stock is chosen sends
    // nothing (it only takes the code field back); the code typed there
    // opens the wizard, whose Enter hands the stock to the editor.
    // Tab steps through the fields in order (the keys stay in order; a
    // click between them might come after them).
    typeInto(at(60, 31), "20261214");
    for (const char* value : {"10.5", "11", "10.2", "10.8", "123456", "123456"}) {
        m_x->PressKey(editor->id, XK_Tab);
        for (const char* key = value; *key; ++key)
            m_x->PressKey(editor->id, static_cast<unsigned long>(*key));
    }
    KeepPicture(m_x->GrabScreen(), "bar-editor-typed.png");
    ClickAt(m_xvfb->name(), *editor, at(118, 133).x(), at(118, 133).y());
    ASSERT_TRUE(ChooseInWizard(program, *editor, "600000")) << "no keyboard wizard over the editor's code field";
    // The code field (template 47..163 across, 8..18 down) holds the
    // chosen stock's code and name: dark ink where it was empty.
    const QPoint fieldTopLeft = at(47, 8), fieldBottomRight = at(163, 18);
    const QRect field(editor->x + fieldTopLeft.x(), editor->y + fieldTopLeft.y(),
                      fieldBottomRight.x() - fieldTopLeft.x(), fieldBottomRight.y() - fieldTopLeft.y());
    const auto chosen = [&](const QImage& s) { return CountIn(s, field, &IsDarkText) > 40; };
    const QImage taken = GrabUntil(program, chosen, 30s);
    ASSERT_TRUE(chosen(taken)) << "the wizard's Enter left the code field without the stock; see "
                               << KeepPicture(taken, "bar-editor-stock.png");
    std::vector<unsigned long> shownBefore;
    for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
        shownBefore.push_back(w.id);
    ClickAt(m_xvfb->name(), *editor, at(118, 133).x(), at(118, 133).y());
    const std::optional<XSession::Window> question = m_x->WaitForWindow(
        program,
        [&](const XSession::Window& w) {
            return w.title == "提示" && std::find(shownBefore.begin(), shownBefore.end(), w.id) == shownBefore.end();
        },
        30s);
    ASSERT_TRUE(question) << "修改到服务器 asked nothing; see " << KeepPicture(m_x->GrabScreen(), "bar-editor-sent.png");
    KeepPicture(m_x->GrabScreen(), "bar-editor-question.png");
    m_x->PressKeyWith(question->id, XK_Alt_L, XK_y);
    m_x->ReleaseModifier(question->id, XK_Alt_L);
    // Day bars (period 0x10) of 600000 in Shanghai: prices in thousandths,
    // the amount in thousands.
    ASSERT_TRUE(server.WaitLine("REPLACE-BARS", 60s))
        << "the server received no bar; see " << KeepPicture(m_x->GrabScreen(), "bar-editor-answered.png");
    EXPECT_EQ(server.line(), "REPLACE-BARS 10 1101 600000 20261214 10500 11000 10200 10800 123 123456");

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

TEST_F(DownloadTest, TheServersNoticeOnTheDownloadConnectionIsShownOverTheDialog)
{
    // The server tells the dialog's connection a notice before its market list.
    testing_support::TempDir serverRoot;
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(serverRoot.str(), 5));
    ASSERT_TRUE(GenerateDataRoot(root.str(), 5));
    LoopbackServerProcess server(serverRoot.str(), {"--download-notice", "今日盘后数据已更新至收盘，请下载。"});
    ASSERT_GT(server.port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSite(root.str(), server.port()));

    Process program(ExecutableFolder() + "tidemark", {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s);
    ASSERT_TRUE(window) << "no main window; exit status " << program.Wait(0ms).value_or(-1);
    if (auto tip = m_x->WaitForWindowTitled(program, "每日提示", 10s))
        m_x->PressKey(tip->id, XK_Escape);

    std::optional<XSession::Window> dialog = OpenDownloadDialog(program, *window);
    ASSERT_TRUE(dialog) << "the tools menu did not open the download dialog";
    std::optional<XSession::Window> notice = m_x->WaitForWindowTitled(program, "信息提示", 30s);
    ASSERT_TRUE(notice) << "no notice window over the download dialog";

    // Centred on the dialog.
    EXPECT_LE(std::abs((notice->x + notice->width / 2) - (dialog->x + dialog->width / 2)), 20);
    EXPECT_LE(std::abs((notice->y + notice->height / 2) - (dialog->y + dialog->height / 2)), 40);
    // Its text box, below the caption, carries the notice's text in dark
    // glyphs along its first line; the box's line below stays empty (the
    // text is one line) and shows the box's white face above 关闭.
    const QRect firstLine(notice->x + 20, notice->y + 28, notice->width - 60, 16);
    const QRect below(notice->x + 20, notice->y + 48, notice->width - 60, 10);
    auto count = [](const QImage& screen, const QRect& r, auto&& test) {
        int n = 0;
        for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), screen.height() - 1); ++y)
            for (int x = std::max(r.left(), 0); x <= std::min(r.right(), screen.width() - 1); ++x)
                n += test(Luminance(screen.pixel(x, y)));
        return n;
    };
    auto dark = [](int l) { return l < 100; };
    auto light = [](int l) { return l > 180; };
    // Until the notice has drawn itself the screen shows the dialog under
    // it there: the left end of its caption, navy (active) or grey
    // (inactive) from top to bottom, says it has.
    auto captioned = [&](const QImage& s) {
        for (int x = notice->x + 4; x <= notice->x + 5; ++x)
            for (int y = notice->y + 4; y <= notice->y + 21; ++y) {
                if (x < 0 || y < 0 || x >= s.width() || y >= s.height())
                    return false;
                const QRgb c = s.pixel(x, y) & 0xFFFFFF;
                if (c != 0x0A246A && c != 0x808080)
                    return false;
            }
        return true;
    };
    const QImage screen = GrabUntil(
        program,
        [&](const QImage& s) {
            return captioned(s) && count(s, below, light) > below.width() * below.height() * 9 / 10 &&
                   count(s, firstLine, dark) >= 150;
        },
        30s);
    const std::string picture = KeepPicture(screen.copy(notice->x, notice->y, notice->width, notice->height),
                                            "download-notice.png");
    ASSERT_TRUE(captioned(screen)) << "the notice was not drawn; see " << picture;
    EXPECT_GE(count(screen, firstLine, dark), 150) << "no notice text; see " << picture;
    EXPECT_GT(count(screen, below, light), below.width() * below.height() * 9 / 10) << "see " << picture;
    EXPECT_LT(count(screen, below, dark), 10) << "see " << picture;

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
}

// A notice in HTML is written to the settings' Notice.cfg and shown from
// there in the notice window's browser, captioned with the page's title.
TEST_F(DownloadTest, AServersNoticeInHtmlIsShownAsAPageCaptionedWithItsTitle)
{
    const std::string html = "<html><head><title>盘后公告</title></head>"
                             "<body style=\"margin:0;background:#2060c0\">今日盘后数据已更新</body></html>";
    const auto blue = [](QRgb c) { return qRed(c) < 60 && qGreen(c) > 80 && qGreen(c) < 120 && qBlue(c) > 170; };
    const std::optional<XSession::Window> shown = ShowPageNotice(html, "盘后公告", blue, "download-notice-html");
    ASSERT_TRUE(shown);
    // The caption drawn shows the title's four characters, not the two of
    // "提示" it had before the page came: its white text reaches past them.
    EXPECT_GT(m_captionTextEnd - shown->x, 62) << "the drawn caption is not the page's title";
    EXPECT_NE(ReadBytes(std::filesystem::path(m_noticeRoot.str()) / "Setting" / "Notice.cfg").find("盘后公告"), std::string::npos) << "the page was not kept in Notice.cfg";
}

// An address with a size and a caption opens the page in a window of
// exactly that size, under that caption.
TEST_F(DownloadTest, AServersNoticeAsAnAddressShowsThePageInAWindowOfItsSize)
{
    testing_support::HttpServer site([](const std::string&) {
        return testing_support::HttpServer::Reply(
            200, "<html><body style=\"margin:0;background:#20a040\">公告正文</body></html>");
    });
    const std::string notice = site.url("/notice.htm") + ";420;260;服务器公告";
    const auto green = [](QRgb c) { return qRed(c) < 60 && qGreen(c) > 140 && qGreen(c) < 190 && qBlue(c) < 90; };
    const std::optional<XSession::Window> shown = ShowPageNotice(notice, "服务器公告", green, "download-notice-address");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width, 420);
    EXPECT_EQ(shown->height, 260);
    EXPECT_FALSE(site.requests().empty());
}

}  // namespace
