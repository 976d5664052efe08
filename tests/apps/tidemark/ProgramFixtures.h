#pragma once
// Pieces many tests of the running program repeat: a fixture that owns the
// program it drives, the start on the loopback quote server, the program's
// popup windows and the line of a popup menu that reads a text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QPoint>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/support/TempDir.h"

namespace e2e {

// A test that drives one program on a root of its own, and ends that
// program after the test (whatever failed) before the screen goes.
class RunningProgramTest : public ProgramScreenTest {
protected:
    void TearDown() override;

    // Right click at the screen point; once a popup stands, its picture
    // kept and the keys on it. False when no popup came (bounded).
    bool ChooseFromMenu(QPoint at, const std::vector<unsigned long>& keys, const std::string& picture);

    testing_support::TempDir m_root;
    std::optional<Process> m_program;
    std::optional<XSession::Window> m_window;
};

// A test of the program from its start board: logged in on the loopback
// quote server, or opening the start page's links.
class StartBoardTest : public ProgramScreenTest {
protected:
    // The server on the root (no pushes until a test asks), the site pointing
    // at it, then the program until it shows its board and has logged in on
    // the quote channel; a fatal failure when a step does not come.
    void StartLoggedIn(std::optional<QuoteServerProcess>& server, std::optional<Process>& program,
                       std::optional<XSession::Window>& window, const std::string& root);
    // The start page's link of the command clicked once the board shows it
    // (bounded); with page, the page's rows first. A fatal failure, the
    // board's picture kept under the name, when the link does not come.
    void ClickDemoPageLink(Process& program, const XSession::Window& window, int command, const std::string& picture,
                           std::vector<int>* page = nullptr);
};

// The popup windows the program shows besides its main window: narrower
// than a dialog, taller than the given height (a tip is lower).
std::vector<XSession::Window> PopupsOf(XSession& x, Process& program, unsigned long mainWindow, int minHeight = 40);

// The middle of the popup's line that reads the text in a 12-pixel face,
// read as dark menu text or, unless darkOnly, as light text on the
// highlight; none when no line does.
std::optional<int> LineOf(const QImage& s, const XSession::Window& popup, const char* text, bool darkOnly = false);

// A data root of the stocks with the user's page 我的拆分: one empty split
// page (26043) that the 页面 menu lists, with the page strip shown; false
// when the root could not be made.
bool GenerateSplitPageRoot(const testing_support::TempDir& root, int stocks);

// One 256-byte title record of an information list: the date at byte 3,
// the time at 7, the title from 11.
std::string TitleRecord(int32_t date, int32_t time, const std::string& title);

// Whether the program has the library (a part of its file name) mapped: the
// libraries it opens when first needed are not there before.
bool MapsLibrary(const Process& program, const std::string& library);

}  // namespace e2e
