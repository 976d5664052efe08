/*
 * Steps through UTF-8 text by whole characters and builds counting, cutting and buffer copying on
 * that. Nearly everything rests on CharLength, which treats a broken byte as a character of its
 * own, so each step moves at least one byte and the walks end. Offsets are in bytes and indexes in
 * characters; turning one into the other walks from the start of the text, so the cost grows with
 * its length.
 */
#include "platform/base/Utf8Chars.h"

#include <algorithm>
#include <cstring>

namespace {

unsigned Byte(std::string_view text, size_t i) { return static_cast<unsigned char>(text[i]); }

// Length of the well-formed character at `at`, 1 for a broken byte.
size_t CharLength(std::string_view text, size_t at)
{
    const unsigned c = Byte(text, at);
    size_t length;
    unsigned lo = 0x80, hi = 0xBF;
    if (c < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // The second byte has a narrower range after some lead bytes: 0xE0 and 0xF0 would allow
        // overlong forms, 0xED surrogates, and 0xF4 values above U+10FFFF.
        lo = c == 0xE0 ? 0xA0 : lo;
        hi = c == 0xED ? 0x9F : hi;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        lo = c == 0xF0 ? 0x90 : lo;
        hi = c == 0xF4 ? 0x8F : hi;
    } else {
        return 1;
    }
    // The length test comes first, so a character cut off by the end of the text is never read
    // past it.
    if (at + length > text.size() || Byte(text, at + 1) < lo || Byte(text, at + 1) > hi)
        return 1;
    for (size_t i = 2; i < length; ++i)
        if ((Byte(text, at + i) & 0xC0) != 0x80)
            return 1;
    return length;
}

CString FromView(std::string_view text) { return CString(std::string(text).c_str()); }

}  // namespace

size_t Utf8CharBytes(std::string_view text, size_t at) { return at < text.size() ? CharLength(text, at) : 0; }

int Utf8CharCount(std::string_view text)
{
    int count = 0;
    for (size_t at = 0; at < text.size(); at += CharLength(text, at))
        ++count;
    return count;
}

size_t Utf8NextChar(std::string_view text, size_t at) { return at < text.size() ? at + CharLength(text, at) : text.size(); }

size_t Utf8PrevChar(std::string_view text, size_t at)
{
    at = std::min(at, text.size());
    // Walk from the start: only a forward walk knows where broken bytes fall.
    size_t previous = 0;
    for (size_t p = 0; p < at; p += CharLength(text, p))
        previous = p;
    return previous;
}

size_t Utf8OffsetOfChar(std::string_view text, int charIndex)
{
    size_t at = 0;
    for (int i = 0; i < charIndex && at < text.size(); ++i)
        at += CharLength(text, at);
    return at;
}

int Utf8CharIndexAt(std::string_view text, size_t offset)
{
    int index = 0;
    for (size_t at = 0; at < text.size(); ++index) {
        const size_t next = at + CharLength(text, at);
        // An offset inside a character gives that character's index; one at or past the end gives
        // the character count.
        if (offset < next)
            return index;
        at = next;
    }
    return index;
}

char32_t Utf8CharAt(std::string_view text, size_t at)
{
    if (at >= text.size())
        return 0;
    const size_t length = CharLength(text, at);
    const unsigned c = Byte(text, at);
    if (length == 1)
        return c < 0x80 ? c : 0xFFFD;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
    // builds 0x2, 0x82, then 0x20AC.
    char32_t value = c & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        value = (value << 6) | (Byte(text, at + i) & 0x3F);
    return value;
}

CString Utf8Left(const CString& text, int nCount)
{
    const std::string_view view = text.str();
    return FromView(view.substr(0, Utf8OffsetOfChar(view, nCount)));
}

CString Utf8Mid(const CString& text, int nFirst, int nCount)
{
    const std::string_view view = text.str();
    const size_t start = Utf8OffsetOfChar(view, std::max(nFirst, 0));
    if (nCount < 0)
        return FromView(view.substr(start));
    const std::string_view rest = view.substr(start);
    return FromView(rest.substr(0, Utf8OffsetOfChar(rest, nCount)));
}

CString Utf8Right(const CString& text, int nCount)
{
    const std::string_view view = text.str();
    const int total = Utf8CharCount(view);
    // Skips what comes before the wanted tail: 2 of 5 characters skips 3. A count above the total
    // keeps the whole text, a negative one none.
    return FromView(view.substr(Utf8OffsetOfChar(view, std::max(total - std::max(nCount, 0), 0))));
}

LPSTR CharNextA(LPCSTR current)
{
    if (!current || !*current)
        return const_cast<LPSTR>(current);
    // Four bytes hold the longest character, and strnlen stops at the terminator, so nothing after
    // it is read.
    const std::string_view text(current, ::strnlen(current, 4));
    return const_cast<LPSTR>(current + CharLength(text, 0));
}

LPSTR CharPrevA(LPCSTR start, LPCSTR current)
{
    if (!start || !current || current <= start)
        return const_cast<LPSTR>(start);
    const std::string_view text(start, static_cast<size_t>(current - start));
    return const_cast<LPSTR>(start + Utf8PrevChar(text, text.size()));
}

int CopyWholeChars(std::string_view text, char* buffer, int maxCount)
{
    // maxCount includes the terminator and must be at least 1.
    size_t count = std::min(text.size(), static_cast<size_t>(maxCount - 1));
    // text[count] is the first byte left out; while it is a continuation byte, the cut would split
    // a character. For "a" plus E2 82 AC and maxCount 4, count goes from 3 to 1 and only "a" is
    // copied.
    while (count > 0 && count < text.size() && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
        --count;
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}
