/*
 * Exercises BMP decoding and encoding, and the GDI calls that move pixels between bitmaps and raw
 * bits. A fixture struct lays out BMP files byte by byte, so pixels are checked against known
 * input and the encoder's output against the very same bytes. Parameterized cases spoil one part
 * of such a file and expect no bitmap and a reason. The later tests go through GDI: bits are
 * fetched and set, section memory is compared with what is drawn, and bitmaps around a size limit
 * are copied. Bitmaps selected into a DC here are selected out before they are deleted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gdi/BmpCodec.h"
#include "platform/gdi/Gdi.h"
#include "platform/testing/Pixels.h"
#include "tests/support/TempDir.h"

using tidemark::testing::ReadPixels;
using tidemark::testing::ScratchDC;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A BMP file built byte by byte: header, colour table, rows bottom-up.
struct BmpFixture {
    int width;
    int height;
    int bits;
    // RGBQUAD holds blue, green, red, reserved, so {0, 0, 255, 0} is red.
    std::vector<RGBQUAD> palette;
    // Bytes() copies row.size() bytes without a check, so a row must not exceed the stride, and
    // there must be at least `height` rows.
    std::vector<std::vector<uint8_t>> rowsTopDown;  // packed row bytes, without padding

    // With clrUsedZero the colour count in the header is 0, which in the format means a full table
    // for the depth; the table itself is still written from `palette`.
    std::vector<uint8_t> Bytes(bool clrUsedZero = false) const
    {
        // Rows are padded to whole 32-bit units: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32 =
        // 2 units, so 8 bytes.
        const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
        const size_t table = palette.size() * 4;
        const size_t off = 14 + 40 + table;
        // Zero filling supplies the row padding and the header fields not set below, among them
        // the compression field, where 0 means uncompressed.
        std::vector<uint8_t> out(off + stride * height, 0);
        // memcpy because several fields, such as the width at 18, are not aligned for a 32-bit
        // store. The value goes out in the machine's byte order, which has to be little-endian for
        // a valid file.
        auto u16 = [&](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
        auto u32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
        out[0] = 'B';
        out[1] = 'M';
        u32(2, static_cast<uint32_t>(out.size()));
        u32(10, static_cast<uint32_t>(off));
        // The info header begins at 14, right after the file header; its first field is its own
        // size.
        u32(14, 40);
        u32(18, static_cast<uint32_t>(width));
        u32(22, static_cast<uint32_t>(height));
        u16(26, 1);
        u16(28, static_cast<uint16_t>(bits));
        u32(34, static_cast<uint32_t>(stride * height));
        u32(46, clrUsedZero ? 0 : static_cast<uint32_t>(palette.size()));
        for (size_t i = 0; i < palette.size(); ++i)
            std::memcpy(&out[54 + 4 * i], &palette[i], 4);
        for (int y = 0; y < height; ++y) {
            const auto& row = rowsTopDown[static_cast<size_t>(y)];
            // The last picture row goes first in the file: with height 3, row 0 lands at stride *
            // 2. Only the row's own bytes are copied, so its padding stays zero.
            std::memcpy(&out[off + stride * (height - 1 - y)], row.data(), row.size());
        }
        return out;
    }
};

TEST(Bitmaps, EightBitBmpReadsWithItsPaletteAndWritesBackByteExact)
{
    // Only four of 256 possible colours are given, so the byte comparison at the end also requires
    // the encoder to keep the short table and its count.
    const BmpFixture fixture{5, 3, 8,
                             {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {10, 20, 30, 0}},
                             {{0, 1, 2, 3, 0}, {3, 3, 3, 3, 3}, {2, 1, 0, 1, 2}}};
    const auto bytes = fixture.Bytes();
    std::string error;
    HBITMAP bitmap = tidemark::gdi::DecodeBmp(bytes.data(), bytes.size(), &error);
    ASSERT_NE(bitmap, nullptr) << error;
    const auto g = ReadPixels(bitmap);
    EXPECT_EQ(g.width, 5);
    EXPECT_EQ(g.at(0, 0), kRed);
    EXPECT_EQ(g.at(1, 0), RGB(0, 255, 0));
    EXPECT_EQ(g.at(2, 0), kBlue);
    // Pixel (3, 1) has index 3, stored as blue 10, green 20, red 30; RGB() takes red first.
    EXPECT_EQ(g.at(3, 1), RGB(30, 20, 10));
    EXPECT_EQ(tidemark::gdi::EncodeBmp(bitmap, 8), bytes);
    ::DeleteObject(bitmap);
}

TEST(Bitmaps, TwentyFourBitBmpRoundTripsThroughAFile)
{
    ScratchDC s(7, 5, RGB(1, 2, 3));  // 7 pixels: rows need padding
    ::SetPixel(s.dc(), 0, 0, kRed);
    ::SetPixel(s.dc(), 6, 4, kBlue);
    ::SetPixel(s.dc(), 3, 2, RGB(200, 100, 50));
    testing_support::TempDir dir;
    const std::string path = dir.str() + "out.bmp";
    ASSERT_TRUE(tidemark::gdi::WriteBmpFile(path.c_str(), s.bitmap(), 24));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 7 pixels of 3 bytes are 21, padded to 24 per row, and there are 5 rows.
    EXPECT_EQ(written.size(), 14u + 40u + 24u * 5u);
    // 54 skips both headers, 24 * 4 skips the four lower rows, and 2 is the red byte of a blue,
    // green, red pixel.
    EXPECT_EQ(written[54 + 24 * 4 + 2], 255) << "the top row is the last one in the file, red first pixel";

    HBITMAP back = tidemark::gdi::ReadBmpFile(path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ReadPixels(back), s.Pixels());
    EXPECT_EQ(tidemark::gdi::EncodeBmp(back, 24), written);
    ::DeleteObject(back);
}

TEST(Bitmaps, SmallDepthsAndTopDownFilesRead)
{
    // 1 bit: 10 x 2, palette black/white.
    const BmpFixture mono{10, 2, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {{0xF0, 0x40}, {0x0F, 0x80}}};
    auto bytes = mono.Bytes(true);
    HBITMAP b1 = tidemark::gdi::DecodeBmp(bytes.data(), bytes.size());
    ASSERT_NE(b1, nullptr);
    auto g = ReadPixels(b1);
    // The highest bit is the leftmost pixel. 0xF0 makes pixels 0 to 3 white and 4 to 7 black; 0x40
    // makes pixel 8 black and pixel 9 white.
    EXPECT_EQ(g.at(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(g.at(4, 0), RGB(0, 0, 0));
    EXPECT_EQ(g.at(9, 0), RGB(255, 255, 255));
    EXPECT_EQ(g.at(8, 1), RGB(255, 255, 255));
    // The input has a colour count of 0, so equality requires the encoder to write 0 for a full
    // two-colour table too, unlike the count of 4 kept for the short 8-bit one.
    EXPECT_EQ(tidemark::gdi::EncodeBmp(b1, 1), bytes);

    // 4 bits: high nibble first.
    const BmpFixture nibble{3, 1, 4, {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}}, {{0x12, 0x00}}};
    bytes = nibble.Bytes();
    HBITMAP b4 = tidemark::gdi::DecodeBmp(bytes.data(), bytes.size());
    ASSERT_NE(b4, nullptr);
    g = ReadPixels(b4);
    // 0x12 holds index 1, red, then index 2, blue; the third pixel is the high nibble of the next
    // byte, index 0.
    EXPECT_EQ(g.at(0, 0), kRed);
    EXPECT_EQ(g.at(1, 0), kBlue);
    EXPECT_EQ(g.at(2, 0), RGB(0, 0, 0));

    // A negative height: rows top-down.
    const BmpFixture flipped{2, 2, 24, {}, {{0, 0, 255, 0, 0, 255}, {255, 0, 0, 255, 0, 0}}};
    bytes = flipped.Bytes();
    // Only the sign of the height field at offset 22 changes; the stored rows stay where Bytes()
    // put them.
    int32_t height = -2;
    std::memcpy(&bytes[22], &height, 4);
    // Rows were written bottom-up; as top-down the red row comes first.
    HBITMAP td = tidemark::gdi::DecodeBmp(bytes.data(), bytes.size());
    ASSERT_NE(td, nullptr);
    // Bytes() stored the fixture's second row, the blue one, first. Read top-down, that first
    // stored row is the top of the picture.
    EXPECT_EQ(ReadPixels(td).at(0, 0), kBlue);
    for (HBITMAP b : {b1, b4, td})
        ::DeleteObject(b);
}

struct BadCase {
    const char* name;
    // Damages the file in place; a plain function pointer is enough because the lambdas below
    // capture nothing.
    void (*spoil)(std::vector<uint8_t>&);
};
// Its name, not its bytes, in gtest's output.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadBmp : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadBmp, IsRefusedWithAReason)
{
    // Four pixels of 3 bytes make 12, already a multiple of 4, so the file has no padding and is
    // 54 + 48 = 102 bytes long. Cutting 5 bytes therefore removes real pixel data.
    const BmpFixture fixture{4, 4, 24, {}, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(12, 7))};
    auto bytes = fixture.Bytes();
    GetParam().spoil(bytes);
    std::string error;
    EXPECT_EQ(tidemark::gdi::DecodeBmp(bytes.data(), bytes.size(), &error), nullptr);
    EXPECT_FALSE(error.empty());
}

// The single-byte edits hit little-endian fields. b[12] is the third byte of the pixel offset,
// turning 54 into 0x7F0036, far past the end. b[21] is the top byte of the width, turning 4 into
// 0x40000004, whose size in bits no longer fits 32 bits. The last argument names each test after
// its case, so the names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Bitmaps, BadBmp,
    ::testing::Values(BadCase{"signature", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
                      BadCase{"truncated_pixels", [](std::vector<uint8_t>& b) { b.resize(b.size() - 5); }},
                      BadCase{"truncated_header", [](std::vector<uint8_t>& b) { b.resize(30); }},
                      BadCase{"offset_past_end", [](std::vector<uint8_t>& b) { b[12] = 0x7F; }},
                      BadCase{"bit_count", [](std::vector<uint8_t>& b) { b[28] = 7; }},
                      BadCase{"run_length", [](std::vector<uint8_t>& b) { b[30] = BI_RLE8; }},
                      BadCase{"huge", [](std::vector<uint8_t>& b) { b[21] = 0x40; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bitmaps, GetDibitsAndSetDibitsRoundTrip)
{
    ScratchDC s(3, 2);
    ::SetPixel(s.dc(), 0, 0, kRed);
    ::SetPixel(s.dc(), 2, 1, kBlue);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // Without bits and a bit count: the bitmap's own format.
    ASSERT_EQ(::GetDIBits(s.dc(), s.bitmap(), 0, 2, nullptr, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.bmiHeader.biWidth, 3);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);

    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biHeight = -2;  // ask for top-down rows
    // Three pixels of 3 bytes are 9, padded to 12 per row, for two rows.
    std::vector<uint8_t> bits(2 * 12);
    ASSERT_EQ(::GetDIBits(s.dc(), s.bitmap(), 0, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(bits[2], 255) << "first pixel of the top row is red (blue, green, red)";
    EXPECT_EQ(bits[12 + 6], 255) << "last pixel of the second row is blue";

    HDC screen = ::GetDC(nullptr);
    // The bitmap is made from the screen DC for its colour depth; a new memory DC would give a
    // monochrome one.
    HBITMAP copy = ::CreateCompatibleBitmap(screen, 3, 2);
    ::ReleaseDC(nullptr, screen);
    // The same header, still with its negative height, describes the bits on the way back, so both
    // directions agree on row order.
    ASSERT_EQ(::SetDIBits(nullptr, copy, 0, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(ReadPixels(copy), s.Pixels());
    ::DeleteObject(copy);
}

TEST(Bitmaps, DibSectionMemoryIsThePicture)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 4;
    // Negative for top-down memory, so pixel (x, y) is simply pixels[y * 4 + x] below.
    info.bmiHeader.biHeight = -3;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* raw = nullptr;
    HBITMAP section = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(raw, nullptr);
    auto* pixels = static_cast<uint32_t*>(raw);
    // A 32-bit pixel is 0x00RRGGBB, the reverse of COLORREF, so red is 0x00FF0000 here.
    pixels[1 * 4 + 2] = 0x00FF0000;  // red at (2, 1)
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, section);
    EXPECT_EQ(::GetPixel(dc, 2, 1), kRed);
    ::SetPixel(dc, 0, 2, kBlue);
    // The top byte is masked off because it carries no colour and its value is not part of this
    // check.
    EXPECT_EQ(pixels[2 * 4] & 0xFFFFFF, 0x0000FFu);
    DIBSECTION ds{};
    EXPECT_EQ(::GetObjectA(section, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    // The section reports the same address that CreateDIBSection handed out, not a copy.
    EXPECT_EQ(ds.dsBm.bmBits, raw);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(section);
}

TEST(Bitmaps, BottomUpDibSectionMemoryFollowsTheDrawingWhenDeselected)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* raw = nullptr;
    HBITMAP section = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_NE(section, nullptr);
    auto* bytes = static_cast<uint8_t*>(raw);
    // Two 24-bit pixels take 6 bytes, padded to 8, so the top row begins at bytes[8].
    bytes[2] = 255;  // bottom-left pixel red (the first row in memory is the bottom one)
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, section);
    // A write through the pointer has to show up in the DC once the section is selected.
    EXPECT_EQ(::GetPixel(dc, 0, 1), kRed);
    ::SetPixel(dc, 1, 0, kBlue);
    ::GdiFlush();
    EXPECT_EQ(bytes[8 + 3], 255) << "top-right pixel, in the second row of memory, is blue";
    ::SetPixel(dc, 0, 0, kBlue);
    ::SelectObject(dc, old);
    // No GdiFlush() comes between this SetPixel and the read, so selecting the section out must do
    // the work alone.
    EXPECT_EQ(bytes[8], 255) << "selecting the bitmap out brings the memory up to date too";
    ::DeleteDC(dc);
    ::DeleteObject(section);
}

TEST(Bitmaps, CreateDibitmapReadsPaletteBits)
{
    // BITMAPINFO declares room for one colour only; this struct has the same layout with two,
    // which is why it can be cast below.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = 4;
    info.header.biHeight = 1;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biClrUsed = 2;  // the table holds two colours
    info.colors[0] = {0, 0, 255, 0};
    info.colors[1] = {255, 0, 0, 0};
    const uint8_t bits[4] = {0, 1, 1, 0};
    HDC screen = ::GetDC(nullptr);
    HBITMAP bitmap = ::CreateDIBitmap(screen, &info.header, CBM_INIT, bits,
                                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    ASSERT_NE(bitmap, nullptr);
    const auto g = ReadPixels(bitmap);
    EXPECT_EQ(g.at(0, 0), kRed);
    EXPECT_EQ(g.at(1, 0), kBlue);
    ::DeleteObject(bitmap);
}

}  // namespace

// Bitmaps on either side of the size from which their pixels lie in memory
// of their own: they start black, keep the last row's last pixel, and copy whole.
TEST(Bitmaps, LargeBitmapsStartBlackAndCopyWhole)
{
    // 511 x 512 is 261,632 pixels and 512 x 512 is 262,144, which at 4 bytes each is exactly 1
    // MiB.
    const SIZE sizes[] = {{511, 512}, {512, 512}, {1024, 512}, {1280, 1024}};
    HDC screen = ::GetDC(nullptr);
    for (const SIZE size : sizes) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        const int right = size.cx - 1, bottom = size.cy - 1;
        HBITMAP from = ::CreateCompatibleBitmap(screen, size.cx, size.cy);
        HBITMAP to = ::CreateCompatibleBitmap(screen, size.cx, size.cy);
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        HDC a = ::CreateCompatibleDC(screen);
        HDC b = ::CreateCompatibleDC(screen);
        HGDIOBJ oldA = ::SelectObject(a, from);
        HGDIOBJ oldB = ::SelectObject(b, to);
        // Read before anything is drawn, to see the initial contents at the very end of the
        // pixels.
        EXPECT_EQ(::GetPixel(a, right, bottom), RGB(0, 0, 0));
        ::SetPixel(a, right, bottom, kRed);
        ::SetPixel(a, 0, bottom, kBlue);
        ASSERT_TRUE(::BitBlt(b, 0, 0, size.cx, size.cy, a, 0, 0, SRCCOPY));
        EXPECT_EQ(::GetPixel(b, right, bottom), kRed);
        EXPECT_EQ(::GetPixel(b, 0, bottom), kBlue);
        EXPECT_EQ(::GetPixel(b, right - 1, bottom), RGB(0, 0, 0));
        ::SelectObject(b, oldB);
        // The last row as the bitmap's bits hold it (32-bit, bottom-up: row 0).
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = size.cx;
        info.bmiHeader.biHeight = size.cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        std::vector<uint32_t> row(static_cast<size_t>(size.cx));
        ASSERT_EQ(::GetDIBits(b, to, 0, 1, row.data(), &info, DIB_RGB_COLORS), 1);
        EXPECT_EQ(row.back() & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(row.front() & 0xFFFFFF, 0x0000FFu);
        ::SelectObject(a, oldA);
        ::DeleteDC(a);
        ::DeleteDC(b);
        ::DeleteObject(from);
        ::DeleteObject(to);
    }
    ::ReleaseDC(nullptr, screen);
}
