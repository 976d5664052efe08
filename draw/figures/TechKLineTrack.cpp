// The steps of a drag over the K-line figure: scrolling the pane's figures
// with the bars under the mouse, stretching the time axis and moving the
// value axes.
#include "draw/figures/TechKLine.h"

namespace {

// Action codes of a drag.
constexpr int kScrollBegin = 5;
constexpr int kScrollEnd = 6;
constexpr int kWholeHistory = 7;
constexpr int kValueDrag = 8;
constexpr int kStretch = 9;
constexpr int kStretchBegin = 10;
constexpr int kValueDragInStretch = 11;
constexpr int kWholeHistoryClick = 17;
constexpr int kStretchAll = 18;

}  // namespace

BOOL CDrawTechKLine::OnTrackStep(const TrackStep& step)
{
    // A step runs inside the modal drag loop: nothing may escape into it.
    try {
        return TrackStepUnguarded(step);
    } catch (...) {
        return FALSE;
    }
}

BOOL CDrawTechKLine::TrackStepUnguarded(const TrackStep& step)
{
    if (!m_pPane)
        return FALSE;
    const int action = step.action ? *step.action : 0;
    if (action == kScrollBegin || action == kScrollEnd) {
        m_pPane->ScrollFigures(m_nFirstBar, action);
        m_pPane->Repaint();
        return TRUE;
    }
    if (action == kWholeHistory) {
        m_pPane->ScrollGroup(this, m_nFirstBar);
        m_pPane->Repaint();
        return TRUE;
    }
    if (action != kWholeHistoryClick && action != kStretchAll && step.from.y != step.to.y) {
        m_pPane->DragValueAxes(this, step.from.y - step.to.y, action == kStretch ? kValueDragInStretch : kValueDrag);
        m_pPane->Repaint();
    }
    if (action == kStretch || action == kStretchBegin || action == kStretchAll) {
        m_pPane->ScrollFigure(this, step.from.x - step.to.x, action);
        return TRUE;
    }
    if (m_barPositions.empty())
        return FALSE;
    const float pitch = static_cast<float>(m_dLayoutPitch);
    int x1 = step.from.x;
    int x2 = step.to.x;
    const int s1 = FindPointAt(m_barPositions.data(), pitch, &x1);
    const int s2 = FindPointAt(m_barPositions.data(), pitch, &x2);
    // A point off the bars says nothing about how far they moved.
    if (s1 < 0 || s2 < 0 || s1 == s2)
        return FALSE;
    // Dragging right brings earlier bars in; the first bar stays on the
    // data and the window keeps a few bars.
    const int first = m_nFirstBar + s1 - s2;
    if (first < 1 || first > GetEndIndex() - 3)
        return FALSE;
    m_pPane->ScrollFigures(first, action);
    m_pPane->Repaint();
    return TRUE;
}
