/*
 * Checks CString from formatting and comparison to searching, editing, tokenizing and direct
 * buffer access. Most cases are table rows that pair a callable with its expected result, and the
 * loops give each row a string of its own. Text is UTF-8: lengths and positions count bytes, yet
 * searching, trimming and reversing must not split a character. The string resource loader is set
 * outside any one string, so the test that uses it also removes it.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_set>

#include "platform/base/CString.h"

namespace {

// The callable delays formatting until the loop runs, so a failure is reported under the row's
// name.
struct FormatCase {
    const char* name;
    std::function<CString()> make;
    const char* expected;
};

// Arguments are taken by const reference, so a char array arrives with its size and not as a bare
// pointer. The row with the unterminated four-byte field needs this: the size is the only thing
// that says where its text ends.
template <class... Args>
CString Fmt(const char* format, const Args&... args)
{
    CString s;
    s.Format(format, args...);
    return s;
}

// The argument's own type decides how wide a number is, not the length letters: 5000000000
// survives both %d and %ld, and -1 as an int gives eight hex digits. Only h narrows, so 70000
// becomes 70000 - 65536 = 4464.
TEST(CStringFormat, PrintfConversionsAsTheProgramUsesThem)
{
    const LONG negativeLong = -5;
    const DWORD bigDword = 4000000000u;
    const WORD marketType = 0x1101;
    const int64_t big = 5000000000LL;
    const char unterminated[4] = {'a', 'b', 'c', 'd'};  // a full fixed field of a record
    const CString object("obj");
    const std::string stdText("std");
    // Padding and precision count a Chinese character as two columns, not as its three UTF-8
    // bytes. "中文" is four columns wide, so %-6s adds two spaces; %.5s stops after two characters
    // because a third would need six columns. A star takes its value from the arguments first, and
    // a negative width means left-aligned. A missing argument prints nothing. The unknown %k
    // consumes no argument, so 3 is left for %d, while %n prints nothing and stores nothing
    // through its argument.
    const FormatCase cases[] = {
        {"plain int", [] { return Fmt("%d", 42); }, "42"},
        {"width", [] { return Fmt("%5d|", 42); }, "   42|"},
        {"left", [] { return Fmt("%-5d|", 42); }, "42   |"},
        {"zero pad negative", [] { return Fmt("%05d", -42); }, "-0042"},
        {"plus", [] { return Fmt("%+d %+i", 5, -5); }, "+5 -5"},
        {"two digits", [] { return Fmt("%02d:%02d", 9, 5); }, "09:05"},
        {"unsigned of -1", [] { return Fmt("%u", -1); }, "4294967295"},
        {"hex of -1 is 32-bit", [] { return Fmt("%x", -1); }, "ffffffff"},
        {"hex forms", [] { return Fmt("%x %X %#x %06X", 255, 255, 255, 0xABC); }, "ff FF 0xff 000ABC"},
        {"%hx of WORD", [=] { return Fmt("%hx", marketType); }, "1101"},
        {"%hx cuts to 16 bits", [] { return Fmt("%hx", 0x11101); }, "1101"},
        {"%hd wraps to 16 bits", [] { return Fmt("%hd", 70000); }, "4464"},
        {"%ld of 32-bit LONG", [=] { return Fmt("%ld", negativeLong); }, "-5"},
        {"%lu of DWORD", [=] { return Fmt("%lu", bigDword); }, "4000000000"},
        {"%ld of 64-bit value", [=] { return Fmt("%ld", big); }, "5000000000"},
        {"%I64d and %lld", [=] { return Fmt("%I64d %lld", big, -big); }, "5000000000 -5000000000"},
        {"%d of 64-bit keeps value", [=] { return Fmt("%d", big); }, "5000000000"},
        {"bool and enum", [] { return Fmt("%d %d", true, static_cast<BYTE>(200)); }, "1 200"},
        {"string", [] { return Fmt("[%s]", "abc"); }, "[abc]"},
        {"CString object", [=] { return Fmt("%s-%s", object, stdText); }, "obj-std"},
        {"null string", [] { return Fmt("%s", static_cast<const char*>(nullptr)); }, "(null)"},
        {"string width", [] { return Fmt("%6s|%-6s|", "ab", "ab"); }, "    ab|ab    |"},
        {"string precision", [] { return Fmt("%.2s", "abcdef"); }, "ab"},
        {"empty padded", [] { return Fmt("% 3s.%02d", "", 5); }, "   .05"},
        {"GBK-width padding", [] { return Fmt("%-6s|", "中文"); }, "中文  |"},
        {"GBK-width precision", [] { return Fmt("%.5s", "中文字"); }, "中文"},
        {"fixed field not terminated", [&] { return Fmt("%s", unterminated); }, "abcd"},
        {"float default", [] { return Fmt("%f", 1.5); }, "1.500000"},
        {"float precision", [] { return Fmt("%.2f %.3f %lf", 3.14159, 2.0, 0.25); }, "3.14 2.000 0.250000"},
        {"float width", [] { return Fmt("%8.3f|%-8.2f|", 3.14159, -1.0); }, "   3.142|-1.00   |"},
        {"exp and general", [] { return Fmt("%e %g %g", 12345.678, 0.0001, 1e20); }, "1.234568e+04 0.0001 1e+20"},
        {"int to %f", [] { return Fmt("%.1f", 3); }, "3.0"},
        {"char", [] { return Fmt("%c%3c", 'A', 'b'); }, "A  b"},
        {"percent", [] { return Fmt("100%%"); }, "100%"},
        {"star width", [] { return Fmt("%*d|%-*d|", 5, 42, 4, 7); }, "   42|7   |"},
        {"negative star width", [] { return Fmt("%*d|", -4, 42); }, "42  |"},
        {"star precision", [] { return Fmt("%.*f", 2, 3.14159); }, "3.14"},
        {"missing argument", [] { return Fmt("%d-%d", 1); }, "1-"},
        {"unknown conversion kept", [] { return Fmt("%k%d", 3); }, "%k3"},
        {"trailing percent", [] { return Fmt("50%"); }, "50%"},
        {"%n writes nothing", [] { return Fmt("a%nb", 0); }, "ab"},
        {"no arguments", [] { return Fmt("plain text"); }, "plain text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.make().str(), c.expected) << c.name;
}

TEST(CStringFormat, LongOutputAndSelfReference)
{
    CString s;
    s.Format("%300d", 1);
    EXPECT_EQ(s.GetLength(), 300);
    s = "ab";
    // The string is the target and both arguments at once. The result has to be complete before
    // the old text is replaced, or the second %s would no longer find "ab".
    s.Format("%s-%s", s, s);
    EXPECT_EQ(s, "ab-ab");
    s.AppendFormat("|%03d", 7);
    EXPECT_EQ(s, "ab-ab|007");
    s.Format("%99999999d", 1);  // an absurd width is bounded, not allocated
    // Only the upper limit of 65536 bytes is fixed here, not the exact length.
    EXPECT_LE(s.GetLength(), 1 << 16);
}

// A va_list can only come from a real variadic function, so this wrapper exists to make one. Such
// a list carries no types, which is why callers must pass plain values matching the format, such
// as c_str() and not a string object. The starting text "keep:" shows that the call appends: its 5
// bytes plus 1000 give the 1005 expected below.
CString ViaFormatV(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString s("keep:");
    s.AppendFormatV(format, args);
    va_end(args);
    return s;
}

TEST(CStringFormat, FormatVTakesTheCallersArguments)
{
    const std::string longText(1000, 'x');
    EXPECT_EQ(ViaFormatV("%d/%s", 12, "z"), "keep:12/z");
    EXPECT_EQ(ViaFormatV("%s", longText.c_str()).GetLength(), 1005);  // grows past the first buffer
}

TEST(CString, ConstructionAndConversions)
{
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_EQ(CString("abcdef", 3), "abc");
    EXPECT_EQ(CString('-', 4), "----");
    // A negative repeat count gives an empty string, as a null pointer does above.
    EXPECT_TRUE(CString('-', -1).IsEmpty());
    EXPECT_EQ(CString(std::string_view("view")), "view");
    const CString s("中文");
    EXPECT_EQ(s.GetLength(), 6);  // bytes of UTF-8
    EXPECT_STREQ(static_cast<LPCSTR>(s), "中文");
    // "中" is stored as the bytes E4 B8 AD, and indexing returns single bytes.
    EXPECT_EQ(s[0u], '\xE4');
    // Reading past the end yields 0 here, unlike CArray, whose GetAt throws.
    EXPECT_EQ(s.GetAt(99), 0);
}

TEST(CString, ConcatenationAndComparison)
{
    CString s = "a";
    s += 'b';
    s += "c";
    s += CString("d");
    EXPECT_EQ(s, "abcd");
    // A literal on the left cannot call a member of CString, so these forms depend on free
    // operators.
    EXPECT_EQ("x" + s + 'y', "xabcdy");
    EXPECT_EQ('<' + s, "<abcd");
    EXPECT_TRUE("abcd" == s);
    EXPECT_TRUE(s != "abc");
    // A text sorts before any longer text that begins with it, so "abc" is less than "abcd".
    EXPECT_TRUE("abc" < s && s < "abce" && s > "ab" && s >= "abcd");
    // Compare returns exactly -1, 0 or 1, not just a value with the right sign.
    EXPECT_EQ(s.Compare("abce"), -1);
    EXPECT_EQ(s.Compare("abcd"), 0);
    // As an unsigned byte E4 is 228 and follows 'a' at 97; as a signed char it would be -28 and
    // come first.
    EXPECT_EQ(CString("\xE4").Compare("a"), 1);  // bytes compare unsigned
    EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
    EXPECT_EQ(CString("abc").CompareNoCase("ABD"), -1);
    EXPECT_EQ(CString("abcd").CompareNoCase("ABC"), 1);

    // The map needs the less-than operator, and the set needs a hash that agrees with equality:
    // the second "x" must be recognized as a duplicate.
    std::map<CString, int> ordered{{"b", 2}, {"a", 1}};
    EXPECT_EQ(ordered.begin()->first, "a");
    std::unordered_set<CString> set{"x", "x", "y"};
    EXPECT_EQ(set.size(), 2u);
}

// The expected value is a byte offset from the start of the text, also when the search begins
// later, or -1 for no match.
struct SearchCase {
    const char* name;
    const char* text;
    std::function<int(const CString&)> search;
    int expected;
};

TEST(CString, SearchTable)
{
    // Find(',', 2) skips the comma at 1 and reports 3, not the distance from the start position.
    // An empty substring matches where the search starts. In "股票代码" each character takes three
    // bytes, so "代码" begins at 6. The last row would give 1 in a plain byte search, since B8 is
    // the second byte of "中".
    const SearchCase cases[] = {
        {"char", "a,b,c", [](const CString& s) { return s.Find(','); }, 1},
        {"char from start", "a,b,c", [](const CString& s) { return s.Find(',', 2); }, 3},
        {"char start past end", "a,b", [](const CString& s) { return s.Find(',', 9); }, -1},
        {"char missing", "abc", [](const CString& s) { return s.Find('z'); }, -1},
        {"substring", "xxabcab", [](const CString& s) { return s.Find("ab"); }, 2},
        {"substring from", "xxabcab", [](const CString& s) { return s.Find("ab", 3); }, 5},
        {"empty substring at start", "abc", [](const CString& s) { return s.Find("", 1); }, 1},
        {"substring start past end", "abc", [](const CString& s) { return s.Find("c", 4); }, -1},
        {"chinese substring", "股票代码", [](const CString& s) { return s.Find("代码"); }, 6},
        {"reverse", "a\\b\\c", [](const CString& s) { return s.ReverseFind('\\'); }, 3},
        {"reverse missing", "abc", [](const CString& s) { return s.ReverseFind('/'); }, -1},
        {"one of", "abc;d,e", [](const CString& s) { return s.FindOneOf(",;"); }, 3},
        {"one of chinese", "ab，c", [](const CString& s) { return s.FindOneOf("，"); }, 2},
        {"one of none", "abc", [](const CString& s) { return s.FindOneOf(""); }, -1},
        // A non-ASCII byte given as a char is never a whole UTF-8 character.
        {"byte inside a character", "中", [](const CString& s) { return s.Find('\xB8'); }, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.search(CString(c.text)), c.expected) << c.name;
}

// The result is what the edit returns: Replace and Remove give the number of matches changed,
// Insert and Delete the new length.
struct EditCase {
    const char* name;
    const char* text;
    std::function<int(CString&)> edit;
    const char* expected;
    int result;
};

TEST(CString, EditTable)
{
    // Replace goes on after the text it has just put in; otherwise turning "a" into "aa" would
    // never end. In "aaa" the first "aa" is used up, so a single "a" is left. Replacing a
    // character with itself reports 0 even though it occurs three times. Insert positions are
    // clamped: 9 means the end and -3 the front. Delete(4, 10) removes just the two bytes that
    // exist, and a start beyond the end changes nothing but still returns the length 3.
    const EditCase cases[] = {
        {"replace string", "a--b--c", [](CString& s) { return s.Replace("--", "+"); }, "a+b+c", 2},
        {"replace grows", "aaa", [](CString& s) { return s.Replace("a", "aa"); }, "aaaaaa", 3},
        {"replace no overlap", "aaa", [](CString& s) { return s.Replace("aa", "b"); }, "ba", 1},
        {"replace with empty", "a b c", [](CString& s) { return s.Replace(" ", ""); }, "abc", 2},
        {"replace null with", "a b", [](CString& s) { return s.Replace(" ", nullptr); }, "ab", 1},
        {"replace empty old", "abc", [](CString& s) { return s.Replace("", "x"); }, "abc", 0},
        {"replace chinese", "上证指数", [](CString& s) { return s.Replace("上证", "深证"); }, "深证指数", 1},
        {"replace char", "a\\b\\c", [](CString& s) { return s.Replace('\\', '/'); }, "a/b/c", 2},
        {"replace same char", "aaa", [](CString& s) { return s.Replace('a', 'a'); }, "aaa", 0},
        {"remove", "1,234,567", [](CString& s) { return s.Remove(','); }, "1234567", 2},
        {"insert char", "ac", [](CString& s) { return s.Insert(1, 'b'); }, "abc", 3},
        {"insert past end", "ab", [](CString& s) { return s.Insert(9, "cd"); }, "abcd", 4},
        {"insert negative", "cd", [](CString& s) { return s.Insert(-3, "ab"); }, "abcd", 4},
        {"delete", "abcdef", [](CString& s) { return s.Delete(1, 2); }, "adef", 4},
        {"delete past end", "abcdef", [](CString& s) { return s.Delete(4, 10); }, "abcd", 4},
        {"delete beyond", "abc", [](CString& s) { return s.Delete(5, 1); }, "abc", 3},
        {"delete default one", "abc", [](CString& s) { return s.Delete(0); }, "bc", 2},
    };
    for (const auto& c : cases) {
        CString s(c.text);
        // The edit runs once, here; the next check reads the string it left behind.
        EXPECT_EQ(c.edit(s), c.result) << c.name;
        EXPECT_EQ(s, c.expected) << c.name;
    }
}

TEST(CString, InsertOwnText)
{
    CString s("ab");
    // Source and target are the same object, so the text must be taken before the tail moves. The
    // result is "a", then "ab", then "b".
    s.Insert(1, s);
    EXPECT_EQ(s, "aabb");
}

// The trim calls return nothing to the table; the string is checked after the edit.
struct TrimCase {
    const char* name;
    const char* text;
    std::function<void(CString&)> trim;
    const char* expected;
};

TEST(CString, TrimTable)
{
    // A set is a list of characters in any order, not a prefix or suffix, so "+-" also removes
    // "--". Trimming stops at the first character outside the set, so inner and opposite-side
    // matches stay: "00120" keeps its last zero. The full-width space is E3 80 80 and "一" is E4 B8
    // 80. Trimming by bytes would cut the final 80 and leave a broken character.
    const TrimCase cases[] = {
        {"white space", " \t\r\nab c\v\f ", [](CString& s) { s.Trim(); }, "ab c"},
        {"left only", "  ab  ", [](CString& s) { s.TrimLeft(); }, "ab  "},
        {"right only", "  ab  ", [](CString& s) { s.TrimRight(); }, "  ab"},
        {"all blank", "   ", [](CString& s) { s.Trim(); }, ""},
        {"one char", "00120", [](CString& s) { s.TrimLeft('0'); }, "120"},
        {"set", "--ab+-", [](CString& s) { s.Trim("+-"); }, "ab"},
        {"right set", "12.500", [](CString& s) { s.TrimRight("0"); }, "12.5"},
        // A full-width space as the set must not eat bytes of other characters.
        {"chinese set", "　中文　", [](CString& s) { s.Trim("　"); }, "中文"},
        {"set shares a byte", "中一", [](CString& s) { s.TrimRight("　"); }, "中一"},  // 一 ends in 0x80 as 　 does
        {"chinese untouched", "名称 ", [](CString& s) { s.Trim(); }, "名称"},
    };
    for (const auto& c : cases) {
        CString s(c.text);
        c.trim(s);
        EXPECT_EQ(s, c.expected) << c.name;
    }
}

TEST(CString, TokenizeWalksTokensAndEndsWithMinusOne)
{
    // The tokens are listed in order, and an empty list means that the very first call already
    // reports the end.
    struct Case {
        const char* name;
        const char* text;
        const char* delims;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"simple", "a,b,c", ",", {"a", "b", "c"}},
        {"runs of delimiters are skipped", ",,a,,b;c,", ",;", {"a", "b", "c"}},
        {"only delimiters", ",,,", ",", {}},
        {"empty", "", ",", {}},
        {"chinese delimiter", "甲，乙，丙", "，", {"甲", "乙", "丙"}},
        {"no delimiters gives the rest once", "a b", "", {"a b"}},
    };
    for (const auto& c : cases) {
        const CString s(c.text);
        std::vector<std::string> got;
        // Tokenize reads its start from pos and moves it forward, so the same variable must go
        // into each call. Its value -1 marks the end, which is why the loop tests pos and not the
        // token.
        int pos = 0;
        // The longest row has three tokens. The limit of 20 ends the loop if pos never reaches -1,
        // and the check after it then fails instead of hanging.
        for (int guard = 0; guard < 20; ++guard) {
            const CString token = s.Tokenize(c.delims, pos);
            if (pos == -1) {
                EXPECT_TRUE(token.IsEmpty()) << c.name;
                break;
            }
            got.push_back(token.str());
        }
        EXPECT_EQ(pos, -1) << c.name;
        EXPECT_EQ(got, c.tokens) << c.name;
    }
    // A negative start counts as already finished and is set to -1 instead of being clamped to 0.
    int negative = -3;
    EXPECT_TRUE(CString("a").Tokenize(",", negative).IsEmpty());
    EXPECT_EQ(negative, -1);
}

TEST(CString, ExtractionClampsToTheText)
{
    const CString s("abcdef");
    EXPECT_EQ(s.Mid(2), "cdef");
    EXPECT_EQ(s.Mid(2, 2), "cd");
    // The start is moved to 0 but the count stays 2, so the result is "ab" and not "a".
    EXPECT_EQ(s.Mid(-1, 2), "ab");
    EXPECT_EQ(s.Mid(4, 10), "ef");
    EXPECT_EQ(s.Mid(10), "");
    EXPECT_EQ(s.Mid(1, -1), "");
    EXPECT_EQ(s.Left(2), "ab");
    EXPECT_EQ(s.Left(10), "abcdef");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(2), "ef");
    EXPECT_EQ(s.Right(10), "abcdef");
    EXPECT_EQ(CString("600000.SH").SpanIncluding("0123456789"), "600000");
    EXPECT_EQ(CString("name=value").SpanExcluding("=;"), "name");
    // With an empty set nothing can stop the span, so the whole text is returned.
    EXPECT_EQ(CString("abc").SpanExcluding(""), "abc");
}

TEST(CString, CaseChangesOnlyAsciiAndReverseKeepsCharacters)
{
    CString s("Ab中Z");
    EXPECT_EQ(s.MakeUpper(), "AB中Z");
    EXPECT_EQ(s.MakeLower(), "ab中z");
    // Only the order of the characters changes; the three bytes of "中" stay in sequence, as
    // reversing them would not be valid UTF-8.
    EXPECT_EQ(s.MakeReverse(), "z中ba");
    // The byte E4 announces a three-byte character, but the 'z' after it is no continuation byte
    // and must not be drawn into it.
    CString stray("a\xE4z");  // a lone lead byte stays one character
    // The literal is split because a hex escape takes in every hex digit that follows, and 'a' is
    // one.
    EXPECT_EQ(stray.MakeReverse(), "z\xE4" "a");
}

TEST(CString, BufferAccess)
{
    CString s("abc");
    char* p = s.GetBuffer(10);
    EXPECT_STREQ(p, "abc");  // the text survives the growth
    std::strcpy(p, "hello");
    // Writing through the pointer does not tell the string its new length. Without an argument the
    // length is found from the terminating zero, so "hello" gives 5.
    s.ReleaseBuffer();
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(s.GetLength(), 5);

    // The text is cut to "hel" and the write makes it "heX". Releasing with length 2 then drops
    // the X. The pointer is fetched anew because the earlier one ended with ReleaseBuffer.
    p = s.GetBufferSetLength(3);
    p[2] = 'X';
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, "he");
    s.GetBuffer(0);
    s.ReleaseBuffer(100);  // a length past the buffer is clamped
    EXPECT_EQ(s, "he");
}

TEST(CString, LoadStringUsesTheInstalledLoader)
{
    CString s("before");
    // Without a loader LoadString must fail and leave the text as it was. Clearing it first keeps
    // this check independent of earlier tests.
    SetStringResourceLoader(nullptr);
    EXPECT_FALSE(s.LoadString(1));
    EXPECT_EQ(s, "before");
    // The loader returns false for any other ID without touching text, and LoadString must pass
    // that on while keeping the old string.
    SetStringResourceLoader([](UINT id, std::string& text) {
        if (id != 57)
            return false;
        text = "代码%d";
        return true;
    });
    EXPECT_FALSE(s.LoadString(58));
    EXPECT_EQ(s, "before");
    EXPECT_TRUE(s.LoadString(57));
    EXPECT_EQ(s, "代码%d");
    // An unsigned first argument is a resource ID, not a format: the loader supplies "代码%d", and
    // 600000 fills it in.
    s.Format(57u, 600000);
    EXPECT_EQ(s, "代码600000");
    // The loader would otherwise stay installed for whatever runs next in the same process.
    SetStringResourceLoader(nullptr);
}

}  // namespace
