#pragma once
// Text stored one record a line keeps its tabs, line breaks and backslashes
// as the escapes \t, \n, \r and \\.
#include <optional>
#include <string>
#include <string_view>

// The text with its escapes resolved; nullopt for an unknown escape or a
// backslash at the end.
std::optional<std::string> UnescapeBackslashes(std::string_view text);
