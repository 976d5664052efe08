// The minute-trend pane's figures: the price trend with its price and
// percent axes, the minute volume with the time axis, and the lower figure
// of the chart type (buy/sell force, volume ratio, open interest, the fund
// lines); their layout, the series they are fed, their painting and the
// answers of the lower figures.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/StockCode.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/PacketFields.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/figures/ChartDC.h"
#include "draw/panes/CutStockTrend.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

constexpr uint16_t kBuySellForceAnswer = 0x0303;
constexpr uint16_t kOpenInterestAnswer = 0x060B;
constexpr int kSeriesCountOffset = 16;
constexpr int kSeriesItemsOffset = 20;
constexpr int kTrendRows = 8;
constexpr int kLowerRows = 4;
constexpr int kColorBackground = 4;
constexpr int kColorDateText = 15;
constexpr int kColorPriceLine = 30;
constexpr int kColorVolumeTitle = 25;
constexpr int kColorCursorLine = 55;
constexpr int kColorRise = 9;
constexpr int kColorFall = 10;
constexpr int kColorFlat = 11;
// The chart option "分时图, 纵坐标右边显示".
constexpr uint32_t kOptionMinuteAxisRight = 0x800;
// Engine styles the layout sets and clears: absolute values, the time
// axis with its strip and labels, the top strip.
constexpr UINT kAbsoluteValues = 0x2000000;
constexpr UINT kTimeAxisStyles = 0x88080;
constexpr UINT kLowerFigureStyles = 0xA8080;
constexpr UINT kEtfLineStyles = 0x10880C0;
constexpr UINT kTopStrip = 0x20000;
// Minutes per column of the time axis.
constexpr int kMinutesPerColumn = 30;

int Trunc(double v) { return static_cast<int>(v); }

RECT PlotOf(const CDrawTechKLine& figure)
{
    RECT r{};
    if (const CStdChartDrawer* engine = figure.GetEngine())
        engine->GetPlotRect(&r);
    return r;
}

}  // namespace

void CCutStockTrend::CreateFigures()
{
    const RECT empty{};
    const int slots = m_nPointsPerDay;
    m_trend = std::make_unique<CDrawTStockTrend>(&empty, slots, kTrendRows);
    m_volume = std::make_unique<CDrawTVolume>(&empty, slots, kLowerRows);
    m_volumeRatio = std::make_unique<CDrawTIndexSeries>(IndexSeriesKind::VolumeRatio, &empty, slots, kLowerRows);
    m_openInterest = std::make_unique<CDrawTIndexSeries>(IndexSeriesKind::OpenInterest, &empty, slots, kLowerRows);
    m_etfFigure = std::make_unique<CDrawTStockTrend>(&empty, slots, kLowerRows);
    m_buySellForce = std::make_unique<CDrawTIndexSeries>(IndexSeriesKind::BuySellForce, &empty, slots, kLowerRows);
    m_volume->GetEngine()->AddStyle(kTimeAxisStyles);
    for (CDrawTechKLine* figure : {static_cast<CDrawTechKLine*>(m_trend.get()), static_cast<CDrawTechKLine*>(m_volume.get()),
                                   static_cast<CDrawTechKLine*>(m_volumeRatio.get()),
                                   static_cast<CDrawTechKLine*>(m_openInterest.get()),
                                   static_cast<CDrawTechKLine*>(m_etfFigure.get()),
                                   static_cast<CDrawTechKLine*>(m_buySellForce.get())}) {
        // Minute figures keep both value strips, so their plots line up.
        figure->m_bSidesByStyle = true;
        figure->GetEngine()->AddStyle(CHART_LEFT_STRIP | CHART_RIGHT_STRIP);
        figure->SetParent(this);
        figure->SetView(m_pView);
        AddChild(figure);
        // Every figure with a time axis names its columns by the pane's clock.
        figure->GetEngine()->SetTimeTextSource(
            [this](int point, int) {
                return GetExportText(std::clamp(point, 0, std::max(ChartPoints() - 1, 0)), 1);
            },
            3);
    }
    // The trend figure shows the price axis on the left, the percent axis on
    // the right.
    m_trend->GetEngine()->AddStyle(0x40);
    m_lowerFigure = m_volume.get();
}

CDrawTechKLine* CCutStockTrend::LowerFigureOf(int chartType) const
{
    switch (chartType) {
    case kChartBuySellForce: return m_buySellForce.get();
    case kChartVolumeRatio: return m_volumeRatio.get();
    case kChartOpenInterest: return m_openInterest.get();
    case kChartEtfLines: return m_etfFigure.get();
    default: return nullptr;
    }
}

void CCutStockTrend::SetFigureSlots()
{
    const int points = ChartPoints();
    // Half-hour columns over a day; a multi-day chart has two a day.
    const int step = IsMultiDay() ? std::max(m_nPointsPerDay / 2, 1) : kMinutesPerColumn;
    const int columns = std::max(1, (points - 1) / step);
    for (CDrawTechKLine* figure : {static_cast<CDrawTechKLine*>(m_trend.get()), static_cast<CDrawTechKLine*>(m_volume.get()),
                                   static_cast<CDrawTechKLine*>(m_volumeRatio.get()),
                                   static_cast<CDrawTechKLine*>(m_openInterest.get()),
                                   static_cast<CDrawTechKLine*>(m_etfFigure.get()),
                                   static_cast<CDrawTechKLine*>(m_buySellForce.get())}) {
        if (figure->GetBarSlotCount() != points)
            figure->SetBarCount(points);
        figure->GetEngine()->SetGridColumns(columns);
        figure->GetEngine()->SetTimeScale(-1.0, -1.0, step, 0.0, -1, -1, -1);
    }
    for (const auto& o : m_overlays)
        if (o->figure->GetBarSlotCount() != points)
            o->figure->SetBarCount(points);
}

int CCutStockTrend::LayoutChildren(const RECT& rc, CQKView* view, int proportional)
{
    if (view != nullptr)
        m_pView = view;
    if (CCutBase::LayoutChildren(rc, view, proportional) != 0)
        return 1;
    const bool compact = TestStyle(kCompactStyle) != 0;
    const bool rightAxis = GetPublicData()->TestOption(kOptionMinuteAxisRight) != 0;
    CStdChartDrawer* trend = m_trend->GetEngine();
    CStdChartDrawer* volume = m_volume->GetEngine();
    // The small charts show values on the right only, as does the option.
    if (compact) {
        trend->AddStyle(0x2020040);
        trend->RemoveStyle(0x10010);
        volume->RemoveStyle(0x10010);
    }
    if (rightAxis) {
        trend->AddStyle(0x2060040);
        trend->RemoveStyle(0x14010);
        volume->RemoveStyle(0x10010);
    }
    const int h = rc.bottom - rc.top;
    const int type = compact ? kChartTrend : m_nChartType;
    CDrawTechKLine* lower = LowerFigureOf(type);
    for (CDrawTechKLine* other : {static_cast<CDrawTechKLine*>(m_volumeRatio.get()),
                                  static_cast<CDrawTechKLine*>(m_openInterest.get()),
                                  static_cast<CDrawTechKLine*>(m_etfFigure.get()),
                                  static_cast<CDrawTechKLine*>(m_buySellForce.get())}) {
        if (other == lower)
            continue;
        other->AddStyle(QKSTYLE_HIDDEN);
        other->GetEngine()->RemoveStyle(type == kChartTrend ? kTimeAxisStyles
                                        : compact && type == kChartBuySellForce ? kTimeAxisStyles
                                                                                 : kLowerFigureStyles);
    }
    RECT trendRect{rc.left, rc.top, rc.right, rc.top};
    RECT volumeRect{};
    if (lower == nullptr) {
        trendRect.bottom = rc.top + h / 3 * 2;
        volumeRect = RECT{rc.left, trendRect.bottom + 1, rc.right, rc.bottom};
        m_lowerFigure = m_volume.get();
        if (compact) {
            trend->AddStyle(kAbsoluteValues);
            volume->RemoveStyle(kTimeAxisStyles);
            volume->AddStyle(kAbsoluteValues);
        } else {
            if (rightAxis)
                trend->AddStyle(kAbsoluteValues);
            else
                trend->RemoveStyle(kAbsoluteValues);
            volume->AddStyle(kTimeAxisStyles);
        }
    } else {
        trendRect.bottom = rc.top + h / 2;
        volumeRect = RECT{rc.left, trendRect.bottom + 1, rc.right, trendRect.bottom + 1 + h / 4};
        const RECT lowerRect{rc.left, volumeRect.bottom + 1, rc.right, rc.bottom};
        const UINT m = compact && type == kChartBuySellForce ? kTimeAxisStyles : kLowerFigureStyles;
        if (type == kChartEtfLines) {
            volume->RemoveStyle(kLowerFigureStyles);
            lower->GetEngine()->RemoveStyle(kLowerFigureStyles);
            lower->GetEngine()->AddStyle(kEtfLineStyles);
        } else {
            volume->RemoveStyle(m);
            volume->AddStyle(kTopStrip);
            lower->GetEngine()->AddStyle(m);
        }
        lower->RemoveStyle(QKSTYLE_HIDDEN);
        lower->SetRect(&lowerRect, nullptr);
        lower->RecalAxisScalePos();
        m_lowerFigure = lower;
    }
    for (CStdChartDrawer* engine : {trend, volume}) {
        engine->RemoveStyle(m_axisSidesClear);
        engine->AddStyle(m_axisSidesSet);
    }
    m_trend->SetRect(&trendRect, nullptr);
    m_volume->SetRect(&volumeRect, nullptr);
    m_trend->RecalAxisScalePos();
    m_volume->RecalAxisScalePos();
    PlaceOverlays();
    if (m_pView != nullptr)
        m_pView->InvalidateObject(this);
    return 1;
}

void CCutStockTrend::SetAxisSides(UINT set, UINT clear)
{
    m_axisSidesSet = set;
    m_axisSidesClear = clear;
}

BOOL CCutStockTrend::SetRect(const RECT* rect, CQKView* view)
{
    if (!SetRectAndLayout(rect, view))
        return FALSE;
    Repaint();
    return TRUE;
}

void CCutStockTrend::ComputeRange()
{
    SetFigureSlots();
    FeedFigures(0);
}

void CCutStockTrend::FeedFigures(int firstChanged)
{
    const int count = std::min(m_series.Count(), ChartPoints());
    const int32_t reference = DayReference();
    // Overlaid stocks share the percent scale with the price: the widest
    // change of any of them from its own close.
    double overlayRange = 0.0;
    for (const auto& o : m_overlays)
        for (int32_t p : o->prices)
            if (p > 0 && o->previousClose > 0)
                overlayRange = std::max(overlayRange, std::fabs(static_cast<double>(p - o->previousClose)) / o->previousClose);
    m_percentScale.mode = m_overlays.empty() ? 0 : 1;
    m_percentScale.range = overlayRange;
    m_trend->SetShared(&m_percentScale);

    MinuteSeriesInput in;
    in.count = count;
    in.firstChanged = firstChanged;
    in.reference = reference;
    in.prices = m_series.Prices().data();
    in.averages = m_series.Averages().data();
    in.volumes = m_series.Volumes().data();
    m_trend->OnUpdateData(in, &m_percentScale);
    // Each overlay on its own close; with mode 1 the widest change of them
    // all sets the scale the price figure shares.
    for (const auto& o : m_overlays) {
        MinuteSeriesInput own;
        own.count = std::min(static_cast<int>(o->prices.size()), ChartPoints());
        own.reference = o->previousClose;
        own.prices = o->prices.data();
        own.averages = o->averages.data();
        o->figure->OnUpdateData(own, &m_percentScale);
        o->figure->SetShared(&m_percentScale);
    }
    // The volume sticks read the points' records, which carry each minute's
    // info-mine group beside its price.
    const std::span<const int32_t> prices = m_series.Prices();
    m_pricePoints.resize(static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < m_pricePoints.size() && i < prices.size(); ++i) {
        const int group = i < m_mineGroups.size() ? m_mineGroups[i] : -1;
        m_pricePoints[i] = MinutePoint{prices[i], static_cast<uint16_t>(group >= 0 ? kMinutePointHasMines : 0), group};
    }
    MinuteSeriesInput volumes = in;
    volumes.points = m_pricePoints.data();
    m_volume->OnUpdateData(volumes);
    m_volume->RecalAxisScalePos();

    // The fund-line figure: the lines shown, on the day's price range.
    m_etfLineRefs.clear();
    uint16_t ids[CEtfLineColorMap::kLineCount] = {};
    const int shown = m_etfLines.ListLineIds(ids, CEtfLineColorMap::kLineCount);
    for (int i = 0; i < shown; ++i)
        if (EtfLineBuffer* line = m_etfLines.Find(ids[i]); line != nullptr && !line->values.empty())
            m_etfLineRefs.push_back(MinuteLine{line->values.data(), line->color ? line->color->m_crColor : RGB(255, 255, 255)});
    MinuteSeriesInput etf = in;
    etf.firstChanged = 0;
    etf.lines = &m_etfLineRefs;
    for (int i = 0; i < count; ++i)
        if (const int32_t p = m_series.Prices()[static_cast<size_t>(i)]; p > 0) {
            etf.dayHigh = std::max(etf.dayHigh, p);
            etf.dayLow = etf.dayLow == 0 ? p : std::min(etf.dayLow, p);
        }
    m_etfFigure->OnUpdateData(etf, nullptr);
    m_etfFigure->RecalAxisScalePos();

    MinuteSeriesInput ratio = in;
    ratio.series1 = m_series.VolumeRatios().data();
    m_volumeRatio->OnUpdateData(ratio);

    MinuteSeriesInput force;
    force.count = m_nForceCount;
    force.series1 = m_bidTotals.data();
    force.series2 = m_askTotals.data();
    m_buySellForce->OnUpdateData(force);

    MinuteSeriesInput interest;
    interest.count = m_nInterestCount;
    interest.series1 = m_openInterestValues.data();
    m_openInterest->OnUpdateData(interest);
    for (CDrawTechKLine* figure : {static_cast<CDrawTechKLine*>(m_volumeRatio.get()),
                                   static_cast<CDrawTechKLine*>(m_openInterest.get()),
                                   static_cast<CDrawTechKLine*>(m_buySellForce.get())})
        figure->RecalAxisScalePos();
}

namespace {

// The series of a 0x0303 or 0x0603-like answer: a 16-bit count at +16 and
// items of the given size from +20; the number of whole items the bytes hold.
int SeriesItems(const uint8_t* answer, int length, int itemSize, int capacity)
{
    if (length < kSeriesItemsOffset)
        return -1;
    uint16_t n = 0;
    std::memcpy(&n, answer + kSeriesCountOffset, 2);
    return std::min({static_cast<int>(n), (length - kSeriesItemsOffset) / itemSize, capacity});
}

}  // namespace

void CCutStockTrend::OnBuySellForce(const uint8_t* answer, int length)
{
    if (answer == nullptr || !m_pStock || !IsAnswerType(answer, kBuySellForceAnswer, length) || !IsOwnerOf(answer))
        return;
    const int count = SeriesItems(answer, length, 8, m_nPointsPerDay);
    if (count < 0) {
        LogDroppedAnswer("CCutStockTrend::OnBuySellForce", AnswerBytes(answer, length), "shorter than its items");
        return;
    }
    m_bidTotals.assign(static_cast<size_t>(m_nPointsPerDay), 0);
    m_askTotals.assign(static_cast<size_t>(m_nPointsPerDay), 0);
    for (int i = 0; i < count; ++i) {
        const uint8_t* item = answer + kSeriesItemsOffset + 8 * static_cast<size_t>(i);
        m_bidTotals[static_cast<size_t>(i)] = ReadI32(item);
        m_askTotals[static_cast<size_t>(i)] = ReadI32(item + 4);
    }
    m_nForceCount = count;
    FeedFigures(0);
    if (m_nChartType == kChartBuySellForce)
        m_buySellForce->SetCursorPoint(m_nCursorIndex, nullptr);
    Repaint();
}

void CCutStockTrend::OnOpenInterest(const uint8_t* answer, int length)
{
    if (answer == nullptr || !m_pStock || !IsAnswerType(answer, kOpenInterestAnswer, length) || !IsOwnerOf(answer))
        return;
    const int count = SeriesItems(answer, length, 4, m_nPointsPerDay);
    if (count < 0) {
        LogDroppedAnswer("CCutStockTrend::OnOpenInterest", AnswerBytes(answer, length), "shorter than its items");
        return;
    }
    m_openInterestValues.assign(static_cast<size_t>(m_nPointsPerDay), 0);
    for (int i = 0; i < count; ++i) {
        const int32_t value = ReadI32(answer + kSeriesItemsOffset + 4 * static_cast<size_t>(i));
        // A minute without a value keeps the one before.
        m_openInterestValues[static_cast<size_t>(i)] = value == 0 && i > 0 ? m_openInterestValues[static_cast<size_t>(i) - 1] : value;
    }
    m_nInterestCount = count;
    FeedFigures(0);
    if (m_nChartType == kChartOpenInterest)
        m_openInterest->SetCursorPoint(m_nCursorIndex, nullptr);
    Repaint();
}

// --- geometry ---------------------------------------------------------------

RECT CCutStockTrend::PriceRect() const { return PlotOf(*m_trend); }

RECT CCutStockTrend::VolumeRect() const { return PlotOf(*m_volume); }

RECT CCutStockTrend::TimeAxisRect() const
{
    const RECT plot = PlotOf(*m_lowerFigure);
    RECT figure{};
    m_lowerFigure->GetRect(&figure);
    return RECT{plot.left, plot.bottom + 1, plot.right, std::max(figure.bottom, plot.bottom + 1)};
}

int CCutStockTrend::PointX(int point) const
{
    const auto& positions = m_trend->m_barPositions;
    if (positions.empty())
        return PriceRect().left;
    const size_t at = static_cast<size_t>(std::clamp(point, 0, static_cast<int>(positions.size()) - 1));
    return Trunc(positions[at].x);
}

int CCutStockTrend::PriceY(int32_t price) const
{
    const RECT r = PriceRect();
    double lo = 0, hi = 0;
    m_trend->AxisRange(&lo, &hi);
    if (hi <= lo)
        return (r.top + r.bottom) / 2;
    // As the engine places a value: truncated from the bottom, inside the plot.
    const int y = r.bottom - Trunc((price - lo) * (r.bottom - r.top) / (hi - lo));
    return std::clamp(y, static_cast<int>(r.top) + 1, static_cast<int>(r.bottom) - 1);
}

// --- painting -----------------------------------------------------------------

void CCutStockTrend::Draw(CDC* target, const RECT* area)
{
    if (target == nullptr || !IsVisible())
        return;
    // The pane and its figures paint through a chart DC, so a printed chart
    // has no black background.
    CChartDC chart(target);
    chart.FillSolidRect(&m_rect, GetPublicData()->ColorOf(kColorBackground));
    for (CDrawTechKLine* figure : {static_cast<CDrawTechKLine*>(m_trend.get()), static_cast<CDrawTechKLine*>(m_volume.get()),
                                   m_lowerFigure != m_volume.get() ? m_lowerFigure : nullptr}) {
        if (figure == nullptr || !figure->IsVisible())
            continue;
        RECT r{};
        figure->Draw(&chart, figure->GetRect(&r));
    }
    for (const auto& o : m_overlays) {
        RECT r{};
        o->figure->Draw(&chart, o->figure->GetRect(&r));
    }
    if (m_trend->GetEngine()->BeginDraw(&chart)) {
        BuildTitle(m_trend->GetEngine(), nullptr);
        m_trend->GetEngine()->EndDraw();
    }
    // The open-interest figure draws no title of its own: the pane names it
    // ("总持指标") with the value at the cursor, else at the last minute,
    // so a repaint does not leave it without one.
    if (m_lowerFigure == m_openInterest.get() && m_openInterest->IsVisible())
        m_openInterest->DrawCursorLegend(&chart);
    DrawCursor(&chart);
    m_lineTip.Draw(&chart);
}

int CCutStockTrend::BuildTitle(void* drawer, void*)
{
    auto* engine = static_cast<CStdChartDrawer*>(drawer);
    if (engine == nullptr)
        return 0;
    CPublicData* data = GetPublicData();
    const CString name = m_pStock ? m_trendTitle : CString();
    const CString day = DayCaption();
    // The texts live here while the items point into them.
    std::vector<std::string> texts;
    std::vector<COLORREF> colours;
    const auto add = [&](const CString& text, COLORREF colour) {
        texts.emplace_back(text.GetString());
        colours.push_back(colour);
    };
    if (!name.IsEmpty())
        add(name, data->ColorOf(kColorBackground) ^ 0xFFFFFF);
    // The history and compact charts carry their day instead of a chart
    // name, and so does a multi-day chart of one day (a day of a page of
    // several days, whose caption names the chart).
    if (TestStyle(0x804000) == 0 && !(IsMultiDay() && m_nExtraDays == 0))
        add(ChartName(), data->ColorOf(kColorPriceLine));
    if (!day.IsEmpty())
        add(day, data->ColorOf(kColorDateText));
    // The price of the point under the cursor, else of the last point, with
    // its change against the previous close and its lots.
    const int count = m_series.Count();
    const int point = m_nCursorIndex >= 0 && m_nCursorIndex < count ? m_nCursorIndex : count - 1;
    const int32_t close = DayReference();
    const int32_t price = point >= 0 ? m_series.Prices()[static_cast<size_t>(point)] : 0;
    const COLORREF colour = data->ColorOf(price > close ? kColorRise : price < close ? kColorFall : kColorFlat);
    if (price > 0 && close > 0) {
        const double divisor = m_nPriceDivisor > 0 ? m_nPriceDivisor : 1;
        CString text;
        text.Format(" 价:%.*f", m_nPriceDecimals, price / divisor);
        add(text, colour);
        text.Format(" %+.*f", m_nPriceDecimals, (price - close) / divisor);
        add(text, colour);
        text.Format(" %+.2f%%", (price - close) * 100.0 / close);
        add(text, colour);
    } else {
        add(" -", data->ColorOf(kColorFlat));
        add(" -%", data->ColorOf(kColorFlat));
    }
    const uint16_t market = m_pStock ? m_pStock->m_code.m_wMarket : 0;
    const int unit = IsIndexType(market) ? 1 : std::max<int>(1, m_pStock ? GetStockVolumeUnit(&m_pStock->m_code, 0) : 1);
    if (point >= 0 && m_series.Volumes()[static_cast<size_t>(point)] > 0) {
        CString text;
        text.Format(" 现手:%d", m_series.Volumes()[static_cast<size_t>(point)] / unit);
        add(text, colour);
    } else {
        add(" 现手:-", data->ColorOf(kColorFlat));
    }
    std::vector<TitleItem> items;
    for (size_t i = 0; i < texts.size(); ++i)
        items.push_back({texts[i].c_str(), 0.0, colours[i]});
    int x = engine->DrawTitleItems(items);
    // The overlaid stocks' names follow in their lines' colours, each in a
    // place as wide as the stock's own name, so a click finds them.
    m_nLegendWidth = m_pStock ? engine->TitleTextWidth(m_pStock->GetName().GetString()) : 0;
    if (!m_overlays.empty() && !IsMultiDay() && m_nLegendWidth > 0) {
        for (const auto& o : m_overlays) {
            const CString legend = o->stock->GetName();
            const TitleItem item{legend.GetString(), 0.0, o->color};
            engine->DrawTitleItems({item}, x);
            x += m_nLegendWidth;
        }
    }
    m_nOverlayLegendRight = static_cast<int16_t>(x);
    return x;
}

void CCutStockTrend::DrawCursor(CDC* dc)
{
    if (m_nCursorMode == 0 || m_nCursorIndex < 0)
        return;
    const CColorItem* item = GetPublicData()->GetColorItem(kColorCursorLine);
    CPen pen(item && item->m_nPenStyle >= 0 ? item->m_nPenStyle : PS_SOLID, item ? item->m_nPenWidth : 1,
             item ? item->m_crColor : RGB(255, 255, 255));
    const int oldRop = dc->SetROP2(R2_XORPEN);
    const RECT top = PriceRect();
    const RECT bottom = PlotOf(*m_lowerFigure);
    DrawCursorLines(dc, pen, PointX(m_nCursorIndex), top.top + 1, bottom.bottom - 1, m_nCrossY, top.left, top.right);
    dc->SetROP2(oldRop);
}
