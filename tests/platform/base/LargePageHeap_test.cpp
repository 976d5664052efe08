// The heap's reserve for large pages: the blocks start-up makes, small
// records and arrays of a megabyte or two, come from memory advised for
// them. Each check runs in a fresh process of its own, as the program's
// start does.

#include "platform/base/LargePageHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/ChildProcess.h"

namespace {

constexpr const char* kChildVariable = "TIDEMARK_TEST_LARGE_PAGE_HEAP_CHILD";

struct Mapping {
    std::uintptr_t start = 0;
    std::string flags;  // its "VmFlags"
};

// The mapping holding the address; empty flags when none holds it.
Mapping MappingOf(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    Mapping found;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &start, &end) == 2) {
            inside = start <= at && at < end;
            if (inside)
                found.start = static_cast<std::uintptr_t>(start);
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) {
            found.flags = line.substr(8) + " ";
            return found;
        }
    }
    return {};
}

std::string MappingFlags(const void* address) { return MappingOf(address).flags; }

bool Advised(const void* address) { return MappingFlags(address).find(" hg ") != std::string::npos; }

// Whether the system gives large pages to memory advised for them.
bool LargePagesOffered()
{
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    return std::getline(file, modes) && modes.find("[never]") == std::string::npos;
}

TEST(LargePageHeapTest, SmallRecordsAndMegabyteArraysComeFromTheAdvisedReserve)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator keeps a heap of its own";
#endif
    if (!LargePagesOffered())
        GTEST_SKIP() << "the system gives no large pages";
    if (!testing_support::InOwnChild(kChildVariable))
        return;
    const std::size_t advised = tidemark::ReserveLargePageHeap();
    ASSERT_GE(advised, std::size_t{16} << 20);
    // An array the allocator would otherwise map alone, and so fault page by
    // page every time it is made again. (Its first bytes may lie in the heap
    // before the reserve, where the heap's free space began.)
    constexpr std::size_t kArray = std::size_t{1536} << 10;
    for (int round = 0; round < 2; ++round) {
        auto array = std::make_unique<char[]>(kArray);
        const char* last = array.get() + kArray - 1;
        EXPECT_TRUE(Advised(last)) << "round " << round << ":" << MappingFlags(last);
    }
    // Large pages lie only on their own boundaries: the reserve begins with
    // one, but for the page before it where the heap's header goes.
    {
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
        auto array = std::make_unique<char[]>(kArray);
        const Mapping reserve = MappingOf(array.get() + kArray - 1);
        EXPECT_EQ((reserve.start + page) % kLargePage, 0u) << std::hex << reserve.start;
    }
    // Small records: once the free blocks of the early heap are used up, they
    // come from the reserve too.
    std::vector<std::unique_ptr<char[]>> records;
    for (int i = 0; i < 20000; ++i)
        records.push_back(std::make_unique<char[]>(48));
    EXPECT_TRUE(Advised(records.back().get())) << MappingFlags(records.back().get());
}

}  // namespace
