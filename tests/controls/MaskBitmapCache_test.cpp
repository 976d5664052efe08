// Bitmap files read from disk (with and without palettes, short and damaged
// files), the colour-key blit, and the glyph strip the push buttons draw from.

#include "controls/MaskBitmapCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/WinUserDraw.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/controls/ControlsTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using tidemark::testing::ScratchDC;

// Appends the low byte first, as bitmap files store numbers: 0x4D42 goes in as 0x42, 0x4D, the
// letters BM.
void Put16(std::string& s, std::uint16_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A bitmap file of `width` x 2 pixels; 8-bit files get a grey ramp table
// of `tableEntries` entries, 24-bit files are filled with red.
std::string BitmapFile(int width, std::uint16_t bitCount, std::uint32_t coloursUsed, int tableEntries)
{
    // Rows are padded to a multiple of four bytes. Four pixels take (96 + 31) / 32 * 4 = 12 bytes
    // at 24 bits and (32 + 31) / 32 * 4 = 4 bytes at 8 bits, the divisions rounding down.
    const int stride = ((width * bitCount + 31) / 32) * 4;
    std::string info;
    // The order of these calls is the layout of the 40-byte info header. A positive height means
    // the rows run bottom-up, which makes no difference here because both rows are alike.
    Put32(info, 40);
    Put32(info, static_cast<std::uint32_t>(width));
    Put32(info, 2);
    Put16(info, 1);
    Put16(info, bitCount);
    Put32(info, 0);
    Put32(info, static_cast<std::uint32_t>(stride * 2));
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, coloursUsed);
    Put32(info, 0);
    // A table entry is blue, green, red and a spare byte, so pixel value 7 shows as RGB(7, 7, 7).
    // Appending a list of characters keeps the zero bytes, at which a C string would end.
    for (int i = 0; i < tableEntries; ++i) {
        const char grey = static_cast<char>(i);
        info += {grey, grey, grey, 0};
    }
    std::string bits;
    // 24-bit pixels are stored blue, green, red, so 0xFF in the third byte of each makes pure red.
    // Other depths are filled with the value 7.
    for (int row = 0; row < 2; ++row)
        for (int b = 0; b < stride; ++b)
            bits += bitCount == 24 ? static_cast<char>((b % 3) == 2 ? 0xFF : 0) : static_cast<char>(7);
    std::string file;
    Put16(file, 0x4D42);
    Put32(file, static_cast<std::uint32_t>(14 + info.size() + bits.size()));
    Put32(file, 0);
    // The offset of the pixels: 54 without a colour table, 14 + 40 + 256 * 4 = 1078 with a full
    // one.
    Put32(file, static_cast<std::uint32_t>(14 + info.size()));
    return file + info + bits;
}

class BitmapFileTest : public ::testing::Test {
protected:
    void SetUp() override { controls_test::EnsureGui(); }
    testing_support::TempDir dir;
};

TEST_F(BitmapFileTest, TwentyFourBitFileMakesTheBitmapButNoPalette)
{
    const std::string path = dir.write("red.bmp", BitmapFile(4, 24, 0, 0));
    CBitmap bitmap;
    CPalette palette;
    ASSERT_TRUE(LoadBitmapFile(bitmap, path, &palette));
    EXPECT_EQ(palette.GetSafeHandle(), nullptr);
    const auto pixels = tidemark::testing::ReadPixels(static_cast<HBITMAP>(bitmap));
    ASSERT_EQ(pixels.width, 4);
    EXPECT_EQ(pixels.at(3, 1), RGB(255, 0, 0));
}

TEST_F(BitmapFileTest, EightBitFileWithoutColoursUsedGetsFullPalette)
{
    // At 8 bits, zero colours used stands for the full 256 entries, so the loader has to work out
    // the table size itself.
    const std::string path = dir.write("grey.bmp", BitmapFile(4, 8, 0, 256));
    CBitmap bitmap;
    CPalette palette;
    ASSERT_TRUE(LoadBitmapFile(bitmap, path, &palette));
    EXPECT_EQ(palette.GetEntryCount(), 256);
    const auto pixels = tidemark::testing::ReadPixels(static_cast<HBITMAP>(bitmap));
    EXPECT_EQ(pixels.at(0, 0), RGB(7, 7, 7));
}

TEST_F(BitmapFileTest, BadFilesFailAndLeaveTheOutputsAlone)
{
    const std::string good = BitmapFile(4, 24, 0, 0);
    std::string wrongType = good;
    wrongType[0] = 'X';
    std::string undrawable = BitmapFile(4, 24, 0, 0);
    // The width sits 4 bytes into the info header, low byte first. 4 is stored as 04 00 00 00, so
    // clearing this one byte is enough.
    undrawable[14 + 4] = 0;  // zero width: no bitmap can be made of it
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"one byte short of the headers", good.substr(0, 14 + 39)},
        {"header cut", good.substr(0, 10)},
        {"wrong type", wrongType},
        {"bitmap cannot be created", undrawable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("bad.bmp", c.bytes);
        CBitmap bitmap;
        ScratchDC keep(3, 3);
        // The bitmap holds a handle of its own before the call. Finding the same one afterwards
        // shows that a failed load does not replace or detach it.
        HBITMAP before = static_cast<HBITMAP>(::CopyImage(keep.bitmap(), IMAGE_BITMAP, 0, 0, 0));
        bitmap.Attach(before);
        EXPECT_FALSE(LoadBitmapFile(bitmap, path, nullptr));
        EXPECT_EQ(static_cast<HBITMAP>(bitmap), before);
    }
    CBitmap bitmap;
    EXPECT_FALSE(LoadBitmapFile(bitmap, (dir / "absent.bmp").string(), nullptr));
}

TEST(DrawTransparentTest, KeyPixelsKeepTheTargetAndOthersAreCopied)
{
    controls_test::EnsureGui();
    constexpr COLORREF key = RGB(255, 0, 255);
    ScratchDC source(6, 4, key);
    // The right and bottom edges of a RECT are exclusive, so the red covers x 2 to 3 and y 1 to 2.
    // Drawn at (5, 5) it lands on x 7 to 8 and y 6 to 7, which puts (9, 7) just outside.
    const RECT inner{2, 1, 4, 3};
    HBRUSH red = ::CreateSolidBrush(RGB(200, 0, 0));
    ::FillRect(source.dc(), &inner, red);
    ::DeleteObject(red);
    ScratchDC target(20, 10, RGB(0, 128, 0));

    DrawTransparent(target.dc(), 5, 5, 6, 4, source.dc(), 0, 0, key);
    EXPECT_EQ(target.Pixel(5, 5), RGB(0, 128, 0));
    EXPECT_EQ(target.Pixel(7, 6), RGB(200, 0, 0));
    EXPECT_EQ(target.Pixel(8, 7), RGB(200, 0, 0));
    EXPECT_EQ(target.Pixel(9, 7), RGB(0, 128, 0));
    // Stretched to twice the size.
    DrawTransparent(target.dc(), 0, 0, 6, 4, source.dc(), 0, 0, key, 12, 8);
    // Doubled from (0, 0), the red covers x 4 to 7 and y 2 to 5. These two points are its opposite
    // corners, and the first draw left both green.
    EXPECT_EQ(target.Pixel(4, 2), RGB(200, 0, 0));
    EXPECT_EQ(target.Pixel(7, 5), RGB(200, 0, 0));
    EXPECT_EQ(target.Pixel(1, 1), RGB(0, 128, 0));
}

TEST(MaskBitmapCacheTest, ImagesAreDrawnByIndexWithTheirKeyAndOutOfRangeDrawsNothing)
{
    controls_test::EnsureGui();
    constexpr COLORREF key = RGB(255, 0, 255);
    ScratchDC strip(12, 4, key);  // three 4 x 4 images
    ::SetPixel(strip.dc(), 4 + 1, 1, RGB(10, 20, 30));
    // The coloured pixel at (5, 1) of the strip is (1, 1) within image 1. Drawn at (2, 2) it
    // appears at (3, 3); the image's other 15 pixels are key colour, so 99 of the 100 target
    // pixels stay white.
    CMaskBitmapCache cache;
    cache.SetImageSize(4, 4);
    cache.SetStrip(static_cast<HBITMAP>(::CopyImage(strip.bitmap(), IMAGE_BITMAP, 0, 0, 0)));
    cache.SetColourKey(key);
    ASSERT_EQ(cache.ImageCount(), 3);

    ScratchDC target(10, 10, RGB(255, 255, 255));
    CMaskBitmapCache::DrawState state;
    // PrepareDraw and EndDraw bracket the draws and share this state object.
    ASSERT_TRUE(cache.PrepareDraw(state));
    EXPECT_TRUE(cache.DrawImage(target.dc(), 2, 2, 1));
    EXPECT_FALSE(cache.DrawImage(target.dc(), 2, 2, 3));
    EXPECT_FALSE(cache.DrawImage(target.dc(), 2, 2, -1));
    cache.EndDraw(state);
    const auto pixels = target.Pixels();
    EXPECT_EQ(pixels.at(3, 3), RGB(10, 20, 30));
    EXPECT_EQ(pixels.Count(RGB(255, 255, 255)), 99);
}

TEST(MaskBitmapCacheTest, MissingStripResourceLeavesTheCacheEmpty)
{
    controls_test::EnsureGui();
    CMaskBitmapCache cache;
    EXPECT_FALSE(cache.LoadStrip(59999));
    EXPECT_FALSE(cache.HasStrip());
    EXPECT_EQ(cache.ImageCount(), 0);
    // An empty cache has to answer each call with failure, so a caller that did not ask HasStrip
    // first still draws nothing.
    EXPECT_FALSE(cache.MapSysColors());
    CMaskBitmapCache::DrawState state;
    EXPECT_FALSE(cache.PrepareDraw(state));
    ScratchDC target(4, 4, RGB(1, 2, 3));
    EXPECT_FALSE(cache.DrawImage(target.dc(), 0, 0, 0));
    EXPECT_EQ(target.Pixels().Count(RGB(1, 2, 3)), 16);
}

TEST(MaskBitmapCacheTest, ButtonGlyphStripDrawsOnTheButtonFace)
{
    controls_test::EnsureGui();
    ASSERT_TRUE(EnsureGlyphStrip());
    EXPECT_EQ(GlyphStrip().ImageWidth(), 9);
    EXPECT_GT(GlyphStrip().ImageCount(), 0);
    const COLORREF face = RGB(90, 160, 210);
    ScratchDC target(40, 20, face);
    // The rectangle is 9 by 9 to match the glyph width, so 81 would be the count if the whole cell
    // were opaque.
    DrawGlyph(target.dc(), 0, RECT{5, 5, 14, 14});
    DrawGlyph(target.dc(), GlyphStrip().ImageCount(), RECT{20, 5, 29, 14});
    tidemark::testing::SavePng(target.bitmap(), testing_support::PicturePath("glyphs.png"));
    const auto pixels = target.Pixels();
    int drawn = 0;
    for (int y = 5; y < 14; ++y)
        for (int x = 5; x < 14; ++x) {
            EXPECT_NE(pixels.at(x, y), RGB(255, 0, 255));
            drawn += pixels.at(x, y) != face;
        }
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 81);  // the key lets the face through around the glyph
    // ASSERT stops at the first wrong pixel, where EXPECT could report up to 400 of them.
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            ASSERT_EQ(pixels.at(x, y), face);  // index == count draws nothing
}

}  // namespace
