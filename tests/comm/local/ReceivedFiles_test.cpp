/*
 * Builds file answers as packets, hands them to the server with Store and checks which files,
 * catalogue stamps and tables result. The answer type decides how the name is treated: 0x0505
 * keeps a relative path, while the other types store just the file-name part in a folder found
 * from the tree line or fixed for the type. Some names trigger more than a write, such as opening
 * a help file, converting a block package or loading finance and ex-rights tables. Several tests
 * call InstallSystemFile or WriteFinanceOrExRights directly, because Store hands back no result.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "comm/local/AnswerStorage.h"
#include "comm/local/InstallRequest.h"
#include "comm/local/ReceivedFileInstaller.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"
#include "tests/comm/local/QuoteServerFixture.h"

using namespace data2_test;

namespace {

// Layout: a 16-byte stamp from 0xA0 to 0xAF at 16, tree line at 32, prefix at 160, relative name
// at 224, data length at 416 and the data from 420. Texts left empty stay zero. The length field
// states the full data size, which a test can contradict by shortening the packet afterwards.
Bytes FileAnswer(uint16_t type, const char* relative, const Bytes& data, const StockCode& stock,
                 const char* treeLine = "", const char* prefix = "")
{
    Bytes a = Answer(type, 420 + data.size(), stock);
    for (int i = 0; i < 16; ++i)
        a[16 + i] = static_cast<uint8_t>(0xA0 + i);
    CopyToGbkField(reinterpret_cast<char*>(a.data() + 32), 128, treeLine);
    CopyToGbkField(reinterpret_cast<char*>(a.data() + 160), 64, prefix);
    CopyToGbkField(reinterpret_cast<char*>(a.data() + 224), 192, relative);
    Put<uint32_t>(a, 416, static_cast<uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), a.begin() + 420);
    return a;
}

// Leaves out the terminating zero, so the result compares equal to the bytes of a stored file.
Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

Bytes ReadAll(const CString& path)
{
    Bytes b;
    ReadWholeFileBytes(path, b);
    return b;
}

CString Settings(const char* name) { return GetFolderPath(FOLDER_SETTING) + name; }

// Paths passed to the opener installed in SetUp, which records them instead of starting a program.
std::vector<CString> g_opened;

// Accepts only a tree line whose first part is F10 and creates the folder, so a test can tell a
// missing file from a missing folder. Other first parts return FALSE.
BOOL FakeInfoFolder(const StockCode*, const char* part1, int, CString& folder, const char*, const char*, const char*)
{
    if (CString(part1) != "F10")
        return FALSE;
    folder = GetFolderPath(FOLDER_INFO_DATA) + "F10\\";
    CreateFolderPath(folder, TRUE);
    return TRUE;
}

class ReceivedFilesTest : public QuoteServerFixture {
protected:
    // The base class comes first because it resets the data root and opens the server. Package
    // marks and opened paths live longer than one test, so they are cleared here; a half left
    // marked would make the next half start a conversion.
    void SetUp() override
    {
        QuoteServerFixture::SetUp();
        // Files of earlier tests would answer for this one.
        DeleteFolderTree(GetFolderPath(FOLDER_INFO_DATA));
        for (const char* name : {"DownLoadCfg.cfg", "WELCOME.HTM"})
            DeleteFileA(Settings(name));
        ResetBlockPackageMarks();
        SetInstallationWindow(nullptr);
        g_opened.clear();
        SetReceivedFileOpener([](HWND, const char* path) { g_opened.push_back(path); });
        InfoServiceLinks links;
        links.buildInfoFolder = FakeInfoFolder;
        SetInfoServiceLinks(links);
    }
    void TearDown() override
    {
        // The hooks are removed before the base class closes the server, the reverse of the order
        // in SetUp.
        SetReceivedFileOpener(nullptr);
        SetInfoServiceLinks({});
        QuoteServerFixture::TearDown();
    }
    static std::string RunLog()
    {
        Bytes log = ReadAll(GetRunLogPath());
        return std::string(log.begin(), log.end());
    }
};

// Covers one target folder per kind. 0x0501 drops the news part of the path, 0x0503 joins prefix
// and name with a dash, and 0x0505 keeps the subfolder, below either the settings or the download
// folder.
TEST_F(ReceivedFilesTest, FilesGoToTheFolderOfTheirKindWithTheirStamp)
{
    struct Case {
        uint16_t type;
        const char* relative;
        const char* tree;
        const char* prefix;
        CString expected;
    } cases[] = {
        {0x0501, "news\\a.txt", "F10;x;y", "", GetFolderPath(FOLDER_INFO_DATA) + "F10\\a.txt"},
        {0x0503, "b.txt", "F10;x;y", "公告", GetFolderPath(FOLDER_INFO_DATA) + "F10\\公告-b.txt"},
        {0x0504, "mine\\c.txt", "", "", GetFolderPath(FOLDER_INFO_DATA) + "UsrDefInfo\\c.txt"},
        {0x0505, "x.cfg", "", "", Settings("x.cfg")},
        {0x0505, "Block\\sysblock.dat", "", "", Settings("Block\\sysblock.dat")},
        {0x0505, "hkstatic.dat", "", "", Settings("hkstatic.dat")},
        {0x0505, "data\\other.bin", "", "", GetFolderPath(FOLDER_DOWNLOAD_TEMP) + "data\\other.bin"},
    };
    for (const Case& c : cases) {
        Store(FileAnswer(c.type, c.relative, Text("content"), pf, c.tree, c.prefix));
        EXPECT_EQ(ReadAll(c.expected), Text("content")) << c.relative;
        int cut = c.expected.ReverseFind('\\');
        uint8_t stamp[16] = {};
        // For a 0x0505 name with a subfolder the catalogue lies in the root, not beside the file.
        // Cutting the 18 characters of Block\sysblock.dat off the expected path leaves the
        // settings folder, and the whole relative path is the key.
        CString folder = c.type == 0x0505 && CString(c.relative).Find('\\') >= 0
                             ? c.expected.Left(c.expected.GetLength() - static_cast<int>(std::strlen(c.relative)))
                             : c.expected.Left(cut + 1);
        EXPECT_GT(LoadFileStamp(stamp, folder, c.expected.Mid(folder.GetLength()), "DownLoadCfg.cfg"), 0)
            << c.relative << ": the stamp goes to the folder's catalogue";
    }
    uint8_t stamp[16] = {};
    LoadFileStamp(stamp, GetFolderPath(FOLDER_SETTING), "x.cfg", "DownLoadCfg.cfg");
    // First and last byte together show that all 16 stamp bytes were kept in order.
    EXPECT_EQ(stamp[0], 0xA0);
    EXPECT_EQ(stamp[15], 0xAF);
}

TEST_F(ReceivedFilesTest, NamesThatLeaveTheirFolderAreRefused)
{
    // The list covers climbing straight up, climbing after entering a subfolder, and names
    // starting with a backslash, a drive or a slash. A check for leading dots alone would miss
    // four of the five.
    for (const char* relative : {"..\\escape.ini", "sub\\..\\..\\escape.ini", "\\abs.ini", "C:\\drive.ini", "/abs2.ini"})
        Store(FileAnswer(0x0505, relative, Text("bad"), pf));
    EXPECT_FALSE(PathFileExistsA(GetFolderPath(FOLDER_SETTING) + "..\\escape.ini"));
    EXPECT_FALSE(PathFileExistsA(GetProgramFolder() + "escape.ini"));
    EXPECT_NE(RunLog().find("拒绝写入文件"), std::string::npos);

    Store(FileAnswer(0x0504, "..", Text("bad"), pf));
    // Type 0x0504 drops the folders, so this name is stored as safe.txt, while a bare .. leaves no
    // usable name.
    Store(FileAnswer(0x0504, "up\\..\\..\\safe.txt", Text("ok"), pf));
    EXPECT_EQ(ReadAll(GetFolderPath(FOLDER_INFO_DATA) + "UsrDefInfo\\safe.txt"), Text("ok"))
        << "only the file-name part is used";
    // The prefix becomes part of the file name, so it needs the same check: joined unchecked, it
    // would put up-b.txt one folder above F10.
    Store(FileAnswer(0x0503, "b.txt", Text("bad"), pf, "F10;x", "..\\up"));
    EXPECT_FALSE(PathFileExistsA(GetFolderPath(FOLDER_INFO_DATA) + "up-b.txt"));
}

TEST_F(ReceivedFilesTest, WelcomePageAndUnknownStockStoreNothing)
{
    Store(FileAnswer(0x0505, "WELCOME.HTM", Text("hi"), pf));
    EXPECT_FALSE(PathFileExistsA(Settings("WELCOME.HTM")));
    // SetUp deleted the catalogue, so its absence shows that no stamp was written either.
    EXPECT_FALSE(PathFileExistsA(Settings("DownLoadCfg.cfg")));
    StockCode empty{};
    // The tree line would lead to a valid folder; it is the zeroed stock code that stops the
    // storing.
    Store(FileAnswer(0x0501, "a.txt", Text("x"), empty, "F10;x;y"));
    EXPECT_FALSE(PathFileExistsA(GetFolderPath(FOLDER_INFO_DATA) + "F10\\a.txt"));
}

// F10's list and text answers carry no file name: they are shown, not
// stored, and the run log gets no refusal line with an empty name.
TEST_F(ReceivedFilesTest, AnAnswerThatNamesNoFileStoresNothingAndLogsNoRefusal)
{
    // Other tests write refusals to the same log, so the search starts at the length the log had
    // before these answers.
    const size_t logged = RunLog().size();
    for (uint16_t type : {0x0501, 0x0502, 0x0503, 0x0504})
        Store(FileAnswer(type, "", Text("shown"), pf, "F10;x;y", "公告"));
    EXPECT_EQ(RunLog().find("拒绝写入文件", logged), std::string::npos) << RunLog().substr(logged);
    EXPECT_FALSE(PathFileExistsA(GetFolderPath(FOLDER_INFO_DATA) + "F10\公告-"));
    EXPECT_FALSE(PathFileExistsA(GetFolderPath(FOLDER_INFO_DATA) + "F10\DownLoadCfg.cfg"));
}

TEST_F(ReceivedFilesTest, HelpFileIsWrittenThenOpened)
{
    Store(FileAnswer(0x0505, "help\\manual.chm", Text("chm"), pf));
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], Settings("help\\manual.chm"));
    EXPECT_EQ(ReadAll(g_opened[0]), Text("chm"));
}

TEST_F(ReceivedFilesTest, TruncatedDataAreaStoresNothing)
{
    Bytes a = FileAnswer(0x0505, "cut.ini", Text("0123456789"), pf);
    // The length field still says 10 while 7 data bytes remain. Nothing is stored, not even the
    // part that arrived.
    a.resize(a.size() - 3);
    Store(a);
    EXPECT_FALSE(PathFileExistsA(Settings("cut.ini")));
}

TEST_F(ReceivedFilesTest, BlockPackageStartsTheConversionOnceBothHalvesArrived)
{
    Bytes ini = FileAnswer(0x0505, "sysblock.ini", Text("[行业]\r\n银行=0,2\r\n"), pf);
    Bytes dat = FileAnswer(0x0505, "sysblock.dat", Bytes(24, 0), pf);
    // Return values follow the marks: one half gives 0, its repetition gives 0, and the other half
    // completes the pair. Completion clears both marks, so the next lone half gives 0 again.
    EXPECT_EQ(InstallSystemFile(ini.data(), static_cast<int>(ini.size())), 0);
    EXPECT_EQ(InstallSystemFile(ini.data(), static_cast<int>(ini.size())), 0) << "the same half again";
    EXPECT_NE(InstallSystemFile(dat.data(), static_cast<int>(dat.size())), 0);
    EXPECT_EQ(InstallSystemFile(ini.data(), static_cast<int>(ini.size())), 0) << "a lone half afterwards";
    // The last call left one half marked; clearing it makes the stored package start from neither.
    ResetBlockPackageMarks();

    // Stored as received files, both halves land in the settings folder and
    // the conversion writes the block files.
    Bytes codes(24, 0);
    StockCode a = Code(0x1101, "600000"), b = Code(0x1201, "000001");
    // Records in the received file are 12 bytes apart with the code in front, so the second code
    // goes to 12.
    std::memcpy(codes.data(), &a, 8);
    std::memcpy(codes.data() + 12, &b, 8);
    Store(FileAnswer(0x0505, "sysblock.ini", Text("[行业]\r\n银行=0,2\r\n"), pf));
    Store(FileAnswer(0x0505, "sysblock.dat", codes, pf));
    const CString block = GetFolderPath(FOLDER_MARKET_BLOCK, 0) + "银行.blk";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The conversion may still be running when Store returns, so the test waits for the final
    // length of 4 + 2 * 8 = 20 bytes and not just for the file to exist. After ten seconds it
    // gives up and the size check below fails.
    while (GetFileLength(block) != 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    Bytes file = ReadAll(block);
    ASSERT_EQ(file.size(), 20u);
    EXPECT_EQ(Get<int32_t>(file, 0), 888);
    EXPECT_EQ(Get<StockCode>(file, 12), b);
}

TEST_F(ReceivedFilesTest, ClientVersionFileIsAnnounced)
{
    Bytes a = FileAnswer(0x0505, "clientversion.ini", Text("[v]\r\n"), pf);
    EXPECT_EQ(InstallSystemFile(a.data(), static_cast<int>(a.size())), 1);
    // The same name under another type returns 0, so the name alone does not cause the
    // announcement.
    Bytes other = FileAnswer(0x0501, "clientversion.ini", Text("[v]\r\n"), pf);
    EXPECT_EQ(InstallSystemFile(other.data(), static_cast<int>(other.size())), 0) << "only system files";
}

// Received form: 16 leading bytes, then 168 bytes per record with the code at 0 and the first
// value at 12. The value ends up in m_fValues[0].
Bytes ReceivedFinance(const std::vector<std::pair<const char*, float>>& rows)
{
    Bytes data(16, 0);
    for (const auto& [code, value] : rows) {
        Bytes record(168, 0);
        StockCode c = Code(0x1101, code);
        std::memcpy(record.data(), &c, 8);
        std::memcpy(record.data() + 12, &value, 4);
        data.insert(data.end(), record.begin(), record.end());
    }
    return data;
}

TEST_F(ReceivedFilesTest, ReceivedFinanceKeepsTheFirstRecordOfACodeAndIsSaved)
{
    // 600000 appears twice with different values, so 1.5 in the table shows that the later 9.5 did
    // not replace it.
    Bytes data = ReceivedFinance({{"600000", 1.5f}, {"600036", 2.5f}, {"600000", 9.5f}});
    Store(FileAnswer(0x0505, "CurFinance.fin", data, pf));
    EXPECT_EQ(GetFinanceRecordCount(), 2);
    FinanceRecord* r = FindFinanceRecord(&pf);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_fValues[0], 1.5f);
    // The saved form differs from the received one: 8 leading bytes and 166 per record, 340 bytes
    // for the two codes kept.
    EXPECT_EQ(GetFileLength(GetFinanceFilePath()), 8 + 2 * 166);
    EXPECT_EQ(ReadIniIntOr("LastUpdated", "curfinance.fin", 0, Settings("LumoStar.ini")), local_test::kTradeDate);
}

TEST_F(ReceivedFilesTest, ReceivedExRightsBuildEventsAndEmptyDataKeepsTheTable)
{
    Bytes data(16, 0);
    StockCode c = Code(0x1101, "600000");
    std::memcpy(data.data(), &c, 8);
    // Year from bit 20, month from bit 16 and day from bit 11; unpacked, this is 20240610.
    uint32_t packed = (2024u << 20) | (6u << 16) | (10u << 11);
    Bytes record(20, 0);
    std::memcpy(record.data(), &packed, 4);
    float f[4] = {0.3f, 0.0f, 0.0f, 0.2f};
    std::memcpy(record.data() + 4, f, 16);
    data.insert(data.end(), record.begin(), record.end());
    // Put at the current size appends. The first marker ends the records of this stock, the second
    // stands where the next group would begin and ends the data.
    Put<uint32_t>(data, data.size(), 0xFFFFFFFFu);
    Put<uint32_t>(data, data.size(), 0xFFFFFFFFu);
    EXPECT_EQ(WriteFinanceOrExRights(data.data(), static_cast<int>(data.size()), "exright.dat"), 1);
    CPtrArray events;
    ASSERT_EQ(GetExRightsList(&pf, &events), 1);
    auto* e = static_cast<ExRightsEvent*>(events[0]);
    EXPECT_EQ(+e->m_nDate, 20240610);  // + reads the packed field by value
    // Only the first of the four floats enters the factor here: 1 + 0.3 = 1.3, with the 0.2 left
    // out.
    EXPECT_FLOAT_EQ(e->m_fFactor, 1.3f);
    const Bytes saved = ReadAll(GetExRightsFilePath());
    EXPECT_FALSE(saved.empty());

    uint32_t only = 0xFFFFFFFFu;
    // The capital letters show that the name is matched without regard to case. The call returns 1
    // because the name is recognised, even though neither the table nor the saved file changes; an
    // unknown name returns 0.
    EXPECT_EQ(WriteFinanceOrExRights(reinterpret_cast<uint8_t*>(&only), 4, "EXRIGHT.DAT"), 1);
    EXPECT_EQ(GetExRightsList(&pf, &events), 1) << "data without a group keeps the table";
    EXPECT_EQ(ReadAll(GetExRightsFilePath()), saved);
    EXPECT_EQ(WriteFinanceOrExRights(data.data(), static_cast<int>(data.size()), "other.dat"), 0);
}

}  // namespace
