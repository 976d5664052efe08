#pragma once
// Line studies fitted by least squares to the closes between their anchors:
// the regression line (30300), the band through the largest distances of
// the highs above and the lows below it (30301) and the channel, the band
// with its outer lines open to the right (30302).

#include "draw/figures/LineToolBase.h"

class CRegressionLineTool : public CLineToolBase {
public:
    CRegressionLineTool(const RECT* rect, CQKMinuteFigure* figure);

    int GetHandleCount() const override { return 2; }
    POINT GetHandle(int handle) const override;
    LineSegment GetSegment(int index) const override;
    void DrawShape(CDC* dc) override;
    // Moves an anchor (or the body) and fits the line again.
    BOOL MoveHandleTo(int handle, int x, int y, CQKView* view) override;
    void SerializeOwn(CArchive& ar) override;
    // Fits the closes of the bars between the anchors; nothing without bars.
    virtual void Recalculate();

    const StudyAnchors& Regression() const { return m_line; }

protected:
    // The fit over the anchors' bars: value at the first bar and slope per
    // bar, and the first and last bar; false when nothing can be fitted.
    bool Fit(double* a, double* b, int* first, int* last);

    StudyAnchors m_line;
};

class CRegressionBandTool : public CRegressionLineTool {
public:
    CRegressionBandTool(const RECT* rect, CQKMinuteFigure* figure);

    LineSegment GetSegment(int index) const override;
    void DrawShape(CDC* dc) override;
    void SerializeOwn(CArchive& ar) override;
    void Recalculate() override;

    double DistanceAbove() const { return m_above; }
    double DistanceBelow() const { return m_below; }
    const StudyAnchors& Upper() const { return m_upper; }
    const StudyAnchors& Lower() const { return m_lower; }

protected:
    // The channel's outer lines are open; the band's closed.
    virtual UINT OuterFlags() const { return 0; }

    double m_above = 0.0;
    double m_below = 0.0;
    StudyAnchors m_upper;
    StudyAnchors m_lower;
};

class CRegressionChannelTool : public CRegressionBandTool {
public:
    CRegressionChannelTool(const RECT* rect, CQKMinuteFigure* figure);

protected:
    UINT OuterFlags() const override { return m_dwStyle & (STUDY_LEFT_OPEN | STUDY_RIGHT_OPEN); }
};
