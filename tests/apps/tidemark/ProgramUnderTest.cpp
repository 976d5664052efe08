#include "tests/apps/tidemark/ProgramUnderTest.h"

#include <QSysInfo>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <fcntl.h>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/DemoRootDates.h"
#include "tests/support/WaitBound.h"

extern char** environ;

namespace e2e {

namespace {

// The least time between the end of one screen grab and the next, and when
// this thread's last grab ended.
constexpr auto kGrabPause = 50ms;
thread_local std::chrono::steady_clock::time_point lastGrab;
// Each grab allocates and frees two screens' worth of memory (the X
// server's image and ours). Kept in the heap rather than mapped and unmapped
// at every grab, those blocks keep their pages, and a grab costs a tenth.
[[maybe_unused]] const bool keepLargeBlocks = [] {
    ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
}();

// The child's environment: this one's, on the real X server and without
// the data root of the test program.
std::vector<std::string> ChildEnvironment(const std::string& display)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
            entry.rfind("TIDEMARK_ROOT=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

int DecodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

long WindowPid(Display* display, ::Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return -1;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

// The title as the window sets it for window managers (_NET_WM_NAME, UTF-8).
std::string Utf8Title(Display* display, ::Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return title;
}

}  // namespace

Process::Process(const std::string& program, const std::vector<std::string>& args, const std::string& display)
    : m_name(program.substr(program.find_last_of('/') + 1))
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = ChildEnvironment(display);
    auto argp = Pointers(argv);
    auto envp = Pointers(env);
    // A process group of its own, so that whatever it starts goes with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argp.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        return;
    m_pid = pid;
    m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

Process::~Process()
{
    if (m_pid > 0 && !m_status && testing_support::kSanitized) {
        // Under the sanitizers a program still running is asked to end as
        // another copy would ask it: its orderly end (every page closed, the
        // settings written) then runs under the checks, and the leak check
        // runs at its exit. Killed, it would have neither.
        ::kill(m_pid, SIGTERM);
        // Said on the error stream: the benchmarks share this file without
        // the test framework. A sanitizer report fails the run by its file.
        if (const std::optional<int> status = Wait(30s); status.value_or(-1) != 0)
            std::fprintf(stderr, "the program, asked to end, did not end cleanly (status %d)\n", status.value_or(-1));
    }
    if (m_pid > 0 && !m_status) {
        // The whole group: a child it left stuck would outlive it.
        ::kill(-m_pid, SIGKILL);
        Wait(10s);
    }
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

void Process::Signal(int signal)
{
    if (m_pid > 0 && !m_status)
        ::kill(m_pid, signal);
}

bool Process::Ended() { return Wait(0ms).has_value(); }

std::optional<int> Process::Wait(std::chrono::milliseconds limit)
{
    if (m_status || m_pid <= 0)
        return m_status;
    if (m_pidfd >= 0) {
        pollfd p{m_pidfd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(testing_support::WaitBound(limit).count())) <= 0)
            return std::nullopt;
    }
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(m_pid), &ended, WEXITED | WNOWAIT | (m_pidfd >= 0 ? 0 : WNOHANG)) != 0 ||
        ended.si_pid != m_pid)
        return std::nullopt;
    // Ended: what is left of its group (a child it started and did not
    // end, stuck where it cannot be told to) is ended too, while the
    // unreaped process still holds the group's id.
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    if (::waitpid(m_pid, &status, 0) != m_pid)
        return std::nullopt;
    m_status = DecodeStatus(status);
    // Said where the test's output shows it: a program stopped by a fault
    // (the sanitizers' reports go to its error stream just before) is told
    // apart from one that ends as the test asked.
    if (*m_status != 0)
        std::fprintf(stderr, "%s (process %d) ended with status %d\n", m_name.c_str(), m_pid, *m_status);
    return m_status;
}

namespace {

// The program's windows come and go while the test lists them: a window that
// went between the listing and the question is skipped, not a reason for
// Xlib's default handler to end the test process (whose programs would then
// outlive it).
XErrorHandler& OtherErrors()
{
    static XErrorHandler handler = nullptr;
    return handler;
}

int IgnoreVanishedWindow(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable || !OtherErrors())
        return 0;
    return OtherErrors()(display, error);
}

}  // namespace

XSession::XSession(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
{
    XErrorHandler previous = XSetErrorHandler(IgnoreVanishedWindow);
    if (previous != IgnoreVanishedWindow)
        OtherErrors() = previous;
}

XSession::~XSession()
{
    if (m_display)
        XCloseDisplay(m_display);
}

int XSession::screenWidth() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }
int XSession::screenHeight() const { return DisplayHeight(m_display, DefaultScreen(m_display)); }

std::vector<XSession::Window> XSession::WindowsOf(int pid)
{
    ::Window root = DefaultRootWindow(m_display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;
    if (!XQueryTree(m_display, root, &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(m_display, children[i], &a) || a.map_state != IsViewable)
            continue;
        if (WindowPid(m_display, children[i]) != pid)
            continue;
        found.push_back(Window{children[i], a.x, a.y, a.width, a.height, Utf8Title(m_display, children[i])});
    }
    if (children)
        XFree(children);
    return found;
}

std::optional<XSession::Window> XSession::MainWindowOf(int pid)
{
    std::optional<Window> best;
    for (const Window& w : WindowsOf(pid))
        if (!best || best->width * best->height < w.width * w.height)
            best = w;
    return best;
}

std::optional<XSession::Window> XSession::WaitForWindowTitled(Process& process, const std::string& title,
                                                              std::chrono::milliseconds limit)
{
    return WaitForWindow(process, [&](const Window& w) { return w.title == title; }, limit);
}

std::optional<XSession::Window> XSession::WaitForWindow(Process& process,
                                                        const std::function<bool(const Window&)>& wanted,
                                                        std::chrono::milliseconds limit)
{
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    const auto deadline = testing_support::DeadlineAfter(limit);
    for (;;) {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
        for (const Window& w : WindowsOf(process.pid()))
            if (wanted(w))
                return w;
        if (process.Ended() || std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        pollfd p{ConnectionNumber(m_display), POLLIN, 0};
        ::poll(&p, 1, 100);
    }
}

// Events go out on two connections (this one and the keyboard's): each
// sender waits until the server has taken its events, so an event sent
// next on the other connection never overtakes them.
void XSession::PressKey(unsigned long window, unsigned long keysym)
{
    for (int type : {KeyPress, KeyRelease}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = m_display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(m_display);
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(m_display, static_cast<KeySym>(keysym));
        event.xkey.time = CurrentTime;
        XSendEvent(m_display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XSync(m_display, False);
}

XTestKeyboard::XTestKeyboard(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
{
    m_library = dlopen("libXtst.so.6", RTLD_NOW);
    if (m_library)
        m_fake = reinterpret_cast<int (*)(_XDisplay*, unsigned int, int, unsigned long)>(
            dlsym(m_library, "XTestFakeKeyEvent"));
}

XTestKeyboard::~XTestKeyboard()
{
    if (m_display)
        XCloseDisplay(m_display);
    if (m_library)
        dlclose(m_library);
}

void XTestKeyboard::Key(unsigned long keysym, bool down)
{
    m_fake(m_display, XKeysymToKeycode(m_display, static_cast<KeySym>(keysym)), down ? True : False, 0);
}

void XTestKeyboard::Press(unsigned long keysym)
{
    Key(keysym, true);
    Key(keysym, false);
    XSync(m_display, False);
}

void XTestKeyboard::Chord(unsigned long modifier, unsigned long keysym)
{
    Key(modifier, true);
    Key(keysym, true);
    Key(keysym, false);
    Key(modifier, false);
    XSync(m_display, False);
}

void XTestKeyboard::Sync()
{
    if (m_display)
        XSync(m_display, False);
}

void XTestKeyboard::Type(const std::string& text)
{
    // The symbols a US keyboard gives with Shift held.
    static const std::string kShifted = "~!@#$%^&*()_+{}|:\"<>?";
    for (const char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        // The key's own symbol is the lower-case letter; Shift makes it upper case.
        const unsigned long keysym = upper ? static_cast<unsigned long>(c - 'A' + 'a') : static_cast<unsigned char>(c);
        if (upper || kShifted.find(c) != std::string::npos)
            Chord(XK_Shift_L, keysym);
        else
            Press(keysym);
    }
}

XTestMouse::XTestMouse(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
{
    m_library = dlopen("libXtst.so.6", RTLD_NOW);
    if (!m_library)
        return;
    m_motion = reinterpret_cast<int (*)(_XDisplay*, int, int, int, unsigned long)>(
        dlsym(m_library, "XTestFakeMotionEvent"));
    m_button = reinterpret_cast<int (*)(_XDisplay*, unsigned int, int, unsigned long)>(
        dlsym(m_library, "XTestFakeButtonEvent"));
}

XTestMouse::~XTestMouse()
{
    if (m_display)
        XCloseDisplay(m_display);
    if (m_library)
        dlclose(m_library);
}

void XTestMouse::Click(int screenX, int screenY, int times)
{
    m_motion(m_display, -1, screenX, screenY, 0);
    for (int i = 0; i < times; ++i) {
        m_button(m_display, Button1, True, 0);
        m_button(m_display, Button1, False, 0);
    }
    XSync(m_display, False);
}

void XTestMouse::MoveTo(int screenX, int screenY)
{
    m_motion(m_display, -1, screenX, screenY, 0);
    XSync(m_display, False);
}

namespace {

// The window's point on the root, as the server reports it with pointer events.
void RootPoint(_XDisplay* display, unsigned long window, int x, int y, int* rootX, int* rootY)
{
    ::Window child = 0;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, rootX, rootY, &child)) {
        *rootX = x;
        *rootY = y;
    }
}

// The X server's time now: the stamp of a property change on a window of
// our own (with no time, any two presses at one point would pair).
Time ServerTime(_XDisplay* display)
{
    const ::Window own = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, own, PropertyChangeMask);
    const Atom atom = XInternAtom(display, "TIDEMARK_TEST_TIME", False);
    XChangeProperty(display, own, atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event{};
    XWindowEvent(display, own, PropertyChangeMask, &event);
    XDestroyWindow(display, own);
    return event.xproperty.time;
}

// The stamp is never ahead of the server's clock: the program takes the
// newest stamp it saw as its own time, and while that time lies in the
// server's future the server refuses it the selection, so a copied row never
// reaches the clipboard. A press pairs into a double click only with an
// earlier press close before it: the stamp lies well behind the server's time
// (a click sent right after is far from it), and a click that comes soon
// after the last one is stamped just before that one. The server's clock is
// no guide to the time between two clicks: on a loaded machine it moves a few
// hundred milliseconds while seconds pass, so two clicks on one item with a
// page opened between them would otherwise pair.
Time SingleClickStamp(_XDisplay* display)
{
    static Time last = 0;
    constexpr Time kApart = 2000;  // beyond any double-click time
    const Time now = ServerTime(display);
    Time stamp = now > 2 * kApart ? now - kApart : 1;
    if (last > 1 && stamp <= last + kApart)
        stamp = last - 1;
    last = stamp;
    return stamp;
}

void SendButton(_XDisplay* display, unsigned long window, int type, unsigned button, unsigned state, int x, int y,
                Time time)
{
    XEvent event{};
    RootPoint(display, window, x, y, &event.xbutton.x_root, &event.xbutton.y_root);
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.same_screen = True;
    event.xbutton.button = button;
    event.xbutton.state = state;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.time = time;
    XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
}

void SendMotion(_XDisplay* display, unsigned long window, unsigned state, int x, int y)
{
    XEvent event{};
    RootPoint(display, window, x, y, &event.xmotion.x_root, &event.xmotion.y_root);
    event.xmotion.type = MotionNotify;
    event.xmotion.display = display;
    event.xmotion.window = window;
    event.xmotion.root = DefaultRootWindow(display);
    event.xmotion.same_screen = True;
    event.xmotion.state = state;
    event.xmotion.x = x;
    event.xmotion.y = y;
    event.xmotion.time = CurrentTime;
    XSendEvent(display, window, True, PointerMotionMask | ButtonMotionMask, &event);
}

}  // namespace

namespace {

unsigned ModifierMask(unsigned long modifierKeysym)
{
    if (modifierKeysym == XK_Shift_L || modifierKeysym == XK_Shift_R)
        return ShiftMask;
    if (modifierKeysym == XK_Alt_L || modifierKeysym == XK_Alt_R)
        return Mod1Mask;
    return ControlMask;
}

void SendKey(_XDisplay* display, unsigned long window, int type, unsigned long keysym, unsigned state)
{
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, static_cast<KeySym>(keysym));
    event.xkey.state = state;
    event.xkey.time = CurrentTime;
    XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
}

}  // namespace

void XSession::PressKeyWith(unsigned long window, unsigned long modifierKeysym, unsigned long keysym)
{
    const unsigned mask = ModifierMask(modifierKeysym);
    SendKey(m_display, window, KeyPress, modifierKeysym, 0);
    SendKey(m_display, window, KeyPress, keysym, mask);
    SendKey(m_display, window, KeyRelease, keysym, mask);
    XSync(m_display, False);
}

void XSession::ReleaseModifier(unsigned long window, unsigned long modifierKeysym)
{
    SendKey(m_display, window, KeyRelease, modifierKeysym, ModifierMask(modifierKeysym));
    XSync(m_display, False);
}

void XSession::Click(unsigned long window, int x, int y)
{
    const Time now = SingleClickStamp(m_display);
    SendButton(m_display, window, ButtonPress, Button1, 0, x, y, now);
    SendButton(m_display, window, ButtonRelease, Button1, Button1Mask, x, y, now);
    XSync(m_display, False);
}

void XSession::RightClick(unsigned long window, int x, int y)
{
    const Time now = SingleClickStamp(m_display);
    SendButton(m_display, window, ButtonPress, Button3, 0, x, y, now);
    SendButton(m_display, window, ButtonRelease, Button3, Button3Mask, x, y, now);
    XSync(m_display, False);
}

void XSession::Drag(unsigned long window, int x0, int y0, int x1, int y1, unsigned int button)
{
    const unsigned int which = button == 3 ? Button3 : Button1;
    const unsigned int mask = button == 3 ? Button3Mask : Button1Mask;
    SendMotion(m_display, window, 0, x0, y0);
    SendButton(m_display, window, ButtonPress, which, 0, x0, y0, ServerTime(m_display));
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i)
        SendMotion(m_display, window, mask, x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps);
    SendButton(m_display, window, ButtonRelease, which, mask, x1, y1, ServerTime(m_display));
    XSync(m_display, False);
}

std::optional<XSession::Window> XSession::WaitForMainWindow(Process& process, std::chrono::milliseconds limit,
                                                            bool (*accept)(const Window&, XSession&))
{
    // Woken by the X server's events on the root (windows mapped and
    // configured) or at the latest every 100 ms to look again.
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    const auto deadline = testing_support::DeadlineAfter(limit);
    for (;;) {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
        if (auto w = MainWindowOf(process.pid()); w && (!accept || accept(*w, *this)))
            return w;
        if (process.Ended() || std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        pollfd p{ConnectionNumber(m_display), POLLIN, 0};
        ::poll(&p, 1, 100);
    }
}

QImage XSession::GrabScreen()
{
    // Tests wait for a screen by grabbing it in a loop; a loop grabbing flat
    // out keeps a processor (and the X server another) from the program it
    // waits for, on a small machine most of them. A grab comes a short
    // breath after the last one ended: still far quicker than any change a
    // test looks for takes to paint.
    const auto next = lastGrab + kGrabPause;
    if (std::chrono::steady_clock::now() < next)
        std::this_thread::sleep_until(next);
    const int w = screenWidth(), h = screenHeight();
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), 0, 0, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    QImage out(w, h, QImage::Format_RGB32);
    if (!image)
        return QImage();
    // The tests grab in loops while the program works: a screen laid out as
    // the image's own pixels (the virtual screen's 24-bit depth) is copied a
    // row at a time, not read and written pixel by pixel.
    const bool samePixels = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                            image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                            QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (samePixels) {
            const char* row = image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line;
            const auto* source = reinterpret_cast<const uint32_t*>(row);
            for (int x = 0; x < w; ++x)
                line[x] = (source[x] & 0xFFFFFF) | 0xFF000000u;
        } else {
            for (int x = 0; x < w; ++x)
                line[x] = static_cast<QRgb>(XGetPixel(image, x, y) & 0xFFFFFF) | 0xFF000000u;
        }
    }
    XDestroyImage(image);
    lastGrab = std::chrono::steady_clock::now();
    return out;
}

void XSession::RequestClose(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XSync(m_display, False);
}

unsigned long XSession::FocusedTopLevel()
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    const ::Window root = DefaultRootWindow(m_display);
    // The focus may sit on a child of the window: walk up to the root's child.
    while (focus != 0 && focus != PointerRoot && focus != root) {
        ::Window parentRoot = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, focus, &parentRoot, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root)
            return focus;
        focus = parent;
    }
    return 0;
}

bool XSession::WaitForFocus(Process& process, unsigned long window, std::chrono::milliseconds limit)
{
    // A new window gets the focus when the program activates it, which a
    // loaded machine does late; keys sent before go to the window behind.
    const auto deadline = testing_support::DeadlineAfter(limit);
    while (FocusedTopLevel() != window) {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
        if (process.Ended() || std::chrono::steady_clock::now() > deadline)
            return false;
        pollfd p{ConnectionNumber(m_display), POLLIN, 0};
        ::poll(&p, 1, 20);
    }
    return true;
}

int ReserveLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // Shared with the server's own listening socket (it sets the same
    // option), which a socket that only holds the port does not stand in
    // the way of; a port chosen by the system is never one held so.
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(fd);
        return 0;
    }
    // Left open on purpose: the test's process ends it, after its programs.
    return ntohs(address.sin_port);
}

QuoteServerProcess::QuoteServerProcess(const std::string& root, const std::vector<std::string>& extraArgs)
{
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return;
    // A port named by the test is one it reserved before (a server back on
    // its port).
    const bool named = std::find(extraArgs.begin(), extraArgs.end(), "--port") != extraArgs.end();
    const std::string port = named ? "0" : std::to_string(ReserveLoopbackPort());
    std::vector<std::string> args = {ExecutableFolder() + "loopback_server", "--port", port, "--root", root};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv = Pointers(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
    if (m_pid > 0 && WaitLine("PORT ", 30s))
        m_port = std::stoi(m_line.substr(5));
}

void EndServer(int pid, int& commandInput)
{
    if (pid <= 0)
        return;
    if (testing_support::kSanitized && commandInput >= 0) {
        // Under the sanitizers the server ends as its command input ends, so
        // the leak check runs at its exit; killed, it would not.
        close(commandInput);
        commandInput = -1;
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            const bool ended = ::poll(&p, 1, static_cast<int>(testing_support::WaitBound(30s).count())) > 0;
            ::close(pidfd);
            int status = 0;
            if (ended && waitpid(pid, &status, 0) == pid) {
                if (DecodeStatus(status) != 0)
                    std::fprintf(stderr, "the loopback server did not end cleanly (status %d)\n", DecodeStatus(status));
                return;
            }
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

QuoteServerProcess::~QuoteServerProcess()
{
    EndServer(m_pid, m_in);
    for (int fd : {m_in, m_out})
        if (fd >= 0)
            close(fd);
}

bool QuoteServerProcess::Command(const std::string& line)
{
    const std::string text = line + "\n";
    return m_in >= 0 && write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Reads lines until one starts with the text; that line and those before it
// are taken (the matching one kept in m_line).
bool QuoteServerProcess::WaitLine(const std::string& start, std::chrono::milliseconds limit)
{
    const auto deadline = testing_support::DeadlineAfter(limit);
    for (;;) {
        for (size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
            const bool match = m_pending.rfind(start, 0) == 0;
            if (match)
                m_line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (match)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{m_out, POLLIN, 0};
        if (m_out < 0 || left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = read(m_out, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        m_pending.append(buffer, static_cast<size_t>(got));
    }
}

namespace {

// The processor time (user and system) the process has used so far, in
// clock ticks; -1 when it cannot be read.
long long ProcessorTicks(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which may hold spaces, from the third on.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    long long user = -1, system = -1;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14)
            user = std::atoll(field.c_str());
        else if (k == 15)
            system = std::atoll(field.c_str());
    }
    return user < 0 || system < 0 ? -1 : user + system;
}

// The process's end, waited for while it works: bounded by the processor
// time it uses rather than by the clock, as a loaded machine gives a large
// root's generator its few seconds of work over minutes; one that stops
// working for the idle limit, or works past its share, is given up.
std::optional<int> WaitWhileWorking(Process& process, std::chrono::seconds processorLimit,
                                    std::chrono::seconds idleLimit)
{
    const long long tick = ::sysconf(_SC_CLK_TCK);
    long long last = -1;
    auto lastWork = std::chrono::steady_clock::now();
    for (;;) {
        if (const auto status = process.Wait(1s))
            return status;
        const long long used = ProcessorTicks(process.pid());
        const auto now = std::chrono::steady_clock::now();
        if (used != last) {
            last = used;
            lastWork = now;
        }
        if (used < 0 || used > processorLimit.count() * tick * testing_support::kWaitScale ||
            now - lastWork > testing_support::WaitBound(idleLimit))
            return process.Wait(0ms);
    }
}

}  // namespace

bool GenerateCurrentDataRoot(const std::string& root, int stocks, const std::vector<std::string>& more)
{
    std::vector<std::string> args{"--root", root, "--stocks", std::to_string(stocks), "--years", "2"};
    args.insert(args.end(), more.begin(), more.end());
    Process generator(ExecutableFolder() + "tidemark_datagen", args, ":0");
    // A root of 3,000 stocks takes the generator about 20 s of processor time.
    const auto status = WaitWhileWorking(generator, 120s, 60s);
    return status && *status == 0;
}

bool GenerateDataRoot(const std::string& root, int stocks, const std::vector<std::string>& more)
{
    std::vector<std::string> args = more;
    // The figures the tests check come from the dates: a fixed one keeps them.
    if (std::find(more.begin(), more.end(), "--date") == more.end())
        args.insert(args.end(), {"--date", std::to_string(kDemoTestDate)});
    return GenerateCurrentDataRoot(root, stocks, args);
}

bool IsMaximised(const XSession::Window& w, XSession& x)
{
    return w.x <= 0 && w.y <= 0 && w.x + w.width >= x.screenWidth() && w.y + w.height >= x.screenHeight() * 9 / 10;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBlockFile(const std::filesystem::path& path, const std::vector<std::pair<uint16_t, std::string>>& codes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const int32_t magic = 888;
    out.write(reinterpret_cast<const char*>(&magic), 4);
    for (const auto& [market, code] : codes) {
        char record[8] = {};
        std::memcpy(record, &market, 2);
        std::memcpy(record + 2, code.data(), std::min<size_t>(code.size(), 6));
        out.write(record, 8);
    }
}

std::vector<std::string> SplitTabs(const std::string& text, bool keepEmptyLast)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = text.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(text.substr(start, tab - start));
    if (keepEmptyLast || start < text.size())
        fields.push_back(text.substr(start));
    return fields;
}

std::string ReadClipboard(const std::string& displayName, std::chrono::milliseconds limit)
{
    Display* d = XOpenDisplay(displayName.c_str());
    if (!d)
        return {};
    const ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom property = XInternAtom(d, "TIDEMARK_TEST_CLIP", False);
    XConvertSelection(d, clipboard, utf8, property, w, CurrentTime);
    XFlush(d);
    std::string text;
    const auto deadline = testing_support::DeadlineAfter(limit);
    while (std::chrono::steady_clock::now() < deadline) {
        XEvent event;
        if (XCheckTypedWindowEvent(d, w, SelectionNotify, &event)) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (event.xselection.property != None &&
                XGetWindowProperty(d, w, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after,
                                   &data) == Success &&
                data) {
                text.assign(reinterpret_cast<const char*>(data), count);
                XFree(data);
            }
            break;
        }
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, 100);
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    return text;
}

int Luminance(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

bool IsBoardText(QRgb c)
{
    const int low = std::min({qRed(c), qGreen(c), qBlue(c)});
    const int high = std::max({qRed(c), qGreen(c), qBlue(c)});
    return low > 218 && high - low < 16;
}

std::optional<QPoint> MenuTitleCentre(const QImage& screen, int n)
{
    constexpr int kTop = 22, kBottom = 42;
    int runs = 0, start = -1, gap = 0;
    for (int x = 0; x < 700; ++x) {
        bool dark = false;
        for (int y = kTop; y < kBottom && !dark; ++y)
            dark = Luminance(screen.pixel(x, y)) < 90;
        if (dark) {
            if (start < 0)
                start = x;
            gap = 0;
        } else if (start >= 0 && ++gap > 8) {
            if (runs++ == n)
                return QPoint((start + x - gap) / 2, (kTop + kBottom) / 2);
            start = -1;
        }
    }
    return std::nullopt;
}

void ClickAt(_XDisplay* d, const XSession::Window& w, int x, int y)
{
    const Time stamp = SingleClickStamp(d);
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
        event.xbutton.time = stamp;
        XSendEvent(d, w.id, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XFlush(d);
}

}  // namespace e2e
