// Pixel line geometry of the line studies.
#include "draw/figures/LineEquation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2.
int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

LineEquation::LineEquation(POINT a, POINT b) : x0(a.x), y0(a.y)
{
    // Equal x would divide by zero below; two identical points also count as vertical.
    if (a.x == b.x) {
        vertical = 1;
        slope = LINE_VERTICAL_SLOPE;
    } else {
        slope = static_cast<double>(b.y - a.y) / (b.x - a.x);
    }
}

LineEquation::LineEquation(POINT p, double s) : x0(p.x), y0(p.y), slope(s), vertical(s == LINE_VERTICAL_SLOPE ? 1 : 0)
{
}

int LineEquation::ClipToRect(const RECT& r, POINT* first, POINT* second) const
{
    // Horizontal and vertical lines leave early because the edge tests below both multiply and
    // divide by the slope. A return of 0 leaves both points unwritten.
    if (!vertical && slope == 0.0) {
        if (y0 < r.top || y0 > r.bottom)
            return 0;
        *first = POINT{r.left, y0};
        *second = POINT{r.right, y0};
        return 2;
    }
    if (vertical) {
        if (x0 < r.left || x0 > r.right)
            return 0;
        *first = POINT{x0, r.top};
        *second = POINT{x0, r.bottom};
        return 2;
    }
    POINT found[2];
    int n = 0;
    auto add = [&](POINT p) {
        if (n < 2)
            found[n++] = p;
    };
    const int yl = Trunc((r.left - x0) * slope + y0);
    if (yl >= r.top && yl <= r.bottom)
        add(POINT{r.left, yl});
    const int xt = Trunc((r.top - y0) / slope + x0);
    if (xt >= r.left && xt <= r.right)
        add(POINT{xt, r.top});
    const int yr = Trunc((r.right - x0) * slope + y0);
    if (yr >= r.top && yr <= r.bottom)
        add(POINT{r.right, yr});
    const int xb = Trunc((r.bottom - y0) / slope + x0);
    if (xb > r.left && xb <= r.right)
        add(POINT{xb, r.bottom});
    if (n == 0)
        return 0;
    *first = found[0];
    *second = n == 2 ? found[1] : found[0];
    return n;
}

BOOL LineEquation::XAtY(int y, int* x) const
{
    if (vertical) {
        *x = x0;
        return TRUE;
    }
    if (slope == 0.0)
        return FALSE;
    *x = Trunc((y - y0) / slope + x0);
    return TRUE;
}

BOOL LineEquation::Intersect(const LineEquation& o, POINT* out) const
{
    if (vertical && o.vertical)
        return FALSE;
    if (vertical) {
        *out = POINT{x0, Trunc(o.slope * (x0 - o.x0) + o.y0)};
        return TRUE;
    }
    if (o.vertical) {
        *out = POINT{o.x0, Trunc(slope * (o.x0 - x0) + y0)};
        return TRUE;
    }
    // Coincident lines are refused along with parallel ones, as they have no single crossing.
    if (slope == o.slope)
        return FALSE;
    // Equates the two lines and solves for x: slope 1 through (0, 0) and slope -1 through (0, 10)
    // give 10 / 2 = 5. The y is taken from the untruncated x, so the lost fraction is not
    // multiplied by the slope.
    const double x = (slope * x0 - o.slope * o.x0 + (o.y0 - y0)) / (slope - o.slope);
    *out = POINT{Trunc(x), Trunc(slope * (x - x0) + y0)};
    return TRUE;
}

LineEquation LineEquation::Perpendicular(const POINT* through) const
{
    const POINT p = through ? *through : POINT{x0, y0};
    if (vertical)
        return LineEquation(p, 0.0);
    if (slope == 0.0)
        return LineEquation(p, LINE_VERTICAL_SLOPE);
    return LineEquation(p, -1.0 / slope);
}

// Measures to the foot of a perpendicular through p: for slope 1 through (0, 0), the point (10, 0)
// has its foot at (5, 5) and lies 7 away. Off a horizontal line the sign is positive below, since
// y grows downwards.
int LineEquation::SignedDistance(POINT p) const
{
    if (vertical)
        return p.x - x0;
    if (slope == 0.0)
        return p.y - y0;
    POINT foot{};
    if (!Intersect(Perpendicular(&p), &foot))
        return 0;
    // Widened so that the squares of long distances do not overflow 32 bits.
    const long long dx = p.x - foot.x, dy = p.y - foot.y;
    const int d = Trunc(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    return p.x < foot.x ? -d : d;
}

POINT LineEquation::PointAtDistance(int d, const POINT* start) const
{
    POINT from{x0, y0};
    // A start more than 3 pixels off the line is ignored and the step begins at (x0, y0).
    if (start && std::abs(SignedDistance(*start)) <= 3)
        from = *start;
    if (vertical)
        return POINT{from.x, from.y + d};
    // Solves dx * dx * (1 + slope * slope) = d * d: slope 0.75 and d 10 give dx 8 and dy 6. The
    // square loses the sign of d, which is put back next.
    double dx = std::sqrt(static_cast<double>(d) * d / (slope * slope + 1));
    if (d < 0)
        dx = -dx;
    return POINT{from.x + Trunc(dx + 0.5), from.y + Trunc(slope * dx + 0.5)};
}

bool LineSegment::Contains(POINT p) const
{
    const bool inX = p.x >= std::min(x1, x2) && p.x <= std::max(x1, x2);
    const bool inY = p.y >= std::min(y1, y2) && p.y <= std::max(y1, y2);
    // One range is enough because a horizontal segment has a y range of a single pixel; asking for
    // both would reject a point 2 pixels above it.
    return (inX || inY) && std::abs(line.SignedDistance(p)) < 3;
}
