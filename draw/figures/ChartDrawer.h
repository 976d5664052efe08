#pragma once
// The drawing engine of one figure: the outer, inner and plot rectangles,
// the axis strips around the plot, the value scale (linear, common or
// natural logarithm), the x/y transform, the selection highlight, hit tests
// and font heights. Painters that use it live in CStdChartDrawer.
// User-interface thread only.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "platform/gdi/WinGdi.h"

class CChartDC;
class CColorItem;
class CDC;
class CQKMinuteFigure;

// Style bits of the engine.
constexpr UINT CHART_LEFT_AXIS = 0x10;
constexpr UINT CHART_RIGHT_AXIS = 0x40;
constexpr UINT CHART_TIME_AXIS = 0x80;
constexpr UINT CHART_MINUTE_AXES = 0x400;
constexpr UINT CHART_FILL_BACKGROUND = 0x800;
constexpr UINT CHART_BORDER = 0x1000;
constexpr UINT CHART_LEFT_STRIP = 0x10000;
constexpr UINT CHART_TOP_STRIP = 0x20000;
constexpr UINT CHART_RIGHT_STRIP = 0x40000;
constexpr UINT CHART_BOTTOM_STRIP = 0x80000;
constexpr UINT CHART_HIGHLIGHT = 0x100000;
constexpr UINT CHART_DEFAULT_STYLE = 0x50010;

// Value-axis modes other than linear.
constexpr int AXIS_MODE_LOG10 = 4;
constexpr int AXIS_MODE_LN = 5;

// The no-data markers of stored values.
constexpr int32_t NO_DATA_HIGH = 2147483647;
constexpr int32_t NO_DATA_LOW = -2147483647 - 1;

// Hit-test results.
constexpr int HIT_MISS = 0;
constexpr int HIT_YES = 1;
constexpr int HIT_STOP = 2;

// Preferred size of one axis strip and two alternatives measured from texts.
struct AxisSide {
    int size;
    int line;
    int other;
};

// One value-axis text: where it stands, what it says and in which public
// colour (-1: the engine's value-axis text colour, -2: the inverse of the
// background, for the unit text).
struct AxisLabel {
    int x = 0;
    int y = 0;
    CString text;
    int colorId = -1;
};

// A tick mark of an axis.
struct AxisTick {
    int x1, y1, x2, y2;
};

// The labels and ticks of one axis, computed before anything is painted.
struct AxisLayout {
    std::vector<AxisLabel> labels;
    std::vector<AxisTick> ticks;
};

class CChartDrawer {
public:
    explicit CChartDrawer(CQKMinuteFigure* figure);
    virtual ~CChartDrawer();
    CChartDrawer(const CChartDrawer&) = delete;
    CChartDrawer& operator=(const CChartDrawer&) = delete;

    virtual BOOL SetDataRange(double x0, double y0, double x1, double y1) = 0;
    // 0 miss, 1 hit, 2 the caller stops searching.
    virtual int HitTest(UINT flags, const POINT* pt, RECT* rc, short index);
    // The x/y transform, y clamped inside the plot.
    virtual POINT* PointToPixel(POINT* out, double x, double y);

    // --- layout -----------------------------------------------------------
    void SetRect(const RECT* rect);
    void SetAxisStrips(int left, int top, int right, int bottom);
    const AxisSide& GetSideRecord(int side) const { return m_sides[static_cast<size_t>(side & 3)]; }
    void SetGridColumns(int n);
    void SetGridRows(int n);
    RECT* GetPlotRect(RECT* out) const;
    // The first of the strips in the order left, top, right, bottom.
    RECT* GetAxisRect(RECT* out, UINT stripBit) const;
    RECT* GetTitleRect(RECT* out) const;
    // The box of the title buttons at the top of the value strip: type 1
    // from x 0, type 2 a zero-width box at the inner left + 1.
    RECT* GetCornerBox(RECT* out, int type) const;
    // The title button (0x20, 0x100 or 0x200, 0x80 or 0x40) under the point;
    // -1 none.
    int HitTestTitleButton(int x, int y, UINT buttons) const;
    // Flag 0x40000: the point on the mark strip of the figure's selection,
    // trading-system or colour K-line formula by the bar box rc (line index
    // among the formula's lines); a hit marks the formula's type flags
    // (0x20000000, 0x80000000, 0x40000000) unless flag 0x4000 keeps them.
    int HitTestMarks(UINT flags, POINT pt, RECT rc, short index);
    void SetInnerFractions(double left, double top, double right, double bottom);

    // --- scales -----------------------------------------------------------
    // -1.0 (and for the reference 2147483647.0) or -1 leave a field as it is.
    void SetValueScale(double min, double max, double step, double reference, int divisor, int decimals,
                       int flags);
    void SetTimeScale(double min, double max, double step, double reference, int divisor, int decimals,
                      int flags);
    void SetAxisMode(int mode) { m_nAxisMode = mode; }
    BOOL IsAxisMode(int mode) const { return m_nAxisMode == mode; }
    int GetAxisMode() const { return m_nAxisMode; }
    // Pixels of the value above the plot bottom, truncated, not clamped.
    int ValueToPixel(double v) const;

    // --- markers ----------------------------------------------------------
    static BOOL IsValidPrice(const int32_t* p);
    static BOOL IsValidFloat(const float* p);

    // --- selection --------------------------------------------------------
    void SetSelectRect(int left, int top, int right, int bottom, int type);
    void ClearHighlight();
    RECT* GetHighlightRect(RECT* out) const;
    static void SetHighlightWidth(int width);
    // The selection rectangle as the figure last set it (empty when none
    // is showing): the title row, or the title itself once it is written.
    RECT HighlightArea() const { return (m_dwStyle & CHART_HIGHLIGHT) ? m_highlight : RECT{}; }

    // --- text -------------------------------------------------------------
    // Sets the shared font description's height and weight; returns the
    // (negative) height.
    int GetFontHeight(int kind);
    static const LOGFONT& SharedLogFont();
    void SetTextAlign(int horizontal, int vertical)
    {
        m_nAlignH = horizontal;
        m_nAlignV = vertical;
    }

    // --- axes -------------------------------------------------------------
    // The value with the decimals; a decimal point that ends the text goes.
    static CString FormatAxisNumber(int decimals, double value);
    // "x10" .. "x10亿"; "越界" for any other factor.
    static CString GetUnitText(long long factor);
    // The power of ten that makes labels of the measured width fit the
    // strip (1 when they fit).
    static long long MagnificationFactor(int characters, int width, int stripWidth);
    // Labels and ticks of the value axes; the factor divides the range.
    AxisLayout LeftAxisLayout(long long factor) const;
    AxisLayout RightAxisLayout(long long factor) const;
    // The labelled levels of the golden-section, quarter and logarithmic
    // modes, as (row, value) in label units; empty in the linear modes.
    std::vector<std::pair<int, double>> ModeLevels(double max, double min, double factor) const;
    // The labels and ticks under the plot; measure gives a text's width.
    AxisLayout TimeAxisLayout(const std::function<int(const CString&)>& measure) const;
    // The price and percentage axes of minute figures, rows coloured by
    // their half of the plot.
    AxisLayout TrendPriceAxisLayout() const;
    AxisLayout TrendPercentAxisLayout() const;
    // How the time axis writes the time of a tick: the pane's export text
    // (time, mode); without one the time is written as a number.
    using TimeTextSource = std::function<CString(int time, int mode)>;
    void SetTimeTextSource(TimeTextSource source, int mode)
    {
        m_timeText = std::move(source);
        m_nTimeTextMode = mode;
    }
    // The measured text sizes of the axes: value label width, its height
    // plus a third, percentage width, title height, time label height.
    void SetMeasuredSizes(const std::array<int, 5>& sizes);
    const std::array<int, 5>& MeasuredSizes() const { return m_measured; }
    // The strips the measured sizes give (left, top, right, bottom) and the
    // height of the cursor value box in out; flags bit 0 the compact sizes.
    std::array<int, 4> ComputeAxisStrips(SIZE* out, int flags) const;
    // The value text of the pixel row under the cursor; FALSE (and an empty
    // text) outside the plot or the range.
    BOOL GetValueTextAt(CString* out, int y, long long factor = 1) const;
    // The fixed levels of the right axis (drawn instead of the rows).
    std::vector<double> m_levels;
    // Whether the figure belongs to the pane's first linked group: its
    // axes then show changes against the reference.
    void SetInFirstGroup(bool in) { m_bInFirstGroup = in; }
    int RowSubdivisions() const { return m_nRowSubdivisions; }
    int MinorRows() const { return m_nMinorRows; }
    int Margin(int side) const { return m_margins[static_cast<size_t>(side & 3)]; }

    // --- links ----------------------------------------------------------------
    // Where each link text was drawn last; a later drawing replaces it.
    void SetLinkRect(const CString& link, const RECT& rect);
    // 1 when a link's rectangle holds the point (its text becomes the
    // current link text), 0 otherwise.
    int FindLinkAt(int x, int y);
    CString GetLinkText() const { return m_strLink; }

    CQKMinuteFigure* GetFigure() const { return m_pFigure; }
    UINT GetStyle() const { return m_dwStyle; }
    void SetStyle(UINT style) { m_dwStyle = style; }
    void AddStyle(UINT bits) { m_dwStyle |= bits; }
    void RemoveStyle(UINT bits) { m_dwStyle &= ~bits; }
    double GetValueMin() const { return m_dValueMin; }
    double GetValueMax() const { return m_dValueMax; }
    double GetReference() const { return m_dReference; }
    int GetDivisor() const { return m_nDivisor; }
    // Device pixels per screen pixel while printing: marks grow with it so
    // they stay visible on paper.
    void SetPrintScale(int scale) { m_nPrintScale = std::max(1, scale); }
    int GetPrintScale() const { return m_nPrintScale; }
    int GetDecimals() const { return m_nDecimals; }
    int PlotLeft() const { return m_plot.left; }
    int PlotRight() const { return m_plot.right; }
    int PlotTop() const { return m_plot.top; }
    int PlotBottom() const { return m_plot.bottom; }
    int PlotWidth() const { return m_nPlotWidth; }
    int PlotHeight() const { return m_nPlotHeight; }
    int GridRows() const { return m_nGridRows; }
    int GridColumns() const { return m_nGridColumns; }
    int StripSize(int side) const { return m_strips[static_cast<size_t>(side & 3)]; }
    const RECT& InnerRect() const { return m_inner; }
    const RECT& OuterRect() const { return m_outer; }
    short m_nSelectedLine = -1;

    // The colour cells: background, vertical grid, horizontal grid, frame,
    // tick, value-axis text, title (public colour ids).
    std::array<int, 7> m_colorIds{47, 20, 19, 21, 22, 24, 46};

protected:
    CQKMinuteFigure* m_pFigure;
    UINT m_dwStyle = CHART_DEFAULT_STYLE;
    double m_dValueMin = 0.0;
    double m_dValueMax = 0.0;
    double m_dValueStep = 1.0;
    double m_dReference = 0.0;
    int m_nDivisor = 1;
    int m_nPrintScale = 1;
    int m_nDecimals = 0;
    int m_nAxisFlags = 0;
    double m_dTimeMin = 0.0;
    double m_dTimeMax = 0.0;
    double m_dTimeStep = 1.0;
    double m_dTimeReference = 0.0;
    int m_nTimeDivisor = 1;
    int m_nTimeDecimals = 0;
    int m_nTimeFlags = 0;
    double m_dScaleX = 0.0;
    double m_dScaleY = 0.0;
    double m_dOriginX = 0.0;
    double m_dOriginY = 0.0;
    double m_dEndX = 0.0;
    double m_dEndY = 0.0;
    std::array<double, 4> m_fractions{0.0, 0.0, 1.0, 1.0};
    int m_nMinSide = 0;
    int m_nAlignH = 0;
    int m_nAlignV = 0;
    int m_nAxisMode = 0;
    std::array<int, 4> m_strips{};
    std::array<AxisSide, 4> m_sides{AxisSide{66, 45, 70}, AxisSide{20, 20, 30}, AxisSide{50, 35, 60},
                                    AxisSide{23, 20, 30}};
    RECT m_inner{};
    RECT m_outer{};
    RECT m_highlight{};
    RECT m_plot{};
    int m_nPlotWidth = 0;
    int m_nPlotHeight = 0;
    int m_nMinorColumns = 50;
    int m_nMinorRows = 50;
    int m_nGridColumns = 10;
    int m_nGridRows = 10;
    std::array<uint8_t, 4> m_margins{3, 3, 3, 4};
    int m_nColumnSubdivisions = 5;
    int m_nRowSubdivisions = 5;
    POINT m_current{};
    bool m_bInFirstGroup = false;
    std::map<std::string, RECT> m_links;
    TimeTextSource m_timeText;
    int m_nTimeTextMode = 3;
    std::array<int, 5> m_measured{};
    CString m_strLink;
};
