#pragma once
// The value axes of a minute chart read off the screen: their labels are
// red above the previous close, green below it and in the plain colour at
// it, on the price axis left of the plot as on the percent axis right of it.

#include <string>

#include <QImage>
#include <QRect>

namespace e2e {

// The ink of one axis strip beside the price plot, by the labels' side of
// the previous close's own label, the one in the plain (white) colour.
struct AxisLabelInk {
    int closeRow = -1;  // middle of the white label; -1 when there is none
    int riseAbove = 0;
    int fallAbove = 0;
    int riseBelow = 0;
    int fallBelow = 0;
};

AxisLabelInk ReadAxisLabels(const QImage& s, const QRect& strip);

// Labels stand on both sides of the close's, whatever their colours: the
// axis is drawn with the day's data.
bool ShowsAxisLabels(const AxisLabelInk& ink);

// The close's label stands, with red labels only above it and green ones
// only below.
bool FollowsTheClose(const AxisLabelInk& ink);

// The counts, for a failure's message.
std::string Describe(const AxisLabelInk& ink);

}  // namespace e2e
