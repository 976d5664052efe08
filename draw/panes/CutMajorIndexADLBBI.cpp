/*
 * Extends the trend pane with a third figure below trend and volume, showing ADL, long-short or
 * buy-sell force values by the minute. The type given at construction fixes both the kind of
 * series and the answer type accepted. Answers, gaps and pushed records write into m_first and
 * m_second, one slot per minute, and FeedIndicator lends those buffers to the figure. With an
 * unknown type no indicator exists, and layout and drawing fall back to the trend pane.
 */
#include "draw/panes/CutMajorIndexADLBBI.h"

#include <algorithm>
#include <cstring>

#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "platform/gdi/DC.h"
#include "draw/base/PacketFields.h"

namespace {

constexpr int kSplitBarHeight = 5;

// Two type numbers lead to each kind. The default takes 23 and 32 but would take an unknown number
// as well, so IsKnownType has to be asked first.
IndexSeriesKind KindOf(UINT type)
{
    switch (type) {
    case 21:
    case 30: return IndexSeriesKind::Adl;
    case 22:
    case 31: return IndexSeriesKind::LongShort;
    default: return IndexSeriesKind::BuySellForce;
    }
}

// The gap matters: 24 to 29 are not accepted.
bool IsKnownType(UINT type) { return (type >= 21 && type <= 23) || (type >= 30 && type <= 32); }

}  // namespace

CCutMajorIndexADLBBI::CCutMajorIndexADLBBI(const RECT* rect, CQKView* view, const CStockInfo* stock, UINT type)
    : CCutMajorIndexTrend(rect, view, stock), m_nType(type)
{
    // Leaving here keeps m_indicator null, which the other methods test before they use it.
    if (!IsKnownType(type))
        return;
    const IndexSeriesKind kind = KindOf(type);
    m_wRequestType = kind == IndexSeriesKind::Adl         ? kAdlAnswer
                     : kind == IndexSeriesKind::LongShort ? kLongShortAnswer
                                                          : kBuySellAnswer;
    m_indicator = std::make_unique<CDrawTIndexSeries>(kind, rect, kCapacity, 4);
    m_indicator->SetParent(this);
    m_indicator->SetView(view);
    AddChild(m_indicator.get());
    auto bar = std::make_unique<CDrawHSplitBar>(RECT{}, view, this);
    bar->SetUserData(2, 2);
    // The bar knows its neighbours by object id: volume on the first side, the indicator on the
    // second.
    bar->AddFirst(VolumeFigure().GetObjectId());
    bar->AddSecond(m_indicator->GetObjectId());
    bar->SetObjectId(kSecondBarId, 1);
    AddSplitBar(std::move(bar));
    // The buffers need their full size before any feeding, because FeedIndicator passes out plain
    // pointers to them.
    ResetIndicator();
    FeedFigures(0);
    // Virtual calls made while the base constructor runs do not reach this class, so a layout that
    // includes the indicator has to be started here, once it exists.
    if (rect != nullptr)
        SetRect(rect, view);
}

CString CCutMajorIndexADLBBI::IndicatorLabel() const
{
    if (!m_indicator)
        return CString();
    switch (m_indicator->Kind()) {
    case IndexSeriesKind::Adl: return "ADL 指标";
    case IndexSeriesKind::LongShort: return "多空指标";
    default: return "买卖力道";
    }
}

void CCutMajorIndexADLBBI::ResetIndicator()
{
    // Resizes and clears in one step, so minute indexes from 0 to kCapacity - 1 are valid in both
    // buffers.
    m_first.assign(kCapacity, 0);
    m_second.assign(kCapacity, 0);
}

// Gives the bytes per item, or 0 for an answer type this pane did not ask for. The sizes cover
// what OnAnswerItem reads: ADL ends at byte 12 and buy-sell force at byte 16.
int CCutMajorIndexADLBBI::AnswerItemSize(uint16_t type) const
{
    if (type == kMinuteAnswer)
        return 8;
    if (type != m_wRequestType)
        return 0;
    return type == kAdlAnswer ? 12 : 16;
}

void CCutMajorIndexADLBBI::OnAnswerItem(uint16_t type, int i, const uint8_t* item)
{
    const auto at = static_cast<size_t>(i);
    // A missing value (0) repeats the minute before; the first keeps 0.
    auto repeat = [&](std::vector<int32_t>& values, int32_t v) { values[at] = (v == 0 && i > 0) ? values[at - 1] : v; };
    if (type == kAdlAnswer) {
        repeat(m_first, ReadI32(item + 8));
    } else if (type == kLongShortAnswer) {
        // Here 0 is a real result, as when both counts are 300, so it is stored and not replaced
        // by the minute before. The 16-bit values are subtracted as int, so the difference cannot
        // overflow.
        m_first[at] = ReadI16(item + 10) - ReadI16(item + 12);
    } else if (type == kBuySellAnswer) {
        repeat(m_first, ReadI32(item + 8));
        repeat(m_second, ReadI32(item + 12));
    }
}

void CCutMajorIndexADLBBI::OnGapMinute(int at)
{
    if (!m_indicator)
        return;
    const auto i = static_cast<size_t>(at);
    // ADL is a running total, so a minute without data keeps the level: after 120 the gap also
    // holds 120. The other kinds have no level to carry and get 0.
    if (m_indicator->Kind() == IndexSeriesKind::Adl) {
        m_first[i] = i > 0 ? m_first[i - 1] : 0;
    } else {
        m_first[i] = 0;
        m_second[i] = 0;
    }
}

// No length is passed, so the caller must supply a record long enough for the fixed offsets: 232
// bytes for buy-sell force, 256 for ADL. A pushed 0 is stored as it is, unlike one in an answer.
void CCutMajorIndexADLBBI::OnPushedMinute(int at, const uint8_t* record)
{
    if (!m_indicator)
        return;
    const auto i = static_cast<size_t>(at);
    switch (m_indicator->Kind()) {
    case IndexSeriesKind::LongShort: m_first[i] = 0; break;  // pushes carry no long-short value
    case IndexSeriesKind::BuySellForce:
        m_first[i] = ReadI32(record + 224);
        m_second[i] = ReadI32(record + 228);
        break;
    default: m_first[i] = ReadI32(record + 252); break;
    }
}

void CCutMajorIndexADLBBI::FeedIndicator(int firstChanged)
{
    if (!m_indicator)
        return;
    MinuteSeriesInput in;
    in.count = Count();
    in.firstChanged = firstChanged;
    in.reference = Reference();
    // The figure gets pointers into the buffers, not copies, so they hold only until a buffer is
    // resized. The second series is set for buy-sell force alone.
    in.series1 = m_first.data();
    if (m_indicator->Kind() == IndexSeriesKind::BuySellForce)
        in.series2 = m_second.data();
    m_indicator->OnUpdateData(in);
}

int CCutMajorIndexADLBBI::LayoutChildren(const RECT& rc, CQKView* view, int keepRatio)
{
    if (CCutBase::LayoutChildren(rc, view, 0) != 0)
        return 1;
    if (!m_indicator)
        return CCutMajorIndexTrend::LayoutChildren(rc, view, keepRatio);
    const int h = rc.bottom - rc.top;
    RECT oldTrend{}, oldVolume{}, oldIndicator{};
    // The old rectangles must be read before the SetRect calls below, because the kept proportions
    // come from them.
    TrendFigure().GetRect(&oldTrend);
    VolumeFigure().GetRect(&oldVolume);
    m_indicator->GetRect(&oldIndicator);
    const int unionHeight = std::max(oldTrend.bottom, oldIndicator.bottom) - std::min(oldTrend.top, oldIndicator.top);
    const bool ratio = keepRatio && unionHeight > 0;
    // With old heights 240, 80 and 80 and a new height of 600, keeping the ratio gives trend 240 *
    // 600 / 400 = 360 and volume 120; the default split gives 300 and 150. The product is formed
    // in 64 bits so it cannot overflow before the division.
    const int trendHeight = ratio && oldTrend.bottom > oldTrend.top
                                ? static_cast<int>(int64_t{oldTrend.bottom - oldTrend.top} * h / unionHeight)
                                : h / 2;
    const int volumeHeight = ratio && oldVolume.bottom > oldVolume.top
                                 ? static_cast<int>(int64_t{oldVolume.bottom - oldVolume.top} * h / unionHeight)
                                 : h / 4;
    const RECT trend{rc.left, rc.top, rc.right, rc.top + trendHeight};
    const RECT volume{rc.left, trend.bottom, rc.right, trend.bottom + volumeHeight};
    // The indicator takes what is left, so rounding loses no pixel: a height of 403 splits by
    // default into 201, 100 and 102.
    const RECT indicator{rc.left, volume.bottom, rc.right, rc.bottom};
    TrendFigure().SetRect(&trend, nullptr);
    VolumeFigure().SetRect(&volume, nullptr);
    m_indicator->SetRect(&indicator, nullptr);
    const int edges[] = {trend.bottom, volume.bottom};
    // Bars take the edges by their order in the list, the first between trend and volume, the
    // second between volume and indicator. This follows the figures' SetRect because RecalcLayout
    // moves their edges to the bar.
    for (size_t i = 0; i < m_splitBars.size() && i < 2; ++i) {
        const RECT bar{rc.left, edges[i], rc.right, edges[i] + kSplitBarHeight};
        m_splitBars[i]->SetRect(&bar, nullptr);
        m_splitBars[i]->RecalcLayout();
    }
    // The axis scales are worked out last, when the bars have settled the figures' final edges.
    TrendFigure().RecalAxisScalePos();
    VolumeFigure().RecalAxisScalePos();
    m_indicator->RecalAxisScalePos();
    m_oldRect = m_rect;
    if (view != nullptr)
        view->InvalidateObject(this);
    return 1;
}

void CCutMajorIndexADLBBI::Draw(CDC* dc, const RECT* area)
{
    if (dc == nullptr || !IsVisible())
        return;
    CCutMajorIndexTrend::Draw(dc, area);
    if (m_indicator) {
        RECT r{};
        m_indicator->Draw(dc, m_indicator->GetRect(&r));
    }
}

void RegisterIndexAdlPane()
{
    RegisterPaneCreator(PaneClass::IndexADL, [](const PaneCreateArgs& args) -> CQKDrawObj* {
        RECT r{};
        if (args.view != nullptr)
            args.view->GetDrawRect(&r);
        // The rectangle is passed even without a view, then all zeros, so the constructor still
        // runs its first layout.
        return new CCutMajorIndexADLBBI(&r, args.view, args.stock, static_cast<UINT>(args.param));
    });
}
