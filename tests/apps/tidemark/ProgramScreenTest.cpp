/*
 * Starts the program on the test's virtual screen and works its menus, dialogs and page strip by
 * sent clicks and keys, judging progress by windows and pixels. Clicks go out on m_display and
 * keys through m_x, two connections to one server, so a click has to be taken by the server before
 * the keys that depend on it. SetUp opens m_display and TearDown closes it. Most helpers follow
 * one path: find a target in a grabbed picture, click it in window coordinates, wait a bounded
 * time for a new window, then send keys. A missing step comes back as an empty result or false,
 * except in OpenFirstUserPage, which fails the test.
 */
#include "tests/apps/tidemark/ProgramScreenTest.h"

#include <algorithm>

#include "platform/base/DataRoot.h"

#include "tests/apps/tidemark/ProgramFixtures.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {

void ProgramScreenTest::SetUp()
{
    VirtualScreenTest::SetUp();
    // m_display stays null on this way out, which is why TearDown tests it.
    if (IsSkipped() || HasFatalFailure())
        return;
    // Xlib keeps one error handler for the whole process, so this one serves both connections. The
    // default handler would end the test process when a window goes away between being listed and
    // being asked about.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    m_display = XOpenDisplay(m_xvfb->name().c_str());
    ASSERT_NE(m_display, nullptr);
}

void ProgramScreenTest::TearDown()
{
    if (m_display)
        XCloseDisplay(m_display);
}

std::optional<XSession::Window> ProgramScreenTest::Start(std::optional<Process>& program, const std::string& root,
                                                         bool (*ready)(const QImage&))
{
    // Emplacing destroys a program the optional already holds, and so ends it, before the new one
    // starts.
    program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", root, "-nologo"},
                    m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(*program, 60s, &IsMaximised);
    // The wait for the picture is bounded, so its last grab is tested once more. A window whose
    // content never became ready counts as no start.
    if (!window || !ready(GrabUntil(*program, ready, 30s)))
        return std::nullopt;
    return window;
}

std::vector<XSession::Window> ProgramScreenTest::NewWindows(Process& program,
                                                           const std::vector<XSession::Window>& before)
{
    std::vector<XSession::Window> added;
    // Windows are compared by id alone, so one that was moved, resized or retitled since is not
    // new. WindowsOf lists just the viewable ones.
    for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
        if (std::none_of(before.begin(), before.end(), [&](const XSession::Window& b) { return b.id == w.id; }))
            added.push_back(w);
    return added;
}

std::optional<XSession::Window> ProgramScreenTest::WaitForPopup(Process& program,
                                                                const std::vector<XSession::Window>& before,
                                                                std::chrono::milliseconds limit, int minWidth)
{
    // The caller takes the `before` list ahead of the action that opens the popup; taken later, it
    // could already hold the popup, which would then never count as new.
    const auto deadline = testing_support::DeadlineAfter(limit);
    while (std::chrono::steady_clock::now() < deadline && !program.Ended()) {
        for (const XSession::Window& w : NewWindows(program, before))
            if (w.width >= minWidth)
                return w;
        // The grab serves as the pause between two looks.
        m_x->GrabScreen();
    }
    return std::nullopt;
}

void ProgramScreenTest::Click(const XSession::Window& window, int x, int y)
{
    ClickAt(m_display, window, x, y);
    // ClickAt only flushes its events. The round trip makes sure the server has taken them before
    // a key goes out on the other connection.
    XSync(m_display, False);
}

void ProgramScreenTest::Type(unsigned long window, const std::string& text)
{
    // For printable ASCII the keysym equals the character code: '6' is 54 in both.
    for (char c : text)
        m_x->PressKey(window, static_cast<unsigned long>(c));
}

std::optional<XSession::Window> ProgramScreenTest::OpenMenu(Process& program, const XSession::Window& window,
                                                            int title)
{
    // The titles are found at fixed screen rows, so the window has to stand at the top of the
    // screen.
    const std::optional<QPoint> at = MenuTitleCentre(m_x->GrabScreen(), title);
    if (!at)
        return std::nullopt;
    ClickAt(m_display, window, at->x() - window.x, at->y() - window.y);
    const auto deadline = testing_support::DeadlineAfter(10s);
    while (std::chrono::steady_clock::now() < deadline && !program.Ended()) {
        // A popup is recognised by its corner lying near the clicked point. With a title centre at
        // (200, 32), a window at (180, 44) is 20 and 12 pixels away and is taken; one at (320, 44)
        // is 120 away and is not.
        for (const XSession::Window& w : m_x->WindowsOf(program.pid()))
            if (w.id != window.id && std::abs(w.x - at->x()) < 100 && std::abs(w.y - at->y()) < 60)
                return w;
        // No window has this title, so the call is a short pause that ends early if the program
        // does.
        m_x->WaitForWindowTitled(program, "no such window", 100ms);
    }
    return std::nullopt;
}

bool ProgramScreenTest::ChooseMenuEntry(Process& program, const XSession::Window& window, int title, int downs)
{
    std::optional<XSession::Window> popup;
    // A title that is not painted yet or a click that opened nothing gets another try, three in
    // all.
    for (int attempt = 0; attempt < 3 && !popup; ++attempt)
        popup = OpenMenu(program, window, title);
    if (!popup)
        return false;
    for (int i = 0; i < downs; ++i)
        m_x->PressKey(popup->id, XK_Down);
    m_x->PressKey(popup->id, XK_Return);
    // True says that the keys were sent, not that the entry did anything.
    return true;
}

std::vector<std::vector<std::string>> ProgramScreenTest::ExportBoard(Process& program, const XSession::Window& window,
                                                                     const std::filesystem::path& rootPath)
{
    const std::filesystem::path file = rootPath / "QK.txt";
    // A file left by an earlier export would end the wait for the new one at once and be read in
    // its place.
    std::filesystem::remove(file);
    std::optional<XSession::Window> dialog;
    const auto deadline = testing_support::DeadlineAfter(40s);
    // The whole way through the menu is repeated until the dialog shows: a menu that does not
    // open, or an entry that brings no dialog, leads to another round while time is left.
    while (!dialog && std::chrono::steady_clock::now() < deadline && !program.Ended()) {
        const std::optional<XSession::Window> tools = OpenMenu(program, window, 3);
        if (!tools)
            continue;
        for (int i = 0; i < 3; ++i)
            m_x->PressKey(tools->id, XK_Down);
        m_x->PressKey(tools->id, XK_Return);
        dialog = m_x->WaitForWindowTitled(program, "导出文件", 10s);
    }
    if (!dialog)
        return {};
    m_x->PressKey(dialog->id, XK_Return);
    // The question may not come; the export then goes on after this wait has run out.
    if (std::optional<XSession::Window> question = m_x->WaitForWindowTitled(program, "确认提示", 10s))
        m_x->PressKey(question->id, XK_Return);
    const auto fileDeadline = testing_support::DeadlineAfter(20s);
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < fileDeadline && !program.Ended())
        m_x->WaitForWindowTitled(program, "no such window", 100ms);
    // If the file never appeared, the text is empty and so is the result.
    const std::string text = ReadFile(file);
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    // Only lines closed by CR LF count; text after the last one is dropped. A tab at a line's end
    // adds no empty field, while one in the middle does: "a\t\tb\t" gives "a", "" and "b".
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(SplitTabs(text.substr(start, end - start), false));
    return lines;
}

std::vector<XSession::Window> ProgramScreenTest::Popups(Process& program, unsigned long mainWindow)
{
    return PopupsOf(*m_x, program, mainWindow);
}

std::optional<XSession::Window> ProgramScreenTest::PageMenu(Process& program, const XSession::Window& window,
                                                            const std::vector<unsigned long>& keys,
                                                            const std::string& title, const std::string& picturePrefix)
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
    const auto deadline = testing_support::DeadlineAfter(30s);
    // Any popup ends this wait, even one that stood before the click, so none should be open when
    // the method is called.
    while (Popups(program, window.id).empty() && std::chrono::steady_clock::now() < deadline && !program.Ended())
        m_x->GrabScreen();
    if (Popups(program, window.id).empty())
        return std::nullopt;
    // With the prefix "page" and two keys the picture is "page2.png"; another call with as many
    // keys and the same prefix uses the same name.
    Save(m_x->GrabScreen(), picturePrefix + std::to_string(keys.size()) + ".png");
    // These keys are addressed to the main window, unlike those of ChooseMenuEntry, which go to
    // the popup.
    for (unsigned long key : keys)
        m_x->PressKey(window.id, key);
    std::optional<XSession::Window> dialog = m_x->WaitForWindowTitled(program, title, 30s);
    if (dialog) {
        // Keys go to it once it stands painted on the screen (light
        // where the board below it is dark).
        const QRect box(dialog->x, dialog->y, dialog->width, dialog->height);
        // More than half of the box has to be light: over 30,000 pixels for a dialog of 300 by
        // 200. The outcome is not checked, so the dialog is returned even when this wait runs out.
        GrabUntil(program,
                  [&](const QImage& s) { return CountIn(s, box, [](QRgb c) { return Luminance(c) > 180; }) >
                                                box.width() * box.height() / 2; },
                  30s);
    }
    return dialog;
}

void ProgramScreenTest::OpenFirstUserPage(std::optional<Process>& program, std::optional<XSession::Window>& window,
                                          const std::string& root, int& row, const std::string& picturePrefix)
{
    // Program, window and row are filled as the steps succeed, so after a fatal failure the later
    // ones keep what the caller put in.
    program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", root, "-nologo"},
                    m_xvfb->name());
    window = m_x->WaitForMainWindow(*program, 60s, &IsMaximised);
    ASSERT_TRUE(window) << "no maximised main window";
    const QImage start = GrabUntil(*program, [](const QImage& s) { return StripRow(s).has_value(); }, 30s);
    const std::optional<int> strip = StripRow(start);
    ASSERT_TRUE(strip) << "no page strip; see " << KeepPicture(start, picturePrefix + "start.png");
    row = *strip;
    const std::optional<int> button = PageButtonCentre(start, row);
    ASSERT_TRUE(button) << "no 页面 button";
    // Listed before the click, so that the menu counts as new in WaitForPopup.
    const std::vector<XSession::Window> before = m_x->WindowsOf(program->pid());
    ClickAt(m_display, *window, *button - window->x, row - window->y);
    const std::optional<XSession::Window> menu = WaitForPopup(*program, before);
    ASSERT_TRUE(menu) << "the page menu did not open";
    Save(m_x->GrabScreen(), picturePrefix + "menu.png");
    // Four fixed entries come first, so the fifth Down marks the first page of the user's.
    for (int i = 0; i < 5; ++i)
        m_x->PressKey(menu->id, XK_Down);
    m_x->PressKey(menu->id, XK_Return);
}

std::optional<XSession::Window> PageStripTest::Start(std::optional<Process>& program, const std::string& root)
{
    // The base class has to be named: this overload hides the one with the `ready` parameter.
    return ProgramScreenTest::Start(program, root, &ShowsBoardUnderStrip);
}

std::optional<XSession::Window> PageStripTest::PageMenu(Process& program, const XSession::Window& window,
                                                        const std::vector<unsigned long>& keys,
                                                        const std::string& title)
{
    return ProgramScreenTest::PageMenu(program, window, keys, title, m_menuPicturePrefix);
}

}  // namespace e2e
