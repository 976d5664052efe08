/*
 * Checks how the raw GBK bytes of an information item become UTF-8 text, attachments and signature
 * blocks, and how title lines, rights texts and read marks are formed. ServiceItem and Table build
 * the two halves of an attachment case: the record says how many entries there are, the data
 * carries them after the text, and SplitInfoItemText has to bring both together. The read-mark
 * test works on a real file and on the login account shared by the process, so it deletes the one
 * first and restores the other at the end.
 */
#include "info/InfoItemText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <unistd.h>

#include "info/InfoReadMarks.h"
#include "info/InfoServiceUser.h"
#include "platform/base/FileSystem.h"
#include "platform/base/TextEncoding.h"

namespace {

// An information-service page with attachment ids (or a base number and a count at 211).
InfoTitleRecord ServiceItem(std::initializer_list<int32_t> ids, int32_t base = 0)
{
    InfoTitleRecord record{};
    // The kind is set through its byte offset; the ids follow from kAttachmentIds at 4 bytes each.
    // Their number is not checked here, so a list must fit into the record.
    reinterpret_cast<uint8_t*>(&record)[InfoItem::kKind] = InfoItem::kServiceItem;
    int at = InfoItem::kAttachmentIds;
    for (int32_t id : ids) {
        InfoItem::SetInt(record, at, id);
        at += 4;
    }
    InfoItem::SetInt(record, InfoItem::kIndexNumber, base);
    return record;
}

std::string Table(std::initializer_list<const char*> names)
{
    std::string table;
    for (const char* name : names) {
        // An entry is 80 bytes padded with zeros plus a line end, 82 in all. A GBK name over 80
        // bytes would lengthen its entry and shift those after it.
        std::string entry(80, '\0');
        const std::string gbk = Utf8ToGbk(name);
        entry.replace(0, gbk.size(), gbk);
        table += entry + "\r\n";
    }
    return table;
}

// The pointer borrows the string's buffer, so the string must outlive the call and stay unchanged.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
uint32_t Size(const std::string& s) { return static_cast<uint32_t>(s.size()); }

TEST(InfoItemText, TheAttachmentTableIsTakenOffTheTextByTheRecordsCount)
{
    const std::string body = Utf8ToGbk("公告正文");
    const std::string data = body + Table({"年报.pdf", "附表.xls"});
    // Two of the three ids are not 0, so two entries, 164 bytes, come off the end of the data.
    const InfoTitleRecord record = ServiceItem({1700000001, 0, 1700000002});
    CString text;
    std::vector<InfoAttachment> attachments;
    ASSERT_EQ(SplitInfoItemText(&record, Bytes(data), Size(data), text, &attachments, nullptr, nullptr), 1);
    EXPECT_EQ(text, "公告正文\r\n");
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments[0].Name(), "年报.pdf");
    EXPECT_EQ(attachments[1].Name(), "附表.xls");
    EXPECT_EQ(attachments[0].number, 0x81);
    EXPECT_EQ(attachments[1].number, 0x82);
    EXPECT_EQ(attachments[0].timeId, 1700000001u);
    // The second entry takes the record's second slot, empty or not.
    EXPECT_EQ(attachments[1].timeId, 0u);
}

TEST(InfoItemText, AServerCountThatTheDataCannotHoldLeavesTheWholeText)
{
    const std::string data = Utf8ToGbk("正文") + Table({"a.txt"});
    // The data is 4 bytes of text and one entry of 82, so 86 bytes hold one entry. The last row
    // asks for 86 / 82 + 1 = 2 entries, or 164 bytes. A billion times 82 exceeds 32 bits, so a
    // wrapped product must not pass as a size that fits.
    struct Row {
        const char* what;
        int32_t countAt211;
        size_t attachments;
    } rows[] = {
        {"one entry", 1, 1},
        {"more entries than bytes", 1000000000, 0},
        {"a negative count", -5, 0},
        {"every byte a table", static_cast<int32_t>(data.size() / 82 + 1), 0},
    };
    for (const Row& row : rows) {
        InfoTitleRecord record = ServiceItem({}, 4711);
        InfoItem::SetInt(record, InfoItem::kAttachmentIds, row.countAt211);
        CString text;
        std::vector<InfoAttachment> attachments;
        ASSERT_EQ(SplitInfoItemText(&record, Bytes(data), Size(data), text, &attachments, nullptr, nullptr), 1)
            << row.what;
        EXPECT_EQ(attachments.size(), row.attachments) << row.what;
        // Six bytes are the two characters in UTF-8, against four in the GBK data.
        EXPECT_EQ(text.Left(6), "正文") << row.what;
    }
    CString text;
    EXPECT_EQ(SplitInfoItemText(nullptr, nullptr, 0, text, nullptr, nullptr, nullptr), 0);
}

TEST(InfoItemText, SignatureBlocksAtTheEndGoToTheirBlocks)
{
    InfoRequestHeader signer;
    signer.Set(1, "作者", "张三");
    InfoRequestHeader second;
    second.Set(2, "编辑", "李四");
    // The block next to the closing line end is expected in the first output and the one before it
    // in the second; neither the blocks nor that line end stay in the text.
    const std::string data = Utf8ToGbk("正文") + std::string(reinterpret_cast<const char*>(second.bytes), 70) +
                             std::string(reinterpret_cast<const char*>(signer.bytes), 70) + "\r\n";
    InfoRequestHeader a{};
    InfoRequestHeader b{};
    CString text;
    ASSERT_EQ(SplitInfoItemText(nullptr, Bytes(data), Size(data), text, nullptr, &a, &b), 1);
    EXPECT_EQ(text, "正文");
    EXPECT_EQ(std::memcmp(a.bytes, signer.bytes, 70), 0);
    EXPECT_EQ(std::memcmp(b.bytes, second.bytes, 70), 0);
}

TEST(InfoItemText, TitleLinesAndStarTexts)
{
    InfoTitleRecord record{};
    record.SetTitle("业绩预告");
    record.date = 20240510;
    // Read as digits of hours, minutes and seconds: 93005 is 09:30:05. With both fields 0 the date
    // is left out and the time shows as 00:00:01.
    record.secondKey = 93005;
    EXPECT_EQ(FormatInfoTitleLine(record), "2024年05月10日09:30:05  业绩预告");
    record.date = 0;
    record.secondKey = 0;
    EXPECT_EQ(FormatInfoTitleLine(record), "00:00:01  业绩预告");

    const std::map<uint32_t, CString> table = {{0x00800000, "one"}, {0x02000000, "three"}, {0x08000000, "five"}};
    // 0x02800000 joins 0x02000000 and 0x00800000, and the higher bit picks "three".
    EXPECT_EQ(GetRightsLevelText(0x02800000, table), "three") << "the highest bit set";
    EXPECT_EQ(GetRightsLevelText(0, table, 0x08000000), "five") << "0 stands for the user's word";
    EXPECT_EQ(GetRightsLevelText(0x00000001, table), "");
    EXPECT_EQ(GetRightsLevelText(0x04000000, table), "") << "a bit the table lacks";
}

TEST(InfoReadMarks, AKeyIsWrittenOnceAndReadBack)
{
    // The process id keeps test runs at the same time on separate files; the delete below clears a
    // file left under a reused id.
    const CString user = "reader" + CString(std::to_string(::getpid()).c_str());
    const CString path = InfoReadMarkPath(20096, user);
    ASSERT_FALSE(path.IsEmpty());
    DeleteFileA(path);
    EXPECT_EQ(MarkItemRead("2024年05月10日09:30:05  业绩预告", 20096, user), 1);
    EXPECT_EQ(MarkItemRead("2024年05月10日09:30:05  业绩预告", 20096, user), 1);
    EXPECT_EQ(MarkItemRead("2024年05月09日15:00:00  停牌公告", 20096, user), 1);
    EXPECT_EQ(MarkItemRead("", 20096, user), 0);
    InfoReadMarks marks;
    EXPECT_EQ(LoadReadMarks(marks, 20096, user), 2);
    EXPECT_EQ(marks.count("2024年05月10日09:30:05  业绩预告"), 1u);

    // No user given: the information-service login's account.
    const CString account = GetInfoServiceUser().account;
    // The account is state of the whole process, so it was copied first and is put back on the
    // last line.
    GetInfoServiceUser().account = user;
    EXPECT_EQ(LoadReadMarks(marks, 20096, ""), 2);
    EXPECT_EQ(InfoReadMarkPath(20096, ""), path);

    // No category, no user, or a user that would name another folder: no file.
    GetInfoServiceUser().account = "";
    // With the account cleared, an empty user has nothing to fall back on. Writing reports -1 for
    // these cases, while loading returns 0 marks.
    EXPECT_EQ(MarkItemRead("x", 0, user), -1);
    EXPECT_EQ(MarkItemRead("x", 5, ""), -1);
    EXPECT_EQ(MarkItemRead("x", 5, "..\\..\\etc"), -1);
    EXPECT_EQ(LoadReadMarks(marks, 0, user), 0);
    GetInfoServiceUser().account = account;
}

}  // namespace
