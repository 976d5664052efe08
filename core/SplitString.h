#pragma once
#include <vector>

#include "platform/base/Array.h"
#include "platform/base/CString.h"

// Splits text at every occurrence of the delimiter (any length, compared byte
// for byte). The remainder after the last delimiter is always a piece, so
// "a;b;" gives three pieces and an empty text one. An empty delimiter gives
// the whole text as one piece. Returns the number of pieces.
int SplitString(const CString& text, const char* delimiter, CStringArray& out);

// The same split at one character, into a vector.
std::vector<CString> SplitFields(const CString& text, char separator);
