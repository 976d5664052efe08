// The notice ring of "PrompList.dat": newest first around the ring, slots
// never written skipped, each line the notice's date, time and title.

#include "info/views/TukPrompList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/LetterEncoding.h"
#include "core/IniAccess.h"
#include "platform/base/TextEncoding.h"
#include "tests/info/InfoTestApp.h"
#include "tests/support/TempDir.h"

namespace {

// Builds a notice from zeroed bytes, so fields not written here read as 0. Date and time are the
// same for every notice; the serial tells them apart.
NoticeRecord MakeNotice(int serial, const char* title)
{
    NoticeRecord record{};
    const int32_t date = 20240510, time = 93005;
    std::memcpy(record.data() + Notice::kSerial, &serial, 4);
    std::memcpy(record.data() + Notice::kDate, &date, 4);
    std::memcpy(record.data() + Notice::kTime, &time, 4);
    CopyToGbkField(reinterpret_cast<char*>(record.data() + Notice::kTitle), 64, title);
    return record;
}

int SerialOf(const NoticeRecord& record)
{
    int32_t serial = 0;
    std::memcpy(&serial, record.data() + Notice::kSerial, 4);
    return serial;
}

class PromptRingTest : public ::testing::Test {
protected:
    void SetUp() override { info_test::App(); }
    void Write(int slot, const NoticeRecord& record)
    {
        // The pop-up writes its notices with the signed letters.
        WriteIniString("PROMP", std::to_string(slot).c_str(), EncodeLettersSigned(record.data(), record.size()).c_str(),
                       path);
    }
    // Reduces the ring to its serials in reading order, which is what the ring test compares.
    std::vector<int> Serials()
    {
        std::vector<int> serials;
        for (const NoticeRecord& record : ReadPromptRing(path))
            serials.push_back(SerialOf(record));
        return serials;
    }
    // Has to stay declared before path, whose initializer already uses the directory.
    testing_support::TempDir dir;
    CString path = CString(dir.str()) + "/PrompList.dat";
};

}  // namespace

TEST_F(PromptRingTest, TheRingIsReadNewestFirstAndSkipsSlotsNeverWritten)
{
    // With LIST at 3 in a ring of 20, reading starts one slot below, at 2, goes down to 0, wraps
    // to 19 and ends at 3, the oldest. Slots 17 to 6 and slot 4 were not written and leave no gap
    // in the result.
    WriteIniString("PROMP", "LISTCOUNT", "20", path);
    WriteIniString("PROMP", "LIST", "3", path);
    for (int slot : {0, 1, 2, 19, 18, 5, 3})
        Write(slot, MakeNotice(100 + slot, "公告"));
    EXPECT_EQ(Serials(), (std::vector<int>{102, 101, 100, 119, 118, 105, 103}));

    WriteIniString("PROMP", "LISTCOUNT", "20", path);
    WriteIniString("PROMP", "LIST", "2", path);
    // After this slots 0 and 1 are left, and with LIST at 2 they read as 101 and 100.
    for (int slot : {2, 3, 5, 18, 19})
        WriteIniString("PROMP", std::to_string(slot).c_str(), "", path);
    EXPECT_EQ(Serials(), (std::vector<int>{101, 100}));
    EXPECT_TRUE(ReadPromptRing("").empty());
}

TEST_F(PromptRingTest, ALineShowsTheNoticesTimeAndTitle)
{
    EXPECT_EQ(NoticeLine(MakeNotice(1, "分红公告")), "2024年05月10日09:30:05  分红公告");
    // A notice whose stored letters are cut short keeps zeros after them.
    WriteIniString("PROMP", "LISTCOUNT", "1", path);
    // One slot and LIST at 1, so reading starts and ends at slot 0.
    WriteIniString("PROMP", "LIST", "1", path);
    // These two letters decode to a single byte of value 2. The record is still accepted, and its
    // serial, lying beyond that byte, reads as 0.
    WriteIniString("PROMP", "0", "CA", path);
    const auto notices = ReadPromptRing(path);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0][0], 2);
    EXPECT_EQ(SerialOf(notices[0]), 0);
}
