#pragma once
// Pixels for tests: what a DC or a bitmap holds, scratch drawing surfaces,
// PNG files of them for a person to look at, and sketches of pixel areas for
// assertion messages.

#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"

namespace tidemark::testing {

// The pixels of a surface as COLORREF values, row by row from the top.
struct PixelGrid {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;

    // CLR_INVALID outside the grid.
    COLORREF at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return CLR_INVALID;
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    bool operator==(const PixelGrid&) const = default;
    // How many pixels have the colour.
    int Count(COLORREF color) const;
};

// The whole image a DC draws on (a memory DC's bitmap, a window's backing
// image), in the image's own coordinates; empty for a bad handle.
PixelGrid ReadPixels(HDC hdc);
PixelGrid ReadPixels(HBITMAP bitmap);

// Writes the image a DC draws on, or a bitmap, as a PNG file.
bool SavePng(HDC hdc, const std::string& path);
bool SavePng(HBITMAP bitmap, const std::string& path);

// Rows of the area as text: '.' for the background colour, '#' for any
// other, one line per row; for failure messages.
std::string Sketch(const PixelGrid& grid, const RECT& area, COLORREF background);

// A memory DC with a new colour bitmap selected, filled with one colour.
class ScratchDC {
public:
    ScratchDC(int width, int height, COLORREF fill = RGB(255, 255, 255));
    ~ScratchDC();
    ScratchDC(const ScratchDC&) = delete;
    ScratchDC& operator=(const ScratchDC&) = delete;

    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }
    PixelGrid Pixels() const { return ReadPixels(m_bitmap); }
    COLORREF Pixel(int x, int y) const { return Pixels().at(x, y); }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

}  // namespace tidemark::testing
