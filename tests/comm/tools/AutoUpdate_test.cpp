// The auto-update's choice, requests and the checks of received files.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "comm/PacketTypes.h"
#include "comm/tools/AutoUpdate.h"
#include "platform/base/Profile.h"
#include "tests/support/TempDir.h"

namespace {

// Covers the update code in three steps: the dialog choice saved to the ini, the bytes of the
// requests sent, and the treatment of the answers received. The choice test passes in a fixed
// local noon, so its result does not depend on the day it runs. The download tests give each test
// its own temporary folder and UpdateDownload, ask for files with Request and feed it packets
// built by Answer. Request numbers the files from 1 in the order given, and an answer names its
// file only by that key, so the keys in the tests must follow the list.
std::time_t LocalNoon(int year, int month, int day)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    // -1 lets mktime find out whether summer time applies, so the result is 12:00 local time
    // either way.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

struct ChoiceCase {
    const char* name;
    int choice;
    // No value means the choice must leave the time already in the ini alone.
    std::optional<int32_t> written;
};

class UpdateChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(UpdateChoiceTest, WritesTheNextPromptTime)
{
    const ChoiceCase& c = GetParam();
    const CString path = GetUpdateIniPath();
    // Both keys start with known values, so a write can be told from no write: 20250101 may
    // survive only for the last choice, and the 0 must become 1 for all four.
    WritePrivateProfileStringA("更新设置", "下次更新提示时间", "20250101", path);
    WritePrivateProfileStringA("更新设置", "是否更新", "0", path);
    SaveUpdateChoice(c.choice, LocalNoon(2026, 12, 28));
    EXPECT_EQ(GetPrivateProfileIntA("更新设置", "是否更新", -5, path), 1u);
    // The cast turns the unsigned result back into -1 for NotNow. The default -5 equals none of
    // the expected values, so a missing key fails the test.
    EXPECT_EQ(static_cast<int32_t>(GetPrivateProfileIntA("更新设置", "下次更新提示时间", -5, path)),
              c.written.value_or(20250101));
}

// Seven days after 28 December 2026 is 4 January 2027, so that row has to carry the month and the
// year; adding 7 to the number would give 20261235.
INSTANTIATE_TEST_SUITE_P(Cases, UpdateChoiceTest,
                         ::testing::Values(ChoiceCase{"Now", 0, 0}, ChoiceCase{"NotNow", 1, -1},
                                           ChoiceCase{"NotThisWeekCrossesTheYear", 2, 20270104},
                                           ChoiceCase{"NeverKeepsTheOldTime", 3, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AutoUpdateTest, PlanVersionsAndTheCurrentCell)
{
    std::vector<VersionEntry> table(2);
    table[0].name = "Tidemark.exe";
    std::strcpy(table[0].version, "V1.2.3");
    // The same name in another case, so only the order in the table decides between V1.2.3 and V9.
    table[1].name = "tidemark.EXE";
    std::strcpy(table[1].version, "V9");
    EXPECT_EQ(FindPlanVersion(table, "TIDEMARK.exe"), CString("V1.2.3")) << "first case-insensitive match";
    EXPECT_EQ(FindPlanVersion(table, ""), CString());
    EXPECT_EQ(FindPlanVersion({}, "Tidemark.exe"), CString());
    EXPECT_EQ(CurrentVersionCell("abc"), CString()) << "three characters or fewer: empty";
    // The first three characters are dropped, whatever they are: "abc12" leaves "12".
    EXPECT_EQ(CurrentVersionCell("abc12"), CString("12"));
}

TEST(AutoUpdateTest, RequestsAre288BytesBatchedWithByte3Set)
{
    auto request = BuildUpdateFileRequest("Formgate.dll", 0x55);
    ASSERT_EQ(request.size(), 288u);
    uint16_t type, length;
    uint32_t key;
    std::memcpy(&type, request.data(), 2);
    std::memcpy(&key, request.data() + 4, 4);
    std::memcpy(&length, request.data() + 16, 2);
    EXPECT_EQ(type, PKT_UPDATE_FILE);
    EXPECT_EQ(key, 0x55u);
    // The length field at offset 16 counts what follows the first 20 bytes: 288 - 20 = 268.
    EXPECT_EQ(length, 268);
    EXPECT_STREQ(reinterpret_cast<const char*>(request.data() + 32), "Formgate.dll");

    // The name field covers offsets 32 to 287, so 300 characters have to be cut at 256 for the
    // packet to keep its size.
    const CString longName(std::string(300, 'a').c_str());
    auto cut = BuildUpdateFileRequest(longName, 1);
    ASSERT_EQ(cut.size(), 288u);
    EXPECT_EQ(cut[287], 'a') << "a long name fills the 256 bytes without a terminator";

    auto batch = BuildBatchRequest({request, cut});
    // An 18-byte header, a table with a two-byte size for each member, then the members back to
    // back: 18 + 2 * 2 + 2 * 288 = 598. With two members the first packet therefore starts at 22.
    ASSERT_EQ(batch.size(), 18u + 4u + 576u);
    uint16_t batchType, count, first;
    std::memcpy(&batchType, batch.data(), 2);
    std::memcpy(&count, batch.data() + 16, 2);
    std::memcpy(&first, batch.data() + 18, 2);
    EXPECT_EQ(batchType, 0x8FFE);
    EXPECT_EQ(batch[3], 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(first, 288);
    EXPECT_EQ(std::memcmp(batch.data() + 22, request.data(), 288), 0);
    EXPECT_TRUE(BuildBatchRequest({}).empty()) << "no files: no batch";
}

// Builds an answer with the key at offset 4, the content's length at 276 and the content from 280.
// The cut is taken off the end after the length is stored, so "data" with a cut of 2 claims four
// bytes and carries two. The cut must not exceed the packet's size, or the subtraction wraps.
std::vector<uint8_t> Answer(uint32_t key, const std::string& content, int cut = 0)
{
    std::vector<uint8_t> packet(280 + content.size(), 0);
    const uint16_t type = PKT_UPDATE_FILE;
    const uint32_t length = static_cast<uint32_t>(content.size());
    std::memcpy(packet.data(), &type, 2);
    std::memcpy(packet.data() + 4, &key, 4);
    std::memcpy(packet.data() + 276, &length, 4);
    std::memcpy(packet.data() + 280, content.data(), content.size());
    packet.resize(packet.size() - cut);
    return packet;
}

class UpdateDownloadTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    // Must stay below dir, whose path it reads while the members are built in order of
    // declaration.
    UpdateDownload download{(dir.str() + "SelfTemp/").c_str()};

    UpdateDownload::Outcome Deliver(const std::vector<uint8_t>& packet)
    {
        return download.OnAnswer(packet.data(), static_cast<int>(packet.size()));
    }
    bool Saved(const char* name) const { return std::filesystem::exists(dir / "SelfTemp" / name); }
};

TEST_F(UpdateDownloadTest, SavesEachFileAndTellsWhenTheSetIsComplete)
{
    const std::string content = "new program";
    // Zero for size and checksum means there is nothing to compare with: a.dll accepts the five
    // bytes of "first". b.dll states both, so its content has to match them.
    auto batch = download.Request({{"a.dll", 0, 0}, {"b.dll", static_cast<uint32_t>(content.size()),
                                                     UpdateCrc32(reinterpret_cast<const uint8_t*>(content.data()),
                                                                 content.size())}});
    EXPECT_FALSE(batch.empty());
    EXPECT_EQ(Deliver(Answer(1, "first")), UpdateDownload::Outcome::Saved);
    EXPECT_TRUE(Saved("a.dll"));
    // Saving a.dll took key 1 off the pending files, so the repeat finds no name. It does not
    // count towards the set either: Complete comes only with b.dll.
    EXPECT_EQ(Deliver(Answer(1, "again")), UpdateDownload::Outcome::Refused);
    EXPECT_EQ(download.Status(), CString("没有找到文件名称\r\n")) << "a second answer for the same key";
    EXPECT_EQ(Deliver(Answer(2, content)), UpdateDownload::Outcome::Complete);
    EXPECT_NE(download.Status().Find("升级文件已全部下载"), -1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "SelfTemp"), {}), 2)
        << "no temporary file is left";
}

struct BadAnswerCase {
    const char* name;
    UpdateFile file;
    uint32_t key;
    std::string content;
    int cut;
    // Only the beginning of the status text; the test accepts whatever follows it.
    const char* status;
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class UpdateBadAnswerTest : public UpdateDownloadTest, public ::testing::WithParamInterface<BadAnswerCase> {};

// A refused file stays pending, so the set is never complete without it.
TEST_P(UpdateBadAnswerTest, RefusedFileStaysPending)
{
    const BadAnswerCase& c = GetParam();
    download.Request({c.file});
    EXPECT_EQ(Deliver(Answer(c.key, c.content, c.cut)), UpdateDownload::Outcome::Refused);
    EXPECT_EQ(download.Status().Find(c.status), 0) << download.Status().GetString();
    EXPECT_EQ(download.PendingCount(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "SelfTemp" / "x.dll"));
    // "../evil.dll" joined to SelfTemp would land in the folder above it, which is where this
    // looks.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "evil.dll")) << "nothing outside the update folder";
}

// Each row breaks one rule. Truncated disagrees with the length in its own packet, while WrongSize
// is a sound four-byte packet for a file announced with nine. WrongChecksum leaves the size at 0,
// so only the checksum can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateBadAnswerTest,
    ::testing::Values(BadAnswerCase{"OwnerZero", {"x.dll"}, 0, "data", 0, "无效返回"},
                      BadAnswerCase{"Empty", {"x.dll"}, 1, "", 0, "服务器传过来数据为空!"},
                      BadAnswerCase{"Truncated", {"x.dll"}, 1, "data", 2, "文件长度不对"},
                      BadAnswerCase{"WrongSize", {"x.dll", 9, 0}, 1, "data", 0, "文件长度不对"},
                      BadAnswerCase{"WrongChecksum", {"x.dll", 0, 1234}, 1, "data", 0, "文件校验不对"},
                      BadAnswerCase{"NameWithPath", {"../evil.dll"}, 1, "data", 0, "文件名称不合法"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutoUpdateTest, Crc32OfAKnownText)
{
    const char* text = "123456789";
    // The published check value of the common CRC-32, as used by zlib; another polynomial, bit
    // order or start value gives a different number.
    EXPECT_EQ(UpdateCrc32(reinterpret_cast<const uint8_t*>(text), 9), 0xCBF43926u);
}

}  // namespace
