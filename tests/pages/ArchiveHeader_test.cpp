/*
 * Checks the sixteen-byte ArchiveHeader by storing it to a memory file and loading it from
 * hand-written bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "pages/ArchiveHeader.h"

namespace {

std::string Stored(ArchiveHeader header)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        header.Serialize(ar);
        // Closing flushes the archive's buffer; otherwise the length taken below could miss bytes.
        ar.Close();
    }
    const auto length = static_cast<UINT>(file.GetLength());
    std::string bytes(length, '\0');
    file.SeekToBegin();
    file.Read(bytes.data(), length);
    return bytes;
}

ArchiveHeader Loaded(const std::string& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    ArchiveHeader header;
    // Starts from -1 so that a value left unread would show.
    header.values = {-1, -1, -1, -1};
    header.Serialize(ar);
    return header;
}

TEST(ArchiveHeader, IsWrittenAsZeroOneZeroZero)
{
    EXPECT_EQ(Stored(ArchiveHeader{}), std::string("\0\0\0\0\1\0\0\0\0\0\0\0\0\0\0\0", 16));
}

TEST(ArchiveHeader, ReadsWhateverTheFileHoldsInOrder)
{
    // Values are little-endian, so the bytes 0, 1, 0, 0 give 256; the length is passed because the
    // literal contains zeros.
    const ArchiveHeader read = Loaded(std::string("\7\0\0\0\x08\0\0\0\xff\xff\xff\xff\0\1\0\0tail", 20));
    EXPECT_EQ(read.values, (std::array<int32_t, 4>{7, 8, -1, 256}));
}

TEST(ArchiveHeader, AShortFileRaisesTheArchiveException)
{
    // Ten bytes end in the middle of the third value.
    EXPECT_THROW(Loaded(std::string("\0\0\0\0\1\0\0\0\0\0", 10)), CArchiveException);
}

}  // namespace
