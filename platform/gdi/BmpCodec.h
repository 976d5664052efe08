#pragma once
// BMP files: read with 1, 4, 8, 16, 24 and 32 bits per pixel (plain or with
// bit fields, rows either way up); written with 1, 4, 8, 24 or 32. A bitmap
// read from a file with a colour table keeps the table, so writing it back
// with the same depth gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"

namespace tidemark::gdi {

// Null for what is not a BMP file we read (a reason in *error): a bad
// signature, a file shorter than its headers declare, run-length data.
HBITMAP DecodeBmp(const void* data, size_t size, std::string* error = nullptr);
HBITMAP ReadBmpFile(const char* path, std::string* error = nullptr);

// The file bytes of the bitmap; colour tables for <= 8 bits are the
// bitmap's own when it has one that fits, else its colours when they fit,
// else a fixed table. Empty for a bad handle or depth.
std::vector<uint8_t> EncodeBmp(HBITMAP bitmap, int bitsPerPixel);
bool WriteBmpFile(const char* path, HBITMAP bitmap, int bitsPerPixel);

}  // namespace tidemark::gdi
