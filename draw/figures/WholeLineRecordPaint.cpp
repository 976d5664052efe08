// Records that describe a whole indicator line at once: a histogram along
// the value axis, a slope line across the plot, a gradient plot and the
// panel of small and big order volumes with their shares.
#include <algorithm>
#include <array>

#include "draw/base/PublicData.h"
#include "draw/figures/StdChartDrawer.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

// Draws records that stand for a whole indicator line instead of one bar. DrawWholeLineRecord
// finds the record for the bar, falling back to the last element's, and switches on its kind. It
// returns 1 when the record is dealt with and 0 when it is not. The gradient and the order panel
// fill the whole plot, so they wait for the last visible bar and need that bar's own record, with
// an exact number of values. DrawOrderPanel takes its percentages from OrderPanelShares.
int Trunc(double v) { return static_cast<int>(v); }

// The record of element k of the line's series, or of its last element.
const CalcExtra* WholeLineRecordOf(const IndicatorLinePaint& in, int k)
{
    const CalcValue* series = in.lineSeries ? in.lineSeries : in.values;
    // Without a separate series the line's own values are used. They are indexed from the start of
    // the array, so their length includes the elements before first.
    const int count = in.lineSeries ? in.lineSeriesCount : in.count + in.first;
    if (!series || count < 1)
        return nullptr;
    if (k >= 0 && k < count && series[k].extra)
        return series[k].extra;
    // Reached when k is out of range or its element has no record. The result can still be null,
    // which the caller checks.
    return series[count - 1].extra;
}

// The record on the element of the bar itself, nothing else.
const CalcExtra* OwnRecordOf(const IndicatorLinePaint& in, int k)
{
    const CalcValue* series = in.lineSeries ? in.lineSeries : in.values;
    const int count = in.lineSeries ? in.lineSeriesCount : in.count + in.first;
    // There is no fallback to the last element here, so a null result means this very bar carries
    // no record.
    return series && k >= 0 && k < count ? series[k].extra : nullptr;
}

}  // namespace

int CStdChartDrawer::DrawWholeLineRecord(const IndicatorLinePaint& in, int& bar, int, const RECT&)
{
    if (!m_pDC)
        return 0;
    // Only a separate series is shifted against the bars; the line's own values use the bar number
    // directly.
    const int offset = in.lineSeries ? in.dataOffset : 0;
    const CalcExtra* r = WholeLineRecordOf(in, bar + offset);
    if (!r || r->kind < 9 || r->kind > 20)
        return 0;
    const int kind = r->kind;
    // These kinds need a valid first value. Without one nothing is drawn, yet the result is 1, the
    // same as for a drawn record.
    if ((kind == 9 || kind == 10 || kind == 14 || kind == 18 || kind == 20) && !in.values[in.first].IsValid())
        return 1;
    // With first 10, count 50 and 40 visible bars the last bar is min(60, 40) - 1 = 39.
    const int lastBar = std::min(in.first + in.count, in.visibleCount) - 1;

    CBrush lineBrush(in.line->m_crColor);
    // The brush is local, so each case leaves by break, not return, to reach the call that puts
    // the old brush back.
    CBrush* oldBrush = m_pDC->SelectObject(&lineBrush);
    int result = 0;
    switch (kind) {
    case 9: {
        // r->value is the divisor for the lengths below, so 0 is refused together with an empty
        // list.
        if (r->count < 1 || !r->values || r->value == 0)
            break;
        // Each value takes one pixel row from the top down, and values beyond the plot's height
        // are not drawn.
        const int rows = std::min(m_nPlotHeight, static_cast<int>(r->count));
        const int third = static_cast<int16_t>(m_nPlotWidth / 3);
        for (int row = 0; row < rows; ++row) {
            const int y = m_plot.top + row;
            // The longest bars take a third of the plot when r->value is the maximum. With a plot
            // 300 wide, 50 out of 200 gives 25 pixels.
            const int length = Trunc(r->values[row].value / r->value * third);
            if (r->param1 != 0) {
                m_pDC->MoveTo(m_plot.right - length, y);
                m_pDC->LineTo(m_plot.right, y);
            } else {
                m_pDC->MoveTo(m_plot.left + length, y);
                m_pDC->LineTo(m_plot.left, y);
            }
        }
        result = 1;
        break;
    }
    case 10:
    case 20: {
        // The flag is set for kind 20 only and is not cleared again in this function.
        if (kind == 20)
            s_bCentreTexts = true;
        POINT start{};
        PointToPixelF(&start, static_cast<float>(in.positions[in.first].x - m_plot.left),
                      static_cast<float>(ValueToPixel(in.values[in.first].value)));
        const double s = r->value;
        POINT end{static_cast<int>(m_plot.right), start.y};
        if (s != 0) {
            auto outside = [&] { return (s > 0 && end.y > m_plot.bottom) || (s < 0 && end.y < m_plot.top); };
            end.y = Trunc(start.y + (end.x - start.x) * s);
            // Pulls the end back one pixel at a time until it is inside the plot. From (100, 50)
            // with slope 1, right edge 300 and bottom 150, it starts at y 250 and stops at (200,
            // 150). The test against start.x ends the loop when the start itself lies outside.
            while (outside() && end.x > start.x) {
                --end.x;
                end.y = Trunc(start.y + (end.x - start.x) * s);
            }
        }
        m_pDC->MoveTo(start);
        m_pDC->LineTo(end);
        result = 1;
        break;
    }
    // Nothing is painted for this kind, but it counts as dealt with.
    case 13:
        result = 1;
        break;
    case 14: {
        const CalcExtra* own = OwnRecordOf(in, bar + offset);
        if (bar != lastBar || !own || own->count != 3 || !own->values)
            break;
        const RECT plot = m_plot;
        // Colours travel as doubles. Going through a 64-bit integer keeps a value above the signed
        // 32-bit range from overflowing in the conversion.
        CPublicData::DrawGradientRect(m_pDC, &plot, static_cast<int>(own->values[2].value),
                                      static_cast<double>(static_cast<COLORREF>(static_cast<int64_t>(own->values[0].value))),
                                      static_cast<COLORREF>(static_cast<int64_t>(own->values[1].value)));
        result = 1;
        break;
    }
    case 18: {
        const CalcExtra* own = OwnRecordOf(in, bar + offset);
        // DrawOrderPanel reads six values without checking, so this count is its precondition.
        if (bar != lastBar || !own || own->count != 6 || !own->values)
            break;
        DrawOrderPanel(*own);
        result = 1;
        break;
    }
    default:
        break;
    }
    m_pDC->SelectObject(oldBrush);
    return result;
}

std::array<double, 6> CStdChartDrawer::OrderPanelShares(const std::array<double, 6>& values)
{
    std::array<double, 6> shares{};
    for (size_t j = 0; j < 6; j += 2) {
        // Values form three pairs, each adding up to its own whole: 30 and 70 give 0.3 and 0.7. An
        // empty pair is divided by 1 instead of 0, and both shares stay 0.
        double sum = values[j] + values[j + 1];
        if (sum == 0)
            sum = 1;
        shares[j] = values[j] / sum;
        shares[j + 1] = values[j + 1] / sum;
    }
    return shares;
}

void CStdChartDrawer::DrawOrderPanel(const CalcExtra& r)
{
    CChartDC& dc = *m_pDC;
    CPublicData* data = GetPublicData();
    if (const CColorItem* background = data->GetColorItem(4))
        dc.FillSolidRect(m_plot.left + 1, m_plot.top + 1, m_plot.right - m_plot.left - 1,
                         m_plot.bottom - m_plot.top - 1, background->m_crColor);

    std::array<double, 6> values{};
    std::array<double, 6> shares{};
    std::array<bool, 6> present{};
    std::array<COLORREF, 6> colours{};
    for (size_t j = 0; j < 6; ++j) {
        values[j] = r.values[j].value;
        // An entry's nested record holds its colour. Without it the entry is not drawn, but its
        // value still counts in the minimum, the maximum and its partner's share.
        present[j] = r.values[j].extra != nullptr;
        colours[j] = present[j] ? static_cast<COLORREF>(static_cast<int64_t>(r.values[j].extra->value)) : 0;
    }
    const double max = *std::max_element(values.begin(), values.end());
    const double min = *std::min_element(values.begin(), values.end());
    shares = OrderPanelShares(values);

    const CFontItem* fontItem = data->GetFontItem(2025);
    CFont* oldFont = fontItem && fontItem->GetFont() ? dc.SelectObject(fontItem->GetFont()) : nullptr;
    const COLORREF oldColor = dc.SetTextColor(RGB(0xFF, 0xFF, 0x00));

    // Every position is taken from the plot's own left edge, so the panel
    // stands where the plot is wherever the figure lies in the view.
    const int height = m_plot.bottom - m_plot.top;
    const int half = (m_plot.right - m_plot.left) / 2;
    const int step = half / 3;
    static const char* const kPairLabels[] = {"小单", "大单", "全部"};
    static const char* const kPanelFormats[] = {"小 %.f %.f%%", "小 %.f %.f%%", "大 %.f %.f%%",
                                                "大 %.f %.f%%", "全 %.f %.f%%", "全 %.f %.f%%"};
    int x = m_plot.left + step;
    for (size_t j = 0; j < 6; ++j) {
        if (present[j]) {
            int h;
            // The smallest value gets height 0 and the largest the full plot. From 10 to 60 in 200
            // pixels, 35 gives 100. Equal values take the other branch, which avoids dividing by
            // zero.
            if (max != min)
                h = Trunc((values[j] - min) * height / (max - min));
            else
                h = Trunc((values[j] - min) * height + 0.5);
            const RECT barRect{x, m_plot.bottom - h + 1, x + 10, m_plot.bottom};
            dc.FillSolidRect(&barRect, colours[j]);
            if (shares[j] != 0) {
                CString share;
                share.Format("%.f%%", shares[j] * 100);
                const CSize size = dc.GetTextExtent(share);
                // The percentage stands left of the first bar of a pair and right of the second,
                // so the two do not overlap.
                const int tx = j % 2 == 0 ? x - 23 : x + 10;
                dc.TextOut(tx, barRect.top - size.cy, share);
            }
            // The pair's name hangs on its first bar, so a pair whose first entry is absent has no
            // name.
            if (j % 2 == 0) {
                RECT label{x - 30, m_plot.bottom - 15, x + 10, m_plot.bottom};
                dc.DrawText(kPairLabels[j / 2], -1, &label, DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
            }
        }
        // Bars of a pair start 12 pixels apart and pairs one step apart: with a step of 100 they
        // stand at 100, 112, 200, 212, 300 and 312 from the plot's left edge.
        x += j % 2 == 0 ? 12 : step - 12;
    }

    const int columnWidth = (half + 90) / 2;
    const int x0 = m_plot.left + half + 90;
    const int rowHeight = height / 3;
    for (size_t j = 0; j < 6; ++j) {
        if (!present[j])
            continue;
        // The legend has a row for each pair and a column for each half of it: entry 3 goes to the
        // second row, second column.
        const int px = j % 2 == 0 ? x0 : x0 + columnWidth;
        const int py = m_plot.top + 20 + static_cast<int>(j / 2) * rowHeight;
        dc.FillSolidRect(px, py, 10, 10, colours[j]);
        CString text;
        text.Format(kPanelFormats[j], values[j], shares[j] * 100);
        RECT box{px + 13, py - 4, px + 13 + columnWidth, py + 46};
        dc.DrawText(text, &box, DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
    dc.SetTextColor(oldColor);
    if (oldFont)
        dc.SelectObject(oldFont);
}
