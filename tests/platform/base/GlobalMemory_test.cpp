/*
 * Checks the Win32 global memory calls on their two kinds of block. A moveable block is a handle
 * whose bytes are reached through GlobalLock, and its lock count decides whether reallocation may
 * move it. A fixed block is its own address and keeps no count. Failures show in the return value,
 * and where that is ambiguous, in GetLastError.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/GlobalMemory.h"

namespace {

TEST(GlobalMemory, MoveableBlockLocksCountsAndKeepsItsHandleThroughReallocation)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6);
    ASSERT_NE(block, nullptr);
    EXPECT_LT(reinterpret_cast<uintptr_t>(block), 0x80000000u) << "a handle fits a 32-bit field";
    EXPECT_EQ(GlobalSize(block), 6u);

    auto* bytes = static_cast<char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    std::memcpy(bytes, "abcdef", 6);
    EXPECT_EQ(GlobalLock(block), bytes) << "a second lock, the same address";
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 2u);
    EXPECT_EQ(GlobalHandle(bytes), block);

    // Locked, it cannot grow in place; with GMEM_MOVEABLE it may move.
    EXPECT_EQ(GlobalReAlloc(block, 4096, GMEM_ZEROINIT), nullptr);
    EXPECT_EQ(GlobalSize(block), 6u) << "a failed reallocation leaves the block as it was";
    // A lock does not prevent shrinking, since the address can stay the same.
    EXPECT_EQ(GlobalReAlloc(block, 3, 0), block) << "shrinking stays in place";
    EXPECT_EQ(GlobalSize(block), 3u);

    EXPECT_TRUE(GlobalUnlock(block)) << "still locked once";
    // GlobalUnlock returns FALSE both when the count reaches zero and when the block was not
    // locked. The marker value proves that the last unlock really sets ERROR_SUCCESS.
    SetLastError(1234);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "the last unlock";
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);

    // Only 3 bytes survived the shrink, so the zero fill must begin at offset 3, not at the
    // original 6.
    ASSERT_EQ(GlobalReAlloc(block, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT), block) << "unlocked, the handle stays";
    EXPECT_EQ(GlobalSize(block), 100000u);
    // The handle is unchanged but the bytes may have moved, so the address has to be fetched
    // again.
    bytes = static_cast<char*>(GlobalLock(block));
    EXPECT_EQ(std::string(bytes, 3), "abc");
    EXPECT_TRUE(std::all_of(bytes + 3, bytes + 100000, [](char c) { return c == 0; })) << "new bytes are zero";
    GlobalUnlock(block);

    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalLock(block), nullptr);
    // Success is nullptr; a failed free hands the handle back.
    EXPECT_EQ(GlobalFree(block), block) << "freeing twice fails";
    EXPECT_EQ(GlobalFlags(block), GMEM_INVALID_HANDLE);
}

TEST(GlobalMemory, FixedBlockIsItsOwnAddress)
{
    HGLOBAL block = GlobalAlloc(GPTR, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalLock(block), block);
    auto* bytes = static_cast<unsigned char*>(block);
    EXPECT_TRUE(std::all_of(bytes, bytes + 16, [](unsigned char c) { return c == 0; }));
    bytes[0] = 7;
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u) << "fixed blocks keep no lock count";
    EXPECT_EQ(GlobalReAlloc(block, 64, 0), nullptr) << "a fixed block moves only when allowed";
    // For a fixed block a move changes the handle itself, so only the returned one is used from
    // here on.
    HGLOBAL moved = GlobalReAlloc(block, 64, GMEM_MOVEABLE);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(moved)[0], 7);
    EXPECT_EQ(GlobalSize(moved), 64u);
    EXPECT_EQ(GlobalFree(moved), nullptr);
}

TEST(GlobalMemory, EmptyAndBadBlocksGiveTheFailureValues)
{
    HGLOBAL empty = GlobalAlloc(GHND, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalLock(empty), nullptr) << "an empty moveable block has no address";
    EXPECT_NE(GlobalFlags(empty) & GMEM_DISCARDED, 0u);
    // Reallocation gives the empty block storage under the same handle, and locking then works.
    EXPECT_EQ(GlobalReAlloc(empty, 8, GMEM_MOVEABLE), empty);
    EXPECT_NE(GlobalLock(empty), nullptr);
    GlobalUnlock(empty);
    GlobalFree(empty);

    // An ordinary address that no allocation call returned must be refused, not followed.
    int notABlock = 0;
    EXPECT_EQ(GlobalSize(&notABlock), 0u);
    EXPECT_EQ(GlobalLock(&notABlock), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_MAX / 2), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

}  // namespace
