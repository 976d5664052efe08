#pragma once
// Pictures in any format Qt reads (BMP, PNG, JPEG, GIF, ICO): as 32-bit
// bitmaps that keep the picture's transparency (premultiplied alpha, ready
// for AlphaBlend with AC_SRC_ALPHA), with a key colour made transparent, and
// the frames of animated GIFs.

#include <cstddef>
#include <vector>

#include "platform/gdi/WinGdi.h"

namespace tidemark::gdi {

// Null when the picture cannot be read.
HBITMAP LoadPictureFile(const char* path);
HBITMAP LoadPictureData(const void* data, size_t size);
// Every pixel of the key colour becomes fully transparent.
HBITMAP LoadPictureFileKeyed(const char* path, COLORREF key);
HBITMAP LoadPictureDataKeyed(const void* data, size_t size, COLORREF key);

// The frames of an animated picture, each composed over the ones before as a
// viewer shows it, with how long it stays (milliseconds). A still picture
// gives one frame; an unreadable one none.
struct PictureFrame {
    HBITMAP bitmap = nullptr;
    int delayMs = 0;
};
std::vector<PictureFrame> LoadPictureFrames(const char* path);
std::vector<PictureFrame> LoadPictureFramesData(const void* data, size_t size);

// The picture's size without decoding it; {0, 0} when it cannot be read.
SIZE PictureSize(const char* path);

}  // namespace tidemark::gdi
