/*
 * Maps zoom levels to bar pitches through two fixed tables and derives body widths and visible bar
 * counts from a pitch. A level goes through PitchAt and then BodyForLevel with the same table
 * flag, while FitAll computes its own pitch from the plot width.
 */
#include "draw/figures/ZoomTables.h"

#include <algorithm>
#include <array>

namespace zoom {

namespace {

constexpr std::array<double, kLevels> kNormal{kFitAll, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 40, 50, 60, 70, 80};
// 123 at level 11 keeps the wide table's columns off the 130-pixel grid.
constexpr std::array<double, kLevels> kWide{20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 123, 140, 150, 160, 170, 180};

}  // namespace

int ClampLevel(int level) { return std::clamp(level, 0, kLevels - 1); }

double PitchAt(int level, bool wide)
{
    const int i = ClampLevel(level);
    return wide ? kWide[static_cast<size_t>(i)] : kNormal[static_cast<size_t>(i)];
}

double BodyForLevel(double pitch, bool wide)
{
    if (wide)
        return 0.75 * pitch > 1 ? 0.75 * pitch : 1.0;
    if (pitch > 3)
        return std::max(0.75 * pitch, 1.0);
    // The exact comparison holds because the table stores this same constant; pitch - 1 would be
    // negative here.
    if (pitch == kFitAll)
        return pitch;
    return pitch - 1;
}

double BodyForPitch(double pitch)
{
    double body = pitch - 1;
    // Pitch 10 gives 9 - 2.25 = 6.75, cut to 6.
    if (body > 3)
        body = static_cast<int>(body - body / 4);
    if (body >= pitch)
        body = pitch - 1;
    return body;
}

double CentredBody(double body)
{
    if (body > 1 && static_cast<long long>(body) % 2 == 0)
        return body - 1;
    return body;
}

int VisibleBars(int plotWidth, double pitch)
{
    if (pitch == 0)
        return 0;
    return static_cast<int>((plotWidth - 2) / pitch);
}

FitResult FitAll(int plotWidth, int barCount)
{
    FitResult r{};
    // No bars counts as 2, which avoids a division by zero.
    r.pitch = static_cast<double>(plotWidth) / (barCount > 0 ? barCount : 2);
    r.body = CentredBody(r.pitch - 1);
    r.visibleBars = VisibleBars(plotWidth, r.pitch);
    return r;
}

}  // namespace zoom
