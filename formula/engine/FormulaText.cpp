/*
 * Recognises and folds the characters of formula text in both ASCII and full-width form. The
 * character functions rest on Decode, which turns the bytes at an offset into a code point and a
 * length; the matching functions look that code point up in the constant tables, and the folding
 * functions rebuild a string from it. Positions and lengths count bytes, so a returned length can
 * be added to pos to step past the character, and 0 means no match or the end of the text. No
 * state is kept between calls.
 */
#include "formula/engine/FormulaText.h"

#include <algorithm>
#include <array>

namespace {

// One past the last Unicode code point, 0x10FFFF. A broken byte 0xFF becomes 0x1100FF and so
// equals no real character and no table entry.
constexpr uint32_t kBrokenByte = 0x110000;

// Symbols with fewer than three forms have the rest filled with 0, which MatchSymbolChar must
// skip.
struct SymbolForms {
    char ascii;
    std::array<uint32_t, 3> forms;  // 0 = unused
};

// The full-width forms each ASCII symbol may be written in.
constexpr SymbolForms kSymbolForms[] = {
    {'+', {0xFF0B}},
    {'-', {0xFF0D}},
    {'*', {0xFF0A}},
    {'/', {0xFF0F}},
    {'!', {0xFF01}},
    {'(', {0xFF08}},
    {')', {0xFF09}},
    {'|', {0xFF5C}},
    {';', {0xFF1B}},
    {',', {0xFF0C}},
    {':', {0xFF1A}},
    {'>', {0xFF1E, 0x300B, 0x3009}},
    {'<', {0xFF1C, 0x300A, 0x3008}},
    {'=', {0xFF1D}},
    {'.', {0xFF0E, 0x3002}},
    {'$', {0xFF04}},
    {'#', {0xFF03}},
    {' ', {0x3000}},
    {'"', {0xFF02, 0x201C, 0x201D}},
    {'\'', {0xFF07, 0x2018, 0x2019}},
};

// "！＠＃＄％＾＆＊（）｜｛｝：；＇＂“”＜＞《》〈〉，．。／？－＋＝"
constexpr uint32_t kFullWidthSymbols[] = {
    0xFF01, 0xFF20, 0xFF03, 0xFF04, 0xFF05, 0xFF3E, 0xFF06, 0xFF0A, 0xFF08, 0xFF09, 0xFF5C,
    0xFF5B, 0xFF5D, 0xFF1A, 0xFF1B, 0xFF07, 0xFF02, 0x201C, 0x201D, 0xFF1C, 0xFF1E, 0x300A,
    0x300B, 0x3008, 0x3009, 0xFF0C, 0xFF0E, 0x3002, 0xFF0F, 0xFF1F, 0xFF0D, 0xFF0B, 0xFF1D,
};
// Adding or removing a symbol stops the build until this count is changed with the table.
static_assert(std::size(kFullWidthSymbols) == 33);

// Full-width characters after which a minus is a sign: "（，＆｜！－＝＜＞《》〈〉",
// and, so that an operand after them may be negative, "＊／＋＾：；".
constexpr uint32_t kFullWidthOperators[] = {
    0xFF08, 0xFF0C, 0xFF06, 0xFF5C, 0xFF01, 0xFF0D, 0xFF1D, 0xFF1C, 0xFF1E, 0x300A, 0x300B,
    0x3008, 0x3009, 0xFF0A, 0xFF0F, 0xFF0B, 0xFF3E, 0xFF1A, 0xFF1B,
};

// Not part of kFullWidthSymbols, so FullWidthSymbolLengthAt tests for it separately.
constexpr uint32_t kIdeographicSpace = 0x3000;

const char* const kPeriodKeywords[] = {"MIN1", "MIN5", "MIN15", "MIN30", "MIN60", "DAY", "WEEK", "MONTH"};

bool Contains(const uint32_t* first, const uint32_t* last, uint32_t cp)
{
    return std::find(first, last, cp) != last;
}

// Decodes one character; length 0 at the end.
struct Decoded {
    uint32_t cp = 0;
    int length = 0;
};

// Reads the lead byte for the length and top bits, then adds six bits for each following byte. E3
// 80 80 starts with 3, becomes 0xC0 and then 0x3000, with length 3. Inside the text the length is
// at least 1, even for broken bytes, so a loop that advances by it comes to an end.
Decoded Decode(std::string_view text, int pos)
{
    if (pos < 0 || static_cast<size_t>(pos) >= text.size())
        return {};
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const size_t p = static_cast<size_t>(pos);
    const unsigned char b0 = byte(p);
    if (b0 < 0x80)
        return {b0, 1};
    int length = 0;
    uint32_t cp = 0;
    uint32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        // Bytes 0x80 to 0xBF only continue a character, and 0xF8 and above start none.
        return {kBrokenByte + b0, 1};
    }
    // A sequence cut off by the end of the text is caught here, before the loop reads its
    // following bytes.
    if (p + static_cast<size_t>(length) > text.size())
        return {kBrokenByte + b0, 1};
    for (int i = 1; i < length; ++i) {
        const unsigned char b = byte(p + static_cast<size_t>(i));
        // Only the lead byte is given up. Decoding resumes at the next byte, which may itself
        // start a valid character.
        if ((b & 0xC0) != 0x80)
            return {kBrokenByte + b0, 1};
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses values written in more bytes than they need, beyond the Unicode range or in the
    // surrogate range. C0 AF would give 0x2F, below the minimum 0x80, so it counts as a broken
    // byte and cannot pass for '/'.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {kBrokenByte + b0, 1};
    return {cp, length};
}

bool IsFullWidthDigit(uint32_t cp) { return cp >= 0xFF10 && cp <= 0xFF19; }
bool IsFullWidthPeriod(uint32_t cp) { return cp == 0xFF0E || cp == 0x3002; }

}  // namespace

int CharLengthAt(std::string_view text, int pos)
{
    return Decode(text, pos).length;
}

uint32_t CodePointAt(std::string_view text, int pos)
{
    return Decode(text, pos).cp;
}

// Returns the bytes to step over, not just a yes: for '>' an ASCII '>' gives 1 and "》" (0x300B)
// gives 3.
int MatchSymbolChar(char symbol, std::string_view text, int pos)
{
    if (pos < 0 || static_cast<size_t>(pos) >= text.size())
        return 0;
    const unsigned char first = static_cast<unsigned char>(text[static_cast<size_t>(pos)]);
    if (first < 0x80)
        return first == static_cast<unsigned char>(symbol) ? 1 : 0;
    const Decoded d = Decode(text, pos);
    if (d.length == 0)
        return 0;
    if (d.cp < 0x80)
        return d.cp == static_cast<unsigned char>(symbol) ? 1 : 0;
    for (const auto& entry : kSymbolForms) {
        if (entry.ascii != symbol)
            continue;
        for (uint32_t form : entry.forms) {
            if (form && form == d.cp)
                return d.length;
        }
    }
    return 0;
}

// An ASCII digit gives 0 here; of the ASCII characters only the point counts, so a caller must
// test for '0' to '9' itself.
int IsNumberChar(std::string_view text, int pos)
{
    if (pos >= 0 && static_cast<size_t>(pos) < text.size() && static_cast<unsigned char>(text[static_cast<size_t>(pos)]) < 0x80)
        return text[static_cast<size_t>(pos)] == '.' ? 1 : 0;
    const Decoded d = Decode(text, pos);
    if (d.length == 0)
        return 0;
    if (d.cp < 0x80)
        return d.cp == '.' ? 1 : 0;
    return IsFullWidthDigit(d.cp) || IsFullWidthPeriod(d.cp) ? d.length : 0;
}

// Full-width letters and digits pass, as they are not in the symbol table. A broken byte passes
// too, its code being above 0x7F and in no table.
bool IsDbcsNameChar(std::string_view text, int pos)
{
    const Decoded d = Decode(text, pos);
    return d.length > 0 && d.cp >= 0x80 &&
           !Contains(std::begin(kFullWidthSymbols), std::end(kFullWidthSymbols), d.cp);
}

int FullWidthSymbolLengthAt(std::string_view text, int pos)
{
    const Decoded d = Decode(text, pos);
    if (d.length == 0 || d.cp < 0x80)
        return 0;
    if (d.cp == kIdeographicSpace || Contains(std::begin(kFullWidthSymbols), std::end(kFullWidthSymbols), d.cp))
        return d.length;
    return 0;
}

// The closing bracket "）" is not in the operator table, so it gives 0 and a minus after it is not
// taken as a sign.
int FullWidthOperatorLengthAt(std::string_view text, int pos)
{
    const Decoded d = Decode(text, pos);
    if (d.length == 0 || d.cp < 0x80)
        return 0;
    return Contains(std::begin(kFullWidthOperators), std::end(kFullWidthOperators), d.cp) ? d.length : 0;
}

// Compares the whole text without regard to case: "min5" matches, "MIN50" does not.
bool IsPeriodKeyword(const CString& text)
{
    for (const char* keyword : kPeriodKeywords) {
        if (text.CompareNoCase(keyword) == 0)
            return true;
    }
    return false;
}

// True only when the text was changed. An ASCII digit, an empty text or more than one character
// gives false and leaves the text as it was.
bool FoldFullWidthDigit(CString& character)
{
    const std::string& s = character.str();
    const Decoded d = Decode(s, 0);
    if (d.length == 0 || static_cast<size_t>(d.length) != s.size())
        return false;
    if (IsFullWidthPeriod(d.cp)) {
        character = ".";
        return true;
    }
    if (IsFullWidthDigit(d.cp)) {
        character = CString(static_cast<char>('0' + (d.cp - 0xFF10)));
        return true;
    }
    return false;
}

// Changes only digits and periods; letters, other symbols and broken bytes are copied byte for
// byte.
CString FoldFullWidthText(const CString& text)
{
    const std::string& s = text.str();
    std::string out;
    out.reserve(s.size());
    for (int pos = 0; static_cast<size_t>(pos) < s.size();) {
        const Decoded d = Decode(s, pos);
        if (IsFullWidthPeriod(d.cp))
            out += '.';
        else if (IsFullWidthDigit(d.cp))
            out += static_cast<char>('0' + (d.cp - 0xFF10));
        else
            out.append(s, static_cast<size_t>(pos), static_cast<size_t>(d.length));
        pos += d.length;
    }
    return CString(std::move(out));
}

CString FoldFullWidthName(const CString& text)
{
    const std::string& s = text.str();
    // Pure ASCII has nothing to fold, so upper-casing is enough and decoding is skipped.
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        CString upper(s);
        upper.MakeUpper();
        return upper;
    }
    std::string out;
    out.reserve(s.size());
    for (int pos = 0; static_cast<size_t>(pos) < s.size();) {
        const Decoded d = Decode(s, pos);
        uint32_t cp = d.cp;
        if (cp < 0x80) {
            if (cp >= 'a' && cp <= 'z')
                cp -= 'a' - 'A';
            out += static_cast<char>(cp);
        } else if (cp >= 0xFF21 && cp <= 0xFF3A) {  // Ａ-Ｚ
            out += static_cast<char>('A' + (cp - 0xFF21));
        } else if (cp >= 0xFF41 && cp <= 0xFF5A) {  // ａ-ｚ, upper-cased first
            // Lower-case letters go straight to capitals: "ｂ" is 0xFF42, one past 0xFF41, and
            // gives 'A' + 1 = 'B'.
            out += static_cast<char>('A' + (cp - 0xFF41));
        } else if (IsFullWidthDigit(cp)) {
            out += static_cast<char>('0' + (cp - 0xFF10));
        } else if (IsFullWidthPeriod(cp)) {
            out += '.';
        } else {
            out.append(s, static_cast<size_t>(pos), static_cast<size_t>(d.length));
        }
        pos += d.length;
    }
    return CString(std::move(out));
}

CString NormalizeName(const CString& text)
{
    CString folded = FoldFullWidthName(text);
    // Trim ASCII blanks and ideographic spaces at both ends.
    std::string s = folded.str();
    // The UTF-8 bytes of the ideographic space 0x3000; at either end all three must go together.
    const std::string ideographic = "\xE3\x80\x80";
    bool changed = true;
    while (changed && !s.empty()) {
        changed = false;
        if (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n') {
            s.erase(0, 1);
            changed = true;
        } else if (s.compare(0, 3, ideographic) == 0) {
            s.erase(0, 3);
            changed = true;
        }
    }
    changed = true;
    while (changed && !s.empty()) {
        changed = false;
        if (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n') {
            s.pop_back();
            // The size test has to come first, or s.size() - 3 would wrap around for shorter
            // texts.
            changed = true;
        } else if (s.size() >= 3 && s.compare(s.size() - 3, 3, ideographic) == 0) {
            s.resize(s.size() - 3);
            changed = true;
        }
    }
    CString result(std::move(s));
    result.MakeUpper();
    return result;
}

CString TrimNumberText(const CString& text)
{
    std::string s = text.str();
    if (s.empty())
        return text;
    size_t i = s.size() - 1;
    // Without a point the zeros at the end belong to the number, so "100" is left alone.
    if (s.find('.') != std::string::npos) {
        // Stops at index 0, so the first character is not removed here and i cannot wrap below
        // zero.
        while (i > 0) {
            if (s[i] == '0') {
                s.erase(i, 1);
                --i;
            } else if (s[i] == '.') {
                // Once the point goes the number is whole and the loop must end, or "10.000000"
                // would lose the zero of its 10. i keeps the index the point had.
                s.erase(i, 1);
                break;
            } else {
                break;
            }
        }
    }
    // For "0.000000" the point stood at index 1, so i is 1 and "0" remains, which the second
    // branch empties. "5.000000" also arrives with i at 1 but does not start with '0' and stays
    // "5". "0.500000" stops at the 5 with i at 2 and keeps its leading zero.
    if (i == 1 && s.size() > 1 && s[0] == '0')
        s.erase(0, 1);
    else if (i == 1 && s.size() == 1 && s[0] == '0')
        s.erase(0, 1);
    return CString(std::move(s));
}
