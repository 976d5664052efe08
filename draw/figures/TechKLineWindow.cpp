// The K-line figure's data window: blocks of bars from the pane, the
// visible window and its scrolling, bars by date, the mouse geometry, zoom
// records of drags and the texts of its tips.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "draw/base/QKBase.h"

#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "draw/figures/ZoomTables.h"
#include "platform/window/WinUser.h"

namespace {

int Trunc(double v) { return static_cast<int>(v); }

// Stands for "no open found"; GetPercentRange compares with it exactly, which works because a
// double holds this integer without rounding.
constexpr double kNoOpen = 2147483647.0;
// "日线图, 从右边开始缩放": time-axis zoom keeps the right end.
constexpr uint32_t OPTION_ZOOM_FROM_RIGHT = 0x20;
// The view's right-button release (its flags) that ends an interval drag.
constexpr WPARAM kIntervalRelease = 38;

}  // namespace

// Takes over a block of bars, recomputes the averages from its first changed bar, then decides
// what moves and what is repainted. Only the pointer to the bars is kept, so they must stay valid
// while the figure reads them. A live answer tries to keep the value scale and repaint just the
// tail; other blocks may move the window.
void CDrawTechKLine::OnKLineData(const KLineDataBlock& block, bool incremental)
{
    if (block.count <= 0)
        return;
    const int oldCount = m_nBarCount;
    m_pBars = block.bars;
    if (m_nCursorBar >= block.count)
        m_nCursorBar = -1;
    // The bars before the block's first new one are those the lines were
    // computed from: only the tail is computed again, so a pushed quote
    // costs the bars it changed, not the bars on the chart.
    const int from = incremental && oldCount > 0 ? std::clamp(block.start, 0, std::min(oldCount, block.count)) : 0;
    if (block.count != oldCount) {
        m_nBarCount = block.count;
        m_nBarSlots = block.count;
        ComputeAverages(from);
        RecalAxisScalePos();
    } else {
        // Same count: the bars changed in place (a live answer's newest bar).
        ComputeAverages(from);
    }
    // Starts from "nothing to repaint"; the branches below ask for more only where the picture
    // changes.
    m_repaint = FigureRepaint::None;
    m_dirty = RECT{};

    if (block.type != KLINE_LIVE_ANSWER) {
        // A block that does not start at bar 0, or brings no change in count, leaves the window
        // where the user has it.
        if (block.start != 0 || block.count == oldCount)
            return;
        const int newest = std::max(0, m_nBarSlots - m_nVisibleBars);
        int first = newest;
        // A pending first bar is used once the data reaches far enough. With 500 slots and 120
        // visible bars newest is 380: a pending 300 is taken and cleared, while a pending 400
        // stays for a later block and the window does not move.
        if (m_nPendingFirstBar >= 0) {
            if (m_nPendingFirstBar <= newest) {
                first = m_nPendingFirstBar;
                m_nPendingFirstBar = -1;
            } else {
                first = m_nFirstBar;
            }
        }
        CalcIndicators(first);
        return;
    }

    // The old range is read before TakeRange can replace it, as it decides below whether the scale
    // still holds.
    const double oldLo = m_valueMin.value;
    const double oldHi = m_valueMax.value;
    const bool hadRange = oldCount > 0 && oldHi >= oldLo;
    double lo = 0, hi = 0;
    if (!RangeOver(m_nFirstBar, std::max(oldCount, m_nFirstBar + 1), &lo, &hi))
        return;
    // The scale only widens here: 100..200 with a bar reaching 205 becomes 100..205. Every bar
    // then changes its height on screen, hence the whole repaint.
    if (!hadRange || hi > oldHi || lo < oldLo) {
        TakeRange(hadRange ? std::min(lo, oldLo) : lo, hadRange ? std::max(hi, oldHi) : hi);
        m_repaint = FigureRepaint::Whole;
        m_dirty = m_rect;
        return;
    }
    TakeRange(oldLo, oldHi);
    const int n = m_nBarSlots - m_nFirstBar;
    // With 120 visible bars, n of 130 or more means the user has scrolled well back, so the window
    // stays. From 121 to 129 it follows the newest bar. Up to 120 the tail is already in view and
    // only the last ten slots are repainted.
    if (n - 10 >= m_nVisibleBars) {
        m_repaint = FigureRepaint::Whole;
        m_dirty = m_rect;
    } else if (n > m_nVisibleBars) {
        CalcIndicators(m_nBarSlots - m_nVisibleBars);
        // CalcIndicators has just recomputed the range for the moved window, so the old scale is
        // put back after it.
        TakeRange(oldLo, oldHi);
    } else {
        GetBarSpanRect(std::max(n - 10, 0), n, &m_dirty);
        const int body = Trunc(m_dBody);
        // The span is widened by a body's width on both sides so that the bars at its edges are
        // covered.
        m_dirty.left -= body;
        m_dirty.right += body;
        m_repaint = FigureRepaint::Span;
    }
}

// Moves the window to a first bar, recomputes its value range and asks for a whole repaint; the
// averages are not touched. With no slots the upper limit is 0, so the clamp stays valid.
void CDrawTechKLine::CalcIndicators(int first)
{
    m_nFirstBar = std::clamp(first, 0, std::max(0, m_nBarSlots - 1));
    ComputeValueRange();
    m_repaint = FigureRepaint::Whole;
    m_dirty = m_rect;
}

// Moves the window just far enough to show the bar: with bars 10 to 109 shown, bar 150 makes 51
// the first one and itself the last. A bar already in view, or a negative one, changes the cursor
// alone.
void CDrawTechKLine::ScrollToBar(int bar)
{
    m_nCursorBar = bar;
    if (bar >= 0 && bar < m_nFirstBar)
        CalcIndicators(bar);
    else if (bar >= m_nFirstBar + m_nVisibleBars)
        CalcIndicators(bar - m_nVisibleBars + 1);
}

// The end is exclusive, and falls short of a full window when the data runs out first.
int CDrawTechKLine::GetEndIndex() const { return std::min(m_nBarSlots, m_nFirstBar + m_nVisibleBars); }

// Positions are indexed by slot in the window, not by bar number. The result is -1 for a bar
// outside the window or without a laid-out position.
float CDrawTechKLine::GetBarCentreX(int bar) const
{
    const int slot = bar - m_nFirstBar;
    if (bar < m_nFirstBar || bar >= GetEndIndex() || slot >= static_cast<int>(m_barPositions.size()))
        return -1.0f;
    return m_barPositions[static_cast<size_t>(slot)].x;
}

// Binary search, so the bars must be in ascending date order. Returns the index, -2 without bars,
// or -1 on a miss, when nearest gets the last earlier bar, or 0 if there is none. With bars dated
// 10, 20 and 30, asking for 25 gives nearest 1. On a hit nearest is not written.
int CDrawTechKLine::FindBarByDate(int date, int* nearest) const
{
    if (!m_pBars || m_nBarCount <= 0)
        return -2;
    // The first bar whose date is not before the asked one.
    const KLineRecord* end = m_pBars + m_nBarCount;
    const KLineRecord* at = std::lower_bound(m_pBars, end, date, [](const KLineRecord& bar, int d) {
        return static_cast<int>(bar.m_nDate) < d;
    });
    if (at != end && static_cast<int>(at->m_nDate) == date)
        return static_cast<int>(at - m_pBars);
    if (nearest)
        *nearest = at == m_pBars ? 0 : static_cast<int>(at - m_pBars) - 1;
    return -1;
}

int CDrawTechKLine::CountBarsInRange(int fromDate, int toDate) const
{
    int nearFrom = -1, nearTo = -1;
    int from = FindBarByDate(fromDate, &nearFrom);
    int to = FindBarByDate(toDate, &nearTo);
    if (from == -2)
        return 0;
    if (from < 0)
        from = nearFrom;
    if (to < 0)
        to = nearTo;
    if (to < 0)
        return 0;
    // Both ends count, so two dates on the same bar give 1.
    return to - from + 1;
}

double CDrawTechKLine::GetFirstVisibleOpen() const
{
    if (!m_pBars)
        return kNoOpen;
    for (int i = m_nFirstBar; i < GetEndIndex(); ++i)
        if (m_pBars[i].m_nOpen != NO_DATA_HIGH && m_pBars[i].m_nOpen != NO_DATA_LOW)
            return m_pBars[i].m_nOpen;
    return kNoOpen;
}

// Scans from up to but not including to, cut to the existing bars, and skips a bar if either its
// high or its low is invalid. Both results are 0 when nothing valid is found; low must not be
// null.
int CDrawTechKLine::GetVisibleHighLow(int from, int to, double* low) const
{
    int high = 0;
    *low = 0.0;
    if (!m_pBars)
        return 0;
    bool any = false;
    for (int i = std::max(from, 0); i < std::min(to, m_nBarCount); ++i) {
        if (!CChartDrawer::IsValidPrice(&m_pBars[i].m_nHigh) || !CChartDrawer::IsValidPrice(&m_pBars[i].m_nLow))
            continue;
        // The first valid bar seeds both values; otherwise the initial 0 would win as the low.
        high = any ? std::max<int>(high, m_pBars[i].m_nHigh) : m_pBars[i].m_nHigh;
        *low = any ? std::min<double>(*low, m_pBars[i].m_nLow) : m_pBars[i].m_nLow;
        any = true;
    }
    return high;
}

// Expresses the window's extremes as a change from its first valid open: an open of 1000 with a
// high of 1100 and a low of 950 gives 10 and -5. Both stay 0 on FALSE, which also covers an open
// near zero that could not be divided by.
BOOL CDrawTechKLine::GetPercentRange(double* highPct, double* lowPct) const
{
    *highPct = 0.0;
    *lowPct = 0.0;
    double low = 0.0;
    const double high = GetVisibleHighLow(m_nFirstBar, GetEndIndex(), &low);
    const double base = GetFirstVisibleOpen();
    if (base == kNoOpen || std::fabs(base) < 0.001)
        return FALSE;
    *highPct = (high - base) * 100.0 / base;
    *lowPct = (low - base) * 100.0 / base;
    return TRUE;
}

// Turns whole pages while m_nPageOffset counts the steps in between. A forward turn sets it to
// minus the visible count, so with 100 visible bars, single steps must bring it back to 0 before
// the next forward turn. TRUE comes back only from a reset that had an offset to clear.
BOOL CDrawTechKLine::PageScroll(int steps, BOOL reset)
{
    const int visible = m_nVisibleBars;
    auto moveTo = [this](int first) {
        m_nFirstBar = std::clamp(first, 0, std::max(0, m_nBarSlots - 1));
        ComputeValueRange();
    };
    if (reset) {
        if (m_nPageOffset == 0)
            return FALSE;
        m_nPageOffset = 0;
        moveTo(m_nBarSlots - visible);
        return TRUE;
    }
    if (steps > 0 && m_nPageOffset >= 0) {
        const int e = m_nFirstBar + visible;
        if (e == m_nBarSlots) {
            m_nPageOffset = 0;
            return FALSE;
        }
        if (e > m_nBarSlots) {
            moveTo(m_nBarSlots - visible);
            return FALSE;
        }
        moveTo(e + 1);
        m_nPageOffset = -visible;
    } else if (steps <= 0 && std::abs(m_nPageOffset) == visible) {
        const int s = m_nFirstBar - visible + 1;
        if (s < 0) {
            moveTo(1);
            m_nPageOffset = 0;
            return FALSE;
        }
        // A page back overlaps the old window by one bar: from first bar 150 with 100 visible it
        // goes to 51, so bar 150 is now the last one shown.
        moveTo(s);
        m_nPageOffset = 0;
    }
    m_nPageOffset += steps;
    m_repaint = FigureRepaint::Whole;
    m_dirty = m_rect;
    return FALSE;
}

// In exact mode x must hit a laid-out bar, or the result is -1. Otherwise the bar is worked out
// from the pitch alone and may lie before or after the shown ones, so callers must check it before
// indexing.
int CDrawTechKLine::BarFromX(int x, int y, BOOL exact) const
{
    if (m_barPositions.empty())
        return -1;
    if (exact) {
        const int slot = FindPointAt(m_barPositions.data(), static_cast<float>(m_dLayoutPitch), &x);
        if (slot < 0)
            return -1;
        return std::min(m_nFirstBar + slot, m_nBarSlots - 1);
    }
    (void)y;
    const double pitch = m_dLayoutPitch;
    if (pitch <= 0.0)
        return -1;
    // Half a pitch is added so that the border falls midway between two centres. With the first
    // centre at 50, a pitch of 10 and first bar 20, x of 64 gives bar 21 and x of 66 gives bar 22.
    const int c = Trunc(x - m_barPositions[0].x + pitch / 2);
    const int bar = m_nFirstBar + Trunc(c / pitch);
    // Truncation goes towards zero, so a c of -3 would still land on the first bar; subtracting
    // one gives the bar before it.
    return c < 0 ? bar - 1 : bar;
}

// Maps a bar and value to the plot, with y growing downwards: bottom 400, height 300 and range
// 100..200 put 150 at y 250. An empty range gives (-1, -1). A bar outside the window gets an x
// extrapolated by the pitch.
POINT* CDrawTechKLine::DataToPixel(POINT* out, double bar, double value) const
{
    const double hi = m_valueMax.value;
    const double lo = m_valueMin.value;
    if (hi == lo || !m_pEngine) {
        *out = POINT{-1, -1};
        return out;
    }
    const int height = m_pEngine->PlotHeight();
    const int y = Trunc(hi - lo) == 0 ? 0 : Trunc(m_pEngine->PlotBottom() - (value - lo) * height / (hi - lo));
    int x = -1;
    if (!m_barPositions.empty())
        x = Trunc((Trunc(bar) - m_nFirstBar) * m_dLayoutPitch + m_barPositions[0].x);
    *out = POINT{x, y};
    return out;
}

// Turns a finished drag into a zoom record for the sink or into the interval menu. For codes 9, 10
// and 18, x1 is a signed pixel distance; for the others x1 and x2 are positions on the plot.
BOOL CDrawTechKLine::OnTrackEnd(int x1, int, int x2, int, uint8_t* action)
{
    const uint8_t code = action ? *action : 0;
    const bool fromRight = GetPublicData()->TestOption(OPTION_ZOOM_FROM_RIGHT) != FALSE;
    if (code == 9 || code == 10 || code == 18) {
        // A negative distance narrows the pitch and so needs more bars to show. It is refused when
        // the side the window would grow towards has none left: the right by default, the left
        // when zooming keeps the right end.
        if (x1 < 0 && ((!fromRight && GetEndIndex() >= m_nBarSlots) || (fromRight && m_nFirstBar == 0)))
            return FALSE;
        if (code == 10) {
            ZoomRecord clear;
            clear.kind = 5;
            if (m_zoomSink)
                m_zoomSink(1024, clear);
            return FALSE;
        }
        if (m_dLayoutPitch == 0.0 || x1 == 0)
            return FALSE;
        // Kind 3 carries the distance; the chained kind 4 record holds the pitch from before, so
        // that ApplyPitchDelta can restore it.
        m_zoom.kind = 3;
        m_zoom.value = static_cast<float>(x1);
        m_zoom.endBar = static_cast<float>(GetEndIndex());
        if (!m_zoom.chained)
            m_zoom.chained = std::make_unique<ZoomRecord>();
        *m_zoom.chained = ZoomRecord{4, static_cast<float>(m_dLayoutPitch), static_cast<float>(GetEndIndex()), nullptr};
        if (m_zoomSink)
            m_zoomSink(1024, m_zoom);
        return TRUE;
    }
    if (m_dLayoutPitch >= zoom::PitchAt(16, m_bWide) || m_barPositions.empty()) {
        m_repaint = FigureRepaint::Whole;
        m_dirty = m_rect;
        return FALSE;
    }
    const float pitch = static_cast<float>(m_dLayoutPitch);
    const int s1 = FindPointAt(m_barPositions.data(), pitch, &x1);
    const int s2 = FindPointAt(m_barPositions.data(), pitch, &x2);
    // A miss at the start falls back on the first shown bar, a miss at the end on the last one.
    // The swap below then lets the drag run either way.
    int a = s1 < 0 ? -1 : m_nFirstBar + s1;
    int b = s2 < 0 ? GetEndIndex() - 1 : m_nFirstBar + s2;
    if (a < 0)
        a = m_nFirstBar;
    if (a > b)
        std::swap(a, b);
    const int bars = b - a + 1;
    if (bars <= 1) {
        m_repaint = FigureRepaint::Whole;
        m_dirty = m_rect;
        return FALSE;
    }
    // Kind 1 asks for this many bars ending at b; the chained kind 2 record keeps the present
    // pitch and cursor bar for the way back.
    m_zoom.kind = 1;
    m_zoom.value = static_cast<float>(bars);
    m_zoom.endBar = static_cast<float>(b);
    if (!m_zoom.chained)
        m_zoom.chained = std::make_unique<ZoomRecord>();
    *m_zoom.chained = ZoomRecord{2, static_cast<float>(m_dLayoutPitch), static_cast<float>(m_nCursorBar), nullptr};
    // An interval drag (12, 13) ends in the interval menu instead.
    if (code == 0 && m_zoomSink)
        m_zoomSink(1025, m_zoom);
    else if ((code == 12 || code == 13) && m_pPane)
        ::SendMessage(m_pPane->ViewWindow(), WM_RBUTTONUP, kIntervalRelease, 0);
    return TRUE;
}

// Changes no positions: both callers follow it with RecalAxisScalePos.
void CDrawTechKLine::SetPitchDirectly(double pitch)
{
    m_dPitch = pitch;
    m_dBody = zoom::BodyForPitch(pitch);
}

BOOL CDrawTechKLine::SetBarPitch(const ZoomRecord& record)
{
    // Kind 1 divides by the value, so zero is turned away first.
    if (record.value == 0.0f)
        return FALSE;
    switch (record.kind) {
    case 1:
    case 2: {
        // Kind 1 spreads the drawing width, less 2 pixels, over the wanted bars: 602 pixels and 60
        // bars give a pitch of 10. Kind 2 carries the pitch itself.
        const double pitch =
            record.kind == 1 ? (m_drawRect.right - m_drawRect.left - 2) / static_cast<double>(record.value) : record.value;
        SetPitchDirectly(pitch);
        m_nCursorBar = Trunc(record.endBar);
        break;
    }
    case 3:
    case 4:
        return ApplyPitchDelta(record);
    default:
        break;
    }
    RecalAxisScalePos();
    m_repaint = FigureRepaint::Whole;
    m_dirty = m_rect;
    return FALSE;
}

BOOL CDrawTechKLine::ApplyPitchDelta(const ZoomRecord& record)
{
    const int n = std::abs(GetEndIndex() - m_nFirstBar);
    if (n == 0)
        return FALSE;
    // Kind 4 restores the pitch it carries; kind 3 spreads pixels over the bars.
    const double old = m_dLayoutPitch;
    // A distance of 50 pixels over 100 bars takes a pitch of 8 to 8.5. A result that is not
    // positive, exceeds the widest pitch or changes nothing is refused before any state is
    // touched.
    const double pitch = record.kind == 4 ? record.value : old + record.value / n;
    if (pitch <= 0.0 || pitch > zoom::PitchAt(16, m_bWide) || pitch == old)
        return FALSE;
    SetPitchDirectly(pitch);
    m_nCursorBar = Trunc(record.endBar);
    RecalAxisScalePos();
    // Puts the window's end at the cursor bar just taken from the record: 500 with 120 visible
    // bars starts at 380.
    if (GetPublicData()->TestOption(OPTION_ZOOM_FROM_RIGHT))
        CalcIndicators(m_nCursorBar - m_nVisibleBars);
    return m_nVisibleBars > 0 ? TRUE : FALSE;
}

CString CDrawTechKLine::ExRightsTipText(const ExRightsEvent& e)
{
    CString text;
    text.Format("%04d年%02d月%02d日除权(每十股:", e.m_nDate / 10000, e.m_nDate / 100 % 100, e.m_nDate % 100);
    CString part;
    if (e.m_fBonus != 0) {
        part.Format("送%.3f股,", e.m_fBonus * 10.0);
        text += part;
    }
    if (e.m_fRights != 0) {
        part.Format("配%.3f股,", e.m_fRights * 10.0);
        text += part;
    }
    if (e.m_fPrice != 0) {
        part.Format("配股价%.3f,", static_cast<double>(e.m_fPrice));
        text += part;
    }
    if (e.m_fDividend != 0) {
        part.Format("红利%.3f元", e.m_fDividend * 10.0);
        text += part;
    }
    // Without a dividend the last part ends in a comma, which must go before the closing bracket.
    if (text.Right(1) == ",")
        text = text.Left(text.GetLength() - 1);
    return text + ")";
}

CString CDrawTechKLine::PriceTipText(const KLineRecord* bars, int count, int bar, int divisor, int decimals,
                                     double tradableCapital)
{
    CString text;
    if (!bars || bar < 0 || bar >= count)
        return text;
    const KLineRecord& b = bars[bar];
    const double unit = divisor != 0 ? divisor : 1;
    CString line;
    line.Format("日   期:  %i \r\n", static_cast<int>(b.m_nDate));
    text += line;
    char priceFormat[32];
    // The doubled percent signs survive as single ones, so 2 decimals build a format of
    // "%s%-10.2lf" plus the line break.
    std::snprintf(priceFormat, sizeof priceFormat, "%%s%%-10.%dlf  \r\n", decimals);
    const struct {
        const char* label;
        int32_t price;
    } prices[] = {{"开   盘: ", b.m_nOpen}, {"最   高: ", b.m_nHigh}, {"最   低: ", b.m_nLow}, {"收   盘: ", b.m_nClose}};
    for (const auto& p : prices) {
        line.Format(priceFormat, p.label, p.price / unit);
        text += line;
    }
    line.Format("%s%d  \r\n", "成交量: ", static_cast<int>(b.m_nVolume));
    text += line;
    line.Format(priceFormat, "成交额(万): ", static_cast<double>(b.m_nAmount / 10));
    text += line;
    // The change against the previous close; none on the first bar.
    const int32_t previous = bar > 0 ? bars[bar - 1].m_nClose : 0;
    // A close of 1050 after 1000 passes 5000 with 1000 as the base. Without a previous close, 0
    // and 1 are passed, so the base is never zero.
    const long change = previous != 0 ? static_cast<long>(b.m_nClose - previous) * 100 : 0;
    char changeText[64] = {};
    CQKDrawObj::FormatLongText(change, 0, previous != 0 ? previous : 1, 2, changeText, 4);
    line.Format("%s%s  \r\n", "涨跌幅: ", changeText);
    text += line;
    CString turnover;
    // Without a positive capital the turnover stays blank, which also avoids dividing by zero.
    if (tradableCapital > 0)
        turnover.Format("%.3f%%", b.m_nVolume / tradableCapital * 100);
    line.Format("%s%s  \r\n", "换手率: ", turnover.GetString());
    text += line;
    // The last line break goes.
    return text.Left(text.GetLength() - 2);
}

// The style bit matters only when the mode is none of the four listed; exactly one item is
// returned in each case.
UINT CDrawTechKLine::AxisMenuCheckedItem(int axisMode, UINT engineStyle)
{
    switch (axisMode) {
    case 8: return 28745;
    case 7: return 28747;
    case 5: return 28746;
    case 4: return 28744;
    default: return (engineStyle & 0x2000000) ? 28732 : 28733;
    }
}
