/*
 * Draws into off-screen device contexts through GDI and MFC-style calls, then reads pixels and
 * colour counts back to check what was painted. The image list tests share one small strip, built
 * fresh for each, and the later tests load bitmaps, icons and pictures from resources, from files
 * in a temporary folder or from bytes in memory. Exact colours are compared where the input fixes
 * them, and loose counts where an icon or a font decides the shape.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Picture.h"
#include "platform/gdi/Resources.h"
#include "platform/testing/Pixels.h"
#include "tests/support/TempDir.h"

using tidemark::testing::ReadPixels;
using tidemark::testing::ScratchDC;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kTeal = RGB(0, 128, 128);

// A strip of three 4 x 4 images on the mask colour: red, blue, and one left empty.
HBITMAP MakeStrip()
{
    ScratchDC s(12, 4, kTeal);
    HBRUSH red = ::CreateSolidBrush(kRed), blue = ::CreateSolidBrush(kBlue);
    // FillRect leaves out the right and bottom edges. So a paints x 1 to 2 and y 1 to 2, a 2 x 2
    // square with a teal border inside image 0, and b paints x 5 to 7 over the full height, which
    // leaves only the first column of image 1 (x 4 to 7) teal.
    const RECT a{1, 1, 3, 3}, b{5, 0, 8, 4};
    ::FillRect(s.dc(), &a, red);
    ::FillRect(s.dc(), &b, blue);
    ::DeleteObject(red);
    ::DeleteObject(blue);
    // The copy stands apart from the scratch DC's bitmap, so it stays valid after s is gone. Sizes
    // of 0 keep the source's 12 x 4, and the caller owns the result.
    return static_cast<HBITMAP>(::CopyImage(s.bitmap(), IMAGE_BITMAP, 0, 0, 0));
}

TEST(ImageLists, MaskColourMakesImagesTransparent)
{
    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR24 | ILC_MASK, 0, 4));
    CBitmap strip;
    strip.Attach(MakeStrip());
    // Add returns the index of the first new image and cuts the strip by the list's width: 12 / 4
    // = 3 images.
    EXPECT_EQ(list.Add(&strip, kTeal), 0);
    EXPECT_EQ(list.GetImageCount(), 3);

    ScratchDC s(8, 4);
    CDC* dc = CDC::FromHandle(s.dc());
    ASSERT_TRUE(list.Draw(dc, 0, CPoint(0, 0), ILD_TRANSPARENT));
    ASSERT_TRUE(list.Draw(dc, 1, CPoint(4, 0), ILD_TRANSPARENT));
    auto g = s.Pixels();
    EXPECT_EQ(g.at(0, 0), kWhite) << "the mask colour is left out";
    EXPECT_EQ(g.at(1, 1), kRed);
    EXPECT_EQ(g.at(5, 0), kBlue);
    EXPECT_EQ(g.Count(kTeal), 0);

    // ILD_NORMAL with a background colour shows it through the mask.
    list.SetBkColor(RGB(9, 9, 9));
    // Image 2 is all mask, so the background colour covers the whole cell, even the red left there
    // by image 0.
    list.Draw(dc, 2, CPoint(0, 0), ILD_NORMAL);
    EXPECT_EQ(s.Pixel(0, 0), RGB(9, 9, 9));
    EXPECT_FALSE(list.Draw(dc, 3, CPoint(0, 0), ILD_NORMAL)) << "no image 3";
}

TEST(ImageLists, IconsComeOutAndGoBackIn)
{
    CImageList list;
    list.Create(4, 4, ILC_COLOR32 | ILC_MASK, 0, 1);
    CBitmap strip;
    strip.Attach(MakeStrip());
    list.Add(&strip, kTeal);
    HICON icon = list.ExtractIcon(0);
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    // GetIconInfo makes new bitmaps for the mask and the colours, which is why both are deleted
    // below besides the icon.
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    EXPECT_EQ(ReadPixels(info.hbmMask).at(0, 0), kWhite) << "transparent where the mask colour was";
    EXPECT_EQ(ReadPixels(info.hbmColor).at(1, 1), kRed);
    EXPECT_EQ(list.Add(icon), 3);
    ScratchDC s(4, 4);
    ::ImageList_Draw(list, 3, s.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(s.Pixel(0, 0), kWhite);
    EXPECT_EQ(s.Pixel(2, 2), kRed);
    ::DeleteObject(info.hbmMask);
    ::DeleteObject(info.hbmColor);
    ::DestroyIcon(icon);
}

TEST(ImageLists, DragStateFollowsTheDragCalls)
{
    CImageList list;
    list.Create(4, 4, ILC_COLOR32, 0, 1);
    CBitmap strip;
    strip.Attach(MakeStrip());
    list.Add(&strip, nullptr);
    ASSERT_TRUE(list.BeginDrag(1, CPoint(2, 2)));
    EXPECT_TRUE(CImageList::DragEnter(nullptr, CPoint(10, 20)));
    EXPECT_TRUE(CImageList::DragMove(CPoint(30, 40)));
    POINT at{}, hot{};
    CImageList* drag = CImageList::GetDragImage(&at, &hot);
    ASSERT_NE(drag, nullptr);
    // DragMove replaced the position given to DragEnter, so x is 30 rather than 10, while the hot
    // spot stays as BeginDrag set it.
    EXPECT_EQ(at.x, 30);
    EXPECT_EQ(hot.y, 2);
    EXPECT_EQ(drag->GetImageCount(), 1);
    // The drag belongs to the class and not to list, so it has to be ended here or it would carry
    // over into later tests.
    CImageList::EndDrag();
    EXPECT_EQ(CImageList::GetDragImage(nullptr, nullptr), nullptr);
    EXPECT_FALSE(CImageList::DragMove(CPoint(1, 1)));
}

TEST(Resources, BitmapsLoadByIdWithTheSizesTheirUsersExpect)
{
    ASSERT_FALSE(tidemark::gdi::ResourceFolder().empty());
    // The caption help image: one 16-pixel image; the program-wide strip: 16-pixel images up to 133.
    CImageList help;
    ASSERT_TRUE(help.Create(28637, 16, 0, RGB(0, 128, 128)));
    EXPECT_EQ(help.GetImageCount(), 1);
    CImageList strip;
    ASSERT_TRUE(strip.Create(28601, 16, 0, RGB(0, 128, 128)));
    EXPECT_GT(strip.GetImageCount(), 133);
    CBitmap nine;
    ASSERT_TRUE(nine.LoadBitmap(16129));
    BITMAP bm{};
    nine.GetBitmap(&bm);
    EXPECT_EQ(bm.bmHeight, 9);
    EXPECT_EQ(bm.bmWidth % 9, 0);
    EXPECT_EQ(::LoadBitmapA(nullptr, MAKEINTRESOURCEA(1)), nullptr) << "no such resource";
}

TEST(Resources, SystemBitmapsAndIconsExistWithoutFiles)
{
    HBITMAP check = ::LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_CHECK));
    ASSERT_NE(check, nullptr);
    BITMAP bm{};
    ::GetObjectA(check, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_GT(ReadPixels(check).Count(RGB(0, 0, 0)), 0);
    ::DeleteObject(check);
    HICON app = ::LoadIconA(nullptr, IDI_APPLICATION);
    ASSERT_NE(app, nullptr);
    // The same handle comes back because LoadIcon shares its icons, so this test must not destroy
    // it.
    EXPECT_EQ(app, ::LoadIconA(nullptr, IDI_APPLICATION)) << "icons load once";
    ScratchDC s(40, 40);
    EXPECT_TRUE(::DrawIcon(s.dc(), 4, 4, app));
    EXPECT_EQ(s.Pixel(0, 0), kWhite) << "the icon's transparent corner";
    EXPECT_NE(s.Pixels().Count(kWhite), 40 * 40);
}

TEST(Resources, LoadImageFromFileMapsButtonGreys)
{
    // One row holds each case: the dark grey at x 0 and the light grey at x 1 and 2 are replaced
    // by system colours, and the red at x 3 must come through unchanged.
    ScratchDC s(4, 1, RGB(192, 192, 192));
    ::SetPixel(s.dc(), 0, 0, RGB(128, 128, 128));
    ::SetPixel(s.dc(), 3, 0, kRed);
    testing_support::TempDir dir;
    ASSERT_TRUE(tidemark::testing::SavePng(s.bitmap(), dir.str() + "grey.png"));
    HBITMAP png = static_cast<HBITMAP>(::LoadImageA(nullptr, (dir.str() + "grey.png").c_str(), IMAGE_BITMAP, 0, 0,
                                                    LR_LOADFROMFILE | LR_LOADMAP3DCOLORS));
    ASSERT_NE(png, nullptr);
    const auto g = ReadPixels(png);
    EXPECT_EQ(g.at(0, 0), ::GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(g.at(1, 0), ::GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(g.at(3, 0), kRed);
    ::DeleteObject(png);
}

TEST(Pictures, KeyColourBecomesTransparentForAlphaBlend)
{
    ScratchDC s(4, 4, RGB(255, 0, 255));
    ::SetPixel(s.dc(), 1, 1, kBlue);
    testing_support::TempDir dir;
    const std::string path = dir.str() + "picture.png";
    ASSERT_TRUE(tidemark::testing::SavePng(s.bitmap(), path));
    HBITMAP picture = tidemark::gdi::LoadPictureFileKeyed(path.c_str(), RGB(255, 0, 255));
    ASSERT_NE(picture, nullptr);
    HDC memory = ::CreateCompatibleDC(nullptr);
    // AlphaBlend reads from a DC, so the picture has to be selected into one; the old bitmap is
    // put back before the picture is deleted.
    HGDIOBJ old = ::SelectObject(memory, picture);
    ScratchDC target(4, 4, kWhite);
    // A constant alpha of 255 adds no fading, so only the alpha of each source pixel counts: 0 at
    // the key colour keeps the white target, and full alpha at (1, 1) replaces it with blue.
    ASSERT_TRUE(::AlphaBlend(target.dc(), 0, 0, 4, 4, memory, 0, 0, 4, 4, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
    EXPECT_EQ(target.Pixel(0, 0), kWhite);
    EXPECT_EQ(target.Pixel(1, 1), kBlue);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::DeleteObject(picture);
    EXPECT_EQ(tidemark::gdi::LoadPictureFile((dir.str() + "missing.png").c_str()), nullptr);
}

// A GIF built by hand: each pixel sent as its own code after a clear code,
// so no compression table is needed.
std::string TwoFrameGif()
{
    std::string g = "GIF89a";
    // GIF numbers are little-endian: the low byte goes first, so 20 becomes 0x14, 0x00.
    auto u16 = [&](int v) {
        g += static_cast<char>(v & 0xFF);
        g += static_cast<char>(v >> 8);
    };
    u16(2);
    u16(1);
    g += static_cast<char>(0x80);  // global colour table of 2 entries
    g += '\0';
    g += '\0';
    // The length is passed because the bytes include zeros, where a plain C string would end.
    g += std::string("\xFF\x00\x00\x00\x00\xFF", 6);  // red, blue
    g += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    auto frame = [&](int delay, int first, int second) {
        g += std::string("\x21\xF9\x04\x00", 4);
        u16(delay);
        g += std::string("\x00\x00", 2);
        g += ',';
        u16(0);
        u16(0);
        u16(2);
        u16(1);
        g += '\0';
        g += '\x02';  // minimum code size: codes are 3 bits, clear 4, end 5
        // clear, first, clear, second, end: 5 codes of 3 bits = 15 bits.
        const unsigned codes[] = {4u, static_cast<unsigned>(first), 4u, static_cast<unsigned>(second), 5u};
        // The first code takes the lowest bits. For pixels 0 and 1 the codes 4, 0, 4, 1, 5 give 4
        // + 256 + 512 + 20480 = 0x5304, stored as 0x04, 0x53.
        unsigned bits = 0;
        for (int i = 0; i < 5; ++i)
            bits |= codes[i] << (3 * i);
        g += '\x02';
        g += static_cast<char>(bits & 0xFF);
        g += static_cast<char>((bits >> 8) & 0xFF);
        g += '\0';
    };
    frame(10, 0, 1);
    frame(20, 1, 0);
    g += ';';
    return g;
}

TEST(Pictures, GifFramesComeWithTheirDelays)
{
    const std::string gif = TwoFrameGif();
    const auto frames = tidemark::gdi::LoadPictureFramesData(gif.data(), gif.size());
    ASSERT_EQ(frames.size(), 2u);
    // GIF counts delays in hundredths of a second, so 10 becomes 100 ms.
    EXPECT_EQ(frames[0].delayMs, 100);
    EXPECT_EQ(frames[1].delayMs, 200);
    EXPECT_EQ(ReadPixels(frames[0].bitmap).at(0, 0), kRed);
    EXPECT_EQ(ReadPixels(frames[0].bitmap).at(1, 0), kBlue);
    EXPECT_EQ(ReadPixels(frames[1].bitmap).at(0, 0), kBlue);
    for (const auto& f : frames)
        ::DeleteObject(f.bitmap);
    EXPECT_TRUE(tidemark::gdi::LoadPictureFramesData("not a picture", 13).empty());
}

}  // namespace

namespace {

TEST(DrawStates, MonoDrawsTheSilhouetteInTheBrushColourAndDisabledEmbosses)
{
    HICON app = ::LoadIconA(nullptr, IDI_APPLICATION);
    ScratchDC mono(40, 40);
    HBRUSH green = ::CreateSolidBrush(RGB(0, 200, 0));
    ASSERT_TRUE(::DrawStateA(mono.dc(), green, nullptr, reinterpret_cast<LPARAM>(app), 0, 0, 0, 0, 0,
                             DST_ICON | DSS_MONO));
    const auto g = mono.Pixels();
    EXPECT_GT(g.Count(RGB(0, 200, 0)), 100);
    // The two counts must add up to all 1600 pixels, so one blended edge pixel or one of the
    // icon's own colours would fail this.
    EXPECT_EQ(g.Count(RGB(0, 200, 0)) + g.Count(kWhite), 40 * 40) << "only the brush colour and the background";
    ::DeleteObject(green);

    ScratchDC text(80, 20);
    ASSERT_TRUE(::DrawStateA(text.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>("&Open"), 0, 2, 2, 0, 0,
                             DST_PREFIXTEXT | DSS_DISABLED));
    const auto t = text.Pixels();
    EXPECT_GT(t.Count(::GetSysColor(COLOR_3DSHADOW)), 5);
    EXPECT_EQ(t.Count(RGB(0, 0, 0)), 0) << "disabled text has no black";
}

}  // namespace
