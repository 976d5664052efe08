/*
 * Reads the image behind a DC or a bitmap and turns it into a PixelGrid, a PNG file or a text
 * sketch. Both ImageOf overloads give a null image when they cannot resolve the handle, which ends
 * as an empty grid or as false from SavePng. Their results are deep copies, so later drawing does
 * not change what a test has read. ScratchDC owns a memory DC and a bitmap for tests to draw on.
 */
#include "platform/testing/Pixels.h"

#include <algorithm>

#include "platform/gdi/WinUserDraw.h"
#include "platform/gdi/detail/DeviceContext.h"
#include "platform/testing/detail/ImageGrid.h"

namespace tidemark::testing {

PixelGrid detail::GridOfImage(const QImage& image)
{
    PixelGrid grid;
    if (image.isNull())
        return grid;
    grid.width = image.width();
    grid.height = image.height();
    grid.pixels.reserve(static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height));
    for (int y = 0; y < image.height(); ++y) {
        // Each line is read as 32-bit pixels, so the caller must pass an image in a 32-bit format.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            grid.pixels.push_back(gdi::detail::ToColorRef(line[x]));
    }
    return grid;
}

namespace {

QImage ImageOf(HDC hdc)
{
    auto surface = gdi::detail::SurfaceOf(hdc);
    if (!surface || !surface->Image())
        return {};
    if (auto dc = gdi::detail::LookupDC(hdc); dc && dc->memory && dc->s.bitmap && dc->s.bitmap->dib)
        dc->s.bitmap->PullDib();
    return surface->Image()->copy();
}

QImage ImageOf(HBITMAP bitmap)
{
    auto object = gdi::detail::LookupBitmap(bitmap);
    if (!object)
        return {};
    if (object->selectedCount == 0)
        object->PullDib();
    return object->image().copy();
}

}  // namespace

int PixelGrid::Count(COLORREF color) const
{
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), color));
}

PixelGrid ReadPixels(HDC hdc) { return detail::GridOfImage(ImageOf(hdc)); }
PixelGrid ReadPixels(HBITMAP bitmap) { return detail::GridOfImage(ImageOf(bitmap)); }

bool SavePng(HDC hdc, const std::string& path)
{
    const QImage image = ImageOf(hdc);
    return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

bool SavePng(HBITMAP bitmap, const std::string& path)
{
    const QImage image = ImageOf(bitmap);
    return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

std::string Sketch(const PixelGrid& grid, const RECT& area, COLORREF background)
{
    std::string out;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF c = grid.at(x, y);
            // Outside the grid `at` gives CLR_INVALID: a grid 2 pixels wide, sketched 4 wide, ends
            // each row in two blanks.
            out += c == CLR_INVALID ? ' ' : (c == background ? '.' : '#');
        }
        out += '\n';
    }
    return out;
}

ScratchDC::ScratchDC(int width, int height, COLORREF fill)
{
    HDC screen = ::GetDC(nullptr);
    m_dc = ::CreateCompatibleDC(screen);
    m_bitmap = ::CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(nullptr, screen);
    // Kept for the destructor, which must select it back before deleting, since a bitmap still
    // selected in a DC cannot be deleted.
    m_old = ::SelectObject(m_dc, m_bitmap);
    HBRUSH brush = ::CreateSolidBrush(fill);
    const RECT all{0, 0, width, height};
    ::FillRect(m_dc, &all, brush);
    ::DeleteObject(brush);
}

ScratchDC::~ScratchDC()
{
    ::SelectObject(m_dc, m_old);
    ::DeleteDC(m_dc);
    ::DeleteObject(m_bitmap);
}

}  // namespace tidemark::testing
