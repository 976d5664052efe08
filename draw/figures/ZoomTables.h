#pragma once
// Bar pitch and body width of the K-line figure's zoom levels and the rules
// that derive a body from a pitch.

namespace zoom {

constexpr int kLevels = 17;
// Pitch 0.01 at level 0 of the normal table means "fit every bar".
constexpr double kFitAll = 0.01;

// Any level outside 0..16 is clamped into it.
int ClampLevel(int level);
double PitchAt(int level, bool wide);
// The body that goes with a level's pitch.
double BodyForLevel(double pitch, bool wide);
// The body of a pitch set directly.
double BodyForPitch(double pitch);
// Odd bodies centre on a pixel: a body over 1 whose integer part is even
// loses 1.
double CentredBody(double body);

struct FitResult {
    double pitch;
    double body;
    int visibleBars;
};
// The fit-all layout of a plot of the width for the bars.
FitResult FitAll(int plotWidth, int barCount);
// The visible bar count of a pitch: trunc((plot width - 2) / pitch).
int VisibleBars(int plotWidth, double pitch);

}  // namespace zoom
