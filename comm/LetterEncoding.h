#pragma once
// Binary values in ini files as letters, two characters per byte, low half
// first ('A' plus the half), and the scramble of stored passwords.
//
// Two encoders are read back by one decoder:
// - unsigned (profile binary values): 'A' + (b & 15), 'A' + (b >> 4);
// - signed (site records, the common record, scrambled passwords): the byte
//   as a signed value v gives 'A' + v % 16 and 'A' + v / 16, both truncated
//   toward zero, so bytes from 0x80 give characters below 'A'.
// Decoder: byte i = (c[2i] + 16 * c[2i+1] - 81) mod 256.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::string EncodeLettersUnsigned(const void* data, size_t length);
std::string EncodeLettersSigned(const void* data, size_t length);

// Decodes up to outSize bytes, stopping at the first zero character or at an
// unpaired last character; returns the number of bytes written.
size_t DecodeLetters(std::string_view letters, void* out, size_t outSize);
std::vector<uint8_t> DecodeLetters(std::string_view letters);

// One round of the password scramble: a random non-zero first byte, each
// byte XORed with the one before it (from the end), signed letters. seed 0
// picks the first byte from a generator seeded with the time.
std::string ScramblePassword(std::string_view text, uint8_t seed = 0);
// Undoes one round; an empty text for an empty or broken value.
std::string UnscramblePassword(std::string_view letters);

// Stored passwords go through two rounds.
std::string ScrambleStoredPassword(std::string_view text);
std::string UnscrambleStoredPassword(std::string_view letters);
