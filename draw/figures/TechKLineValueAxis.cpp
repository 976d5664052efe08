// The K-line figure's value axis in whole-history scaling: fixed at the
// range of the group's shown window and dragged, or stretched, over the
// range of all bars in steps of one pixel's value.
#include <algorithm>

#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"

namespace {

// "日线图, 纵向从底部开始缩放": stretches keep the bottom of the axis.
constexpr uint32_t OPTION_SCALE_FROM_BOTTOM = 0x40;

constexpr int kFitAllHistory = 5;
constexpr int kFitWindow = 6;
constexpr int kFitGroupWindow = 7;
// The two drag codes equal those TrackStepUnguarded gives DragValueAxes: 11 while the time axis is
// stretched with code 9, otherwise 8.
constexpr int kDragAxis = 8;
constexpr int kStretchAxis = 11;

bool FromBottom() { return GetPublicData()->TestOption(OPTION_SCALE_FROM_BOTTOM) != FALSE; }

}  // namespace

bool CDrawTechKLine::GroupWindowRange(double* lo, double* hi) const
{
    const std::vector<CDrawTechKLine*> group = m_pPane ? m_pPane->GroupOf(const_cast<CDrawTechKLine*>(this))
                                                       : std::vector<CDrawTechKLine*>{};
    bool any = false;
    double bottom = 0, top = 0;
    auto take = [&](const CDrawTechKLine* f) {
        double l = 0, h = 0;
        if (!f || !f->m_pBars || !f->RangeOver(f->m_nFirstBar, f->GetEndIndex(), &l, &h))
            return;
        bottom = any ? std::min(bottom, l) : l;
        top = any ? std::max(top, h) : h;
        any = true;
    };
    take(this);
    for (const CDrawTechKLine* f : group)
        if (f != this)
            take(f);
    if (any) {
        *lo = bottom;
        *hi = top;
    }
    return any;
}

// Takes the range and also expresses it in pixels of value, the unit later drags work in. With a
// plot 200 high, 1000..2000 gives a step of 5, so the low end is 200 and the high end 400. A FALSE
// return leaves the drag span zero, though the range may already have been taken.
BOOL CDrawTechKLine::SetValueRange(double min, double max)
{
    m_nDragSpan = 0;
    m_fDragLow = m_fDragHigh = 0.0f;
    m_dDragAnchor = 0.0;
    const int height = m_pEngine ? m_pEngine->PlotHeight() : 0;
    if (!m_pBars || m_nBarCount <= 0 || height <= 0)
        return FALSE;
    TakeRange(min, max);
    m_dDragStep = (max - min) / height;
    double allLo = 0, allHi = 0;
    if (m_dDragStep == 0.0 || !RangeOver(0, m_nBarCount, &allLo, &allHi))
        return FALSE;
    m_nDragSpan = static_cast<int>((allHi - allLo) / m_dDragStep);
    if (m_nDragSpan == 0)
        return FALSE;
    m_fDragLow = static_cast<float>(min / m_dDragStep);
    m_fDragHigh = m_fDragLow + static_cast<float>(height);
    // The cast drops the fraction of a pixel, so the anchor is a whole number of steps: 200.7 with
    // a step of 5 gives 1000.
    m_dDragAnchor = static_cast<int>(FromBottom() ? m_fDragLow : m_fDragHigh) * m_dDragStep;
    return TRUE;
}

// Turns the pixel ends back into values with the step SetValueRange fixed. A stretch thus changes
// the range, not the step: 200..390 at 5 gives 1000..1950.
void CDrawTechKLine::TakeDraggedRange()
{
    m_dDragAnchor = static_cast<int>(FromBottom() ? m_fDragLow : m_fDragHigh) * m_dDragStep;
    TakeRange(m_fDragLow * m_dDragStep, m_fDragHigh * m_dDragStep);
    m_repaint = FigureRepaint::Whole;
    m_dirty = m_rect;
}

void CDrawTechKLine::OnScrollAction(int value, int action)
{
    if (!m_pEngine || !m_pBars || m_nBarCount <= 0)
        return;
    double lo = 0, hi = 0;
    switch (action) {
    case kFitAllHistory:
        if (RangeOver(0, m_nBarCount, &lo, &hi))
            SetValueRange(lo, hi);
        break;
    case kFitWindow:
        m_nDragSpan = 0;
        m_fDragLow = m_fDragHigh = 0.0f;
        if (RangeOver(m_nFirstBar, GetEndIndex(), &lo, &hi))
            TakeRange(lo, hi);
        break;
    case kFitGroupWindow:
        if (GroupWindowRange(&lo, &hi))
            SetValueRange(lo, hi);
        break;
    case kDragAxis:
        if (!IsValueAxisDragged())
            return;
        // Both ends move by the same amount, so the axis keeps its span: a value of 10 takes
        // 200..400 to 190..390.
        m_fDragLow -= static_cast<float>(value);
        m_fDragHigh -= static_cast<float>(value);
        TakeDraggedRange();
        break;
    case kStretchAxis: {
        if (!IsValueAxisDragged())
            return;
        // The axis keeps at least one pixel's value between its ends.
        if (FromBottom())
            m_fDragHigh = std::max(m_fDragHigh - static_cast<float>(value), m_fDragLow + 1.0f);
        else
            m_fDragLow = std::min(m_fDragLow - static_cast<float>(value), m_fDragHigh - 1.0f);
        TakeDraggedRange();
        break;
    }
    default:
        break;
    }
}
