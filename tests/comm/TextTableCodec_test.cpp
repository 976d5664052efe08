/*
 * Checks the text-table codec in both directions: templates filled with arguments and framed as a
 * request packet, and answer frames decoded into named columns. Table joins fields with the 0x01
 * separator, BuildTextTableAnswerFrame wraps the text as an answer, and Parse decodes it and
 * copies the result into standard containers for comparison. The broken answers are cut or altered
 * copies of good frames, each expecting its own code and error text.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "comm/TextTableCodec.h"

namespace {

CStringArray Args(std::initializer_list<const char*> list)
{
    CStringArray a;
    for (const char* s : list)
        a.Add(CString(s));
    return a;
}

struct Decoded {
    int result;
    CString error;
    std::map<std::string, std::vector<std::string>> columns;
};

Decoded Parse(const std::string& frame)
{
    // The map holds untyped pointers to CStringArray, so every column must be copied out before
    // FreeTextTableMap below. That call runs whatever the result was, so a failed decode is
    // cleaned up the same way.
    CMapStringToPtr map;
    Decoded d;
    d.result = ParseTextTableReply(map, reinterpret_cast<const uint8_t*>(frame.data()), static_cast<int>(frame.size()),
                                   d.error);
    POSITION pos = map.GetStartPosition();
    while (pos) {
        CString key;
        void* value;
        map.GetNextAssoc(pos, key, value);
        auto& column = d.columns[key.str()];
        for (const CString& v : *static_cast<CStringArray*>(value))
            column.push_back(v.str());
    }
    FreeTextTableMap(map);
    return d;
}

std::string Table(std::initializer_list<const char*> fields)
{
    std::string text;
    bool first = true;
    for (const char* f : fields) {
        // Separators go between fields only. To end the last field as well, a caller adds an empty
        // one: "a", "" gives "a" and one separator.
        if (!first)
            text += '\x01';
        text += f;
        first = false;
    }
    return text;
}

} // namespace

TEST(TextTableCodec, QueryTemplates)
{
    std::string text;
    auto args = Args({"abc", "7"});
    ASSERT_TRUE(FormatTextTableText(&args, "%s,%d", text));
    // The literal is split because a hex escape takes every hex digit that follows: "\x017" would
    // be the single byte 0x17, not a separator and a 7.
    EXPECT_EQ(text, std::string("abc\x01" "7"));

    auto frameArgs = Args({"user01", "35"});
    // The line breaks leave no trace in the text, and the comma before each becomes a separator.
    // Six fields come out, each with its own ending separator.
    ASSERT_TRUE(FormatTextTableText(&frameArgs, "2,1,\r\nvc_user_no,l_crc_zx,\r\n%s,%d,\r\n", text));
    EXPECT_EQ(text, std::string("2\x01" "1\x01vc_user_no\x01l_crc_zx\x01user01\x01" "35\x01"));

    auto odd = Args({"50%d", "", ""});
    ASSERT_TRUE(FormatTextTableText(&odd, "%s|%D|%c!", text));
    EXPECT_EQ(text, "50%d|0|0!") << "a % in an argument is plain text; empty D and C give 0";

    // Neither argument count fits the single %s: none leaves it without a value, two leave one
    // over. Both must fail.
    auto none = Args({});
    EXPECT_FALSE(FormatTextTableText(&none, "%s", text));
    auto many = Args({"a", "b"});
    EXPECT_FALSE(FormatTextTableText(&many, "%s", text)) << "arguments must be fewer than the pieces";
}

TEST(TextTableCodec, RequestFrameAndEnvelope)
{
    auto args = Args({"abc", "7"});
    DataBlock packet;
    int length = FormatTextTableQuery(&args, "%s,%d", &packet, 0x11223344, 20054);
    // 24 bytes of envelope, 19 of packet head and 5 of body ("abc", separator, "7") make 48.
    ASSERT_EQ(length, 24 + 19 + 5);
    const uint8_t* p = packet.data;
    uint16_t type, total;
    uint32_t owner, frameLength, bodyLength;
    int16_t function;
    // Fields are copied out with memcpy because some lie unaligned: the body length starts at byte
    // 24 + 11 = 35.
    std::memcpy(&type, p, 2);
    std::memcpy(&owner, p + 4, 4);
    std::memcpy(&total, p + 16, 2);
    std::memcpy(&frameLength, p + 20, 4);
    std::memcpy(&function, p + 24 + 4, 2);
    std::memcpy(&bodyLength, p + 24 + 11, 4);
    EXPECT_EQ(type, 0x0C0A);
    EXPECT_EQ(owner, 0x11223344u);
    EXPECT_EQ(total, 48);
    // This length leaves the envelope out, 19 + 5 = 24, while the total at offset 16 counts all 48
    // bytes.
    EXPECT_EQ(frameLength, 24u);
    EXPECT_EQ(p[24], 1);
    EXPECT_EQ(p[24 + 2], 1);
    EXPECT_EQ(function, 20054);
    EXPECT_EQ(std::memcmp(p + 24 + 6, "\x08\x08\x08\x08", 4), 0);
    EXPECT_EQ(bodyLength, 5u);
    EXPECT_EQ(std::memcmp(p + 24 + 19, "abc\x01" "7", 5), 0);
    // p points into the packet, so the release has to follow the last check through it.
    packet.Free();
}

TEST(TextTableCodec, AnswersDecodeIntoColumns)
{
    // The fields are column count, row count, the names, then the values row by row. With two
    // columns the values 1, 甲, 2, 乙 therefore go in turn to id, name, id, name.
    auto d = Parse(BuildTextTableAnswerFrame(20054, 0, Table({"2", "2", "id", "name", "1", "甲", "2", "乙"})));
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.columns["id"], (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(d.columns["name"], (std::vector<std::string>{"甲", "乙"}));

    d = Parse(BuildTextTableAnswerFrame(1, 0, Table({"2", "1", "a", "b", "x", "y"}), true));
    EXPECT_EQ(d.result, 0) << "with the 2003 wrapper";
    d = Parse(BuildTextTableAnswerFrame(1, 0, Table({"1", "0", "only"})));
    EXPECT_EQ(d.result, 0);
    // count is asked first, since operator[] would itself create the missing column and make it
    // look empty.
    EXPECT_TRUE(d.columns.count("only") && d.columns["only"].empty());

    // As the service writes them, every field ends in a separator.
    struct Case {
        // A table needs 2 + columns + columns * rows fields, here 2 + 2 + 2 = 6. With two columns
        // one extra field passes and two fail; with one column a single extra field already fills
        // a row and fails.
        std::string text;
        int result;
    } cases[] = {
        {Table({"2", "1", "a", "b", "x", "y", ""}), 0},       // six fields, each ended
        {Table({"2", "1", "a", "b", "x", "y", "z", ""}), 0},  // one surplus field is ignored
        {Table({"2", "1", "a", "b", "x", "y", "z", "w", ""}), -99},
        {Table({"1", "1", "a", "x", ""}), 0},  // one column: the ending separator adds no field
        {Table({"1", "1", "a", "x", "", ""}), -99},  // an empty field before the end is a field
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(BuildTextTableAnswerFrame(1, 0, c.text)).result, c.result) << c.text;
    // The first empty string is the second row's value; the last one only makes Table write the
    // separator that ends it.
    d = Parse(BuildTextTableAnswerFrame(1, 0, Table({"1", "2", "a", "x", "", ""})));
    EXPECT_EQ(d.columns["a"], (std::vector<std::string>{"x", ""})) << "an empty value stays a value";

    d = Parse(BuildTextTableAnswerFrame(1, 0, Table({"2", "1", "a", "a", "x", "y"})));
    EXPECT_EQ(d.columns["a"], (std::vector<std::string>{"x", "y"})) << "a repeated name takes both columns";

    d = Parse(BuildTextTableAnswerFrame(1, 5, Table({"2", "1", "error_no", "error_info", "5", "无此用户"})));
    EXPECT_EQ(d.result, 5);
    EXPECT_EQ(d.error, "无此用户");

    d = Parse(BuildTextTableAnswerFrame(-30000, 0, Table({"1", "1", "k", "v"})));
    EXPECT_EQ(d.result, 0) << "verification block skipped";
    EXPECT_EQ(d.columns["k"], std::vector<std::string>{"v"});
}

TEST(TextTableCodec, FieldsSplitAtEverySeparator)
{
    const CString sep("\x01");
    struct Case {
        const char* text;
        std::vector<std::string> fields;
    } cases[] = {
        {"a\x01" "b\x01", {"a", "b"}},
        {"a\x01" "b", {"a", "b"}},
        {"\x01\x01", {"", ""}},
        {"\x01" "a", {"", "a"}},
    };
    for (const Case& c : cases) {
        CStringArray out;
        // The assert leaves the test on a wrong count, before the loop could index c.fields past
        // its end.
        ASSERT_EQ(SplitTextToArray(c.text, out, sep), static_cast<int>(c.fields.size())) << c.text;
        for (int i = 0; i < out.GetSize(); ++i)
            EXPECT_EQ(out[i].str(), c.fields[static_cast<size_t>(i)]);
    }
    CStringArray kept;
    kept.Add("old");
    EXPECT_EQ(SplitTextToArray("", kept, sep), 0);
    EXPECT_EQ(SplitTextToArray("a", kept, ""), 0);
    EXPECT_EQ(kept.GetSize(), 1) << "nothing to split leaves the array";

    // Only the first separator cuts. Text without one goes whole into head and still returns 1,
    // and tail, which held "v=w" from the call before, must come back empty.
    CString head, tail;
    ASSERT_EQ(SplitAtSeparator("k=v=w", head, tail, "="), 1);
    EXPECT_EQ(head, "k");
    EXPECT_EQ(tail, "v=w");
    ASSERT_EQ(SplitAtSeparator("kv", head, tail, "="), 1);
    EXPECT_EQ(head, "kv");
    EXPECT_TRUE(tail.IsEmpty());
    EXPECT_EQ(SplitAtSeparator("", head, tail, "="), 0);
}

TEST(TextTableCodec, CheckWordRotatesTheLengthBy19AndTheSerialBy25)
{
    // Bytes 4..11 as they lie in an answer: big-endian length 0x23, serial 1.
    const uint8_t head[8] = {0, 0, 0, 0x23, 0, 0, 0, 1};
    uint32_t a, b;
    // The words are taken as they lie in memory, without ntohl. On a little-endian machine 00 00
    // 00 23 reads as 0x23000000, which the expected values rely on.
    std::memcpy(&a, head, 4);
    std::memcpy(&b, head + 4, 4);
    EXPECT_EQ(a, 0x23000000u);
    EXPECT_EQ(TextTableCheckValue(a, b), ((a << 19) | (a >> 13)) ^ ((b << 25) | (b >> 7)));
    // Worked through: a << 19 drops every set bit and a >> 13 is 0x11800; b << 25 is 0 and b >> 7
    // is 0x20000. Their xor is 0x31800.
    EXPECT_EQ(TextTableCheckValue(a, b), 0x00031800u);
}

TEST(TextTableCodec, BrokenAnswersGiveTheirCodes)
{
    const std::string good = BuildTextTableAnswerFrame(1, 0, Table({"1", "1", "k", "v"}));
    auto withWrapper = BuildTextTableAnswerFrame(1, 0, Table({"1", "1", "k", "v"}), true);
    std::string wrongWrapper = withWrapper;
    wrongWrapper[4] ^= 1;
    std::string badCheck = good;
    // Byte 12 is the first of the check value, which follows the length at 4 and the serial at 8.
    badCheck[12] ^= 1;
    std::string shortPacket = good;
    uint32_t tiny = htonl(18);
    std::memcpy(shortPacket.data() + 4, &tiny, 4);
    uint32_t third;
    std::memcpy(&third, shortPacket.data() + 8, 4);
    // The check value covers the length, so it is computed again for the new one. Otherwise the
    // frame would stop at the check error -4 and never reach the length test.
    uint32_t check = TextTableCheckValue(tiny, third);
    std::memcpy(shortPacket.data() + 12, &check, 4);
    std::string bodyPastEnd = good.substr(0, good.size() - 1);

    // Codes repeat: -1 stands for a wrapper without its length and for zero columns, so the error
    // text is compared too. The row count 9223372036854775807 is the largest signed 64-bit value;
    // adding even one to it would overflow.
    struct Case {
        const char* name;
        std::string frame;
        int result;
        const char* error;
    } cases[] = {
        {"wrapper without its length", "2003ab", -1, ""},
        {"wrapper length differs", wrongWrapper, -2, "Worning!!!!"},
        {"transport head cut", good.substr(0, 15), -3, "数据Tcp头长度错误"},
        {"check value wrong", badCheck, -4, "数据头校验错误"},
        {"packet length below 19", shortPacket, -5, "数据包Packet数据长度错误"},
        {"body past the frame", bodyPastEnd, -5, "数据包Packet数据长度错误"},
        {"verification too short", BuildTextTableAnswerFrame(-30000, 0, "").substr(0, 563), -10,
         "验证(-30000)长度错误"},
        {"single field", BuildTextTableAnswerFrame(1, 0, "服务忙"), -99, "服务忙"},
        {"column count zero", BuildTextTableAnswerFrame(1, 0, Table({"0", "1", "a"})), -1, "行列返回错误！"},
        {"rows do not fit", BuildTextTableAnswerFrame(1, 0, Table({"1", "3", "a", "x"})), -99, "行列返回错误！"},
        {"huge columns, negative rows", BuildTextTableAnswerFrame(1, 0, Table({"99999999", "-1", "a"})), -99,
         "行列返回错误！"},
        {"row count at the top of the range", BuildTextTableAnswerFrame(1, 0, Table({"1", "9223372036854775807", "a"})),
         -99, "行列返回错误！"},
    };
    for (const Case& c : cases) {
        auto d = Parse(c.frame);
        EXPECT_EQ(d.result, c.result) << c.name;
        EXPECT_EQ(d.error, c.error) << c.name;
        EXPECT_TRUE(d.columns.empty()) << c.name;
    }
}
