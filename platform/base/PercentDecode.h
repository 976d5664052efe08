#pragma once
// "%XY" escapes turned back into their bytes; a "%" not followed by two hex
// digits stands as it is.
#include <string>
#include <string_view>

std::string PercentDecode(std::string_view text);
// The value of one hex digit, -1 for any other character.
int HexDigitValue(char c);
