// The 7-bit text form of HTML: UTF-16 units above 126 as "&#xHHHH;", both
// ways, with the budgets that bound each side.

#include "web/HtmlCtrl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both counts work in two directions: in go the text's length and the buffer's size, out come the
// units read and the bytes written without the terminator. The 0x7F filling makes sure that a zero
// found at the end was written by the call.
std::string Encode(const std::u16string& text, size_t capacity, size_t* read = nullptr)
{
    std::string out(capacity, '\x7F');
    size_t units = text.size();
    size_t bytes = capacity;
    EncodeCharRefs(text.c_str(), &units, out.data(), &bytes);
    EXPECT_EQ(out[bytes], '\0') << "terminated";
    if (read)
        *read = units;
    return out.substr(0, bytes);
}

std::u16string Decode(const std::string& text, size_t capacity, size_t* consumed = nullptr)
{
    std::u16string out(capacity, u'\x7F');
    size_t bytes = text.size();
    size_t units = capacity;
    DecodeCharRefs(text.c_str(), &bytes, out.data(), &units);
    EXPECT_LT(units, capacity) << "room for the terminator";
    EXPECT_EQ(out[units], u'\0');
    if (consumed)
        *consumed = bytes;
    return out.substr(0, units);
}

TEST(CharRefsTest, EncodesUnitsAboveTildeAsReferences)
{
    // The literal is split after \x7F because the following "a" would otherwise be read as another
    // hex digit. Tilde, 126, is the last unit that stays plain; 127 is already a reference.
    EXPECT_EQ(Encode(u"中~\x7F" u"a", 64), "&#x4E2D;~&#x007F;a");
    size_t read = 0;
    EXPECT_EQ(Encode(u"abcdefghijklmnop", 16, &read), "abcdefgh") << "the budget starts at 8";
    EXPECT_EQ(read, 8u);
    // Seven plain bytes and an eight-byte reference make 15, and the terminator fills the 16th.
    // The "x" is left unread, so 8 units are reported.
    EXPECT_EQ(Encode(u"abcdefg中x", 16, &read), "abcdefg&#x4E2D;") << "a reference still fits its terminator";
    EXPECT_EQ(read, 8u);
    EXPECT_EQ(Encode(u"ab\0cd", 64), "ab") << "a zero unit ends the text";
}

TEST(CharRefsTest, DecodesReferencesThatAByteFollows)
{
    // The closing dot is what lets the second group decode.
    EXPECT_EQ(Decode("&#x4E2D;&#x4e2d;.", 64), u"中中.");
    // A group that forms the last 8 bytes stays as 8 separate units.
    EXPECT_EQ(Decode("a&#x4E2D;", 64), u"a&#x4E2D;");
    EXPECT_EQ(Decode("&#x4E2D;", 64), u"&#x4E2D;") << "no longer than 8 bytes: copied as it is";
    // Both Z's count as 0, which leaves 0x0041, the letter A.
    EXPECT_EQ(Decode("&#xZZ41;..", 64), u"A..") << "a character that is no digit counts as 0";
    // Bytes above 127 widen as signed bytes.
    EXPECT_EQ(Decode("\xE4" "abcdefgh", 64)[0], static_cast<char16_t>(0xFFE4));
}

TEST(CharRefsTest, DecodingStopsAtTheOutputsCapacity)
{
    size_t consumed = 0;
    // Five units hold four characters and the terminator, and the consumed count covers just those
    // four.
    EXPECT_EQ(Decode("abcdefghijklmnop", 5, &consumed), u"abcd");
    EXPECT_EQ(consumed, 4u);
}

TEST(CharRefsTest, ARoundTripKeepsTheText)
{
    // The plain tail matters: a reference in the last eight bytes would not be decoded, and the
    // round trip would fail.
    const std::u16string text = u"<p>浦发银行 600000 涨幅% ~</p> and a tail";
    const std::string ascii = Encode(text, 512);
    for (const char c : ascii)
        EXPECT_LT(static_cast<unsigned char>(c), 127u);
    EXPECT_EQ(Decode(ascii, 512), text);
}

}  // namespace
