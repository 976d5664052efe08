/*
 * Spreads the traded volume of the bars up to the cursor over the price rows of a plot, split into
 * age layers, and draws the result as horizontal bars with outlines and a legend. Calc picks the
 * window, has LayerOf choose a layer for a bar and Spread fill its rows, then Stack turns the
 * layers into running sums and Summarise derives the profit ratio and percentages. Paint reads
 * those stored results, so it needs a successful Calc first, with the same options, because the
 * option bits decide which layer holds the total.
 */
#include "draw/figures/CostDistribution.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/KLineRecord.h"
#include "draw/base/PublicData.h"
#include "platform/base/CString.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/WinApp.h"

namespace {

// The layer of an age by a list of day thresholds; an age on a boundary no
// pair covers keeps the previous layer.
int LayerByList(const std::array<int32_t, 10>& list, int n, int age, int previous)
{
    // With thresholds 10, 20, 30 an age of 9 gives layer 0, 15 gives 1 and 31 gives 3. An age of
    // 20 fits two pairs and takes the first, so it gives 1.
    if (age < list[0])
        return 0;
    for (int j = 0; j + 1 < n; ++j)
        if (list[static_cast<size_t>(j)] <= age && age <= list[static_cast<size_t>(j + 1)])
            return j + 1;
    if (age > list[static_cast<size_t>(n - 1)])
        return n;
    // With a single threshold of 10 there is no pair, so an age of exactly 10 ends here.
    return previous;
}

// The row at "to" is left out, so two calls that meet at one row count it once.
double Sum(const std::vector<double>& rows, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t r = from; r < to && r < rows.size(); ++r)
        s += rows[r];
    return s;
}

// Row 0 is the highest price. With hi 2000, span 1000 and height 200, a price of 1500 lands on row
// 100 and 1000 on row 200, one past the last row, so callers must clamp the result.
int RowOf(double hi, double price, double span, int height)
{
    return static_cast<int>((hi - price) / span * height);
}

}  // namespace

BOOL CCostDistribution::SaveSettings(CWinApp& app) const
{
    // The profile call wants a writable pointer, which a const method cannot give to its own
    // member.
    CostDistributionSettings copy = m_settings;
    return app.WriteProfileBinary("UserData", "MoveCostData", reinterpret_cast<LPBYTE>(&copy), sizeof copy);
}

BOOL CCostDistribution::LoadSettings(CWinApp& app)
{
    LPBYTE data = nullptr;
    UINT size = 0;
    if (!app.GetProfileBinary("UserData", "MoveCostData", &data, &size))
        return FALSE;
    // The profile call hands over a new[] buffer; the owner frees it on the refusal below as well.
    const std::unique_ptr<BYTE[]> owner(data);
    if (size != sizeof(CostDistributionSettings))
        return FALSE;
    // The values are taken as stored. Calc later caps the two counts and refuses a selected list
    // whose count is not positive.
    std::memcpy(&m_settings, data, sizeof m_settings);
    return TRUE;
}

int CCostDistribution::LayerOf(int age, int previous, int window, uint32_t options) const
{
    // Calc visits the newest bar first, so previous is the layer of the next newer bar. A later
    // option test overrides an earlier one; with no bit set the layer stays 0.
    int k = previous;
    if (options & COST_LIST_A)
        k = LayerByList(m_settings.listA, m_settings.countA, age, k);
    // Five age bands, the newest in layer 4. With a window of 100 a band is 21 bars: ages 0 to 20
    // give 4, ages 84 to 100 give 0. The added 1 keeps the divisor above zero and the result from
    // going below 0.
    if (options & COST_FIFTHS)
        k = 4 - age / (window / 5 + 1);
    if (options & COST_LIST_B)
        k = LayerByList(m_settings.listB, m_settings.countB, age, k);
    return k;
}

void CCostDistribution::Spread(std::vector<double>& rows, int top, int bottom, int64_t weight) const
{
    // In this mode Calc has already divided the volume by the bar's rows, so weight is the share
    // of one row.
    if (m_settings.mode == 2) {
        for (int r = top; r < bottom; ++r)
            rows[static_cast<size_t>(r)] += static_cast<double>(weight);
        return;
    }
    // A triangle peaking at the middle row; the integer steps keep the band
    // near one weight in all.
    const int64_t s = bottom - top;
    const int mid = (top + bottom) / 2;
    // With top 0, bottom 4 and weight 100 the rows get 0, 25, 50 and 25. When top equals bottom
    // neither loop runs, so s never divides as zero.
    for (int r = top; r < mid; ++r)
        rows[static_cast<size_t>(r)] += static_cast<double>(4 * weight * (r - top) / s / s);
    for (int r = mid; r < bottom; ++r)
        rows[static_cast<size_t>(r)] += static_cast<double>(4 * weight * (bottom - r) / s / s);
}

BOOL CCostDistribution::Calc(const KLineRecord* bars, int count, CostRecord* record, int cursor,
                             const CostScale& scale, uint32_t options, int64_t capital)
{
    if (record == nullptr)
        return FALSE;
    // Cleared before the checks, so after a failed call Paint draws nothing.
    record->valid = 0;
    const int height = scale.plotHeight;
    if (bars == nullptr || count <= 0 || height <= 0 || cursor < 0 || cursor >= count)
        return FALSE;
    if ((options & COST_LIST_A) && m_settings.countA <= 0)
        return FALSE;
    if ((options & COST_LIST_B) && m_settings.countB <= 0)
        return FALSE;
    // There are ten thresholds and eleven layers, and the counts index both here and in Stack,
    // Summarise and PaintLegend. The braces make copies because std::min takes references, which
    // packed members cannot bind to.
    m_settings.countA = std::min(int32_t{m_settings.countA}, int32_t{10});
    m_settings.countB = std::min(int32_t{m_settings.countB}, int32_t{10});

    // The window holds the bars whose volume adds up to the share capital.
    int window = 0;
    if (capital >= 0) {
        // Capital comes in units of 10,000 shares. With capital 300 and 1,000,000 per bar, the sum
        // reaches 3,000,000 at the third bar, so window is 2 and the cursor bar plus two older
        // ones count.
        const int64_t shares = capital * 10000;
        // Stays in force when the sum never reaches the capital; the window then goes back to bar
        // 0.
        window = cursor;
        int64_t sum = 0;
        for (int i = cursor; i >= 1; --i) {
            if (i >= count) {
                window = cursor - i;
                break;
            }
            sum += bars[i].m_nVolume;
            if (sum >= shares) {
                window = cursor - i;
                break;
            }
        }
    } else {
        // COST_NO_VALUE is negative and so leads here, to the record's own number of days.
        window = record->fixedDays;
        if (window < 1)
            return FALSE;
    }

    // Starting at 1 keeps the scale that Paint divides by above zero, even when the layers stay
    // empty.
    record->maxDensity = 1.0;
    const int start = std::max(cursor - window, 0);
    // Clears the last result and sizes the layers to the current plot height; Rows reports this
    // size.
    for (auto& layer : m_layers)
        layer.assign(static_cast<size_t>(height), 0.0);

    // Keeps the divisor of RowOf at 1 or more, so a flat price range cannot divide by zero.
    const double span = scale.high - scale.low > 1 ? scale.high - scale.low : 1.0;
    int k = 0;
    for (int i = cursor; i >= start && i < count; --i) {
        const KLineRecord& bar = bars[i];
        const int age = cursor - i;
        int top = RowOf(scale.high, bar.m_nHigh, span, height);
        int bottom = RowOf(scale.high, bar.m_nLow, span, height);
        int64_t weight = bar.m_nVolume;
        // Uses the bar's full height before clipping, so the share of rows outside the plot is
        // dropped. The triangle instead puts the whole volume into the visible part.
        if (m_settings.mode == 2)
            weight /= std::max(bottom - top + 1, 1);
        k = LayerOf(age, k, window, options);
        if (k < 0 || k >= COST_LAYERS)
            break;
        if (top > height || bottom < 0)
            continue;
        // Clamping to 0 and height keeps the row indexes in Spread inside the vectors, since
        // bottom itself is not written.
        top = std::max(top, 0);
        bottom = std::min(bottom, height);
        Spread(m_layers[static_cast<size_t>(k)], top, bottom, weight);
    }
    Stack(record, options);
    Summarise(bars[cursor], scale, span, options);
    record->valid = 1;
    return TRUE;
}

void CCostDistribution::Stack(CostRecord* record, uint32_t options)
{
    const size_t height = m_layers[0].size();
    // The record is packed: its double is read and written by value, never
    // bound to a reference (std::max takes references).
    auto keepMax = [&](const std::vector<double>& layer) {
        double highest = record->maxDensity;
        for (double v : layer)
            highest = std::max(highest, v);
        record->maxDensity = highest;
    };
    // Runs from the oldest layer down, so each step adds a sum that is already complete. Layers 5,
    // 3, 2 become 10, 5, 2: layer 0 is the total and layer k holds everything in layer k or older.
    auto stackDown = [&](int highest) {
        for (size_t r = 0; r < height; ++r)
            for (int k = highest - 1; k >= 0; --k)
                m_layers[static_cast<size_t>(k)][r] += m_layers[static_cast<size_t>(k + 1)][r];
        keepMax(m_layers[0]);
    };
    if (options & COST_LIST_A)
        stackDown(m_settings.countA);
    if (options & COST_FIFTHS)
        stackDown(4);
    if (options & COST_LIST_B) {
        // The sums run the other way here: 5, 3, 2 become 5, 8, 10, so layer n is the total and
        // layer k holds everything in layer k or newer.
        const int n = m_settings.countB;
        for (size_t r = 0; r < height; ++r)
            for (int k = 1; k <= n; ++k)
                m_layers[static_cast<size_t>(k)][r] += m_layers[static_cast<size_t>(k - 1)][r];
        keepMax(m_layers[static_cast<size_t>(n)]);
    }
}

void CCostDistribution::Summarise(const KLineRecord& bar, const CostScale& scale, double span, uint32_t options)
{
    const size_t height = m_layers[0].size();
    m_date = bar.m_nDate;
    const int closeRow = std::max(RowOf(scale.high, bar.m_nClose, span, scale.plotHeight), 0);
    m_closeRow = closeRow;
    // m_closeRow may lie below the plot, so the split row is capped separately.
    const size_t c = std::min(static_cast<size_t>(closeRow), height);

    const std::vector<double>* total = nullptr;
    if (options & COST_LIST_A)
        total = &m_layers[0];
    else if (options & COST_LIST_B)
        total = &m_layers[static_cast<size_t>(m_settings.countB)];
    m_profitRatio = 0.0;
    if (total != nullptr) {
        // Rows before c are costs above the close, the rest are costs at or under it. With 30
        // above and 70 below the ratio is 0.7. With neither list selected there is no total and
        // the ratio stays 0.
        const double above = Sum(*total, 0, c);
        const double below = Sum(*total, c, height);
        if (above + below != 0.0)
            m_profitRatio = below / (above + below);
    }

    m_percentA.fill(0.0);
    m_percentB.fill(0.0);
    if (options & COST_LIST_A) {
        const double all = Sum(m_layers[0], 0, height);
        for (int j = 1; j <= m_settings.countA && all != 0.0; ++j) {
            const double part = Sum(m_layers[static_cast<size_t>(j)], 0, height);
            // The sums only shrink as j grows, so after an empty one the rest are empty too.
            if (part == 0.0)
                break;
            m_percentA[static_cast<size_t>(j - 1)] = part / all * 100.0;
        }
    } else if (options & COST_LIST_B) {
        const double all = Sum(m_layers[static_cast<size_t>(m_settings.countB)], 0, height);
        for (int j = 0; j < m_settings.countB && all != 0.0; ++j) {
            const double part = Sum(m_layers[static_cast<size_t>(j)], 0, height);
            m_percentB[static_cast<size_t>(j)] = part / all * 100.0;
            // Once a sum reaches the total, later ones would all be 100 percent. They stay 0, and
            // PaintLegend stops at the first 0.
            if (part == all)
                break;
        }
    }
}

int CCostDistribution::Paint(CDC* dc, const CostRecord& record, const std::array<CColorItem, COST_LAYERS>& colors,
                             const CostPaintTarget& target, uint32_t options) const
{
    if (record.valid == 0 || dc == nullptr)
        return 0;
    // The record supplies only the valid flag and the scale; the rows come from this object's last
    // Calc, so the two must belong together.
    PaintLayers(dc, target, colors, record.maxDensity > 0 ? record.maxDensity : 1.0, options);
    if ((options & (COST_LIST_A | COST_LIST_B)) && !(options & COST_FIFTHS) && m_date != 0)
        PaintLegend(dc, target, colors, options);
    return 1;
}

void CCostDistribution::PaintLayers(CDC* dc, const CostPaintTarget& target,
                                    const std::array<CColorItem, COST_LAYERS>& colors, double maxDensity,
                                    uint32_t options) const
{
    const RECT& plot = target.plot;
    // The plot may have changed height since Calc; the smaller size keeps Layer within its rows.
    const int rows = std::min(Rows(), static_cast<int>(plot.bottom - plot.top));
    const bool left = (options & COST_GROW_LEFT) != 0;
    const int16_t base = static_cast<int16_t>(left ? plot.right : plot.left);
    // The sign sets the direction for xOf. For a plot from 0 to 300 and a value of half the
    // maximum, growing left gives 300 - 50 = 250, otherwise 0 + 150 = 150.
    const int16_t scale = static_cast<int16_t>(left ? (plot.right - plot.left) / 3 : -(plot.right - plot.left));
    const int y0 = left ? plot.top : plot.top + 9;
    auto xOf = [&](double v) { return static_cast<int>(base - v / maxDensity * scale); };

    const int style = colors[0].m_nPenStyle < 0 ? PS_SOLID : colors[0].m_nPenStyle;
    std::array<CPen, COST_LAYERS> pens;
    for (size_t i = 0; i < 10; ++i)
        pens[i].CreatePen(style, colors[0].m_nPenWidth, colors[i].m_crColor);
    pens[10].CreatePen(style, 1, colors[10].m_crColor);
    // Inverting the background bits gives a visible colour on black or white.
    CPen contrast(PS_SOLID, 1, target.background ^ 0x00FFFFFFu);
    // The pens die with this call: put the caller's pen back before that.
    CPen* noted = dc->GetCurrentPen();
    struct Restore {
        CDC* dc;
        CPen* pen;
        // Declared after the pens, so this destructor runs before theirs, also on the early
        // return.
        ~Restore()
        {
            if (pen != nullptr)
                dc->SelectObject(pen);
        }
    } restore{dc, noted};

    auto line = [&](CPen& pen, int k, int r) {
        const double v = Layer(k, r);
        if (v == 0.0)
            return;
        dc->SelectObject(&pen);
        dc->MoveTo(xOf(v), y0 + r);
        dc->LineTo(base, y0 + r);
    };
    if (options & (COST_LIST_A | COST_FIFTHS)) {
        // Layer 0 is the longest line and must go first, or it would cover the shorter ones. It is
        // drawn on every third row only, and its pen changes at the close row.
        for (int r = 0; r < rows; ++r) {
            if (r % 3 == 0)
                line(r < m_closeRow ? pens[10] : contrast, 0, r);
            for (int k = 1; k <= 9; ++k)
                line(pens[static_cast<size_t>(k)], k, r);
            line(pens[0], 10, r);
        }
    }
    if (options & COST_LIST_B) {
        // Here the sums grow with k, so the drawing order is reversed. Layers above countB are
        // empty and line skips them.
        for (int r = 0; r < rows; ++r) {
            if (r % 3 == 0)
                line(pens[10], 10, r);
            for (int k = 9; k >= 0; --k)
                line(pens[static_cast<size_t>(k)], k, r);
        }
    }
    if (!(options & (COST_LIST_A | COST_LIST_B)) || (options & COST_FIFTHS))
        return;

    // Outlines: an empty row ends a run so separate humps stay apart.
    dc->SelectObject(&contrast);
    std::vector<POINT> points;
    points.reserve(static_cast<size_t>(rows));
    auto outline = [&](int k) {
        points.clear();
        for (int r = 0; r < rows; ++r) {
            const double v = Layer(k, r);
            if (v == 0.0) {
                if (points.size() > 1)
                    dc->Polyline(points.data(), static_cast<int>(points.size()));
                points.clear();
                continue;
            }
            points.push_back(POINT{xOf(v), y0 + r});
        }
        // Flushes a run that reaches the last row; a polyline needs at least two points.
        if (points.size() > 1)
            dc->Polyline(points.data(), static_cast<int>(points.size()));
    };
    if (options & COST_LIST_A)
        for (int k = 10; k >= 1; --k)
            outline(k);
    else
        for (int k = 9; k >= 0; --k)
            outline(k);
}

void CCostDistribution::PaintLegend(CDC* dc, const CostPaintTarget& target,
                                    const std::array<CColorItem, COST_LAYERS>& colors, uint32_t options) const
{
    // Selected before measuring, because the box and line sizes come from this font's "A".
    CFont* previous = target.font != nullptr ? dc->SelectObject(target.font) : nullptr;
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    const CSize a = dc->GetTextExtent(CString("A"));
    const int h = a.cy + 2;
    const int w = a.cx;
    const RECT& R = target.legend;
    const int boxLeft = std::max(static_cast<int>(R.right) - 5 - 16 * w, 0);
    const int boxRight = R.right - 5;
    const COLORREF inverse = target.background ^ 0x00FFFFFFu;
    auto box = [&](int b, COLORREF fill, const CString& text) {
        RECT rc{boxLeft, b - h, boxRight, b};
        dc->FillSolidRect(&rc, fill);
        dc->Draw3dRect(&rc, inverse, inverse);
        RECT textRect{boxLeft + 2, rc.top, boxRight, b};
        dc->DrawText(text.GetString(), text.GetLength(), &textRect, DT_LEFT | DT_TOP | DT_SINGLELINE);
    };
    CString text;
    if (options & COST_LIST_A) {
        for (int i = 1; i <= m_settings.countA; ++i) {
            const double pct = m_percentA[static_cast<size_t>(i - 1)];
            if (pct == 0.0)
                break;
            text.Format("%d天前%.2f%%", m_settings.listA[static_cast<size_t>(i - 1)], pct);
            // Boxes stack upwards from 3 pixels above the four text lines. With h 14 and bottom
            // 400 the first box ends at 341, the next at 327. Colours start at 1 because layer 0
            // is the total.
            box(R.bottom - (i + 3) * h - 3, colors[static_cast<size_t>(i)].m_crColor, text);
        }
    }
    if (options & COST_LIST_B) {
        for (int j = 0; j < m_settings.countB; ++j) {
            const double pct = m_percentB[static_cast<size_t>(j)];
            if (pct == 0.0)
                break;
            text.Format("%d天内%.2f%%", m_settings.listB[static_cast<size_t>(j)], pct);
            box(R.bottom - (j + 4) * h - 3, colors[static_cast<size_t>(j)].m_crColor, text);
        }
    }

    RECT rc{R.left, R.bottom - 4 * h, R.right - 5, R.bottom};
    dc->SetTextColor(inverse);
    std::array<CString, 4> lines;
    lines[0].Format("成本分布日期：%d", m_date);
    lines[1].Format("获利盘：%.2f%%", m_profitRatio * 100.0);
    lines[2].Format("套牢盘：%.2f%%", (1.0 - m_profitRatio) * 100.0);
    const int64_t c = target.tradableCapital;
    if (c == COST_NO_VALUE)
        lines[3] = "流通盘：-";
    else if (c > 10000)
        lines[3].Format("流通盘：%.2f亿", static_cast<double>(c) * 0.000001);
    else
        lines[3].Format("流通盘：%.2f万", static_cast<double>(c) * 0.01);
    for (const CString& l : lines) {
        dc->DrawText(l.GetString(), l.GetLength(), &rc, DT_LEFT | DT_TOP | DT_SINGLELINE);
        rc.top += h;
        rc.bottom += h;
    }
    dc->SetTextColor(target.background);
    if (previous != nullptr)
        dc->SelectObject(previous);
}
