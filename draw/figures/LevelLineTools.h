#pragma once
// Line studies with levels between their anchors: golden section (30297),
// band lines (30298), percentage lines (30299), speed lines (30292), cycle
// lines (30303) and Fibonacci lines (30304); and the rectangle (30305).

#include <array>

#include "draw/figures/LineToolBase.h"

constexpr int STUDY_LEVELS = 12;

class CLevelLineTool : public CLineToolBase {
public:
    CLevelLineTool(const RECT* rect, CQKMinuteFigure* figure, std::initializer_list<double> levels);
    void SerializeOwn(CArchive& ar) override;
    // The levels above 0, counted from the front.
    int LevelCount() const;
    const std::array<double, STUDY_LEVELS>& Levels() const { return m_levels; }
    void SetLevels(std::initializer_list<double> levels);
    void AssignLevels(const std::array<double, STUDY_LEVELS>& levels) { m_levels = levels; }
    // "Percent": the levels as "v;v;..." ("%lf;" for each level above 0).
    void LoadLevels(const char* section, const char* file = nullptr);
    void SaveLevels(const char* section, const char* file = nullptr) const;

protected:
    std::array<double, STUDY_LEVELS> m_levels{};
};

// Horizontal lines at both anchors' values and at each level between them:
// golden section labels "%.3f", band and percentage lines "%.2f%%".
class CGoldenLineTool : public CLevelLineTool {
public:
    CGoldenLineTool(UINT command, const RECT* rect, CQKMinuteFigure* figure);
    int GetHandleCount() const override;
    POINT GetHandle(int handle) const override;
    LineSegment GetSegment(int index) const override;
    void DrawShape(CDC* dc) override;
    // Band and percentage lines: a level handle dragged between the anchors
    // sets its level.
    BOOL MoveHandleTo(int handle, int x, int y, CQKView* view) override;
    CString LevelLabel(int level) const;

private:
    bool IsGolden() const { return m_nCommand == 30297; }
    int FirstLevelHandle() const { return IsGolden() ? 3 : 4; }
    POINT LevelHandle(double level) const;
};

// Rays from anchor 1 through anchor 2 and through each level of the height
// on anchor 2's vertical.
class CSpeedLineTool : public CLevelLineTool {
public:
    CSpeedLineTool(const RECT* rect, CQKMinuteFigure* figure);
    int GetHandleCount() const override { return 4 * LevelCount() + 5; }
    POINT GetHandle(int handle) const override;
    LineSegment GetSegment(int index) const override;
    void DrawShape(CDC* dc) override;
};

// Vertical lines at anchor 1, anchor 2 and the multiples of their distance
// (cycle lines) or at the Fibonacci numbers of bars after anchor 1.
class CCycleLineTool : public CLevelLineTool {
public:
    CCycleLineTool(UINT command, const RECT* rect, CQKMinuteFigure* figure);
    int GetHandleCount() const override { return LevelCount(); }
    POINT GetHandle(int handle) const override;
    LineSegment GetSegment(int index) const override;
    void DrawShape(CDC* dc) override;
    void Draw(CDC* dc, const RECT* area) override;

private:
    bool IsFibonacci() const { return m_nCommand == 30304; }
};

class CRectTool : public CLineToolBase {
public:
    CRectTool(const RECT* rect, CQKMinuteFigure* figure) : CLineToolBase(rect, figure) { LoadStyle("dwrect"); }
    int GetHandleCount() const override { return 8; }
    POINT GetHandle(int handle) const override;
    LineSegment GetSegment(int index) const override;
    void DrawShape(CDC* dc) override;
    BOOL MoveHandleTo(int handle, int x, int y, CQKView* view) override;
};

// The Gann box (30293): the box of the anchors with its divisions at the
// levels, fan lines from anchor 1 and the diagonal.
class CSplineTool : public CLevelLineTool {
public:
    CSplineTool(const RECT* rect, CQKMinuteFigure* figure);
    int GetHandleCount() const override { return 4 * LevelCount() + 5; }
    POINT GetHandle(int handle) const override;
    LineSegment GetSegment(int index) const override;
    void DrawShape(CDC* dc) override;
    BOOL MoveHandleTo(int handle, int x, int y, CQKView* view) override;
};

// Parallel lines (30296): the main line through the anchors and parallels
// at a distance (and its levels) along the perpendicular through anchor 1.
class CParallelLineTool : public CLevelLineTool {
public:
    CParallelLineTool(const RECT* rect, CQKMinuteFigure* figure);
    int GetHandleCount() const override { return 3 + LevelCount(); }
    POINT GetHandle(int handle) const override;
    LineSegment GetSegment(int index) const override;
    void DrawShape(CDC* dc) override;
    BOOL MoveHandleTo(int handle, int x, int y, CQKView* view) override;
    void SerializeOwn(CArchive& ar) override;
    int Distance() const { return m_nDistance; }

private:
    LineEquation MainLine() const;
    int m_nDistance = 20;
};

// The arc (30306): half an ellipse from anchor 1 with its apex at anchor 2.
class CArcTool : public CLineToolBase {
public:
    CArcTool(const RECT* rect, CQKMinuteFigure* figure) : CLineToolBase(rect, figure) { LoadStyle("ArcLine1"); }
    int GetHandleCount() const override { return 2; }
    POINT GetHandle(int handle) const override;
    LineSegment GetSegment(int index) const override;
    void DrawShape(CDC* dc) override;
    // Near the curve, not on the chord.
    int HitTestHandle(int x, int y) override;
};

// The half arc (30307): half circles around anchor 1 at the ratios of the
// distance to anchor 2, on anchor 2's side.
class CHalfArcTool : public CLevelLineTool {
public:
    CHalfArcTool(const RECT* rect, CQKMinuteFigure* figure);
    int GetHandleCount() const override { return 3 + LevelCount(); }
    POINT GetHandle(int handle) const override;
    LineSegment GetSegment(int index) const override;
    void DrawShape(CDC* dc) override;
    int HitTestHandle(int x, int y) override;
    BOOL MoveHandleTo(int handle, int x, int y, CQKView* view) override;
    void SerializeOwn(CArchive& ar) override;

private:
    double m_dLength = 1.0;
};
