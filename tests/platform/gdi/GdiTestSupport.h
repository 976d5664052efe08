#pragma once
// What the drawing tests share: the scratch surfaces they draw on, the
// plain colours, and the box of what was drawn.

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/testing/Pixels.h"

namespace gdi_test {

using tidemark::testing::PixelGrid;
using tidemark::testing::ScratchDC;
using tidemark::testing::Sketch;

inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);

// The box of every pixel inside the area that differs from the background.
inline RECT InkBox(const PixelGrid& g, COLORREF background, RECT area = RECT{0, 0, 1 << 20, 1 << 20})
{
    RECT box{g.width, g.height, -1, -1};
    for (int y = std::max<int>(0, area.top); y < std::min<int>(g.height, area.bottom); ++y)
        for (int x = std::max<int>(0, area.left); x < std::min<int>(g.width, area.right); ++x)
            if (g.at(x, y) != background) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

}  // namespace gdi_test
