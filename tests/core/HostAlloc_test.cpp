/*
 * Exercises the typed allocator, the buffers built on it and a few record helpers. HostAllocHook
 * reads its first argument according to the kind: a byte size, an element count, or the address of
 * an object to copy or to register the block in. A block goes back through ReleaseTyped with the
 * kind it was made with, and releasing a value array or an extra also releases the parts it owns.
 * The buffer tests swap the process-wide hooks and count releases, so they put the null hooks back
 * when they finish.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/DataBuffer.h"
#include "core/HostAlloc.h"
#include "core/RecordHelpers.h"
#include "tests/support/Unpacked.h"

namespace {

TEST(HostAllocTest, KindsAllocateAsTheTableSays)
{
    auto* bytes = static_cast<uint8_t*>(HostAllocHook(64, HOST_ALLOC_BYTES));
    ASSERT_NE(bytes, nullptr);
    EXPECT_TRUE(std::all_of(bytes, bytes + 64, [](uint8_t b) { return b == 0; }));
    ReleaseTyped(bytes, HOST_ALLOC_BYTES);
    EXPECT_EQ(HostAllocHook(0, HOST_ALLOC_BYTES), nullptr);
    EXPECT_EQ(HostAllocHook(-5, HOST_ALLOC_BYTES), nullptr);

    // For this kind the argument is the address of a pointer array, and the new block is appended
    // to it. Without an array nothing is allocated.
    CPtrArray blocks;
    void* block = HostAllocHook(reinterpret_cast<intptr_t>(&blocks), HOST_ALLOC_BLOCK256);
    ASSERT_EQ(blocks.GetSize(), 1);
    EXPECT_EQ(blocks[0], block);
    ReleaseTyped(block, HOST_ALLOC_BLOCK256);
    EXPECT_EQ(HostAllocHook(0, HOST_ALLOC_BLOCK256), nullptr);

    CPtrArray lists;
    auto* list = static_cast<HostListRecord*>(HostAllocHook(reinterpret_cast<intptr_t>(&lists), HOST_ALLOC_LIST_RECORD));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(lists[0], list);
    EXPECT_EQ(list->m_items.GetSize(), 0);
    EXPECT_EQ(list->m_nCount, 0);
    // Gives the list storage of its own, so the release below handles a record that is not empty.
    list->m_items.Add(nullptr);
    ReleaseTyped(list, HOST_ALLOC_LIST_RECORD);

    auto* values = static_cast<CalcValueLayout*>(HostAllocHook(3, HOST_ALLOC_CALC_VALUES));
    ASSERT_NE(values, nullptr);
    int32_t count = 0;
    // The array pointer points at the first element, and the element count is read from the four
    // bytes in front of it. The pointer must therefore be released with the kind for value arrays.
    std::memcpy(&count, reinterpret_cast<uint8_t*>(values) - 4, 4);
    EXPECT_EQ(count, 3) << "the count sits in the word before the first element";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(values[i].m_dValue, CALC_INVALID_VALUE);
        EXPECT_EQ(values[i].m_pExtra, nullptr);
    }
    // The element takes over the extra, so it must not be released separately.
    values[1].m_pExtra = static_cast<CalcExtraLayout*>(HostAllocHook(0, HOST_ALLOC_CALC_EXTRA));
    ReleaseTyped(values, HOST_ALLOC_CALC_VALUES);  // releases the element's extra too
    EXPECT_EQ(HostAllocHook(0, HOST_ALLOC_CALC_VALUES), nullptr);

    auto* text = static_cast<CString*>(HostAllocHook(0, HOST_ALLOC_TEXT));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsEmpty());
    *text = "股票";
    auto* copy = static_cast<CString*>(HostAllocHook(reinterpret_cast<intptr_t>(text), HOST_ALLOC_TEXT_COPY));
    EXPECT_EQ(*copy, CString("股票"));
    // Copying from a null source gives an empty string object, not a null pointer.
    auto* empty = static_cast<CString*>(HostAllocHook(0, HOST_ALLOC_TEXT_COPY));
    EXPECT_TRUE(empty->IsEmpty());
    ReleaseTyped(text, HOST_ALLOC_TEXT);
    ReleaseTyped(copy, HOST_ALLOC_TEXT_COPY);
    ReleaseTyped(empty, HOST_ALLOC_TEXT_COPY);

    // Kind 7 is outside the table: nothing is allocated for it whatever the argument.
    EXPECT_EQ(HostAllocHook(5, 7), nullptr);
    for (HostAllocKind kind = 0; kind <= 7; ++kind)
        ReleaseTyped(nullptr, kind);  // harmless for every kind
    // An unknown kind must leave the pointer alone. This one is the address of a local variable,
    // which no allocator could take back.
    int untouched = 0;
    ReleaseTyped(&untouched, 7);
}

TEST(HostAllocTest, ExtraDeepCopy)
{
    // For an extra, argument 0 makes a blank one and a nonzero argument is the address of an extra
    // to copy.
    auto* source = static_cast<CalcExtraLayout*>(HostAllocHook(0, HOST_ALLOC_CALC_EXTRA));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(Unpacked(source->m_nKind), 0);
    EXPECT_EQ(Unpacked(source->m_pText), nullptr);
    source->m_nKind = 4;
    source->m_nParams[2] = 9;
    source->m_dValue = 12.5;
    CString label("买入");
    // From here the source owns a text and two values, the second with an extra of its own, so the
    // copy has to go two levels down.
    source->m_pText = static_cast<CString*>(HostAllocHook(reinterpret_cast<intptr_t>(&label), HOST_ALLOC_TEXT_COPY));
    source->m_pValues = static_cast<CalcValueLayout*>(HostAllocHook(2, HOST_ALLOC_CALC_VALUES));
    source->m_nCount = 2;
    source->m_pValues[1].m_dValue = 3.0;
    source->m_pValues[1].m_pExtra = static_cast<CalcExtraLayout*>(HostAllocHook(0, HOST_ALLOC_CALC_EXTRA));
    source->m_pValues[1].m_pExtra->m_dValue = 7.0;

    auto* copy = static_cast<CalcExtraLayout*>(HostAllocHook(reinterpret_cast<intptr_t>(source), HOST_ALLOC_CALC_EXTRA));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Unpacked(copy->m_nKind), 4);
    EXPECT_EQ(Unpacked(copy->m_nParams[2]), 9);
    EXPECT_EQ(Unpacked(copy->m_dValue), 12.5);
    // The pointers are compared before the contents, because a shared text would pass the content
    // check and then be released twice.
    ASSERT_NE(Unpacked(copy->m_pText), Unpacked(source->m_pText));
    EXPECT_EQ(*copy->m_pText, CString("买入"));
    ASSERT_EQ(Unpacked(copy->m_nCount), 2);
    ASSERT_NE(Unpacked(copy->m_pValues), Unpacked(source->m_pValues));
    EXPECT_EQ(Unpacked(copy->m_pValues[1].m_dValue), 3.0);
    ASSERT_NE(Unpacked(copy->m_pValues[1].m_pExtra), nullptr);
    EXPECT_NE(Unpacked(copy->m_pValues[1].m_pExtra), Unpacked(source->m_pValues[1].m_pExtra));
    EXPECT_EQ(Unpacked(copy->m_pValues[1].m_pExtra->m_dValue), 7.0);
    // The source goes first, so the text read next can only come from the copy's own storage.
    ReleaseTyped(source, HOST_ALLOC_CALC_EXTRA);
    EXPECT_EQ(*copy->m_pText, CString("买入")) << "the copy owns its parts";
    ReleaseTyped(copy, HOST_ALLOC_CALC_EXTRA);
}

// Counts calls and not blocks: a call with a null pointer is counted too. Tests reset it before
// the part they measure.
int g_releases = 0;
void CountingRelease(void* p, HostAllocKind kind)
{
    ++g_releases;
    ReleaseTyped(p, kind);
}

TEST(DataBufferTest, FreeGoesThroughTheReleaseFunctionOnceInstalled)
{
    // Starts without hooks, whatever an earlier test left installed.
    InstallHostAllocHooks(nullptr, nullptr);
    DataBuffer buffer;
    ASSERT_NE(buffer.Alloc(100), nullptr);
    buffer.data[5] = 7;
    // Asking again for the size already held clears the 7 written above.
    buffer.Alloc(100);
    EXPECT_EQ(buffer.data[5], 0) << "the same size zero-fills";
    g_releases = 0;
    // The buffer is emptied before the hooks change, so a block obtained without them is not
    // handed to the installed release function.
    buffer.Free();
    EXPECT_EQ(g_releases, 0);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0);

    InstallHostAllocHooks(&HostAllocHook, &CountingRelease);
    buffer.Alloc(10);
    // Reset after the first allocation, so the counts below run on: 1 for replacing the 10 bytes,
    // 2 after Alloc(0), and 4 after the pair.
    g_releases = 0;
    buffer.Alloc(20);
    EXPECT_EQ(g_releases, 1) << "a new size frees the old block";
    EXPECT_EQ(buffer.size, 20);
    buffer.Alloc(0);
    EXPECT_EQ(g_releases, 2);
    EXPECT_EQ(buffer.data, nullptr);
    BufferPair pair;
    // Only this buffer is filled here, yet Free raises the count by two, so the release function
    // is called for the pair's other buffer as well.
    pair.m_pData = static_cast<uint8_t*>(HostAllocHook(8, HOST_ALLOC_BYTES));
    pair.m_nSize = 8;
    pair.Free();
    EXPECT_EQ(g_releases, 4) << "both buffers of a pair";
    EXPECT_EQ(pair.m_nSize, 0);
    InstallHostAllocHooks(nullptr, nullptr);
}

TEST(DataBufferTest, DataBlockThresholdAndGlobalBuffer)
{
    // The limit itself still belongs to the small side; one byte more moves the block to global
    // memory, where a handle can be found from its data pointer. The write to index
    // DATA_BLOCK_HEAP_LIMIT touches the last byte of the large block.
    DataBlock small, large;
    ASSERT_NE(small.Alloc(DATA_BLOCK_HEAP_LIMIT), nullptr);
    ASSERT_NE(large.Alloc(DATA_BLOCK_HEAP_LIMIT + 1), nullptr);
    EXPECT_NE(MovableMemoryHandle(large.data), nullptr) << "20,001 bytes go to global memory";
    large.data[DATA_BLOCK_HEAP_LIMIT] = 1;
    small.Free();
    large.Free();
    EXPECT_EQ(large.data, nullptr);
    EXPECT_EQ(large.size, 0);
    EXPECT_EQ(small.data, nullptr);
    EXPECT_EQ(small.Alloc(0), nullptr);
    EXPECT_EQ(small.size, 0) << "a failed allocation leaves the size";

    GlobalBuffer global;
    auto* p = static_cast<uint8_t*>(global.Allocate(4096));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(std::all_of(p, p + 4096, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(MovableMemoryHandle(p), global.handle);
    // Asking for zero bytes returns null and also gives up the handle of the earlier block.
    EXPECT_EQ(global.Allocate(0), nullptr);
    EXPECT_EQ(global.handle, nullptr);
}

TEST(RecordHelpersTest, SmallHelpers)
{
    // Eight bytes hold seven characters and the terminator, so "abcdefghi" is cut to "abcdefg". A
    // null part is skipped.
    char buffer[8];
    EXPECT_STREQ(ConcatThree(buffer, sizeof(buffer), "abc", "def", "ghi"), "abcdefg");
    EXPECT_STREQ(ConcatThree(buffer, sizeof(buffer), "a", nullptr, "c"), "ac");
    StockCode code;
    code.Set(0x1100, "1A0001");
    // Left unfilled, because only addresses inside it are compared. The offset depends on the
    // market: 80 for 0x1100, 112 for 0x1101, 24 for 0x8100, and null for 0x3000.
    uint8_t quote[200];
    EXPECT_EQ(QuoteRecordMarketPart(&code, quote), quote + 80);
    code.m_wMarket = 0x1101;
    EXPECT_EQ(QuoteRecordMarketPart(&code, quote), quote + 112);
    code.m_wMarket = 0x8100;
    EXPECT_EQ(QuoteRecordMarketPart(&code, quote), quote + 24);
    code.m_wMarket = 0x3000;
    EXPECT_EQ(QuoteRecordMarketPart(&code, quote), nullptr);
    // The literal is split because "\0456" would be read as the octal escape \045 followed by 6.
    // The six bytes put a terminator after "12", and the code text ends there.
    std::memcpy(code.m_szCode, "12\0" "456", 6);
    EXPECT_EQ(GetCodeString(&code), CString("12"));
    CMapWordToPtr map;
    map.SetAt(5, quote);
    EXPECT_EQ(LookupWordPtr(&map, 5), quote);
    EXPECT_EQ(LookupWordPtr(&map, 6), nullptr);
    EXPECT_EQ(LookupWordPtr(nullptr, 5), nullptr);
}

}  // namespace
