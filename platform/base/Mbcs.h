#pragma once
// Double-byte text as code written for the Chinese code page handles it:
// IsDBCSLeadByte and the _mbs family work on GBK byte strings (the servers'
// and the stored records' text, before it is converted to UTF-8). A GBK
// character is one byte below 0x80 (or the single byte 0x80), or a lead byte
// 0x81-0xFE followed by a trail byte 0x40-0x7E or 0x80-0xFE. A lead byte
// without a valid trail (at the end, or before a NUL) counts as one
// character of one byte, so no function reads past the terminating NUL.
//
// Text inside the program is UTF-8 (CString); walk it with the UTF-8
// helpers of Utf8Chars.h, never with these.

#include <cstddef>

#include "platform/base/WinTypes.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_GBK 936u
#define CP_UTF8 65001u

#define _MBC_SINGLE 0
#define _MBC_LEAD 1
#define _MBC_TRAIL 2
#define _MBC_ILLEGAL (-1)

// Whether the byte starts a two-byte GBK character.
BOOL IsDBCSLeadByte(BYTE testChar);
// The same for the code page (936, or CP_ACP / CP_OEMCP, which are GBK
// here); FALSE for any other code page (UTF-8 has no double-byte leads).
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar);

int _ismbblead(unsigned int c);
int _ismbbtrail(unsigned int c);
// Whether the byte at current is a lead / trail byte, reading from start.
int _ismbslead(const unsigned char* start, const unsigned char* current);
int _ismbstrail(const unsigned char* start, const unsigned char* current);
// The kind of byte at index count of the string: _MBC_SINGLE, _MBC_LEAD,
// _MBC_TRAIL or _MBC_ILLEGAL (a trail byte that cannot follow its lead, or
// an index past the NUL).
int _mbsbtype(const unsigned char* str, size_t count);

// Bytes of the character at the pointer: 1 or 2 (0 at the NUL).
size_t _mbclen(const unsigned char* c);
// Characters up to the NUL.
size_t _mbslen(const unsigned char* str);
// Bytes of the first count characters / characters in the first count bytes
// (a final lead byte whose trail lies beyond count is not counted).
size_t _mbsnbcnt(const unsigned char* str, size_t count);
size_t _mbsnccnt(const unsigned char* str, size_t count);

// The next character; never past the NUL.
unsigned char* _mbsinc(const unsigned char* current);
// count characters on, stopping at the NUL.
unsigned char* _mbsninc(const unsigned char* str, size_t count);
// The character before current, reading from start; NULL at start.
unsigned char* _mbsdec(const unsigned char* start, const unsigned char* current);
// The character at the pointer as a number: the byte, or lead * 256 + trail.
unsigned int _mbsnextc(const unsigned char* str);

// First / last occurrence of the character c (a byte or lead * 256 + trail),
// matching whole characters only: a trail byte never matches a single byte.
unsigned char* _mbschr(const unsigned char* str, unsigned int c);
unsigned char* _mbsrchr(const unsigned char* str, unsigned int c);
// First occurrence of sub starting on a character boundary.
unsigned char* _mbsstr(const unsigned char* str, const unsigned char* sub);

// Comparisons character by character; the i forms fold ASCII letters only.
int _mbscmp(const unsigned char* a, const unsigned char* b);
int _mbsicmp(const unsigned char* a, const unsigned char* b);
int _mbsncmp(const unsigned char* a, const unsigned char* b, size_t countChars);
int _mbsnicmp(const unsigned char* a, const unsigned char* b, size_t countChars);
int _mbsnbcmp(const unsigned char* a, const unsigned char* b, size_t countBytes);
int _mbsnbicmp(const unsigned char* a, const unsigned char* b, size_t countBytes);

unsigned char* _mbscpy(unsigned char* dst, const unsigned char* src);
unsigned char* _mbscat(unsigned char* dst, const unsigned char* src);
// Copies at most countChars characters; the rest of those character places
// (counted in bytes of the source) is not padded. Adds a NUL when the source
// ended within the count.
unsigned char* _mbsncpy(unsigned char* dst, const unsigned char* src, size_t countChars);
// Copies at most countBytes bytes of whole characters: a character that would
// be cut is left out and its place filled with NUL, as are the bytes after the
// source's end, so a fixed field never ends in half a character.
unsigned char* _mbsnbcpy(unsigned char* dst, const unsigned char* src, size_t countBytes);

// In place: ASCII letters only; double-byte characters are kept whole
// (_mbsrev keeps each character's two bytes in order).
unsigned char* _mbsupr(unsigned char* str);
unsigned char* _mbslwr(unsigned char* str);
unsigned char* _mbsrev(unsigned char* str);
