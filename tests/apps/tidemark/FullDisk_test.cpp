// A disk that fills up while the program runs: at its end the pages cannot be
// saved. The program says so, ends cleanly, and every file it had saved
// before stays as it was (nothing truncated, nothing left beside it).

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>

#include "tests/apps/tidemark/ProgramScreenTest.h"
#include "tests/apps/tidemark/ScreenProbes.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

// Xlib's macros clash with the toolkit's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// Every file under the root with its bytes.
std::map<std::string, std::string> FilesUnder(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
    return files;
}

// SIGXFSZ ignored while the object lives; a program started meanwhile keeps
// ignoring it, so a write past its size limit fails as on a full disk.
class IgnoredFileSizeSignal {
public:
    IgnoredFileSizeSignal() : m_old(std::signal(SIGXFSZ, SIG_IGN)) {}
    ~IgnoredFileSizeSignal() { std::signal(SIGXFSZ, m_old); }

private:
    void (*m_old)(int);
};

class FullDiskTest : public ProgramScreenTest {
protected:
    // Closes the main window as the window manager would and answers the
    // question before the end with yes.
    void AskToEnd(Process& program, const XSession::Window& window)
    {
        m_x->RequestClose(window.id);
        std::optional<XSession::Window> question = m_x->WaitForWindowTitled(program, "提示", 30s);
        ASSERT_TRUE(question) << "closing the window did not start the program's end";
        m_x->PressKey(question->id, 'y');
    }
};

TEST_F(FullDiskTest, PagesThatCannotBeSavedAtTheEndAreReportedAndTheSavedOnesStayWhole)
{
    testing_support::TempDir root;
    ASSERT_TRUE(GenerateDataRoot(root.str(), 20));
    root.write("Setting/AdvanceFile.cfg", "[Tab设置]\n页面管理是否显示=1\n");

    // A first run saves the pages as it ends.
    {
        std::optional<Process> program;
        std::optional<XSession::Window> window = Start(program, root.str(), &ShowsStrip);
        ASSERT_TRUE(window) << "the first run's start page does not stand";
        AskToEnd(*program, *window);
        const std::optional<int> status = program->Wait(30s);
        ASSERT_TRUE(status) << "the first run did not end";
        ASSERT_EQ(*status, 0);
    }
    size_t pages = 0;
    for (const auto& [name, bytes] : FilesUnder(root.path()))
        pages += name.ends_with(".qte") && !bytes.empty();
    ASSERT_GT(pages, 0u) << "the first run saved no page";

    // The second run's disk is full from the moment its start page stands.
    IgnoredFileSizeSignal ignored;
    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program, root.str(), &ShowsStrip);
    ASSERT_TRUE(window) << "the second run's start page does not stand";
    rlimit full{};
    ASSERT_EQ(::prlimit(program->pid(), RLIMIT_FSIZE, nullptr, &full), 0);
    full.rlim_cur = 0;
    ASSERT_EQ(::prlimit(program->pid(), RLIMIT_FSIZE, &full, nullptr), 0);
    const std::map<std::string, std::string> saved = FilesUnder(root.path());

    AskToEnd(*program, *window);
    // Every message on the way is seen and answered until the program ends.
    std::optional<int> status;
    std::vector<std::string> messages;
    for (int round = 0; round < 60 && !(status = program->Wait(1s)); ++round) {
        for (const XSession::Window& w : m_x->WindowsOf(program->pid())) {
            if (w.id == window->id)
                continue;
            if (messages.empty())
                m_x->GrabScreen().save(QString::fromStdString(testing_support::PicturePath("full-disk-message.png")));
            messages.push_back(w.title);
            m_x->PressKey(w.id, XK_Return);
        }
    }
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, 0) << "a clean end";
    EXPECT_FALSE(messages.empty()) << "the pages that could not be saved were not reported";

    const std::map<std::string, std::string> after = FilesUnder(root.path());
    for (const auto& [name, bytes] : saved) {
        const auto found = after.find(name);
        ASSERT_NE(found, after.end()) << name << " is gone";
        EXPECT_EQ(found->second, bytes) << name << " changed on a full disk";
    }
    // Nothing new but the run log, where the failures go (as far as it can).
    for (const auto& [name, bytes] : after)
        EXPECT_TRUE(saved.contains(name) || name.ends_with("runlog.dat")) << name << " was left behind";
}

}  // namespace
