/*
 * Decides what a grabbed screen shows by counting the pixels that pass a colour test inside a
 * rectangle and comparing the count with a threshold. The functions keep no state, so each answer
 * depends on the arguments alone. Most rectangles are absolute screen pixels and assume one window
 * layout. Some probes feed others: StripRow gives the row that PageButtonCentre, InkSpan and
 * CurrentTab work from, and ClockBox gives the box where StatusIconsLeft starts.
 */
#include "tests/apps/tidemark/ScreenProbes.h"


namespace e2e {

// Unlike CountIn this does not clip, so the rectangle must lie inside both images. An empty
// rectangle gives 0.
int Differing(const QImage& a, const QImage& b, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

bool ShowsBoard(const QImage& s) { return CountIn(s, QRect(100, 130, 140, 230), IsBoardText) > 300; }

// The area starts 10 rows lower than in ShowsBoard and ends at row 399 instead of 359, so the same
// 300 pixels are looked for in the shifted board.
bool ShowsBoardUnderStrip(const QImage& s) { return CountIn(s, QRect(100, 140, 140, 260), IsBoardText) > 300; }

bool ShowsDayChart(const QImage& s)
{
    int candles = 0;
    // Every second column is sampled, so more than 400 hits stand for roughly 800 cyan pixels, the
    // figure ShowsCandles asks for. The pixels are read unclipped: the grab must be at least 949
    // by 500.
    for (int y = 120; y < 500; ++y)
        for (int x = 100; x < 950; x += 2) {
            const QRgb c = s.pixel(x, y);
            candles += (qRed(c) < 40 && qGreen(c) > 200 && qBlue(c) > 200);
        }
    return candles > 400;
}

bool ShowsCandles(const QImage& s)
{
    return CountIn(s, QRect(100, 120, 850, 380), [](QRgb c) { return qRed(c) < 40 && qGreen(c) > 200 && qBlue(c) > 200; }) >
           800;
}

bool ShowsMinuteChart(const QImage& s)
{
    const auto red = [](QRgb c) { return qRed(c) > 100 && qGreen(c) < 60 && qBlue(c) < 60; };
    int lines = 0;
    // Each column is tested alone and must be red in more than 450 of its 500 rows, which a dotted
    // line cannot reach. Columns are counted, not merged, so a line two pixels wide adds two.
    for (int x = 80; x < 970; ++x)
        lines += CountIn(s, QRect(x, 130, 1, 500), red) > 450;
    return lines >= 3;
}

// Each branch caps the other channel at 90, which keeps yellow and white text out. Blue is not
// tested, so cyan passes as a fall.
bool IsUpOrDown(QRgb c) { return (qRed(c) > 180 && qGreen(c) < 90) || (qGreen(c) > 150 && qRed(c) < 90); }

// The lower end stays at row 399 whatever the top is; a top of 400 or more leaves an empty
// rectangle and gives 0.
int PriceInk(const QImage& s, int top) { return CountIn(s, QRect(260, top, 640, 400 - top), IsUpOrDown); }

bool IsNavy(QRgb c) { return qBlue(c) > 100 && qBlue(c) < 160 && qRed(c) < 40 && qGreen(c) < 40; }

bool IsVolumeStick(QRgb c)
{
    const bool yellow = qRed(c) > 150 && qGreen(c) > 150 && qBlue(c) < 80;
    const bool cyan = qRed(c) < 60 && qGreen(c) > 120 && qBlue(c) > 120;
    return yellow || cyan;
}

int DayDividers(const QImage& s, const QRect& plot)
{
    const auto red = [](QRgb c) { return qRed(c) > 100 && qGreen(c) < 60 && qBlue(c) < 60; };
    int dividers = 0;
    bool inLine = false;
    // Clear of the plot's own frame.
    for (int x = plot.left() + 6; x < plot.right() - 6; ++x) {
        // In a plot 300 rows high the limit is 255, so a column needs 256 red pixels to count as
        // solid.
        const bool solid = CountIn(s, QRect(x, plot.top(), 1, plot.height()), red) > plot.height() * 85 / 100;
        // Only the first column of a solid run adds to the count, so a divider three pixels wide
        // is still one.
        dividers += solid && !inLine;
        inLine = solid;
    }
    return dividers;
}

std::vector<int> LineCoverage(const QImage& s, const QRect& plot, int days)
{
    const auto white = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; };
    std::vector<int> shares;
    // The division drops the remainder: 800 columns over 3 days give 266 each, and the last 2
    // belong to no day. Day 1 of such a plot starting at 0 is read from column 270 to 527.
    const int width = plot.width() / std::max(days, 1);
    for (int d = 0; d < days; ++d) {
        // Clear of the day's edges, where the neighbour's line may end.
        const int left = plot.left() + d * width + 4;
        const int right = plot.left() + (d + 1) * width - 4;
        int covered = 0;
        for (int x = left; x < right; ++x)
            covered += CountIn(s, QRect(x, plot.top(), 1, plot.height()), white) > 0;
        // In a part of 258 columns, 206 covered ones give 79 and 207 give 80, the least that
        // DrawsDays accepts. The max avoids dividing by zero when a part is too narrow for its
        // margins.
        shares.push_back(covered * 100 / std::max(right - left, 1));
    }
    return shares;
}

bool DrawsDays(const QImage& s, const QRect& plot, int days)
{
    // A single day skips this test because its solid hour lines would be counted as dividers.
    if (days > 1 && DayDividers(s, plot) != days - 1)
        return false;
    const std::vector<int> shares = LineCoverage(s, plot, days);
    return std::all_of(shares.begin(), shares.end(), [](int share) { return share >= 80; });
}

bool ShowsRightTitle(const QImage& s)
{
    const auto yellow = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 100; };
    // A board's current row is yellow from its code column to the right
    // edge; the bar's title is yellow in the bar alone.
    int ink = 0;
    for (int y = 60; y < 180; ++y) {
        // Yellow in the code column marks the row as a board's current row, so the whole pixel row
        // is left out of the title's ink.
        if (CountIn(s, QRect(100, y, 60, 1), yellow) > 0)
            continue;
        ink += CountIn(s, QRect(s.width() - 226, y, 226, 1), yellow);
    }
    return ink > 40;
}

int RightTableInk(const QImage& s) { return CountIn(s, QRect(s.width() - 226, 60, 226, 520 - 60), IsUpOrDown); }

bool ShowsChosenLine(const QImage& s, const XSession::Window& wizard)
{
    return CountIn(s, QRect(wizard.x, wizard.y, wizard.width, wizard.height), IsNavy) > 500;
}

namespace {

bool IsMenuYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; }
bool IsMenuCyan(QRgb c) { return qRed(c) < 60 && qGreen(c) > 200 && qBlue(c) > 200; }

}  // namespace

bool ShowsMenuTitle(const QImage& s) { return CountIn(s, QRect(340, 60, 600, 140), IsMenuCyan) > 300; }

bool ShowsRootLevel(const QImage& s)
{
    // A single yellow pixel in the right-hand area is enough to say that the menu is not at its
    // root level.
    return ShowsMenuTitle(s) && CountIn(s, QRect(500, 200, 280, 500), IsMenuYellow) > 300 &&
           CountIn(s, QRect(900, 200, 360, 700), IsMenuYellow) == 0;
}

std::optional<QPoint> HomeItem(const QImage& s)
{
    // Rows are scanned from the top, so the hit is on the text's uppermost inked row; the small
    // offset moves the point from that edge into the item.
    for (int y = s.height() - 120; y < s.height() - 10; ++y)
        for (int x = 0; x < 120; ++x)
            if (IsMenuYellow(s.pixel(x, y)))
                return QPoint(x + 4, y + 2);
    return std::nullopt;
}

// The match is exact, and InkSpan relies on it: whatever differs from this grey counts as ink
// there.
bool IsStripGrey(QRgb c) { return qRed(c) == 72 && qGreen(c) == 72 && qBlue(c) == 72; }

bool IsFace(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 190 && qBlue(c) < 230; }

std::optional<int> StripRow(const QImage& s)
{
    for (int y = 40; y < 200; ++y)
        if (CountIn(s, QRect(300, y, 600, 1), IsStripGrey) > 590)
            return y + 7;
    return std::nullopt;
}

bool ShowsStrip(const QImage& s) { return StripRow(s).has_value(); }

std::vector<Span> FaceRuns(const QImage& s, int row)
{
    std::vector<Span> runs;
    for (int x = 0; x < s.width(); ++x) {
        if (!IsFace(s.pixel(x, row)))
            continue;
        if (runs.empty() || runs.back().right != x - 1)
            runs.push_back({x, x});
        else
            runs.back().right = x;
    }
    // The ends are inclusive, so a run needs at least 21 pixels to stay.
    std::erase_if(runs, [](const Span& r) { return r.right - r.left < 20; });
    return runs;
}

std::optional<int> PageButtonCentre(const QImage& s, int row)
{
    std::optional<int> centre;
    int start = -1;
    // The loop goes one step past the last column, which counts as no face, so a run touching the
    // right edge is still closed.
    for (int x = 0; x <= s.width(); ++x) {
        const bool face = x < s.width() && IsFace(s.pixel(x, row - 3));
        if (face && start < 0)
            start = x;
        if (!face && start >= 0) {
            if (x - start >= 20)
                centre = (start + x - 1) / 2;
            start = -1;
        }
    }
    return centre;
}

std::optional<Span> InkSpan(const QImage& s, int row)
{
    std::optional<Span> span;
    for (int x = 0; x < s.width() / 2; ++x) {
        bool ink = false;
        for (int dy = -6; dy <= 6 && !ink; ++dy)
            ink = !IsStripGrey(s.pixel(x, row + dy));
        if (!ink)
            continue;
        if (!span)
            span = Span{x, x};
        // The right end follows every later inked column, so gaps between letters and tabs stay
        // inside the span.
        span->right = x;
    }
    return span;
}

std::optional<Span> CurrentTab(const QImage& s, int row)
{
    // The row is StripRow's; the 3 rows up to clear the texts are taken off here, as in
    // PageButtonCentre, so callers must not subtract them.
    for (const Span& face : FaceRuns(s, row - 3))
        if (face.right < s.width() / 2)
            return face;
    return std::nullopt;
}

bool IsClockGrey(QRgb c) { return qRed(c) == 0x81 && qGreen(c) == 0x81 && qBlue(c) == 0x81; }

QRect ClockBox(const QImage& s)
{
    QRect best;
    for (int x = s.width() - 60; x < s.width() - 1; x += 3) {
        int bottom = -1;
        for (int y = s.height() - 1; y >= s.height() - 120 && y >= 0; --y) {
            const bool grey = IsClockGrey(s.pixel(x, y));
            if (grey && bottom < 0)
                bottom = y;
            if ((!grey || y == s.height() - 120) && bottom >= 0) {
                // A run ended by another colour starts one row below it; a run still grey at the
                // scan's upper limit includes that row. The result is one pixel wide, which is why
                // StatusIconsLeft walks left from it to find the box's edge.
                const QRect run(QPoint(x, grey ? y : y + 1), QPoint(x, bottom));
                if (run.height() > best.height())
                    best = run;
                bottom = -1;
            }
        }
    }
    return best;
}

int StatusIconsLeft(const QImage& s, const QRect& clock)
{
    int left = clock.left();
    while (left > 0 && IsClockGrey(s.pixel(left - 1, clock.center().y())))
        --left;
    return left;
}

int BrowserLinesAboveChosen(const QImage& s, const XSession::Window& w)
{
    int lines = 0;
    bool inLine = false;
    for (int y = w.y + 24; y < w.y + w.height / 2 && y < s.height(); ++y) {
        int grey = 0;
        int ink = 0;
        for (int x = w.x + 30; x < w.x + w.width - 40 && x < s.width(); ++x) {
            const QRgb c = s.pixel(x, y);
            if (qRed(c) > 180 && qGreen(c) > 180 && qBlue(c) < 100)
                ++ink;
            if (std::abs(qRed(c) - qGreen(c)) < 16 && std::abs(qGreen(c) - qBlue(c)) < 16 && qRed(c) > 150 &&
                qRed(c) < 240)
                ++grey;
        }
        // The strip is recognised before its own text is counted. In a window 470 wide, more than
        // 200 grey pixels in the row are needed.
        if (grey > (w.width - 70) / 2)
            return lines;
        if (ink > 0 && !inLine)
            ++lines;
        inLine = ink > 0;
    }
    return -1;
}

// Whether the picker's line read at the top shows its box ticked: inside
// the box (found by its dark left side, right of the list's own border) a
// tick is a few short strokes, one or two dark pixels a row, where an
// empty box has none.
bool PickerLineTicked(const QImage& s, const QRect& list, int top)
{
    const auto dark = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < s.width() && y < s.height() && Luminance(s.pixel(x, y)) < 100;
    };
    const int bottom = top + 16;
    int side = -1;
    // The box's side is the first column with 8 dark pixels in a row among the line's 16.
    for (int x = list.left() + 16; x < list.left() + 40 && side < 0; ++x) {
        int run = 0;
        for (int y = top; y < bottom; ++y)
            run = dark(x, y) ? run + 1 : 0, side = run >= 8 ? x : side;
    }
    if (side < 0)
        return false;
    int strokes = 0;
    for (int y = top; y < bottom; ++y) {
        int inked = 0;
        for (int x = side + 2; x < side + 10; ++x)
            inked += dark(x, y);
        // Rows with more than 3 dark pixels are left out, so the box's own horizontal edges do not
        // pass as strokes of a tick.
        strokes += inked >= 1 && inked <= 3;
    }
    return strokes >= 3;
}

}  // namespace e2e
