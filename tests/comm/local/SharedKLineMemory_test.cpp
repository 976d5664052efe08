/*
 * Checks that bars published in shared memory by one process can be read by another, by having the
 * test program start itself a second time. The child creates the named mapping, fills it and
 * prints a line. The parent waits for that line, reads through CQKDisk and CSharedKLineMemory, and
 * only then lets the child end, since the child's handle keeps the memory in existence. The pipes
 * in Publisher carry both signals.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "comm/local/QKDisk.h"
#include "comm/local/SharedKLineMemory.h"
#include "platform/base/DataRoot.h"
#include "platform/base/KernelObject.h"
#include "platform/base/SharedMemory.h"
#include "tests/comm/local/LocalTestSupport.h"

extern char** environ;

using namespace local_test;

namespace {

// Carries the data root to the child and also tells the roles apart: the publishing case skips
// when it is unset, the parent cases skip when it is set.
constexpr const char* kPublisherRoot = "TIDEMARK_TEST_PUBLISHER_ROOT";
constexpr int kSlot = 5;

// The publishing process: runs only when the parent test starts this
// program with the parent's data root, creates the memory, fills a slot,
// says "ready" on stdout and waits for a byte on stdin before it ends.
TEST(SharedKLinePublisher, Publish)
{
    const char* root = std::getenv(kPublisherRoot);
    if (!root)
        GTEST_SKIP() << "started by SharedKLineMemoryTest only";
    SetDataRoot(root);
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, SHARED_KLINE_MEMORY_SIZE,
                                        SHARED_KLINE_MEMORY_NAME);
    ASSERT_NE(mapping, nullptr);
    auto* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    // A slot is a 4-byte count followed by records 40 bytes apart, so the third bar starts at byte
    // 4 + 40 * 2 = 84 of the slot.
    uint8_t* slot = view + SHARED_KLINE_HEADER_SIZE + kSlot * SHARED_KLINE_SLOT_SIZE;
    int32_t count = 3;
    std::memcpy(slot, &count, 4);
    for (int i = 0; i < count; ++i) {
        KLineRecord r = Bar(20240506 + i, i);
        std::memcpy(slot + 4 + 40 * i, &r, sizeof(r));
    }
    int32_t publisher = 0x4321;
    std::memcpy(view + 8, &publisher, 4);
    // A slot whose count does not fit.
    int32_t tooMany = SHARED_KLINE_MAX_RECORDS + 1;
    std::memcpy(view + SHARED_KLINE_HEADER_SIZE + (kSlot + 1) * SHARED_KLINE_SLOT_SIZE, &tooMany, 4);
    // Stdout is a pipe here and would be buffered, so without the flush the parent would wait for
    // this line while the child waits for its byte.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char go = 0;
    EXPECT_EQ(::read(0, &go, 1), 1);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}

void WriteCodeList(std::initializer_list<std::pair<int32_t, const char*>> entries)
{
    std::vector<uint8_t> bytes;
    for (auto [slot, code] : entries) {
        uint8_t record[11] = {};
        std::memcpy(record, &slot, 4);
        std::memcpy(record + 4, code, std::strlen(code));
        bytes.insert(bytes.end(), record, record + 11);
    }
    CString folder = GetFolderPath(FOLDER_DOWNLOAD_TEMP) + "CodeList\\";
    CreateFolderPath(folder, TRUE);
    WriteFile(folder + "CodeList.css", bytes.data(), bytes.size());
}

class Publisher {
public:
    Publisher()
    {
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        std::string exe = ExecutablePath();
        std::string filter = "--gtest_filter=SharedKLinePublisher.Publish";
        char* argv[] = {exe.data(), filter.data(), nullptr};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        env.push_back(std::string(kPublisherRoot) + "=" + DataRoot());
        // The pointers are taken only after env is complete, because a later push_back could move
        // the strings and leave them dangling.
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
        // The child now holds its own pipe ends. The parent has to close its copy of the child's
        // write end, or its reads would never report the end of output after the child exits.
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_toChild = toChild[1];
        m_fromChild = fromChild[0];
    }
    // Reads the child's output up to "ready"; false when it ended first.
    bool WaitReady()
    {
        std::string seen;
        char c;
        while (m_pid > 0 && ::read(m_fromChild, &c, 1) == 1) {
            seen += c;
            if (seen.find("ready\n") != std::string::npos)
                return true;
        }
        return false;
    }
    // Sends the byte the child waits for, then drains its output so that it cannot block on a full
    // pipe before waitpid. Returns the child's exit code, nonzero when one of its expectations
    // failed, or -1 when the byte could not be sent or the child did not exit normally.
    int Finish()
    {
        char go = 1;
        if (::write(m_toChild, &go, 1) != 1)
            return -1;
        ::close(m_toChild);
        char drain[256];
        while (::read(m_fromChild, drain, sizeof(drain)) > 0) {
        }
        ::close(m_fromChild);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
};

TEST(SharedKLineMemoryTest, AMemorySmallerThanTheLayoutIsNotOpened)
{
    if (std::getenv(kPublisherRoot))
        GTEST_SKIP();
    CSharedKLineMemory memory;
    memory.Close();
    HANDLE small = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536,
                                      SHARED_KLINE_MEMORY_NAME);
    ASSERT_NE(small, nullptr);
    EXPECT_FALSE(memory.Open());
    EXPECT_FALSE(memory.IsOpen());
    EXPECT_EQ(memory.Data(), nullptr);
    EXPECT_FALSE(memory.Clear()) << "nothing to clear past the block's end";
    // The next case expects the name to be free, so this block must not outlive the test.
    CloseHandle(small);
}

TEST(SharedKLineMemoryTest, ReadsTheSlotAnotherProcessPublished)
{
    if (std::getenv(kPublisherRoot))
        GTEST_SKIP();
    // Each entry serves one lookup below: slot 5 gets three bars, slot 6 a count that is too
    // large, slot 3001 lies past the range, and slot 9 is never written, so its count stays zero.
    WriteCodeList({{9, "600036"}, {kSlot, "600000"}, {kSlot + 1, "600004"}, {3001, "600005"}});
    CQKDisk reader;
    StockCode pf = Code(0x1101, "600000");
    auto request = KLineRequest(pf, 1, 0x0010, 10);
    EXPECT_EQ(reader.ReadSharedKLine(request.data(), 44, 0, 0), nullptr) << "nobody holds the memory yet";
    CSharedKLineMemory memory;
    EXPECT_FALSE(memory.IsOpen());

    Publisher publisher;
    ASSERT_TRUE(publisher.WaitReady());
    KLineBuffer* bars = reader.ReadSharedKLine(request.data(), 44, 0, 0);
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->m_nCount, 3);
    EXPECT_EQ(bars->m_pRecords[2].m_nDate, 20240508);
    EXPECT_EQ(memory.GetPublisherValue(), 0x4321u);

    auto request4 = KLineRequest(Code(0x1101, "600004"), 1, 0x0010, 10);
    EXPECT_EQ(reader.ReadSharedKLine(request4.data(), 44, 0, 0), nullptr) << "a count the slot cannot hold";
    auto request5 = KLineRequest(Code(0x1101, "600005"), 1, 0x0010, 10);
    EXPECT_EQ(reader.ReadSharedKLine(request5.data(), 44, 0, 0), nullptr) << "a slot beyond 3000";
    auto request9 = KLineRequest(Code(0x1101, "600036"), 1, 0x0010, 10);
    EXPECT_EQ(reader.ReadSharedKLine(request9.data(), 44, 0, 0), nullptr) << "an empty slot merges nothing";
    auto unknown = KLineRequest(Code(0x1101, "601398"), 1, 0x0010, 10);
    EXPECT_EQ(reader.ReadSharedKLine(unknown.data(), 44, 0, 0), nullptr) << "not in the code list";

    // The cursor operations on the same memory.
    int written = 0;
    // With the length at the area size - 5, moving 10 on from the end gives size + 5, which wraps
    // to 5; an unknown origin such as 7 yields 0.
    memory.SetDataLength(SHARED_KLINE_DATA_SIZE - 5);
    EXPECT_EQ(memory.Seek(10, 2), 5);
    EXPECT_EQ(memory.Seek(-10, 0), SHARED_KLINE_DATA_SIZE - 10) << "the cursor wraps into the area";
    EXPECT_EQ(memory.Seek(0, 7), 0);
    // Append writes at the cursor, not at the data length: 40 bytes fit from here, so a 100-byte
    // append is cut to 40 and still succeeds.
    memory.Seek(SHARED_KLINE_DATA_SIZE - 40, 0);
    std::vector<uint8_t> data(100, 0xEE);
    EXPECT_TRUE(memory.Append(data.data(), 100, &written));
    EXPECT_EQ(written, 40);
    EXPECT_FALSE(memory.Append(data.data(), 100, &written)) << "no room left";
    EXPECT_EQ(memory.GetDataLength(), SHARED_KLINE_DATA_SIZE);
    // Clear returns true even when the flag forbids it, so only the length shows whether anything
    // was cleared.
    memory.SetClearFlag(0);
    EXPECT_TRUE(memory.Clear());
    EXPECT_EQ(memory.GetDataLength(), SHARED_KLINE_DATA_SIZE) << "clearing not allowed";
    memory.SetClearFlag(1);
    EXPECT_TRUE(memory.Clear());
    EXPECT_EQ(memory.GetDataLength(), 0);

    memory.Close();
    EXPECT_EQ(publisher.Finish(), 0);
}

}  // namespace
