// The express files the quote server names at login, in the running
// program: the transfer asks for them in the batch its transfer window sends
// over a connection of its own; a library is kept in its stored layout and
// the next login asks with the version kept, so the server sends it no more;
// a formula file goes to the formula library's import and is not kept.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitBound.h"

namespace {

using namespace e2e;

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ExpressFilesTest : public VirtualScreenTest {
protected:
    std::optional<XSession::Window> Start(std::optional<Process>& program)
    {
        program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", m_root.str(), "-nologo"},
                        m_xvfb->name());
        return m_x->WaitForMainWindow(*program, 60s, &IsMaximised);
    }

    // Waits (bounded) until the file has the size.
    bool WaitForSize(Process& program, const std::filesystem::path& path, uintmax_t size)
    {
        std::error_code error;
        const auto deadline = testing_support::DeadlineAfter(60s);
        while (std::filesystem::file_size(path, error) != size && std::chrono::steady_clock::now() < deadline &&
               !program.Ended())
            m_x->GrabScreen();
        return std::filesystem::file_size(path, error) == size;
    }

    testing_support::TempDir m_root;
    testing_support::TempDir m_files;
    std::optional<QuoteServerProcess> m_server;
};

TEST_F(ExpressFilesTest, ALibraryIsKeptAndNotSentAgainAFormulaFileIsNotKept)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
    WriteBytes(m_files.path() / "环回.fun", "环回指标: MA(CLOSE,5);");
    WriteBytes(m_files.path() / "quotes.dll", "0123456789");
    // The login names both; the formula file with a comment after ":".
    m_server.emplace(m_root.str(),
                     std::vector<std::string>{"--speed", "0", "--express", m_files.str(), "--settings",
                                              "[用户权限]\r\n限制查看=express=环回.fun:服务器公式;quotes.dll\r\n"});
    ASSERT_GT(m_server->port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSite(m_root.str(), m_server->port()));

    std::optional<Process> program;
    ASSERT_TRUE(Start(program)) << "the program did not start";
    ASSERT_TRUE(m_server->WaitLine("EXPRESS 环回.fun ", 90s)) << "the formula file was not asked for";
    EXPECT_EQ(m_server->line(), "EXPRESS 环回.fun 0 " + std::to_string(std::string("环回指标: MA(CLOSE,5);").size()));
    ASSERT_TRUE(m_server->WaitLine("EXPRESS quotes.dll ", 30s)) << "the library was not asked for";
    EXPECT_EQ(m_server->line(), "EXPRESS quotes.dll 0 10");
    // The batch came from a transfer window: its connection mark follows it.
    EXPECT_TRUE(m_server->WaitLine("TRANSFER-MARK", 30s)) << "no transfer window carried the batch";

    // Two halves of 5 bytes, each followed by the 285-byte descriptor.
    const std::filesystem::path folder = m_root.path() / "ExternDll";
    EXPECT_TRUE(WaitForSize(*program, folder / "quotes.dll", 4 + 5 + 285 + 4 + 5 + 285)) << "the library was not kept";
    // The formula file came first; it is gone once handed over (an import
    // that asks the user runs a loop in which the library can come first).
    const auto kept = [&] { return std::filesystem::exists(folder / "环回.fun"); };
    for (const auto deadline = testing_support::DeadlineAfter(30s);
         kept() && std::chrono::steady_clock::now() < deadline && !program->Ended();)
        m_x->GrabScreen();
    EXPECT_FALSE(kept()) << "the formula file was kept";
    program->Signal(SIGTERM);
    ASSERT_EQ(program->Wait(30s).value_or(-1), 0) << "the first run did not end cleanly";

    // The next login asks with the version kept: the library stays as it is.
    ASSERT_TRUE(Start(program)) << "the program did not start again";
    ASSERT_TRUE(m_server->WaitLine("EXPRESS quotes.dll ", 90s)) << "the library was not asked for again";
    EXPECT_EQ(m_server->line(), "EXPRESS quotes.dll 7 0") << "the library was sent again";
    program->Signal(SIGTERM);
    EXPECT_TRUE(program->Wait(30s).has_value());
}

}  // namespace
