#pragma once
// Probes of the grabbed screen the end-to-end tests share: pixel counts in a
// rectangle and the page strip below the menu bar with its tabs and buttons.

#include <algorithm>
#include <optional>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>

#include "tests/apps/tidemark/ProgramUnderTest.h"

namespace e2e {

// A point of a dialog given in its template's units: the width tells the
// scale, what the height has beyond the template is the caption.
struct DialogScale {
    const XSession::Window& window;
    int templateWidth;
    int templateHeight;
    QPoint At(double dx, double dy) const
    {
        const double scale = static_cast<double>(window.width) / templateWidth;
        const int caption = std::max(0, window.height - static_cast<int>(templateHeight * scale + 0.5));
        return {static_cast<int>(dx * scale + 0.5), caption + static_cast<int>(dy * scale + 0.5)};
    }
    // A rectangle of the dialog in its units, on the screen.
    QRect OnScreen(double left, double top, double right, double bottom) const
    {
        const QPoint a = At(left, top);
        const QPoint b = At(right, bottom);
        return QRect(window.x + a.x(), window.y + a.y(), b.x() - a.x(), b.y() - a.y());
    }
};

// The pixels of the rectangle (clipped to the screen) the colour test accepts.
template <class Colour>
int CountIn(const QImage& s, const QRect& r, Colour colour)
{
    int n = 0;
    for (int y = std::max(r.top(), 0); y <= r.bottom() && y < s.height(); ++y)
        for (int x = std::max(r.left(), 0); x <= r.right() && x < s.width(); ++x)
            n += colour(s.pixel(x, y));
    return n;
}

// The pixels of the rectangle that differ between two screens.
int Differing(const QImage& a, const QImage& b, const QRect& r);

// The quote board: codes and names in the grids' light grey at the left.
bool ShowsBoard(const QImage& s);
// The same with the page strip shown, which pushes the board down.
bool ShowsBoardUnderStrip(const QImage& s);

// Cyan candles across the page: the day chart.
bool ShowsDayChart(const QImage& s);
// The same, counted densely: more than 800 cyan pixels in the chart's area.
bool ShowsCandles(const QImage& s);
// The minute chart's solid red half-hour lines across the price plot (the
// day chart's month lines are dotted).
bool ShowsMinuteChart(const QImage& s);

// Prices in the colours of rises (red) and falls (green).
bool IsUpOrDown(QRgb c);
// The board's prices: rising and falling texts right of the code and name
// columns, from the row given down to its first rows' end.
int PriceInk(const QImage& s, int top = 60);

// The chart page's right bar: the stock's code and name in yellow at its top.
bool ShowsRightTitle(const QImage& s);
// Rising and falling values in the right bar's quote table (without its
// answer it shows only dashes).
int RightTableInk(const QImage& s);

// The keyboard wizard's chosen line: its navy bar inside the wizard's window.
bool ShowsChosenLine(const QImage& s, const XSession::Window& wizard);

// The keyboard wizard's chosen line (and the grids' chosen row): navy.
bool IsNavy(QRgb c);

// The minute chart's volume sticks: yellow rising, cyan falling.
bool IsVolumeStick(QRgb c);

// A minute chart of several days in its price plot: the solid red lines
// down the plot between its days (its half-day grid lines are dashed; a
// one-day chart's hour lines are solid too).
int DayDividers(const QImage& s, const QRect& plot);
// The share (0 to 100) of the columns of each of the plot's `days` equal
// parts that the white price line passes through.
std::vector<int> LineCoverage(const QImage& s, const QRect& plot, int days);
// The plot divided into the days (when more than one), every one of them
// drawn along most of its part.
bool DrawsDays(const QImage& s, const QRect& plot, int days);

// The main menu page: its cyan title centred in the top band of the page
// area, yellow entries below it; its root level keeps its single column
// around the middle.
bool ShowsMenuTitle(const QImage& s);
bool ShowsRootLevel(const QImage& s);
// The "主页" item: yellow text at the left end of the tab strip near the
// bottom of the screen.
std::optional<QPoint> HomeItem(const QImage& s);

// The page strip's own grey, and the light face of its current tab and buttons.
bool IsStripGrey(QRgb c);
bool IsFace(QRgb c);

// The page strip: the first band of its grey below the menu bar; the row
// through its middle.
std::optional<int> StripRow(const QImage& s);
bool ShowsStrip(const QImage& s);

struct Span {
    int left = 0, right = 0;
    int centre() const { return (left + right) / 2; }
};

// Runs of the light face along a row of the strip above the texts, left
// to right: the current tab at the left, the buttons at the right.
std::vector<Span> FaceRuns(const QImage& s, int row);

// The centre of the last wide light face on the strip: the 页面 button.
std::optional<int> PageButtonCentre(const QImage& s, int row);

// The text of the tabs at the strip's left: light or red ink on the
// strip's grey (a tab with its separator counts as one); the start page's
// single tab is found this way.
std::optional<Span> InkSpan(const QImage& s, int row);

// The current tab: the light face in the left half of the strip.
std::optional<Span> CurrentTab(const QImage& s, int row);

// The status bar clock box's grey while no transfer runs.
bool IsClockGrey(QRgb c);
// The clock box at the status bar's right end: the longest run of its grey
// down a column near the screen's right edge (the clock's digits cover some).
QRect ClockBox(const QImage& s);
// The first of the status bar's icons (the connection) stands just left of
// the clock box: its left edge on the grab.
int StatusIconsLeft(const QImage& s, const QRect& clock);

// The lines of yellow text in the information browser's title list, above
// the grey strip that carries the chosen title; -1 while no such strip shows.
int BrowserLinesAboveChosen(const QImage& s, const XSession::Window& browser);

// Whether the line of a range picker's check list read at the top (a line
// of text 16 pixels high) shows its box ticked.
bool PickerLineTicked(const QImage& s, const QRect& list, int top);

}  // namespace e2e
