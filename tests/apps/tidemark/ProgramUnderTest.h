#pragma once
// The built program run as a user runs it: a process of its own on a data
// root of its own, on an X server, watched through the X server (its main
// window, what the screen shows) and through its exit status.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QPoint>
#include <gtest/gtest.h>

#include "platform/testing/Window.h"
#include "tests/support/TempDir.h"

struct _XDisplay;

namespace e2e {

using namespace std::chrono_literals;

// A child process in a process group of its own; ended (SIGKILL) when the
// object goes while it runs. Nothing it started outlives it: the rest of its
// group is ended with it, or as soon as a wait finds it ended.
class Process {
public:
    Process(const std::string& program, const std::vector<std::string>& args, const std::string& display);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return m_pid > 0; }
    int pid() const { return m_pid; }
    // Sends the signal (SIGTERM: the request to end).
    void Signal(int signal);
    // Whether it has ended (without waiting).
    bool Ended();
    // Waits for the end within the limit: the exit status, 128 + the signal
    // for a process a signal ended, nullopt when it still runs.
    std::optional<int> Wait(std::chrono::milliseconds limit);

private:
    std::string m_name;
    int m_pid = -1;
    int m_pidfd = -1;
    std::optional<int> m_status;
};

// A connection to the X server, for finding a process's window, grabbing
// the screen and asking a window to close as a window manager would.
class XSession {
public:
    explicit XSession(const std::string& display);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ok() const { return m_display != nullptr; }
    int screenWidth() const;
    int screenHeight() const;

    struct Window {
        unsigned long id = 0;
        int x = 0, y = 0, width = 0, height = 0;
        std::string title;
    };
    // The mapped top-level window of the process with the largest area.
    std::optional<Window> MainWindowOf(int pid);
    // Every mapped top-level window of the process.
    std::vector<Window> WindowsOf(int pid);
    // Waits (bounded) until the process shows a main window that the test
    // accepts; the window, or nullopt.
    std::optional<Window> WaitForMainWindow(Process& process, std::chrono::milliseconds limit,
                                            bool (*accept)(const Window&, XSession&) = nullptr);
    // The whole screen as the X server shows it.
    QImage GrabScreen();
    // WM_DELETE_WINDOW, as the window manager's close button sends it.
    void RequestClose(unsigned long window);
    // The top-level window that has the X input focus (where real keys go), or 0.
    unsigned long FocusedTopLevel();
    // Waits (bounded) until the top-level window has the X input focus, so
    // that real keys reach it; whether it has.
    bool WaitForFocus(Process& process, unsigned long window, std::chrono::milliseconds limit);
    // The process's mapped top-level window with the title, waited for (bounded).
    std::optional<Window> WaitForWindowTitled(Process& process, const std::string& title,
                                              std::chrono::milliseconds limit);
    // ... and the first one the test wants.
    std::optional<Window> WaitForWindow(Process& process, const std::function<bool(const Window&)>& wanted,
                                        std::chrono::milliseconds limit);
    // A key pressed and released in the window (an X key symbol, e.g. 'y').
    void PressKey(unsigned long window, unsigned long keysym);
    // A left click at a point of the window (its own coordinates).
    void Click(unsigned long window, int x, int y);
    // A modifier key (XK_Control_L, ...) pressed and held, then a key
    // pressed and released with it; the modifier stays down until
    // ReleaseModifier (the program reads it when it takes the key, which
    // may be after all the events have arrived).
    void PressKeyWith(unsigned long window, unsigned long modifierKeysym, unsigned long keysym);
    void ReleaseModifier(unsigned long window, unsigned long modifierKeysym);
    // A right click at a point of the window.
    void RightClick(unsigned long window, int x, int y);
    // A button (1 left, 3 right) pressed at one point, moved in steps to the
    // other and released there.
    void Drag(unsigned long window, int x0, int y0, int x1, int y1, unsigned int button = 1);

private:
    _XDisplay* m_display = nullptr;
};

// A keyboard on the X server: keys pressed through the XTEST extension go
// where real key presses go (the input focus, grabs included), with the
// modifiers the X server tracks. The library is opened at run time, so the
// test needs no development files of it.
class XTestKeyboard {
public:
    explicit XTestKeyboard(const std::string& display);
    ~XTestKeyboard();
    XTestKeyboard(const XTestKeyboard&) = delete;
    XTestKeyboard& operator=(const XTestKeyboard&) = delete;

    bool ok() const { return m_display && m_fake; }
    // A key (an X key symbol) pressed and released.
    void Press(unsigned long keysym);
    // The modifier held while the key goes down and up.
    void Chord(unsigned long modifier, unsigned long keysym);
    // Text as typed on a US keyboard: an upper-case letter or a shifted
    // symbol ("(", ":", ...) with Shift held.
    void Type(const std::string& text);
    // Waits until the X server has taken every key sent so far, so that
    // input sent after it on another connection comes after them.
    void Sync();

private:
    void Key(unsigned long keysym, bool down);

    _XDisplay* m_display = nullptr;
    void* m_library = nullptr;
    int (*m_fake)(_XDisplay*, unsigned int, int, unsigned long) = nullptr;
};

// A mouse on the X server: buttons pressed through the XTEST extension
// arrive as real presses, stamped by the server, at the window under the
// pointer; two quick clicks at one point are a double click to the program.
class XTestMouse {
public:
    explicit XTestMouse(const std::string& display);
    ~XTestMouse();
    XTestMouse(const XTestMouse&) = delete;
    XTestMouse& operator=(const XTestMouse&) = delete;

    bool ok() const { return m_display && m_motion && m_button; }
    // The pointer moved to the screen point, then the left button clicked
    // there the given number of times, at once.
    void Click(int screenX, int screenY, int times = 1);
    // The pointer moved to the screen point, no button pressed (a hover).
    void MoveTo(int screenX, int screenY);

private:
    _XDisplay* m_display = nullptr;
    void* m_library = nullptr;
    int (*m_motion)(_XDisplay*, int, int, int, unsigned long) = nullptr;
    int (*m_button)(_XDisplay*, unsigned int, int, unsigned long) = nullptr;
};

// A loopback port of this test's own, held until the test's process ends:
// bound (not listening), so the system never gives it to another test's
// server, while a server of this test may listen on it, and stop and listen
// again. A program whose server has ended is refused there rather than
// logging in to another test's server that took the port; 0 when no port
// could be had.
int ReserveLoopbackPort();

// The loopback quote server on a data root, on a port reserved for the test
// (or the one the extra arguments name), as a child process whose event
// lines the test reads and to which it sends commands.
class QuoteServerProcess {
public:
    QuoteServerProcess(const std::string& root, const std::vector<std::string>& extraArgs);
    ~QuoteServerProcess();
    QuoteServerProcess(const QuoteServerProcess&) = delete;
    QuoteServerProcess& operator=(const QuoteServerProcess&) = delete;

    // 0 when it did not start listening.
    int port() const { return m_port; }
    // One line of the server's command language ("replay 120", ...).
    // False when the server did not take the whole line.
    [[nodiscard]] bool Command(const std::string& line);
    // Waits (bounded) for an output line starting with the text.
    bool WaitLine(const std::string& start, std::chrono::milliseconds limit);
    // The line the last WaitLine found.
    const std::string& line() const { return m_line; }

private:
    int m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_port = 0;
    std::string m_pending;
    std::string m_line;
};

// Ends a loopback server the test started (its command input given): at
// once, or, under the sanitizers, by closing its input and waiting (bounded)
// for its orderly end. The input is closed then.
void EndServer(int pid, int& commandInput);

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// A block file (its folder made): the value 888, then 8 bytes a stock
// (market type, six characters).
void WriteBlockFile(const std::filesystem::path& path, const std::vector<std::pair<uint16_t, std::string>>& codes);

// Tab-separated fields; without the empty field after a closing tab when
// the trailing empty field is not kept.
std::vector<std::string> SplitTabs(const std::string& text, bool keepEmptyLast = true);

// The clipboard's text as another program asks for it (UTF-8); empty when
// no owner answers within the limit.
std::string ReadClipboard(const std::string& displayName, std::chrono::milliseconds limit);

// Points the root's site list at the quote port (the data generator's
// site-only run); true when it succeeded.
bool WriteSite(const std::string& root, int quotePort);

// Runs the data generator into the folder, with more of its options when
// given; true when it succeeded.
bool GenerateDataRoot(const std::string& root, int stocks, const std::vector<std::string>& more = {});

// A test on its own virtual screen of 1280x1024 with an X session on it;
// skipped where Xvfb is not installed.
// Whether the window covers the screen (a panel may take a tenth of its height).
bool IsMaximised(const XSession::Window& w, XSession& x);

// Perceived brightness of a pixel, 0 to 255.
int Luminance(QRgb c);

// The report grids' text in the default scheme of the public data: the light
// grey (0xE5E5E5) of the quote board's header, codes and names (lighter
// than the window face around the pages).
bool IsBoardText(QRgb c);

// The centre of the menu bar's n-th title (from 0): runs of columns with dark
// text in the band below the caption, apart by wider gaps.
std::optional<QPoint> MenuTitleCentre(const QImage& screen, int n);

// A click of the left button at a point of the window, sent on the caller's
// own display connection, far in time from the last one (never a double click).
void ClickAt(_XDisplay* d, const XSession::Window& w, int x, int y);

class VirtualScreenTest : public ::testing::Test {
protected:
    // Whatever this process drew on the display goes before the display.
    ~VirtualScreenTest() override;

    void SetUp() override
    {
        if (!tidemark::testing::VirtualDisplay::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        m_xvfb.emplace(1280, 1024);
        ASSERT_TRUE(m_xvfb->ok());
        m_x.emplace(m_xvfb->name());
        ASSERT_TRUE(m_x->ok());
    }

    // Grabs the screen until the test accepts it, the limit passes or the
    // program ends; the last grab.
    QImage GrabUntil(Process& program, const std::function<bool(const QImage&)>& accept,
                     std::chrono::milliseconds limit);
    // Keeps the picture under the name; the picture.
    static QImage Save(const QImage& screen, const std::string& name);
    // Keeps the picture under the name; its path, for a failure's message.
    static std::string KeepPicture(const QImage& screen, const std::string& name);
    // Waits (bounded) until the profile of the program on the root holds the text.
    bool WaitForProfile(Process& program, const std::filesystem::path& root, const std::string& text);
    // The code typed on the window: its first key until the keyboard wizard
    // comes (a key typed while a prompt of the start stands is lost), the
    // rest into the wizard. The wizard; nullopt when none came.
    std::optional<XSession::Window> TypeIntoWizard(Process& program, const XSession::Window& window,
                                                   const std::string& code);
    // The code typed on the window once (its first key brings the keyboard
    // wizard) and, once the wizard shows its line chosen (waited for,
    // bounded), Enter; a fatal failure when no wizard comes. The screen with
    // the chosen line is kept as the picture when a name is given.
    void TypeCode(Process& program, const XSession::Window& window, const std::string& code,
                  const std::string& picture = {});
    // The code typed on the window until the keyboard wizard shows a line
    // chosen for it (bounded); the wizard, nullopt when none came.
    std::optional<XSession::Window> WizardWithChosenLine(Process& program, const XSession::Window& window,
                                                         const std::string& code);
    // The code typed into the keyboard wizard and, once the wizard shows its
    // line chosen (waited for, bounded), Enter; false when no wizard came.
    bool ChooseInWizard(Process& program, const XSession::Window& window, const std::string& code);
    // The stock's day chart: its code chosen in the keyboard wizard, then F5
    // when it opens on its minute chart. The last grab; nullopt when no
    // wizard came.
    std::optional<QImage> OpenDayChart(Process& program, const XSession::Window& window, const std::string& code);
    // The stock's chart page: its code typed and its line chosen in the
    // keyboard wizard, until the right bar's title shows; the pictures of a
    // failure are named with the prefix.
    void OpenChart(Process& program, const XSession::Window& window, const std::string& code,
                   const std::string& picturePrefix);
    // The day chart of the start board's first row: the row clicked, then
    // Return until the chart shows (bounded); a fatal failure, with the
    // picture kept under the name, when none comes.
    void OpenFirstRowChart(Process& program, const XSession::Window& window, const std::string& picture);
    // The board row at a point of the window copied with Ctrl+C and read
    // back from the desktop's clipboard (bounded); empty when no row came.
    std::string CopyBoardRow(Process& program, const XSession::Window& window, int x, int y);

    std::optional<tidemark::testing::VirtualDisplay> m_xvfb;
    std::optional<XSession> m_x;
};

// A test of the program connected to the loopback quote server on a data
// root they share.
class ConnectedScreenTest : public VirtualScreenTest {
protected:
    // The server standing as its arguments say (at the opening, no pushes
    // until a test asks, by default), the program started and logged in.
    // rootArgs go to the data generator after the stocks and years.
    // `prepare` may add files to the generated root before anything starts.
    void StartConnected(const std::vector<std::string>& serverArgs = {"--speed", "0"},
                        const std::vector<std::string>& rootArgs = {},
                        const std::function<void(const std::string& root)>& prepare = {});
    // The server replayed to `minute`, 600000 chosen in the keyboard wizard
    // and F5 pressed once its day chart shows: the minute chart comes next.
    void ReplayThenMinuteChart(int minute);

    testing_support::TempDir m_root;
    std::optional<QuoteServerProcess> m_server;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

}  // namespace e2e
