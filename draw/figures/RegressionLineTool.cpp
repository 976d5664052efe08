// Regression line, band and channel studies.
#include "draw/figures/RegressionLineTool.h"

#include <algorithm>

#include "draw/figures/TechKLine.h"
#include "platform/base/Archive.h"
#include "platform/gdi/DC.h"

namespace {

// Load reads the four fields in the order Store writes them, so a change to one must be made in
// the other or saved studies come back scrambled.
void Store(CArchive& ar, const StudyAnchors& a) { ar << a.bar1 << a.value1 << a.bar2 << a.value2; }
void Load(CArchive& ar, StudyAnchors& a) { ar >> a.bar1 >> a.value1 >> a.bar2 >> a.value2; }

}  // namespace

// The fitted line starts as a copy of the anchors, so there is a segment to draw before the first
// fit.
CRegressionLineTool::CRegressionLineTool(const RECT* rect, CQKMinuteFigure* figure) : CLineToolBase(rect, figure)
{
    LoadStyle("HGLine");
    m_line = m_anchors;
}

// Handles sit on the ends of the fitted line, not where the mouse left them. While that line gives
// no segment, the corners of the study's rectangle stand in.
POINT CRegressionLineTool::GetHandle(int handle) const
{
    const LineSegment s = GetSegment(1);
    if (handle == 1)
        return s.IsEmpty() ? POINT{m_rect.left, m_rect.top} : POINT{s.x1, s.y1};
    if (handle == 2)
        return s.IsEmpty() ? POINT{m_rect.right, m_rect.bottom} : POINT{s.x2, s.y2};
    return POINT{0, 0};
}

LineSegment CRegressionLineTool::GetSegment(int) const
{
    return MakeSegment(m_line.bar1, m_line.value1, m_line.bar2, m_line.value2, 0);
}

void CRegressionLineTool::DrawShape(CDC* dc)
{
    const LineSegment s = GetSegment(1);
    if (s.IsEmpty())
        return;
    dc->MoveTo(s.x1, s.y1);
    dc->LineTo(s.x2, s.y2);
}

// Takes handles 1 and 2 and negative numbers, the body. The base moves the anchors first, since
// the fit reads their bars; Recalculate is virtual, so a band refits its outer lines here too.
BOOL CRegressionLineTool::MoveHandleTo(int handle, int x, int y, CQKView* view)
{
    if (handle != 1 && handle != 2 && handle >= 0)
        return FALSE;
    CLineToolBase::MoveHandleTo(handle, x, y, view);
    Recalculate();
    return TRUE;
}

// Least squares with x counted from the first bar, so a is the value at that bar. Closes 10, 12,
// 14 give sxx 5, sy 36, sx 3, sxy 40 and d 6, hence b = (120 - 108) / 6 = 2 and a = 12 - 1 * 2 =
// 10.
bool CRegressionLineTool::Fit(double* a, double* b, int* first, int* last)
{
    const auto* figure = dynamic_cast<const CDrawTechKLine*>(m_pOwner);
    if (!figure || !figure->Bars() || figure->BarCount() <= 0)
        return false;
    const int f = std::max(0, static_cast<int>(m_anchors.bar1));
    const int h = static_cast<int>(m_anchors.bar2);
    // An empty or reversed range also changes the study: the second anchor is pulled onto the
    // first bar before the fit is refused.
    if (h < 0 || f >= h) {
        m_anchors.bar2 = m_anchors.bar1;
        return false;
    }
    // Bars past the data add nothing, but the range still counts them.
    const int n = h - f + 1;
    double sxx = 0, sy = 0, sx = 0, sxy = 0;
    for (int i = 0; i < n && f + i < figure->BarCount(); ++i) {
        const double close = figure->Bars()[f + i].m_nClose;
        sxx += static_cast<double>(i) * i;
        sy += close;
        sx += i;
        sxy += i * close;
    }
    // d is zero when fewer than two bars of the range have data, which leaves no slope to find and
    // would divide by zero.
    const double d = n * sxx - sx * sx;
    if (d == 0)
        return false;
    *b = (n * sxy - sx * sy) / d;
    *a = sy / n - (sx / n) * *b;
    *first = f;
    *last = h;
    return true;
}

// Without a fit the anchors keep their values and the line simply follows them.
void CRegressionLineTool::Recalculate()
{
    double a = 0, b = 0;
    int f = 0, h = 0;
    if (Fit(&a, &b, &f, &h)) {
        m_anchors.value1 = a;
        m_anchors.value2 = a + (h - f + 1) * b;
    }
    m_line = m_anchors;
}

void CRegressionLineTool::SerializeOwn(CArchive& ar)
{
    if (ar.IsStoring())
        Store(ar, m_line);
    else
        Load(ar, m_line);
}

CRegressionBandTool::CRegressionBandTool(const RECT* rect, CQKMinuteFigure* figure) : CRegressionLineTool(rect, figure)
{
    LoadStyle("HGDLine");
}

LineSegment CRegressionBandTool::GetSegment(int index) const
{
    switch (index) {
    case 1: return CRegressionLineTool::GetSegment(1);
    case 2: return MakeSegment(m_upper.bar1, m_upper.value1, m_upper.bar2, m_upper.value2, OuterFlags());
    case 3: return MakeSegment(m_lower.bar1, m_lower.value1, m_lower.bar2, m_lower.value2, OuterFlags());
    default: return LineSegment{};
    }
}

void CRegressionBandTool::DrawShape(CDC* dc)
{
    for (int k = 1; k <= 3; ++k) {
        const LineSegment s = GetSegment(k);
        if (s.IsEmpty())
            return;
        dc->MoveTo(s.x1, s.y1);
        dc->LineTo(s.x2, s.y2);
    }
}

// A failed fit leaves all three lines and both distances as they were.
void CRegressionBandTool::Recalculate()
{
    double a = 0, b = 0;
    int f = 0, h = 0;
    if (!Fit(&a, &b, &f, &h))
        return;
    // Fit succeeds only after its dynamic_cast to this type, so the static cast holds.
    const auto* figure = static_cast<const CDrawTechKLine*>(m_pOwner);
    const int n = h - f + 1;
    const double end = a + n * b;
    m_above = m_below = 0.0;
    // Distances start at 0 and only grow, so an outer line never crosses the middle one. Fitted
    // values 10, 12, 14 with highs 11, 15, 14 give 1, 3 and 0, so the upper line lies 3 above.
    for (int k = 0; k <= h - f && f + k < figure->BarCount(); ++k) {
        const KLineRecord& bar = figure->Bars()[f + k];
        const double r = k * b + a;
        m_above = std::max(m_above, bar.m_nHigh - r);
        m_below = std::max(m_below, r - bar.m_nLow);
    }
    m_line = StudyAnchors{m_anchors.bar1, a, m_anchors.bar2, end};
    m_upper = StudyAnchors{m_anchors.bar1, a + m_above, m_anchors.bar2, end + m_above};
    m_lower = StudyAnchors{m_anchors.bar1, a - m_below, m_anchors.bar2, end - m_below};
    // The anchors now hold the band's upper left and lower right values, no longer points on the
    // fitted line.
    m_anchors.value1 = a + m_above;
    m_anchors.value2 = end - m_below;
}

void CRegressionBandTool::SerializeOwn(CArchive& ar)
{
    // The base part comes first in the archive, on storing and loading alike. The outer lines are
    // restored as stored, without a new fit.
    CRegressionLineTool::SerializeOwn(ar);
    if (ar.IsStoring()) {
        ar << m_above << m_below;
        Store(ar, m_upper);
        Store(ar, m_lower);
    } else {
        ar >> m_above >> m_below;
        Load(ar, m_upper);
        Load(ar, m_lower);
    }
}

CRegressionChannelTool::CRegressionChannelTool(const RECT* rect, CQKMinuteFigure* figure)
    : CRegressionBandTool(rect, figure)
{
    m_dwStyle |= STUDY_RIGHT_OPEN;
    LoadStyle("HGChannel");
}
