// The K-line figure's interval statistics, history replay and rendering
// with a bar centred for picture output.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/DateValues.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "draw/figures/TechKLine.h"
#include "draw/figures/ZoomTables.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

// Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
int Trunc(double v) { return static_cast<int>(v); }

// A date before this is no date of the data.
constexpr int32_t kFirstDate = 19900101;

// A date that cannot be converted becomes 0, the value MakeIntervalStatsTexts reads as "no time".
int64_t TimeOfDate(int32_t date)
{
    const int64_t t = PackedDateToTime(static_cast<uint32_t>(date));
    return t < 0 ? 0 : t;
}

CString PriceText(long value, int unit, int decimals)
{
    char buffer[64] = {};
    CQKDrawObj::FormatLongText(value, 0, unit, static_cast<short>(decimals), buffer, 0);
    return CString(buffer);
}

CString DateText(int32_t date)
{
    // Takes the packed date apart: 20240315 gives 2024-03-15.
    CString text;
    text.Format("%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    return text;
}

// "%.3f" without its trailing zeros.
CString Trimmed(const char* format, double v)
{
    CString text;
    text.Format(format, v);
    // A percent sign is split off first, since it would hide the zeros from the trimming: 12.5
    // with "%.3f%%" goes from "12.500%" to "12.5%".
    const int percent = text.Find('%');
    CString tail = percent >= 0 ? text.Mid(percent) : CString();
    CString number = percent >= 0 ? text.Left(percent) : text;
    if (number.Find('.') >= 0) {
        // The trimming stops at the point, so "100.000" becomes "100." and then "100", keeping the
        // zeros of the whole number.
        number.TrimRight('0');
        number.TrimRight('.');
    }
    return number + tail;
}

}  // namespace

// Turns the drag's record into a range with both ends included. A length of 5 ending at bar 20
// gives 16 to 20; ending at bar 2 it is cut to 0 to 2. Both outputs may have been written even
// when the answer is FALSE.
BOOL CDrawTechKLine::GetDraggedInterval(int* first, int* last) const
{
    // The record's end bar is the last dragged bar itself: the interval is
    // the n bars ending there, not bars past the drag.
    const int n = Trunc(m_zoom.value);
    const int e = Trunc(m_zoom.endBar);
    if (m_zoom.kind != 1 || n < 1)
        return FALSE;
    *first = std::max(e - n + 1, 0);
    *last = std::min(e, GetEndIndex() - 1);
    return *first < GetEndIndex() && *first <= *last ? TRUE : FALSE;
}

// Computes the statistics of a range of bars. Two dates of -1 ask for the dragged interval;
// otherwise the dates are turned into bars, and reversed dates are refused. On every FALSE the
// record is left as the caller passed it.
BOOL CDrawTechKLine::GetIntervalStats(IntervalStatsRecord* record) const
{
    if (!record || !m_pBars || m_nBarCount <= 0)
        return FALSE;
    const int lastShown = GetEndIndex() - 1;
    int from = 0, to = -1;
    if (record->fromDate == -1 && record->toDate == -1) {
        if (!GetDraggedInterval(&from, &to))
            return FALSE;
    } else {
        if (record->toDate < record->fromDate)
            return FALSE;
        int nearest = -1;
        to = FindBarByDate(record->toDate, &nearest);
        if (to < 0)
            to = nearest >= 0 && record->toDate >= static_cast<int>(m_pBars[0].m_nDate) ? nearest : lastShown;
        to = std::min(to, lastShown);
        nearest = -1;
        from = FindBarByDate(record->fromDate, &nearest);
        // A date without a bar of its own uses the nearest one; a start before the first bar
        // begins at bar 0.
        if (from < 0)
            from = nearest >= 0 && record->fromDate >= static_cast<int>(m_pBars[0].m_nDate) ? nearest : 0;
        if (from >= GetEndIndex())
            return FALSE;
    }
    const int count = to - from + 1;
    if (count < 1)
        return FALSE;

    // The inputs are copied out before the record is rebuilt, so results of an earlier call do not
    // leak into the new sums while the caller's own fields survive.
    const int32_t fromDate = record->fromDate, toDate = record->toDate;
    *record = IntervalStatsRecord{fromDate, toDate, {record->callerInts[0], record->callerInts[1],
                                                     record->callerInts[2], record->callerInts[3]},
                                  record->callerByte};
    record->stock = m_stock;
    // Placeholder dates such as -1 are replaced with the dates of the bars really used.
    if (record->fromDate < kFirstDate)
        record->fromDate = static_cast<int32_t>(m_pBars[from].m_nDate);
    if (record->toDate < kFirstDate)
        record->toDate = static_cast<int32_t>(m_pBars[to].m_nDate);
    record->barCount = count;
    record->firstOpen = m_pBars[from].m_nOpen;
    record->firstTime = TimeOfDate(static_cast<int32_t>(m_pBars[from].m_nDate));
    // Bar indices are kept rather than prices, because the time of the extreme is needed too. The
    // strict comparisons let the earliest of equal highs or lows stand.
    int hiBar = -1, loBar = -1;
    for (int i = from; i <= to; ++i) {
        const KLineRecord& b = m_pBars[i];
        if (CChartDrawer::IsValidPrice(&b.m_nHigh) && (hiBar < 0 || b.m_nHigh > m_pBars[hiBar].m_nHigh))
            hiBar = i;
        if (CChartDrawer::IsValidPrice(&b.m_nLow) && (loBar < 0 || b.m_nLow < m_pBars[loBar].m_nLow))
            loBar = i;
        // NO_DATA_HIGH marks a missing value and must not enter a sum.
        if (b.m_nAmount != NO_DATA_HIGH)
            record->amountSum += b.m_nAmount;
        if (b.m_nVolume != NO_DATA_HIGH)
            record->volumeSum += b.m_nVolume;
        if (b.m_nClose != NO_DATA_HIGH)
            record->closeSum += b.m_nClose;
    }
    if (hiBar >= 0) {
        record->highest = m_pBars[hiBar].m_nHigh;
        record->highestTime = TimeOfDate(static_cast<int32_t>(m_pBars[hiBar].m_nDate));
    }
    if (loBar >= 0) {
        record->lowest = m_pBars[loBar].m_nLow;
        record->lowestTime = TimeOfDate(static_cast<int32_t>(m_pBars[loBar].m_nDate));
    }
    record->lastClose = m_pBars[to].m_nClose;
    record->lastTime = TimeOfDate(static_cast<int32_t>(m_pBars[to].m_nDate));
    // The close before the range; the data's first bar has only its open.
    record->referencePrice = from > 0 ? m_pBars[from - 1].m_nClose : m_pBars[from].m_nOpen;
    return TRUE;
}

// The amount comes in thousands, so 10 of them make one 万 and 100000 make one 亿: 250000 with 2
// decimals gives "2.50亿", and 5000 gives "500.00万". plainWan drops the decimals in the 万 form
// only.
CString CDrawTechKLine::FormatAmountSum(double thousands, int decimals, bool plainWan)
{
    CString text;
    if (thousands > 99999999) {
        text.Format("%.*f千亿", decimals, thousands / 100000000);
    } else if (thousands > 99999) {
        text.Format("%.*f亿", decimals, thousands / 100000);
    } else {
        text.Format("%.*f万", plainWan ? 0 : decimals, thousands / 10);
    }
    return text;
}

// Fills numbered text slots from the record. A slot whose figures are missing stays empty, so the
// slot numbers keep their meaning for the reader of the array.
IntervalStatsTexts CDrawTechKLine::MakeIntervalStatsTexts(const IntervalStatsRecord& r, int priceUnit, int decimals,
                                                          bool byDates)
{
    IntervalStatsTexts t;
    // A price unit of 0 would be no divisor, so 1000 takes its place.
    const int unit = priceUnit != 0 ? priceUnit : 1000;
    t[19].Format("共%d组数据", r.barCount);
    t[0] = PriceText(r.firstOpen, unit, decimals);
    t[13] = DateText(TimeToYYYYMMDD(r.firstTime));
    // Time and price both zero mean that no bar had a valid high; the lows follow the same rule.
    if (r.highestTime != 0 || r.highest != 0) {
        t[1] = PriceText(r.highest, unit, decimals);
        t[14] = DateText(TimeToYYYYMMDD(r.highestTime));
    }
    if (r.lowestTime != 0 || r.lowest != 0) {
        t[2] = PriceText(r.lowest, unit, decimals);
        t[15] = DateText(TimeToYYYYMMDD(r.lowestTime));
    }
    t[3] = PriceText(r.lastClose, unit, decimals);
    t[16] = DateText(TimeToYYYYMMDD(r.lastTime));
    if (r.volumeSum != 0)
        t[4].Format("%.0f", r.volumeSum);
    if (r.amountSum != 0)
        t[5] = FormatAmountSum(r.amountSum, decimals, byDates);
    if (r.volumeSum != 0 && r.amountSum != 0 && r.barCount > 0) {
        t[10] = PriceText(Trunc(r.closeSum / r.barCount), unit, decimals);
        // An amount of 5000 over a volume of 4000 gives 1.25, hence a raw price of 12500 for
        // PriceText.
        t[11] = PriceText(Trunc(r.amountSum / r.volumeSum * 10000), unit, decimals);
    }
    if (r.tradableCapital != 0) {
        t[6] = Trimmed("%.3f", r.tradableCapital);
        t[12] = Trimmed("%.3f%%", r.volumeSum / r.tradableCapital * 100);
    }
    // The opening price is the divisor of both percentages. An open of 10000 and a close of 10500
    // give "5.00%"; a high of 10800 and a low of 9900 give "9.000%".
    if (r.firstOpen != 0) {
        t[7].Format("%.2f%%", (r.lastClose - r.firstOpen) * 100.0 / r.firstOpen);
        t[8].Format("%.3f%%", (r.highest - r.lowest) * 100.0 / r.firstOpen);
    }
    t[9] = PriceText(r.lastClose - r.firstOpen, unit, decimals);
    return t;
}

// Borrows the figure for one picture: the layout is saved, changed, drawn and put back, so the
// view on the screen is unaffected. Whatever this method changes in the layout must also be
// restored at its end. Returns 0 when there is nothing to draw on, else 1.
int CDrawTechKLine::PaintAtBar(CDC* dc, int bar, const RECT* rect)
{
    if (!dc || !rect || !m_pEngine)
        return 0;
    const double pitch = m_dPitch, body = m_dBody;
    const int level = m_nZoomLevel;
    const int first = m_nFirstBar;
    const int cursor = m_nCursorBar;
    const RECT savedRect = m_rect, savedDraw = m_drawRect;

    RECT target = *rect;
    m_rect = target;
    // The top 14 pixels of the target are kept out of the drawing area.
    SetDrawingRect(RECT{target.left, target.top + 14, target.right, target.bottom});
    SetZoomLevel(8);
    m_nCursorBar = -1;
    // With 61 visible bars, bar 100 puts the first bar at 70, leaving 30 bars on either side. The
    // zoom level has to be set before this, so that the count of visible bars belongs to the
    // picture.
    CalcIndicators(bar - (m_nVisibleBars - 1) / 2);
    Draw(dc, rect);
    // The centred bar is marked where the figure drew it.
    const float x = GetBarCentreX(bar);
    if (x >= 0) {
        CPen dotted(PS_DOT, 1, RGB(255, 255, 0));
        CPen* old = dc->SelectObject(&dotted);
        dc->MoveTo(static_cast<int>(x), target.top);
        dc->LineTo(static_cast<int>(x), target.bottom);
        // The old pen goes back before the dotted one is destroyed, as GDI requires.
        dc->SelectObject(old);
    }

    // The saved fields are written back first and the derived state is computed from them after.
    // The first bar returns through CalcIndicators, which also recomputes the indicators for the
    // old view.
    m_rect = savedRect;
    SetDrawingRect(savedDraw);
    m_nZoomLevel = level;
    m_dPitch = pitch;
    m_dBody = body;
    m_nCursorBar = cursor;
    RecalAxisScalePos();
    CalcIndicators(first);
    return 1;
}

// Enters replay at the first bar. The end index is read before CalcIndicators moves the view, and
// the zoom level and pitch are saved before SetZoomLevel replaces them; EndReplay depends on all
// three.
void CDrawTechKLine::BeginReplay()
{
    m_bReplaying = true;
    m_nReplayWindow = m_nReplayStart = m_nReplayPos = 0;
    m_nReplayEnd = GetEndIndex();
    CalcIndicators(0);
    m_nReplayLevel = m_nZoomLevel;
    m_dReplayPitch = m_dPitch;
    SetZoomLevel(6);
    m_nFirstBar = 0;
    ComputeValueRange();
}

// Moves the replay by n bars, backwards for a negative n. The position is held between 0 and the
// length of the replay, and a step that changes nothing causes no repaint.
void CDrawTechKLine::ReplayStep(int n)
{
    const int position = std::clamp(m_nReplayPos + n, 0, std::max(0, m_nReplayEnd - m_nReplayStart));
    if (position == m_nReplayPos)
        return;
    m_nReplayPos = position;
    const int t = m_nReplayStart + position;
    // Going back before the window pulls its left edge to the current bar; going far enough past
    // its right side pushes it along. Both need the indicators computed for the new window.
    if (t < m_nReplayWindow) {
        m_nReplayWindow = t;
        CalcIndicators(t);
    } else if (t - m_nReplayWindow > m_nVisibleBars) {
        m_nReplayWindow = t - m_nVisibleBars;
        CalcIndicators(m_nReplayWindow);
    } else {
        double lo = 0, hi = 0;
        // The window stays, so only the value range is taken anew, over the bars revealed so far;
        // the end index t + 1 is exclusive.
        if (RangeOver(m_nReplayWindow, t + 1, &lo, &hi))
            TakeRange(lo, hi);
    }
    m_repaint = FigureRepaint::Whole;
    m_dirty = m_rect;
}

void CDrawTechKLine::PaintReplay(CDC* dc, const RECT* area)
{
    if (!m_bReplaying) {
        Draw(dc, area);
        return;
    }
    // The bars after the replay position are hidden for this painting only.
    const int shown = std::clamp(m_nReplayStart + m_nReplayPos + 1, 0, m_nBarCount);
    // At start 0 and position 9, ten bars are shown. The full count must be back before anything
    // else uses the data.
    const int saved = std::exchange(m_nBarCount, shown);
    Draw(dc, area);
    m_nBarCount = saved;
}

// Returns to the zoom from before the replay, with the view ending where the replay ended.
void CDrawTechKLine::EndReplay()
{
    m_nZoomLevel = m_nReplayLevel;
    m_dPitch = m_dReplayPitch;
    // The body width was not saved; it follows from the restored pitch.
    m_dBody = zoom::BodyForLevel(m_dPitch, m_bWide);
    RecalAxisScalePos();
    // With an end of 250 and 60 visible bars the view starts at 190. This must come before
    // m_nReplayEnd is reset below.
    CalcIndicators(m_nReplayEnd - m_nVisibleBars);
    m_bReplaying = false;
    m_nReplayEnd = m_nReplayStart = m_nReplayPos = 0;
}

// The index counts from the replay's start, not from the first bar of the data. Fields the period
// does not provide stay zero.
BOOL CDrawTechKLine::GetBarDate(int index, SYSTEMTIME* out) const
{
    const int bar = m_nReplayStart + index;
    if (!out || !m_pBars || bar < 0 || bar >= m_nBarCount)
        return FALSE;
    *out = SYSTEMTIME{};
    const uint32_t date = m_pBars[bar].MinuteTime();
    // Periods 1 to 5 pack the year since 1990, then month, day, hour and minute, two digits each:
    // 3403151030 is 2024-03-15 10:30.
    if (m_nPeriod >= 1 && m_nPeriod <= 5) {
        out->wYear = static_cast<WORD>(date / 100000000 + 1990);
        out->wMonth = static_cast<WORD>(date / 1000000 % 100);
        out->wDay = static_cast<WORD>(date / 10000 % 100);
        out->wHour = static_cast<WORD>(date / 100 % 100);
        out->wMinute = static_cast<WORD>(date % 100);
    } else {
        out->wYear = static_cast<WORD>(date / 10000);
        out->wMonth = static_cast<WORD>(date / 100 % 100);
        out->wDay = static_cast<WORD>(date % 100);
    }
    return TRUE;
}

// The counterpart of GetBarDate: packs the date the same way and returns the index, from the
// replay's start, of the bar with the closest value, or -1.
int CDrawTechKLine::FindBarNearDate(const SYSTEMTIME* date) const
{
    if (!date || !m_pBars || m_nBarCount <= 0)
        return -1;
    const bool minutes = m_nPeriod >= 1 && m_nPeriod <= 5;
    const int64_t wanted = minutes ? static_cast<int64_t>(date->wYear - 1990) * 100000000 + date->wMonth * 1000000 +
                                         date->wDay * 10000 + date->wHour * 100 + date->wMinute
                                   : static_cast<int64_t>(date->wYear) * 10000 + date->wMonth * 100 + date->wDay;
    // The search covers the replayed bars, at least one, and never runs past the data.
    const int end = std::min(std::max(m_nReplayEnd, m_nReplayStart + 1), m_nBarCount);
    int best = -1;
    int64_t bestGap = 0;
    for (int i = m_nReplayStart; i < end; ++i) {
        // Packed minute times pass 2^31: read them unsigned.
        const int64_t value = minutes ? static_cast<int64_t>(m_pBars[i].MinuteTime()) : m_pBars[i].m_nDate;
        const int64_t gap = std::llabs(value - wanted);
        // The strict comparison keeps the earlier bar when two are equally close.
        if (best < 0 || gap < bestGap) {
            best = i;
            bestGap = gap;
        }
    }
    return best < 0 ? -1 : best - m_nReplayStart;
}
