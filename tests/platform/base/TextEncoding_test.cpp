/*
 * Pins down the conversion between UTF-8 and GBK byte by byte, in both directions and for
 * malformed input. The same rules are then checked where they are applied: counting GBK bytes,
 * cutting text to a byte limit, filling fixed-size fields and guessing the encoding of file text.
 * Most tests run a table whose name column only labels a failure. GBK bytes are written as hex
 * escapes because the literals themselves are UTF-8.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/base/TextEncoding.h"

namespace {

struct Pair {
    const char* name;
    std::string utf8;
    std::string gbk;
};

// ASCII takes one byte in both encodings and a Chinese character three in UTF-8 but two in GBK,
// while the euro sign is a single GBK byte. Where a hex digit follows an escape the literal is
// split, because "\xC96" would be read as one escape.
const Pair kPairs[] = {
    {"empty", "", ""},
    {"ascii", "SH600000 abc", "SH600000 abc"},
    {"bank name", "浦发银行", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0"},
    {"mixed", "A股600000", "A\xB9\xC9" "600000"},
    {"euro is one byte", "€", "\x80"},
    {"middle dot", "·", "\xA1\xA4"},
    {"full-width comma", "，", "\xA3\xAC"},
};

TEST(TextEncoding, ConvertsBothWaysByteExact)
{
    for (const auto& p : kPairs) {
        EXPECT_EQ(Utf8ToGbk(p.utf8), p.gbk) << p.name;
        EXPECT_EQ(GbkToUtf8(p.gbk), p.utf8) << p.name;
        // The length is checked against the converted bytes, so the two functions can't drift
        // apart: the bank name is 12 bytes in UTF-8 and 8 in GBK.
        EXPECT_EQ(GbkByteLength(p.utf8), p.gbk.size()) << p.name;
    }
}

TEST(TextEncoding, BrokenGbkBecomesReplacementWithoutEatingAscii)
{
    const std::string fffd = "\xEF\xBF\xBD";
    // A lead byte takes the next byte with it only if the two form a valid pair. 0xC6 before "12"
    // becomes one replacement and the digits survive, but 'A' is a valid trail byte, so 0xC6 and
    // 'A' make one character and only the B is left.
    struct Case {
        const char* name;
        std::string gbk;
        std::string utf8;
    } cases[] = {
        {"lone lead byte at end", "A\xC6", "A" + fffd},
        {"lead byte before digits", "\xC6" "12", fffd + "12"},
        {"letters are trail bytes", "\xC6" "AB", "艫B"},
        {"lead byte before space", "\x81 x", fffd + " x"},
        {"byte 0xFF", "\xFF", fffd},
        {"good pair after bad byte", "\xFF\xC6\xD6", fffd + "浦"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.name;
}

TEST(TextEncoding, UnmappableOrMalformedUtf8BecomesQuestionMark)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::string gbk;
    } cases[] = {
        {"emoji", "a😀b", "a?b"},
        {"truncated sequence", "\xE4\xB8" "A", "??A"},
        {"lone continuation", "\x80" "A", "?A"},
        {"overlong slash", "\xC0\xAF", "??"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.name;
        EXPECT_EQ(GbkByteLength(c.utf8), c.gbk.size()) << c.name;
    }
}

TEST(TextEncoding, ValidatesUtf8Strictly)
{
    // Correct-looking lead and continuation bytes aren't enough: overlong forms, surrogates and
    // values past U+10FFFF must fail too. The GBK row fails because 0xC6 announces a two-byte
    // sequence and 0xD6 is no continuation byte.
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"chinese", "浦发银行", true},
        {"four-byte", "\xF0\x9F\x98\x80", true},
        {"overlong NUL", "\xC0\x80", false},
        {"overlong three-byte", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"truncated at end", "ab\xE4\xB8", false},
        {"gbk bytes", "\xC6\xD6\xB7\xA2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.name;
}

TEST(TextEncoding, DecodesFileTextByContent)
{
    // The mark is dropped from the result. Text without one is kept if it is valid UTF-8 and is
    // otherwise read as GBK.
    EXPECT_EQ(DecodeFileText("\xEF\xBB\xBF[设置]\r\n"), "[设置]\r\n") << "UTF-8 with byte-order mark";
    EXPECT_EQ(DecodeFileText("[设置]"), "[设置]") << "plain UTF-8";
    EXPECT_EQ(DecodeFileText("[\xC9\xE8\xD6\xC3]"), "[设置]") << "GBK";
}

TEST(TextEncoding, TruncatesOnWholeCharacters)
{
    // The limit counts GBK bytes though the text goes in and comes out as UTF-8. Four characters
    // need 8 bytes, so a limit of 7 keeps three of them (6 bytes), and the euro sign fits into 1.
    struct Case {
        std::string utf8;
        size_t max;
        std::string expected;
    } cases[] = {
        {"浦发银行", 8, "浦发银行"},
        {"浦发银行", 7, "浦发银"},
        {"浦发银行", 1, ""},
        {"a浦发", 2, "a"},
        {"a浦发", 3, "a浦"},
        {"€x", 1, "€"},
        {"abc", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TruncateUtf8ToGbkBytes(c.utf8, c.max), c.expected) << c.utf8 << " in " << c.max << " bytes";
}

TEST(TextEncoding, FillsFixedFieldsWithoutOverrun)
{
    // Both members are char arrays, so guard follows name without padding and a write past the
    // field lands in it.
    struct Record {
        char name[8];
        char guard[4];
    } rec;
    // A non-zero fill also exposes bytes the copy should have cleared.
    std::memset(&rec, 0xAA, sizeof rec);
    // The text needs all 8 bytes, but one is kept for the NUL. Of the remaining 7, three
    // characters use 6, and the last two bytes become zero.
    CopyToGbkField(rec.name, sizeof rec.name, "浦发银行");
    EXPECT_EQ(std::string(rec.name, 8), std::string("\xC6\xD6\xB7\xA2\xD2\xF8\0\0", 8)) << "cut to leave a NUL";
    EXPECT_EQ(static_cast<unsigned char>(rec.guard[0]), 0xAA);

    CopyToGbkField(rec.name, sizeof rec.name, "浦发银行", false);
    EXPECT_EQ(std::string(rec.name, 8), "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0") << "whole field used";
    EXPECT_EQ(static_cast<unsigned char>(rec.guard[0]), 0xAA);

    // Puts readable text behind the full field, so a read past its end would show up as extra
    // letters.
    std::memcpy(rec.guard, "XYZ", 4);
    EXPECT_EQ(ReadGbkField(rec.name, sizeof rec.name), "浦发银行") << "no NUL: stops at the field's end";
    CopyToGbkField(rec.name, sizeof rec.name, "AB");
    EXPECT_EQ(ReadGbkField(rec.name, sizeof rec.name), "AB");
    EXPECT_EQ(std::string(rec.name + 2, 6), std::string(6, '\0')) << "rest zero-filled";
}

TEST(TextEncoding, ConvertsOnManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    // Each thread writes only its own element, and the values are read after the joins, so no lock
    // is needed.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 500; ++i) {
                // The second input puts a good pair before a bad byte, so each round takes both
                // the normal and the replacement path.
                if (Utf8ToGbk("浦发银行") != "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0" || GbkToUtf8("\xC6\xD6\xFF") != "浦\xEF\xBF\xBD")
                    ++failures[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

} // namespace
