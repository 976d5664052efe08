#pragma once
// For use inside the controls layer: reading the readable resource files
// (dialog templates, menus, accelerator tables) line by line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"

namespace tidemark::controls::detail {

struct Token {
    enum Kind { Word, String, Number, Symbol } kind = Word;
    std::string text;  // the word, the unescaped string, the symbol
    long long number = 0;

    bool Is(std::string_view word) const;  // a word, compared without case
    bool IsSymbol(char c) const { return kind == Symbol && text.size() == 1 && text[0] == c; }
};

// The tokens of one line: words, "strings" with C escapes, numbers (decimal,
// 0x hex, signed) and the symbols | , ; a '#' or "//" outside a string
// starts a comment. False with a message for an unterminated string.
bool TokenizeLine(std::string_view line, std::vector<Token>& tokens, std::string* error);

// The lines of a text (CR LF or LF); a UTF-8 byte-order mark is skipped.
std::vector<std::string_view> SplitLines(std::string_view text);

// The text of resources/<kind>/<name><extension>; nullopt when there is none.
std::optional<std::string> ReadResourceText(std::string_view kind, std::string_view name, std::string_view extension);

// A resource name as the text of its file name: "130" for MAKEINTRESOURCE(130).
std::string ResourceNameText(const char* name);

// A style expression from tokens[pos] up to a ',' or the end: names of
// style constants or numbers joined with '|', each possibly after NOT.
// Adds to `set` and `cleared`; false with a message for an unknown name.
bool ParseStyleExpression(const std::vector<Token>& tokens, size_t& pos, DWORD& set, DWORD& cleared,
                          std::string* error);

}  // namespace tidemark::controls::detail
