/*
 * Plays the user's part by building Qt events and sending them straight to widgets, so their
 * handlers have run when a helper returns. Mouse and wheel events go to the widget Locate finds
 * under a client point, keys to the receiver KeyReceiver derives from the focus. Held buttons, the
 * mouse timestamp and the state of a drag are static and outlast a test, so presses need their
 * releases and drags their end. DrainMessages lets posted messages and painting settle before a
 * window is grabbed. VirtualDisplay runs an Xvfb server as a child process.
 */
#include "platform/testing/Window.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/gdi/detail/Objects.h"
#include "platform/testing/detail/ImageGrid.h"
#include "platform/window/Display.h"

namespace tidemark::testing {
namespace {

PixelGrid FromImage(const QImage& source)
{
    if (source.isNull())
        return {};
    // GridOfImage reads 32-bit pixels, so any other format is converted first.
    return detail::GridOfImage(source.convertToFormat(QImage::Format_RGB32));
}

Qt::KeyboardModifiers QtModifiers(Modifiers m)
{
    Qt::KeyboardModifiers q;
    if (m.shift)
        q |= Qt::ShiftModifier;
    if (m.control)
        q |= Qt::ControlModifier;
    if (m.alt)
        q |= Qt::AltModifier;
    return q;
}

Qt::MouseButton QtButton(MouseButton b)
{
    switch (b) {
    case MouseButton::Right:
        return Qt::RightButton;
    case MouseButton::Middle:
        return Qt::MiddleButton;
    default:
        return Qt::LeftButton;
    }
}

// Buttons held down by the helpers, as a mouse would have them.
Qt::MouseButtons& Held()
{
    // Shared by the mouse helpers, so a move or wheel between press and release reports the button
    // as down, as in a drag. A press without its release stays held for whatever runs next.
    static Qt::MouseButtons held;
    return held;
}

// A null widget means the point could not be located, and callers then send nothing. `local` is in
// that widget's coordinates, `global` in the screen's.
struct Spot {
    QWidget* widget = nullptr;
    QPointF local;
    QPointF global;
};

Spot Locate(HWND hWnd, POINT client)
{
    Spot spot;
    POINT screen = client;
    if (!::ClientToScreen(hWnd, &screen))
        return spot;
    HWND root = ::GetAncestor(hWnd, GA_ROOT);
    QWidget* top = window::TopLevelWidget(hWnd);
    RECT rootRect{};
    if (!top || !::GetWindowRect(root, &rootRect))
        return spot;
    // The offset from the root window's corner: a client point at screen (130, 90) in a root
    // window at (100, 50) is (30, 40) in the top-level widget.
    const QPoint inTop(screen.x - rootRect.left, screen.y - rootRect.top);
    spot.widget = top;
    spot.local = inTop;
    // sendEvent does no hit testing of its own, so a child widget under the point has to be found
    // here and the position mapped into it.
    if (QWidget* child = top->childAt(inTop)) {
        spot.widget = child;
        spot.local = child->mapFrom(top, inTop);
    }
    spot.global = QPointF(screen.x, screen.y);
    return spot;
}

void SendMouse(HWND hWnd, POINT client, QEvent::Type type, Qt::MouseButton button, Modifiers modifiers)
{
    const Spot spot = Locate(hWnd, client);
    if (!spot.widget)
        return;
    // Updated before the event is built, because Qt's buttons() includes the button on its press
    // and no longer has it on its release.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        Held() |= button;
    else if (type == QEvent::MouseButtonRelease)
        Held() &= ~Qt::MouseButtons(button);
    QMouseEvent event(type, spot.local, spot.global, button, Held(), QtModifiers(modifiers));
    // Each press comes long after the one before, so two clicks never make a
    // double click by chance; the double-click event follows its press at once.
    static std::uint64_t clock = 1'000'000;
    clock += type == QEvent::MouseButtonPress ? 60'000 : 1;
    event.setTimestamp(clock);
    QCoreApplication::sendEvent(spot.widget, &event);
}

// A US keyboard: the Qt key and the text of a virtual key.
struct KeyText {
    int qtKey = 0;
    QString text;
};

// An unknown key comes back with Qt key 0 and no text. Letters and digits have virtual key codes
// equal to their ASCII codes.
KeyText KeyOf(int vk, Modifiers m)
{
    KeyText k;
    const bool shift = m.shift;
    if (vk >= 'A' && vk <= 'Z') {
        k.qtKey = Qt::Key_A + (vk - 'A');
        // Control turns a letter into its control character, whatever shift says: for 'C', 67 - 65
        // + 1 = 3.
        if (m.control)
            k.text = QString(QChar(vk - 'A' + 1));
        else
            k.text = QString(QChar(shift ? vk : vk - 'A' + 'a'));
        return k;
    }
    if (vk >= '0' && vk <= '9') {
        // Both tables are indexed by the digit and must stay in step: shift and '2' give '@' and
        // Key_At.
        static const char shifted[] = ")!@#$%^&*(";
        static const int shiftedKeys[] = {Qt::Key_ParenRight, Qt::Key_Exclam,     Qt::Key_At,       Qt::Key_NumberSign,
                                          Qt::Key_Dollar,     Qt::Key_Percent,    Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                                          Qt::Key_Asterisk,   Qt::Key_ParenLeft};
        k.qtKey = shift ? shiftedKeys[vk - '0'] : Qt::Key_0 + (vk - '0');
        k.text = QString(QChar(shift ? shifted[vk - '0'] : vk));
        return k;
    }
    // Shift makes no difference here: the digit stays a digit.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        k.qtKey = Qt::Key_0 + (vk - VK_NUMPAD0);
        k.text = QString(QChar('0' + vk - VK_NUMPAD0));
        return k;
    }
    if (vk >= VK_F1 && vk <= VK_F12) {
        k.qtKey = Qt::Key_F1 + (vk - VK_F1);
        return k;
    }
    struct Entry {
        int vk;
        int plainKey;
        char plain;
        int shiftedKey;
        char shifted;
    };
    // A character of 0 means the key types nothing. Shift changes Tab to Key_Backtab, the key Qt
    // itself reports for it.
    static const Entry entries[] = {
        {VK_SPACE, Qt::Key_Space, ' ', Qt::Key_Space, ' '},
        {VK_RETURN, Qt::Key_Return, '\r', Qt::Key_Return, '\r'},
        {VK_TAB, Qt::Key_Tab, '\t', Qt::Key_Backtab, '\t'},
        {VK_BACK, Qt::Key_Backspace, '\b', Qt::Key_Backspace, '\b'},
        {VK_ESCAPE, Qt::Key_Escape, 27, Qt::Key_Escape, 27},
        {VK_OEM_1, Qt::Key_Semicolon, ';', Qt::Key_Colon, ':'},
        {VK_OEM_PLUS, Qt::Key_Equal, '=', Qt::Key_Plus, '+'},
        {VK_OEM_COMMA, Qt::Key_Comma, ',', Qt::Key_Less, '<'},
        {VK_OEM_MINUS, Qt::Key_Minus, '-', Qt::Key_Underscore, '_'},
        {VK_OEM_PERIOD, Qt::Key_Period, '.', Qt::Key_Greater, '>'},
        {VK_OEM_2, Qt::Key_Slash, '/', Qt::Key_Question, '?'},
        {VK_OEM_3, Qt::Key_QuoteLeft, '`', Qt::Key_AsciiTilde, '~'},
        {VK_OEM_4, Qt::Key_BracketLeft, '[', Qt::Key_BraceLeft, '{'},
        {VK_OEM_5, Qt::Key_Backslash, '\\', Qt::Key_Bar, '|'},
        {VK_OEM_6, Qt::Key_BracketRight, ']', Qt::Key_BraceRight, '}'},
        {VK_OEM_7, Qt::Key_Apostrophe, '\'', Qt::Key_QuoteDbl, '"'},
        {VK_MULTIPLY, Qt::Key_Asterisk, '*', Qt::Key_Asterisk, '*'},
        {VK_ADD, Qt::Key_Plus, '+', Qt::Key_Plus, '+'},
        {VK_SUBTRACT, Qt::Key_Minus, '-', Qt::Key_Minus, '-'},
        {VK_DECIMAL, Qt::Key_Period, '.', Qt::Key_Period, '.'},
        {VK_DIVIDE, Qt::Key_Slash, '/', Qt::Key_Slash, '/'},
        {VK_DELETE, Qt::Key_Delete, 127, Qt::Key_Delete, 127},
        {VK_INSERT, Qt::Key_Insert, 0, Qt::Key_Insert, 0},
        {VK_HOME, Qt::Key_Home, 0, Qt::Key_Home, 0},
        {VK_END, Qt::Key_End, 0, Qt::Key_End, 0},
        {VK_PRIOR, Qt::Key_PageUp, 0, Qt::Key_PageUp, 0},
        {VK_NEXT, Qt::Key_PageDown, 0, Qt::Key_PageDown, 0},
        {VK_LEFT, Qt::Key_Left, 0, Qt::Key_Left, 0},
        {VK_UP, Qt::Key_Up, 0, Qt::Key_Up, 0},
        {VK_RIGHT, Qt::Key_Right, 0, Qt::Key_Right, 0},
        {VK_DOWN, Qt::Key_Down, 0, Qt::Key_Down, 0},
        {VK_SHIFT, Qt::Key_Shift, 0, Qt::Key_Shift, 0},
        {VK_CONTROL, Qt::Key_Control, 0, Qt::Key_Control, 0},
        {VK_MENU, Qt::Key_Alt, 0, Qt::Key_Alt, 0},
        {VK_CAPITAL, Qt::Key_CapsLock, 0, Qt::Key_CapsLock, 0},
        {VK_PAUSE, Qt::Key_Pause, 0, Qt::Key_Pause, 0},
    };
    for (const Entry& e : entries) {
        if (e.vk != vk)
            continue;
        k.qtKey = shift ? e.shiftedKey : e.plainKey;
        const char c = shift ? e.shifted : e.plain;
        // Without this test a key such as Home would carry a one-character text holding a zero.
        if (c)
            k.text = QString(QChar(c));
        return k;
    }
    return k;
}

bool Keypad(int vk)
{
    // The codes run without a gap from VK_NUMPAD0 (0x60) to VK_DIVIDE (0x6F), so the range covers
    // the digits and the operators.
    return (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE);
}

QObject* KeyReceiver(HWND hWnd)
{
    // The focus decides, even when it lies in a window other than hWnd, which counts only when
    // nothing has the focus. For a hosted widget the key goes to the inner widget with the focus,
    // if it has one.
    HWND focus = ::GetFocus();
    if (focus)
        if (QWidget* hosted = window::HostedWidget(focus))
            return hosted->focusWidget() ? hosted->focusWidget() : hosted;
    return window::TopLevelWidget(focus ? focus : hWnd);
}

void SendKey(HWND hWnd, QEvent::Type type, int vk, Modifiers modifiers, bool autoRepeat)
{
    QObject* receiver = KeyReceiver(hWnd);
    if (!receiver)
        return;
    const KeyText key = KeyOf(vk, modifiers);
    Qt::KeyboardModifiers q = QtModifiers(modifiers);
    // The keypad's 5 has the same Qt key and text as the 5 of the top row; this modifier alone
    // tells them apart.
    if (Keypad(vk))
        q |= Qt::KeypadModifier;
    QKeyEvent event(type, key.qtKey, q, type == QEvent::KeyPress ? key.text : key.text, autoRepeat);
    QCoreApplication::sendEvent(receiver, &event);
}

}  // namespace

PixelGrid GrabWindow(HWND hWnd, bool clientOnly) { return FromImage(window::Grab(hWnd, clientOnly)); }

bool SaveWindowPng(HWND hWnd, const std::string& path, bool clientOnly)
{
    const QImage image = window::Grab(hWnd, clientOnly);
    // False for a window that gives no image as well as for a file that cannot be written.
    return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

bool DrainMessages(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    MSG msg;
    for (;;) {
        // Tested before each message, so windows that keep posting cannot hold the loop beyond the
        // limit. A handler already running is not cut short.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // PeekMessage has removed the quit message, so it must be posted again or the caller's
            // own loop would miss it.
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));  // not ours: left for the caller
                return true;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
            continue;
        }
        // An empty queue is not enough: while painting is pending the loop goes round again, until
        // it is done or the time is up.
        if (!window::PaintPending())
            return true;
    }
}

void MouseMove(HWND hWnd, POINT client, Modifiers modifiers)
{
    // A move has no button of its own; the buttons held down travel separately in the event.
    SendMouse(hWnd, client, QEvent::MouseMove, Qt::NoButton, modifiers);
}

void MousePress(HWND hWnd, POINT client, MouseButton button, Modifiers modifiers)
{
    SendMouse(hWnd, client, QEvent::MouseButtonPress, QtButton(button), modifiers);
}

void MouseRelease(HWND hWnd, POINT client, MouseButton button, Modifiers modifiers)
{
    SendMouse(hWnd, client, QEvent::MouseButtonRelease, QtButton(button), modifiers);
}

void MouseDoubleClick(HWND hWnd, POINT client, MouseButton button, Modifiers modifiers)
{
    // Press, release, double click, release: the double-click event takes the place of the second
    // press, as Qt delivers it.
    Click(hWnd, client, button, modifiers);
    SendMouse(hWnd, client, QEvent::MouseButtonDblClick, QtButton(button), modifiers);
    MouseRelease(hWnd, client, button, modifiers);
}

void Click(HWND hWnd, POINT client, MouseButton button, Modifiers modifiers)
{
    MousePress(hWnd, client, button, modifiers);
    MouseRelease(hWnd, client, button, modifiers);
}

void Wheel(HWND hWnd, POINT client, int delta, Modifiers modifiers)
{
    const Spot spot = Locate(hWnd, client);
    if (!spot.widget)
        return;
    // The pixel delta stays empty and `delta` goes in as the angle, where one notch of a usual
    // wheel is 120, as in WM_MOUSEWHEEL.
    QWheelEvent event(spot.local, spot.global, QPoint(), QPoint(0, delta), Held(), QtModifiers(modifiers),
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(spot.widget, &event);
}

unsigned long ForeignDrag(HWND hWnd, DragStep step, POINT client, const std::string& utf8Text, Modifiers modifiers)
{
    // One drag at a time: its first step over the window is an enter.
    static bool entered = false;
    QWidget* top = window::TopLevelWidget(hWnd);
    if (!top)
        return 0;
    // Leave needs no position or data, and it clears the flag so that the next step starts a new
    // drag with an enter.
    if (step == DragStep::Leave) {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(top, &event);
        entered = false;
        return 0;
    }
    POINT screen = client;
    if (!::ClientToScreen(hWnd, &screen))
        return 0;
    const QPoint at = top->mapFromGlobal(QPoint(screen.x, screen.y));
    // The events keep just a pointer to this object; it can live on the stack because they are
    // handled before sendEvent returns.
    QMimeData mime;
    mime.setText(QString::fromStdString(utf8Text));
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    if (step == DragStep::Drop) {
        QDropEvent event(at, offered, &mime, Qt::LeftButton, QtModifiers(modifiers));
        QCoreApplication::sendEvent(top, &event);
        entered = false;
        // Qt's copy and move actions are 1 and 2, the same numbers as DROPEFFECT_COPY and
        // DROPEFFECT_MOVE; 0 means refused.
        return event.isAccepted() ? static_cast<unsigned long>(event.dropAction()) : 0;
    }
    // Sets the flag and tests its old value at once: the first step becomes an enter, later ones
    // moves. The flag is not kept per window, so end a drag with Leave or Drop before starting one
    // elsewhere.
    if (!std::exchange(entered, true)) {
        QDragEnterEvent event(at, offered, &mime, Qt::LeftButton, QtModifiers(modifiers));
        QCoreApplication::sendEvent(top, &event);
        return event.isAccepted() ? static_cast<unsigned long>(event.dropAction()) : 0;
    }
    QDragMoveEvent event(at, offered, &mime, Qt::LeftButton, QtModifiers(modifiers));
    QCoreApplication::sendEvent(top, &event);
    return event.isAccepted() ? static_cast<unsigned long>(event.dropAction()) : 0;
}

void MouseLeave(HWND hWnd)
{
    if (QWidget* top = window::TopLevelWidget(hWnd)) {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(top, &event);
    }
}

void KeyDown(HWND hWnd, int virtualKey, Modifiers modifiers, bool autoRepeat)
{
    SendKey(hWnd, QEvent::KeyPress, virtualKey, modifiers, autoRepeat);
}

void KeyUp(HWND hWnd, int virtualKey, Modifiers modifiers) { SendKey(hWnd, QEvent::KeyRelease, virtualKey, modifiers, false); }

void Key(HWND hWnd, int virtualKey, Modifiers modifiers)
{
    // The modifiers down so far. Each is set before its own press is sent and cleared before its
    // release. Control+Shift+A gives Control down, Shift down with both set, A down and up, Shift
    // up with Control still set, Control up with none.
    Modifiers held;
    auto press = [&](bool wanted, bool Modifiers::*field, int vk) {
        if (!wanted)
            return;
        held.*field = true;
        KeyDown(hWnd, vk, held);
    };
    press(modifiers.control, &Modifiers::control, VK_CONTROL);
    press(modifiers.alt, &Modifiers::alt, VK_MENU);
    press(modifiers.shift, &Modifiers::shift, VK_SHIFT);
    KeyDown(hWnd, virtualKey, modifiers);
    KeyUp(hWnd, virtualKey, modifiers);
    auto release = [&](bool wanted, bool Modifiers::*field, int vk) {
        if (!wanted)
            return;
        held.*field = false;
        KeyUp(hWnd, vk, held);
    };
    // Released in the reverse order of the presses.
    release(modifiers.shift, &Modifiers::shift, VK_SHIFT);
    release(modifiers.alt, &Modifiers::alt, VK_MENU);
    release(modifiers.control, &Modifiers::control, VK_CONTROL);
}

void TypeText(HWND hWnd, const std::string& utf8)
{
    // Goes by code point, so a character beyond U+FFFF is not split into surrogates.
    for (uint code : QString::fromStdString(utf8).toUcs4()) {
        if (code < 0x80) {
            const char c = static_cast<char>(code);
            // Searches KeyOf backwards for the key that types the character. For 'A', virtual key
            // 65 gives 'a' without shift and 'A' with it, so Shift+A is sent.
            for (int vk = 1; vk < 256; ++vk) {
                for (bool shift : {false, true}) {
                    const KeyText k = KeyOf(vk, Modifiers{shift, false, false});
                    // The keypad is left out so that '+' is typed as Shift+VK_OEM_PLUS; VK_ADD has
                    // the lower code and would be found first.
                    if (k.text.size() == 1 && k.text.at(0) == QChar(c) && !Keypad(vk)) {
                        Key(hWnd, vk, Modifiers{shift, false, false});
                        // Leaves both loops and jumps over the input-method path, which would
                        // enter the character a second time.
                        goto typed;
                    }
                }
            }
        }
        {
            // Reached by text beyond ASCII and by ASCII no key here types, such as '\n'. It
            // arrives as committed input-method text, without key events. With no receiver the
            // rest of the text is dropped.
            QObject* receiver = KeyReceiver(hWnd);
            if (!receiver)
                return;
            QInputMethodEvent event;
            const char32_t ch = static_cast<char32_t>(code);
            event.setCommitString(QString::fromUcs4(&ch, 1));
            QCoreApplication::sendEvent(receiver, &event);
        }
    typed:;
    }
}

// ---------------------------------------------------------------------------
// Xvfb

bool VirtualDisplay::Available()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The clamp turns "no more colons" into the end of the string, which then ends the loop. For
    // "/usr/bin:/bin", 13 characters long, `end` is 8, then 13, and `start` becomes 14.
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

VirtualDisplay::VirtualDisplay(int width, int height)
{
    if (!Available())
        return;
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    // The server inherits the pipe's write end and is told its number. Both strings are made
    // before the fork, so the child need not allocate memory between fork and exec.
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // Keeps the server's output out of the test's; the display number comes through the pipe
        // instead.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        // Xvfb picks a free display number and writes it to the descriptor when ready.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // Recorded before the display number is known, so the destructor stops the server even if none
    // arrives. With the parent's write end closed, a server that exits early shows up as end of
    // file and not as a full wait.
    m_pid = pid;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // A loaded machine starts the server slowly (it compiles its keymap with
    // a program of its own): the bound is generous, the wait ends when ready.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // At least 1 ms, because a negative timeout would make poll wait without limit. A timeout
        // or an error ends the wait.
        if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(1, left.count()))) <= 0)
            break;
        char c = 0;
        if (::read(fds[0], &c, 1) != 1)
            break;
        // The newline ends the number: "99" and a newline give the name ":99".
        if (c == '\n')
            break;
        number += c;
    }
    ::close(fds[0]);
    // Without a number made up of digits the name is not set.
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
        m_name = ":" + number;
}

VirtualDisplay::~VirtualDisplay()
{
    // The test also matters to kill, which takes 0 or -1 to mean a group of processes or all it
    // may signal. Waiting afterwards reaps the child, which would otherwise stay as a zombie.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

}  // namespace tidemark::testing
