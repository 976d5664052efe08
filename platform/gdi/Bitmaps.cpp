// Bitmaps: device-dependent and DIB-section bitmaps, and the DIB transfer
// functions.

#include <algorithm>
#include <cstring>

#include "platform/gdi/detail/DeviceContext.h"
#include "platform/gdi/detail/Dib.h"

namespace tidemark::gdi::detail {
namespace {

// Nothing sensible is larger; refusing keeps a corrupt size from taking the memory.
constexpr int64_t kMaxPixels = int64_t{1} << 28;

// Splits the signed DIB height: biHeight -100 becomes 100 rows stored top-down. The colours are
// not part of the Dib record, so PullDib and PushDib add the bitmap's colour table themselves.
DibFormat FormatOfDib(const BitmapObject::Dib& dib)
{
    DibFormat f;
    f.width = dib.header.biWidth;
    f.height = std::abs(dib.header.biHeight);
    f.bottomUp = dib.header.biHeight > 0;
    f.bitCount = dib.header.biBitCount;
    f.compression = dib.header.biCompression;
    std::copy(std::begin(dib.masks), std::end(dib.masks), f.masks);
    return f;
}

}  // namespace

// Closes any painter while the image it draws on still exists.
BitmapObject::~BitmapObject() { EndPainting(); }

DeviceInfo BitmapObject::Info() const
{
    DeviceInfo info;
    info.bitsPixel = bitsPixel;
    return info;
}

// Decodes the DIB section's memory into the image, so that pixels the program wrote through its
// pointer are seen. It overwrites the whole image. Plain bitmaps have no such memory, and a shared
// one already is the image.
void BitmapObject::PullDib()
{
    if (!dib || dib->shared)
        return;
    DibFormat f = FormatOfDib(*dib);
    f.colors = colorTable;
    QImage* target = Image();
    DecodeDibRows(f, dib->bits.get(), 0, f.height, *target);
}

// The opposite way to PullDib: encodes the image into the DIB section's memory, so that the
// program's pointer shows what was drawn.
void BitmapObject::PushDib()
{
    if (!dib || dib->shared)
        return;
    DibFormat f = FormatOfDib(*dib);
    f.colors = colorTable;
    EncodeDibRows(image(), f, 0, f.height, dib->bits.get());
}

// Makes a black bitmap. A zero or negative size gives a 1 x 1 monochrome one; null means too many
// pixels or no memory for the image.
std::shared_ptr<BitmapObject> NewBitmap(int width, int height, int bitsPixel)
{
    if (width <= 0 || height <= 0) {
        width = height = 1;
        bitsPixel = 1;
    }
    // Multiplied in 64 bits, since 65536 x 65536 would overflow an int. 16384 x 16384 is exactly
    // the limit and still passes.
    if (static_cast<int64_t>(width) * height > kMaxPixels)
        return nullptr;
    QImage image = NewSurfaceImage(QSize(width, height));
    if (image.isNull())
        return nullptr;
    image.fill(Qt::black);
    auto bitmap = std::make_shared<BitmapObject>();
    // Only depths 1 and 32 exist from here on. Both use the same kind of image; bitsPixel alone
    // marks a bitmap as monochrome.
    bitmap->bitsPixel = bitsPixel == 1 ? 1 : 32;
    bitmap->Reset(std::move(image));
    return bitmap;
}

std::shared_ptr<BitmapObject> NewBitmapFromImage(QImage image)
{
    if (image.isNull())
        return nullptr;
    // Images in one of the two accepted formats are kept as they are. Others are converted, to the
    // premultiplied format when they have alpha so that it is not lost.
    if (image.format() != kSurfaceFormat && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : kSurfaceFormat);
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->Reset(std::move(image));
    return bitmap;
}

// The colour table that GetDIBits uses for a bitmap, and the palette of a DC
// for DIB_PAL_COLORS.
const std::vector<PALETTEENTRY>* PaletteOf(DeviceContext* dc)
{
    return dc && dc->s.palette ? &dc->s.palette->entries : nullptr;
}

}  // namespace tidemark::gdi::detail

using namespace tidemark::gdi::detail;

// Creates the bitmap at depth 1 or 32 and, when bits are given, repacks their rows into DIB layout
// so that DecodeDibRows can read them. A zero width or height gives NewBitmap's 1 x 1 bitmap and
// the bits are not read.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width < 0 || height < 0 || planes > 1 || bitsPerPixel > 32)
        return nullptr;
    const int depth = bitsPerPixel <= 1 ? 1 : 32;
    auto bitmap = NewBitmap(width, height, depth);
    if (!bitmap)
        return nullptr;
    if (bits && width > 0 && height > 0) {
        // Device-dependent rows are padded to 16 bits and run top-down.
        DibFormat f;
        f.width = width;
        f.height = height;
        f.bottomUp = false;
        f.bitCount = static_cast<int>(bitsPerPixel);
        // In a monochrome bitmap a 0 bit is black and a 1 bit white; GetBitmapBits and
        // SetBitmapBits use the same table.
        if (f.bitCount == 1)
            f.colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        // 16-bit pixels are read as 5-5-5, so 0x7C00 is pure red.
        if (f.bitCount == 16) {
            f.masks[0] = 0x7C00;
            f.masks[1] = 0x03E0;
            f.masks[2] = 0x001F;
        }
        // For other depths, such as 4 or 8, the caller gives no colour table to decode with, so
        // the bitmap stays black.
        if (f.bitCount != 1 && f.bitCount != 16 && f.bitCount != 24 && f.bitCount != 32)
            return Register<HBITMAP>(bitmap);
        // The source rows are padded to 2 bytes, DIB rows to 4. Ten monochrome pixels take 2 bytes
        // here and 4 in the DIB, so rows are copied one by one into a zeroed buffer.
        const size_t stride16 = ((static_cast<size_t>(width) * f.bitCount + 15) / 16) * 2;
        const size_t stride32 = f.Stride();
        std::vector<uint8_t> rows(stride32 * static_cast<size_t>(height), 0);
        for (int y = 0; y < height; ++y)
            std::memcpy(rows.data() + y * stride32, static_cast<const uint8_t*>(bits) + y * stride16, stride16);
        DecodeDibRows(f, rows.data(), 0, height, *bitmap->Image());
    }
    return Register<HBITMAP>(bitmap);
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm)
{
    if (!bm)
        return nullptr;
    return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return nullptr;
    // A memory DC is as deep as the bitmap selected into it: a new memory
    // DC still holds its 1 x 1 monochrome one.
    const int depth = dc->memory && dc->s.bitmap && dc->s.bitmap->bitsPixel == 1 ? 1 : 32;
    auto bitmap = NewBitmap(width, height, depth);
    return bitmap ? Register<HBITMAP>(bitmap) : nullptr;
}

HBITMAP CreateDiscardableBitmap(HDC hdc, int width, int height) { return CreateCompatibleBitmap(hdc, width, height); }

// The size comes from header and the pixel format from info. The result has depth 32 even for a
// monochrome DIB, and its pixels are filled only with CBM_INIT and both pointers present;
// otherwise it stays black.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage)
{
    if (!header)
        return nullptr;
    const int width = header->biWidth;
    const int height = std::abs(header->biHeight);
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > int64_t{1} << 28)
        return nullptr;
    auto dc = LookupDC(hdc);
    auto bitmap = NewBitmap(width, height, 32);
    if (!bitmap)
        return nullptr;
    if ((init & CBM_INIT) && bits && info) {
        DibFormat f;
        if (!ReadDibFormat(info, SIZE_MAX, usage, PaletteOf(dc.get()), f))
            return nullptr;
        DecodeDibRows(f, static_cast<const uint8_t*>(bits), 0, f.height, *bitmap->Image());
        // Kept so that GetDIBits can draw on the same colours when asked for 8 bits or fewer.
        bitmap->colorTable = f.colors;
    }
    return Register<HBITMAP>(bitmap);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD)
{
    // Cleared first, so that the caller holds null after each failing return below.
    if (bits)
        *bits = nullptr;
    DibFormat f;
    auto dc = LookupDC(hdc);
    if (!ReadDibFormat(info, SIZE_MAX, usage, PaletteOf(dc.get()), f))
        return nullptr;
    if (static_cast<int64_t>(f.width) * f.height > int64_t{1} << 28)
        return nullptr;
    auto dib = std::make_unique<BitmapObject::Dib>();
    dib->header = info->bmiHeader;
    std::copy(std::begin(f.masks), std::end(f.masks), dib->masks);
    dib->size = f.ImageSize();
    // Zeroed, and nothrow so that lack of memory ends in a null handle instead of an exception.
    dib->bits.reset(new (std::nothrow) uint8_t[dib->size]());
    if (!dib->bits)
        return nullptr;
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->bitsPixel = f.bitCount == 1 ? 1 : 32;
    bitmap->colorTable = f.colors;
    // Only 32-bit top-down rows without compression can serve as the surface image directly. Other
    // layouts get an image of their own, kept in step by PullDib and PushDib.
    if (f.bitCount == 32 && f.compression == BI_RGB && !f.bottomUp) {
        // The image works on the caller's memory itself.
        dib->shared = true;
        // QImage does not copy or own this memory. The Dib is moved into the same bitmap below,
        // which keeps the pixels alive for the image.
        bitmap->Reset(QImage(dib->bits.get(), f.width, f.height, static_cast<qsizetype>(f.Stride()), kSurfaceFormat));
    } else {
        QImage image(f.width, f.height, kSurfaceFormat);
        if (image.isNull())
            return nullptr;
        bitmap->Reset(std::move(image));
    }
    // Read before the move empties dib; the move passes on ownership and leaves the address
    // unchanged.
    if (bits)
        *bits = dib->bits.get();
    bitmap->dib = std::move(dib);
    // Needs bitmap->dib to be set. For an image of its own it also gives the pixels their first
    // values, since QImage leaves them uninitialised.
    bitmap->PullDib();
    return Register<HBITMAP>(bitmap);
}

int GetDIBits(HDC hdc, HBITMAP hbitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage)
{
    auto bitmap = LookupBitmap(hbitmap);
    if (!bitmap || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    // A pull replaces the whole image, so it is skipped while the bitmap is selected into a DC.
    if (bitmap->selectedCount == 0)
        bitmap->PullDib();
    const QImage& image = bitmap->image();
    BITMAPINFOHEADER& h = info->bmiHeader;
    // With no buffer and a bit count of 0 the header is filled in and the colour table left alone.
    if (!bits && h.biBitCount == 0) {
        // Only the bitmap's own format is asked for.
        h.biWidth = image.width();
        h.biHeight = image.height();
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bitmap->dib ? bitmap->dib->header.biBitCount : bitmap->bitsPixel);
        h.biCompression = BI_RGB;
        // DIB rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, which become 32
        // bytes.
        h.biSizeImage = static_cast<DWORD>(((image.width() * h.biBitCount + 31) / 32) * 4 * image.height());
        h.biClrUsed = 0;
        return image.height();
    }
    DibFormat f;
    f.width = image.width();
    f.height = image.height();
    // The sign of the caller's height picks the row order; its size is replaced by the bitmap's
    // below. Zero counts as bottom-up.
    f.bottomUp = h.biHeight >= 0;
    f.bitCount = h.biBitCount;
    if (f.bitCount != 1 && f.bitCount != 4 && f.bitCount != 8 && f.bitCount != 16 && f.bitCount != 24 &&
        f.bitCount != 32)
        return 0;
    if (f.bitCount <= 8) {
        f.colors = ChooseColorTable(image, f.bitCount, bitmap->colorTable);
        RGBQUAD* table = info->bmiColors;
        const size_t full = size_t{1} << f.bitCount;
        // Writes the full table whatever the number of colours, so the caller's record needs room
        // for 2, 16 or 256 entries. Unused ones become black.
        for (size_t i = 0; i < full; ++i)
            table[i] = i < f.colors.size() ? f.colors[i] : RGBQUAD{0, 0, 0, 0};
        // Palette indexes are 16-bit and overwrite the start of the table just written, as 0, 1, 2
        // and so on.
        if (usage == DIB_PAL_COLORS) {
            auto* indexes = reinterpret_cast<WORD*>(info->bmiColors);
            for (size_t i = 0; i < full; ++i)
                indexes[i] = static_cast<WORD>(i);
        }
        // In a DIB header 0 stands for a full table; 200 colours at 8 bits are stored as 200.
        h.biClrUsed = f.colors.size() == full ? 0 : static_cast<DWORD>(f.colors.size());
    } else {
        h.biClrUsed = 0;
    }
    h.biWidth = f.width;
    h.biHeight = f.bottomUp ? f.height : -f.height;
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(f.ImageSize());
    // Without a buffer the call still has filled the header and colour table, which is how a
    // caller learns the size to allocate.
    if (!bits)
        return f.height;
    if (start >= static_cast<UINT>(f.height))
        return 0;
    const int rows = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(f.height) - start));
    EncodeDibRows(image, f, static_cast<int>(start), rows, static_cast<uint8_t*>(bits));
    static_cast<void>(hdc);
    return rows;
}

int SetDIBits(HDC hdc, HBITMAP hbitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    auto bitmap = LookupBitmap(hbitmap);
    if (!bitmap || !bits || !info)
        return 0;
    DibFormat f;
    auto dc = LookupDC(hdc);
    if (!ReadDibFormat(info, SIZE_MAX, usage, PaletteOf(dc.get()), f))
        return 0;
    if (start >= static_cast<UINT>(f.height))
        return 0;
    const int rows = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(f.height) - start));
    // The DIB's rows land on the bitmap as if the DIB had the bitmap's height.
    QImage* image = bitmap->Image();
    // The rows are written straight into the image, so no painter may still be open on it.
    bitmap->EndPainting();
    DibFormat placed = f;
    // For a bottom-up DIB of 10 rows on a bitmap of 100, the first stored row lands on image row
    // 99, not row 9.
    placed.height = std::max(f.height, image->height());
    DecodeDibRows(placed, static_cast<const uint8_t*>(bits), static_cast<int>(start), rows, *image);
    if (f.bitCount <= 8)
        bitmap->colorTable = f.colors;
    // Brings a DIB section's own memory up to date. It comes after the colour table is replaced,
    // because the encoding uses that table.
    bitmap->PushDib();
    return rows;
}

namespace {

// An empty 32-bit bitmap of the DIB's size, for decoding the DIB to draw it
// on the DC, and the DIB's format; null when the DC, the bits or the format
// are wanting.
std::shared_ptr<BitmapObject> NewDibSource(HDC hdc, const void* bits, const BITMAPINFO* info, UINT usage, DibFormat& f)
{
    auto dc = LookupDC(hdc);
    if (!dc || !bits || !info)
        return nullptr;
    if (!ReadDibFormat(info, SIZE_MAX, usage, PaletteOf(dc.get()), f))
        return nullptr;
    // The bitmap is still black; the caller decodes the rows it needs into it with the format left
    // in f.
    return NewBitmap(f.width, f.height, 32);
}

// Runs draw with a memory DC that holds the decoded source; what draw gives.
template <class Draw>
auto DrawFromSource(HDC hdc, const std::shared_ptr<BitmapObject>& source, Draw draw)
{
    HBITMAP handle = Register<HBITMAP>(source);
    HDC memory = CreateCompatibleDC(hdc);
    SelectObject(memory, handle);
    const auto result = draw(memory);
    // The DC goes before the bitmap, which is still selected into it. The caller's shared pointer
    // keeps the source alive during draw.
    DeleteDC(memory);
    DeleteObject(handle);
    return result;
}

}  // namespace

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int xSource, int ySource, int widthSource,
                  int heightSource, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    DibFormat f;
    auto source = NewDibSource(hdc, bits, info, usage, f);
    if (!source)
        return 0;
    DecodeDibRows(f, static_cast<const uint8_t*>(bits), 0, f.height, *source->Image());
    // Source rectangles of DIB functions count rows from the bottom for bottom-up DIBs.
    const int top = f.bottomUp ? f.height - ySource - heightSource : ySource;
    const BOOL ok = DrawFromSource(hdc, source, [&](HDC memory) {
        return StretchBlt(hdc, x, y, width, height, memory, xSource, top, widthSource, heightSource, rop);
    });
    // A successful call reports the source rows; a negative height, which mirrors the picture,
    // counts by its size.
    return ok ? std::abs(heightSource) : 0;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int xSource, int ySource, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    DibFormat f;
    auto source = NewDibSource(hdc, bits, info, usage, f);
    if (!source)
        return 0;
    // The inner max keeps a start past the last row from turning into a huge unsigned count:
    // height 100 and startScan 120 give 0 rows.
    const int rows = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(std::max(0, f.height - static_cast<int>(startScan)))));
    DecodeDibRows(f, static_cast<const uint8_t*>(bits), static_cast<int>(startScan), rows, *source->Image());
    // Converts the lower edge to a row from the top: for 100 rows, ySource 10 and height 20, a
    // bottom-up DIB is read from row 70.
    const int top = f.bottomUp ? f.height - ySource - static_cast<int>(height) : ySource;
    DrawFromSource(hdc, source, [&](HDC memory) {
        return BitBlt(hdc, x, y, static_cast<int>(width), static_cast<int>(height), memory, xSource, top, SRCCOPY);
    });
    return rows;
}

LONG GetBitmapBits(HBITMAP hbitmap, LONG size, LPVOID bits)
{
    auto bitmap = LookupBitmap(hbitmap);
    if (!bitmap)
        return 0;
    const QImage& image = bitmap->image();
    const int depth = bitmap->bitsPixel;
    const size_t stride16 = ((static_cast<size_t>(image.width()) * depth + 15) / 16) * 2;
    const size_t total = stride16 * static_cast<size_t>(image.height());
    // A null buffer asks for the byte count only.
    if (!bits)
        return static_cast<LONG>(total);
    DibFormat f;
    f.width = image.width();
    f.height = image.height();
    f.bottomUp = false;
    f.bitCount = depth;
    if (depth == 1)
        f.colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // The encoder pads rows to 4 bytes, while the caller gets rows padded to 2, so the image is
    // encoded here first and copied row by row.
    std::vector<uint8_t> rows(f.ImageSize());
    EncodeDibRows(image, f, 0, f.height, rows.data());
    size_t copied = 0;
    auto* out = static_cast<uint8_t*>(bits);
    // A negative size is taken as 0 and copies nothing.
    for (int y = 0; y < f.height && copied < static_cast<size_t>(std::max<LONG>(size, 0)); ++y) {
        // The last row may be cut short: with 40-byte rows and a size of 100, the copies are 40,
        // 40 and 20 bytes.
        const size_t n = std::min(stride16, static_cast<size_t>(size) - copied);
        std::memcpy(out + copied, rows.data() + y * f.Stride(), n);
        copied += n;
    }
    return static_cast<LONG>(copied);
}

LONG SetBitmapBits(HBITMAP hbitmap, DWORD size, const void* bits)
{
    auto bitmap = LookupBitmap(hbitmap);
    if (!bitmap || !bits)
        return 0;
    QImage* image = bitmap->Image();
    const int depth = bitmap->bitsPixel;
    const size_t stride16 = ((static_cast<size_t>(image->width()) * depth + 15) / 16) * 2;
    // Only whole rows are taken, never more than the bitmap has. With 40-byte rows, 100 bytes set
    // 2 rows and the result is 80; the rows below keep their pixels.
    const int rows = static_cast<int>(std::min<size_t>(size / std::max<size_t>(stride16, 1), static_cast<size_t>(image->height())));
    DibFormat f;
    f.width = image->width();
    f.height = image->height();
    f.bottomUp = false;
    f.bitCount = depth;
    if (depth == 1)
        f.colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    std::vector<uint8_t> padded(f.ImageSize(), 0);
    for (int y = 0; y < rows; ++y)
        std::memcpy(padded.data() + y * f.Stride(), static_cast<const uint8_t*>(bits) + y * stride16, stride16);
    // Closes a painter before the image is written directly, as SetDIBits does.
    bitmap->EndPainting();
    DecodeDibRows(f, padded.data(), 0, rows, *image);
    return static_cast<LONG>(static_cast<size_t>(rows) * stride16);
}

BOOL GetBitmapDimensionEx(HBITMAP hbitmap, LPSIZE dimension)
{
    auto bitmap = LookupBitmap(hbitmap);
    if (!bitmap || !dimension)
        return FALSE;
    *dimension = bitmap->dimension;
    return TRUE;
}

BOOL SetBitmapDimensionEx(HBITMAP hbitmap, int width, int height, LPSIZE previous)
{
    auto bitmap = LookupBitmap(hbitmap);
    if (!bitmap)
        return FALSE;
    // Read out before the new value replaces it.
    if (previous)
        *previous = bitmap->dimension;
    // Only a stored pair of numbers for the program; the pixel size does not change.
    bitmap->dimension = {width, height};
    return TRUE;
}
