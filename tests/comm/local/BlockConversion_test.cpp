/*
 * Checks two file converters against small inputs written to disk. The first group writes named
 * ranges and a table of codes, runs the block conversion and measures the files it leaves, once
 * with the conversion on a second thread while the test reads. The second group builds statement
 * files byte by byte, installs them and compares the returned message and the per-stock files. The
 * fixtures hold the paths, and each test writes its own source before it converts or installs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "comm/local/BlockConvertThread.h"
#include "comm/local/FinanceStatmentFile.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "core/StockCode.h"
#include "platform/base/FileSystem.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const CString& path)
{
    Bytes b;
    ReadWholeFileBytes(path, b);
    return b;
}

// Gives entry i a code of its own, so a test can tell which table entries reached a block file: 10
// becomes 600010. The code stays six digits long while i is between 0 and 99999.
StockCode CodeOf(int i)
{
    StockCode c{};
    char text[8];
    std::snprintf(text, sizeof(text), "6%05d", i);
    c.Set(0x1101, text);
    return c;
}

class BlockConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = GetFolderPath(FOLDER_SETTING) + "blocktest\\";
        DeleteFolderTree(folder);
        CreateFolderPath(folder, TRUE);
        ini = folder + "sysblock.ini";
        dat = folder + "sysblock.dat";
        blocks = folder + "Block\\";
        // Twenty entries of 12 bytes: the code fills the first 8 and the other 4 stay zero, so
        // entry 10 starts at byte 120.
        Bytes codes(20 * 12, 0);
        for (int i = 0; i < 20; ++i) {
            StockCode c = CodeOf(i);
            std::memcpy(codes.data() + 12 * i, &c, 8);
        }
        ASSERT_TRUE(ReplaceFileContent(dat, codes));
    }
    // The thread function is called directly, so the conversion has ended when this returns and
    // params may live on the stack. m_nDone must read 1 afterwards whether or not block files were
    // written.
    void Convert()
    {
        BlockConvertParams params;
        params.m_strIniPath = ini;
        params.m_strDataPath = dat;
        params.m_strBlockFolder = blocks;
        BlockConvertThread(&params);
        EXPECT_EQ(params.m_nDone.load(), 1);
    }
    CString folder, ini, dat, blocks;
};

TEST_F(BlockConversionTest, BlockFilesHoldTheSelectedEntries)
{
    // Each value is a start index and a count into the 20-entry table. 18,5 covers 18 to 22, of
    // which 18 and 19 exist; -3,5 covers -3 to 1, of which 0 and 1 exist; from 19 a huge count
    // finds one entry.
    std::string text = "[行业]\r\n银行=10,3\r\n\"龙头\"股=1,1\r\n空=5\r\n[地区]\r\n末尾=18,5\r\n"
                       "负=-3,5\r\n巨=19,99999999999999999999\r\n";
    ASSERT_TRUE(ReplaceFileContent(ini, text.data(), text.size()));
    Convert();
    Bytes bank = ReadAll(blocks + "银行.blk");
    ASSERT_EQ(bank.size(), 4u + 24);
    int32_t magic;
    std::memcpy(&magic, bank.data(), 4);
    EXPECT_EQ(magic, 888);
    for (int i = 0; i < 3; ++i) {
        StockCode c;
        std::memcpy(&c, bank.data() + 4 + 8 * i, 8);
        EXPECT_EQ(c, CodeOf(10 + i));
    }
    EXPECT_EQ(GetFileLength(blocks + "空.blk"), 0) << "a value without a comma";
    EXPECT_EQ(GetFileLength(blocks + "末尾.blk"), 4 + 2 * 8) << "entries beyond the table are left out";
    EXPECT_EQ(GetFileLength(blocks + "负.blk"), 4 + 2 * 8) << "entries before the table are left out";
    EXPECT_EQ(GetFileLength(blocks + "巨.blk"), 4 + 8) << "an overflowing count stops at the table's end";
    // Windows file names cannot hold double quotes, so the name carries single ones; one entry
    // makes 4 + 8 = 12 bytes.
    EXPECT_EQ(GetFileLength(blocks + "'龙头'股.blk"), 12);
    CString value;
    // block.def keeps the value text unchanged, but its key is spelled like the file name, so a
    // lookup with double quotes fails.
    EXPECT_TRUE(ReadIniString("行业", "'龙头'股", value, blocks + "block.def"));
    EXPECT_EQ(value, "1,1");
    EXPECT_FALSE(ReadIniString("行业", "\"龙头\"股", value, blocks + "block.def"));
}

// The conversion runs beside the screen's readers: a block file is always
// seen whole, the old one or the new one, never a part of either.
TEST_F(BlockConversionTest, AReaderBesideTheConversionSeesWholeBlockFiles)
{
    const std::string three = "[行业]\r\n银行=0,3\r\n";
    const std::string five = "[行业]\r\n银行=0,5\r\n";
    ASSERT_TRUE(ReplaceFileContent(ini, three.data(), three.size()));
    Convert();
    std::atomic<bool> done{false};
    std::thread converter([&] {
        for (int round = 0; round < 40; ++round) {
            const std::string& text = round % 2 ? three : five;
            ReplaceFileContent(ini, text.data(), text.size());
            Convert();
        }
        done = true;
    });
    std::set<size_t> seen;
    int reads = 0;
    // Testing reads as well makes the body run at least once, even if the converter has already
    // finished.
    while (!done || reads == 0) {
        seen.insert(ReadAll(blocks + "银行.blk").size());
        ++reads;
    }
    converter.join();
    for (size_t size : seen)
        EXPECT_TRUE(size == 4 + 3 * 8 || size == 4 + 5 * 8) << "a block file of " << size << " bytes was read";
}

TEST_F(BlockConversionTest, CodeFileOfBrokenLengthLeavesBlocksAlone)
{
    std::string text = "[行业]\r\n银行=0,1\r\n";
    ASSERT_TRUE(ReplaceFileContent(ini, text.data(), text.size()));
    ASSERT_TRUE(ReplaceFileContent(dat, Bytes(25, 0)));
    const int64_t logBefore = GetFileLength(GetRunLogPath());
    Convert();
    EXPECT_TRUE(PathFileExistsA(blocks + "block.def"));
    EXPECT_FALSE(PathFileExistsA(blocks + "银行.blk"));
    Bytes log = ReadAll(GetRunLogPath());
    // Only text added by this run is searched, as the log may hold the same line from before. A
    // negative length counts as 0, so the copy starts inside the buffer.
    const std::string added(log.begin() + std::max<int64_t>(logBefore, 0), log.end());
    EXPECT_NE(added.find("Block data file read fail..."), std::string::npos) << "the run log says nothing: " << added;
}

TEST_F(BlockConversionTest, BlockNamesThatLeaveTheFolderAreRefused)
{
    // From the Block folder this name climbs two levels to the setting folder, and one level would
    // reach blocktest; both are checked. The ordinary entry after it must still be converted.
    std::string text = "[行业]\r\n..\\..\\escape=0,1\r\n好=0,1\r\n";
    ASSERT_TRUE(ReplaceFileContent(ini, text.data(), text.size()));
    Convert();
    EXPECT_FALSE(PathFileExistsA(folder + "escape.blk"));
    EXPECT_FALSE(PathFileExistsA(GetFolderPath(FOLDER_SETTING) + "escape.blk"));
    EXPECT_TRUE(PathFileExistsA(blocks + "好.blk"));
}

// --- finance statements -------------------------------------------------------

FinanceStatementRecord Statement(const char* code, int32_t key, int32_t stamp, float value)
{
    // The copy takes exactly six bytes, so code must have six to read; the five-character ..\x1
    // brings its terminator along.
    FinanceStatementRecord r{};
    std::memcpy(r.m_szCode, code, 6);
    r.m_nReportKey = key;
    r.m_nUpdateStamp = stamp;
    r.m_fValues[5] = value;
    return r;
}

class FinanceStatementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = GetFolderPath(FOLDER_SETTING) + "statements.dat";
        request.m_strPath = source;
    }
    // Lays out a 16-byte header with the type at 0 and the version at 8, then the raw records,
    // then extra zero bytes that belong to no record.
    void WriteSource(uint32_t type, uint32_t version, const std::vector<FinanceStatementRecord>& records,
                     size_t extra = 0)
    {
        Bytes b(16, 0);
        std::memcpy(b.data(), &type, 4);
        std::memcpy(b.data() + 8, &version, 4);
        for (const auto& r : records) {
            const auto* p = reinterpret_cast<const uint8_t*>(&r);
            b.insert(b.end(), p, p + sizeof(r));
        }
        b.resize(b.size() + extra, 0);
        ASSERT_TRUE(ReplaceFileContent(source, b));
    }
    CString Install(const int32_t* flag = nullptr)
    {
        FinanceStatmentFile installer;
        return installer.InstallFile(request, flag);
    }
    CString source;
    InstallRequest request;
};

TEST_F(FinanceStatementTest, HeaderAndLengthChecks)
{
    WriteSource(20040401, 7, {}, 485);
    EXPECT_EQ(Install(), "试图安装没有数据的文件,失败!");
    WriteSource(1, 3, {Statement("600000", 1, 1, 1)});
    EXPECT_EQ(Install(), "试图安装错误类型(或版本)的数据文件,\t\t\t\t\t\t\t\t  失败!\r\n文件类型:1 版本:3");
    WriteSource(1, 2, {Statement("600000", 1, 1, 1)});
    EXPECT_EQ(Install().Find("成功安装了1个数据"), 0) << "version 2 alone is accepted";
    request.m_strPath = GetFolderPath(FOLDER_SETTING) + "missing.dat";
    EXPECT_EQ(Install(), "无法打开指定的文件，请确定文件是否存在或是否有足够的访问权限！");
}

TEST_F(FinanceStatementTest, RecordsAreFiledPerStockAndNewerReportsReplace)
{
    // For report key 1, stamp 5 loses to 10, then 20 replaces it and leaves 3.0; key 2 adds a
    // second record. The message counts all six records read, even those not stored, and the 100
    // trailing bytes add none. Stamps 30 and 40 are not stored, so the last update is 20.
    WriteSource(20040401, 2,
                {Statement("600000", 1, 10, 1.0f), Statement("600000", 1, 5, 2.0f),   // older: dropped
                 Statement("600000", 1, 20, 3.0f),                                     // newer: replaces
                 Statement("600000", 2, 15, 4.0f),                                     // another report
                 Statement("000001", 1, 30, 0.0001f),                                  // empty statement
                 Statement("..\\x1", 1, 40, 5.0f)},                                    // not a file name
                100);
    CString result = Install();
    EXPECT_EQ(result.Find("成功安装了6个数据"), 0) << result.GetString();
    Bytes file = ReadAll(FinanceStatmentFile::GetFilePath("600000"));
    ASSERT_EQ(file.size(), 2 * sizeof(FinanceStatementRecord));
    FinanceStatementRecord first, second;
    std::memcpy(&first, file.data(), sizeof(first));
    std::memcpy(&second, file.data() + sizeof(first), sizeof(second));
    const float value = first.m_fValues[5];
    const int32_t key = second.m_nReportKey;
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(key, 2);
    EXPECT_EQ(GetFileLength(FinanceStatmentFile::GetFilePath("000001")), 0) << "an empty statement is not stored";
    EXPECT_EQ(FinanceStatmentFile::ReadLastUpdate(), 20) << "the largest stamp stored";
}

TEST_F(FinanceStatementTest, StopBeforeTheFirstRecordLeavesAnEmptyFolder)
{
    WriteSource(20040401, 2, {Statement("600000", 1, 10, 1.0f)});
    int32_t flag = 0;
    EXPECT_EQ(Install(&flag), "被用户强制终止, 没有安装任何数据!");
    EXPECT_FALSE(PathFileExistsA(FinanceStatmentFile::GetFilePath("600000")));
}

}  // namespace
