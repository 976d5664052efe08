#pragma once
// Small text helpers of the formula engine that the main program also calls.

#include "platform/base/Array.h"
#include "platform/base/CString.h"

// Splits text at runs of delimiter characters (no empty tokens); returns the
// number of parts.
int SplitStringTokens(const CString& text, const char* delimiters, CStringArray& parts);
// The tokens of text concatenated, each followed by the separator when given.
CString JoinTokens(const CString& text, const CString& delimiters, const CString* separator);
// Cuts text for a fixed-width display without splitting a character: printable
// ASCII counts 1 column, any other character 2, control characters are
// dropped, the scan stops at a NUL. Units are taken while the width so far is
// below *width; *width becomes the width taken and rest the remaining units.
CString SplitTextAtWidth(const CString& text, int* width, CString* rest);
