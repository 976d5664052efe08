// Level line studies and the rectangle.
#include "draw/figures/LevelLineTools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "draw/base/PublicData.h"

#include "draw/figures/MinuteFigure.h"
#include "platform/base/Archive.h"
#include "platform/base/Geometry.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

// Masks the two open bits out of m_dwStyle, so the segment getters hand MakeSegment those bits and
// no other style bit.
constexpr UINT kOpen = STUDY_LEFT_OPEN | STUDY_RIGHT_OPEN;

// Draws whatever coordinates it gets, so callers test IsEmpty first.
void DrawSegment(CDC* dc, const LineSegment& s)
{
    dc->MoveTo(s.x1, s.y1);
    dc->LineTo(s.x2, s.y2);
}

// A label in the pen colour in the 60 x 20 box whose bottom-left is (x, y).
void DrawLabel(CDC* dc, COLORREF colour, int x, int y, const CString& text)
{
    // The old text colour goes back at the end, so later text on the same DC is not drawn in the
    // pen colour.
    const COLORREF old = dc->SetTextColor(colour);
    RECT box{x, y - 20, x + 60, y};
    dc->DrawText(text, &box, 0);
    dc->SetTextColor(old);
}

}  // namespace

CLevelLineTool::CLevelLineTool(const RECT* rect, CQKMinuteFigure* figure, std::initializer_list<double> levels)
    : CLineToolBase(rect, figure)
{
    // Subclasses that pass an empty list start with twelve zeros and fill in their levels in their
    // own constructor.
    SetLevels(levels);
}

void CLevelLineTool::SetLevels(std::initializer_list<double> levels)
{
    // Clearing first matters for lists shorter than twelve: the slots left over stay 0, which
    // marks them as unused. Values past the twelfth are dropped.
    m_levels.fill(0.0);
    std::copy_n(levels.begin(), std::min<size_t>(levels.size(), STUDY_LEVELS), m_levels.begin());
}

void CLevelLineTool::LoadLevels(const char* section, const char* file)
{
    CString text;
    // Without a stored setting the present levels stay, which is why the constructors set their
    // defaults before they call LoadLevels.
    if (!CPublicData::ReadSetting(section, "Percent", &text, file))
        return;
    // A stored setting replaces the whole set and is not merged with the defaults: "0.25;0.5;"
    // leaves two levels and ten zeros, however many defaults there were.
    m_levels.fill(0.0);
    CStringArray tokens;
    CPublicData::SplitTokens(text, ";", tokens);
    // atof gives 0 for text that is not a number, so such a token becomes an unused slot.
    for (int k = 0; k < tokens.GetSize() && k < STUDY_LEVELS; ++k)
        m_levels[static_cast<size_t>(k)] = std::atof(tokens[k].GetString());
}

void CLevelLineTool::SaveLevels(const char* section, const char* file) const
{
    CString text;
    // Slots at or below 0 are left out, so levels behind a gap move forward when read back: 0.25,
    // 0, 0.5 is written as "0.250000;0.500000;". The format keeps six decimals, so finer digits
    // are lost.
    for (double level : m_levels) {
        if (level <= 0)
            continue;
        CString one;
        one.Format("%lf;", level);
        text += one;
    }
    CPublicData::WriteSetting(section, "Percent", text, file);
}

int CLevelLineTool::LevelCount() const
{
    // Counts the positive slots wherever they stand. Other methods use the result as the end of an
    // index range, so the levels in use have to sit together at the front of the array.
    return static_cast<int>(std::count_if(m_levels.begin(), m_levels.end(), [](double v) { return v > 0; }));
}

void CLevelLineTool::SerializeOwn(CArchive& ar)
{
    // All twelve slots are stored, zeros included, so the record has a fixed size and needs no
    // count. A change to STUDY_LEVELS would change the stored layout.
    for (double& level : m_levels) {
        if (ar.IsStoring())
            ar << level;
        else
            ar >> level;
    }
}

// The base gets no levels because the default set depends on the command. Commands other than
// 30297 and 30298 get the percentage set.
CGoldenLineTool::CGoldenLineTool(UINT command, const RECT* rect, CQKMinuteFigure* figure)
    : CLevelLineTool(rect, figure, {})
{
    m_nCommand = command;
    m_dwStyle |= kOpen;
    switch (command) {
    case 30297: SetLevels({0.236, 0.382, 0.5, 0.618, 1.618, 2.618}); break;
    case 30298: SetLevels({0.25, 0.33, 0.5}); break;
    default: SetLevels({0.125, 0.25, 0.33, 0.375, 0.5, 0.625, 0.667, 0.75, 0.875}); break;
    }
    // The section has to be picked by the same command as the defaults above, or one kind of line
    // would load the levels saved for another.
    const char* section = command == 30297 ? "GoldenLine" : command == 30298 ? "bdline" : "PercentLine";
    LoadStyle(section);
    LoadLevels(section);
}

// Level handles start at 3 for the golden section and at 4 for the others, hence the different
// base. Six golden levels give 8 handles, three band levels give 6.
int CGoldenLineTool::GetHandleCount() const { return (IsGolden() ? 2 : 3) + LevelCount(); }

LineSegment CGoldenLineTool::GetSegment(int k) const
{
    // The copy and the member are widened together, so the change stays in the tool after this
    // const call: two anchors on bar 40 become bars 40 and 41.
    StudyAnchors a = m_anchors;
    // Lines need some width to be drawn across.
    if (a.bar1 == a.bar2)
        const_cast<CGoldenLineTool*>(this)->m_anchors.bar2 = a.bar2 = a.bar1 + 1.0;
    const UINT open = m_dwStyle & kOpen;
    if (k == 1)
        return MakeSegment(a.bar1, a.value1, a.bar2, a.value1, open);
    if (k == 2)
        return MakeSegment(a.bar1, a.value2, a.bar2, a.value2, open);
    // Indices 3 to 14 map to level slots 0 to 11. With values 10 and 20, level 0.382 lies at
    // 13.82, and level 1.618 at 26.18, beyond anchor 2.
    if (k >= 3 && k <= 14) {
        const double level = m_levels[static_cast<size_t>(k - 3)];
        if (level > 0) {
            const double v = a.value1 + (a.value2 - a.value1) * level;
            return MakeSegment(a.bar1, v, a.bar2, v, open);
        }
    }
    // An unused slot or an index out of range gives an empty segment, which DrawShape skips.
    return LineSegment{};
}

CString CGoldenLineTool::LevelLabel(int level) const
{
    CString text;
    // Golden levels are shown as ratios and the others as percentages: 0.382 gives "0.382", 0.33
    // gives "33.00%".
    if (IsGolden())
        text.Format("%.3f", m_levels[static_cast<size_t>(level)]);
    else
        text.Format("%.2f%%", m_levels[static_cast<size_t>(level)] * 100);
    return text;
}

void CGoldenLineTool::DrawShape(CDC* dc)
{
    // Segments number the levels from 3 for each command, while the handles of band and percentage
    // lines start at 4. For those the last index therefore yields an empty segment.
    for (int k = 1; k <= GetHandleCount(); ++k) {
        const LineSegment s = GetSegment(k);
        if (s.IsEmpty())
            continue;
        DrawSegment(dc, s);
        if (k >= 3 && k - 3 < STUDY_LEVELS)
            DrawLabel(dc, m_penColor, std::min(s.x1, s.x2), s.y1, LevelLabel(k - 3));
    }
}

// The handle of a level sits where its horizontal line crosses the diagonal between the anchors. A
// level whose line does not meet that stretch, such as 1.618, gets the "no handle" point (-1, -1).
POINT CGoldenLineTool::LevelHandle(double level) const
{
    if (level <= 0)
        return POINT{-1, -1};
    // Both helper segments are built without open bits, so the crossing is looked for between the
    // anchors and not on their extensions.
    const LineSegment diagonal = MakeSegment(m_anchors.bar1, m_anchors.value1, m_anchors.bar2, m_anchors.value2, 0);
    const double v = m_anchors.value1 + (m_anchors.value2 - m_anchors.value1) * level;
    const LineSegment across = MakeSegment(m_anchors.bar1, v, m_anchors.bar2, v, 0);
    POINT cross{};
    if (diagonal.IsEmpty() || across.IsEmpty() || !diagonal.line.Intersect(across.line, &cross) ||
        !diagonal.Contains(cross))
        return POINT{-1, -1};
    return cross;
}

POINT CGoldenLineTool::GetHandle(int h) const
{
    if (h == 1)
        return POINT{m_rect.left, m_rect.top};
    if (h == 2)
        return POINT{m_rect.right, m_rect.bottom};
    // Turns the handle number into a level slot: handle 3 is slot 0 for the golden section, handle
    // 4 is slot 0 otherwise. Handle 3 of band and percentage lines gives -1 and so has no
    // position.
    const int level = h - FirstLevelHandle();
    if (level >= 0 && level < STUDY_LEVELS)
        return LevelHandle(m_levels[static_cast<size_t>(level)]);
    return POINT{-1, -1};
}

BOOL CGoldenLineTool::MoveHandleTo(int h, int x, int y, CQKView* view)
{
    // Golden levels cannot be dragged, so the base class handles every golden move, as it does the
    // anchors and whole-figure moves of the other two kinds.
    if (IsGolden() || h <= 3)
        return CLevelLineTool::MoveHandleTo(h, x, y, view);
    // Not negative here, because handles up to 3 have already been passed on. An unused slot is
    // refused, so a drag cannot create a level.
    const int level = h - 4;
    if (level >= STUDY_LEVELS || m_levels[static_cast<size_t>(level)] <= 0)
        return FALSE;
    const int y1 = m_rect.top, y2 = m_rect.bottom;
    // Only between the anchors does a level mean anything.
    if (y1 == y2 || y <= std::min(y1, y2) || y >= std::max(y1, y2))
        return FALSE;
    // The checks above keep the divisor from being 0 and the result strictly between 0 and 1, so a
    // drag cannot turn a level into an unused slot. With y1 = 300, y2 = 100 and y = 250 the level
    // becomes 50 / 200 = 0.25.
    m_levels[static_cast<size_t>(level)] = static_cast<double>(y1 - y) / (y1 - y2);
    return TRUE;
}

CSpeedLineTool::CSpeedLineTool(const RECT* rect, CQKMinuteFigure* figure) : CLevelLineTool(rect, figure, {0.5, 0.75})
{
    m_nCommand = 30292;
    m_dwStyle |= STUDY_RIGHT_OPEN;
    LoadStyle("KuvSpeedLine");
    LoadLevels("KuvSpeedLine");
}

POINT CSpeedLineTool::GetHandle(int h) const
{
    if (h == 1)
        return POINT{m_rect.left, m_rect.top};
    if (h == 2)
        return POINT{m_rect.right, m_rect.bottom};
    // Only the anchors have a position. The larger GetHandleCount serves DrawShape as the range of
    // segment indices.
    return POINT{-1, -1};
}

LineSegment CSpeedLineTool::GetSegment(int k) const
{
    const int n = LevelCount();
    const StudyAnchors& a = m_anchors;
    const UINT open = m_dwStyle & kOpen;
    // Uses the same index layout as CSplineTool::GetSegment, with the box, the divisions and the
    // second fan left empty. Two levels put the rays at 9 and 10 and the line through both anchors
    // at 13.
    if (k >= 2 * n + 5 && k <= 3 * n + 4) {
        // The ray passes anchor 2's bar at this value: between 10 and 20, level 0.75 gives 17.5.
        const double v = a.value1 + (a.value2 - a.value1) * m_levels[static_cast<size_t>(k - 2 * n - 5)];
        return MakeSegment(a.bar1, a.value1, a.bar2, v, open);
    }
    if (k == 4 * n + 5)
        return MakeSegment(a.bar1, a.value1, a.bar2, a.value2, open);
    return LineSegment{};
}

void CSpeedLineTool::DrawShape(CDC* dc)
{
    for (int k = 0; k <= GetHandleCount(); ++k) {
        const LineSegment s = GetSegment(k);
        if (!s.IsEmpty())
            DrawSegment(dc, s);
    }
}

CCycleLineTool::CCycleLineTool(UINT command, const RECT* rect, CQKMinuteFigure* figure)
    : CLevelLineTool(rect, figure, {})
{
    m_nCommand = command;
    m_dwStyle |= kOpen;
    // These levels are multiples of the distance between the anchors, not fractions of it.
    if (command == 30304)
        SetLevels({1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233});
    else
        SetLevels({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const char* section = command == 30304 ? "FeiBoNaQi" : "dengbi";
    LoadStyle(section);
    LoadLevels(section);
}

POINT CCycleLineTool::GetHandle(int h) const
{
    if (h == 1)
        return POINT{m_rect.left, m_rect.top};
    if (h == 2)
        return POINT{m_rect.right, m_rect.bottom};
    return POINT{-1, -1};
}

LineSegment CCycleLineTool::GetSegment(int k) const
{
    const StudyAnchors& a = m_anchors;
    const UINT open = m_dwStyle & kOpen;
    if (k == 1)
        return MakeSegment(a.bar1, a.value1, a.bar1, a.value2, open);
    if (k == 2)
        return MakeSegment(a.bar2, a.value1, a.bar2, a.value2, open);
    // Slot 0 is passed over because its default of 1 would repeat the line at anchor 2. Index 3
    // takes slot 1: with bars 100 and 105 and level 2, the line stands at bar 110.
    if (k >= 3 && k - 2 < STUDY_LEVELS) {
        const double b = a.bar1 + (a.bar2 - a.bar1) * m_levels[static_cast<size_t>(k - 2)];
        return MakeSegment(b, a.value1, b, a.value2, open);
    }
    return LineSegment{};
}

void CCycleLineTool::DrawShape(CDC* dc)
{
    for (int k = 1; k <= GetHandleCount(); ++k) {
        const LineSegment s = GetSegment(k);
        if (s.IsEmpty())
            continue;
        // The x of the first end is used for both ends, which keeps the line exactly vertical.
        dc->MoveTo(s.x1, s.y1);
        dc->LineTo(s.x1, s.y2);
        // The larger y is the lower end on the screen, so the label box rises from the foot of the
        // line.
        const int yMax = std::max(s.y1, s.y2);
        CString label;
        // Cycle lines show their period once, at anchor 2, as a count of bars without sign because
        // anchor 2 may lie to the left. Fibonacci lines show their own number, with the default
        // levels from 2 at index 3 to 89 at index 11.
        if (!IsFibonacci() && k == 2)
            label.Format("%i", std::abs(static_cast<int>(m_anchors.bar2 - m_anchors.bar1)));
        else if (IsFibonacci() && k >= 3 && k <= 11)
            label.Format("%i", static_cast<int>(m_levels[static_cast<size_t>(k - 2)]));
        if (!label.IsEmpty())
            DrawLabel(dc, m_penColor, s.x1, yMax, label);
    }
}

void CCycleLineTool::Draw(CDC* dc, const RECT* area)
{
    // Fibonacci lines count in single bars from anchor 1.
    if (IsFibonacci() && m_anchors.bar2 != m_anchors.bar1 + 1.0)
        m_anchors.bar2 = m_anchors.bar1 + 1.0;
    // With the anchors one bar apart, the position worked out in GetSegment comes down to bar1 +
    // level, so level 34 stands 34 bars after anchor 1.
    CLevelLineTool::Draw(dc, area);
}

// Handles run round the box from the corner at left and top: odd numbers are corners, even numbers
// the middles of the sides. Handle 1 is served by the default case, as is any number outside 2 to
// 8.
POINT CRectTool::GetHandle(int h) const
{
    const RECT& r = m_rect;
    const int cx = r.left + (r.right - r.left) / 2;
    const int cy = r.top + (r.bottom - r.top) / 2;
    switch (h) {
    case 2: return POINT{cx, r.top};
    case 3: return POINT{r.right, r.top};
    case 4: return POINT{r.right, cy};
    case 5: return POINT{r.right, r.bottom};
    case 6: return POINT{cx, r.bottom};
    case 7: return POINT{r.left, r.bottom};
    case 8: return POINT{r.left, cy};
    default: return POINT{r.left, r.top};
    }
}

LineSegment CRectTool::GetSegment(int k) const
{
    const StudyAnchors& a = m_anchors;
    const UINT open = m_dwStyle & kOpen;
    // The sides take the odd numbers and run in a closed path from anchor 1 back to it. Even
    // numbers belong to the middle handles and have no segment.
    switch (k) {
    case 1: return MakeSegment(a.bar1, a.value1, a.bar2, a.value1, open);
    case 3: return MakeSegment(a.bar2, a.value1, a.bar2, a.value2, open);
    case 5: return MakeSegment(a.bar2, a.value2, a.bar1, a.value2, open);
    case 7: return MakeSegment(a.bar1, a.value2, a.bar1, a.value1, open);
    default: return LineSegment{};
    }
}

void CRectTool::DrawShape(CDC* dc)
{
    for (int k : {1, 3, 5, 7}) {
        const LineSegment s = GetSegment(k);
        if (!s.IsEmpty())
            DrawSegment(dc, s);
    }
}

BOOL CRectTool::MoveHandleTo(int h, int x, int y, CQKView* view)
{
    // The move is worked out on a copy, and SetRect then applies it and decides the result. A
    // corner changes two edges, a middle handle only one.
    RECT r = m_rect;
    switch (h) {
    case 1: r.left = x; r.top = y; break;
    case 2: r.top = y; break;
    case 3: r.right = x; r.top = y; break;
    case 4: r.right = x; break;
    case 5: r.right = x; r.bottom = y; break;
    case 6: r.bottom = y; break;
    case 7: r.left = x; r.bottom = y; break;
    case 8: r.left = x; break;
    default:
        // Handle 0 and numbers above 8 are refused. A negative number moves the whole box.
        if (h >= 0)
            return FALSE;
        // The shift is measured from the last mouse position, so m_last has to follow each move or
        // earlier steps would be added again. From (50, 50) to (53, 48) the box goes 3 right and 2
        // up.
        OffsetRect(&r, x - m_last.x, y - m_last.y);
        m_last = POINT{x, y};
        break;
    }
    return SetRect(&r, view);
}

CSplineTool::CSplineTool(const RECT* rect, CQKMinuteFigure* figure) : CLevelLineTool(rect, figure, {})
{
    m_nCommand = 30293;
    m_dwStyle |= STUDY_RIGHT_OPEN;
    LoadStyle("spline");
    SetLevels({0.125, 0.25, 0.333, 0.5});
    LoadLevels("spline");
}

POINT CSplineTool::GetHandle(int h) const
{
    if (h == 1)
        return POINT{m_rect.left, m_rect.top};
    if (h == 2)
        return POINT{m_rect.right, m_rect.bottom};
    return POINT{-1, -1};
}

LineSegment CSplineTool::GetSegment(int k) const
{
    const StudyAnchors& a = m_anchors;
    const int n = LevelCount();
    const UINT open = m_dwStyle & kOpen;
    auto level = [this](int i) { return m_levels[static_cast<size_t>(i)]; };
    // Index layout for n levels: 4 box sides, n horizontal and n vertical divisions, n rays to
    // anchor 2's vertical, n rays to the horizontal at value2, then the diagonal. With n = 4 these
    // are 1-4, 5-8, 9-12, 13-16, 17-20 and 21. GetHandleCount has to match this total, since
    // DrawShape uses it as its limit.
    switch (k) {
    case 1: return MakeSegment(a.bar1, a.value1, a.bar2, a.value1, 0);
    case 2: return MakeSegment(a.bar2, a.value1, a.bar2, a.value2, 0);
    case 3: return MakeSegment(a.bar2, a.value2, a.bar1, a.value2, 0);
    case 4: return MakeSegment(a.bar1, a.value2, a.bar1, a.value1, 0);
    default: break;
    }
    if (k >= 5 && k <= n + 4) {
        const double v = a.value1 + (a.value2 - a.value1) * level(k - 5);
        return MakeSegment(a.bar1, v, a.bar2, v, 0);
    }
    if (k >= n + 5 && k <= 2 * n + 4) {
        const double b = a.bar1 + (a.bar2 - a.bar1) * level(k - n - 5);
        return MakeSegment(b, a.value1, b, a.value2, 0);
    }
    // Only the two groups of fan lines take the open bits; the box, its divisions and the diagonal
    // end at the anchors.
    if (k >= 2 * n + 5 && k <= 3 * n + 4)
        return MakeSegment(a.bar1, a.value1, a.bar2, a.value1 + (a.value2 - a.value1) * level(k - 2 * n - 5), open);
    // Here the level divides the bars and not the values: with bars 0 and 80, level 0.25 sends the
    // ray through bar 20 at value2.
    if (k >= 3 * n + 5 && k <= 4 * n + 4)
        return MakeSegment(a.bar1, a.value1, a.bar1 + (a.bar2 - a.bar1) * level(k - 3 * n - 5), a.value2, open);
    if (k == 4 * n + 5)
        return MakeSegment(a.bar1, a.value1, a.bar2, a.value2, 0);
    return LineSegment{};
}

void CSplineTool::DrawShape(CDC* dc)
{
    for (int k = 1; k <= GetHandleCount(); ++k) {
        const LineSegment s = GetSegment(k);
        if (!s.IsEmpty())
            DrawSegment(dc, s);
    }
}

BOOL CSplineTool::MoveHandleTo(int h, int x, int y, CQKView* view)
{
    // Handles dragged off the figure change nothing.
    if (!m_pOwner || !PtInRect(&m_pOwner->DrawingRect(), POINT{x, y}))
        return FALSE;
    return CLevelLineTool::MoveHandleTo(h, x, y, view);
}

// No default levels are set, so without a stored setting there are just the main line and the one
// parallel at m_nDistance.
CParallelLineTool::CParallelLineTool(const RECT* rect, CQKMinuteFigure* figure) : CLevelLineTool(rect, figure, {})
{
    m_nCommand = 30296;
    m_dwStyle |= kOpen;
    LoadStyle("prline");
    LoadLevels("prline");
}

LineEquation CParallelLineTool::MainLine() const
{
    // Built from m_rect and not from the anchors, so the distances measured from it are in pixels.
    return LineEquation(POINT{m_rect.left, m_rect.top}, POINT{m_rect.right, m_rect.bottom});
}

POINT CParallelLineTool::GetHandle(int h) const
{
    if (h == 1)
        return POINT{m_rect.left, m_rect.top};
    if (h == 2)
        return POINT{m_rect.right, m_rect.bottom};
    const POINT start{m_rect.left, m_rect.top};
    // The handles of all parallels lie on this perpendicular through anchor 1.
    const LineEquation across = MainLine().Perpendicular(&start);
    POINT p{-1, -1};
    if (h == 3)
        p = across.PointAtDistance(m_nDistance, &start);
    else if (h >= 4 && h <= 15 && m_levels[static_cast<size_t>(h - 4)] > 0)
        p = across.PointAtDistance(static_cast<int>(m_nDistance * m_levels[static_cast<size_t>(h - 4)]), &start);
    else
        return POINT{-1, -1};
    // GetSegment starts from this point, so a parallel whose handle falls outside the drawing
    // rectangle is not drawn either.
    if (!m_pOwner || !PtInRect(&m_pOwner->DrawingRect(), p))
        return POINT{-1, -1};
    return p;
}

LineSegment CParallelLineTool::GetSegment(int k) const
{
    // Both anchor indices give the main line, which keeps segment and handle numbers equal from 3
    // on.
    if (k == 1 || k == 2)
        return MakeSegment(m_anchors.bar1, m_anchors.value1, m_anchors.bar2, m_anchors.value2, m_dwStyle & kOpen);
    const POINT p = GetHandle(k);
    if ((p.x == -1 && p.y == -1) || !m_pOwner || !m_pOwner->GetEngine())
        return LineSegment{};
    RECT plot{};
    m_pOwner->GetEngine()->GetPlotRect(&plot);
    LineSegment s;
    // A parallel is the line through its handle with the slope of the main line. It is clipped to
    // the plot and so crosses all of it, whatever the open bits say. Fewer than two clip points
    // mean that no stretch lies inside.
    s.line = LineEquation(p, MainLine().slope);
    POINT a{}, b{};
    if (s.line.ClipToRect(plot, &a, &b) < 2)
        return LineSegment{};
    s.x1 = a.x;
    s.y1 = a.y;
    s.x2 = b.x;
    s.y2 = b.y;
    return s;
}

void CParallelLineTool::DrawShape(CDC* dc)
{
    for (int k = 1; k <= GetHandleCount(); ++k) {
        const LineSegment s = GetSegment(k);
        if (!s.IsEmpty())
            DrawSegment(dc, s);
    }
}

BOOL CParallelLineTool::MoveHandleTo(int h, int x, int y, CQKView* view)
{
    if (!m_pOwner || !PtInRect(&m_pOwner->DrawingRect(), POINT{x, y}))
        return FALSE;
    if (h == 1 || h == 2 || h < 0)
        return CLevelLineTool::MoveHandleTo(h, x, y, view);
    const int d = MainLine().SignedDistance(POINT{x, y});
    if (h == 3) {
        // The level parallels are multiples of this distance, so they all move along with it.
        m_nDistance = d;
        return TRUE;
    }
    // A distance of 0 is refused because it is the divisor. Dragging to 30 pixels with a distance
    // of 20 stores level 1.5.
    if (h >= 4 && h <= 15 && m_levels[static_cast<size_t>(h - 4)] > 0 && m_nDistance != 0) {
        m_levels[static_cast<size_t>(h - 4)] = static_cast<double>(d) / m_nDistance;
        return TRUE;
    }
    return FALSE;
}

void CParallelLineTool::SerializeOwn(CArchive& ar)
{
    // The levels come first and the distance after them; storing and loading have to keep the same
    // order.
    CLevelLineTool::SerializeOwn(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int>(m_nDistance);
    } else {
        int d = 0;
        ar >> d;
        m_nDistance = d;
    }
}

POINT CArcTool::GetHandle(int h) const
{
    if (h == 1)
        return POINT{m_rect.left, m_rect.top};
    if (h == 2)
        return POINT{m_rect.right, m_rect.bottom};
    return POINT{0, 0};
}

LineSegment CArcTool::GetSegment(int) const
{
    // The index is ignored. The chord between the anchors is not drawn; it only supplies the pixel
    // positions for drawing and hit testing.
    return MakeSegment(m_anchors.bar1, m_anchors.value1, m_anchors.bar2, m_anchors.value2, m_dwStyle & kOpen);
}

void CArcTool::DrawShape(CDC* dc)
{
    const LineSegment s = GetSegment(1);
    if (s.IsEmpty())
        return;
    const int xa = s.x1, ya = s.y1, xb = s.x2, yb = s.y2;
    const int dx = xb - xa, dy = yb - ya;
    // The ellipse is centred at anchor 2's x and anchor 1's y, so it passes through both anchors.
    // For (100, 200) and (150, 260) the box is 100, 140, 200, 260 and the centre (150, 200).
    const RECT box{xa, 2 * ya - yb, 2 * xb - xa, yb};
    // The ends of the half: anchor 1 and its mirror image across anchor 2's x. When dx is
    // negative, "left" lies on the right, which is why the cases below swap the two.
    const POINT left{xa, ya}, right{2 * xb - xa, ya};
    // The half through the second point, drawn counter-clockwise.
    if (dy >= 0) {
        if (dx > 0)
            dc->Arc(&box, left, right);
        else if (dx < 0)
            dc->Arc(&box, right, left);
        else {
            dc->Arc(&box, left, right);
            dc->Arc(&box, right, left);
        }
    } else {
        if (dx >= 0)
            dc->Arc(&box, right, left);
        else
            dc->Arc(&box, left, right);
    }
}

int CArcTool::HitTestHandle(int x, int y)
{
    for (int h = 1; h <= 2; ++h) {
        const POINT p = GetHandle(h);
        if (x >= p.x - 3 && x <= p.x + 3 && y >= p.y - 3 && y <= p.y + 3)
            return h;
    }
    m_last = POINT{x, y};
    const LineSegment s = GetSegment(1);
    if (s.IsEmpty())
        return 0;
    // The products hold four pixel lengths and need 64 bits: 1000 to the fourth power is already
    // far beyond 32.
    const int64_t dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const int64_t e = dy * dy * dx * dx;
    const int64_t px = x - s.x2, py = y - s.y1;
    // This is the ellipse equation with the divisions multiplied out; on the curve a equals e.
    // With dx = 100 and dy = 50, anchor 1 gives 10000 * 2500 = 25000000 on both sides. The
    // tolerance applies to this product, so in pixels it narrows as the arc grows.
    const int64_t a = px * px * dy * dy + py * py * dx * dx;
    return e - 10000000 < a && a < e + 10000000 ? -1 : 0;
}

CHalfArcTool::CHalfArcTool(const RECT* rect, CQKMinuteFigure* figure)
    : CLevelLineTool(rect, figure, {0.666666, 0.611111, 0.5, 0.388888, 0.333333})
{
    m_nCommand = 30307;
    LoadStyle("ArcLine2");
    LoadLevels("ArcLine2");
}

POINT CHalfArcTool::GetHandle(int h) const
{
    if (h == 1)
        return POINT{m_rect.left, m_rect.top};
    if (h == 2)
        return POINT{m_rect.right, m_rect.bottom};
    return POINT{-1, -1};
}

LineSegment CHalfArcTool::GetSegment(int k) const
{
    // Both indices give the line between the anchors; the half circles have no segments and are
    // drawn from the levels directly.
    if (k == 1 || k == 2)
        return MakeSegment(m_anchors.bar1, m_anchors.value1, m_anchors.bar2, m_anchors.value2, m_dwStyle & kOpen);
    return LineSegment{};
}

void CHalfArcTool::DrawShape(CDC* dc)
{
    const LineSegment s = GetSegment(1);
    if (s.IsEmpty())
        return;
    DrawSegment(dc, s);
    const int xa = s.x1, ya = s.y1, xb = s.x2, yb = s.y2;
    // Measured anew in pixels at each drawing, with the squares taken as double so they cannot
    // overflow an int. Anchors 300 across and 400 down give 500, and level 0.5 then a radius of
    // 250.
    const int length = static_cast<int>(std::sqrt(static_cast<double>(xa - xb) * (xa - xb) + static_cast<double>(yb - ya) * (yb - ya)));
    for (double level : m_levels) {
        if (level <= 0)
            continue;
        const int r = static_cast<int>(length * level);
        // The square box centres the circle on anchor 1. The arc runs counter-clockwise, so
        // starting at the right end gives the upper half and starting at the left end the lower
        // one.
        const RECT box{xa - r, ya - r, xa + r, ya + r};
        // On anchor 2's side: the upper half when it is above anchor 1.
        if (yb < ya)
            dc->Arc(&box, POINT{xa + r, ya}, POINT{xa - r, ya});
        else
            dc->Arc(&box, POINT{xa - r, ya}, POINT{xa + r, ya});
    }
}

int CHalfArcTool::HitTestHandle(int x, int y)
{
    for (int h = 1; h <= 2; ++h) {
        const POINT p = GetHandle(h);
        if (x >= p.x - 3 && x <= p.x + 3 && y >= p.y - 3 && y <= p.y + 3)
            return h;
    }
    // Remembered before the line and the arcs are tested: a result of -1 means the whole figure,
    // and MoveHandleTo measures that move from this point.
    m_last = POINT{x, y};
    const LineSegment s = GetSegment(1);
    if (s.IsEmpty())
        return 0;
    if (s.Contains(POINT{x, y}))
        return -1;
    const double g = static_cast<double>(s.x2 - s.x1) * (s.x2 - s.x1) + static_cast<double>(s.y2 - s.y1) * (s.y2 - s.y1);
    // The squared distance from anchor 1, not a handle number as in the loop above. Comparing
    // squares avoids a root for each level.
    const double h = static_cast<double>(x - s.x1) * (x - s.x1) + static_cast<double>(y - s.y1) * (y - s.y1);
    for (int k = 0; k < 5; ++k) {
        const double level = m_levels[static_cast<size_t>(k)];
        // With an anchor distance of 500, g is 250000 and level 0.5 has a squared radius of 62500,
        // so h has to lie between 62300 and 62700.
        if (std::fabs(h - g * level * level) < 200)
            return -1;
    }
    return 0;
}

BOOL CHalfArcTool::MoveHandleTo(int h, int x, int y, CQKView* view)
{
    // Accepts the two anchors and, as a negative number, the whole figure.
    if (h != 1 && h != 2 && h >= 0)
        return FALSE;
    RECT r = m_rect;
    if (h == 1) {
        r.left = x;
        r.top = y;
    } else if (h == 2) {
        r.right = x;
        r.bottom = y;
    } else {
        OffsetRect(&r, x - m_last.x, y - m_last.y);
        m_last = POINT{x, y};
    }
    // Kept for SerializeOwn; DrawShape and HitTestHandle work out the length for themselves.
    m_dLength = std::sqrt(static_cast<double>(r.left - r.right) * (r.left - r.right) +
                          static_cast<double>(r.top - r.bottom) * (r.top - r.bottom));
    return SetRect(&r, view);
}

void CHalfArcTool::SerializeOwn(CArchive& ar)
{
    // The length follows the levels in the archive, and loading has to read them in that same
    // order.
    CLevelLineTool::SerializeOwn(ar);
    if (ar.IsStoring())
        ar << m_dLength;
    else
        ar >> m_dLength;
}
