#pragma once
// How a typed text matches a stock in the keyboard wizard: at the start of
// its code, name or pinyin initials, further inside one of them, or not at all.

#include <string_view>

class CStockInfo;

// The three texts of a stock as the wizard compares them: the code (at most
// six characters), the name without trailing blanks and the pinyin initials,
// all upper-cased (ASCII letters only; Chinese characters stay).
struct StockMatchTexts {
    std::string_view code;
    std::string_view name;
    std::string_view pinyin;
};

// 0 when the code, else the name, else the initials begins with text; the
// position (> 0) of text in the first of the three that holds it further
// inside; -1 when none holds it. For the Shenzhen A-share market (0x1201) and
// a text of at least two characters beginning "00", the code without its
// first two characters is tried first against the text without them (a text
// of exactly two characters whole), and a hit there counts as 0.
// text is already upper-cased.
int MatchStockText(const StockMatchTexts& stock, unsigned marketType, std::string_view text);

// The same for a stock record, reading and upper-casing its texts on each call.
int MatchStockText(const CStockInfo& stock, std::string_view text);

// ASCII upper case of a UTF-8 text.
std::string UpperAscii(std::string_view text);
