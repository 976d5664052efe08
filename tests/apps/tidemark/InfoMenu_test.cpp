// The information menu in the running program: an entry of "InfoTree.ini"
// chosen from 资讯 runs its own link in the page frame, even when sections
// the menu leaves out hold items before it (the menu and the page frame
// number the file's items the same way).

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <sys/stat.h>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>

namespace {

using namespace e2e;

std::string ProgramPath() { return ExecutableFolder() + "tidemark"; }

class InfoMenuTest : public ProgramScreenTest {
protected:
    // Opens the menu bar's title n and clicks the last entry of its popup,
    // with a picture of the screen while the popup shows.
    bool ChooseLastEntry(Process& program, const XSession::Window& window, int title, const std::string& picture)
    {
        const std::optional<XSession::Window> popup = OpenMenu(program, window, title);
        if (!popup)
            return false;
        m_x->GrabScreen().save(QString::fromStdString(picture));
        ClickAt(m_display, *popup, popup->width / 2, popup->height - 10);
        return true;
    }
};

TEST_F(InfoMenuTest, AnEntryChosenFromTheMenuRunsItsOwnLink)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 60));
    // The entry's link starts a program that leaves a mark in the root. The
    // page frame first looks for a running program whose name the path
    // holds (and shows it instead): the program's path names none.
    const std::string mark = root.str() + "entry-ran";
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qz" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string script = (folder / "q").string();
    {
        std::ofstream out(script, std::ios::binary);
        out << "#!/bin/sh\ntouch '" << mark << "'\n";
    }
    ::chmod(script.c_str(), 0755);
    // The system section before it holds an item the menu does not show,
    // and a key without a value names no item.
    root.write("Setting/InfoTree.ini", "[_系统信息_]\r\n版本=1\r\n日期=2\r\n[添加资料子菜单]\r\n空项=\r\n标记=" + script +
                                           ";EXE\r\n");

    Process program(ProgramPath(), {"--root", root.str(), "-nologo"}, m_xvfb->name());
    std::optional<XSession::Window> window = m_x->WaitForMainWindow(program, 60s, &IsMaximised);
    ASSERT_TRUE(window);
    auto deadline = testing_support::DeadlineAfter(30s);
    while (!MenuTitleCentre(m_x->GrabScreen(), 2) && std::chrono::steady_clock::now() < deadline && !program.Ended())
        m_x->WaitForWindowTitled(program, "no such window", 100ms);

    const std::string picture = testing_support::PicturePath("info-menu-entry.png");
    ASSERT_TRUE(ChooseLastEntry(program, *window, 2, picture)) << "the 资讯 menu did not open";
    deadline = testing_support::DeadlineAfter(20s);
    while (!std::filesystem::exists(mark) && std::chrono::steady_clock::now() < deadline && !program.Ended())
        m_x->WaitForWindowTitled(program, "no such window", 100ms);
    EXPECT_TRUE(std::filesystem::exists(mark)) << "the entry's link did not run; menu in " << picture;

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s).value_or(-1), 0);
    std::filesystem::remove_all(folder);
}

}  // namespace
