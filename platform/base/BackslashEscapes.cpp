/*
 * Turns backslash escapes back into their characters in one pass, taking the character after each
 * backslash at once, so an escaped backslash cannot begin another escape.
 */
#include "platform/base/BackslashEscapes.h"

std::optional<std::string> UnescapeBackslashes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: return std::nullopt;
        }
    }
    return out;
}
