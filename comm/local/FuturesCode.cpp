/*
 * Shortens a futures code by a rule chosen from its market number: leading characters are kept,
 * some digits are dropped, and two groups may gain a final 'A'. The output is written only on
 * success.
 */
#include "comm/local/FuturesCode.h"

#include <cctype>
#include <string>

namespace {

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

BOOL NormalizeFuturesCode(const StockCode* in, StockCode* out)
{
    if (!in || !out || (in->m_wMarket & 0xF000) != 0x4000)
        return FALSE;
    // The code ends at its first zero byte or at the blank padding.
    int length = 0;
    while (length < 6 && in->m_szCode[length] != 0 && in->m_szCode[length] != ' ')
        ++length;
    char c[6];
    for (int i = 0; i < 6; ++i)
        c[i] = i < length ? in->m_szCode[i] : 0;
    bool anyNonLetter = false;
    for (int i = 0; i < length; ++i)
        anyNonLetter = anyNonLetter || !IsLetter(c[i]);
    // Refuses codes made of letters alone, and empty ones.
    if (!anyNonLetter)
        return FALSE;

    // Characters picked from beyond the code's end are zeros: the result
    // ends at the first of them.
    std::string result;
    auto finish = [&result] {
        if (size_t nul = result.find('\0'); nul != std::string::npos)
            result.resize(nul);
    };
    uint16_t key = in->m_wMarket & 0xFFF0;
    int low = in->m_wMarket & 0x000F;
    if (key == 0x4100) {
        if (!IsLetter(c[0]))
            return FALSE;
        result += c[0];
        // "A0801" takes the characters from index 3 and gives "A01"; "A01" is kept as it is.
        if (length > 3)
            result += std::string{c[3], c[4], c[5]};
        else
            result += std::string{c[1], c[2], c[3]};
        // The zeros must go first, or the 'A' would land behind one and be cut off later.
        finish();
        // "A0801" has the even number 08 and becomes "A01A"; "A0901" stays "A01".
        if (c[0] == 'A' && IsDigit(c[1]) && IsDigit(c[2]) && ((c[1] - '0') * 10 + (c[2] - '0')) % 2 == 0 &&
            result.size() < 6)
            result += 'A';
    } else if (key == 0x4200 || key == 0x4500 || (key == 0x4400 && low != 1)) {
        if (!IsLetter(c[0]) && !IsLetter(c[1]))
            return FALSE;
        result = std::string{c[0], c[1]};
        // "CU0905" and "CU05" both give "CU05".
        if (length > 4)
            result += std::string{c[4], c[5]};
        else
            result += std::string{c[2], c[3]};
    } else if (key == 0x4300) {
        if (!IsLetter(c[0]) && !IsLetter(c[1]))
            return FALSE;
        result = std::string{c[0], c[1]};
        // "WS805" gives "WS05", and the even 8 then adds the 'A'; "WS905" stays "WS05".
        if (length > 4)
            result += std::string{c[3], c[4]};
        else
            result += std::string{c[2], c[3]};
        finish();
        bool special = (c[0] == 'W' && c[1] == 'S') || (c[0] == 'S' && c[1] == 'R');
        if (special && IsDigit(c[2]) && (c[2] - '0') % 2 == 0 && result.size() < 6)
            result += 'A';
    } else if (key == 0x4610 || key == 0x4620) {
        if (length < 2)
            return FALSE;
        // Drops digits except in the last two places: "IF0905" becomes "IF05".
        for (int i = 0; i < length; ++i)
            if (i >= length - 2 || !IsDigit(c[i]))
                result += c[i];
    } else {
        return FALSE;
    }
    finish();
    // Built separately, so in and out may be the same object.
    StockCode converted{};
    converted.m_wMarket = in->m_wMarket;
    for (size_t i = 0; i < 6 && i < result.size(); ++i)
        converted.m_szCode[i] = result[i];
    *out = converted;
    return TRUE;
}
