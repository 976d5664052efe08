/*
 * Turns readable resource text into tokens and style bits. ReadResourceText loads a file,
 * SplitLines cuts it into lines, TokenizeLine breaks a line into tokens, and ParseStyleExpression
 * reads a run of them; callers chain these steps themselves, as none of them calls the next. The
 * two parsers report failure by returning false and filling the error string when one is given. No
 * state is kept between calls.
 */
#include "platform/controls/detail/ResourceText.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/controls/DialogTemplate.h"
#include "platform/gdi/Resources.h"

namespace tidemark::controls::detail {

namespace {

// The casts matter: the ctype functions are undefined for a negative char, which bytes of UTF-8
// text can be.
bool IsWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

// Only bare words match, so a quoted "NOT" stays a string.
bool Token::Is(std::string_view word) const { return kind == Word && Lower(text) == Lower(word); }

// On failure the tokens read before the error stay in the vector.
bool TokenizeLine(std::string_view line, std::vector<Token>& tokens, std::string* error)
{
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < line.size() && line[i + 1] == '/')) {
            break;
        } else if (c == '"') {
            Token token;
            token.kind = Token::String;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // The index moves past the character at once, so line[i] below is the one after
                // it: "a""b" gives a"b.
                char d = line[i++];
                if (d == '"') {
                    // A doubled quote inside a string stands for one quote.
                    if (i < line.size() && line[i] == '"') {
                        token.text += '"';
                        ++i;
                        continue;
                    }
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    switch (e) {
                    case 'n': token.text += '\n'; break;
                    case 't': token.text += '\t'; break;
                    case 'r': token.text += '\r'; break;
                    case '0': token.text += '\0'; break;
                    // Also serves \" and \\, which stand for the character itself.
                    default: token.text += e; break;
                    }
                    continue;
                }
                token.text += d;
            }
            if (!closed) {
                if (error)
                    *error = "unterminated string";
                return false;
            }
            tokens.push_back(std::move(token));
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   ((c == '-' || c == '+') && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1])))) {
            size_t end = i + 1;
            // Letters are taken along with the digits so that 12ab is one bad number, not a number
            // and a word; this also takes in 0x1F, which base 0 reads as 31. The same base reads a
            // leading zero as octal: 010 is 8.
            while (end < line.size() && std::isalnum(static_cast<unsigned char>(line[end])))
                ++end;
            const std::string text(line.substr(i, end - i));
            char* stop = nullptr;
            const long long value = std::strtoll(text.c_str(), &stop, 0);
            if (!stop || *stop) {
                if (error)
                    *error = "bad number '" + text + "'";
                return false;
            }
            Token token;
            token.kind = Token::Number;
            token.text = text;
            token.number = value;
            tokens.push_back(std::move(token));
            i = end;
        } else if (IsWordStart(c)) {
            size_t end = i + 1;
            while (end < line.size() && IsWordChar(line[end]))
                ++end;
            Token token;
            token.kind = Token::Word;
            token.text = std::string(line.substr(i, end - i));
            tokens.push_back(std::move(token));
            i = end;
        } else if (c == '|' || c == ',') {
            Token token;
            token.kind = Token::Symbol;
            token.text = std::string(1, c);
            tokens.push_back(std::move(token));
            ++i;
        } else {
            if (error)
                *error = std::string("unexpected character '") + c + "'";
            return false;
        }
    }
    return true;
}

// The views point into the given text, which must outlive them. Blank lines are kept, so an index
// plus one is the line number, but a final line break adds no empty line: "a\n\nb\n" gives three.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::string> ReadResourceText(std::string_view kind, std::string_view name, std::string_view extension)
{
    const std::string folder = gdi::ResourceFolder();
    // A name with a slash or ".." could lead out of the folder of its kind. The empty name that
    // ResourceNameText gives for null is refused here too.
    if (folder.empty() || name.empty() || name.find('/') != std::string_view::npos ||
        name.find("..") != std::string_view::npos)
        return std::nullopt;
    std::ifstream file(folder + "/" + std::string(kind) + "/" + std::string(name) + std::string(extension),
                       std::ios::binary);
    if (!file)
        return std::nullopt;
    // Reading in binary keeps CR LF, which SplitLines handles. An empty file gives an empty
    // string, not nullopt.
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string ResourceNameText(const char* name)
{
    if (!name)
        return {};
    // A value below 65536 is not an address but a number passed as one, and must not be read as
    // text.
    if ((reinterpret_cast<uintptr_t>(name) >> 16) == 0)
        return std::to_string(static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
    // "#130" names resource 130.
    if (name[0] == '#')
        return name + 1;
    return name;
}

bool ParseStyleExpression(const std::vector<Token>& tokens, size_t& pos, DWORD& set, DWORD& cleared,
                          std::string* error)
{
    bool expectTerm = true;
    // The ',' is left unread with pos on it, so the caller goes on from there. For 0x10 | NOT 0x2
    // the result is 0x10 added to set, 0x2 added to cleared and pos moved by four. A bit in both
    // is not resolved here, and earlier terms stay added when a later one fails.
    while (pos < tokens.size() && !tokens[pos].IsSymbol(',')) {
        const Token& token = tokens[pos];
        if (!expectTerm) {
            if (!token.IsSymbol('|')) {
                if (error)
                    *error = "expected '|' before '" + token.text + "'";
                return false;
            }
            expectTerm = true;
            ++pos;
            continue;
        }
        bool negate = false;
        size_t at = pos;
        if (tokens[at].Is("NOT")) {
            negate = true;
            ++at;
            if (at >= tokens.size()) {
                if (error)
                    *error = "NOT without a style";
                return false;
            }
        }
        DWORD value = 0;
        if (tokens[at].kind == Token::Number) {
            value = static_cast<DWORD>(tokens[at].number);
        } else if (tokens[at].kind == Token::Word) {
            auto known = StyleValue(tokens[at].text);
            if (!known) {
                if (error)
                    *error = "unknown style '" + tokens[at].text + "'";
                return false;
            }
            value = *known;
        } else {
            if (error)
                *error = "expected a style, found '" + tokens[at].text + "'";
            return false;
        }
        if (negate)
            cleared |= value;
        else
            set |= value;
        pos = at + 1;
        expectTerm = false;
    }
    // An expression with no terms is accepted and changes nothing; a dangling '|' is refused.
    if (expectTerm && pos > 0 && tokens[pos - 1].IsSymbol('|')) {
        if (error)
            *error = "style expression ends with '|'";
        return false;
    }
    return true;
}

}  // namespace tidemark::controls::detail
