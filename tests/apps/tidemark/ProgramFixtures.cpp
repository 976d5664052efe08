/*
 * Ends the program under test in order, starts it logged in on a loopback quote server, and finds
 * its popups and their lines on the screen. The start runs server, site file, program, because the
 * site needs the port the server reports. Server, program and window live in the caller's
 * optionals, so they outlast a helper that stops at a fatal failure. Popups in the base fixture
 * calls PopupsOf here, and ChooseFromMenu waits on it before it sends keys.
 */
#include "tests/apps/tidemark/ProgramFixtures.h"

#include <algorithm>
#include <csignal>
#include <cstring>

#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/apps/tidemark/ScreenText.h"
#include "tests/apps/tidemark/TopPageLinks.h"
#include "tests/support/WaitBound.h"

namespace e2e {

void RunningProgramTest::TearDown()
{
    if (m_program && !m_program->Ended()) {
        // If the program has not ended within the wait, the destructor of m_program still kills
        // its whole process group.
        m_program->Signal(SIGTERM);
        m_program->Wait(30s);
    }
    ProgramScreenTest::TearDown();
}

bool RunningProgramTest::ChooseFromMenu(QPoint at, const std::vector<unsigned long>& keys, const std::string& picture)
{
    m_x->RightClick(m_window->id, at.x() - m_window->x, at.y() - m_window->y);
    const auto deadline = testing_support::DeadlineAfter(30s);
    // Nothing is done with the picture: grabbing paces the loop, as GrabScreen leaves a pause
    // after the last grab.
    while (Popups(*m_program, m_window->id).empty() && std::chrono::steady_clock::now() < deadline &&
           !m_program->Ended())
        m_x->GrabScreen();
    if (Popups(*m_program, m_window->id).empty())
        return false;
    Save(m_x->GrabScreen(), picture);
    // The keys are sent to the main window's id, not to the popup's.
    for (unsigned long key : keys)
        m_x->PressKey(m_window->id, key);
    return true;
}

void StartBoardTest::StartLoggedIn(std::optional<QuoteServerProcess>& server, std::optional<Process>& program,
                                        std::optional<XSession::Window>& window, const std::string& root)
{
    server.emplace(root, std::vector<std::string>{"--speed", "0"});
    // The port stays at its start value unless the server printed its PORT line. An ASSERT leaves
    // just this function, so the caller has to check for a fatal failure itself.
    ASSERT_GT(server->port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSite(root, server->port()));
    window = Start(program, root, &ShowsBoard);
    ASSERT_TRUE(window) << "no board at the start";
    ASSERT_TRUE(server->WaitLine("LOGIN 258", 60s)) << "the program did not log in on the quote channel";
}

void StartBoardTest::ClickDemoPageLink(Process& program, const XSession::Window& window, int command,
                                       const std::string& picture, std::vector<int>* page)
{
    const QImage board = GrabUntil(
        program, [&](const QImage& s) { return DemoPageLinkCentre(s, window, command).has_value(); }, 60s);
    // The wait can run out, so the link is looked for again in the picture it returned.
    const std::optional<QPoint> link = DemoPageLinkCentre(board, window, command);
    ASSERT_TRUE(link) << "no link in the bar; see " << KeepPicture(board, picture);
    // The rows come from the picture that showed the link, so they describe the page before the
    // click.
    if (page) {
        *page = PageRows(board, window);
        ASSERT_FALSE(page->empty());
    }
    Click(window, link->x() - window.x, link->y() - window.y);
}

std::vector<XSession::Window> PopupsOf(XSession& x, Process& program, unsigned long mainWindow, int minHeight)
{
    std::vector<XSession::Window> popups;
    // Both limits are strict: with the default, a window 40 pixels high is left out and one of 41
    // is kept.
    for (const XSession::Window& w : x.WindowsOf(program.pid()))
        if (w.id != mainWindow && w.width < 400 && w.height > minHeight)
            popups.push_back(w);
    return popups;
}

std::optional<int> LineOf(const QImage& s, const XSession::Window& popup, const char* text, bool darkOnly)
{
    const std::vector<Glyph> glyphs = Glyphs(Face("AR PL UMing CN", 12), {text});
    // Pixels with a luminance from 90 to 230 count as neither dark nor light text.
    bool (*const dark)(QRgb) = [](QRgb c) { return Luminance(c) < 90; };
    bool (*const light)(QRgb) = [](QRgb c) { return Luminance(c) > 230; };
    const int bottom = std::min(popup.y + popup.height, s.height());
    // The band slides down one pixel row at a time within the part of the popup that is on the
    // screen. The first row that reads the text wins, and the result is a screen coordinate, not
    // one within the popup.
    for (int y = std::max(popup.y, 0); y + kGlyphCellHeight < bottom; ++y) {
        const QRect band(popup.x + 4, y, popup.width - 8, kGlyphCellHeight);
        if (ReadLine(s, band, dark, glyphs).find(text) != std::string::npos ||
            (!darkOnly && ReadLine(s, band, light, glyphs).find(text) != std::string::npos))
            return y + kGlyphCellHeight / 2;
    }
    return std::nullopt;
}

bool GenerateSplitPageRoot(const testing_support::TempDir& root, int stocks)
{
    if (!GenerateDataRoot(root.str(), stocks))
        return false;
    root.write("SelfDir/页面设置.cfg", "[我的拆分]\r\n页面ID=26043\r\n");
    root.write("SelfDir/我的拆分.qte", "");
    root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n");
    return true;
}

std::string TitleRecord(int32_t date, int32_t time, const std::string& title)
{
    // Bytes that are not written stay zero: the first three, and those after the title, which has
    // 256 - 11 = 245 bytes of room.
    std::string record(256, '\0');
    std::memcpy(record.data() + 3, &date, 4);
    std::memcpy(record.data() + 7, &time, 4);
    std::memcpy(record.data() + 11, title.data(), title.size());
    return record;
}

bool MapsLibrary(const Process& program, const std::string& library)
{
    // A maps file that cannot be opened reads as empty text, which gives false.
    return ReadFile("/proc/" + std::to_string(program.pid()) + "/maps").find(library) != std::string::npos;
}

}  // namespace e2e
