// The alarm block: its seeks and clearing, the slot list file, the main
// program's writing of slots seen from a second process, and the reader
// window's notification after each slot.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SharedResultFile.h"
#include "platform/base/FileSystem.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"

namespace {

// Bars whose closes are first, first + 1, ... (in thousandths).
std::vector<uint8_t> Bars(int32_t count, int32_t firstClose)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * kSharedResultBarSize, 0);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t date = 20050701 + i;
        const int32_t close = firstClose + i;
        std::memcpy(bytes.data() + static_cast<size_t>(i) * kSharedResultBarSize, &date, 4);
        std::memcpy(bytes.data() + static_cast<size_t>(i) * kSharedResultBarSize + 16, &close, 4);
    }
    return bytes;
}

int32_t CountOfSlot(SharedResultFile& block, int32_t slot)
{
    int32_t n = 0;
    std::memcpy(&n, block.Seek(slot * kSharedResultSlotSize, 0), 4);
    return n;
}

// A block name of this test alone, so the cases do not meet.
std::string BlockName(const char* suffix)
{
    return std::string("TEST_ALARM_BLOCK_") + suffix + "_" + std::to_string(::getpid());
}

TEST(AlarmBlockTest, SeeksWrapInsideTheDataArea)
{
    SharedResultFile block;
    EXPECT_EQ(block.Seek(0, 0), nullptr) << "no view";
    EXPECT_EQ(block.GetPendingCount(), 0);
    ASSERT_EQ(block.Create(BlockName("seek").c_str()), 1);
    uint8_t* data = block.Data();
    EXPECT_EQ(block.Seek(20971240, 0), data) << "the area's size wraps to its start";
    EXPECT_EQ(block.Seek(-4, 0), data + 16834332) << "-4 is read as 4294967292";
    EXPECT_EQ(block.Seek(8, 1), data + 16834340) << "from the current position";
    block.Header()->seekBase = 100;
    EXPECT_EQ(block.Seek(4, 2), data + 104) << "from the seek base";
    EXPECT_EQ(block.Seek(4, 3), nullptr);
    EXPECT_EQ(std::string(block.Header()->name), BlockName("seek"));
}

TEST(AlarmBlockTest, ClearZeroesOnlyWhileStocksArePending)
{
    SharedResultFile block;
    ASSERT_EQ(block.Create(BlockName("clear").c_str()), 1);
    block.SetReaderWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(77)));
    std::memset(block.Data() + 5000, 0xAB, 8);
    EXPECT_EQ(block.Clear(), 1);
    EXPECT_EQ(block.Data()[5000], 0xAB) << "pending 0: unchanged";
    block.Header()->pending = 1;
    EXPECT_EQ(block.Clear(), 1);
    EXPECT_EQ(block.Data()[5000], 0);
    EXPECT_EQ(block.GetReaderWindow(), nullptr) << "the reader window is zeroed too";
    EXPECT_EQ(block.Header()->name[0], 0);
}

TEST(AlarmBlockTest, SlotListFile)
{
    std::map<std::string, int32_t> written;
    ASSERT_TRUE(WriteSlotList({"600000", "000001", "600036"}, &written));
    EXPECT_EQ(written["600036"], 2);
    EXPECT_EQ(GetFileLength(SlotListFilePath().GetString()), 33) << "three 11-byte records";
    std::map<std::string, int32_t> read;
    ASSERT_TRUE(ReadSlotList(read));
    EXPECT_EQ(read, written);
}

// The main program's side runs in a second process: it opens the block the
// alarm monitor created, starts a batch and writes two slots.
TEST(AlarmBlockTest, SlotsWrittenByAnotherProcess)
{
    const std::string name = BlockName("fork");
    SharedResultFile monitor;
    ASSERT_EQ(monitor.Create(name.c_str()), 1);
    monitor.Header()->pending = 5;  // a batch left over

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SharedResultFile host;
        int ok = host.Open(name.c_str());
        ok &= host.BeginBatch(3);
        // 151 records for slot 0: only the latest 101 fit before slot 1.
        const std::vector<uint8_t> many = Bars(151, 1000);
        ok &= host.WriteSlot(0, "600000\0\0", many.data(), 151);
        const std::vector<uint8_t> few = Bars(3, 5000);
        ok &= host.WriteSlot(1, "000001\0\0", few.data(), 3);
        ok &= host.WriteSlot(3001, "000002\0\0", few.data(), 3) == 0;  // beyond the last slot
        ok &= host.WriteSlot(2, "000003\0\0", few.data(), 0) == 0;     // nothing to write
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(monitor.GetPendingCount(), 1) << "3 requested, 2 written";
    EXPECT_EQ(CountOfSlot(monitor, 0), 101);
    double price = 0.0;
    ASSERT_TRUE(monitor.ReadLatestClose(0, &price));
    EXPECT_DOUBLE_EQ(price, 1150 * 0.001) << "the latest of the 151 bars";
    EXPECT_EQ(CountOfSlot(monitor, 1), 3) << "the next slot is intact";
    ASSERT_TRUE(monitor.ReadLatestClose(1, &price));
    EXPECT_DOUBLE_EQ(price, 5002 * 0.001);
    EXPECT_FALSE(monitor.ReadLatestClose(2, &price)) << "an empty slot has no data";
    EXPECT_EQ(monitor.ProgressCaption(), CString("正在更新数据:"));

    // A count larger than a slot holds is no data: its last record would lie
    // in the next slot.
    const int32_t tooMany = 102;
    std::memcpy(monitor.Seek(5 * kSharedResultSlotSize, 0), &tooMany, 4);
    EXPECT_FALSE(monitor.ReadLatestClose(5, &price));

    // Created again by another process: pending and seek base start at 0.
    monitor.Header()->seekBase = 9;
    const pid_t again = ::fork();
    ASSERT_GE(again, 0);
    if (again == 0) {
        SharedResultFile other;
        ::_exit(other.Create(name.c_str()) == 1 ? 0 : 1);
    }
    ASSERT_EQ(::waitpid(again, &status, 0), again);
    EXPECT_EQ(monitor.GetPendingCount(), 0);
    EXPECT_EQ(monitor.GetSeekBase(), 0);
    EXPECT_EQ(monitor.ProgressCaption(), CString("已完成更新"));
    EXPECT_EQ(CountOfSlot(monitor, 1), 3) << "the slots stay";
}

// The reader window hears of every slot while the slot's code is current.
std::vector<std::string> g_captions;
SharedResultFile* g_reader = nullptr;

LRESULT ReaderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == GetFormulaMessages().compileData && wParam == kSharedResultSlotWritten && g_reader) {
        g_captions.push_back(g_reader->ProgressCaption().str());
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

TEST(AlarmBlockTest, TheReaderWindowIsToldOfEachSlot)
{
    AfxWinInit();
    WNDCLASSA wc{};
    wc.lpfnWndProc = &ReaderProc;
    wc.lpszClassName = "AlarmBlockReader";
    ::RegisterClassA(&wc);
    HWND window = ::CreateWindowExA(0, "AlarmBlockReader", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                    nullptr);
    ASSERT_NE(window, nullptr);

    const std::string name = BlockName("reader");
    SharedResultFile reader;
    ASSERT_EQ(reader.Create(name.c_str()), 1);
    reader.Clear();
    reader.SetReaderWindow(window);
    g_reader = &reader;
    g_captions.clear();

    SharedResultFile host;
    ASSERT_EQ(host.Open(name.c_str()), 1);
    host.BeginBatch(2);
    const std::vector<uint8_t> bars = Bars(2, 100);
    host.WriteSlot(0, "600000\0\0", bars.data(), 2);
    host.WriteSlot(1, "600036\0\0", bars.data(), 2);
    EXPECT_EQ(g_captions, (std::vector<std::string>{"正在更新数据:600000", "已完成更新"}));

    // A batch that starts while stocks are pending zeroes the reader window:
    // its slots are written without notice.
    host.BeginBatch(1);
    host.BeginBatch(1);
    host.WriteSlot(0, "600000\0\0", bars.data(), 2);
    EXPECT_EQ(g_captions.size(), 2u);
    g_reader = nullptr;
    ::DestroyWindow(window);
}

}  // namespace
