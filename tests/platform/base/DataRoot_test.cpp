/*
 * These tests cover how the data root is chosen, from the environment or the command line, and the
 * Win32 calls that report program, current-folder and temporary-file paths. Environment, data root
 * and current folder belong to the whole process, so a test that changes one saves the old value
 * and puts it back. EnvGuard does this when it goes out of scope; the other tests do it in their
 * last statement.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/base/DataRoot.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

// Sets environment variables for one test and puts them back afterwards.
class EnvGuard {
public:
    // A null value unsets the variable, which differs from setting it to an empty string.
    void Set(const char* name, const char* value)
    {
        // Only the first Set of a name saves, so a variable changed twice still gets its value
        // from before the test.
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            // The text is copied because a later setenv may overwrite what getenv pointed to;
            // nullopt records that the variable was not set.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvGuard()
    {
        for (auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(DataRoot, EnvironmentChoosesTheRootInOrder)
{
    EnvGuard env;
    env.Set("TIDEMARK_ROOT", "/srv/tm");
    env.Set("XDG_DATA_HOME", "/xdg");
    env.Set("HOME", "/home/u");
    EXPECT_EQ(DefaultDataRoot(), "/srv/tm/");
    // An empty variable counts as not set. The next choice gets a "tidemark" folder appended,
    // while TIDEMARK_ROOT is taken as it is.
    env.Set("TIDEMARK_ROOT", "");
    EXPECT_EQ(DefaultDataRoot(), "/xdg/tidemark/");
    env.Set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(DefaultDataRoot(), "/home/u/.local/share/tidemark/");
}

TEST(DataRoot, CommandLineRootWinsAndIsCreated)
{
    const std::string before = DataRoot();
    TempDir dir;
    std::string wanted = dir.str() + "root one";
    std::string arg0 = "tidemark", arg1 = "--root", arg2 = wanted, arg3 = "-x";
    // As in main, a null pointer ends the array and is not counted in the 4.
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), arg3.data(), nullptr};
    SetDataRootFromArgs(4, argv);
    EXPECT_EQ(DataRoot(), wanted + "/");
    EXPECT_TRUE(fs::is_directory(wanted));

    std::string eq = "--root=" + dir.str() + "two";
    char* argv2[] = {arg0.data(), eq.data(), nullptr};
    SetDataRootFromArgs(2, argv2);
    EXPECT_EQ(DataRoot(), dir.str() + "two/");

    // Here --root is the last argument, so no value follows it.
    char* none[] = {arg0.data(), arg1.data(), nullptr};
    SetDataRootFromArgs(2, none);
    EXPECT_EQ(DataRoot(), dir.str() + "two/") << "--root without a folder changes nothing";
    SetDataRoot(before);
}

TEST(DataRoot, ModuleFileNameIsTheProgramInTheDataRoot)
{
    char name[MAX_PATH];
    // A null module means the program itself. Its reported folder is the data root, not where the
    // test binary lies.
    DWORD n = GetModuleFileNameA(nullptr, name, MAX_PATH);
    std::string expected = DataRoot() + "Tidemark.exe";
    EXPECT_EQ(std::string(name), expected);
    EXPECT_EQ(n, expected.size());

    char small[8];
    // The fill shows that the call itself writes the terminator: 8 bytes hold 7 characters and a
    // null, and the return value is the full 8.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small[7], '\0');
    EXPECT_EQ(std::string(small), expected.substr(0, 7));
}

TEST(DataRoot, ExecutableIsTheRunningBinary)
{
    EXPECT_TRUE(fs::is_regular_file(ExecutablePath()));
    // No slash is added here, so ExecutableFolder must end in one.
    EXPECT_EQ(ExecutableFolder() + fs::path(ExecutablePath()).filename().string(), ExecutablePath());
}

TEST(DataRoot, CurrentFolderFollowsWindowsPathsAndLengthRules)
{
    TempDir dir;
    fs::create_directory(dir.path() / "Work");
    auto old = fs::current_path();
    ASSERT_TRUE(SetCurrentDirectoryA((dir.str() + "WORK").c_str()));
    char buffer[4096];
    DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_EQ(std::string(buffer), dir.str() + "Work");
    EXPECT_EQ(n, std::strlen(buffer));
    // Success returns the length without the null, failure the size with it: 20 characters give
    // 20, then 21.
    EXPECT_EQ(GetCurrentDirectoryA(3, buffer), n + 1) << "too small: the size needed";
    EXPECT_FALSE(SetCurrentDirectoryA((dir.str() + "nowhere").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    fs::current_path(old);
}

TEST(DataRoot, TempFileNamesAreFreshOrFormed)
{
    TempDir dir;
    char first[MAX_PATH], second[MAX_PATH];
    // Number 0 asks for an unused name and creates the file; only three letters of the prefix are
    // used.
    UINT a = GetTempFileNameA(dir.path().c_str(), "pymx", 0, first);
    UINT b = GetTempFileNameA(dir.path().c_str(), "pymx", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_STRNE(first, second);
    EXPECT_TRUE(fs::exists(first)) << "the name is claimed by an empty file";
    EXPECT_EQ(fs::file_size(first), 0u);
    EXPECT_EQ(fs::path(first).filename().string().substr(0, 3), "pym");
    EXPECT_EQ(fs::path(first).extension(), ".tmp");

    char formed[MAX_PATH];
    // A number other than 0 goes into the name as hex digits, and no file is created.
    EXPECT_EQ(GetTempFileNameA((dir.str()).c_str(), "attach", 0x1A2B, formed), 0x1A2Bu);
    EXPECT_EQ(std::string(formed), dir.str() + "att1A2B.tmp");
    EXPECT_FALSE(fs::exists(formed));

    char tmp[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, tmp);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(tmp[n - 1], '/');
}

} // namespace
