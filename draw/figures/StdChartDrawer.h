#pragma once
// The concrete drawing engine: the data range of the x/y transform, hit
// tests in data coordinates, the drawing bracket and the painters of
// candles and indicator lines.

#include <array>
#include <cstdint>
#include <optional>

#include "core/KLineRecord.h"
#include "draw/figures/ChartDC.h"
#include "draw/figures/ChartDrawer.h"
#include "draw/figures/FigureTypes.h"
#include "draw/figures/IndicatorLineStyle.h"
#include "draw/figures/MinutePoint.h"

#include <vector>
#include "formula/engine/CalcValue.h"

class CBrush;
class CColorItem;
class CDC;
class CPen;

// Draw-style bits of an indicator output line.
constexpr uint32_t LINE_STICK = 0x1;
constexpr uint32_t LINE_COLORSTICK = 0x2;
constexpr uint32_t LINE_VOLSTICK = 0x4;
constexpr uint32_t LINE_LINESTICK = 0x8;
constexpr uint32_t LINE_CROSSDOT = 0x10;
constexpr uint32_t LINE_CIRCLEDOT = 0x20;
constexpr uint32_t LINE_POINTDOT = 0x40;
constexpr uint32_t LINE_RECORDS = 0x100;
constexpr uint32_t LINE_DRAW3D = 0x200;
constexpr uint32_t LINE_ZERO = 0x1000;
constexpr uint32_t LINE_LINEDRAW3D = 0x8000;
constexpr uint32_t LINE_NOTDRAW = 0x10000;
// A line colour whose sticks are drawn as boxes.
constexpr int32_t PEN_STYLE_BOXES = -100;
// Set on a line's flag word once one of its VERTLINE records was painted.
constexpr uint32_t LINE_HAS_VERTLINE = 0x40000000;

struct CalcExtra;

// Several stick lines that share one bar stand side by side.
struct StickSplit {
    int16_t lineCount;
    int16_t subWidth;
};

// One output line of an indicator and how to paint it.
struct IndicatorLinePaint {
    uint32_t flags = 0;
    const BarSlot* positions = nullptr;  // entry i: visible bar i
    int dataOffset = 0;              // bar index of visible bar 0, for the rise test
    int visibleCount = 0;
    const CalcValue* values = nullptr;  // entry i: visible bar i
    int first = 0;
    int count = 0;
    float barWidth = 1.0f;
    const CColorItem* line = nullptr;
    const CColorItem* upLine = nullptr;
    const CColorItem* downLine = nullptr;
    const CColorItem* upFill = nullptr;
    const CColorItem* downFill = nullptr;
    int ordinal = 0;
    const StickSplit* split = nullptr;
    // The line's whole series (entry k: bar k of the data) and its flag word,
    // for drawing-record lines: whole-line records sit on its elements and a
    // VERTLINE record marks the word. Without a series the visible values
    // stand in for it.
    const CalcValue* lineSeries = nullptr;
    int lineSeriesCount = 0;
    uint32_t* lineFlags = nullptr;
};

// The anchor points of one drawing record: P1 and P2 of the value series,
// Q1 and Q2 of the record-number series (two-series kinds only).
struct RecordAnchors {
    POINT p1{};
    POINT p2{};
    POINT q1{};
    POINT q2{};
};

// One value of an integer line: the value (2147483647 missing) and its
// flags (bit 0: an ex-rights day).
struct IntValueRecord {
    int32_t value = 2147483647;
    uint8_t flags = 0;
};
// Bit of DrawIntValueLine's flags: the last level runs on to the plot's right edge.
constexpr uint32_t INT_LINE_EXTEND = 0x20000000;

// One line of an indicator's title: its name, colour and series (entry i:
// bar i); a line without a series shows its name only.
struct TitleLine {
    CString name;
    COLORREF color = 0xFFFFFF;
    const CalcValue* values = nullptr;
    int count = 0;
};

// One item of a title row: a label and, unless 0.0, a value after it.
constexpr uint8_t TITLE_ITEM_ARROW = 0x1;      // an up or down triangle before the value
constexpr uint8_t TITLE_ITEM_HIGHLIGHT = 0x2;  // the label on the highlight background
struct TitleItem {
    const char* text = nullptr;
    double value = 0.0;
    COLORREF color = 0xFFFFFF;
    int16_t decimals = 2;
    uint8_t flags = 0;
};

class CStdChartDrawer : public CChartDrawer {
public:
    explicit CStdChartDrawer(CQKMinuteFigure* figure) : CChartDrawer(figure) {}

    BOOL SetDataRange(double x0, double y0, double x1, double y1) override;
    // The corners of rc are data coordinates (-1 stays -1).
    int HitTest(UINT flags, const POINT* pt, RECT* rc, short index) override;
    POINT* PointToPixelF(POINT* out, float x, float y) { return PointToPixel(out, x, y); }
    void PixelToPoint(const POINT* pt, float* x, float* y) const;

    // The drawing bracket: painters draw only between these two.
    BOOL BeginDraw(CDC* dc);
    void EndDraw();
    CChartDC* GetDC() const { return m_pDC; }

    // Fills the outer rectangle with the background (style 0x800) and draws
    // the frame around the plot in the figure's manner.
    void DrawFrame();
    // The frame, then the axes the style asks for: the time axis (0x80), the
    // left axis (0x10: prices of a minute figure with 0x400, else values) and
    // the right one (0x40: percentages of a minute figure with 0x400, else
    // values of a figure that is not minute-type).
    void DrawFrameAndAxes();
    // The grid of the plot: vertical lines at the grid columns, horizontal
    // ones at the rows or at the levels of the axis mode; with style 0x2000
    // the zero line of a range that spans 0.
    void DrawGrid();
    // Horizontal grid at every row position, vertical at every column.
    void DrawGridLines(const float* rows, int rowCount, const float* columns, int columnCount);

    // --- hit tests ------------------------------------------------------------
    // The bar under the point: xs indexed by the bar itself; -1 none. A hit
    // selects the bars (line 241) unless flags has 0x4000.
    int HitTestBars(UINT flags, POINT pt, const float* xs, int n, const KLineRecord* bars, int first, int end, int w,
                    short index);
    // The value index of an output line under the point; -1 none. The
    // values and xs are indexed by the bar; bars are needed by lines that
    // mark bars (0x40000).
    int HitTestLine(UINT flags, uint32_t style, POINT pt, const float* xs, int n, const CalcValue* values, int first,
                    int end, const KLineRecord* bars, int w, short lineIndex);

    // --- primitives -------------------------------------------------------
    // dotStep 0: a line (in the record's pen, or the current pen without
    // one); otherwise a dotted horizontal or vertical line of single pixels.
    void DrawLine(int x1, int y1, int x2, int y2, int dotStep, const CColorItem* record);
    void DrawGridLine(int x1, int y1, int x2, int y2, int width, int penStyle);
    void DrawCircle(int x, int y, int r);
    void DrawCross(POINT p, int r);
    // Text placed by the engine's alignment modes (angle in degrees).
    void DrawTextAt(int x, int y, int angle, const char* text, UINT mode);
    // A point mark of one kind bit (1 plus .. 16384 text); other kinds draw nothing.
    void DrawPointMark(int x, int y, int kind, int size, const char* text);
    // Icons of the chart image list for what the bar's flags say it has:
    // information items (at the plot's top), a selection signal, a memo and
    // an ex-rights record (with its adjustment direction), placed around
    // (x, y). Nothing without an image list.
    void DrawBarMarks(int x, int y, const KLineRecord& bar);

    // --- bar shapes -------------------------------------------------------
    void DrawCandle(BOOL up, int x, int highY, int lowY, const RECT& body, CPen* upPen, CBrush* upBrush,
                    CPen* downPen, CBrush* downBrush);
    void DrawUSBar(BOOL up, int x, int highY, int lowY, const RECT& body, CPen* upPen, CPen* downPen);
    // What the bar shapes carry from bar to bar within one drawing.
    struct BarShapeState {
        double totalVolume = 0;
        POINT close{-1, -1};
        int towerDirection = -1;  // -1 none, 1 rising, 0 falling
        int towerTop = 0;
        int towerBottom = 0;
    };
    // The close joined to the previous bar's close.
    void DrawCloseLine(BarShapeState& state, BOOL up, int x, const RECT& body, CPen* upPen, CPen* downPen);
    // Boxes that continue a run and turn only when the last box is broken.
    void DrawTowerBar(BarShapeState& state, BOOL up, const RECT& body, CPen* upPen, CPen* downPen);
    // A candle as wide as its share of the shown volume.
    void DrawVolumeCandle(const BarShapeState& state, const KLineRecord& bar, BOOL up, int x, int highY, int lowY,
                          const RECT& body, CPen* upPen, CPen* downPen);
    // Point-and-figure: crosses up, circles down, one per box of the body width.
    void DrawXOColumn(BOOL up, int x, int highY, int lowY, const RECT& body, CPen* upPen, CPen* downPen);

    // --- indicator lines --------------------------------------------------
    void DrawIndicatorLine(const IndicatorLinePaint& line);
    // A line of integer values scaled between min and max over the slots,
    // broken at missing values; the selected line carries spaced marks and
    // a legend row is written in the right margin when given.
    void DrawIntValueLine(uint32_t flags, const BarSlot* positions, const IntValueRecord* records, int count, int max,
                          int min, const CColorItem& line, int selected, int legendRow, const char* legend);
    // An inverted 6-pixel square when x is more than minGap past *lastX.
    int DrawSpacedMark(int x, int y, int* lastX, int minGap);
    void DrawMarkAt(float x, float y, int kind, int size);
    // A shaded 3-D bar (flags bit 8 the second shading).
    void Draw3DBar(int left, int top, int right, int bottom, const CColorItem& color, uint32_t flags);
    // Rise of the bar with the index, asked of the figure.
    BOOL IsUpBar(int index) const;

    // --- formula drawing records -------------------------------------------
    // Draws one record of a drawing-record line at its anchors (both may be
    // moved); positions start at the record's bar.
    void DrawFormulaRecord(uint32_t flags, int ordinal, const CColorItem& line, RecordAnchors& at,
                           const CalcValue& element, const CalcExtra& record, int bar, float barWidth,
                           const BarSlot* positions, const RECT& barRect);
    // A record that describes the whole line (histogram, slope line,
    // gradient plot, order panel); 1 when the line is finished.
    int DrawWholeLineRecord(const IndicatorLinePaint& line, int& bar, int barWidth, const RECT& barRect);
    // The share of each order value in its pair (a pair summing to 0 divides by 1).
    static std::array<double, 6> OrderPanelShares(const std::array<double, 6>& values);
    // DRAWTEXT texts are centred once a kind-20 record has been painted.
    static bool s_bCentreTexts;

    // --- titles -----------------------------------------------------------
    // The title row above the plot: name, parameter text, then each line's
    // "name:" and its value at the cursor bar. Texts that do not fit are
    // left out whole; the result is the x where the title ends (0: nothing).
    // separatorIcon (an image of the chart image list, -1 none) stands
    // before the title when it follows another figure's title; frameFlag
    // 0x800 frames the value-axis strip (the pane's active figure).
    int DrawIndicatorTitle(const IndicatorLineStyle& title, const std::vector<TitleLine>& lines, int cursorBar,
                           int decimals, int xOffset, int separatorIcon = -1, UINT frameFlag = 0);
    // Whether the value-axis strip the title frames lies right of the plot.
    bool ValueStripOnRight() const;
    // Shows the selection over what the title row holds: the highlighted
    // area is inverted. Nothing when the figure is not selected.
    void PaintHighlight();
    // A row of labelled values above the plot; items that do not fit are
    // left out with all after them. The x where the row ends.
    int DrawTitleItems(const std::vector<TitleItem>& items);
    // The same from x on (a legend after the title's own items); the x where
    // they end is returned.
    int DrawTitleItems(const std::vector<TitleItem>& items, int startX);
    // The width of the text in the title face; 0 outside drawing.
    int TitleTextWidth(const char* text) const;
    // The title buttons over the value strip from the chart image list:
    // 0x20, then 0x100 or 0x200, then 0x80 or 0x40 (the close box), each 16
    // pixels wide; 0x800 frames them.
    void DrawTitleButtons(UINT buttons);
    // A short line in the current pen and the text, in the right margin.
    void DrawLegendLine(COLORREF color, int row, const char* text);
    // One text in the bottom strip: alignment 2 at the right, else the left.
    void DrawBottomCaption(const char* text, int alignment);
    // The price of the window's highest (or lowest) bar with a leader line
    // from the bar, the label pulled inside the plot.
    void DrawExtremeMark(int x, int y, double price);

    // --- axes -------------------------------------------------------------
    void DrawLeftValueAxis();
    void DrawRightValueAxis();
    void DrawTimeAxis();
    // The price and percentage axes of minute figures.
    void DrawTrendPriceAxis();
    void DrawTrendPercentAxis();
    // Measures the axis texts in their fonts and sizes the strips by them.
    std::array<int, 5> MeasureAxisWidths(CDC* dc);
    // The magnification the value labels need in the strip, measured on
    // the bound DC.
    long long MeasureMagnification(int stripWidth) const;

    // Candles: wick from high to low, a body from open to close w wide;
    // rising bars in the up colours, falling in the down ones. xs are the
    // bar positions of the visible window (xs[0] belongs to bar first).
    void DrawCandles(const float* xs, const KLineRecord* bars, int first, int n, int w, const CColorItem& up,
                     const CColorItem& down, const CColorItem& upFill, const CColorItem& downFill);
    // The same bars in the shape of another chart type (CHART_CLOSE,
    // CHART_BAR, CHART_TWR, CHART_CNDEQV, CHART_XO); candles for CHART_KLINE.
    void DrawShapedBars(UINT chartType, const float* xs, const KLineRecord* bars, int first, int n, int w,
                        const CColorItem& up, const CColorItem& down, const CColorItem& upFill,
                        const CColorItem& downFill);
    // --- series of the minute figures -------------------------------------------
    // Volume sticks from the plot's bottom, one data unit a pixel: the stick
    // of slot i is (volumes[i] - base) of (max - base) of the plot height, in
    // the down pen where the price fell from the slot before (the prices a
    // plain array beside the volumes, as the minute series keep them).
    void DrawVolumeSticks2(const BarSlot* xs, const int32_t* prices, const int32_t* volumes, int n, double max,
                           double base, const CColorItem& up, const CColorItem& down);
    // The same with the prices read from the points' records.
    void DrawVolumeSticks(const BarSlot* xs, const MinutePoint* records, const int32_t* volumes, int n, double max,
                          double base, const CColorItem& up, const CColorItem& down);
    // Sticks up (positive) or down (negative) from the middle of the plot (its
    // top without grid rows), max the value of the whole plot height.
    void DrawCentreSticks(const BarSlot* xs, const int32_t* values, int n, double max, const CColorItem& up,
                          const CColorItem& down);
private:
    template <class PriceAt>
    void DrawSticks(const BarSlot* xs, PriceAt priceAt, bool colourByPrice, const int32_t* volumes, int n,
                    double max, double base, const CColorItem& up, const CColorItem& down);
public:
    // A line through the valid values between low (plot bottom) and high
    // (plot top); the no-data markers break it. With flags 0x20000000 the
    // last level runs on to the plot's right edge.
    void DrawIntLine(UINT flags, const BarSlot* xs, const int32_t* values, int n, int high, int low,
                     const CColorItem& color);

    // A plain indicator line through the valid values; invalid values break it.
    void DrawValueLine(const float* xs, const CalcValue* values, int first, int n, const CColorItem& color);

    // Bars with a close above (or equal to) the open rise; a caller-provided
    // rule replaces this for figures with their own notion of rising.
    virtual BOOL IsRisingBar(const KLineRecord& bar, const KLineRecord* previous) const;

private:
    // What the record loop of a drawing-record line carries from bar to bar.
    struct RecordLineState {
        int previousLevel = -1;
        int previousSecondLevel = -1;
        bool polylineStarted = false;
        RecordAnchors anchors;
    };
    // Anchors and painting of the record on visible bar i; false ends the line.
    bool PaintRecordBar(const IndicatorLinePaint& in, int i, int level, const RECT& bar, RecordLineState& state);
    void FillGradientColumn(const IndicatorLinePaint& in, int i, const CalcExtra& record);
    void FillRegionColumn(const IndicatorLinePaint& in, int i, int level, int secondLevel, RecordLineState& state);
    void FillBandColumn(const IndicatorLinePaint& in, int i, const CalcExtra& record);
    void DrawRecordText(const CalcExtra& record, const CColorItem& line, RecordAnchors& at);
    void DrawOrderPanel(const CalcExtra& record);

    // The candle in the pen already selected.
    void PaintCandle(int x, int highY, int lowY, const RECT& body, CBrush* fill);

    // The chart DC over the DC of the current drawing, made by BeginDraw.
    std::optional<CChartDC> m_chartDC;
    CChartDC* m_pDC = nullptr;
    int m_nSavedBkMode = 0;
};
