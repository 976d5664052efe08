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

constexpr UINT kOpen = STUDY_LEFT_OPEN | STUDY_RIGHT_OPEN;

void DrawSegment(CDC* dc, const LineSegment& s)
{
    dc->MoveTo(s.x1, s.y1);
    dc->LineTo(s.x2, s.y2);
}

// A label in the pen colour in the 60 x 20 box whose bottom-left is (x, y).
void DrawLabel(CDC* dc, COLORREF colour, int x, int y, const CString& text)
{
    const COLORREF old = dc->SetTextColor(colour);
    RECT box{x, y - 20, x + 60, y};
    dc->DrawText(text, &box, 0);
    dc->SetTextColor(old);
}

}  // namespace

CLevelLineTool::CLevelLineTool(const RECT* rect, CQKMinuteFigure* figure, std::initializer_list<double> levels)
    : CLineToolBase(rect, figure)
{
    SetLevels(levels);
}

void CLevelLineTool::SetLevels(std::initializer_list<double> levels)
{
    m_levels.fill(0.0);
    std::copy_n(levels.begin(), std::min<size_t>(levels.size(), STUDY_LEVELS), m_levels.begin());
}

void CLevelLineTool::LoadLevels(const char* section, const char* file)
{
    CString text;
    if (!CPublicData::ReadSetting(section, "Percent", &text, file))
        return;
    m_levels.fill(0.0);
    CStringArray tokens;
    CPublicData::SplitTokens(text, ";", tokens);
    for (int k = 0; k < tokens.GetSize() && k < STUDY_LEVELS; ++k)
        m_levels[static_cast<size_t>(k)] = std::atof(tokens[k].GetString());
}

void CLevelLineTool::SaveLevels(const char* section, const char* file) const
{
    CString text;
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
    return static_cast<int>(std::count_if(m_levels.begin(), m_levels.end(), [](double v) { return v > 0; }));
}

void CLevelLineTool::SerializeOwn(CArchive& ar)
{
    for (double& level : m_levels) {
        if (ar.IsStoring())
            ar << level;
        else
            ar >> level;
    }
}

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
    const char* section = command == 30297 ? "GoldenLine" : command == 30298 ? "bdline" : "PercentLine";
    LoadStyle(section);
    LoadLevels(section);
}

int CGoldenLineTool::GetHandleCount() const { return (IsGolden() ? 2 : 3) + LevelCount(); }

LineSegment CGoldenLineTool::GetSegment(int k) const
{
    StudyAnchors a = m_anchors;
    // Lines need some width to be drawn across.
    if (a.bar1 == a.bar2)
        const_cast<CGoldenLineTool*>(this)->m_anchors.bar2 = a.bar2 = a.bar1 + 1.0;
    const UINT open = m_dwStyle & kOpen;
    if (k == 1)
        return MakeSegment(a.bar1, a.value1, a.bar2, a.value1, open);
    if (k == 2)
        return MakeSegment(a.bar1, a.value2, a.bar2, a.value2, open);
    if (k >= 3 && k <= 14) {
        const double level = m_levels[static_cast<size_t>(k - 3)];
        if (level > 0) {
            const double v = a.value1 + (a.value2 - a.value1) * level;
            return MakeSegment(a.bar1, v, a.bar2, v, open);
        }
    }
    return LineSegment{};
}

CString CGoldenLineTool::LevelLabel(int level) const
{
    CString text;
    if (IsGolden())
        text.Format("%.3f", m_levels[static_cast<size_t>(level)]);
    else
        text.Format("%.2f%%", m_levels[static_cast<size_t>(level)] * 100);
    return text;
}

void CGoldenLineTool::DrawShape(CDC* dc)
{
    for (int k = 1; k <= GetHandleCount(); ++k) {
        const LineSegment s = GetSegment(k);
        if (s.IsEmpty())
            continue;
        DrawSegment(dc, s);
        if (k >= 3 && k - 3 < STUDY_LEVELS)
            DrawLabel(dc, m_penColor, std::min(s.x1, s.x2), s.y1, LevelLabel(k - 3));
    }
}

POINT CGoldenLineTool::LevelHandle(double level) const
{
    if (level <= 0)
        return POINT{-1, -1};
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
    const int level = h - FirstLevelHandle();
    if (level >= 0 && level < STUDY_LEVELS)
        return LevelHandle(m_levels[static_cast<size_t>(level)]);
    return POINT{-1, -1};
}

BOOL CGoldenLineTool::MoveHandleTo(int h, int x, int y, CQKView* view)
{
    if (IsGolden() || h <= 3)
        return CLevelLineTool::MoveHandleTo(h, x, y, view);
    const int level = h - 4;
    if (level >= STUDY_LEVELS || m_levels[static_cast<size_t>(level)] <= 0)
        return FALSE;
    const int y1 = m_rect.top, y2 = m_rect.bottom;
    // Only between the anchors does a level mean anything.
    if (y1 == y2 || y <= std::min(y1, y2) || y >= std::max(y1, y2))
        return FALSE;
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
    return POINT{-1, -1};
}

LineSegment CSpeedLineTool::GetSegment(int k) const
{
    const int n = LevelCount();
    const StudyAnchors& a = m_anchors;
    const UINT open = m_dwStyle & kOpen;
    if (k >= 2 * n + 5 && k <= 3 * n + 4) {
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
        dc->MoveTo(s.x1, s.y1);
        dc->LineTo(s.x1, s.y2);
        const int yMax = std::max(s.y1, s.y2);
        CString label;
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
    CLevelLineTool::Draw(dc, area);
}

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
        if (h >= 0)
            return FALSE;
        OffsetRect(&r, x - m_last.x, y - m_last.y);
        m_last = POINT{x, y};
        break;
    }
    return SetRect(&r, view);
}
