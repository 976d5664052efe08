/*
 * Steps through GBK strings one whole character at a time, so that a trail byte is not mistaken
 * for a character of its own. CharBytes applies the byte ranges of IsLead and IsTrail to get a
 * length, CharValue turns the same bytes into a number, and Walk and Compare build their loops on
 * these. Functions that count, search or change case hand Walk a lambda, which can end the walk by
 * returning false. Nothing is kept between calls. A string pointer has to start on a character
 * boundary, or the pairing of bytes shifts.
 */
#include "platform/base/Mbcs.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using UC = unsigned char;

bool IsLead(unsigned int c) { return c >= 0x81 && c <= 0xFE; }
// Trail bytes overlap both ASCII letters and the lead range: 0x41 may be 'A' or a second half, so
// a byte's role is known only by reading from the start.
bool IsTrail(unsigned int c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE); }

// Bytes of the character at p: 2 for a lead byte with its trail, 1 otherwise
// (0 at the NUL).
size_t CharBytes(const UC* p)
{
    if (!*p)
        return 0;
    // p[1] is read only after a nonzero lead byte, so the furthest byte touched is the NUL.
    return IsLead(p[0]) && p[1] && IsTrail(p[1]) ? 2 : 1;
}

unsigned int CharValue(const UC* p) { return CharBytes(p) == 2 ? (p[0] << 8u) | p[1] : p[0]; }

UC FoldAscii(UC c) { return c >= 'a' && c <= 'z' ? static_cast<UC>(c - 'a' + 'A') : c; }

// Compares character by character, at most maxChars characters or maxBytes bytes.
int Compare(const UC* a, const UC* b, size_t maxChars, size_t maxBytes, bool fold)
{
    size_t chars = 0, bytes = 0;
    while (chars < maxChars && bytes < maxBytes) {
        const size_t na = CharBytes(a), nb = CharBytes(b);
        unsigned int ca = CharValue(a), cb = CharValue(b);
        if (fold) {
            if (na == 1)
                ca = FoldAscii(static_cast<UC>(ca));
            if (nb == 1)
                cb = FoldAscii(static_cast<UC>(cb));
        }
        // Double-byte values start at 0x8140, so they sort after every single byte, and equal
        // values imply equal lengths.
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both strings end here; had only one ended, the values would have differed above.
        if (na == 0)
            return 0;
        a += na;
        b += nb;
        ++chars;
        bytes += na;
    }
    return 0;
}

// Calls visit(character, bytes) for each character until it returns false.
template <class F>
void Walk(const UC* str, F&& visit)
{
    for (const UC* p = str; *p;) {
        // The length is taken before the visit, so a visitor may rewrite the character in place.
        const size_t n = CharBytes(p);
        if (!visit(p, n))
            return;
        p += n;
    }
}

}  // namespace

BOOL IsDBCSLeadByte(BYTE testChar) { return IsLead(testChar) ? TRUE : FALSE; }

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar)
{
    if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_GBK)
        return IsDBCSLeadByte(testChar);
    return FALSE;
}

// The mask lets a sign-extended char through: 0xFFFFFFB0 is tested as 0xB0.
int _ismbblead(unsigned int c) { return IsLead(c & 0xFF) ? 1 : 0; }
int _ismbbtrail(unsigned int c) { return IsTrail(c & 0xFF) ? 1 : 0; }

int _mbsbtype(const UC* str, size_t count)
{
    if (!str)
        return _MBC_ILLEGAL;
    const UC* target = str + count;
    int kind = _MBC_ILLEGAL;
    const UC* p = str;
    // For the bytes B0 A1 41, index 0 gives lead, 1 trail, 2 single, and 3, the NUL, ends the loop
    // with _MBC_ILLEGAL. A lead byte without a valid trail comes out as _MBC_SINGLE.
    while (*p && p <= target) {
        const size_t n = CharBytes(p);
        if (p == target) {
            kind = n == 2 ? _MBC_LEAD : _MBC_SINGLE;
            break;
        }
        if (n == 2 && p + 1 == target) {
            kind = _MBC_TRAIL;
            break;
        }
        p += n;
    }
    return kind;
}

int _ismbslead(const UC* start, const UC* current)
{
    // True is -1, so test for nonzero. The order check keeps a negative distance from becoming a
    // huge size_t.
    return start && current >= start && _mbsbtype(start, static_cast<size_t>(current - start)) == _MBC_LEAD ? -1 : 0;
}

int _ismbstrail(const UC* start, const UC* current)
{
    return start && current >= start && _mbsbtype(start, static_cast<size_t>(current - start)) == _MBC_TRAIL ? -1 : 0;
}

size_t _mbclen(const UC* c) { return c ? CharBytes(c) : 0; }

size_t _mbslen(const UC* str)
{
    size_t count = 0;
    if (str)
        Walk(str, [&](const UC*, size_t) { return ++count, true; });
    return count;
}

size_t _mbsnbcnt(const UC* str, size_t count)
{
    size_t bytes = 0, chars = 0;
    if (str)
        Walk(str, [&](const UC*, size_t n) {
            // Tested before counting, so a count of 0 gives 0 bytes.
            if (chars == count)
                return false;
            ++chars;
            bytes += n;
            return true;
        });
    return bytes;
}

size_t _mbsnccnt(const UC* str, size_t count)
{
    size_t bytes = 0, chars = 0;
    if (str)
        Walk(str, [&](const UC*, size_t n) {
            if (bytes + n > count)
                return false;
            bytes += n;
            ++chars;
            return true;
        });
    return chars;
}

UC* _mbsinc(const UC* current)
{
    if (!current)
        return nullptr;
    // CharBytes is 0 at the NUL, so the pointer stays there.
    return const_cast<UC*>(current + CharBytes(current));
}

UC* _mbsninc(const UC* str, size_t count)
{
    if (!str)
        return nullptr;
    return const_cast<UC*>(str + _mbsnbcnt(str, count));
}

UC* _mbsdec(const UC* start, const UC* current)
{
    if (!start || !current || current <= start)
        return nullptr;
    const UC* previous = start;
    // Scans forward because a byte's role can't be told going backwards. If current points at a
    // trail byte, the result is the start of that same character.
    for (const UC* p = start; p < current && *p;) {
        previous = p;
        p += CharBytes(p);
    }
    return const_cast<UC*>(previous);
}

unsigned int _mbsnextc(const UC* str) { return str ? CharValue(str) : 0; }

namespace {

// The first or the last character c of the string; c == 0 finds the
// terminating zero.
UC* FindCharValue(const UC* str, unsigned int c, bool last)
{
    if (!str)
        return nullptr;
    const UC* found = nullptr;
    Walk(str, [&](const UC* p, size_t) {
        if (CharValue(p) == c)
            found = p;
        // A search for the last match has to visit the whole string; one for the first stops at
        // once.
        return last || !found;
    });
    // Walk does not visit the NUL, so a search for 0 is answered here.
    if (c == 0 && (last || !found))
        found = str + std::strlen(reinterpret_cast<const char*>(str));
    return const_cast<UC*>(found);
}

}  // namespace

UC* _mbschr(const UC* str, unsigned int c) { return FindCharValue(str, c, false); }

UC* _mbsrchr(const UC* str, unsigned int c) { return FindCharValue(str, c, true); }

UC* _mbsstr(const UC* str, const UC* sub)
{
    if (!str || !sub)
        return nullptr;
    const size_t length = std::strlen(reinterpret_cast<const char*>(sub));
    if (length == 0)
        return const_cast<UC*>(str);
    const UC* found = nullptr;
    // Testing only at character starts keeps a search for 'A' (0x41) from matching the second byte
    // of 81 41.
    Walk(str, [&](const UC* p, size_t) {
        if (std::strncmp(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(sub), length) == 0)
            found = p;
        return !found;
    });
    return const_cast<UC*>(found);
}

int _mbscmp(const UC* a, const UC* b) { return Compare(a, b, SIZE_MAX, SIZE_MAX, false); }
int _mbsicmp(const UC* a, const UC* b) { return Compare(a, b, SIZE_MAX, SIZE_MAX, true); }
int _mbsncmp(const UC* a, const UC* b, size_t countChars) { return Compare(a, b, countChars, SIZE_MAX, false); }
int _mbsnicmp(const UC* a, const UC* b, size_t countChars) { return Compare(a, b, countChars, SIZE_MAX, true); }
int _mbsnbcmp(const UC* a, const UC* b, size_t countBytes) { return Compare(a, b, SIZE_MAX, countBytes, false); }
int _mbsnbicmp(const UC* a, const UC* b, size_t countBytes) { return Compare(a, b, SIZE_MAX, countBytes, true); }

UC* _mbscpy(UC* dst, const UC* src)
{
    return reinterpret_cast<UC*>(std::strcpy(reinterpret_cast<char*>(dst), reinterpret_cast<const char*>(src)));
}

UC* _mbscat(UC* dst, const UC* src)
{
    return reinterpret_cast<UC*>(std::strcat(reinterpret_cast<char*>(dst), reinterpret_cast<const char*>(src)));
}

UC* _mbsncpy(UC* dst, const UC* src, size_t countChars)
{
    const size_t bytes = _mbsnbcnt(src, countChars);
    std::memcpy(dst, src, bytes);
    // With a count of 2, the bytes 41 B0 A1 42 give three copied bytes and no NUL. dst may need up
    // to 2 * countChars + 1 bytes.
    if (src[bytes] == 0)
        dst[bytes] = 0;
    return dst;
}

UC* _mbsnbcpy(UC* dst, const UC* src, size_t countBytes)
{
    size_t copied = 0;
    Walk(src, [&](const UC* p, size_t n) {
        if (copied + n > countBytes)
            return false;
        std::memcpy(dst + copied, p, n);
        copied += n;
        return true;
    });
    // With a count of 4, the bytes 41 B0 A1 C4 E3 give 41 B0 A1 and one NUL. A source that fills
    // the count exactly leaves no terminator.
    std::fill(dst + copied, dst + countBytes, UC{0});
    return dst;
}

UC* _mbsupr(UC* str)
{
    Walk(str, [](const UC* p, size_t n) {
        // The length test protects trail bytes in the range of 'a' to 'z', whose change would make
        // a different character.
        if (n == 1 && *p >= 'a' && *p <= 'z')
            *const_cast<UC*>(p) = static_cast<UC>(*p - 'a' + 'A');
        return true;
    });
    return str;
}

UC* _mbslwr(UC* str)
{
    Walk(str, [](const UC* p, size_t n) {
        if (n == 1 && *p >= 'A' && *p <= 'Z')
            *const_cast<UC*>(p) = static_cast<UC>(*p - 'A' + 'a');
        return true;
    });
    return str;
}

UC* _mbsrev(UC* str)
{
    // The characters in reverse order, each keeping its bytes' order.
    std::string reversed;
    Walk(str, [&](const UC* p, size_t n) {
        reversed.insert(0, reinterpret_cast<const char*>(p), n);
        return true;
    });
    // The reversed text has the same byte length, so the NUL already in str still ends it.
    std::memcpy(str, reversed.data(), reversed.size());
    return str;
}
