// Merging downloaded bars into history files, and what is never written.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "comm/tools/BarFileWriter.h"
#include "tests/support/TempDir.h"

namespace {

// Checks how a downloaded block of bars joins the stored ones, first in memory through
// MergeBarRecords, then on disk through WriteBarFile. The rule is that old bars dated from the
// block's first to its last date go, the block takes their place and the others stay. The helpers
// turn short date lists into records and records into raw bytes, because a history file is nothing
// but records one after another. The file tests compare complete contents, and several also count
// the folder's entries to catch a temporary file left behind.
KLineRecord Bar(int32_t date, int32_t close = 0)
{
    // The unset fields are zeroed, so bars built separately for the same date match when their
    // bytes are compared.
    KLineRecord bar{};
    bar.m_nDate = date;
    bar.m_nClose = close;
    return bar;
}

std::vector<int32_t> Dates(const std::vector<KLineRecord>& bars)
{
    std::vector<int32_t> dates;
    for (const auto& b : bars)
        dates.push_back(b.m_nDate);
    return dates;
}

std::vector<KLineRecord> Bars(std::initializer_list<int32_t> dates)
{
    std::vector<KLineRecord> bars;
    for (int32_t d : dates)
        bars.push_back(Bar(d));
    return bars;
}

struct MergeCase {
    const char* name;
    std::vector<int32_t> old;
    std::vector<int32_t> fresh;
    // False when MergeBarRecords must return no value; the result is not looked at then.
    bool merged;
    std::vector<int32_t> result;
};

class MergeBarsTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeBarsTest, PutsTheNewBlockInPlace)
{
    const MergeCase& c = GetParam();
    std::vector<KLineRecord> old, fresh;
    for (int32_t d : c.old)
        old.push_back(Bar(d, 1));
    for (int32_t d : c.fresh)
        fresh.push_back(Bar(d, 2));
    auto merged = MergeBarRecords(old, fresh);
    ASSERT_EQ(merged.has_value(), c.merged);
    if (merged)
        EXPECT_EQ(Dates(*merged), c.result);
}

// In ReplacesInsideItsRange the block runs from 0102 to 0105, so the old 0103 and 0104 go although
// the block has no bars for them. Packed minute dates outgrow a signed 32-bit field and show as
// negative numbers: 3405100000 - 4294967296 = -889867296. Such dates must merge like the others.
// An empty side or a block out of date order gives no merge at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeBarsTest,
    ::testing::Values(
        MergeCase{"BetweenTwoOldBars", {20080101, 20080110}, {20080102, 20080105}, true,
                  {20080101, 20080102, 20080105, 20080110}},
        MergeCase{"ReplacesInsideItsRange", {20080101, 20080103, 20080104, 20080110}, {20080102, 20080105}, true,
                  {20080101, 20080102, 20080105, 20080110}},
        MergeCase{"BeforeEverything", {20080110, 20080111}, {20080102}, true, {20080102, 20080110, 20080111}},
        MergeCase{"AfterEverything", {20080101}, {20080102, 20080103}, true, {20080101, 20080102, 20080103}},
        MergeCase{"PackedMinutesPast2011", {-889867296 /* 3405100000 */}, {-889967296 /* 3405000000 */}, true,
                  {-889967296, -889867296}},
        MergeCase{"NoOldBars", {}, {20080102}, false, {}},
        MergeCase{"NoNewBars", {20080102}, {}, false, {}},
        MergeCase{"NewBlockReversed", {20080101}, {20080105, 20080102}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Read in binary mode, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, which fails against the expected records.
std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Bytes(const std::vector<KLineRecord>& bars)
{
    return std::string(reinterpret_cast<const char*>(bars.data()), bars.size() * sizeof(KLineRecord));
}

class BarFileTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    std::string path = (dir / "600000.day").string();

    // The cut shortens only the length handed over, so the data appears to end inside its last
    // record. The target is the path member, which a test may change before calling.
    BarWriteResult Write(const std::vector<KLineRecord>& bars, bool merge, size_t cut = 0)
    {
        const std::string bytes = Bytes(bars);
        return WriteBarFile(path.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<uint32_t>(bytes.size() - cut), merge);
    }
    // Expects exactly one entry, the bar file itself, so it also fails when that file is missing.
    bool NoLeftovers() const
    {
        return std::distance(std::filesystem::directory_iterator(dir.path()), {}) == 1;
    }
};

TEST_F(BarFileTest, MergeKeepsOldBarsOutsideTheRange)
{
    // The block covers 0102 to 0105: the stored 0103 falls inside and goes, while 0101 and 0110
    // lie outside and stay.
    dir.write("600000.day", Bytes(Bars({20080101, 20080103, 20080110})));
    ASSERT_EQ(Write(Bars({20080102, 20080105}), true), BarWriteResult::Written);
    EXPECT_EQ(Slurp(path), Bytes(Bars({20080101, 20080102, 20080105, 20080110})));
    EXPECT_TRUE(NoLeftovers()) << "the temporary file was moved over the old one";
}

TEST_F(BarFileTest, WholeFileReplacesAndMergeCreatesAMissingFile)
{
    // No file exists yet. MergeBarRecords returns nothing for an empty old side, so the writer has
    // to take this case separately and store the block as it is.
    ASSERT_EQ(Write(Bars({20080102}), true), BarWriteResult::Written);
    EXPECT_EQ(Slurp(path), Bytes(Bars({20080102})));
    // Without merging, 20080102 disappears even though it lies outside the new block's dates.
    ASSERT_EQ(Write(Bars({20070101, 20070102}), false), BarWriteResult::Written);
    EXPECT_EQ(Slurp(path), Bytes(Bars({20070101, 20070102})));
}

// A file whose length is not whole records is never written into: the old
// merge wrote the answer over its start and left the tail behind.
TEST_F(BarFileTest, MisalignedFileIsLeftAsItIs)
{
    const std::string damaged = Bytes(Bars({20080101, 20080110})) + "xyz";
    dir.write("600000.day", damaged);
    EXPECT_EQ(Write(Bars({20080102}), true), BarWriteResult::MisalignedFile);
    EXPECT_EQ(Slurp(path), damaged);
    EXPECT_TRUE(NoLeftovers());
    EXPECT_FALSE(DescribeBarWriteFailure(BarWriteResult::MisalignedFile).IsEmpty());
}

TEST_F(BarFileTest, DataOfPartRecordsIsRefused)
{
    const std::string old = Bytes(Bars({20080101}));
    dir.write("600000.day", old);
    // One byte short of two records. The first record is complete, yet nothing of the block may be
    // stored, with or without merging.
    EXPECT_EQ(Write(Bars({20080102, 20080103}), true, 1), BarWriteResult::BadData);
    EXPECT_EQ(Write(Bars({20080102, 20080103}), false, 1), BarWriteResult::BadData);
    EXPECT_EQ(Slurp(path), old) << "a truncated answer never touches the file";
}

TEST_F(BarFileTest, ReversedBlockLeavesTheFileUnchanged)
{
    const std::string old = Bytes(Bars({20080101}));
    dir.write("600000.day", old);
    // Records that are whole but out of date order give Unchanged, not BadData: the merge declined
    // and the file was left alone.
    EXPECT_EQ(Write(Bars({20080105, 20080102}), true), BarWriteResult::Unchanged);
    EXPECT_EQ(Slurp(path), old);
}

// Two download dialogs merging one stock at once, each its own days: every
// write goes through, and the file ends with every day of both.
TEST_F(BarFileTest, TwoWritersMergingOneFileKeepEachOthersBars)
{
    dir.write("600000.day", Bytes(Bars({20000101})));
    // The dates run from 20100000 to 20100199. They need not be calendar days, since the merge
    // only compares them as numbers.
    constexpr int kDays = 200;
    std::atomic<int> failed{0};
    // Each write carries a single bar, so its range is one date and cannot push out the other
    // thread's bars. A day can only go missing if one thread reads the file, the other replaces
    // it, and the first then writes back its older copy.
    const auto writer = [&](int parity) {
        for (int day = parity; day < kDays; day += 2) {
            if (Write(Bars({20100000 + day}), true) != BarWriteResult::Written)
                ++failed;
        }
    };
    std::thread even(writer, 0);
    std::thread odd(writer, 1);
    // Both threads use failed and the fixture by reference, so they must end before the results
    // are read.
    even.join();
    odd.join();
    EXPECT_EQ(failed, 0);
    std::vector<int32_t> expected{20000101};
    for (int day = 0; day < kDays; ++day)
        expected.push_back(20100000 + day);
    const std::string content = Slurp(path);
    // Has to stop the test on a mismatch: the copy below takes its length from the file but its
    // room from the expected count.
    ASSERT_EQ(content.size(), expected.size() * sizeof(KLineRecord));
    std::vector<KLineRecord> bars(expected.size());
    std::memcpy(bars.data(), content.data(), content.size());
    EXPECT_EQ(Dates(bars), expected);
    EXPECT_TRUE(NoLeftovers());
}

TEST_F(BarFileTest, UnwritableFolderFailsWithoutDamage)
{
    // The parent folder is not created here, and the writer is expected to fail rather than create
    // it.
    path = (dir / "missing" / "600000.day").string();
    EXPECT_EQ(Write(Bars({20080102}), false), BarWriteResult::WriteFailed);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
