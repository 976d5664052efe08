// The star-field figure.
#include "draw/figures/TStarField.h"

#include <algorithm>
#include <cmath>

#include "draw/base/PublicData.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

// Places stars on a plane by two values each, draws them as small discs and finds them again from
// a cursor position. The axis ranges come first: the conversions between values and pixels, the
// drawing and the hit search all work from them, so they have to be recalculated when the list
// changes. The conversions map the ranges onto the plot less a margin, and the search turns a
// pixel distance into value units before it compares.
int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

CDrawTStarField::CDrawTStarField(const RECT* rect) : CDrawTechKLine(rect, "星空图", 4)
{
    m_nRowHeight = 100;
    // Used as the number of grid columns when the axes are laid out.
    m_nVisibleBars = 4;
    m_wDisplayFlags = 2;
    SetAxisRows(10, FALSE);
    m_nRowCount = 10;
    m_nBarSlots = 0;
}

void CDrawTStarField::SetPoints(const std::vector<StarPoint>* points, int xColumn, int yColumn,
                                const CString& xCaption, const CString& yCaption)
{
    // Only the pointer is kept, so the vector must outlive its use here, and a change to it needs
    // a new call for the ranges to follow.
    m_pPoints = points;
    m_nXColumn = xColumn;
    m_nYColumn = yColumn;
    m_strXCaption = xCaption;
    m_strYCaption = yCaption;
    // Comes after the columns are stored, because CalcRanges reads them to decide which axis is
    // cut. Without an engine this returns at once and the ranges stay as they were.
    RecalAxisScalePos();
}

void CDrawTStarField::CalcRanges(int first, int last)
{
    if (!m_pPoints)
        return;
    const std::vector<StarPoint>& points = *m_pPoints;
    // An empty list leaves both ranges at zero width, which ValueToPixel checks for before it
    // divides.
    if (points.empty()) {
        m_xMax = m_xMin = m_yMin = m_yMax = 0.0;
        return;
    }
    // The range is half open, [first, last). Negative or reversed bounds, such as the (-1, -1)
    // from RecalAxisScalePos, mean the whole list.
    if (first < 0 || last < 0 || last < first) {
        first = 0;
        last = static_cast<int>(points.size());
    }
    last = std::min(last, static_cast<int>(points.size()));
    // With 10 stars, a request for (20, 30) becomes (9, 10), the last star alone.
    first = std::min(first, last - 1);
    const StarPoint& start = points[static_cast<size_t>(first)];
    m_xMax = m_xMin = start.x;
    m_nXMaxIndex = m_nXMinIndex = first;
    m_yMax = m_yMin = start.y;
    const double k = std::pow(10.0, m_nPriceDecimals);
    for (int i = first + 1; i < last; ++i) {
        const StarPoint& p = points[static_cast<size_t>(i)];
        // Strict comparisons leave the index at the first of several equal extremes.
        if (p.x > m_xMax) {
            m_xMax = p.x;
            m_nXMaxIndex = i;
        }
        if (p.x < m_xMin) {
            m_xMin = p.x;
            m_nXMinIndex = i;
        }
        const double scaled = Trunc(p.y * k);
        if (scaled > k * m_yMax)
            m_yMax = p.y;
        if (scaled < k * m_yMin)
            m_yMin = p.y;
    }
    // Changes beyond the limit stand on the plot's edge.
    if (m_nXColumn == STAR_CHANGE_COLUMN) {
        m_xMax = std::min(m_xMax, 11.1);
        m_xMin = std::max(m_xMin, -11.1);
    }
    if (m_nYColumn == STAR_CHANGE_COLUMN) {
        m_yMax = std::min(m_yMax, 11.1);
        m_yMin = std::max(m_yMin, -11.1);
    }
    // Equal ends would give the axis no width to divide by. A single star with y 5 gets the range
    // 5 to 6 and so stands on the bottom edge of the star area; x is widened in the same way and
    // puts it at the left.
    if (m_yMin == m_yMax)
        m_yMax = m_yMin + 1;
    if (m_xMin == m_xMax)
        m_xMax = m_xMin + 1;
}

RECT CDrawTStarField::StarArea() const
{
    RECT plot{};
    if (m_pEngine)
        m_pEngine->GetPlotRect(&plot);
    // The margin leaves room for a star on the edge of the range, whose radius is at most 4.
    // Without an engine the empty rectangle turns inside out, to 8, 8, -8, -8, which PixelToValue
    // and FindPointsNear catch by testing its size.
    InflateRect(&plot, -8, -8);
    return plot;
}

ValuePoint CDrawTStarField::PixelToValue(POINT pt) const
{
    const RECT p = StarArea();
    ValuePoint v;
    const int h = p.bottom - p.top;
    // A coordinate whose side has no length stays 0.
    if (h > 0) {
        const int y = std::max(pt.y, static_cast<int>(p.top));
        // The pixel is first held inside the star area, so a cursor in the margin reads the value
        // of the nearest edge. With top 8, bottom 208 and a range of 0 to 10, y 108 gives 100 /
        // 200 * 10 = 5.
        v.y = m_yMin + static_cast<double>(p.bottom - std::min(static_cast<int>(p.bottom), y)) / h * (m_yMax - m_yMin);
    }
    const int w = p.right - p.left;
    if (w > 0) {
        const int x = std::clamp(pt.x, static_cast<int>(p.left), static_cast<int>(p.right));
        v.x = m_xMin + static_cast<double>(x - p.left) / w * (m_xMax - m_xMin);
    }
    return v;
}

POINT CDrawTStarField::ValueToPixel(double x, double y) const
{
    const RECT p = StarArea();
    POINT out{};
    // A value below the minimum leaves its coordinate at 0, and one above the maximum lands beyond
    // the area; Draw clamps its values before calling.
    if (m_xMax != m_xMin && x >= m_xMin)
        out.x = Trunc(p.left + (x - m_xMin) / (m_xMax - m_xMin) * (p.right - p.left));
    // Subtracted from the bottom because pixel y grows downward.
    if (m_yMax != m_yMin && y >= m_yMin)
        out.y = Trunc(p.bottom - (y - m_yMin) / (m_yMax - m_yMin) * (p.bottom - p.top));
    return out;
}

int CDrawTStarField::FindPointsNear(std::vector<const StarPoint*>* out, double x, double y) const
{
    out->clear();
    if (!m_pPoints || m_pPoints->empty())
        return 0;
    const RECT p = StarArea();
    if (p.right <= p.left || p.bottom <= p.top)
        return 0;
    // Eight pixels in value units.
    const double dx = (m_xMax - m_xMin) * 8 / (p.right - p.left);
    const double dy = (m_yMax - m_yMin) * 8 / (p.bottom - p.top);
    for (const StarPoint& point : *m_pPoints) {
        if (m_nXColumn == STAR_CHANGE_COLUMN) {
            if (std::fabs(point.y - y) <= 2 * dy &&
                ((x >= m_xMax - dx && x <= m_xMax + dx) || (x >= m_xMin - dx && x <= m_xMin + dx)) &&
                (point.x >= m_xMax || point.x <= m_xMin))
                out->push_back(&point);
        } else if (m_nYColumn == STAR_CHANGE_COLUMN && std::fabs(point.x - x) <= 2 * dx) {
            // A star cut at the limit is drawn on the edge, away from its own y. One with a change
            // of 20 stands at 11.1 when the axis ends there, so a cursor on that edge has to match
            // it by the edge and not by its value.
            if (std::fabs(y - m_yMax) <= 2 * dy && point.y >= m_yMax)
                out->push_back(&point);
            else if (std::fabs(y - m_yMin) <= dy && point.y <= m_yMin)
                out->push_back(&point);
        }
        if (point.x < x - 2 * dx)
            continue;
        // Relies on the ascending x order: all later stars lie further right. In an unsorted list
        // this would end the search too early.
        if (point.x > x + 2 * dx)
            break;
        if (std::fabs(point.x - x) < dx && std::fabs(point.y - y) < dy)
            out->push_back(&point);
    }
    return static_cast<int>(out->size());
}

int CDrawTStarField::NearestPointAt(POINT pt) const
{
    RECT plot{};
    if (m_pEngine)
        m_pEngine->GetPlotRect(&plot);
    if (!m_pPoints || !PtInRect(&plot, pt))
        return -1;
    const ValuePoint v = PixelToValue(pt);
    std::vector<const StarPoint*> near;
    // No star in reach gives -1, and near.front() below needs at least one entry.
    if (FindPointsNear(&near, v.x, v.y) == 0)
        return -1;
    // Nearest in value units; the first of equal ones.
    const StarPoint* best = near.front();
    double bestDistance = std::hypot(best->y - v.y, best->x - v.x);
    for (const StarPoint* p : near) {
        const double d = std::hypot(p->y - v.y, p->x - v.x);
        if (d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    // The pointers in near point into the vector's own contiguous storage, so the subtraction
    // gives the star's index there.
    return static_cast<int>(best - m_pPoints->data());
}

BOOL CDrawTStarField::GetStarTip(ChartTipText* tip, POINT pt) const
{
    if (!tip)
        return FALSE;
    // Emptied before the checks below, so that no earlier tip survives. A point outside the plot
    // still returns TRUE, with both strings empty; FALSE means only a null tip.
    tip->title.Empty();
    tip->text.Empty();
    const ValuePoint v = PixelToValue(pt);
    const int d = m_nPriceDecimals;
    RECT plot{};
    if (m_pEngine)
        m_pEngine->GetPlotRect(&plot);
    if (!PtInRect(&plot, pt))
        return TRUE;
    std::vector<const StarPoint*> near;
    FindPointsNear(&near, v.x, v.y);
    for (const StarPoint* p : near) {
        if (p->code.IsEmpty())
            continue;
        CString line;
        // Each %.*f takes its precision from an int argument before the value, which is why d is
        // passed twice.
        line.Format("代码:%s\r\n名称:%s\r\n X    :%.*f\r\n Y    :%.*f\r\n", p->code.GetString(), p->name.GetString(), d,
                    p->x, d, p->y);
        tip->text += line;
    }
    return TRUE;
}

void CDrawTStarField::RecalAxisScalePos()
{
    if (!m_pEngine)
        return;
    CalcRanges(-1, -1);
    m_pEngine->RemoveStyle(0x40040);
    m_pEngine->AddStyle(0xB0190);
    const AxisSide& left = m_pEngine->GetSideRecord(0);
    m_pEngine->SetAxisStrips(left.size, 20, 0, 23);
    m_pEngine->SetRect(&m_drawRect);
    // The data range is the plot's size in pixels, one unit a pixel.
    m_pEngine->SetDataRange(0, 0, m_pEngine->PlotWidth(), m_pEngine->PlotHeight());
    // One slot per distinct x.
    int slots = 0;
    // Counts each x that differs from the one before, which equals the distinct ones only because
    // the list is sorted: 1, 1, 2, 5, 5 gives 3.
    if (m_pPoints)
        for (size_t i = 0; i < m_pPoints->size(); ++i)
            slots += i == 0 || (*m_pPoints)[i].x != (*m_pPoints)[i - 1].x;
    m_nBarSlots = slots;
    if (m_nRowCount > 0)
        m_nRowHeight = m_pEngine->PlotHeight() / m_nRowCount;
    m_pEngine->SetGridColumns(std::max(m_nVisibleBars, 1));
    m_pEngine->SetGridRows(std::max(m_nRowCount, 1));
    m_pEngine->m_colorIds[1] = 88;
    m_pEngine->m_colorIds[2] = 87;
}

void CDrawTStarField::Draw(CDC* dc, const RECT*)
{
    if (!m_pEngine || !dc || !m_pEngine->BeginDraw(dc))
        return;
    // These four columns are labelled without decimals, the others with the figure's own number of
    // them.
    auto decimalsOf = [this](int column) {
        return column == 10051 || column == 10052 || column == 10072 || column == 11151 ? 0 : m_nPriceDecimals;
    };
    m_pEngine->SetTimeScale(m_xMin, m_xMax, 0, 0, 1, decimalsOf(m_nXColumn), 1);
    m_pEngine->SetValueScale(m_yMin, m_yMax, 0, 0, 1, decimalsOf(m_nYColumn), 1);
    m_pEngine->DrawFrame();
    m_pEngine->DrawGrid();
    m_pEngine->DrawLeftValueAxis();
    m_pEngine->DrawTimeAxis();
    CPublicData* data = GetPublicData();
    const COLORREF star = data->ColorOf(32);
    CPen pen(PS_SOLID, 1, star);
    CBrush brush(star);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    const size_t count = m_pPoints ? m_pPoints->size() : 0;
    for (size_t i = 0; i < count; ++i) {
        const StarPoint& p = (*m_pPoints)[i];
        // The clamp sets stars beyond a cut range on its edge and keeps each value at or above the
        // minimum, below which ValueToPixel would leave the coordinate at 0.
        const POINT at = ValueToPixel(std::clamp(p.x, m_xMin, m_xMax), std::clamp(p.y, m_yMin, m_yMax));
        const int r = (p.flags & 0x100) ? 4 : 2;
        // Ellipse leaves out its right and bottom edges, so the extra 1 centres the disc: a radius
        // of 2 covers 5 pixels.
        dc->Ellipse(at.x - r, at.y - r, at.x + r + 1, at.y + r + 1);
    }
    // The old objects go back before the local pen and brush are destroyed, as GDI must not delete
    // an object still selected.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    // Axis captions: x at the right of the bottom strip, y atop the left one.
    const COLORREF oldColor = dc->SetTextColor(data->ColorOf(m_pEngine->m_colorIds[5]));
    // For these two columns a fixed caption replaces the one given to SetPoints.
    const bool capital = m_nXColumn == 11157 || m_nXColumn == 11155;
    m_pEngine->DrawBottomCaption(capital ? "流通盘(万股)" : m_strXCaption.GetString(), 2);
    RECT strip{};
    m_pEngine->GetAxisRect(&strip, CHART_LEFT_STRIP);
    dc->TextOut(strip.left + 2, strip.top + 2, m_strYCaption);
    dc->SetTextColor(oldColor);
    CString name = m_strIndicatorNames;
    name.TrimRight();
    CString stars;
    stars.Format("星星数： %d 个", static_cast<int>(count));
    // Named strings, because the title items hold bare pointers from c_str() that must stay valid
    // through DrawTitleItems.
    const std::string nameText(name.GetString());
    const std::string starsText(stars.GetString());
    m_pEngine->DrawTitleItems({TitleItem{"星空图", 0.0, data->ColorOf(8), 0, 0},
                               TitleItem{nameText.c_str(), 0.0, data->ColorOf(6), 0, 0},
                               TitleItem{starsText.c_str(), 0.0, data->ColorOf(5), 0, 0}});
    m_pEngine->EndDraw();
}
