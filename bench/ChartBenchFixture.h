#pragma once
// What the chart benchmarks share: an off-screen bitmap of the screen's
// format selected into a memory DC, which every chart (and the grid
// benchmarks' grids) paints into, and the probe that keeps the paint from
// being optimised away.

#include <benchmark/benchmark.h>

#include "platform/gdi/DC.h"
#include "platform/gdi/Gdi.h"

namespace chart_bench {

class MemoryDC {
public:
    MemoryDC(int width, int height)
    {
        HDC screen = ::GetDC(nullptr);
        m_dc = ::CreateCompatibleDC(screen);
        m_bitmap = ::CreateCompatibleBitmap(screen, width, height);
        ::ReleaseDC(nullptr, screen);
        m_old = ::SelectObject(m_dc, m_bitmap);
    }
    ~MemoryDC()
    {
        ::SelectObject(m_dc, m_old);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;

    CDC* dc() const { return CDC::FromHandle(m_dc); }
    // Reads a painted pixel back, so the paint before it must happen.
    void Touch() const { benchmark::DoNotOptimize(::GetPixel(m_dc, 100, 100)); }

private:
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

}  // namespace chart_bench
