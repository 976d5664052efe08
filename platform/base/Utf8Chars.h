#pragma once
// Character-wise work on the program's UTF-8 text. CString holds UTF-8, so its
// GetLength, Left and Mid count bytes; code written for double-byte strings
// that steps, counts or cuts characters uses these instead. A byte that does
// not start a well-formed UTF-8 character counts as a character of one byte,
// so every function walks any bytes safely.
//
// For widths in GBK bytes (fixed record fields, edit limits, columns counted
// in half-width characters) see GbkByteLength and TruncateUtf8ToGbkBytes in
// TextEncoding.h.

#include <cstddef>
#include <string_view>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// Bytes of the character starting at the byte offset (0 at or past the end).
size_t Utf8CharBytes(std::string_view text, size_t at);
// As much of the text as fits a buffer of maxCount bytes with its NUL, cut
// between whole characters, copied there; the bytes copied. The buffer is
// not null and maxCount is at least 1.
int CopyWholeChars(std::string_view text, char* buffer, int maxCount);
// Characters in the text.
int Utf8CharCount(std::string_view text);
// The byte offset of the next character / of the character before (0 at the start).
size_t Utf8NextChar(std::string_view text, size_t at);
size_t Utf8PrevChar(std::string_view text, size_t at);
// The byte offset where the character with the index starts (the text's size
// when the index is at or past the end; 0 for a negative index).
size_t Utf8OffsetOfChar(std::string_view text, int charIndex);
// The index of the character holding the byte offset.
int Utf8CharIndexAt(std::string_view text, size_t offset);
// The code point of the character at the byte offset; U+FFFD for a broken
// byte, 0 at the end.
char32_t Utf8CharAt(std::string_view text, size_t at);

// Left, Mid and Right counted in characters.
CString Utf8Left(const CString& text, int nCount);
CString Utf8Mid(const CString& text, int nFirst, int nCount = -1);
CString Utf8Right(const CString& text, int nCount);

// The next / previous character of a UTF-8 string, as CharNextA and CharPrevA
// step through the program's text (never past the NUL, never before start).
LPSTR CharNextA(LPCSTR current);
LPSTR CharPrevA(LPCSTR start, LPCSTR current);
inline LPSTR CharNext(LPCSTR current) { return CharNextA(current); }
inline LPSTR CharPrev(LPCSTR start, LPCSTR current) { return CharPrevA(start, current); }
