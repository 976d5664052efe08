/*
 * Checks two families of character functions that work on different encodings. The _mbs functions
 * see GBK text, where a Chinese character takes two bytes, while the Utf8 helpers and CharNextA
 * and CharPrevA see UTF-8, where those used here take three. Literals are written in UTF-8 and
 * converted by the Gbk helper where GBK is needed. Both halves also feed in broken bytes, which
 * must count one each and not pull in a neighbour.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/Mbcs.h"
#include "platform/base/TextEncoding.h"
#include "platform/base/Utf8Chars.h"

namespace {

using UC = unsigned char;

// GBK bytes of a UTF-8 literal.
struct Gbk {
    explicit Gbk(const char* utf8) : bytes(Utf8ToGbk(utf8)) {}
    // The pointer leads into the bytes member, so it is good only while this Gbk object lives.
    const UC* p() const { return reinterpret_cast<const UC*>(bytes.c_str()); }
    std::string bytes;
};

TEST(Mbcs, GbkCharactersAreCountedSteppedAndFoundWhole)
{
    // The characters begin at byte offsets 0, 1, 3, 5, 6 and 8, and the pointer checks below rest
    // on these.
    const Gbk text("A浦发B银行");  // 1 + 2 + 2 + 1 + 2 + 2 bytes
    ASSERT_EQ(text.bytes.size(), 10u);
    EXPECT_TRUE(IsDBCSLeadByte(text.bytes[1]));
    EXPECT_FALSE(IsDBCSLeadByte('A'));
    EXPECT_FALSE(IsDBCSLeadByteEx(CP_UTF8, text.bytes[1]));
    EXPECT_EQ(_mbslen(text.p()), 6u);
    EXPECT_EQ(_mbclen(text.p()), 1u);
    EXPECT_EQ(_mbclen(text.p() + 1), 2u);
    EXPECT_EQ(_mbsinc(text.p() + 1), text.p() + 3);
    // Four characters forward are 1 + 2 + 2 + 1 = 6 bytes.
    EXPECT_EQ(_mbsninc(text.p(), 4), text.p() + 6);
    EXPECT_EQ(_mbsdec(text.p(), text.p() + 5), text.p() + 3) << "back over a whole character";
    EXPECT_EQ(_mbsdec(text.p(), text.p()), nullptr);
    // The first three characters take 1 + 2 + 2 = 5 bytes. The next check goes the other way: four
    // bytes hold two whole characters and a lone lead byte.
    EXPECT_EQ(_mbsnbcnt(text.p(), 3), 5u);
    EXPECT_EQ(_mbsnccnt(text.p(), 4), 2u) << "a lead byte whose trail lies beyond the count is not counted";
    EXPECT_EQ(_mbsbtype(text.p(), 1), _MBC_LEAD);
    EXPECT_EQ(_mbsbtype(text.p(), 2), _MBC_TRAIL);
    EXPECT_EQ(_mbsbtype(text.p(), 5), _MBC_SINGLE);
    // Offset 40 lies beyond the end of the 10-byte text.
    EXPECT_EQ(_mbsbtype(text.p(), 40), _MBC_ILLEGAL);
    EXPECT_EQ(_mbsnextc(text.p() + 1), static_cast<unsigned>(text.p()[1] << 8 | text.p()[2]));
    EXPECT_EQ(_mbschr(text.p(), 'B'), text.p() + 5);
    EXPECT_EQ(_mbsrchr(text.p(), _mbsnextc(text.p() + 6)), text.p() + 6);
    const Gbk hang("行");
    EXPECT_EQ(_mbsstr(text.p(), hang.p()), text.p() + 8);

    // A trail byte that looks like an ASCII character never matches it.
    const Gbk withLetterTrail("丂");  // 81 40: the trail is '@'
    ASSERT_EQ(static_cast<UC>(withLetterTrail.bytes[1]), '@');
    EXPECT_EQ(_mbschr(withLetterTrail.p(), '@'), nullptr);
    EXPECT_EQ(_mbsstr(withLetterTrail.p(), reinterpret_cast<const UC*>("@")), nullptr);
}

TEST(Mbcs, CopiesNeverCutACharacterAndCompareWholeCharacters)
{
    const Gbk text("浦发银行");
    UC field[7];
    // The filler makes it visible that the last byte of the field is really written.
    std::memset(field, 'x', sizeof field);
    // Seven bytes hold three characters and half of the fourth; that half becomes 0.
    _mbsnbcpy(field, text.p(), sizeof field);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 6), text.bytes.substr(0, 6));
    EXPECT_EQ(field[6], 0) << "the half character is left out";

    UC copy[16] = {};
    // The count here is in characters, so 2 copies four bytes. The zeroed buffer supplies the end
    // of the string.
    _mbsncpy(copy, text.p(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copy)), text.bytes.substr(0, 4));

    const Gbk a("abc银行"), b("ABC银行"), c("ABC银");
    EXPECT_NE(_mbscmp(a.p(), b.p()), 0);
    EXPECT_EQ(_mbsicmp(a.p(), b.p()), 0);
    EXPECT_GT(_mbsicmp(a.p(), c.p()), 0);
    // The first four characters are equal when case is ignored; only the fifth, which c lacks,
    // makes a the greater above.
    EXPECT_EQ(_mbsnicmp(a.p(), c.p(), 4), 0);
    EXPECT_EQ(_mbsnbcmp(a.p(), b.p(), 0), 0);

    UC mixed[32];
    std::strcpy(reinterpret_cast<char*>(mixed), Gbk("ab中C").bytes.c_str());
    _mbsupr(mixed);
    EXPECT_EQ(GbkToUtf8(reinterpret_cast<char*>(mixed)), "AB中C");
    _mbsrev(mixed);
    EXPECT_EQ(GbkToUtf8(reinterpret_cast<char*>(mixed)), "C中BA") << "each character keeps its two bytes";

    // A lead byte at the end stands alone and nothing reads past the NUL.
    const UC broken[] = {'a', 0xB0, 0};
    EXPECT_EQ(_mbslen(broken), 2u);
    EXPECT_EQ(_mbsinc(broken + 1), broken + 2);
    EXPECT_EQ(_mbsinc(broken + 2), broken + 2);
}

TEST(Utf8Chars, CharactersOfUtf8TextAreCountedCutAndStepped)
{
    // The lengths are 1 + 3 + 3 + 1 + 3 + 3 = 14 bytes, with characters starting at offsets 0, 1,
    // 4, 7, 8 and 11.
    const CString text("A浦发B银行");
    EXPECT_EQ(text.GetLength(), 14) << "CString counts bytes";
    EXPECT_EQ(Utf8CharCount(text.str()), 6);
    EXPECT_EQ(Utf8Left(text, 3), "A浦发");
    EXPECT_EQ(Utf8Mid(text, 3, 2), "B银");
    EXPECT_EQ(Utf8Mid(text, 4), "银行");
    EXPECT_EQ(Utf8Right(text, 2), "银行");
    EXPECT_EQ(Utf8Right(text, 60), text);
    EXPECT_EQ(Utf8OffsetOfChar(text.str(), 2), 4u);
    EXPECT_EQ(Utf8CharIndexAt(text.str(), 5), 2) << "a byte inside the third character";
    EXPECT_EQ(Utf8CharAt(text.str(), 1), U'浦');
    EXPECT_EQ(Utf8NextChar(text.str(), 1), 4u);
    EXPECT_EQ(Utf8PrevChar(text.str(), 7), 4u);
    EXPECT_EQ(CharNextA(text.GetString() + 1), text.GetString() + 4);
    EXPECT_EQ(CharPrevA(text.GetString(), text.GetString() + 4), text.GetString() + 1);

    // Broken bytes count one each.
    const std::string broken = "a\xE6\xB5" "b\xFF";
    EXPECT_EQ(Utf8CharCount(broken), 5);
    EXPECT_EQ(Utf8CharAt(broken, 1), 0xFFFDu);
}

}  // namespace
