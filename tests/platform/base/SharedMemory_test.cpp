/*
 * Checks named and unnamed shared memory blocks behind the Windows file mapping calls, within one
 * process and between two. A block lives as long as some handle or view in any process uses it;
 * the tests watch its object below /dev/shm to see it come and go. ChildProcess forks a second
 * user of a block and keeps both sides in step through pipes. Failures in the child travel back as
 * its exit status, which the parent checks.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/SharedMemory.h"
#include "platform/base/Sync.h"
#include "tests/platform/base/KernelTestSupport.h"

using testing_support::ScopedHandle;

namespace {

// Exactly one 64 KB unit, the alignment that view offsets need, so kSize as an offset is aligned
// but already at the block's end.
constexpr DWORD kSize = 64 * 1024;
// The limit holds for each single wait, not for a whole test.
constexpr int kStepTimeoutMs = 10000;

// A forked process that runs a body and ends with its result as exit status.
// Parent and child pass step signals through pipes; every wait is bounded.
class ChildProcess {
public:
    // The body gets this object with the child's pipe ends in it, so Signal and AwaitSignal work
    // the same way on both sides. Its return value becomes the exit status.
    template <class Body>
    explicit ChildProcess(Body body)
    {
        int toChild[2], toParent[2];
        // On failure m_pid stays -1, and Started reports false.
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(toParent, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            m_in = toChild[0];
            m_out = toParent[1];
            ::_exit(body(*this)); // no exit handlers: the child leaves the parent's objects alone
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        // The parent has just closed its copy of the child's write end. With that copy open, the
        // pipe would not reach its end when the child exits, and Finish could not tell that it had
        // ended.
        m_in = toParent[0];
        m_out = toChild[1];
    }
    // Waits for the child even when a failed assertion leaves the test early.
    ~ChildProcess() { Finish(); }

    bool Started() const { return m_pid > 0; }
    bool Signal() { return ::write(m_out, "s", 1) == 1; }
    bool AwaitSignal()
    {
        char byte;
        // A closed pipe also counts as readable, so only a byte actually read is a signal. A child
        // that has ended gives false.
        return Readable() && ::read(m_in, &byte, 1) == 1;
    }

    // The child's exit status, or -1 when it did not end in time.
    int Finish()
    {
        // A second call, such as the destructor's, returns the stored status. A child that never
        // started gives -1.
        if (m_pid <= 0)
            return m_status;
        char byte;
        bool ended = false;
        // Reads past signals nobody waited for until the pipe ends, which happens when the child
        // exits. A wait that times out leaves ended false.
        while (Readable()) {
            if (::read(m_in, &byte, 1) <= 0) {
                ended = true;
                break;
            }
        }
        // A child that hangs is killed first, as waitpid would otherwise block without limit.
        if (!ended)
            ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // A timeout or a death by signal gives -1, which no body can be mistaken for, since exit
        // statuses are not negative.
        m_status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Marks the child as collected, so the pipes are not closed twice.
        m_pid = 0;
        ::close(m_in);
        ::close(m_out);
        return m_status;
    }

private:
    bool Readable()
    {
        // Both data and a hang-up make poll return 1; a timeout gives 0.
        pollfd entry{m_in, POLLIN, 0};
        return ::poll(&entry, 1, kStepTimeoutMs) == 1;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_status = -1;
};

bool BlockExists(const char* name)
{
    // Looks at the file system directly, since opening the block through the API can itself remove
    // an abandoned one.
    return ::access(("/dev/shm" + tidemark::SharedMemoryObjectName(name)).c_str(), F_OK) == 0;
}

HANDLE CreateBlock(const char* name, DWORD size = kSize)
{
    // INVALID_HANDLE_VALUE asks for plain shared memory with no file behind it.
    return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
}

// Zero bytes from offset 0 map the block to its end.
char* MapWhole(HANDLE mapping) { return static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)); }

bool AllZero(const char* data, size_t size) { return std::all_of(data, data + size, [](char c) { return c == 0; }); }

} // namespace

TEST(SharedMemory, NewBlockIsZeroAndCreatingAgainOpensIt)
{
    const char* name = "zero and reopen";
    // A stale error is planted on purpose: creating a new block has to clear it, as callers tell
    // new from existing by the last error.
    SetLastError(ERROR_ALREADY_EXISTS);
    ScopedHandle first(CreateBlock(name));
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    char* view = MapWhole(first);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(AllZero(view, kSize));
    std::strcpy(view, "first");

    // Asks for 128 KB, but the block of 64 KB exists already, so the size is ignored and a view of
    // 128 KB fails.
    ScopedHandle second(CreateBlock(name, 2 * kSize));
    ASSERT_NE(second.get(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(MapViewOfFile(second, FILE_MAP_ALL_ACCESS, 0, 0, 2 * kSize), nullptr)
        << "an existing block keeps its size";
    char* again = MapWhole(second);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again, "first");

    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_TRUE(UnmapViewOfFile(again));
}

TEST(SharedMemory, OpeningAMissingBlockFailsAndCreatesNothing)
{
    SetLastError(0);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "never made"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(BlockExists("never made"));
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "never made"), nullptr);
}

TEST(SharedMemory, ViewKeepsTheBlockAfterItsHandleCloses)
{
    const char* name = "view outlives handle";
    HANDLE mapping = CreateBlock(name);
    char* view = MapWhole(mapping);
    ASSERT_NE(view, nullptr);
    // From here on the view alone keeps the block alive.
    CloseHandle(mapping);

    std::strcpy(view, "still here");
    ScopedHandle reopened(OpenFileMappingA(FILE_MAP_READ, FALSE, name));
    ASSERT_NE(reopened.get(), nullptr);
    auto* seen = static_cast<const char*>(MapViewOfFile(reopened, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(seen, nullptr);
    EXPECT_STREQ(seen, "still here");
    UnmapViewOfFile(seen);
    // Released from its holder so that it is closed now and not a second time at the end. The
    // first view is then the only user left.
    CloseHandle(reopened.release());
    EXPECT_TRUE(BlockExists(name));

    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_FALSE(BlockExists(name)) << "the last view was the last user";
}

TEST(SharedMemory, BadRequestsAreRefused)
{
    ScopedHandle mapping(CreateBlock("bad requests"));
    ScopedHandle readOnly(OpenFileMappingA(FILE_MAP_READ, FALSE, "bad requests"));
    ASSERT_NE(readOnly.get(), nullptr);
    // A valid handle of another kind, to try a wrong type rather than a dead handle.
    ScopedHandle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));

    // Each row changes one thing about an otherwise good request. The offset 4096 is a page
    // boundary but not a 64 KB one, and kSize + 1 is one byte past the block.
    struct Case {
        const char* what;
        HANDLE handle;
        DWORD access;
        DWORD offset;
        SIZE_T bytes;
        DWORD error;
    } cases[] = {
        {"write view of a read-only handle", readOnly, FILE_MAP_ALL_ACCESS, 0, 0, ERROR_ACCESS_DENIED},
        {"offset not on 64 KB", mapping, FILE_MAP_ALL_ACCESS, 4096, 0, ERROR_MAPPED_ALIGNMENT},
        {"offset at the end", mapping, FILE_MAP_ALL_ACCESS, kSize, 0, ERROR_ACCESS_DENIED},
        {"more bytes than the block", mapping, FILE_MAP_ALL_ACCESS, 0, kSize + 1, ERROR_ACCESS_DENIED},
        {"not a mapping", event, FILE_MAP_ALL_ACCESS, 0, 0, ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        // Cleared so that the error checked below comes from this call and not from the row
        // before.
        SetLastError(0);
        EXPECT_EQ(MapViewOfFile(c.handle, c.access, 0, c.offset, c.bytes), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }

    EXPECT_EQ(CreateBlock("empty block", 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The address of a local variable belongs to no view.
    int local = 0;
    EXPECT_FALSE(UnmapViewOfFile(&local));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST(SharedMemory, UnnamedBlocksArePrivate)
{
    ScopedHandle a(CreateBlock(nullptr));
    ScopedHandle b(CreateBlock(nullptr));
    char* viewA = MapWhole(a);
    char* viewB = MapWhole(b);
    ASSERT_TRUE(viewA && viewB);
    viewA[0] = 'a';
    EXPECT_EQ(viewB[0], 0);
    UnmapViewOfFile(viewA);
    UnmapViewOfFile(viewB);
}

TEST(SharedMemory, SecondProcessOpensTheSameBlock)
{
    const char* name = "two processes";
    ScopedHandle mapping(CreateBlock(name));
    char* view = MapWhole(mapping);
    ASSERT_NE(view, nullptr);
    std::strcpy(view, "from parent");

    // The child makes its own request by name instead of using the inherited view. Its return
    // codes name the step that failed.
    ChildProcess child([&](ChildProcess&) {
        HANDLE own = CreateBlock(name);
        if (!own || GetLastError() != ERROR_ALREADY_EXISTS)
            return 1;
        char* data = MapWhole(own);
        if (!data || std::strcmp(data, "from parent") != 0)
            return 2;
        // Written 100 bytes in, clear of the parent's text.
        std::strcpy(data + 100, "from child");
        UnmapViewOfFile(data);
        CloseHandle(own);
        return 0;
    });
    ASSERT_TRUE(child.Started());
    // Waiting for the child's end comes first, so its write is complete before the parent looks
    // for it.
    EXPECT_EQ(child.Finish(), 0) << "1: not opened as existing, 2: data not seen";
    EXPECT_STREQ(view + 100, "from child");
    UnmapViewOfFile(view);
}

TEST(SharedMemory, BlockGoesAwayAfterTheLastCloseInAnyProcess)
{
    const char* name = "last close";
    HANDLE mapping = CreateBlock(name);
    char* view = MapWhole(mapping);
    ASSERT_NE(view, nullptr);
    std::strcpy(view, "kept by the child");

    ChildProcess child([&](ChildProcess& self) {
        HANDLE own = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
        char* data = own ? MapWhole(own) : nullptr;
        if (!data)
            return 1;
        // Tells the parent that the child holds the block, then waits until the parent has let go.
        self.Signal();
        if (!self.AwaitSignal())
            return 2;
        if (std::strcmp(data, "kept by the child") != 0)
            return 3;
        UnmapViewOfFile(data);
        CloseHandle(own);
        return 0;
    });
    // Without this wait the parent could drop the block before the child has opened it.
    ASSERT_TRUE(child.AwaitSignal());
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    EXPECT_TRUE(BlockExists(name)) << "the child still uses it";

    child.Signal();
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_FALSE(BlockExists(name));
    SetLastError(0);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(SharedMemory, BlockLeftByACrashedProcessCountsAsGone)
{
    const char* name = "left by a crash";
    // The body returns with its view and handle still open, and the child then ends by _exit, so
    // no clean-up runs, much as in a crash.
    auto crashAfterWriting = [&](ChildProcess&) {
        HANDLE own = CreateBlock(name);
        char* data = own ? MapWhole(own) : nullptr;
        if (!data)
            return 1;
        // A pattern other than zero, so that old contents would show up in the check for fresh
        // memory.
        std::memset(data, 0xAB, kSize);
        return 0; // ends without closing anything
    };

    {
        ChildProcess child(crashAfterWriting);
        ASSERT_EQ(child.Finish(), 0);
    }
    ASSERT_TRUE(BlockExists(name)) << "the crash leaves the object behind";
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name), nullptr);
    EXPECT_FALSE(BlockExists(name)) << "opening clears what nobody uses";

    {
        // A second leftover is needed because the failed open above has removed the first. This
        // one is met by a create instead.
        ChildProcess child(crashAfterWriting);
        ASSERT_EQ(child.Finish(), 0);
    }
    ScopedHandle mapping(CreateBlock(name));
    ASSERT_NE(mapping.get(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "nobody used it: it is new";
    char* view = MapWhole(mapping);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(AllZero(view, kSize)) << "a new creator gets fresh memory";
    UnmapViewOfFile(view);
}
