/*
 * Tests the unpacking of zip archives, mostly through UnzipFile, by looking at both its result and
 * what is left on disk. A typical test writes an archive beside the out folder, unpacks it into
 * out and lists or reads the files there. BuildZip makes the ordinary archives, while RawZip makes
 * those whose directory entries share or overlap data. A refused archive gives 0, and the tests
 * then check that no entry has been left in the folder or written outside it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "comm/local/DataInstaller.h"
#include "comm/local/PackruneLib.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "tests/comm/local/ZipBuilder.h"

using zip_test::BuildZip;

namespace {

namespace fs = std::filesystem;

// Lays out local entries and a directory separately, so that directory
// entries can point at data of their choosing: shared or overlapping.
class RawZip {
public:
    // The values that a local header and its directory record have in common. AddLocal fills them
    // in and AddRecord repeats them, so a test can vary the name and offset while the sizes and
    // the CRC still agree with the data.
    struct Data {
        uint16_t method = 0;
        uint32_t crc = 0, packed = 0, size = 0;
    };

    // Appends a local header and its data; returns where the header starts.
    uint32_t AddLocal(const std::string& name, const std::string& data, bool deflate, Data* described = nullptr)
    {
        std::vector<uint8_t> payload = deflate ? zip_test::Deflate(data) : std::vector<uint8_t>(data.begin(), data.end());
        // The CRC and the size describe the unpacked data, and packed describes the payload as
        // stored. Method 8 is deflate and 0 is stored, where both sizes are equal.
        Data d{static_cast<uint16_t>(deflate ? 8 : 0),
               static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()))),
               static_cast<uint32_t>(payload.size()), static_cast<uint32_t>(data.size())};
        // Taken before anything is appended, so it is the position of this header's signature,
        // which is what a directory record must point at.
        const uint32_t offset = static_cast<uint32_t>(bytes_.size());
        using zip_test::Le16, zip_test::Le32;
        // The fixed part of the header is 30 bytes, followed by the name and the payload. The data
        // thus starts at offset + 30 + name length, which the overlap test relies on.
        Le32(bytes_, 0x04034B50);
        Le16(bytes_, 20);
        Le16(bytes_, 0x0800);
        Le16(bytes_, d.method);
        Le32(bytes_, 0);
        Le32(bytes_, d.crc);
        Le32(bytes_, d.packed);
        Le32(bytes_, d.size);
        Le16(bytes_, static_cast<uint16_t>(name.size()));
        Le16(bytes_, 0);
        bytes_.insert(bytes_.end(), name.begin(), name.end());
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
        if (described)
            *described = d;
        return offset;
    }

    // Adds a directory entry for data laid out at the offset.
    void AddRecord(const std::string& name, uint32_t offset, const Data& d)
    {
        using zip_test::Le16, zip_test::Le32;
        // Records collect in a buffer of their own because the directory must follow all local
        // entries, whatever order the Add calls come in.
        Le32(directory_, 0x02014B50);
        Le16(directory_, 20);
        Le16(directory_, 20);
        Le16(directory_, 0x0800);
        Le16(directory_, d.method);
        Le32(directory_, 0);
        Le32(directory_, d.crc);
        Le32(directory_, d.packed);
        Le32(directory_, d.size);
        Le16(directory_, static_cast<uint16_t>(name.size()));
        // Four empty 16-bit fields: extra length, comment length, disk number and internal
        // attributes. The 32-bit external attributes follow, and the offset must come right after
        // them.
        for (int i = 0; i < 4; ++i)
            Le16(directory_, 0);
        Le32(directory_, 0);
        Le32(directory_, offset);
        directory_.insert(directory_.end(), name.begin(), name.end());
        ++count_;
    }

    // The local entries without directory or end record, so that one entry can be nested as the
    // data of another.
    const std::vector<uint8_t>& Body() const { return bytes_; }

    // Works on a copy and leaves the builder as it was. The directory is placed directly behind
    // the local entries, so its offset in the end record is the size of bytes_.
    std::vector<uint8_t> Finish() const
    {
        std::vector<uint8_t> file = bytes_;
        file.insert(file.end(), directory_.begin(), directory_.end());
        using zip_test::Le16, zip_test::Le32;
        Le32(file, 0x06054B50);
        Le16(file, 0);
        Le16(file, 0);
        // The count is written twice, for this disk and for the whole archive; they are equal as
        // there is a single disk.
        Le16(file, count_);
        Le16(file, count_);
        Le32(file, static_cast<uint32_t>(directory_.size()));
        Le32(file, static_cast<uint32_t>(bytes_.size()));
        Le16(file, 0);
        return file;
    }

private:
    std::vector<uint8_t> bytes_, directory_;
    uint16_t count_ = 0;
};

// The names of everything below the folder, relative to it.
std::vector<std::string> TreeOf(const CString& folder)
{
    std::vector<std::string> names;
    // The folder comes as a backslash path and std::filesystem needs the native form.
    const fs::path root = ToNativePath(folder.str());
    for (const auto& item : fs::recursive_directory_iterator(root))
        names.push_back(fs::relative(item.path(), root).string());
    // Directory iteration has no fixed order, so the names are sorted to make the list repeatable.
    // Folders are listed along with files.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadText(const CString& path)
{
    std::vector<uint8_t> b;
    ReadWholeFileBytes(path, b);
    // Built from the byte range and not from a C string, so contents with zero bytes, such as
    // zeros.dat, are compared in full.
    return std::string(b.begin(), b.end());
}

class PackruneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tree is deleted first so that files from an earlier test cannot pass for unpacked
        // ones. The archive lies beside out and not in it, so a listing of out shows unpacked
        // entries alone.
        work = GetFolderPath(FOLDER_SETTING) + "ziptest\\";
        DeleteFolderTree(work);
        CreateFolderPath(work + "out\\", TRUE);
        archive = work + "a.zip";
    }
    CString work, archive;
};

TEST_F(PackruneTest, UnpacksStoredAndDeflatedEntriesIntoTheFolder)
{
    ASSERT_TRUE(ReplaceFileContent(archive, BuildZip({{"one.txt", std::string(5000, 'a')},
                                                      {"sub/two.day", "bars", false},
                                                      {"empty/", ""}})));
    ASSERT_NE(UnzipFile(archive, work + "out"), 0);
    EXPECT_EQ(ReadText(work + "out\\one.txt"), std::string(5000, 'a'));
    EXPECT_EQ(ReadText(work + "out\\sub\\two.day"), "bars");
    EXPECT_TRUE(GetFileAttributesA(work + "out\\empty") & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(GetPackruneLib()->IsLoaded());
}

TEST_F(PackruneTest, ArchivesThatWouldWriteOutsideOrAreBrokenAreRefused)
{
    // The good entry comes first on purpose: were names checked one at a time while unpacking,
    // ok.txt would already be on disk when the bad name is met.
    ASSERT_TRUE(ReplaceFileContent(archive, BuildZip({{"ok.txt", "x"}, {"../escape.txt", "bad"}})));
    EXPECT_EQ(UnzipFile(archive, work + "out"), 0);
    EXPECT_FALSE(PathFileExistsA(work + "escape.txt"));
    EXPECT_FALSE(PathFileExistsA(work + "out\\ok.txt")) << "names are checked before anything is written";
    // The names cover absolute and drive paths, climbing with either separator, dot and empty
    // parts, a control character and a wildcard. For example a/../../up.txt goes into a, back to
    // out and then up into work.
    for (const char* name : {"/abs.txt", "C:/drive.txt", "C:drive.txt", "a/../../up.txt", "a\\..\\..\\up.txt",
                             "./dot.txt", "a//b.txt", "bad\x01name", "ask?.txt"}) {
        ASSERT_TRUE(ReplaceFileContent(archive, BuildZip({{"ok.txt", "x"}, {name, "bad"}})));
        EXPECT_EQ(UnzipFile(archive, work + "out"), 0) << name;
        EXPECT_TRUE(TreeOf(work + "out").empty()) << name;
    }
    // Looks one level above out, since a name such as a/../../up.txt would land beside the folder,
    // where a listing of out cannot show it.
    EXPECT_TRUE(TreeOf(work).size() == 2) << "only the archive and the folder";

    // The last flag makes BuildZip store a CRC that does not fit the data. This shows only once
    // the entry is unpacked, so here the file has to be removed afterwards instead of never being
    // written.
    ASSERT_TRUE(ReplaceFileContent(archive, BuildZip({{"crc.txt", "hello", true, true}})));
    EXPECT_EQ(UnzipFile(archive, work + "out"), 0);
    EXPECT_FALSE(PathFileExistsA(work + "out\\crc.txt")) << "a file that fails its check is removed";

    // An end record without a comment is 22 bytes, so cutting 30 removes it whole and reaches into
    // the directory before it.
    std::vector<uint8_t> cut = BuildZip({{"x.txt", std::string(100, 'x')}});
    cut.resize(cut.size() - 30);
    ASSERT_TRUE(ReplaceFileContent(archive, cut));
    EXPECT_EQ(UnzipFile(archive, work + "out"), 0);

    EXPECT_EQ(UnzipFile(work + "missing.zip", work + "out"), 0);
    EXPECT_EQ(UnzipFile(archive, work + "nofolder"), 0);
    EXPECT_EQ(UnzipFile("", work + "out"), 0);
}

TEST_F(PackruneTest, ALegalArchiveUnpacksByteForByte)
{
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(300'000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    std::string records;
    // Rows are added until the text reaches 200,000 bytes. The codes run from 600100 to 600999 and
    // start again at i = 900, while the last column keeps counting, so no two rows are equal.
    for (int i = 0; records.size() < 200'000; ++i)
        records += "600" + std::to_string(100 + i % 900) + ",10.25,10.80,9.95," + std::to_string(i) + "\r\n";
    const std::vector<zip_test::ZipMember> members = {
        {"noise.bin", noise},                          // deflate gains nothing
        {"stored/noise.bin", noise, false},
        {"shase/day/sh600000.day", records},
        {"zeros.dat", std::string(1 << 20, '\0')},      // a thousandfold, within the small allowance
        {"empty.txt", ""},
        {"folder/", ""},
        {"名称.txt", "中文"},
    };
    ASSERT_TRUE(ReplaceFileContent(archive, BuildZip(members)));
    ASSERT_EQ(UnzipFile(archive, work + "out"), 1);
    for (const auto& member : members) {
        // A trailing slash marks a folder entry, which has no content to compare.
        if (member.name.back() == '/')
            EXPECT_TRUE(GetFileAttributesA(work + "out\\" + member.name.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
        else
            EXPECT_EQ(ReadText(work + "out\\" + member.name.c_str()), member.data) << member.name;
    }
}

// 64 directory entries, each a file of its own name, all pointing at one
// local header: a few kilobytes that would write 64 times the data.
TEST_F(PackruneTest, EntriesSharingOneLocalHeaderAreRefusedBeforeAnythingIsWritten)
{
    RawZip zip;
    RawZip::Data data;
    const uint32_t at = zip.AddLocal("big.dat", std::string(1 << 20, '\0'), true, &data);
    for (int i = 0; i < 64; ++i)
        zip.AddRecord("copy" + std::to_string(i) + ".dat", at, data);
    const std::vector<uint8_t> bytes = zip.Finish();
    // Makes sure the archive really is small: 64 records of 46 bytes plus names of 9 or 10 come to
    // 3574 bytes, and the packed megabyte adds about one kilobyte. Unpacked, it would be 64 MiB.
    ASSERT_LT(bytes.size(), 8000u);
    ASSERT_TRUE(ReplaceFileContent(archive, bytes));

    EXPECT_EQ(UnzipFile(archive, work + "out"), 0);
    EXPECT_TRUE(TreeOf(work + "out").empty());

    // The data installation hears the refusal: nothing to install.
    CStringArray files;
    // ExpandArchive must pass the refusal on as 0 and leave the caller's list empty.
    EXPECT_EQ(ExpandArchive(archive, &files), 0);
    EXPECT_EQ(files.GetSize(), 0);
}

TEST_F(PackruneTest, EntriesWhoseHeadersAndDataOverlapAreRefused)
{
    // One stored entry whose data is another entry, header and all; the
    // directory names both.
    RawZip inner;
    RawZip::Data innerData;
    inner.AddLocal("b.txt", "hello", false, &innerData);
    // The nested entry is 40 bytes: a 30-byte header, the 5-byte name b.txt and the 5 bytes of
    // hello.
    const std::string nested(inner.Body().begin(), inner.Body().end());
    RawZip zip;
    RawZip::Data outerData;
    const uint32_t outer = zip.AddLocal("a.bin", nested, false, &outerData);
    zip.AddRecord("a.bin", outer, outerData);
    // The outer header and its 5-byte name a.bin end at 35, where the nested header begins. The
    // outer entry covers bytes 0 to 75 and the nested one 35 to 75, so both records point at valid
    // headers but claim the same bytes.
    zip.AddRecord("b.txt", outer + 30 + 5, innerData);
    ASSERT_TRUE(ReplaceFileContent(archive, zip.Finish()));
    EXPECT_EQ(UnzipFile(archive, work + "out"), 0);
    EXPECT_TRUE(TreeOf(work + "out").empty());

    // Either entry alone is a sound archive: it is the sharing that is refused.
    RawZip single;
    const uint32_t only = single.AddLocal("a.bin", nested, false, &outerData);
    single.AddRecord("a.bin", only, outerData);
    ASSERT_TRUE(ReplaceFileContent(archive, single.Finish()));
    EXPECT_EQ(UnzipFile(archive, work + "out"), 1);
    EXPECT_EQ(ReadText(work + "out\\a.bin"), nested);
}

TEST_F(PackruneTest, SizesBeyondWhatTheDataMayExpandToAreRefused)
{
    // Separate entries, but 24 MiB out of some 24 KB: past the allowance for
    // small archives and a thousandfold where no data file comes near.
    ASSERT_TRUE(ReplaceFileContent(archive, BuildZip({{"a.dat", std::string(12 << 20, '\0')},
                                                      {"b.dat", std::string(12 << 20, '\0')}})));
    EXPECT_EQ(UnzipFile(archive, work + "out"), 0);
    EXPECT_TRUE(TreeOf(work + "out").empty());
}

// A link placed in the folder must not carry an entry outside it.
TEST_F(PackruneTest, LinksInTheFolderAreNotFollowed)
{
    const fs::path out = ToNativePath((work + "out").str());
    const fs::path outside = ToNativePath((work + "outside").str());
    fs::create_directories(outside);
    ASSERT_TRUE(ReplaceFileContent(work + "outside\\kept.txt", "original", 8));
    // Two places for a link: sub is a folder on the way to the entry, and file.txt stands where
    // the entry itself would go.
    fs::create_directory_symlink(outside, out / "sub");
    fs::create_symlink(outside / "kept.txt", out / "file.txt");

    for (const char* name : {"sub/new.txt", "file.txt"}) {
        ASSERT_TRUE(ReplaceFileContent(archive, BuildZip({{name, "written"}})));
        EXPECT_EQ(UnzipFile(archive, work + "out"), 0) << name;
    }
    EXPECT_EQ(ReadText(work + "outside\\kept.txt"), "original");
    EXPECT_FALSE(fs::exists(outside / "new.txt"));
    // fs::remove takes away the link and not its target, so the next SetUp clears a tree without
    // links.
    fs::remove(out / "sub");
    fs::remove(out / "file.txt");
}

// A second name of a file outside the folder, in an entry's place: writing
// through it would change the outside file.
TEST_F(PackruneTest, AFileWithAnotherNameOutsideIsNotWrittenThrough)
{
    const fs::path out = ToNativePath((work + "out").str());
    const fs::path outside = ToNativePath((work + "outside").str());
    fs::create_directories(outside);
    ASSERT_TRUE(ReplaceFileContent(work + "outside\\kept.txt", "original", 8));
    // Unlike a symbolic link, a hard link looks like an ordinary file. Both names share one
    // content, so truncating or writing file.txt in place would alter kept.txt too.
    fs::create_hard_link(outside / "kept.txt", out / "file.txt");
    ASSERT_TRUE(ReplaceFileContent(archive, BuildZip({{"file.txt", "written"}})));
    EXPECT_EQ(UnzipFile(archive, work + "out"), 0);
    EXPECT_EQ(ReadText(work + "outside\\kept.txt"), "original");
}

// The free space of a folder that cannot be looked at is not taken for enough.
TEST_F(PackruneTest, AFolderWhoseFreeSpaceCannotBeToldIsRefused)
{
    // With no entries there are no names or sizes to object to, so the folder alone decides the
    // two results.
    ASSERT_TRUE(ReplaceFileContent(archive, BuildZip({})));
    EXPECT_NE(UnzipFile(archive, work + "out"), 0) << "an empty archive unpacks into a folder that is there";
    EXPECT_EQ(UnzipFile(archive, work + "missing"), 0);
}

TEST_F(PackruneTest, WithoutTheExportEveryCallIsZero)
{
    // A separate object, so it does not matter whether earlier tests have loaded the one from
    // GetPackruneLib.
    CPackruneLib unloaded;
    EXPECT_EQ(unloaded.UnZip(archive, work), 0);
}

TEST_F(PackruneTest, FileTypeTests)
{
    // Three bytes are one short of the four-byte signature that starts a local header.
    ASSERT_TRUE(ReplaceFileContent(work + "three", "PK\3", 3));
    EXPECT_EQ(IsZipFile(work + "three"), 0);
    ASSERT_TRUE(ReplaceFileContent(work + "data.bin", BuildZip({{"a", "b"}})));
    EXPECT_EQ(IsZipFile(work + "data.bin"), 1) << "recognised by content";
    EXPECT_EQ(IsZipFile(work + "missing"), 0);

    // Letter case and a trailing space are ignored, and the extension is given without its dot.
    // Only the last extension counts, so a.zip.txt is not a zip.
    EXPECT_EQ(HasExtension("c:\\x\\data.ZIP ", "zip"), 1);
    EXPECT_EQ(HasExtension("folder", "zip"), 0);
    EXPECT_EQ(HasExtension("a.zip.txt", "zip"), 0);
    EXPECT_EQ(HasExtension("a.dad", "DAD"), 1);
}

}  // namespace
