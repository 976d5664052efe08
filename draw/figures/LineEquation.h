#pragma once
// Straight lines in pixels for the line studies: a line through a point
// with a slope (or vertical), its crossings with a rectangle, with another
// line, distances along and across it; and a segment of such a line.

#include "platform/base/WinTypes.h"

constexpr double LINE_VERTICAL_SLOPE = 1.7976931348623157e308;

struct LineEquation {
    int x0 = 0;
    int y0 = 0;
    double slope = 0.0;
    int vertical = 0;

    LineEquation() = default;
    // Through a, towards b; equal x makes it vertical.
    LineEquation(POINT a, POINT b);
    // Through p with the slope (LINE_VERTICAL_SLOPE: vertical).
    LineEquation(POINT p, double slope);

    // The crossings with the rectangle's edges in the order left, top,
    // right, bottom: 0, 1 (both points that one) or 2.
    int ClipToRect(const RECT& r, POINT* first, POINT* second) const;
    // The x at y; FALSE for a horizontal line.
    BOOL XAtY(int y, int* x) const;
    BOOL Intersect(const LineEquation& other, POINT* out) const;
    LineEquation Perpendicular(const POINT* through) const;
    // Distance of the point from the line, negative left of its foot.
    int SignedDistance(POINT p) const;
    // The point d pixels along the line from start (or from (x0, y0)).
    POINT PointAtDistance(int d, const POINT* start) const;
};

struct LineSegment {
    LineEquation line;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    bool IsEmpty() const { return x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0; }
    // Inside the x or y range of the ends and less than 3 pixels off the line.
    bool Contains(POINT p) const;
};
