#pragma once
// Character rules of the formula language. Formula texts are UTF-8 inside the
// program; every operator, bracket, quote, separator and digit may also be
// written in its full-width form, and names are compared upper-cased with
// full-width letters and digits folded. A "character" below is one UTF-8
// sequence; a byte that does not start a valid sequence counts as a
// one-byte character that is neither ASCII nor a full-width symbol.

#include <cstdint>
#include <string_view>

#include "platform/base/CString.h"

// Byte length of the character at pos (1 for a broken sequence, 0 at or past
// the end).
int CharLengthAt(std::string_view text, int pos);
// Code point of the character at pos; a broken byte gives 0x110000 + byte.
uint32_t CodePointAt(std::string_view text, int pos);

// Byte length of the character at pos when it is the ASCII symbol or one of
// its full-width forms (blank: the ideographic space; '"' and '\'' also the
// curly quotes), else 0. Symbols: + - * / ! ( ) | ; , : > < = . $ # blank " '
int MatchSymbolChar(char symbol, std::string_view text, int pos);
// '.' gives 1; a full-width digit or period its length; anything else 0.
int IsNumberChar(std::string_view text, int pos);
// A non-ASCII character that is not one of the full-width symbols.
bool IsDbcsNameChar(std::string_view text, int pos);
// Length of a full-width symbol or ideographic space at pos, else 0.
int FullWidthSymbolLengthAt(std::string_view text, int pos);
// Length of a full-width operator character after which a minus is unary.
int FullWidthOperatorLengthAt(std::string_view text, int pos);

bool IsPeriodKeyword(const CString& text);
// One character: "．" and "。" become "."; a full-width digit its ASCII digit.
bool FoldFullWidthDigit(CString& character);
CString FoldFullWidthText(const CString& text);
// Upper-cased, full-width letters to ASCII capitals, full-width digits folded.
CString FoldFullWidthName(const CString& text);
// FoldFullWidthName, blanks trimmed at both ends, upper-cased.
CString NormalizeName(const CString& text);
// Shortens a "%f" text for display: 12.500000 -> 12.5, 5.000000 -> 5,
// 0.000000 -> "".
CString TrimNumberText(const CString& text);
