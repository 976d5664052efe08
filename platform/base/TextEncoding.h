#pragma once
// Text encodings at the program's edges. Text inside the program is UTF-8;
// the servers, the stored binary records and older text files use GBK (the
// Windows Chinese code page, where the single byte 0x80 is the euro sign).
// Every function is thread-safe and never reads outside the given bytes.

#include <cstddef>
#include <string>
#include <string_view>

// GBK bytes to UTF-8. A byte that does not start a valid character (or a lead
// byte without its trail byte) becomes U+FFFD and decoding goes on with the
// next byte, so ASCII after a broken pair is never swallowed.
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 text to GBK bytes. A character GBK cannot hold, and every byte of
// malformed UTF-8, becomes '?'.
std::string Utf8ToGbk(std::string_view utf8);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF). The empty text is valid.
bool IsValidUtf8(std::string_view bytes);

// Text of a file as UTF-8: valid UTF-8 is kept (a leading byte-order mark is
// dropped), anything else is decoded as GBK, so files in either encoding load.
std::string DecodeFileText(std::string_view bytes);

// Number of bytes the text takes in GBK (as Utf8ToGbk would produce it).
size_t GbkByteLength(std::string_view utf8);

// The longest leading part of the text whose GBK form fits in maxGbkBytes,
// cut only between whole characters.
std::string TruncateUtf8ToGbkBytes(std::string_view utf8, size_t maxGbkBytes);

// Writes the text as GBK into a fixed-size byte field of a binary record:
// cut on whole characters to fit, the rest of the field zero-filled. With
// nulTerminate the text keeps at least one zero byte at the end (fieldSize-1
// bytes at most); without it the text may fill the whole field.
void CopyToGbkField(char* field, size_t fieldSize, std::string_view utf8, bool nulTerminate = true);

// Reads a GBK text field of a binary record as UTF-8: up to the first zero
// byte, never past fieldSize.
std::string ReadGbkField(const char* field, size_t fieldSize);
