// Indicator objects: output lines, their styles and range, painting, text
// of their data; the price chart and MIKE kinds and the factory.
#include "draw/figures/TechAnalysisObj.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/Clipboard.h"

namespace {

constexpr int kDefaultLineColours = 23;

// Exact comparison works because both markers are whole numbers a double holds exactly, and they
// are assigned rather than computed.
bool IsMarker(double v) { return v == TECH_NO_MAX || v == TECH_NO_MIN; }

}  // namespace

CTechAnalysisObj::CTechAnalysisObj()
{
    CPublicData* data = GetPublicData();
    // The title is written in the inverse of this item's colour so that it stands out; without the
    // item the title keeps its default style.
    if (const CColorItem* background = data->GetColorItem(4)) {
        m_title.SetColorItem(*background);
        m_title.m_crColor = background->GetInverseColor();
    }
}

int CTechAnalysisObj::GetMaxParam() const
{
    return m_params.empty() ? 0 : *std::max_element(m_params.begin(), m_params.end());
}

CString CTechAnalysisObj::GetParamText(const std::vector<double>& params)
{
    CString text;
    for (double p : params) {
        CString one;
        one.Format("%.3f", p);
        // The zeros go before the point, so the point protects the whole part: "10.000" becomes
        // "10." and then "10", while "0.500" becomes "0.5".
        one.TrimRight('0');
        one.TrimRight('.');
        if (!text.IsEmpty())
            text += ",";
        text += one;
    }
    return text;
}

// Works on a line that may already carry styles from an earlier output. Flags and name are
// replaced for a drawn output, while pen style, width and kind keep their old values when the
// output gives none.
void CTechAnalysisObj::ApplyOutput(size_t index, const FormulaOutput& output, int& colourIndex,
                                   std::vector<double>* referenceLevels)
{
    while (m_lines.size() <= index)
        m_lines.push_back(std::make_unique<TechOutputLine>());
    TechOutputLine& line = *m_lines[index];
    // Leaves before a default colour is taken, so an undrawn output does not shift the colours of
    // the outputs after it.
    if (!(output.flags & TECH_LINE_DRAWN)) {
        line.flags &= ~TECH_LINE_DRAWN;
        return;
    }
    line.flags = TECH_LINE_DRAWN;
    line.name = (output.flags & 0x400000) ? CString() : output.name;
    // A style past the end of the list reads as -1, the same as one explicitly not given.
    auto style = [&output](size_t k) { return k < output.styles.size() ? output.styles[k] : -1.0; };
    auto nextColour = [&] {
        CPublicData* data = GetPublicData();
        const CColorItem* item = colourIndex < kDefaultLineColours ? data->GetIndicatorLineColor(colourIndex) : nullptr;
        ++colourIndex;
        if (item) {
            line.colorId = item->m_nId;
            line.color = item->m_crColor;
            return;
        }
        // Past the default colours: a colour of its own, solid.
        static std::mt19937 random(std::random_device{}());
        line.penStyle = 0;
        line.colorId = -1;
        line.color = RGB(random() & 0xFF, random() & 0xFF, random() & 0xFF);
    };

    // A reference line only feeds the level list, yet with fewer than two styles it still takes a
    // default colour below and so moves colourIndex on.
    if (output.name.CompareNoCase("REFLINE") == 0) {
        line.flags &= ~TECH_LINE_DRAWN;
        if (referenceLevels) {
            referenceLevels->push_back(output.value);
            for (double s : output.styles)
                if (s != -1.0)
                    referenceLevels->push_back(s);
        }
    } else {
        if (const double s0 = style(0); s0 != -1.0) {
            // Going through a 64-bit integer keeps the low 32 bits of a negative value, where a
            // direct cast from double to unsigned would be undefined.
            uint32_t bits = static_cast<uint32_t>(static_cast<int64_t>(s0));
            // The drawn bit is cleared in the line and in the incoming bits, since the OR below
            // would otherwise set it again.
            if (bits & TECH_LINE_HIDDEN) {
                line.flags &= ~TECH_LINE_DRAWN;
                bits &= ~TECH_LINE_DRAWN;
            }
            line.flags |= bits;
        }
        if (const double s1 = style(1); s1 != -1.0) {
            line.colorId = -1;
            line.color = static_cast<COLORREF>(static_cast<int64_t>(s1));
        } else if (output.styles.size() >= 2) {
            // Two or more styles without a colour take the default here; shorter lists take theirs
            // at the end of the method. An output therefore uses up at most one default colour,
            // and none when it names its own.
            nextColour();
        }
        if (const double s2 = style(2); s2 != -1.0)
            line.penStyle = s2 > 5 ? 0 : static_cast<int32_t>(s2);
        if (const double s3 = style(3); s3 != -1.0)
            line.width = s3 > 10 ? 0 : static_cast<int32_t>(s3);
        if (const double s4 = style(4); s4 != -1.0)
            line.kind = static_cast<uint16_t>(static_cast<int64_t>(s4));
    }
    if (output.styles.size() < 2)
        nextColour();
}

void CTechAnalysisObj::SetDataCount(int bars)
{
    const size_t n = static_cast<size_t>(std::max(bars, 0));
    // For 1000 bars the reserve is 1000 + 256 + 62 = 1318 values. A smaller count cuts the series,
    // and added bars start as default values until a calculation fills them.
    for (auto& line : m_lines) {
        // Room for the bars a session pushes, so a new bar moves no line.
        if (line->series.capacity() < n)
            line->series.reserve(n + 256 + n / 16);
        line->series.resize(n, CalcValue());
    }
    m_dataCount = std::max(bars, 0);
}

void CTechAnalysisObj::TruncateLines(size_t n)
{
    // Only ever shortens; the lines cut off are destroyed, so pointers obtained from GetLine for
    // them must not be used afterwards.
    if (m_lines.size() > n)
        m_lines.resize(n);
}

TechOutputLine* CTechAnalysisObj::GetLine(int index)
{
    // The line stays owned by m_lines. Adding further lines does not move it, because the vector
    // holds pointers to the lines and not the lines themselves.
    return index >= 0 && static_cast<size_t>(index) < m_lines.size() ? m_lines[static_cast<size_t>(index)].get()
                                                                     : nullptr;
}

int CTechAnalysisObj::Calculate(const KLineRecord* bars, int from, int to, int* status)
{
    return CalculateFormula(bars, from, to, status);
}

// Answers how many lines were counted and leaves the result in m_rangeMin and m_rangeMax. Without
// reset and without reference levels it widens the range of the previous call.
int CTechAnalysisObj::CalcValueRange(int from, int to, BOOL reset)
{
    m_lineCounter = 0;
    if (m_dataCount == 0) {
        m_rangeMax = TECH_NO_MAX;
        m_rangeMin = TECH_NO_MIN;
        return 0;
    }
    // A bad window answers 0 but leaves the previous range in place, unlike the case without data
    // above, which resets it to the markers.
    if (from < 0 || from >= to || to > m_dataCount)
        return 0;
    if (reset) {
        m_rangeMax = TECH_NO_MAX;
        m_rangeMin = TECH_NO_MIN;
    }
    // With reference levels the range restarts from them even when reset is off, so they lie
    // inside the result whatever the lines hold.
    if (!m_lines.empty() && !m_referenceLevels.empty()) {
        m_rangeMax = TECH_NO_MAX;
        m_rangeMin = TECH_NO_MIN;
        for (double level : m_referenceLevels) {
            m_rangeMax = std::max(m_rangeMax, level);
            m_rangeMin = std::min(m_rangeMin, level);
        }
    }
    for (auto& line : m_lines) {
        if (!line->HasSeries() || !line->IsDrawn() || (line->flags & TECH_LINE_NO_RANGE))
            continue;
        ++m_lineCounter;
        // The start values are reversed on purpose: the maximum begins at the lowest marker and
        // the minimum at the highest, so the first valid value replaces both.
        double hi = TECH_NO_MAX, lo = TECH_NO_MIN;
        for (int i = from; i < to && static_cast<size_t>(i) < line->series.size(); ++i) {
            const CalcValue& v = line->series[static_cast<size_t>(i)];
            if (!v.IsValid())
                continue;
            hi = std::max(hi, v.value);
            lo = std::min(lo, v.value);
        }
        // A single value still needs a span to be drawn against.
        if (to == 1 && hi == lo) {
            // When to is 1 the window is bar 0 alone. A value of 5 gives the span 0 to 5, 0 gives
            // -1 to 1, and -5 gives -5 to 0. A line without a valid value does not get here, as
            // its markers differ.
            if (hi > 0)
                lo = 0;
            else if (hi == 0) {
                lo = -1;
                hi = 1;
            } else
                hi = 0;
        }
        line->maximum = hi;
        line->minimum = lo;
        if (!IsMarker(hi))
            m_rangeMax = std::max(m_rangeMax, hi);
        if (!IsMarker(lo))
            m_rangeMin = std::min(m_rangeMin, lo);
    }
    return m_lineCounter;
}

TechOutputLine::~TechOutputLine()
{
    // The elements only point into this store, so the records are released here, once each, and
    // not through the series.
    for (CalcExtra& record : m_records)
        record.Release();
}

void TechOutputLine::SetElement(size_t k, const CalcValue& element)
{
    if (k >= series.size())
        return;
    CalcValue& target = series[k];
    // The bar's record must be remembered before the assignment below, which builds the element
    // from the value alone and so drops the pointer.
    CalcExtra* kept = target.extra;
    target = CalcValue(element.value);
    if (!element.extra)
        return;
    // The bar's own copy from an earlier evaluation is reused.
    if (!kept)
        kept = &m_records.emplace_back();
    // The record's earlier contents are released before the new copy overwrites them. Adding a
    // record to the deque leaves the addresses of the others unchanged, so pointers held by other
    // bars stay valid.
    kept->Release();
    kept->Clear();
    kept->CopyFrom(element.extra);
    target.extra = kept;
}

void CTechAnalysisObj::Paint(CDC* dc, int first, int count)
{
    // A window reaching past the data is refused as a whole rather than cut, which keeps the value
    // pointer below within the bars. Selection, trading and colour-K-line formulas are not painted
    // as lines.
    if ((m_typeFlags & (TECH_SELECTION | TECH_TRADING | TECH_COLOR_KLINE)) || first < 0 || count < 1 ||
        first + count > m_dataCount || !m_pOwner || !m_pOwner->GetEngine())
        return;
    CStdChartDrawer& engine = *m_pOwner->GetEngine();
    if (!engine.BeginDraw(dc))
        return;
    CPublicData* data = GetPublicData();
    int ordinal = 0;
    for (auto& line : m_lines) {
        if (!line->HasSeries() || !line->IsDrawn())
            continue;
        // The paint record points at this local item, so it has to live until DrawIndicatorLine
        // returns.
        CColorItem colour;
        colour.m_crColor = line->color;
        colour.m_nPenStyle = line->penStyle;
        colour.m_nPenWidth = line->width;
        IndicatorLinePaint paint;
        paint.flags = line->flags & ~(TECH_LINE_DRAWN | TECH_LINE_NO_RANGE);
        paint.positions = m_pOwner->m_barPositions.data();
        paint.dataOffset = first;
        // Limited to the laid-out bar positions, since positions and values are handed over with
        // the same count.
        paint.visibleCount = std::min(count, static_cast<int>(m_pOwner->m_barPositions.size()));
        paint.values = line->series.data() + first;
        paint.count = paint.visibleCount;
        paint.barWidth = static_cast<float>(m_pOwner->Body());
        paint.line = &colour;
        paint.upLine = data->GetColorItem(41);
        paint.downLine = data->GetColorItem(42);
        paint.upFill = data->GetColorItem(43);
        paint.downFill = data->GetColorItem(44);
        // Counts painted lines only: if the second of three lines is hidden, the others get 0 and
        // 1.
        paint.ordinal = ordinal++;
        paint.lineSeries = line->series.data();
        paint.lineSeriesCount = static_cast<int>(line->series.size());
        paint.lineFlags = &line->flags;
        engine.DrawIndicatorLine(paint);
    }
    engine.EndDraw();
}

CString CTechAnalysisObj::GetExportHeader(const char* separator) const
{
    CString text;
    // Undrawn lines get a column too, matching GetExportRow, which also writes one separator per
    // line.
    for (const auto& line : m_lines) {
        text += m_title.m_strName;
        if (!line->name.IsEmpty())
            text += "." + line->name;
        text += separator;
    }
    return text;
}

CString CTechAnalysisObj::GetExportRow(int bar, const char* separator) const
{
    CString text;
    if (m_lines.empty() || bar < 0 || bar >= m_dataCount)
        return text;
    for (const auto& line : m_lines) {
        // A line added after the last SetDataCount can be shorter than m_dataCount, so its own
        // length is checked as well.
        if (static_cast<size_t>(bar) < line->series.size() && Exported(line->series[static_cast<size_t>(bar)])) {
            CString value;
            value.Format("%-.3f", line->series[static_cast<size_t>(bar)].value);
            text += value;
        }
        text += separator;
    }
    return text;
}

CString CTechAnalysisObj::AllDataText() const
{
    CString text;
    const KLineRecord* bars = m_pOwner ? m_pOwner->Bars() : nullptr;
    if (!bars)
        return text;
    // Without lines every bar of the owner is listed; with lines the table stops at the shorter of
    // the calculated data and the owner's bars.
    const int count = m_lines.empty() ? m_pOwner->BarCount() : std::min(m_dataCount, m_pOwner->BarCount());
    text = " 时  间  \t";
    if (m_lines.empty()) {
        text += "开盘价\t最高价\t最低价\t收盘价\t成交量\t成交额\t\r\n";
        for (int i = 0; i < count; ++i) {
            const KLineRecord& b = bars[i];
            CString row;
            row.Format("%d\t%d\t%d\t%d\t%d\t%d\t%d\t\r\n", static_cast<int>(b.m_nDate), static_cast<int>(b.m_nOpen),
                       static_cast<int>(b.m_nHigh), static_cast<int>(b.m_nLow), static_cast<int>(b.m_nClose),
                       static_cast<int>(b.m_nVolume), static_cast<int>(b.m_nAmount));
            text += row;
        }
        return text;
    }
    for (const auto& line : m_lines)
        text += (line->name.IsEmpty() ? m_title.m_strName : line->name) + "\t";
    text += "\r\n";
    for (int i = 0; i < count; ++i) {
        CString row;
        row.Format("%d\t", static_cast<int>(bars[i].m_nDate));
        for (const auto& line : m_lines) {
            if (static_cast<size_t>(i) < line->series.size() && Exported(line->series[static_cast<size_t>(i)])) {
                CString value;
                value.Format("%f\t", line->series[static_cast<size_t>(i)].value);
                row += value;
            } else {
                // The bare tab keeps later values under their own headings.
                row += "\t";
            }
        }
        text += row + "\r\n";
    }
    return text;
}

BOOL CTechAnalysisObj::CopyAllData(HWND owner)
{
    const CString text = AllDataText();
    if (text.IsEmpty())
        return FALSE;
    // A clipboard another program holds is a failure, not a copy.
    if (!tidemark::window::SetClipboardText(text.GetString(), owner))
        return FALSE;
    AfxMessageBox("数据已复制到剪贴板上！");
    return TRUE;
}

CTechAnalysisKLine::CTechAnalysisKLine(UINT chartType) : m_chartType(chartType)
{
    m_title.m_strName = "KLINE";
    m_gridRows = 3;
}

// Takes the range from the owner's bars instead of output lines and answers 0 in every case, so
// the return value says nothing about success.
int CTechAnalysisKLine::CalcValueRange(int from, int to, BOOL reset)
{
    if (m_dataCount == 0) {
        m_rangeMax = TECH_NO_MAX;
        m_rangeMin = TECH_NO_MIN;
        return 0;
    }
    if (from < 0 || from >= to || to > m_dataCount || !m_pOwner)
        return 0;
    if (reset) {
        m_rangeMax = TECH_NO_MAX;
        m_rangeMin = TECH_NO_MIN;
    }
    double low = 0.0;
    m_rangeMax = m_pOwner->GetVisibleHighLow(from, to, &low);
    m_rangeMin = low;
    // The lower margin is computed after the upper one has widened the range: 100 to 110 becomes
    // 99.475 to 110.5. An end still at its marker is left alone.
    if (!IsMarker(m_rangeMax))
        m_rangeMax += (m_rangeMax - m_rangeMin) * 0.05;
    if (!IsMarker(m_rangeMin))
        m_rangeMin -= (m_rangeMax - m_rangeMin) * 0.05;
    // A reset of 2 searches the extremes in the caller's window; any other value uses the window
    // the owner currently shows.
    if (reset == 2)
        CalcExtremes(from, to);
    else
        CalcExtremes(m_pOwner->FirstBar(), m_pOwner->GetEndIndex());
    return 0;
}

void CTechAnalysisKLine::CalcExtremes(int from, int to)
{
    // Cleared before the checks, so a bad window leaves bar -1 and a volume of 0 instead of stale
    // results.
    m_low = Extreme{};
    m_high = Extreme{};
    m_volumeSum = 0.0;
    const KLineRecord* bars = m_pOwner ? m_pOwner->Bars() : nullptr;
    if (!bars || from >= to || to > std::min(m_dataCount, m_pOwner->BarCount()) || from < 0)
        return;
    for (int i = from; i < to; ++i) {
        const KLineRecord& b = bars[i];
        // A bar with either price invalid is skipped entirely, its volume included.
        if (!CChartDrawer::IsValidPrice(&b.m_nHigh) || !CChartDrawer::IsValidPrice(&b.m_nLow))
            continue;
        // The strict comparison keeps the earliest bar among equal highs, and bar -1 lets the
        // first valid bar in whatever its price; the low works alike.
        if (m_high.bar < 0 || b.m_nHigh > m_high.value)
            m_high = Extreme{i, static_cast<double>(b.m_nHigh)};
        if (m_low.bar < 0 || b.m_nLow < m_low.value)
            m_low = Extreme{i, static_cast<double>(b.m_nLow)};
        m_volumeSum += b.m_nVolume;
    }
}

CTechAnalysisMIKE::CTechAnalysisMIKE()
{
    m_title.m_strName = "MIKE";
    m_gridRows = 5;
    m_params = {25};
    // Six levels and the close, each with one value per bar.
    m_arrays.assign(7, {});
}

// Here end is the first bar to calculate and count is one past the last. Requiring m_dataCount to
// reach count keeps the array writes in bounds.
int CTechAnalysisMIKE::Calculate(const KLineRecord* bars, int end, int count, int*)
{
    if (!bars || end >= count || end < 0 || m_dataCount < count)
        return 0;
    // Besides reporting the bad parameter, this keeps the divisions by n below from dividing by
    // zero.
    for (size_t p = 0; p < m_params.size(); ++p)
        if (m_params[p] < 1)
            return static_cast<int>(p) + 1;
    // Resizing keeps the values of bars before end, which are not calculated again.
    for (auto& array : m_arrays)
        array.resize(static_cast<size_t>(m_dataCount), 0);
    const int n = m_params[0];
    for (int k = end; k < count; ++k) {
        const size_t at = static_cast<size_t>(k);
        // These bars lack n bars before them. With n = 25, bar 25 is the first with levels, taken
        // from bars 0 to 24.
        if (k < n) {
            for (auto& array : m_arrays)
                array[at] = 0;
            continue;
        }
        // Over the n bars before k, the bar itself left out; integer arithmetic.
        int64_t high = bars[k - n].m_nHigh, low = bars[k - n].m_nLow, sum = 0;
        for (int j = k - n; j < k; ++j) {
            high = std::max<int64_t>(high, bars[j].m_nHigh);
            low = std::min<int64_t>(low, bars[j].m_nLow);
            // Each bar's mean of high, low and close is cut to a whole number before it is added.
            sum += (static_cast<int64_t>(bars[j].m_nHigh) + bars[j].m_nLow + bars[j].m_nClose) / 3;
        }
        // With n = 2, high 12, low 8 and sum 20, the six levels come out as 12, 14, 16 and 8, 6,
        // 4. The sum is divided only at the end, so the average is not rounded separately.
        m_arrays[0][at] = static_cast<int>((2 * sum - low * n) / n);
        m_arrays[1][at] = static_cast<int>((sum + (high - low) * n) / n);
        m_arrays[2][at] = static_cast<int>((2 * high - low) * n / n);
        m_arrays[3][at] = static_cast<int>((2 * sum - high * n) / n);
        m_arrays[4][at] = static_cast<int>((sum + (low - high) * n) / n);
        m_arrays[5][at] = static_cast<int>(n * (2 * low - high) / n);
        // The close is bar k's own, although the levels leave that bar out.
        m_arrays[6][at] = bars[k].m_nClose;
    }
    return 0;
}

std::unique_ptr<CTechAnalysisObj> CreateTechAnalysisObj(const char* name, BOOL builtInOnly)
{
    static const struct {
        const char* name;
        UINT chartType;
    } kBuiltIn[] = {{"KLINE", CHART_KLINE}, {"BAR", CHART_BAR},       {"CLOSE", CHART_CLOSE},       {"TWR", CHART_TWR},
                    {"XO", CHART_XO},       {"CNDEQV", CHART_CNDEQV}, {"NEWPRICE", CHART_NEWPRICE}};
    // A null name gives a plain object even when only built-in kinds are asked for.
    if (!name)
        return std::make_unique<CTechAnalysisObj>();
    const CString wanted(name);
    for (const auto& b : kBuiltIn)
        if (wanted.CompareNoCase(b.name) == 0)
            return std::make_unique<CTechAnalysisKLine>(b.chartType);
    // Callers asking for built-in kinds only must expect null for any other name, "MIKE" included,
    // as it is not in the table.
    if (builtInOnly)
        return nullptr;
    return std::make_unique<CTechAnalysisObj>();
}
