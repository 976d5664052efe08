#pragma once
// For use inside the drawing layer: device-independent bitmap layouts and
// their conversion to and from images.

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/WinGdi.h"

namespace tidemark::gdi::detail {

struct DibFormat {
    int width = 0;
    int height = 0;  // rows, always positive
    bool bottomUp = true;
    int bitCount = 32;
    DWORD compression = BI_RGB;
    DWORD masks[3]{};  // red, green, blue for 16 and 32 bits
    std::vector<RGBQUAD> colors;
    size_t headerSize = sizeof(BITMAPINFOHEADER);  // header plus masks, before the colour table

    size_t Stride() const { return ((static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32) * 4; }
    size_t ImageSize() const { return Stride() * static_cast<size_t>(height); }
};

// Reads a BITMAPINFO (or BITMAPCOREHEADER) and its colour table. `available`
// bounds what may be read (SIZE_MAX when the caller vouches for it);
// `palette` resolves DIB_PAL_COLORS tables. False for what is not a DIB we
// read: bad sizes, unknown bit counts, run-length compression.
bool ReadDibFormat(const void* info, size_t available, UINT usage, const std::vector<PALETTEENTRY>* palette,
                   DibFormat& format);

// Rows [firstRow, firstRow + rows) of the DIB, counted in its own order
// (from the bottom for bottom-up DIBs), decoded into `image` (which has the
// DIB's full size). `bits` holds those rows only. Images get 0xFFRRGGBB
// pixels; 32-bit DIBs keep their fourth byte as alpha when `keepAlpha`.
void DecodeDibRows(const DibFormat& format, const uint8_t* bits, int firstRow, int rows, QImage& image,
                   bool keepAlpha = false);

// The colour table for encoding the image with few bits: the given table
// when there is one, the image's own colours when they fit, else a fixed
// table (grey pair, the 16 basic colours, or a 6x6x6 cube with greys).
std::vector<RGBQUAD> ChooseColorTable(const QImage& image, int bitCount, const std::vector<RGBQUAD>& preferred);

// Encodes rows [firstRow, firstRow + rows) of the image in the format (its
// colours must already be chosen) into `out`, in the DIB's own row order.
void EncodeDibRows(const QImage& image, const DibFormat& format, int firstRow, int rows, uint8_t* out);

}  // namespace tidemark::gdi::detail
