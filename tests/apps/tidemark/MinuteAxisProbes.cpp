/*
 * Finds the white label in an axis strip, then counts red and green pixels above and below it.
 * ReadAxisLabels needs two passes, because the sides are known only once the white row is. The two
 * predicates and the message work from its counts alone.
 */
#include "tests/apps/tidemark/MinuteAxisProbes.h"

#include <QColor>

namespace e2e {

namespace {

bool IsRise(QRgb c) { return qRed(c) > 200 && qGreen(c) < 100 && qBlue(c) < 100; }
bool IsFall(QRgb c) { return qGreen(c) > 150 && qRed(c) < 90 && qBlue(c) < 90; }
bool IsPlain(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }

// Half a label's height: rows this near the close's label belong to it.
constexpr int kHalfLabel = 7;

}  // namespace

// The strip must lie inside the image and hold no other white, which would pull the mean row off
// the label.
AxisLabelInk ReadAxisLabels(const QImage& s, const QRect& strip)
{
    AxisLabelInk ink;
    long long rows = 0;
    int plain = 0;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x)
            if (IsPlain(s.pixel(x, y))) {
                rows += y;
                ++plain;
            }
    // Too little white for a label: closeRow stays -1, which fails both predicates.
    if (plain < 10)
        return ink;
    ink.closeRow = static_cast<int>(rows / plain);
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        // With closeRow 400, rows 393 to 407 count for neither side.
        const bool above = y < ink.closeRow - kHalfLabel;
        const bool below = y > ink.closeRow + kHalfLabel;
        for (int x = strip.left(); x <= strip.right(); ++x) {
            const QRgb c = s.pixel(x, y);
            if (above) {
                ink.riseAbove += IsRise(c);
                ink.fallAbove += IsFall(c);
            } else if (below) {
                ink.riseBelow += IsRise(c);
                ink.fallBelow += IsFall(c);
            }
        }
    }
    return ink;
}

bool ShowsAxisLabels(const AxisLabelInk& ink)
{
    return ink.closeRow >= 0 && ink.riseAbove + ink.fallAbove > 30 && ink.riseBelow + ink.fallBelow > 30;
}

bool FollowsTheClose(const AxisLabelInk& ink)
{
    // One pixel of the wrong colour on either side is enough to fail.
    return ink.closeRow >= 0 && ink.riseAbove > 30 && ink.fallBelow > 30 && ink.fallAbove == 0 && ink.riseBelow == 0;
}

std::string Describe(const AxisLabelInk& ink)
{
    return "close's label at row " + std::to_string(ink.closeRow) + "; above it " + std::to_string(ink.riseAbove) +
           " red, " + std::to_string(ink.fallAbove) + " green; below it " + std::to_string(ink.riseBelow) + " red, " +
           std::to_string(ink.fallBelow) + " green";
}

}  // namespace e2e
