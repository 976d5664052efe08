// The process manager: the processes of this user (id and executable file
// name) and activating a process's first visible, titled top-level window.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/window/Wnd.h"
#include "tests/support/TempDir.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/ProcessManager.h"

namespace {

// The expected name comes from the link the system keeps for the running program, cut down to the
// part behind the last slash.
CString OwnName()
{
    char path[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink writes no null byte, so the length it returns sets the end of the text. A failure
    // returns -1 and gives an empty name.
    std::string text(path, length > 0 ? static_cast<size_t>(length) : 0);
    return CString(text.substr(text.rfind('/') + 1).c_str());
}

TEST(ProcessManager, TheListHoldsThisProcessByItsExecutableName)
{
    std::unique_ptr<CProcessList> list = CreateProcessList();
    ASSERT_TRUE(list->Enumerate());
    bool found = false;
    // The loop goes on after a match, because the check below needs the cursor at the end of the
    // list.
    while (CProcessEntry* entry = list->GetNext())
        if (entry->Id() == static_cast<uint32_t>(::getpid())) {
            found = true;
            EXPECT_STREQ(entry->Name().GetString(), OwnName().GetString());
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(list->GetNext(), nullptr) << "the cursor stays at the end";
}

// Builds a small process folder by hand, so the names do not depend on what is running. The link
// targets need not exist, as only their text matters.
TEST(ProcessManager, NamesComeFromTheExecutableOrTheCommandName)
{
    testing_support::TempDir root;
    const std::string base = root.str();
    ::mkdir((base + "100").c_str(), 0700);
    ASSERT_EQ(::symlink("/opt/broker/bin/Dealer.exe", (base + "100/exe").c_str()), 0);
    ::mkdir((base + "200").c_str(), 0700);
    // The mark the system adds for a removed executable must not become part of the name.
    ASSERT_EQ(::symlink("/usr/bin/quotes (deleted)", (base + "200/exe").c_str()), 0);
    ::mkdir((base + "300").c_str(), 0700);
    // This process has no exe link, so its name comes from comm, without the line end.
    root.write("300/comm", "kworker\n");
    ::mkdir((base + "self").c_str(), 0700);  // not a process number

    std::unique_ptr<CProcessList> list = CreateProcessListAt(base.c_str());
    ASSERT_TRUE(list->Enumerate());
    std::map<uint32_t, std::string> names;
    while (CProcessEntry* entry = list->GetNext())
        names[entry->Id()] = entry->Name().GetString();
    EXPECT_EQ(names, (std::map<uint32_t, std::string>{{100, "Dealer.exe"}, {200, "quotes"}, {300, "kworker"}}));

    // A folder without processes is a success with nothing in it; only a folder that cannot be
    // read makes Enumerate fail.
    testing_support::TempDir empty;
    std::unique_ptr<CProcessList> none = CreateProcessListAt(empty.str().c_str());
    ASSERT_TRUE(none->Enumerate());
    EXPECT_EQ(none->GetNext(), nullptr);
    EXPECT_FALSE(CreateProcessListAt("/no/such/folder")->Enumerate());
}

// Adds windows one at a time: a visible one without a title and a titled one that is hidden must
// both be passed over before a suitable one appears.
TEST(ProcessManager, OnlyAVisibleTitledTopLevelWindowIsActivated)
{
    shell_test::App();
    CProcessManager manager;
    CWnd untitled;
    ASSERT_TRUE(untitled.CreateEx(0, nullptr, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    CWnd hidden;
    ASSERT_TRUE(hidden.CreateEx(0, nullptr, "隐藏", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
    EXPECT_FALSE(manager.ActivateProcessWindow(static_cast<uint32_t>(::getpid())));
    // A process list of this process alone, named as a program would be.
    testing_support::TempDir root;
    ::mkdir((root.str() + std::to_string(::getpid())).c_str(), 0700);
    // The name matches the program asked for below except in case, so the first refusal is due to
    // the missing window and not to the name.
    root.write(std::to_string(::getpid()) + "/comm", "Tidemark-Test\n");
    std::unique_ptr<CProcessList> list = CreateProcessListAt(root.str().c_str());
    EXPECT_FALSE(ActivateRunningProgram("/somewhere/tidemark-test", list.get()));

    CWnd shown;
    ASSERT_TRUE(shown.CreateEx(0, nullptr, "行情", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    // Minimised first, so that activating has something to restore.
    shown.ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(manager.ActivateProcessWindow(static_cast<uint32_t>(::getpid())));
    EXPECT_FALSE(shown.IsIconic()) << "a minimised window is restored";
    EXPECT_TRUE(ActivateRunningProgram("/SOMEWHERE/tidemark-test", list.get())) << "names compare without case";
    EXPECT_FALSE(ActivateRunningProgram("/usr/bin/another-program", list.get()));
    // The windows are destroyed before their CWnd objects leave the scope.
    shown.DestroyWindow();
    hidden.DestroyWindow();
    untitled.DestroyWindow();
}

}  // namespace
