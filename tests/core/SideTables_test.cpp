/*
 * Tests the side tables by writing small data files into the real settings and memo folders,
 * loading them and looking up entries. A file must be in place before its load call, and the
 * fixture deletes settings files after each test, while the memo test removes its own folder. The
 * pinyin, market text and shared broker tables live outside the test objects, so their contents
 * can outlast a single call; other tables are local to a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/BrokerTable.h"
#include "core/FolderTable.h"
#include "core/HkStaticTable.h"
#include "core/MarketTextTable.h"
#include "core/MemoIndex.h"
#include "core/PinyinTable.h"
#include "core/RunLog.h"
#include "platform/base/PathMap.h"
#include "platform/base/TextEncoding.h"

namespace fs = std::filesystem;

namespace {

// Files of the settings folder, removed again after each test.
class SettingsFiles : public ::testing::Test {
protected:
    // Writes or overwrites a file and returns its native path. The temporary stream closes at the
    // end of its statement, so the bytes are on file before a loader opens it.
    std::string Put(const std::string& name, const std::string& bytes)
    {
        std::string path = ToNativePath((GetFolderPath(FOLDER_SETTING) + name.c_str()).str());
        std::ofstream(path, std::ios::binary) << bytes;
        m_files.push_back(path);
        return path;
    }
    void TearDown() override
    {
        // A name written several times is listed several times; removing a file that is already
        // gone is not an error.
        for (auto& f : m_files)
            fs::remove(f);
    }
    std::vector<std::string> m_files;
};

using PinyinTest = SettingsFiles;

// Returns all 16 bytes rather than a C string, so zero bytes between and after the groups are
// compared too.
std::string Initials(const char* utf8Name)
{
    std::string gbk = Utf8ToGbk(utf8Name);
    char field[16] = {};
    BuildPinyinInitials(gbk.c_str(), field, 16);
    return std::string(field, 16);
}

TEST_F(PinyinTest, LettersPerCharacterAndGroups)
{
    // 行 reads H and X; 长 reads C and Z.
    Put("pyjc.dat", "[C]\nC=长\n[F]\nF=发\n[H]\nH=行\n[P]\nP=浦\n[X]\nX=行\n[Y]\nY=银\n[Z]\nZ=长\n");
    LoadPinyinTable();
    LoadPinyinTable();  // a second load does not repeat letters
    // The seven lines name five different characters; 行 and 长 appear twice but count once each.
    EXPECT_EQ(GetPinyinTableSize(), 5);
    EXPECT_EQ(Initials("浦发"), std::string("PF") + std::string(14, '\0')) << "no polyphonic character: group 1 only";
    EXPECT_EQ(Initials("浦发银行"), std::string("PFYHPFYX") + std::string(8, '\0'));
    // Each group takes four bytes, padded with zeros. The first uses both first letters, C and H,
    // the second both second letters, Z and X, and the last two hold the mixed pairs CX and ZH.
    EXPECT_EQ(Initials("长行"), std::string("CH\0\0ZX\0\0CX\0\0ZH\0\0", 16)) << "two polyphonic characters: four groups";
    EXPECT_EQ(Initials("A浦"), std::string("P") + std::string(15, '\0')) << "characters without entry write nothing";
    FreePinyinTable();
    EXPECT_EQ(Initials("浦发"), std::string(16, '\0'));
}

using BrokerTest = SettingsFiles;

TEST_F(BrokerTest, SeatsAndKeys)
{
    // Broker 0 gets the range 1000 to 1003 plus the two listed seats, six in all. Broker 1 spans
    // 500 seats, and broker 2 repeats the NC name of broker 0.
    std::string ini = "[BROKER]\nNUM=3\n"
                      "NC0=中银\nNE0=BOCI\nCS0=1000\nCE0=1003\nCO0=2001,2002\nTEL0=123\n"
                      "NC1=Big\nNE1=BIG\nCS1=1\nCE1=500\n"
                      "NC2=中银\nNE2=Again\nCS2=7000\nCE2=7000\n";
    CBrokerTable table;
    EXPECT_EQ(table.Load(Put("broker.ini", ini).c_str()), 1);
    BrokerRecord* r = table.Find("BOCI");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetSeatCount(), 6);
    const char* seats[] = {"1000", "1001", "1002", "1003", "2001", "2002"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r->GetSeat(i), CString(seats[i]));
    EXPECT_EQ(table.Find("1002"), r);
    EXPECT_EQ(table.Find("中银"), r);
    EXPECT_EQ(table.Find("BIG"), nullptr) << "more than 200 seats: skipped";
    EXPECT_EQ(table.Find("Again"), nullptr) << "a repeated NC name is dropped";
    EXPECT_EQ(table.Find(""), nullptr);
    EXPECT_EQ(table.Load(Put("nobroker.ini", "[X]\n").c_str()), -1);

    // The shared table is emptied first, so the next load has to read the broker.ini that is still
    // in the settings folder.
    FreeBrokerTable(TRUE);
    EXPECT_EQ(LoadBrokerFile(), 1) << "the settings folder's broker.ini";
    EXPECT_EQ(FindBroker("2001"), GetBrokerTable()->Find("2001"));
    EXPECT_NE(FindBroker("2001"), nullptr);
    FreeBrokerTable(TRUE);
}

using HkStaticTest = SettingsFiles;

// Builds a file from a 16-byte header, one 16-byte index entry per stock and then the 128-byte
// records. The count is a separate argument, so a header can claim more entries than the file
// holds.
std::string HkFile(int32_t magic, int32_t count, const std::vector<std::pair<std::string, int32_t>>& stocks)
{
    std::string bytes;
    auto put32 = [&](int32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    put32(magic);
    put32(0);
    put32(4000);
    put32(count);
    // Records start right after the index: with two stocks the first is at 16 + 32 = 48 and the
    // second at 176.
    int32_t offset = 16 + 16 * static_cast<int32_t>(stocks.size());
    for (auto& [code, lot] : stocks) {
        StockCode c;
        c.Set(0x2101, code.c_str());
        bytes.append(reinterpret_cast<const char*>(&c), 8);
        put32(offset);
        put32(128);
        offset += 128;
    }
    for (auto& [code, lot] : stocks) {
        std::string record(128, '\0');
        std::memcpy(record.data() + 124, &lot, 4);
        bytes += record;
    }
    return bytes;
}

TEST_F(HkStaticTest, LotsFromTheRecords)
{
    Put("hkstatic.dat", HkFile(HK_STATIC_MAGIC, 2, {{"00005", 400}, {"00700", 100}}));
    CHkStaticTable table;
    EXPECT_EQ(table.Load(), 1);
    EXPECT_EQ(table.Load(), 2) << "a loaded table is not reloaded";
    StockCode code;
    code.Set(0x2101, "00005");
    EXPECT_EQ(table.GetLotSize(&code), 400);
    ASSERT_FALSE(table.GetRecord(&code).empty());
    code.Set(0x2101, "00700");
    EXPECT_EQ(table.GetLotSize(&code), 100);
    code.Set(0x2101, "99999");
    EXPECT_EQ(table.GetLotSize(&code), 1);
    // Setting a lot also works for a code that the file does not hold; until then its lot is the
    // default 1.
    EXPECT_TRUE(table.SetLotSize(&code, 50));
    EXPECT_EQ(table.GetLotSize(&code), 50);
    EXPECT_EQ(table.GetLotSize(nullptr), 1);
}

TEST_F(HkStaticTest, BadFilesAreRefusedWithTheirLogLines)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* line;
    } cases[] = {
        {"wrong magic", HkFile(1234, 1, {{"00005", 400}}), "非法的港股静态文件"},
        {"short header", std::string(10, '\0'), "读港股静态文件头失败"},
        {"index beyond the file", HkFile(HK_STATIC_MAGIC, 1000000, {{"00005", 400}}), "读港股静态文件记录索引失败"},
    };
    std::string log = ToNativePath(GetRunLogPath().str());
    for (const Case& c : cases) {
        Put("hkstatic.dat", c.bytes);
        // The old log goes first, so a line found below must come from this load.
        fs::remove(log);
        CHkStaticTable table;
        EXPECT_EQ(table.Load(), -1) << c.what;
        EXPECT_FALSE(table.IsLoaded());
        std::ifstream in(log, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find(std::string("文件：StockManager 行：")), std::string::npos) << c.what;
        EXPECT_NE(text.str().find(c.line), std::string::npos) << c.what;
        StockCode code;
        code.Set(0x2101, "00005");
        EXPECT_EQ(table.GetLotSize(&code), 1) << c.what;
    }
    fs::remove(log);
}

using MarketTextTest = SettingsFiles;

TEST_F(MarketTextTest, TextsOfListedMarkets)
{
    // An empty value still lists the market: its texts then come from the file named after its
    // key, 1100.ini.
    Put("NegativeIndex.ini", "[SHOWVALUE]\n1100=\n1200=sz.ini\n");
    // Byte 2 separates the pieces of an entry. The literal is split after it because the digit 2
    // would otherwise be read as part of the hexadecimal escape.
    Put("1100.ini", "[INFO]\n10=1=上涨\x02" "2=下跌\x02=bad\x02none\n11=\n");
    LoadMarketTextConfig();
    // 0x1101, 0x1100 and 0x1105 share the key 1100, so one load serves all three.
    EXPECT_EQ(LoadMarketTexts(0x1101, TRUE), 1);
    CString text;
    GetMarketText("10-1", 0x1100, &text);
    EXPECT_EQ(text, CString("上涨"));
    GetMarketText("10-2", 0x1105, &text);
    EXPECT_EQ(text, CString("下跌"));
    GetMarketText("10-", 0x1100, &text);
    EXPECT_TRUE(text.IsEmpty()) << "a piece must have text before its '='";
    EXPECT_EQ(LoadMarketTexts(0x1100, TRUE), 0) << "already loaded";
    EXPECT_EQ(LoadMarketTexts(0x1200, TRUE), 0) << "listed, but its file is missing";
    EXPECT_EQ(LoadMarketTexts(0x1100, FALSE), 0);
    GetMarketText("10-1", 0x1100, &text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(LoadMarketTexts(0x1100, TRUE), 1) << "unloaded markets load again";
    EXPECT_EQ(GetMarketTextKey(0x8101), CString("8100"));
}

TEST(MemoIndexTest, WholeRecordsOnly)
{
    CString folder = GetFolderPath(FOLDER_MEMO) + "600000";
    fs::create_directories(ToNativePath(folder.str()));
    std::string path = ToNativePath((folder + "\\600000.idx").str());
    // Two records of every market (market bytes 0), one of Shenzhen's
    // 600000, and a cut one.
    std::string record(335, 'm');
    record[0] = record[1] = 0;
    std::string shenzhen = record;
    // The market is stored low byte first, so 01 12 reads as 0x1201.
    shenzhen[0] = 0x01;
    shenzhen[1] = 0x12;
    std::ofstream(path, std::ios::binary) << record + shenzhen + record + std::string(100, 'm');
    StockCode code;
    code.Set(0x1101, "600000");
    CPtrArray records;
    records.Add(new uint8_t[MEMO_INDEX_RECORD_SIZE]);  // freed by the load
    EXPECT_EQ(LoadMemoIndex(&code, &records), 2) << "the other market's memo is not this stock's";
    // Offset 334 is the last byte of a record, so this shows the record was read to its end.
    EXPECT_EQ(static_cast<uint8_t*>(records[1])[334], 'm');
    code.Set(0x1201, "600000");
    EXPECT_EQ(LoadMemoIndex(&code, &records), 3);
    code.Set(0x1101, "600000");
    code.Set(0x1101, "      ");
    EXPECT_EQ(LoadMemoIndex(&code, &records), 0);
    code.Set(0x1101, "600001");
    EXPECT_EQ(LoadMemoIndex(&code, &records), 0);
    FreeMemoIndex(&records);
    fs::remove_all(ToNativePath(folder.str()));
}

}  // namespace
