#pragma once
// The star-field figure: every stock of the pane's list as a star placed by
// two quote or finance columns, the ranges of both axes, a tip with the
// stocks under the cursor and the nearest star on a double click.

#include <vector>

#include "draw/figures/TechKLine.h"

// One star; the pane keeps them in ascending x order.
struct StarPoint {
    double x = 0.0;
    double y = 0.0;
    uint16_t flags = 0;  // 0x100 the selected star
    CString code;
    CString name;
};

struct ValuePoint {
    double x = 0.0;
    double y = 0.0;
};

// The change column, cut at +/-11.1 on its axis.
constexpr int STAR_CHANGE_COLUMN = 10057;

class CDrawTStarField : public CDrawTechKLine {
public:
    CDrawTStarField(const RECT* rect);

    // The stars (the pane's, kept in ascending x) and the columns of the axes
    // with their captions.
    void SetPoints(const std::vector<StarPoint>* points, int xColumn, int yColumn, const CString& xCaption,
                   const CString& yCaption);
    void CalcRanges(int first, int last);
    ValuePoint PixelToValue(POINT p) const;
    POINT ValueToPixel(double x, double y) const;
    // The stars near the value point (a star may come twice).
    int FindPointsNear(std::vector<const StarPoint*>* out, double x, double y) const;
    // The star nearest the point in value units; -1 when none is near.
    int NearestPointAt(POINT p) const;
    BOOL GetStarTip(ChartTipText* tip, POINT p) const;

    void RecalAxisScalePos() override;
    void Draw(CDC* dc, const RECT* area) override;

    double XMin() const { return m_xMin; }
    double XMax() const { return m_xMax; }
    double YMin() const { return m_yMin; }
    double YMax() const { return m_yMax; }
    // The plot shrunk by 8 pixels on every side.
    RECT StarArea() const;

private:
    const std::vector<StarPoint>* m_pPoints = nullptr;
    int m_nXColumn = 0;
    int m_nYColumn = 0;
    CString m_strXCaption;
    CString m_strYCaption;
    int m_nXMaxIndex = 0;
    int m_nXMinIndex = 0;
    double m_xMax = 0.0;
    double m_xMin = 0.0;
    double m_yMin = 0.0;
    double m_yMax = 0.0;
};
