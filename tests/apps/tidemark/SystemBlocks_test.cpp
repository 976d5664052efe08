// The system blocks of the quote server in the running program: the first
// login fetches them, unpacks them into the block folder and stamps them
// with the trading date, and a second login on the same data root tells the
// server its blocks are current, so the server sends no archive again.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/DataRoot.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"
#include "tests/support/TempDir.h"

namespace {

using namespace e2e;

// The archive's size in a "SYSBLOCK <requests> <bytes>" line.
long ArchiveBytes(const std::string& line)
{
    const size_t last = line.rfind(' ');
    return last == std::string::npos ? -1 : std::stol(line.substr(last + 1));
}

class SystemBlocksTest : public VirtualScreenTest {
protected:
    // The program on the shared root, logged in; its main window.
    std::optional<XSession::Window> Start(std::optional<Process>& program)
    {
        program.emplace(ExecutableFolder() + "tidemark", std::vector<std::string>{"--root", m_root.str(), "-nologo"},
                        m_xvfb->name());
        std::optional<XSession::Window> window = m_x->WaitForMainWindow(*program, 60s, &IsMaximised);
        if (window && !m_server->WaitLine("LOGIN 258", 60s))
            return std::nullopt;
        return window;
    }

    testing_support::TempDir m_root;
    testing_support::TempDir m_blocks;
    std::optional<QuoteServerProcess> m_server;
};

TEST_F(SystemBlocksTest, TheFirstLoginFetchesTheBlocksAndTheNextDoesNot)
{
    ASSERT_TRUE(GenerateDataRoot(m_root.str(), 40));
    // The server's one block: a fresh root has none.
    WriteBlockFile(m_blocks.path() / "环回板块.blk", {{0x1101, "600000"}});
    m_server.emplace(m_root.str(), std::vector<std::string>{"--speed", "0", "--system-blocks", m_blocks.str()});
    ASSERT_GT(m_server->port(), 0) << "the loopback server did not start";
    ASSERT_TRUE(WriteSite(m_root.str(), m_server->port()));

    std::optional<Process> program;
    std::optional<XSession::Window> window = Start(program);
    ASSERT_TRUE(window) << "the program did not start and log in";
    ASSERT_TRUE(m_server->WaitLine("SYSBLOCK ", 60s)) << "the program did not ask for the system blocks";
    EXPECT_GT(ArchiveBytes(m_server->line()), 0) << m_server->line();
    // Unpacked into the block folder, stamped with the trading date.
    ASSERT_TRUE(WaitForProfile(*program, m_root.path(), "sysblock=")) << "the blocks were not stamped";
    EXPECT_TRUE(std::filesystem::exists(m_root.path() / "Block" / "环回板块.blk"));

    // The program ends once its transfer is through (the finance records come last).
    ASSERT_TRUE(WaitForProfile(*program, m_root.path(), "curfinance.fin="));
    program->Signal(SIGTERM);
    ASSERT_EQ(program->Wait(30s).value_or(-1), 0) << "the first run did not end cleanly";

    // The second login: the stamp tells the server the blocks are current.
    window = Start(program);
    ASSERT_TRUE(window) << "the program did not start again";
    ASSERT_TRUE(m_server->WaitLine("SYSBLOCK ", 60s)) << "the program did not ask for the system blocks again";
    EXPECT_EQ(m_server->line(), "SYSBLOCK 2 0") << "the blocks were fetched again";
    program->Signal(SIGTERM);
    EXPECT_TRUE(program->Wait(30s).has_value());
}

}  // namespace
