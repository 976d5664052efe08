/*
 * Checks how logical coordinates turn into device pixels, first with single points, then with a
 * filled rectangle, then through the CDC wrapper. Each test sets up its own DC, with the map mode
 * set before the extents because GDI ignores extents in the modes that fix their own scale. The
 * last two tests cover what such scaling rests on, the screen's reported resolution and the
 * rounding of MulDiv.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "platform/gdi/Gdi.h"
#include "platform/testing/Pixels.h"

using tidemark::testing::ScratchDC;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);

// The expected device point is (logical - windowOrg) * viewportExt / windowExt + viewportOrg for
// each axis. In the "anisotropic" case x is 30 * 200 / 100 + 10 = 70 and y is 40 * -50 / 100 + 60
// = 40.
struct MappingCase {
    const char* name;
    int mode;
    SIZE windowExt;
    SIZE viewportExt;
    POINT windowOrg;
    POINT viewportOrg;
    POINT logical;
    POINT device;
};
// Its name, not its bytes, in gtest's output.
void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

class Mapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(Mapping, LogicalPointsMapToDevicePointsAndBack)
{
    const MappingCase& c = GetParam();
    ScratchDC s(10, 10);
    ::SetMapMode(s.dc(), c.mode);
    ::SetWindowExtEx(s.dc(), c.windowExt.cx, c.windowExt.cy, nullptr);
    ::SetViewportExtEx(s.dc(), c.viewportExt.cx, c.viewportExt.cy, nullptr);
    ::SetWindowOrgEx(s.dc(), c.windowOrg.x, c.windowOrg.y, nullptr);
    ::SetViewportOrgEx(s.dc(), c.viewportOrg.x, c.viewportOrg.y, nullptr);
    POINT p = c.logical;
    ASSERT_TRUE(::LPtoDP(s.dc(), &p, 1));
    EXPECT_EQ(p.x, c.device.x) << c.name;
    EXPECT_EQ(p.y, c.device.y) << c.name;
    // The same point goes back, so a new case needs numbers that divide without a remainder, or
    // rounding may miss the start.
    ASSERT_TRUE(::DPtoLP(s.dc(), &p, 1));
    EXPECT_EQ(p.x, c.logical.x);
    EXPECT_EQ(p.y, c.logical.y);
}

INSTANTIATE_TEST_SUITE_P(
    Gdi, Mapping,
    ::testing::Values(
        // Extents mean nothing in MM_TEXT; origins still move.
        MappingCase{"text", MM_TEXT, {100, 100}, {300, 300}, {5, 5}, {20, 30}, {10, 10}, {25, 35}},
        MappingCase{"anisotropic", MM_ANISOTROPIC, {100, 100}, {200, -50}, {0, 0}, {10, 60}, {30, 40}, {70, 40}},
        MappingCase{"anisotropic_origins", MM_ANISOTROPIC, {1000, 500}, {500, 1000}, {100, 50}, {0, 0}, {300, 100},
                    {100, 100}},
        // Isotropic keeps one scale: the smaller of the two.
        MappingCase{"isotropic", MM_ISOTROPIC, {100, 100}, {400, 200}, {0, 0}, {0, 0}, {50, 50}, {100, 100}},
        // Tenths of a millimetre, y upwards: 254 units are 96 pixels.
        MappingCase{"lometric", MM_LOMETRIC, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {254, -254}, {96, 96}}),
    [](const auto& info) { return std::string(info.param.name); });

// The scale is 3 across and 2 down, so ten logical units square become 30 by 20 pixels from (5,
// 5), the last one at (34, 24).
TEST(Mapping, DrawingLandsWhereTheMappingPutsIt)
{
    ScratchDC s(60, 60);
    ::SetMapMode(s.dc(), MM_ANISOTROPIC);
    ::SetWindowExtEx(s.dc(), 10, 10, nullptr);
    ::SetViewportExtEx(s.dc(), 30, 20, nullptr);
    ::SetViewportOrgEx(s.dc(), 5, 5, nullptr);
    HBRUSH red = ::CreateSolidBrush(kRed);
    const RECT r{0, 0, 10, 10};
    ::FillRect(s.dc(), &r, red);
    ::DeleteObject(red);
    const auto g = s.Pixels();
    EXPECT_EQ(g.Count(kRed), 30 * 20);
    EXPECT_EQ(g.at(5, 5), kRed);
    EXPECT_EQ(g.at(34, 24), kRed);
    EXPECT_EQ(g.at(35, 24), RGB(255, 255, 255));
    RECT box{};
    ::GetClipBox(s.dc(), &box);
    EXPECT_EQ(box.right, 18) << "(60 - 5) / 3 logical units, rounded";
}

TEST(Mapping, ClassLibrarySizesConvertAsDistances)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(50, -200);
    // A size has no direction: 40 * -200 / 100 is -80, yet 80 comes back. The corners of the
    // rectangle below are points and keep the sign, 50 * -200 / 100 = -100.
    CSize size(40, 40);
    dc.LPtoDP(&size);
    EXPECT_EQ(size.cx, 20);
    EXPECT_EQ(size.cy, 80) << "sizes stay positive";
    CRect rect(0, 0, 100, 50);
    dc.LPtoDP(&rect);
    EXPECT_EQ(rect.right, 50);
    EXPECT_EQ(rect.bottom, -100);
}

TEST(Mapping, DeviceCapsDescribeAScreenAtNinetySixDots)
{
    HDC screen = ::GetDC(nullptr);
    EXPECT_EQ(::GetDeviceCaps(screen, LOGPIXELSX), 96);
    EXPECT_EQ(::GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(::GetDeviceCaps(screen, HORZRES), ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(::GetDeviceCaps(screen, VERTRES), ::GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(::GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(::GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_TRUE(::GetDeviceCaps(screen, RASTERCAPS) & RC_STRETCHBLT);
    ::ReleaseDC(nullptr, screen);
}

TEST(Mapping, MulDivRoundsAndRefusesZero)
{
    EXPECT_EQ(::MulDiv(9, 96, 72), 12);
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ(::MulDiv(5, 1, 2), 3);
    EXPECT_EQ(::MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(::MulDiv(1, 1, 0), -1);
    // The product 2^32 does not fit the 32-bit result, which is reported as -1 just like a zero
    // divisor.
    EXPECT_EQ(::MulDiv(0x40000000, 4, 1), -1) << "overflow";
}

}  // namespace
