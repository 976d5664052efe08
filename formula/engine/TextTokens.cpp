/*
 * Cuts text into delimiter-separated tokens and into pieces of a display width. Input is first
 * limited by UpToNul, so bytes after a NUL never reach a result. Tokens does the scan for both
 * SplitStringTokens and JoinTokens and hands back views into the caller's text, not copies.
 */
#include "formula/engine/TextTokens.h"

#include <string>
#include <string_view>
#include <vector>

#include "formula/engine/FormulaText.h"

namespace {

// Tokens separated by runs of delimiter characters. Unlike the C library's
// token scan this keeps no hidden state, so it is re-entrant.
std::vector<std::string_view> Tokens(std::string_view text, std::string_view delimiters)
{
    std::vector<std::string_view> tokens;
    size_t pos = 0;
    while (pos < text.size()) {
        pos = text.find_first_not_of(delimiters, pos);
        if (pos == std::string_view::npos)
            break;
        size_t end = text.find_first_of(delimiters, pos);
        if (end == std::string_view::npos)
            end = text.size();
        tokens.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return tokens;
}

std::string_view UpToNul(const CString& text)
{
    std::string_view s = text.str();
    const size_t nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

}  // namespace

int SplitStringTokens(const CString& text, const char* delimiters, CStringArray& parts)
{
    parts.RemoveAll();
    // Null delimiters act as an empty set: nothing separates, so a non-empty text comes back as
    // one part.
    for (std::string_view token : Tokens(UpToNul(text), delimiters ? delimiters : ""))
        parts.Add(CString(token));
    return parts.GetSize();
}

// The separator follows the last token too: "a,,b" with delimiter "," and separator ";" gives
// "a;b;".
CString JoinTokens(const CString& text, const CString& delimiters, const CString* separator)
{
    std::string out;
    for (std::string_view token : Tokens(UpToNul(text), delimiters.str())) {
        out.append(token);
        if (separator)
            out.append(separator->str());
    }
    return CString(std::move(out));
}

// A two-column character may overshoot the limit by one: with *width 3, "ab中c" yields "ab中", rest
// "c" and *width 4. A null width returns an empty string and leaves rest untouched.
CString SplitTextAtWidth(const CString& text, int* width, CString* rest)
{
    if (!width)
        return CString();
    const std::string_view s = UpToNul(text);
    std::string result;
    std::string remaining;
    int taken = 0;
    bool full = false;
    for (int pos = 0; static_cast<size_t>(pos) < s.size();) {
        const int length = CharLengthAt(s, pos);
        const unsigned char first = static_cast<unsigned char>(s[static_cast<size_t>(pos)]);
        int columns = 0;
        if (first >= 0x80)
            columns = 2;
        else if (first >= 32 && first <= 126)
            columns = 1;
        // Zero columns means a control byte or 127, which enters neither piece.
        if (columns > 0) {
            const std::string_view unit = s.substr(static_cast<size_t>(pos), static_cast<size_t>(length));
            if (!full && taken < *width) {
                result.append(unit);
                taken += columns;
            } else {
                full = true;
                remaining.append(unit);
            }
        }
        pos += length;
    }
    *width = taken;
    if (rest)
        *rest = CString(std::move(remaining));
    return CString(std::move(result));
}
