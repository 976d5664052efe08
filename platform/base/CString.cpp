/*
 * Implements an editable byte string that is treated as UTF-8: searching for characters, trimming
 * and reversing step over whole characters, while indices and lengths count bytes. Null text is
 * read as empty throughout. Two formatters exist: Format and AppendFormat run typed arguments
 * through Renderer, which pads by display columns, while FormatV and AppendFormatV go to the C
 * library. Strings loaded by id come from an installed loader or, without one, from the module
 * tables.
 */
#include "platform/base/CString.h"

#include "platform/base/StringTable.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <ostream>

namespace {

// Shared by all strings in the process and atomic, so it can be replaced while another thread is
// loading a string. Null selects the module string tables.
std::atomic<StringResourceLoader> g_stringLoader{nullptr};

std::string_view View(const char* text) { return text ? std::string_view(text) : std::string_view(); }

bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Changes ASCII letters only and ignores the locale. The bytes of multi-byte UTF-8 characters are
// all 0x80 or above and pass through unchanged.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

int Sign(int v) { return (v > 0) - (v < 0); }

// Length of the UTF-8 character at pos: its whole sequence when well formed,
// else 1, so a stray byte is a character of its own and nothing is over-read.
size_t CharLength(std::string_view s, size_t pos)
{
    // The lead byte alone tells the expected length: C3 promises 2 bytes and E2 promises 3. C0, C1
    // and F5 upwards never begin valid UTF-8, so they count as single bytes. The caller must pass
    // a pos inside the text.
    const auto lead = static_cast<unsigned char>(s[pos]);
    size_t len = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        len = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        len = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        len = 4;
    if (len == 1 || pos + len > s.size())
        return 1;
    // Each following byte must have the form 10xxxxxx. If one does not, the lead byte stands alone
    // and the scan resumes at the very next byte.
    for (size_t i = 1; i < len; ++i)
        if ((static_cast<unsigned char>(s[pos + i]) & 0xC0) != 0x80)
            return 1;
    return len;
}

// Start of the character that ends just before 'end': the longest well-formed
// sequence ending there, else the single byte.
size_t PreviousCharStart(std::string_view s, size_t end)
{
    // In "a€" (61 E2 82 AC) with end 4, length 4 fails because 'a' is one byte long, and length 3
    // matches at 1. The caller must pass an end above 0.
    for (size_t len = 4; len >= 2; --len)
        if (end >= len && CharLength(s, end - len) == len)
            return end - len;
    return end - 1;
}

// Whether the character is one of the characters of the set (compared whole).
bool SetContains(std::string_view set, std::string_view ch)
{
    // Whole characters are compared, so "é" (C3 A9) in the set does not match "è" (C3 A8) although
    // they share a byte. An empty set matches nothing.
    for (size_t i = 0; i < set.size();) {
        const size_t n = CharLength(set, i);
        if (set.substr(i, n) == ch)
            return true;
        i += n;
    }
    return false;
}

// Byte index of the first (or last) character for which pred holds, or npos.
template <class Pred>
size_t FindChar(std::string_view s, size_t from, Pred pred)
{
    // Scans forward and hands pred one whole character at a time. If from lies inside a character,
    // the bytes left of it are each taken as a character of their own.
    for (size_t i = from; i < s.size();) {
        const size_t n = CharLength(s, i);
        if (pred(s.substr(i, n)))
            return i;
        i += n;
    }
    return std::string_view::npos;
}

// Number of bytes at the front made up of characters that pass the test; the full size when all of
// them do.
size_t LeadingSpan(std::string_view s, const auto& trimmed)
{
    size_t i = 0;
    while (i < s.size()) {
        const size_t n = CharLength(s, i);
        if (!trimmed(s.substr(i, n)))
            break;
        i += n;
    }
    return i;
}

// The counterpart for the end: the byte length that remains once matching characters are dropped
// from the back. "ab  " with the space test gives 2.
size_t TrailingStart(std::string_view s, const auto& trimmed)
{
    size_t end = s.size();
    while (end > 0) {
        const size_t start = PreviousCharStart(s, end);
        if (!trimmed(s.substr(start, end - start)))
            break;
        end = start;
    }
    return end;
}

auto SpaceTest()
{
    return [](std::string_view ch) { return ch.size() == 1 && IsAsciiSpace(static_cast<unsigned char>(ch[0])); };
}
// Matches only characters of a single byte, so a target of 0x80 or above cannot hit a byte in the
// middle of a longer character.
auto CharTest(char target)
{
    return [target](std::string_view ch) { return ch.size() == 1 && ch[0] == target; };
}
// The test keeps a view of the caller's text, not a copy, so targets must stay alive for as long
// as the test is used.
auto SetTest(const char* targets)
{
    return [set = View(targets)](std::string_view ch) { return SetContains(set, ch); };
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and assignment

CString::CString(const char* text) : m_str(View(text)) {}

// Takes exactly length bytes, so the text needs no terminator and may contain zeros. Null text or
// a length of 0 or less gives an empty string.
CString::CString(const char* text, int length)
{
    if (text && length > 0)
        m_str.assign(text, static_cast<size_t>(length));
}

CString::CString(char ch, int repeat)
{
    if (repeat > 0)
        m_str.assign(static_cast<size_t>(repeat), ch);
}

CString& CString::operator=(const char* text)
{
    m_str = View(text);  // safe also when text points into this string
    return *this;
}

CString& CString::operator=(char ch)
{
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator=(const std::string& text)
{
    m_str = text;
    return *this;
}

CString& CString::operator=(std::string&& text) noexcept
{
    m_str = std::move(text);
    return *this;
}

CString& CString::operator=(std::string_view text)
{
    m_str = text;
    return *this;
}

// ---------------------------------------------------------------------------
// Access

char CString::GetAt(int index) const
{
    // Indices count bytes, so this can return one byte of a longer character. Outside the string
    // it gives 0, and SetAt does nothing there.
    if (index < 0 || index >= GetLength())
        return 0;
    return m_str[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch)
{
    if (index >= 0 && index < GetLength())
        m_str[static_cast<size_t>(index)] = ch;
}

// ---------------------------------------------------------------------------
// Concatenation

CString& CString::operator+=(const CString& text)
{
    m_str += text.m_str;
    return *this;
}

CString& CString::operator+=(const char* text)
{
    m_str += View(text);
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_str += ch;
    return *this;
}

CString& CString::operator+=(std::string_view text)
{
    m_str += text;
    return *this;
}

void CString::Append(const char* text) { m_str += View(text); }

void CString::Append(const char* text, int length)
{
    if (text && length > 0)
        m_str.append(text, static_cast<size_t>(length));
}

void CString::Append(const CString& text) { m_str += text.m_str; }

void CString::AppendChar(char ch) { m_str += ch; }

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, const char* b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const char* a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(char a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

// ---------------------------------------------------------------------------
// Comparison

int CString::Compare(const char* text) const { return Sign(std::string_view(m_str).compare(View(text))); }

int CString::CompareNoCase(const char* text) const
{
    const std::string_view other = View(text);
    const size_t n = std::min(m_str.size(), other.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so non-ASCII text sorts after ASCII whether or not char is
        // signed.
        const auto a = static_cast<unsigned char>(AsciiLower(m_str[i]));
        const auto b = static_cast<unsigned char>(AsciiLower(other[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    // Reached when the shared part is equal, so the longer string is the greater. "ab" against
    // "ABC" gives 0 - 1 = -1.
    return Sign(static_cast<int>(m_str.size() > n) - static_cast<int>(other.size() > n));
}

// Uses the order of the current C locale, unlike Compare, which goes by byte values. strcoll stops
// at the first zero byte.
int CString::Collate(const char* text) const { return Sign(std::strcoll(m_str.c_str(), text ? text : "")); }

int CString::CollateNoCase(const char* text) const
{
    // MakeLower edits in place, so both sides are copied first.
    CString a(*this);
    CString b(text);
    return a.MakeLower().Collate(b.MakeLower());
}

bool operator==(const CString& a, const char* b) noexcept { return std::string_view(a.m_str) == View(b); }

std::strong_ordering operator<=>(const CString& a, const CString& b) noexcept { return a.m_str <=> b.m_str; }

std::strong_ordering operator<=>(const CString& a, const char* b) noexcept
{
    return std::string_view(a.m_str) <=> View(b);
}

// ---------------------------------------------------------------------------
// Extraction

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    const int len = GetLength();
    // Out-of-range requests are clipped, not rejected. For "hello", Mid(3, 10) keeps first at 3,
    // reduces count to 5 - 3 = 2 and returns "lo". Left and Right rely on this too.
    first = std::clamp(first, 0, len);
    count = std::clamp(count, 0, len - first);
    return CString(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

CString CString::SpanIncluding(const char* charSet) const
{
    return Left(static_cast<int>(LeadingSpan(m_str, SetTest(charSet))));
}

CString CString::SpanExcluding(const char* charSet) const
{
    const auto test = SetTest(charSet);
    return Left(static_cast<int>(LeadingSpan(m_str, [&](std::string_view ch) { return !test(ch); })));
}

// Returns the next token and moves start past it, so the caller passes the same variable again and
// stops when it becomes -1. Runs of delimiters are skipped, so "a,,b" gives "a" and "b" with no
// empty token between.
CString CString::Tokenize(const char* delims, int& start) const
{
    const int len = GetLength();
    if (start < 0 || start >= len) {
        start = -1;
        return CString();
    }
    const std::string_view rest = std::string_view(m_str).substr(static_cast<size_t>(start));
    const auto isDelim = SetTest(delims);
    const size_t from = LeadingSpan(rest, isDelim);
    // Only delimiters were left, so there is no further token.
    if (from >= rest.size()) {
        start = -1;
        return CString();
    }
    const size_t to = from + LeadingSpan(rest.substr(from), [&](std::string_view ch) { return !isDelim(ch); });
    const CString token(rest.substr(from, to - from));
    // Step over the one delimiter character that ended the token.
    const size_t next = to < rest.size() ? to + CharLength(rest, to) : to + 1;
    // For "a,b" the first call moves start from 0 to 2. The second returns "b" and leaves start at
    // 4, beyond the length of 3; only the third call sets it to -1. The last token therefore still
    // arrives with a start that is not negative.
    start += static_cast<int>(next);
    return token;
}

// ---------------------------------------------------------------------------
// Search

int CString::Find(char ch, int start) const
{
    if (start >= GetLength())
        return -1;
    const size_t pos = FindChar(m_str, static_cast<size_t>(std::max(start, 0)), CharTest(ch));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const char* sub, int start) const
{
    // A start equal to the length is allowed here, unlike in the search for one character, because
    // empty text is found at the very end. A negative start counts as 0.
    if (start > GetLength())
        return -1;
    const size_t pos = m_str.find(View(sub), static_cast<size_t>(std::max(start, 0)));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const
{
    const auto test = CharTest(ch);
    // Walks back one whole character at a time, so the result is the byte index of the last match.
    for (size_t end = m_str.size(); end > 0;) {
        const size_t start = PreviousCharStart(m_str, end);
        if (test(std::string_view(m_str).substr(start, end - start)))
            return static_cast<int>(start);
        end = start;
    }
    return -1;
}

int CString::FindOneOf(const char* charSet) const
{
    const size_t pos = FindChar(m_str, 0, SetTest(charSet));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

// ---------------------------------------------------------------------------
// Editing

int CString::Replace(char oldCh, char newCh)
{
    if (oldCh == newCh)
        return 0;
    int count = 0;
    const auto test = CharTest(oldCh);
    for (size_t i = 0; i < m_str.size();) {
        // Measured before the byte is overwritten, so the step forward fits the original text.
        // Both characters take one byte, so the length stays the same.
        const size_t n = CharLength(m_str, i);
        if (test(std::string_view(m_str).substr(i, n))) {
            m_str[i] = newCh;
            ++count;
        }
        i += n;
    }
    return count;
}

int CString::Replace(const char* oldText, const char* newText)
{
    const std::string_view from = View(oldText);
    // Empty text would match at every position without moving forward, so the loop below would
    // never end.
    if (from.empty())
        return 0;
    const std::string_view to = View(newText);
    std::string out;
    int count = 0;
    size_t pos = 0;
    // Finds matches from left to right without overlap and never searches inserted text, so
    // replacing "a" with "aa" ends. "aaa" with "aa" replaced by "b" gives "ba" and a count of 1.
    // The string itself changes only after the loop, so both arguments may point into it.
    for (size_t hit; (hit = m_str.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(m_str, pos, hit - pos);
        out += to;
        ++count;
    }
    if (count > 0) {
        out.append(m_str, pos);
        m_str = std::move(out);
    }
    return count;
}

int CString::Remove(char ch)
{
    const auto test = CharTest(ch);
    std::string out;
    out.reserve(m_str.size());
    for (size_t i = 0; i < m_str.size();) {
        const size_t n = CharLength(m_str, i);
        const std::string_view c = std::string_view(m_str).substr(i, n);
        if (!test(c))
            out += c;
        i += n;
    }
    // Only single-byte characters can match, so the number of bytes lost equals the number of
    // characters removed.
    const int removed = GetLength() - static_cast<int>(out.size());
    m_str = std::move(out);
    return removed;
}

int CString::Insert(int index, char ch)
{
    // An index below 0 inserts at the front and one past the end appends. The return value is the
    // new length.
    m_str.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* text)
{
    const std::string copy(View(text));  // text may point into this string
    m_str.insert(static_cast<size_t>(std::clamp(index, 0, GetLength())), copy);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    const int len = GetLength();
    index = std::max(index, 0);
    // The count is limited to what follows index, which also avoids adding two large ints. "hello"
    // with index 3 and count 10 loses 2 bytes and returns 3.
    if (index < len && count > 0)
        m_str.erase(static_cast<size_t>(index), static_cast<size_t>(std::min(count, len - index)));
    return GetLength();
}

// ---------------------------------------------------------------------------
// Trimming

namespace {

template <class Test>
void TrimLeftWith(std::string& s, const Test& test)
{
    // The span is measured in full before anything is erased, so the set of characters may lie
    // inside this string.
    s.erase(0, LeadingSpan(s, test));
}

template <class Test>
void TrimRightWith(std::string& s, const Test& test)
{
    s.resize(TrailingStart(s, test));
}

}  // namespace

// With the right end trimmed first, the erase at the front has fewer bytes to move.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char target) { return TrimRight(target).TrimLeft(target); }
CString& CString::Trim(const char* targets) { return TrimRight(targets).TrimLeft(targets); }

CString& CString::TrimLeft()
{
    TrimLeftWith(m_str, SpaceTest());
    return *this;
}

CString& CString::TrimLeft(char target)
{
    TrimLeftWith(m_str, CharTest(target));
    return *this;
}

CString& CString::TrimLeft(const char* targets)
{
    TrimLeftWith(m_str, SetTest(targets));
    return *this;
}

CString& CString::TrimRight()
{
    TrimRightWith(m_str, SpaceTest());
    return *this;
}

CString& CString::TrimRight(char target)
{
    TrimRightWith(m_str, CharTest(target));
    return *this;
}

CString& CString::TrimRight(const char* targets)
{
    TrimRightWith(m_str, SetTest(targets));
    return *this;
}

// ---------------------------------------------------------------------------
// Case and order

CString& CString::MakeUpper()
{
    std::transform(m_str.begin(), m_str.end(), m_str.begin(), AsciiUpper);
    return *this;
}

CString& CString::MakeLower()
{
    std::transform(m_str.begin(), m_str.end(), m_str.begin(), AsciiLower);
    return *this;
}

CString& CString::MakeReverse()
{
    std::string out;
    out.reserve(m_str.size());
    // Takes characters from the back but copies each one's bytes in order, so "aé" (61 C3 A9)
    // becomes C3 A9 61 and stays valid UTF-8.
    for (size_t end = m_str.size(); end > 0;) {
        const size_t start = PreviousCharStart(m_str, end);
        out.append(m_str, start, end - start);
        end = start;
    }
    m_str = std::move(out);
    return *this;
}

// ---------------------------------------------------------------------------
// Formatting

namespace {

// Bounds what a width or precision from a format text can ask for, so a bad
// template cannot make a gigantic string.
constexpr int kMaxFieldWidth = 1 << 16;

// Formats through the C library in up to two passes. The first tries a small buffer and learns the
// full length; only text of 256 bytes or more needs the second. A format error gives an empty
// string.
std::string VFormat(const char* format, va_list args)
{
    if (!format)
        return {};
    char small[256];
    va_list copy;
    // The first vsnprintf uses up its argument list, so it gets a copy and args stays fresh for
    // the second pass.
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0)
        return {};
    if (static_cast<size_t>(needed) < sizeof small)
        return std::string(small, static_cast<size_t>(needed));
    std::string out(static_cast<size_t>(needed), '\0');
    // The size includes the string's own terminator position, where vsnprintf writes its final
    // zero.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

#if defined(__GNUC__)
// Lets the compiler check calls with a literal format: parameter 2 is the format and the arguments
// begin at 3.
__attribute__((format(printf, 2, 3)))
#endif
void AppendPrintf(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    out += VFormat(format, args);
    va_end(args);
}

// Display width of text as the program's fixed-width layouts count it: one
// column per ASCII byte and two per other character, which is its GBK byte
// length (the width the text had where these formats were designed).
size_t DisplayWidth(std::string_view text)
{
    size_t width = 0;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i))
        width += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : 2;
    return width;
}

// The longest prefix of whole characters whose display width fits 'limit'.
std::string_view CutToWidth(std::string_view text, size_t limit)
{
    size_t width = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t w = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : 2;
        // A wide character that would cross the limit is left out whole. "a中b" cut to 2 columns
        // gives "a", because the second character would make 3.
        if (width + w > limit)
            break;
        width += w;
        i += CharLength(text, i);
    }
    return text.substr(0, i);
}

// The parts of one directive, gathered by Renderer before anything is printed. For width and
// precision -1 means none was written, which differs from a written 0.
struct FormatDirective {
    std::string flags;
    int width = -1;
    int precision = -1;
    int lengthBytes = 0;  // 0: as the argument is; else 1, 2 or 8
    char conversion = 0;
};

// Renders a printf-style format from an array of typed arguments, converting each argument to what
// the directive asks for instead of trusting the format to match. Position and output build up in
// the object, so an instance serves for one Run. The argument array is borrowed.
class Renderer {
public:
    Renderer(const tm_format::Arg* args, size_t count) : m_args(args), m_count(count) {}

    std::string Run(const char* format)
    {
        if (!format)
            return m_out;
        const char* p = format;
        while (*p) {
            if (*p != '%') {
                // Plain text is copied in one piece up to the next '%' or to the end of the
                // format.
                const char* next = std::strchr(p, '%');
                const size_t n = next ? static_cast<size_t>(next - p) : std::strlen(p);
                m_out.append(p, n);
                p += n;
                continue;
            }
            p = Directive(p);
        }
        return m_out;
    }

private:
    // Hands out the arguments in order and returns null once they are used up. The render methods
    // then print nothing, and a '*' reads as 0.
    const tm_format::Arg* Next() { return m_next < m_count ? &m_args[m_next++] : nullptr; }

    int64_t NextInt()
    {
        const tm_format::Arg* a = Next();
        return a ? AsSigned(*a) : 0;
    }

    static int64_t AsSigned(const tm_format::Arg& a)
    {
        using K = tm_format::Arg::Kind;
        switch (a.kind) {
        case K::Signed: return a.i;
        // Keeps the bit pattern, so values above the signed range turn negative here.
        // RenderInteger casts back to unsigned and recovers them.
        case K::Unsigned: return static_cast<int64_t>(a.u);
        case K::Double:
            if (!(a.d == a.d))
                return 0;
            // Casting a double outside the int64_t range is undefined, so large values are pinned
            // to the limits. The threshold lies a little below the true limit of about 9.223e18.
            // NaN was turned into 0 above.
            if (a.d >= 9.2e18)
                return std::numeric_limits<int64_t>::max();
            if (a.d <= -9.2e18)
                return std::numeric_limits<int64_t>::min();
            return static_cast<int64_t>(a.d);
        case K::Pointer: return static_cast<int64_t>(reinterpret_cast<uintptr_t>(a.p));
        case K::String: return 0;
        }
        return 0;
    }

    static double AsDouble(const tm_format::Arg& a)
    {
        using K = tm_format::Arg::Kind;
        switch (a.kind) {
        case K::Signed: return static_cast<double>(a.i);
        case K::Unsigned: return static_cast<double>(a.u);
        case K::Double: return a.d;
        default: return 0.0;
        }
    }

    // Parses one directive starting at '%' and renders it; returns the text after it.
    const char* Directive(const char* start)
    {
        const char* p = start + 1;
        FormatDirective directive;
        // The test for the end comes first because strchr also finds the terminating zero and
        // would report it as a flag.
        while (*p && std::strchr("-+ #0", *p))
            directive.flags += *p++;
        if (*p == '*') {
            const int64_t w = NextInt();
            // As in printf, a negative width argument means left alignment within its absolute
            // value.
            if (w < 0)
                directive.flags += '-';
            directive.width = static_cast<int>(std::min<int64_t>(w < 0 ? -w : w, kMaxFieldWidth));
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            directive.width = ReadNumber(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                const int64_t pr = NextInt();
                // A negative precision argument counts as not given. A '.' with no digits after it
                // reads as precision 0.
                directive.precision = pr < 0 ? -1 : static_cast<int>(std::min<int64_t>(pr, kMaxFieldWidth));
                ++p;
            } else {
                directive.precision = ReadNumber(p);
            }
        }
        p = ReadLength(p, directive);
        if (!*p) {
            m_out.append(start);  // an unfinished directive stands as written
            return p;
        }
        directive.conversion = *p++;
        // An unknown conversion is copied as written and takes no argument, apart from those a '*'
        // has already used.
        if (!Render(directive))
            m_out.append(start, static_cast<size_t>(p - start));
        return p;
    }

    static int ReadNumber(const char*& p)
    {
        int64_t n = 0;
        while (*p >= '0' && *p <= '9') {
            // Capped at each digit, so a long run of digits cannot overflow. "100000" gives 65536,
            // and p still moves past all of it.
            n = std::min<int64_t>(n * 10 + (*p - '0'), kMaxFieldWidth);
            ++p;
        }
        return static_cast<int>(n);
    }

    static const char* ReadLength(const char* p, FormatDirective& directive)
    {
        // The longer prefixes are tested before their first letters, or "hh" would be read as 'h'
        // with a stray 'h' as the conversion. Each comparison stops at a mismatch, so nothing
        // beyond the end of the format is read.
        if (p[0] == 'h' && p[1] == 'h') {
            directive.lengthBytes = 1;
            return p + 2;
        }
        if (p[0] == 'l' && p[1] == 'l') {
            directive.lengthBytes = 8;
            return p + 2;
        }
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            directive.lengthBytes = 8;
            return p + 3;
        }
        if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            directive.lengthBytes = 4;
            return p + 3;
        }
        switch (*p) {
        case 'h': directive.lengthBytes = 2; return p + 1;
        case 'I':
        case 'j':
        case 'z':
        case 't':
        case 'q': directive.lengthBytes = 8; return p + 1;
        case 'l':  // a long keeps its own width: 32-bit LONG and 64-bit long alike
        case 'L':
        case 'w': return p + 1;
        default: return p;
        }
    }

    // Rebuilds the start of the directive with any '*' already replaced by its number. The length
    // prefix is left out because the caller adds the one that fits the type it really passes.
    std::string Head(const FormatDirective& directive, bool withPrecision) const
    {
        std::string h = "%" + directive.flags;
        if (directive.width >= 0)
            h += std::to_string(directive.width);
        if (withPrecision && directive.precision >= 0)
            h += "." + std::to_string(directive.precision);
        return h;
    }

    // Returns false only for a conversion it does not know. "%%" takes no argument, while 'n' uses
    // one up so that later directives stay in step.
    bool Render(const FormatDirective& directive)
    {
        switch (directive.conversion) {
        case '%': m_out += '%'; return true;
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X': RenderInteger(directive); return true;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': RenderDouble(directive); return true;
        case 'c':
        case 'C': RenderChar(directive); return true;
        case 's':
        case 'S': RenderString(directive); return true;
        case 'p': RenderPointer(directive); return true;
        case 'n': Next(); return true;  // never writes through an argument
        default: return false;
        }
    }

    void RenderInteger(const FormatDirective& directive)
    {
        const tm_format::Arg* a = Next();
        if (!a)
            return;
        int bytes = directive.lengthBytes;
        // Without a length prefix the argument's own size decides. A 4-byte -1 printed with "%x"
        // therefore gives ffffffff and not sixteen digits. Other kinds of argument count as 8
        // bytes.
        if (bytes == 0)
            bytes = a->kind == tm_format::Arg::Kind::Signed || a->kind == tm_format::Arg::Kind::Unsigned ? a->bytes : 8;
        const auto raw = static_cast<uint64_t>(AsSigned(*a));
        const int bits = bytes * 8;
        // Shifting a 64-bit value by 64 is undefined, so the full width is handled apart.
        const uint64_t mask = bits >= 64 ? ~uint64_t{0} : ((uint64_t{1} << bits) - 1);
        const uint64_t value = raw & mask;
        const std::string head = Head(directive, true);
        if (directive.conversion == 'd' || directive.conversion == 'i') {
            int64_t v = static_cast<int64_t>(value);
            // The top bit of the named width is the sign. "%hhd" with 200 keeps 0xC8, whose bit 7
            // is set, and prints -56. "%hd" with 70000 keeps 4464, whose bit 15 is clear, and
            // prints it as it is.
            if (bits < 64 && (value >> (bits - 1)) & 1)
                v = static_cast<int64_t>(value | ~mask);  // sign-extend from the named width
            AppendPrintf(m_out, (head + "lld").c_str(), static_cast<long long>(v));
        } else {
            AppendPrintf(m_out, (head + "ll" + directive.conversion).c_str(), static_cast<unsigned long long>(value));
        }
    }

    void RenderDouble(const FormatDirective& directive)
    {
        const tm_format::Arg* a = Next();
        if (!a)
            return;
        // The value is passed as a double whatever the argument was, so a length prefix in the
        // format is dropped. "%f" with the integer 3 prints 3.000000.
        AppendPrintf(m_out, (Head(directive, true) + directive.conversion).c_str(), AsDouble(*a));
    }

    void RenderChar(const FormatDirective& directive)
    {
        const tm_format::Arg* a = Next();
        if (!a)
            return;
        const char c = static_cast<char>(AsSigned(*a) & 0xFF);
        if (c == 0)
            return;  // a NUL would end the text early for every C-string reader
        Pad(std::string_view(&c, 1), directive);
    }

    void RenderString(const FormatDirective& directive)
    {
        const tm_format::Arg* a = Next();
        if (!a)
            return;
        // The view may refer to number, so number is declared at this level and lives until Pad
        // has copied the text.
        std::string_view text;
        std::string number;
        if (a->kind == tm_format::Arg::Kind::String) {
            // Stops at the first zero byte or at the given size, so the text needs no terminator.
            text = a->s.data ? std::string_view(a->s.data, strnlen(a->s.data, a->s.size)) : std::string_view("(null)");
        } else if (a->kind == tm_format::Arg::Kind::Double) {
            number = std::to_string(a->d);
            text = number;
        } else {
            // A number passed to "%s" prints in decimal, so 42 gives "42" instead of being taken
            // for an address.
            number = a->kind == tm_format::Arg::Kind::Unsigned ? std::to_string(a->u) : std::to_string(AsSigned(*a));
            text = number;
        }
        // Precision counts display columns, not bytes: "%.3s" of "a中b" gives "a中", which fills 1 +
        // 2 columns.
        if (directive.precision >= 0)
            text = CutToWidth(text, static_cast<size_t>(directive.precision));
        Pad(text, directive);
    }

    void RenderPointer(const FormatDirective& directive)
    {
        const tm_format::Arg* a = Next();
        if (!a)
            return;
        char digits[32];
        // Always 16 uppercase hex digits with leading zeros, on 32-bit systems too. 0x1F prints as
        // 000000000000001F.
        std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(AsSigned(*a)));
        Pad(digits, directive);
    }

    // Pads to the width in display columns, left or right as the '-' flag says.
    void Pad(std::string_view text, const FormatDirective& directive)
    {
        const size_t width = DisplayWidth(text);
        // Compared before subtracting, since the unsigned difference would wrap for text wider
        // than the field. "%-6s" with "中" fills 6 - 2 = 4 spaces. Padding here is done with spaces
        // even when the '0' flag is set.
        const size_t fill = directive.width > 0 && static_cast<size_t>(directive.width) > width ? directive.width - width : 0;
        const bool left = directive.flags.find('-') != std::string::npos;
        if (!left)
            m_out.append(fill, ' ');
        m_out += text;
        if (left)
            m_out.append(fill, ' ');
    }

    const tm_format::Arg* m_args;
    size_t m_count;
    size_t m_next = 0;
    std::string m_out;
};

}  // namespace

std::string tm_format::Render(const char* format, const Arg* args, size_t count)
{
    return Renderer(args, count).Run(format);
}

namespace {

// The arguments given, up to the first one left out.
std::string RenderGiven(const char* format, std::initializer_list<const tm_format::Param*> params)
{
    // Holds as many arguments as Format has parameters. Adding parameters there means enlarging
    // this as well, or the extra ones are ignored.
    tm_format::Arg args[16];
    size_t count = 0;
    for (const tm_format::Param* p : params) {
        // Arguments count by position, so the first one left out ends the list.
        if (!p->IsGiven() || count == std::size(args))
            break;
        args[count++] = p->GetArg();
    }
    return tm_format::Render(format, args, count);
}

}  // namespace

void CString::Format(const char* format, tm_format::P a1, tm_format::P a2, tm_format::P a3, tm_format::P a4,
                     tm_format::P a5, tm_format::P a6, tm_format::P a7, tm_format::P a8, tm_format::P a9,
                     tm_format::P a10, tm_format::P a11, tm_format::P a12, tm_format::P a13, tm_format::P a14,
                     tm_format::P a15, tm_format::P a16)
{
    // The new text is complete before the old one is replaced, so an argument or the format may
    // refer to this string itself.
    m_str = RenderGiven(format, {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9, &a10, &a11, &a12, &a13, &a14, &a15, &a16});
}

void CString::Format(UINT formatId, tm_format::P a1, tm_format::P a2, tm_format::P a3, tm_format::P a4,
                     tm_format::P a5, tm_format::P a6, tm_format::P a7, tm_format::P a8, tm_format::P a9,
                     tm_format::P a10, tm_format::P a11, tm_format::P a12, tm_format::P a13, tm_format::P a14,
                     tm_format::P a15, tm_format::P a16)
{
    CString format;
    // If the id is not found, format stays empty and so does the result.
    format.LoadString(formatId);
    Format(format.GetString(), a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16);
}

void CString::AppendFormat(const char* format, tm_format::P a1, tm_format::P a2, tm_format::P a3, tm_format::P a4,
                           tm_format::P a5, tm_format::P a6, tm_format::P a7, tm_format::P a8, tm_format::P a9,
                           tm_format::P a10, tm_format::P a11, tm_format::P a12, tm_format::P a13,
                           tm_format::P a14, tm_format::P a15, tm_format::P a16)
{
    m_str += RenderGiven(format, {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9, &a10, &a11, &a12, &a13, &a14, &a15, &a16});
}

// Goes through the C library, so the arguments must match the format exactly and widths count
// bytes. The caller must not read further from args afterwards.
void CString::FormatV(const char* format, va_list args) { m_str = VFormat(format, args); }

void CString::AppendFormatV(const char* format, va_list args) { m_str += VFormat(format, args); }

// ---------------------------------------------------------------------------
// Buffer access

LPSTR CString::GetBuffer() { return m_str.data(); }

// Makes room for at least minLength bytes and never shortens. The added bytes are zeros and count
// towards the length until ReleaseBuffer cuts them off. The pointer is good only until the string
// next changes.
LPSTR CString::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_str.resize(static_cast<size_t>(minLength));
    return m_str.data();
}

LPSTR CString::GetBufferSetLength(int length)
{
    m_str.resize(static_cast<size_t>(std::max(length, 0)));
    return m_str.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // A negative length means up to the first zero byte. After GetBuffer(100) and writing "abc",
    // the string shrinks to 3. A length beyond the current size is ignored, so this never makes
    // the string longer.
    if (newLength < 0)
        m_str.resize(strnlen(m_str.c_str(), m_str.size()));
    else if (static_cast<size_t>(newLength) < m_str.size())
        m_str.resize(static_cast<size_t>(newLength));
}

// ---------------------------------------------------------------------------
// Resources

BOOL CString::LoadString(UINT id)
{
    // The module string tables, unless a loader of its own was installed.
    const StringResourceLoader loader = g_stringLoader.load();
    std::string text;
    // An installed loader replaces the tables completely; when it fails, they are not tried. It
    // was read once above, so the test and the call use the same function.
    if (loader) {
        if (!loader(id, text))
            return FALSE;
    } else if (auto found = tidemark::FindString(id)) {
        text = std::move(*found);
    } else {
        return FALSE;
    }
    // Reached only on success, so a failed load keeps the previous text.
    m_str = std::move(text);
    return TRUE;
}

// Passing null returns to the module string tables.
void SetStringResourceLoader(StringResourceLoader loader) { g_stringLoader.store(loader); }

std::ostream& operator<<(std::ostream& out, const CString& text) { return out << text.str(); }
