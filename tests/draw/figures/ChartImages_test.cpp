/*
 * Draws small picture files with the image helpers and probes the target for key, ink and ground
 * colour, then checks the face image paths and the cost layer colours. WritePicture saves the test
 * picture into a temporary folder, and the drawing tests load it back by its path. The layer
 * colours depend on mode bits in the global public data, which that test saves and puts back.
 */
#include <gtest/gtest.h>

#include "draw/base/PublicData.h"
#include "draw/figures/ChartImages.h"
#include "platform/gdi/DC.h"
#include "platform/testing/Pixels.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

namespace tt = tidemark::testing;

constexpr COLORREF kKey = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(200, 30, 40);
constexpr COLORREF kGround = RGB(0, 0, 64);

// A 12 x 10 picture: white with an ink square in its middle (4..7, 3..6).
std::string WritePicture(const testing_support::TempDir& dir, const char* name)
{
    tt::ScratchDC picture(12, 10, kKey);
    // Right and bottom are exclusive, so 8 and 7 make column 7 and row 6 the last ones inked.
    const RECT square{4, 3, 8, 7};
    CDC::FromHandle(picture.dc())->FillSolidRect(&square, kInk);
    const std::string path = (dir / name).string();
    // ASSERT_TRUE would not compile here, because it returns without a value and this function
    // returns a string.
    EXPECT_TRUE(tt::SavePng(picture.dc(), path));
    return path;
}

TEST(ChartImagesTest, KeyColourIsLeftOutAndTheFileDecodedOnce)
{
    testing_support::TempDir dir;
    const std::string path = WritePicture(dir, "mark.png");
    tt::ScratchDC target(40, 20, kGround);
    CDC* dc = CDC::FromHandle(target.dc());
    // The counter may already stand above zero from other drawing, so the test compares the
    // difference.
    const int before = CachedImageDecodes();
    // Mode 1: the top-left corner at the point.
    EXPECT_EQ(DrawBitmapTransparent(path.c_str(), dc, 2, 3, kKey, 1), 10);
    // The expected 10 equals the picture's height.
    EXPECT_EQ(DrawBitmapTransparent(path.c_str(), dc, 20, 3, kKey, 1), 10);
    EXPECT_EQ(CachedImageDecodes() - before, 1) << "the second drawing comes from the cache";
    tt::SavePng(target.dc(), testing_support::PicturePath("transparent.png"));
    const tt::PixelGrid px = target.Pixels();
    EXPECT_EQ(px.at(2 + 5, 3 + 4), kInk);
    EXPECT_EQ(px.at(2 + 1, 3 + 1), kGround) << "white is the key: the ground shows through";
    EXPECT_EQ(px.at(20 + 5, 3 + 4), kInk);
}

TEST(ChartImagesTest, MissingFileDrawsNothing)
{
    tt::ScratchDC target(20, 20, kGround);
    CDC* dc = CDC::FromHandle(target.dc());
    EXPECT_EQ(DrawBitmapTransparent("/nonexistent/picture.bmp", dc, 0, 0, kKey, 1), 0);
    EXPECT_EQ(DrawBitmapFile(dc, 0, 0, "/nonexistent/picture.bmp", 0, 0), 0);
    EXPECT_EQ(target.Pixels().Count(kGround), 400);
}

TEST(ChartImagesTest, StretchedFileWidensAroundItsCentre)
{
    testing_support::TempDir dir;
    const std::string path = WritePicture(dir, "wide.png");
    tt::ScratchDC target(60, 20, kGround);
    // 12 + 8 wide, its left edge at 30 - 4 - 6 = 20.
    EXPECT_EQ(DrawBitmapFile(CDC::FromHandle(target.dc()), 30, 0, path.c_str(), 0, (8 << 16) | 1), 1);
    // The picture covers columns 20 to 39, and the probes on both sides of each edge pin that
    // down. Row 1 lies above the ink square; it shows white because this call is given no key
    // colour.
    const tt::PixelGrid px = target.Pixels();
    EXPECT_EQ(px.at(19, 1), kGround);
    EXPECT_EQ(px.at(20, 1), kKey);
    EXPECT_EQ(px.at(39, 1), kKey);
    EXPECT_EQ(px.at(40, 1), kGround);
}

TEST(ChartImagesTest, FacePathsFollowTheProgramFolder)
{
    const CString face = GetFaceFolder(3);
    EXPECT_TRUE(face.Right(7) == "Face\\3\\") << face.GetString();
    // The folder ends in a backslash, so the rest of the path is appended directly.
    EXPECT_TRUE(GetFaceImagePath(3, "7.bmp") == face + "images\\7.bmp");
}

TEST(ChartImagesTest, LayerColoursByMode)
{
    CPublicData* data = GetPublicData();
    data->InitDefaults();
    const uint32_t saved = data->m_dwOptionLow;
    const uint32_t modes = 0x800000 | 0x1000000 | 0x2000000;
    CostLayerEntry entry;
    const struct {
        uint32_t mode;
        uint8_t layer;
        COLORREF expected;
    } cases[] = {
        {0x1000000, 0, RGB(100, 255, 0)},  {0x1000000, 3, RGB(100, 56, 30)},
        {0x2000000, 10, RGB(100, 255, 0)}, {0x2000000, 2, RGB(100, 56, 199)},
        {0x800000, 4, RGB(0, 100, 186)},   {0x800000, 10, data->GetColorItem(4)->m_crColor},
        {0x800000, 5, RGB(231, 75, 161)},
    };
    for (const auto& c : cases) {
        // All three mode bits are cleared before one is set, so a mode already on in the saved
        // options can't mix in.
        data->m_dwOptionLow = (saved & ~modes) | c.mode;
        entry.layer = c.layer;
        // The entry is reused, and clearing it keeps the colour of the case before from passing as
        // a result.
        entry.color = 0;
        SetCostLayerColor(&entry, 100, 200, 30);
        EXPECT_EQ(entry.color, c.expected) << std::hex << c.mode << " layer " << int(c.layer);
    }
    // EXPECT carries on after a failure, so this line is reached even when a colour is wrong.
    data->m_dwOptionLow = saved;
}

}  // namespace
