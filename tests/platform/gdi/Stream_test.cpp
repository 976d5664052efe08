/*
 * Runs one sequence of reads, seeks and writes against the streams of both SHCreateMemStream and
 * CreateStreamOnHGlobal, then checks who owns the global block behind a stream. The fixture's
 * parameter selects the factory, StreamRef gives the reference back even when an ASSERT leaves the
 * test early, and ReadString turns a read into a string of the bytes delivered. The steps share
 * one stream position, so each relies on where the one before left it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/Stream.h"

namespace {

// Releases the stream when the test is done with it.
struct StreamRef {
    // Takes over the reference without an AddRef, so a StreamRef must not be copied: both copies
    // would release it.
    IStream* p = nullptr;
    ~StreamRef()
    {
        if (p)
            p->Release();
    }
    IStream* operator->() const { return p; }
};

std::string ReadString(IStream* stream, ULONG count, HRESULT* result = nullptr)
{
    std::string out(count, '\0');
    ULONG read = 0;
    const HRESULT hr = stream->Read(out.data(), count, &read);
    if (result)
        *result = hr;
    // Cut to what arrived: asking for 10 bytes with one left gives "f", not "f" and nine zero
    // bytes.
    out.resize(read);
    return out;
}

class Streams : public ::testing::TestWithParam<const char*> {
protected:
    IStream* Make()
    {
        if (std::string(GetParam()) == "memory")
            return SHCreateMemStream(nullptr, 0);
        IStream* stream = nullptr;
        // EXPECT, because ASSERT cannot be used in a function that returns a value; the test
        // itself checks for null.
        EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
        return stream;
    }
};

TEST_P(Streams, ReadSeekAndWriteAsAFile)
{
    StreamRef s{Make()};
    ASSERT_NE(s.p, nullptr);
    ULONG written = 0;
    ASSERT_EQ(s->Write("abcdef", 6, &written), S_OK);
    EXPECT_EQ(written, 6u);
    ULONGLONG at = 0;
    ASSERT_EQ(s->Seek(2, STREAM_SEEK_SET, &at), S_OK);
    EXPECT_EQ(at, 2u);
    EXPECT_EQ(ReadString(s.p, 3), "cde");
    HRESULT hr = S_OK;
    EXPECT_EQ(ReadString(s.p, 10, &hr), "f");
    EXPECT_EQ(hr, S_FALSE) << "fewer bytes than asked for";
    EXPECT_EQ(ReadString(s.p, 4, &hr), "");
    ASSERT_EQ(s->Seek(-2, STREAM_SEEK_END, nullptr), S_OK);
    EXPECT_EQ(ReadString(s.p, 2), "ef");
    // The position is 6 after the last read, so this would land at -1.
    EXPECT_NE(s->Seek(-7, STREAM_SEEK_CUR, nullptr), S_OK) << "before the start";
    EXPECT_NE(s->Seek(0, 9, nullptr), S_OK) << "no such origin";

    // Writing past the end grows the stream; the gap reads as zero bytes.
    ASSERT_EQ(s->Seek(8, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->Write("xy", 2, nullptr), S_OK);
    STATSTG stat;
    ASSERT_EQ(s->Stat(&stat, 0), S_OK);
    EXPECT_EQ(stat.cbSize, 10u);
    ASSERT_EQ(s->Seek(5, STREAM_SEEK_SET, nullptr), S_OK);
    // The length is given because the literal holds zeros: "f" is byte 5, the gap bytes 6 and 7,
    // "xy" bytes 8 and 9.
    EXPECT_EQ(ReadString(s.p, 5), std::string("f\0\0xy", 5));

    void* unknown = nullptr;
    ASSERT_EQ(s->QueryInterface(IID_IUnknown, &unknown), S_OK);
    // QueryInterface added a reference that has to be given back.
    static_cast<IUnknown*>(unknown)->Release();
    EXPECT_EQ(s->QueryInterface(IID_IMalloc, &unknown), E_NOINTERFACE);
}

// The values also become test name suffixes, so they must be plain letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stream, Streams, ::testing::Values("memory", "global"),
                         [](const auto& info) { return std::string(info.param); });

TEST(Stream, AGlobalBlockIsReadInPlaceAndFreedOnlyWhenAsked)
{
    HGLOBAL block = ::GlobalAlloc(GMEM_FIXED, 5);
    ASSERT_NE(block, nullptr);
    std::memcpy(::GlobalLock(block), "hello", 5);
    ::GlobalUnlock(block);
    {
        StreamRef s;
        ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &s.p), S_OK);
        EXPECT_EQ(ReadString(s.p, 5), "hello");
    }
    EXPECT_EQ(::GlobalSize(block), 5u) << "the caller's block outlives the stream";

    IStream* freeing = nullptr;
    // The block survived the first stream, so it can be handed over here for good.
    ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &freeing), S_OK);
    freeing->Release();
    EXPECT_EQ(::GlobalFlags(block), static_cast<UINT>(GMEM_INVALID_HANDLE)) << "freed with the stream";

    // A non-null start value shows that the failing call itself clears the pointer.
    IStream* none = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(CreateStreamOnHGlobal(block, FALSE, &none), E_INVALIDARG) << "a freed block";
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
}

}  // namespace
