// The price chart's bars with the marks of selection, trading-system and
// colour K-line formulas.
#include "draw/figures/BarSignals.h"

#include <algorithm>

#include "draw/base/DrawHelpers.h"
#include "draw/base/PublicData.h"
#include "draw/figures/TechAnalysisObj.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

// Which way a bar is painted: Normal without a colour K-line member, Signal for a matching line of
// one, Unmatched when such a member exists but no line matched.
enum class BarPath { Normal, Unmatched, Signal };

// The shape of the chart type for a path; false when the type has none there.
bool PaintShape(CStdChartDrawer& e, BarPaintSettings& s, BarPath path, const KLineRecord& bar, BOOL up, int x,
                int highY, int lowY, const RECT& body, CPen* upPen, CBrush* upBrush, CPen* downPen, CBrush* downBrush)
{
    switch (s.chartType) {
    case CHART_KLINE: e.DrawCandle(up, x, highY, lowY, body, upPen, upBrush, downPen, downBrush); return true;
    case CHART_CLOSE: e.DrawCloseLine(s.shapes, up, x, body, upPen, downPen); return true;
    case CHART_BAR: e.DrawUSBar(up, x, highY, lowY, body, upPen, downPen); return true;
    case CHART_TWR: e.DrawTowerBar(s.shapes, up, body, upPen, downPen); return true;
    // This shape and the XO column exist only outside the signal path.
    case CHART_CNDEQV:
        if (path == BarPath::Signal)
            return false;
        e.DrawVolumeCandle(s.shapes, bar, up, x, highY, lowY, body, upPen, downPen);
        return true;
    // Same shape as CHART_CNDEQV but for the signal path only; in the other two paths nothing is
    // painted for this type.
    case CHART_NEWPRICE:
        if (path != BarPath::Signal)
            return false;
        e.DrawVolumeCandle(s.shapes, bar, up, x, highY, lowY, body, upPen, downPen);
        return true;
    case CHART_XO:
        if (path == BarPath::Signal)
            return false;
        e.DrawXOColumn(up, x, highY, lowY, body, upPen, downPen);
        return true;
    default: return false;
    }
}

// Tells whether a formula line fires on a bar. The value is cut to an integer first, so 0.5 does
// not count while 1.0 and -1.0 do; a bar beyond the end of the series does not count either.
bool Counts(const TechOutputLine& line, int bar)
{
    if (!line.HasSeries() || !line.IsDrawn() || bar < 0 || static_cast<size_t>(bar) >= line.series.size())
        return false;
    const CalcValue& v = line.series[static_cast<size_t>(bar)];
    return v.IsValid() && static_cast<int64_t>(v.value) != 0;
}

}  // namespace

int DrawBarWithSignals(CStdChartDrawer& engine, BarPaintSettings& settings, const KLineRecord& bar,
                       const std::vector<const CTechAnalysisObj*>& members, BOOL up, int barIndex, int x, int highY,
                       int lowY, const RECT& body, CPen* upPen, CBrush* upBrush, CPen* downPen, CBrush* downBrush)
{
    CDC* dc = engine.GetDC();
    if (!dc)
        return 0;
    CPublicData* data = GetPublicData();
    bool normal = true;
    bool matched = false;
    // A list of fewer than two members is not searched for signals, and the bar is painted the
    // normal way.
    if (members.size() >= 2) {
        for (const CTechAnalysisObj* member : members) {
            if (!member || (member->m_typeFlags & TECH_INDICATOR))
                continue;
            // Set before any line is looked at: the mere presence of a colour K-line member turns
            // off the normal painting, and the code after the loop paints the bar if no line
            // fires.
            if (member->m_typeFlags & TECH_COLOR_KLINE)
                normal = false;
            for (const auto& line : member->m_lines) {
                if (!Counts(*line, barIndex))
                    continue;
                // The kinds are tested in a fixed order, so a member with several of these flags
                // is treated as selection first, then trading, then colour K-line.
                if (member->m_typeFlags & TECH_SELECTION) {
                    DrawImageListIcon(data->m_pImageList, dc, 22, x - 1, lowY + 1,
                                      (member->m_typeFlags & 0x20000000) ? 3 : 1, RECT{x - 2, lowY, x + 9, lowY + 13});
                } else if (member->m_typeFlags & TECH_TRADING) {
                    CFont* font = data->FontOf(2014);
                    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
                    const COLORREF oldColor = dc->SetTextColor(line->color);
                    const UINT style = (member->m_typeFlags & 0x80000000u) ? 3 : 1;
                    // Only a line named EXITLONG, in any letter case, gets the sell mark above the
                    // high; every other firing line of a trading member gets the buy mark below
                    // the low.
                    if (line->name.CompareNoCase("EXITLONG") == 0) {
                        dc->TextOut(x - 7, highY - 34, "卖");
                        DrawImageListIcon(data->m_pImageList, dc, 84, x - 9, highY - 17, style,
                                          RECT{x - 6, highY - 17, x + 5, highY - 4});
                    } else {
                        dc->TextOut(x - 6, lowY + 17, "买");
                        DrawImageListIcon(data->m_pImageList, dc, 24, x - 6, lowY + 2, style,
                                          RECT{x - 6, lowY + 2, x + 5, lowY + 15});
                    }
                    // The DC is shared with the rest of the chart, so text colour and font go back
                    // to what they were before the next line is handled.
                    dc->SetTextColor(oldColor);
                    if (oldFont)
                        dc->SelectObject(oldFont);
                } else if (member->m_typeFlags & TECH_COLOR_KLINE) {
                    // Each matching line draws the bar again: the last one shows.
                    CPen pen(std::max(0, static_cast<int>(line->penStyle)), line->width, line->color);
                    CBrush brush(line->color);
                    // Both directions use the line's own pen, so a rising and a falling bar get
                    // the same outline colour. The line's brush replaces only the falling one; a
                    // rising bar keeps the caller's upBrush.
                    PaintShape(engine, settings, BarPath::Signal, bar, up, x, highY, lowY, body, &pen, upBrush, &pen,
                               &brush);
                    matched = true;
                }
            }
        }
    }
    // Painted after the loop, so the bar lies over the selection and trading marks where they
    // overlap. Unmatched bars use one pen for both directions: the falling one, or the rising one
    // for an XO chart.
    if (normal)
        PaintShape(engine, settings, BarPath::Normal, bar, up, x, highY, lowY, body, upPen, upBrush, downPen,
                   downBrush);
    else if (!matched)
        PaintShape(engine, settings, BarPath::Unmatched, bar, up, x, highY, lowY, body,
                   settings.chartType == CHART_XO ? upPen : downPen, upBrush, downPen, downBrush);
    // The icons come last and stand at the plot's bottom rather than at the bar's low, whichever
    // path painted the bar.
    if (!(settings.flags & kNoBarMarks))
        engine.DrawBarMarks(x, engine.PlotBottom(), bar);
    return 0;
}
