// The record of the outside data libraries and a binding without its library.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/OutDataLib.h"

namespace {

TEST(OutDataRequest, ResizeKeepsTheSameLengthAndLeavesABlockItDoesNotOwn)
{
    // TRUE makes the record the owner of its block, so Resize(0) below can free it and leave the
    // record empty.
    OutDataRequest owned(TRUE);
    owned.Resize(8);
    ASSERT_TRUE(owned.HasData());
    uint8_t* first = owned.data;
    owned.Resize(8);
    // Asking for the length already held keeps the block, so a pointer taken before stays valid.
    // The unary plus hands gtest a copy of the pointer, not a reference to the member.
    EXPECT_EQ(+owned.data, first);
    owned.Resize(0);
    EXPECT_FALSE(owned.HasData());
    EXPECT_EQ(owned.length, 0);

    OutDataRequest borrowed(FALSE);
    borrowed.Resize(4);
    // A record built with FALSE never frees its block, so the test has to hold it, and the second
    // one below too.
    std::unique_ptr<uint8_t[]> kept(borrowed.data);  // the caller's block
    kept[0] = 42;
    borrowed.Resize(6);
    EXPECT_NE(+borrowed.data, kept.get());
    EXPECT_EQ(kept[0], 42) << "a block the record does not own is left alone";
    std::unique_ptr<uint8_t[]> second(borrowed.data);
    borrowed.Clear();
    EXPECT_EQ(borrowed.length, 6) << "Clear leaves what the record does not own";
}

TEST(OutDataRequest, TextsAndTheAllocator)
{
    OutDataRequest request(TRUE);
    EXPECT_TRUE(request.SetText(""));
    EXPECT_EQ(request.length, 1);
    EXPECT_EQ(request.data[0], 0);
    EXPECT_TRUE(request.SetText("600000"));
    EXPECT_STREQ(reinterpret_cast<const char*>(request.data), "600000");
    request.Clear();

    // Static, because a lambda without captures can reach only static objects.
    static uint8_t block[16];
    static HostAllocKind seenKind = 99;
    OutDataRequest hosted(FALSE);
    hosted.allocator = [](intptr_t, HostAllocKind kind) -> void* {
        seenKind = kind;
        return block;
    };
    EXPECT_TRUE(hosted.SetText("abc"));
    EXPECT_EQ(+hosted.data, block);
    EXPECT_EQ(seenKind, HOST_ALLOC_BYTES);
}

TEST(COutDataLib, MissingLibraryAnswersZeroAndFreeForgetsTheBinding)
{
    COutDataLib lib("no-such-feed.dll");
    EXPECT_EQ(lib.m_module, nullptr);
    OutDataRequest request(TRUE);
    // Without a bound library a call returns 0, before Free as well as after it.
    EXPECT_EQ(lib.Call(&request, nullptr, 257), 0);
    lib.Free();
    EXPECT_EQ(lib.m_getOutData, nullptr);
    EXPECT_EQ(lib.Call(&request, nullptr, 0), 0);
}

}  // namespace
