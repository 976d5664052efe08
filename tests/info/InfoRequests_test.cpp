/*
 * Checks both directions of the information requests: the 420-byte request built for a list, item
 * or tree file, and the reading of the answers that come back. The tree line ties the two
 * together, as the request sends the key format with its %s unfilled and the answer returns it,
 * which lets a reader decide whether the answer is meant for it. The fixture writes one path entry
 * for a stock and one for the tree, and the request tests resolve their paths through these.
 * Smaller blocks, such as the status record and the report lines, are read from bytes made in the
 * test.
 */
#include "info/InfoRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "comm/Packet.h"
#include "comm/local/InfoServiceParts.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "info/InfoPaths.h"
#include "platform/base/TextEncoding.h"
#include "tests/info/InfoTestApp.h"

using info_test::App;

namespace {

// Reads by copying, as the fields are not aligned for their types; the offset must leave room for
// the whole value.
template <typename T>
T At(const std::vector<uint8_t>& bytes, int offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The width bounds the read, so a field filled to its last byte, with no terminator, does not run
// into the next one.
std::string TextAt(const std::vector<uint8_t>& bytes, int offset, int width)
{
    return ReadGbkField(reinterpret_cast<const char*>(bytes.data() + offset), static_cast<size_t>(width));
}

// Offset 100 and length 20 are what the item request turns into a byte range, from 100 to 120.
InfoTitleRecord Title(int32_t date, int32_t second, const std::string& title)
{
    InfoTitleRecord record{};
    record.date = date;
    record.secondKey = second;
    record.SetTitle(title.c_str());
    record.SetFilePath("600000.txt");
    record.offset = 100;
    record.length = 20;
    return record;
}

// A complete list answer with the tree line of the key format around a body.
std::vector<uint8_t> ListAnswer(const char* keyFormat, const std::string& body)
{
    // The vector is zeroed, so the head fields not set here are 0. The length field counts the
    // body only, without the head.
    std::vector<uint8_t> answer(kInfoAnswerData + body.size(), 0);
    const uint16_t type = 0x0502;
    std::memcpy(answer.data(), &type, 2);
    const CString line = MakeInfoTreeLine(keyFormat, "P", "", "infopath.ini");
    CopyToGbkField(reinterpret_cast<char*>(answer.data() + kInfoAnswerTreeLine), 128, line.GetString());
    const int32_t length = static_cast<int32_t>(body.size());
    std::memcpy(answer.data() + kInfoAnswerLength, &length, 4);
    std::memcpy(answer.data() + kInfoAnswerData, body.data(), body.size());
    return answer;
}

// The event only points at the answer's bytes, so the vector must outlive it and not be resized.
// Taking a non-const reference also keeps a temporary from being passed.
CommEvent Event(std::vector<uint8_t>& answer)
{
    CommEvent event;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = answer.data();
    event.m_nTotal = static_cast<int32_t>(answer.size());
    return event;
}

std::string Records(const std::vector<InfoTitleRecord>& records)
{
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(InfoTitleRecord));
}

class InfoRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        const CString paths = GetFolderPath(FOLDER_SETTING) + "infopath.ini";
        // Class 上证 belongs to the stock's market 0x1101, so this entry is what the company key
        // finds. The entry below lives in another file and is reached by its literal key.
        WriteIniString("P", "上证F10资讯路径", "F10\\$code.lst;F10\\%s", paths);
        WriteIniString("P", "树", "tree\\list.lst;tree\\%s", GetFolderPath(FOLDER_SETTING) + "baseinfotree.ini");
        stock.Set(0x1101, "600000");
    }
    StockCode stock;
};

TEST_F(InfoRequestsTest, ListRequestCarriesPathTreeLineStockAndChannel)
{
    const std::vector<uint8_t> request =
        BuildInfoFileRequest(&stock, 7, 0x0502, kInfoKeyCompany, 0x1234, nullptr, "P", "", "infopath.ini");
    ASSERT_EQ(request.size(), 420u);
    EXPECT_EQ(At<uint16_t>(request, 0), 0x0502);
    EXPECT_EQ(request[2], 7);
    // The channel is kept from bit 2 upward, so channel 1 is stored as 4; the tree files further
    // down use channel 3, stored as 12.
    EXPECT_EQ(request[3], 1 << 2) << "quote channel";
    EXPECT_EQ(At<uint32_t>(request, 4), 0x1234u);
    EXPECT_TRUE(std::memcmp(request.data() + 8, &stock, 8) == 0);
    EXPECT_EQ(At<uint16_t>(request, 16), 50);
    // The fields lie end to end: tree line from 36 for 128 bytes, title from 164 for 64, path from
    // 228 for 192, which ends at 420. The empty key is sent as one space.
    EXPECT_EQ(TextAt(request, 36, 128), "%sF10资讯路径;P; ;infopath.ini");
    EXPECT_EQ(TextAt(request, 228, 192), "f10\\600000.lst");
}

TEST_F(InfoRequestsTest, ItemRequestCarriesTitleRangeAndItemPath)
{
    const InfoTitleRecord title = Title(20240510, 1, "公司概况");
    const std::vector<uint8_t> request =
        BuildInfoFileRequest(&stock, 1, 0x0503, kInfoKeyCompany, 9, &title, "P", "", "infopath.ini");
    ASSERT_EQ(request.size(), 420u);
    // The range is given as start and end, not as start and length: 100 and 100 + 20.
    EXPECT_EQ(At<int32_t>(request, 24), 100);
    EXPECT_EQ(At<int32_t>(request, 28), 120);
    EXPECT_EQ(TextAt(request, 164, 64), "公司概况");
    // The path comes from the second part of the entry, F10\%s, filled with the record's file
    // name; the list request above used the first part.
    EXPECT_EQ(TextAt(request, 228, 192), "f10\\600000.txt");
    EXPECT_TRUE(BuildInfoFileRequest(&stock, 1, 0x0503, kInfoKeyCompany, 9, nullptr, "P", "", "infopath.ini").empty())
        << "an item needs its title record";
}

TEST_F(InfoRequestsTest, TypesWithoutARequest)
{
    // An empty vector is the sign that there is nothing to send, both for types that have no such
    // request and for a key whose path cannot be resolved.
    for (uint16_t type : {0x0505, 0x0506, 0x0601, 0x0002}) {
        EXPECT_TRUE(BuildInfoFileRequest(&stock, 1, type, kInfoKeyCompany, 0, nullptr, "P", "", "infopath.ini").empty())
            << std::hex << type;
    }
    EXPECT_TRUE(BuildInfoFileRequest(&stock, 1, 0x0502, kInfoKeyIntraday, 0, nullptr, "P", "", "infopath.ini").empty())
        << "no entry for the key";
}

TEST_F(InfoRequestsTest, TreeFilesOfTheInformationChannel)
{
    // No stock is given, which works because the entry is named outright and its key needs no
    // market class. The file name is spelled in other letter case and still selects the
    // information channel.
    const std::vector<uint8_t> request =
        BuildInfoFileRequest(nullptr, 1, 0x0501, "%s特色资讯路径", 0, nullptr, "P", "树", "BaseInfoTree.INI");
    ASSERT_EQ(request.size(), 420u);
    EXPECT_EQ(request[3], 3 << 2);
}

TEST_F(InfoRequestsTest, FullTitleFieldHasNoTerminator)
{
    InfoTitleRecord title = Title(1, 1, "");
    // Fills all 64 bytes, so the copy has to be bounded by the field and not by a terminator. Byte
    // 227 is the last of the title, and an overrun would spoil the path at 228.
    std::memset(title.title, 'A', sizeof title.title);
    const std::vector<uint8_t> request =
        BuildInfoFileRequest(&stock, 1, 0x0503, kInfoKeyCompany, 0, &title, "P", "", "infopath.ini");
    ASSERT_EQ(request.size(), 420u);
    EXPECT_EQ(request[164 + 63], 'A');
    EXPECT_EQ(TextAt(request, 228, 192), "f10\\600000.txt") << "the path field starts after the 64 title bytes";
}

TEST_F(InfoRequestsTest, ListBodyLayouts)
{
    // Three title records are 768 bytes. With 16 in front the rest still divides evenly, whatever
    // the head contains. 8 extra bytes give 776, which fits neither with a head nor without one,
    // so no record is taken, and the named head does not rescue a body of 300 bytes either.
    const std::string three = Records({Title(1, 1, "a"), Title(1, 2, "b"), Title(1, 3, "c")});
    std::string head(16, '\0');
    std::string named = "NewsSend" + std::string(8, '\0');
    struct Row {
        const char* name;
        std::string body;
        size_t records;
    } rows[] = {
        {"named head", named + three, 3},
        {"any head", head + three, 3},
        {"no head", three, 3},
        {"bad length", three + std::string(8, '\0'), 0},
        {"named head, bad rest", named + three.substr(0, 300), 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LocateTitleRecords(reinterpret_cast<const uint8_t*>(row.body.data()), static_cast<int>(row.body.size()))
                      .size(),
                  row.records)
            << row.name;
    }
}

TEST_F(InfoRequestsTest, ListAnswerGivesRecordsAndDateGroups)
{
    // 70 characters are more than the title field holds, so the record keeps 63 and a terminator.
    // The grouped copies are one character shorter still, at 62.
    const std::string longTitle(70, 'x');
    std::vector<uint8_t> answer = ListAnswer(
        kInfoKeyCompany, Records({Title(20240101, 1, longTitle), Title(20240102, 2, "b"), Title(20240101, 3, "c")}));
    CommEvent event = Event(answer);
    std::vector<std::unique_ptr<InfoTitleRecord>> titles;
    std::vector<InfoDateGroup> groups;
    ASSERT_EQ(ParseInfoListAnswer(80, &event, &titles, &groups, false), 1);
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0]->Title().GetLength(), 63) << "plain copies keep the whole title";
    // A group ends when the date changes, and a date that returns later opens a new one. The first
    // and third records share 20240101 but are not neighbours, so there are three groups and not
    // two.
    ASSERT_EQ(groups.size(), 3u) << "runs of equal dates";
    EXPECT_EQ(groups[0].records[0]->Title().GetLength(), 62);
    EXPECT_EQ(groups[2].date, 20240101);

    EXPECT_EQ(ParseInfoListAnswer(96, &event, &titles, nullptr, false), 0) << "another view kind's key format";
    // The bytes are the same as in the accepted call; only the state differs, so this refusal is
    // due to it alone.
    event.m_nState = COMM_DATA_PARTIAL;
    EXPECT_EQ(ParseInfoListAnswer(80, &event, &titles, nullptr, false), 0) << "incomplete";
}

TEST_F(InfoRequestsTest, RequestHeaderBlock)
{
    InfoRequestHeader header;
    // B begins at byte 30 and takes 40 bytes, so byte 69 holds its fortieth character and XYZ is
    // dropped. Byte 29, just before it, is the last blank behind the short text A.
    header.Set(2, "甲乙", "0123456789012345678901234567890123456789XYZ");
    EXPECT_TRUE(header.IsHeader());
    EXPECT_EQ(header.bytes[9], 2);
    EXPECT_EQ(header.bytes[29], ' ') << "blank padded";
    EXPECT_EQ(header.bytes[69], '9') << "B cut to 40 bytes";
    header.bytes[0] = 'X';
    EXPECT_FALSE(header.IsHeader());
}

TEST(ReportInfoLinesTest, LinesAreTheMapsKeysAndTheMapIsRefilled)
{
    // The old key must be gone afterwards, as the map is refilled and not added to. The text
    // splits into four pieces, two of them equal, which leaves three keys.
    std::map<CString, int> lines{{"stale", 7}};
    const std::string text = "600000\r\n600036\r\n600000\r\n";
    EXPECT_EQ(LoadReportInfoLines(text.data(), static_cast<int>(text.size()), &lines), 130);
    // The piece after the last CR LF counts, empty as it is; a repeated line once.
    EXPECT_EQ(lines, (std::map<CString, int>{{"", 0}, {"600000", 0}, {"600036", 0}}));

    // Null, empty and negative input must return before the map is cleared, so a bad answer does
    // not cost the lines already held.
    for (const auto& [data, length] : {std::pair<const char*, int>{nullptr, 6}, {"600000", 0}, {"600000", -1}}) {
        std::map<CString, int> kept{{"600519", 0}};
        EXPECT_EQ(LoadReportInfoLines(data, length, &kept), 0);
        EXPECT_EQ(kept.size(), 1u) << "left untouched";
    }
    EXPECT_EQ(LoadReportInfoLines("600000", 6, nullptr), 0);
}

TEST_F(InfoRequestsTest, OnlyTheReportKeyFormatMarksAReportInformationAnswer)
{
    // The tree line starts with %S where the key format has %s, so the comparison has to ignore
    // letter case. The body is no proof by itself, since the company answer below carries the same
    // one.
    std::vector<uint8_t> report = ListAnswer("%S报表资讯路径", "600000");
    EXPECT_TRUE(IsReportInfoAnswer(report.data(), static_cast<int>(report.size()))) << "any letter case";
    std::vector<uint8_t> company = ListAnswer(kInfoKeyCompany, "600000");
    EXPECT_FALSE(IsReportInfoAnswer(company.data(), static_cast<int>(company.size())));
    EXPECT_FALSE(IsReportInfoAnswer(report.data(), kInfoAnswerData - 1)) << "shorter than its head";
    const uint16_t item = 0x0503;
    // Overwrites only the type word. The tree line still names the report key, so both have to fit
    // before the answer counts.
    std::memcpy(report.data(), &item, 2);
    EXPECT_FALSE(IsReportInfoAnswer(report.data(), static_cast<int>(report.size()))) << "an item answer";
}

TEST(InfoServiceStatusTest, TheFiftyByteRecordIsReadInNetworkOrder)
{
    std::vector<uint8_t> packet(kInfoServiceStatusSize, 0);
    // Byte n holds n + 1, so each value tells where it was read. The shorts and longs alternate in
    // steps of six bytes from offset 2: shorts[3] is at 2 + 18 = 20 and reads 0x1516. The tail
    // fills 34 to 49, which completes the 50 bytes.
    for (size_t i = 0; i < packet.size(); ++i)
        packet[i] = static_cast<uint8_t>(i + 1);
    const auto status = ReadInfoServiceStatus(packet.data(), static_cast<int>(packet.size()));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->head, 0x0102);
    EXPECT_EQ(status->shorts[0], 0x0304);
    EXPECT_EQ(status->longs[0], 0x05060708u);
    EXPECT_EQ(status->shorts[3], 0x1516);
    EXPECT_EQ(status->longs[3], 0x1718191Au);
    EXPECT_EQ(status->first, 0x1B1C1D1Eu);
    EXPECT_EQ(status->second, 0x1F202122u);
    EXPECT_EQ(status->tail[0], 35) << "taken as they are";
    EXPECT_EQ(status->tail[15], 50);
    EXPECT_FALSE(ReadInfoServiceStatus(packet.data(), kInfoServiceStatusSize - 1));
}

}  // namespace
