#pragma once
// "%XY" escapes turned back into their bytes; a "%" not followed by two hex
// digits stands as it is.
#include <string>
#include <string_view>

std::string PercentDecode(std::string_view text);
// Every byte outside the unreserved set (letters, digits, "-_.~") as "%XY",
// so a value put into an address cannot change the address around it.
std::string PercentEncode(std::string_view text);
// The value of one hex digit, -1 for any other character.
int HexDigitValue(char c);
