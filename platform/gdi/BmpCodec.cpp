/*
 * Turns BMP file bytes into a registered bitmap handle and a bitmap handle back into file bytes.
 * Reading goes from ReadBmpFile through DecodeBmp, which checks signature, header and pixel range
 * in that order before it creates a bitmap; writing goes from WriteBmpFile through EncodeBmp,
 * which builds the whole file in memory first. The two directions meet in the bitmap's colorTable:
 * the decoder stores the file's table there and the encoder offers it to ChooseColorTable.
 */
#include "platform/gdi/BmpCodec.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/base/FileReplace.h"
#include "platform/base/PathMap.h"
#include "platform/gdi/detail/DeviceContext.h"
#include "platform/gdi/detail/Dib.h"

using namespace tidemark::gdi::detail;

namespace tidemark::gdi {
namespace {

bool Fail(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return false;
}

// Low byte first whatever the host order: 0x1234 is stored as 34 12. The buffer must already reach
// at + 1, as nothing here grows it.
void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

HBITMAP DecodeBmp(const void* data, size_t size, std::string* error)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size < sizeof(BITMAPFILEHEADER) + 12) {
        Fail(error, "too short for a BMP file");
        return nullptr;
    }
    if (bytes[0] != 'B' || bytes[1] != 'M') {
        Fail(error, "not a BMP file");
        return nullptr;
    }
    // The top byte is widened before its shift, since 0x80 or more shifted by 24 would not fit an
    // int.
    const uint32_t offBits = bytes[10] | (bytes[11] << 8) | (bytes[12] << 16) | (static_cast<uint32_t>(bytes[13]) << 24);
    DibFormat f;
    if (!ReadDibFormat(bytes + sizeof(BITMAPFILEHEADER), size - sizeof(BITMAPFILEHEADER), DIB_RGB_COLORS, nullptr, f)) {
        Fail(error, "unsupported or damaged bitmap header");
        return nullptr;
    }
    // offBits > size is tested before the subtraction, which would otherwise wrap: size 100 with
    // offBits 120 must fail, not yield a huge remainder.
    if (offBits < sizeof(BITMAPFILEHEADER) || offBits > size || size - offBits < f.ImageSize()) {
        Fail(error, "file shorter than its pixels");
        return nullptr;
    }
    // The image is 32 bits deep whatever the file's depth; the file's palette is kept beside it in
    // colorTable.
    auto bitmap = NewBitmap(f.width, f.height, 32);
    if (!bitmap) {
        Fail(error, "bitmap too large");
        return nullptr;
    }
    DecodeDibRows(f, bytes + offBits, 0, f.height, *bitmap->Image());
    bitmap->colorTable = f.colors;
    return Register<HBITMAP>(bitmap);
}

HBITMAP ReadBmpFile(const char* path, std::string* error)
{
    if (!path) {
        Fail(error, "no path");
        return nullptr;
    }
    std::ifstream in(ToNativePath(path), std::ios::binary);
    if (!in) {
        Fail(error, "cannot open the file");
        return nullptr;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodeBmp(bytes.data(), bytes.size(), error);
}

std::vector<uint8_t> EncodeBmp(HBITMAP hbitmap, int bitsPerPixel)
{
    auto bitmap = LookupBitmap(hbitmap);
    if (!bitmap || (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24 &&
                    bitsPerPixel != 32))
        return {};
    if (bitmap->selectedCount == 0)
        bitmap->PullDib();
    const QImage& image = bitmap->image();
    DibFormat f;
    f.width = image.width();
    f.height = image.height();
    f.bitCount = bitsPerPixel;
    if (bitsPerPixel <= 8)
        f.colors = ChooseColorTable(image, bitsPerPixel, bitmap->colorTable);
    // Example: 256 colours take 1024 bytes, so the pixels start at 14 + 40 + 1024 = 1078; at 24
    // bits the table is empty and they start at 54.
    const size_t tableSize = f.colors.size() * sizeof(RGBQUAD);
    const size_t offBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + tableSize;
    std::vector<uint8_t> out(offBits + f.ImageSize(), 0);
    out[0] = 'B';
    out[1] = 'M';
    PutU32(out, 2, static_cast<uint32_t>(out.size()));
    PutU32(out, 10, static_cast<uint32_t>(offBits));
    const size_t h = sizeof(BITMAPFILEHEADER);
    PutU32(out, h + 0, sizeof(BITMAPINFOHEADER));
    PutU32(out, h + 4, static_cast<uint32_t>(f.width));
    PutU32(out, h + 8, static_cast<uint32_t>(f.height));
    PutU16(out, h + 12, 1);
    PutU16(out, h + 14, static_cast<uint16_t>(bitsPerPixel));
    PutU32(out, h + 16, BI_RGB);
    PutU32(out, h + 20, static_cast<uint32_t>(f.ImageSize()));
    // Pixels per metre left 0, as device bitmaps give them; the table's
    // length is written out unless it is full.
    const size_t full = bitsPerPixel <= 8 ? size_t{1} << bitsPerPixel : 0;
    // A 4-bit table of 16 entries writes 0, one of 10 entries writes 10; at 24 and 32 bits both
    // sides are 0.
    PutU32(out, h + 32, f.colors.size() == full ? 0u : static_cast<uint32_t>(f.colors.size()));
    for (size_t i = 0; i < f.colors.size(); ++i) {
        const RGBQUAD& q = f.colors[i];
        const size_t at = h + sizeof(BITMAPINFOHEADER) + 4 * i;
        out[at] = q.rgbBlue;
        out[at + 1] = q.rgbGreen;
        out[at + 2] = q.rgbRed;
        out[at + 3] = 0;
    }
    EncodeDibRows(image, f, 0, f.height, out.data() + offBits);
    return out;
}

bool WriteBmpFile(const char* path, HBITMAP bitmap, int bitsPerPixel)
{
    if (!path)
        return false;
    const std::vector<uint8_t> bytes = EncodeBmp(bitmap, bitsPerPixel);
    // Nothing is written when encoding fails, so a file already at path keeps its content.
    if (bytes.empty())
        return false;
    return ReplaceFileContent(path, bytes.data(), bytes.size()) != FALSE;
}

}  // namespace tidemark::gdi
