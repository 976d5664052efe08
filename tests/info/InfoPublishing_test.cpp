/*
 * Checks the byte layouts and limits used when an information item is published: which attachments
 * may be added, how the publish and void bodies are put together, and how a body is framed as a
 * packet. The builders are plain functions from values to byte vectors, so the tests read fields
 * back at fixed offsets instead of sending anything. The title history is checked the same way,
 * through the string it is stored as.
 */
#include "info/InfoPublishing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/TextEncoding.h"

namespace {

InfoAttachment Held(const char* name, uint32_t length)
{
    return MakeInfoAttachment(name, std::vector<uint8_t>(length, 'x'), 7);
}

// Copies the bytes out, since a field may lie at an offset its type is not aligned for. The offset
// is not checked, so the caller must know that the whole value lies inside the vector.
template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

}  // namespace

TEST(InfoPublishingTest, AttachmentsAreLimitedToFourAndFourMegabytesTogether)
{
    // The space limit counts the held files plus the new one: 0x100000 + 0x300000 is exactly 4 MB
    // and passes, one byte more does not. The fifth file is a single byte, so only the count can
    // refuse it.
    const struct {
        const char* what;
        std::vector<InfoAttachment> held;
        const char* name;
        uint64_t length;
        AttachmentCheck expected;
    } cases[] = {
        {"first", {}, "a.doc", 10, AttachmentCheck::Accepted},
        {"fifth", {Held("a", 1), Held("b", 1), Held("c", 1), Held("d", 1)}, "e.doc", 1, AttachmentCheck::TooMany},
        {"exactly the space", {Held("a.pdf", 0x100000)}, "b.pdf", 0x300000, AttachmentCheck::Accepted},
        {"one byte more", {Held("a.pdf", 0x100000)}, "b.pdf", 0x300001, AttachmentCheck::NoSpace},
        {"same name in other case", {Held("Report.PDF", 5)}, "report.pdf", 5, AttachmentCheck::Duplicate},
        {"a program", {}, "setup.Exe", 5, AttachmentCheck::Refused},
        {"a script", {}, "run.bat", 5, AttachmentCheck::Refused},
        {"empty file", {}, "empty.txt", 0, AttachmentCheck::Refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckNewAttachment(c.held, c.name, c.length), c.expected) << c.what;
}

TEST(InfoPublishingTest, TheRowShowsTheNameAndKilobytes)
{
    // 1536 / 1024 = 1.5, shown with three decimals.
    EXPECT_EQ(AttachmentRowText(Held("年报.pdf", 1536)), CString("年报.pdf    [1.500 KB]"));
}

TEST(InfoPublishingTest, ThePublishBodyCarriesRecordTextTableAndDataButNotTheReturnNote)
{
    InfoTitleRecord record{};
    // Copies the eight characters without a terminator; the zeroed record supplies it.
    std::memcpy(record.title, "[news] t", 8);
    std::vector<InfoAttachment> attachments{MakeInfoAttachment("a.txt", {'A', 'A', 'A'}, 1),
                                            MakeInfoAttachment("资讯退回信息.TXT", {'N'}, 2),
                                            MakeInfoAttachment("b.doc", {'B', 'B'}, 3)};
    const std::string content = "<p>x</p>";
    const std::vector<uint8_t> body = BuildInfoPublishBody(record, content, attachments);

    // Content of 8 bytes, its CR LF and two entries of 82 give 8 + 2 + 164 = 174. The sizes of the
    // sent attachments follow, 3 and 2 here, then 0 where there is none.
    const uint32_t text = At<uint32_t>(body, 260);
    EXPECT_EQ(text, content.size() + 2 + 82 * 2) << "two table entries";
    EXPECT_EQ(At<uint32_t>(body, 264), 3u);
    EXPECT_EQ(At<uint32_t>(body, 268), 2u);
    EXPECT_EQ(At<uint32_t>(body, 272), 0u);
    EXPECT_EQ(std::memcmp(body.data() + 4, &record, sizeof record), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data()) + 284, content.size() + 2), content + "\r\n");
    // The table starts at 284 + 10 = 294. An entry is an 80-byte name field with CR LF after it,
    // so the second name is at 376.
    const size_t table = 284 + content.size() + 2;
    EXPECT_STREQ(reinterpret_cast<const char*>(body.data()) + table, "a.txt");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data()) + table + 80, 2), "\r\n");
    EXPECT_STREQ(reinterpret_cast<const char*>(body.data()) + table + 82, "b.doc");
    // The data begins where the text part ends, 284 + 174 = 458, with the files back to back and
    // no separator. Five bytes and a closing zero make 464, and the N of the return note is
    // nowhere in it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data()) + 284 + text, 5), "AAABB");
    ASSERT_EQ(body.size(), 284 + text + 5 + 1);
    EXPECT_EQ(body.back(), 0);
}

TEST(InfoPublishingTest, APacketHasItsTypeLengthAndCountAndIsPaddedToEightBytes)
{
    // 13 bytes are padded to 16, and the 20-byte head makes 36. The length field still says 13,
    // which lets a receiver tell data from padding. An empty body gives no packet at all.
    const uint8_t data[13] = {1, 2, 3};
    const std::vector<uint8_t> packet = FrameInfoServicePacket(InfoPublishing::kPublishType, data, sizeof data);
    ASSERT_EQ(packet.size(), 20u + 16);
    EXPECT_EQ(At<uint16_t>(packet, 0), 0x0C06);
    EXPECT_EQ(packet[2], 0);
    EXPECT_EQ(At<uint32_t>(packet, 4), 13u);
    EXPECT_EQ(At<uint16_t>(packet, 16), 0xFFFF);
    EXPECT_EQ(packet[20], 1);
    EXPECT_EQ(packet[20 + 13], 0);
    EXPECT_TRUE(FrameInfoServicePacket(InfoPublishing::kPublishType, data, 0).empty());
}

TEST(InfoPublishingTest, AVoidBodySetsTheVoidedBitOnItsCopy)
{
    InfoTitleRecord record{};
    // The status starts with another bit set, so 0x08 turning into 0x0C shows that the void bit
    // 0x04 is added and not put in its place. The caller's record must stay at 0x08.
    InfoItem::SetInt(record, InfoItem::kStatus, 0x08);
    const std::vector<uint8_t> body = BuildInfoVoidBody(record, 5, 0);
    ASSERT_EQ(body.size(), 264u);
    EXPECT_EQ(At<int32_t>(body, 4), 5);
    EXPECT_EQ(At<int32_t>(body, 8 + InfoItem::kStatus), 0x0C);
    EXPECT_EQ(InfoItem::Int(record, InfoItem::kStatus), 0x08);
}

TEST(InfoPublishingTest, TheTitleHistoryKeepsTheTwentyNewestOnceEach)
{
    std::vector<CString> titles;
    CString value;
    // After t0 to t21 the limit of 20 leaves t2 to t21. Adding t5 again moves it to the front
    // without pushing anything out, so t21 is second.
    for (int i = 0; i < 22; ++i)
        value = AddTitleToHistory(titles, CString("t") + CString(std::to_string(i)));
    value = AddTitleToHistory(titles, "t5");
    const std::vector<CString> read = ParseTitleHistory(value);
    ASSERT_EQ(read.size(), 20u);
    EXPECT_EQ(read.front(), CString("t5"));
    EXPECT_EQ(read[1], CString("t21"));
    EXPECT_EQ(std::count(read.begin(), read.end(), CString("t5")), 1);
    EXPECT_EQ(std::count(read.begin(), read.end(), CString("t1")), 0) << "the oldest went";
}

TEST(InfoPublishingTest, ATitleWithASeparatorComesBackAsSeveral)
{
    // The history is one string with commas between the titles, so a comma inside a title cannot
    // be told from a separator when it is read back.
    std::vector<CString> titles;
    const CString value = AddTitleToHistory(titles, "早盘,午盘");
    EXPECT_EQ(ParseTitleHistory(value), (std::vector<CString>{"早盘", "午盘"}));
}
