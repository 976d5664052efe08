/*
 * Checks by their pixels two drawing helpers of the class library: the buffered CMemDC and the
 * inverted frames of DrawDragRect. A scratch DC supplies the paper, and BorrowedDC lends its
 * handle to the CDC code under test. CMemDC copies its buffer when it is destroyed, so those tests
 * put it in an inner block and read the target after that block. The frame tests compare pixel
 * counts or set a moved frame against one drawn on fresh paper.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/MemDC.h"
#include "platform/testing/Pixels.h"
#include "tests/platform/gdi/GdiTestSupport.h"

using namespace gdi_test;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A CDC over a scratch DC that leaves the handle to the scratch DC.
class BorrowedDC : public CDC {
public:
    // Both the output and the attribute handle are set, so drawing and queries reach the same DC.
    // Passing TRUE for printing makes a plain memory DC pass for a printer.
    explicit BorrowedDC(HDC hdc, BOOL printing = FALSE)
    {
        m_hDC = m_hAttribDC = hdc;
        m_bPrinting = printing;
    }
    // The handles must be cleared before the base destructor runs, because CDC deletes a DC it
    // still holds and this one belongs to the ScratchDC.
    ~BorrowedDC() override { m_hDC = m_hAttribDC = nullptr; }
};

struct OriginCase {
    const char* name;
    POINT viewportOrg;  // of the target DC
};
// Its name, not its bytes, in gtest's output.
void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.name; }

class MemDCOrigins : public ::testing::TestWithParam<OriginCase> {};

TEST_P(MemDCOrigins, DrawsOffScreenAndCopiesTheClipBoxAtTheEnd)
{
    const POINT org = GetParam().viewportOrg;
    ScratchDC target(70, 50, kWhite);
    ::SetViewportOrgEx(target.dc(), org.x, org.y, nullptr);
    ::IntersectClipRect(target.dc(), 10, 5, 50, 35);  // logical coordinates
    BorrowedDC dc(target.dc());
    {
        CMemDC mem(&dc);
        ASSERT_NE(mem.m_hDC, target.dc()) << "a screen target is buffered";
        // The fill is larger than the clip box on purpose: the whole buffer is painted, and only
        // the 40 by 30 pixels of the box may arrive.
        mem.FillSolidRect(0, 0, 70, 50, kRed);
        mem.FillSolidRect(20, 10, 5, 5, kBlue);
        EXPECT_EQ(mem.GetPixel(20, 10), kBlue) << "the buffer takes the target's logical coordinates";
        // Pixel() takes device coordinates, hence the added origin: with the viewport at (7, 3),
        // logical (20, 10) is device (27, 13).
        EXPECT_EQ(target.Pixel(20 + org.x, 10 + org.y), kWhite) << "nothing reaches the target before the end";
    }
    const PixelGrid g = target.Pixels();
    auto at = [&](int x, int y) { return g.at(x + org.x, y + org.y); };
    EXPECT_EQ(at(20, 10), kBlue);
    EXPECT_EQ(at(24, 14), kBlue);
    EXPECT_EQ(at(10, 5), kRed) << "the clip box's top left";
    EXPECT_EQ(at(49, 34), kRed) << "the clip box's bottom right";
    EXPECT_EQ(at(9, 5), kWhite) << "left of the clip box";
    EXPECT_EQ(at(10, 4), kWhite) << "above the clip box";
    EXPECT_EQ(at(50, 34), kWhite) << "right of the clip box";
    EXPECT_EQ(at(49, 35), kWhite) << "below the clip box";
    // The box runs from 10 to 50 and from 5 to 35 with the far edges left out, which makes 40 by
    // 30.
    EXPECT_EQ(g.Count(kRed) + g.Count(kBlue), 40 * 30) << "exactly the clip box is copied";
}

INSTANTIATE_TEST_SUITE_P(MemDC, MemDCOrigins,
                         ::testing::Values(OriginCase{"plain", {0, 0}}, OriginCase{"moved_viewport", {7, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemDC, APrinterIsDrawnOnDirectlyAndSurvives)
{
    ScratchDC target(20, 20, kWhite);
    BorrowedDC printer(target.dc(), TRUE);
    {
        CMemDC mem(&printer);
        EXPECT_EQ(mem.m_hDC, target.dc()) << "no buffer for a printer";
        EXPECT_TRUE(mem.IsPrinting());
        mem.FillSolidRect(2, 2, 4, 4, kBlue);
        EXPECT_EQ(target.Pixel(3, 3), kBlue) << "drawn straight on the printer";
    }
    // The type is OBJ_MEMDC because a scratch DC plays the printer. A deleted handle would give 0
    // here.
    EXPECT_EQ(::GetObjectType(target.dc()), static_cast<DWORD>(OBJ_MEMDC)) << "the printer's DC outlives the object";
    ::SetPixel(target.dc(), 10, 10, kRed);
    EXPECT_EQ(target.Pixel(10, 10), kRed);
}

TEST(MemDC, AnEmptyClipBoxCopiesNothing)
{
    // Equal left and right edges leave a clip region without pixels, so the red buffer has nowhere
    // to go when the block ends.
    ScratchDC target(20, 20, kWhite);
    ::IntersectClipRect(target.dc(), 8, 8, 8, 8);
    BorrowedDC dc(target.dc());
    {
        CMemDC mem(&dc);
        mem.FillSolidRect(0, 0, 20, 20, kRed);
    }
    EXPECT_EQ(target.Pixels().Count(kWhite), 20 * 20);
}

// ---------------------------------------------------------------------------
// Drag rectangles

const RECT kFirst{10, 8, 50, 38};
// Overlaps kFirst so that the two frames cross, for example where the left edge of this one
// (columns 16 to 18) meets the bottom edge of the other (rows 35 to 37). Pixels inverted by both
// frames are the hard part of a move.
const RECT kSecond{16, 12, 58, 44};
constexpr SIZE kThick{3, 3};

// Draws a single frame on new white paper and returns the picture. The null last rectangle means
// that there is no earlier frame to take back.
PixelGrid FreshFrame(const RECT& rect, SIZE size, CBrush* brush, POINT viewportOrg)
{
    ScratchDC s(70, 56, kWhite);
    ::SetViewportOrgEx(s.dc(), viewportOrg.x, viewportOrg.y, nullptr);
    BorrowedDC dc(s.dc());
    dc.DrawDragRect(&rect, size, nullptr, SIZE{}, brush);
    return s.Pixels();
}

TEST(DrawDragRect, InvertsAFrameOfTheGivenThickness)
{
    CBrush white;
    white.CreateSolidBrush(kWhite);  // inverts every pixel: white paper turns black
    const PixelGrid g = FreshFrame(kFirst, kThick, &white, {0, 0});
    // The box is 40 by 30, and three pixels off each side leave 34 by 24 untouched: 1200 - 816 =
    // 384 black pixels.
    EXPECT_EQ(g.Count(kBlack), 40 * 30 - 34 * 24) << Sketch(g, RECT{0, 0, 70, 56}, kWhite);
    EXPECT_EQ(g.at(10, 8), kBlack);
    EXPECT_EQ(g.at(12, 20), kBlack) << "third column of the left edge";
    EXPECT_EQ(g.at(13, 20), kWhite) << "inside the frame";
    EXPECT_EQ(g.at(49, 37), kBlack);
    EXPECT_EQ(g.at(50, 37), kWhite);
}

TEST(DrawDragRect, TheDefaultBrushIsTheHalftoneOne)
{
    const PixelGrid g = FreshFrame(kFirst, kThick, nullptr, {0, 0});
    const int band = 40 * 30 - 34 * 24;
    // The halftone pattern inverts every other pixel, so 192 of the 384 in the band turn black.
    EXPECT_EQ(g.Count(kBlack), band / 2) << Sketch(g, RECT{0, 0, 70, 56}, kWhite);
    EXPECT_NE(g.at(10, 8), g.at(11, 8)) << "neighbours alternate";
    EXPECT_EQ(g.at(30, 20), kWhite);
}

struct MoveCase {
    const char* name;
    bool otherBrush;    // the last frame was drawn with another brush
    POINT viewportOrg;  // of the DC
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class DrawDragRectMoves : public ::testing::TestWithParam<MoveCase> {};

// Moving the frame leaves exactly the new frame: the old one is inverted back.
TEST_P(DrawDragRectMoves, LeavesOnlyTheNewFrame)
{
    const MoveCase& c = GetParam();
    // The brush is combined with the paper by exclusive or, so only the brush that drew a frame
    // can take it back. Grey turns white paper into RGB(127, 127, 127), and inverting that with
    // white would not restore it.
    CBrush white, grey;
    white.CreateSolidBrush(kWhite);
    grey.CreateSolidBrush(RGB(128, 128, 128));
    CBrush* firstBrush = c.otherBrush ? &grey : &white;

    ScratchDC s(70, 56, kWhite);
    ::SetViewportOrgEx(s.dc(), c.viewportOrg.x, c.viewportOrg.y, nullptr);
    BorrowedDC dc(s.dc());
    dc.DrawDragRect(&kFirst, kThick, nullptr, SIZE{}, firstBrush);
    // The last argument names the brush of the old frame. In the "other_brush" case it differs
    // from the brush of the new one.
    dc.DrawDragRect(&kSecond, kThick, &kFirst, kThick, &white, firstBrush);
    const PixelGrid moved = s.Pixels();
    // The reference has the same viewport origin, because the frame has to land on the same device
    // pixels for the pictures to match.
    const PixelGrid fresh = FreshFrame(kSecond, kThick, &white, c.viewportOrg);
    EXPECT_TRUE(moved == fresh) << "moved:\n"
                                << Sketch(moved, RECT{0, 0, 70, 56}, kWhite) << "fresh:\n"
                                << Sketch(fresh, RECT{0, 0, 70, 56}, kWhite);

    // Erasing: an empty new frame over the last one.
    const RECT none{};
    // No brush is given for the last frame here. The paper can only come back white if the white
    // brush passed for the new frame also erases the old one.
    dc.DrawDragRect(&none, SIZE{}, &kSecond, kThick, &white);
    EXPECT_EQ(s.Pixels().Count(kWhite), 70 * 56) << Sketch(s.Pixels(), RECT{0, 0, 70, 56}, kWhite);
}

INSTANTIATE_TEST_SUITE_P(DrawDragRect, DrawDragRectMoves,
                         ::testing::Values(MoveCase{"same_brush", false, {0, 0}},
                                           MoveCase{"other_brush", true, {0, 0}},
                                           MoveCase{"moved_viewport", false, {5, -3}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
