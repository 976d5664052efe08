#pragma once
// The K-line figure: a window of bars from the pane's buffer at a zoom
// level, candles in the rise and fall colours, moving-average lines over
// them, value range taken from the visible window.

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/ExRightsTable.h"
#include "core/KLineRecord.h"
#include "core/StockCode.h"
#include "draw/base/PublicData.h"
#include "draw/figures/BarInfoSource.h"
#include "draw/figures/FigurePane.h"
#include "draw/figures/MinuteFigure.h"
#include "draw/figures/TechAnalysisObj.h"

// The block with which the pane hands its bars over: the stock's whole loaded
// history and the first bar that is new in it.
constexpr uint16_t KLINE_LIVE_ANSWER = 0x0A01;
struct KLineDataBlock {
    uint16_t type = 0;  // KLINE_LIVE_ANSWER, anything else a local re-feed
    int32_t count = 0;
    int32_t start = 0;
    const KLineRecord* bars = nullptr;
};

// A zoom step of the pane's zoom history: 1 fit value bars ending at the end
// bar, 2 restore the pitch value with the cursor at the end bar, 3 widen the
// pitch by value pixels, 4 restore after 3, 5 clear the history. The chained
// record undoes this one.
struct ZoomRecord {
    uint8_t kind = 0;
    float value = 0.0f;
    float endBar = 0.0f;
    std::unique_ptr<ZoomRecord> chained;
};

// The statistics of a range of bars, as the interval dialog shows them.
struct IntervalStatsRecord {
    int32_t fromDate = 0;  // -1 with toDate -1: the dragged interval
    int32_t toDate = 0;
    int32_t callerInts[4] = {-1, -1, 0, 0};
    uint8_t callerByte = 0;
    StockCode stock{};
    int32_t barCount = 0;
    int32_t firstOpen = 0;
    int64_t firstTime = 0;
    int32_t highest = 0;
    int64_t highestTime = 0;
    int32_t lowest = 0;
    int64_t lowestTime = 0;
    int32_t lastClose = 0;
    int64_t lastTime = 0;
    int32_t referencePrice = 0;
    double amountSum = 0.0;
    double volumeSum = 0.0;
    double closeSum = 0.0;
    double tradableCapital = 0.0;
};

// The texts of the interval dialog's controls 0 to 19 ("" where nothing is shown).
using IntervalStatsTexts = std::array<CString, 20>;

// What a data block or a scroll left to repaint.
enum class FigureRepaint { None, Span, Whole };

class CMenu;
class CCostDistribution;
class CExpression;

class CDrawTechKLine : public CQKMinuteFigure {
public:
    // The title row takes 14 pixels at the top of the drawing rectangle.
    CDrawTechKLine(const RECT* rect, const char* name, int zoomLevel, bool wideTable = false);
    ~CDrawTechKLine() override;
    CDrawTechKLine(const CDrawTechKLine&) = delete;
    CDrawTechKLine& operator=(const CDrawTechKLine&) = delete;

    BOOL CanDraw() const override;
    void Draw(CDC* dc, const RECT* area) override;
    void RecalAxisScalePos() override;
    BOOL IsUpBar(int index) const override;

    // The bars stay the caller's; the figure keeps the pointer until the next call.
    void SetBars(const KLineRecord* bars, int count);
    void SetZoomLevel(int level);
    // Moving average of the close over the period, drawn in the colour.
    void AddAverageLine(int period, const CColorItem& color);
    // Any other output line over the bars (values in stored units), in the
    // draw style of its flags.
    void AddLine(std::vector<CalcValue> values, uint32_t flags, const CColorItem& color);
    // A named output line the figure computes again from its bars whenever
    // they change (a block of bars, a pushed quote), so it never goes stale
    // beside the bars; the title writes "name:value" in the line's colour.
    // The source writes the values from bar `from` on into values (already
    // as long as the bars); those before it are its own of the last
    // computation, so a pushed quote costs the bars it changed.
    using LineSource =
        std::function<void(std::span<const KLineRecord> bars, int from, std::vector<CalcValue>& values)>;
    void AddComputedLine(const CString& name, LineSource source, uint32_t flags, const CColorItem& color);
    // The parameters the title writes after the name: "(12,26,9)".
    void SetParamText(const CString& text) { m_line.m_strParamText = text; }
    // The named lines (computed or given), in order, for export.
    struct NamedLine {
        CString name;
        const std::vector<CalcValue>* values;
    };
    std::vector<NamedLine> NamedLines() const;
    // The indicator object (a formula bound by name): its lines follow the
    // bars, widen the value range and are painted over the figure. The
    // figure owns it; NULL detaches.
    void AttachIndicator(std::unique_ptr<CTechAnalysisObj> indicator);
    CTechAnalysisObj* GetIndicator() const { return m_indicator.get(); }
    void* GetIndicatorObj() const override { return m_indicator.get(); }
    // Indicator figures show their lines without the candles.
    void SetShowBars(bool show);
    // An overlaid stock's candles in one colour (the public item is kept by
    // the public data); NULL gives the rise and fall colours back.
    void SetOverlayColor(const CColorItem* color) { m_pOverlayColor = color; }
    void SetFirstBar(int first);
    // Fixes the value axis at min .. max and lets it be dragged over the
    // range of all bars (whole-history scaling); FALSE when there is nothing
    // to drag over (no bars, no plot height, or a flat history).
    BOOL SetValueRange(double min, double max);
    // A scroll, fit or axis move that the pane passes to its figures:
    // 5 fit to all history, 6 refit to the window, 7 the group's range over
    // the window, 8 drag the value axis by -value pixels, 11 stretch it
    // (its high end with "纵向从底部开始缩放", else its low end).
    void OnScrollAction(int value, int action);
    // The dragged axis's ends in value steps; 0 when it is not dragged.
    float GetScaleLowPos() const { return m_fDragLow; }
    float GetScaleHighPos() const { return m_fDragHigh; }
    bool IsValueAxisDragged() const { return m_nDragSpan != 0; }

    int FirstBar() const { return m_nFirstBar; }
    // The bars shown (the pane's), and how many.
    const KLineRecord* Bars() const { return m_pBars; }
    int BarCount() const { return m_nBarCount; }
    double Pitch() const { return m_dPitch; }
    double Body() const { return m_dBody; }
    // The pitch of the layout: the level's, or the fitted one at the fit-all level.
    double LayoutPitch() const { return m_dLayoutPitch; }
    int VisibleBars() const { return m_nVisibleBars; }
    const std::vector<CalcValue>& AverageSeries(int index) const { return m_averages[static_cast<size_t>(index)].values; }
    // The y pixel of a shown value on the plot.
    int ValueToY(double value) const;

    // --- data window ---------------------------------------------------------
    // Takes a block of bars: the window follows the pane's pending first bar
    // or the newest bars, and a live answer widens the value range only when
    // it grows (live blocks recompute only their last bars when incremental).
    void OnKLineData(const KLineDataBlock& block, bool incremental);
    // The first visible bar to restore when the next block arrives; -1 none.
    void SetPendingFirstBar(int bar) { m_nPendingFirstBar = bar; }
    int PendingFirstBar() const { return m_nPendingFirstBar; }
    // Moves the window to start at the bar and takes the range over it.
    void CalcIndicators(int first);
    // The cursor to the bar, scrolling it into view at the nearer end.
    void ScrollToBar(int bar);
    // End (exclusive) of the visible window.
    int GetEndIndex() const;
    // The centre x of an absolute bar; -1 when it is not visible.
    float GetBarCentreX(int bar) const;
    // The index of the bar of the date; -1 when absent (nearest: the
    // closest earlier bar), -2 without bars.
    int FindBarByDate(int date, int* nearest) const;
    // Bars from one date to another, inclusive; 0 when the end is missing.
    int CountBarsInRange(int fromDate, int toDate) const;
    // The open of the first visible bar; 2147483647 without one.
    double GetFirstVisibleOpen() const;
    // Highest high over [from, to) and in low the lowest low; 0 when none.
    int GetVisibleHighLow(int from, int to, double* low) const;
    // The window's high and low in percent of its first open; FALSE (and
    // zeros) when that open is missing or 0.
    BOOL GetPercentRange(double* highPct, double* lowPct) const;
    // Steps the window page by page; see the pane's cross-cursor paging.
    BOOL PageScroll(int steps, BOOL reset);
    // The repaint the last data block or scroll asked for.
    FigureRepaint LastRepaint() const { return m_repaint; }
    const RECT& DirtyRect() const { return m_dirty; }

    // --- mouse geometry ------------------------------------------------------
    int BarFromX(int x, int y, BOOL exact) const override;
    // Every bar gets the pixel formula, those left of the window too (they
    // land left of the first slot), so line-study anchors stay pixels.
    POINT* DataToPixel(POINT* out, double bar, double value) const override;
    // The end of a drag from x1 to x2: over more than one bar the zoom
    // record fits the dragged bars, its chained record restores the pitch.
    // Time-axis stretches (actions 9, 18) widen the pitch by x1 pixels.
    // The record goes to the zoom sink when one is set. TRUE when built.
    BOOL OnTrackEnd(int x1, int y1, int x2, int y2, uint8_t* action);
    const ZoomRecord& GetZoomRecord() const { return m_zoom; }
    // The pane that scrolls and repaints for the drags; NULL: none, and
    // drag steps do nothing. The pane outlives the setting.
    void SetPane(IFigurePane* pane) { m_pPane = pane; }
    // A step of a drag: the pane's figures follow the bars dragged (the
    // first bar staying within 1 .. end - 3), its groups the vertical
    // distance, time-axis stretches the horizontal one. TRUE when it moved.
    BOOL OnTrackStep(const TrackStep& step);
    // The modal drag from the anchor over the view window (client
    // coordinates): mode 2 drags with the right button, showing a XOR band
    // unless the kind is 18 (time-axis stretch, steps passed on); other
    // modes drag with the left button, kind 17 passing its steps on. Escape
    // cancels. At the release OnTrackEnd gets the points (ordered, kind 13
    // after a band, 12 otherwise, for mode 2). 4 when the figure took the
    // gesture, else 0.
    int TrackMouse(HWND view, int mode, POINT anchor, const uint8_t* kind);
    // The last band shown by TrackMouse (empty when none).
    const RECT& LastTrackBand() const { return m_trackBand; }
    // Where zoom records go (the pane's key handler): key 1025 for kinds
    // 1 and 2, 1024 for 3 to 5.
    using ZoomSink = std::function<void(int key, ZoomRecord& record)>;
    void SetZoomSink(ZoomSink sink) { m_zoomSink = std::move(sink); }
    // Bars to ask for beyond the slots so that the indicators of the pane
    // (technical-indicator formulas by name) have their longest period
    // before the first shown bar: the visible bars plus the largest
    // parameter below 360, less the bar slots.
    int RequiredExtraBars(const std::vector<CString>& indicators) const;
    // The bar where the next period (week, month...) starts at or after a
    // bar, negative when none; the pane knows the periods.
    using PeriodStartFinder = std::function<int(int bar)>;
    void SetPeriodStartFinder(PeriodStartFinder finder) { m_periodStart = std::move(finder); }
    // Vertical lines at the period starts of the shown bars, at least 20
    // pixels apart, when the chart option asks for them and the pane gives
    // the periods; the number of lines drawn.
    int DrawPeriodSeparators(CDC* dc);
    // Applies a zoom record of the pane; TRUE only when a pitch delta took.
    BOOL SetBarPitch(const ZoomRecord& record);

    // --- interval statistics and replay ---------------------------------------
    // Fills the record for its dates (or the dragged interval); FALSE for an
    // empty range. The reference price is the close before the range (the
    // first bar's open at the start of the data).
    BOOL GetIntervalStats(IntervalStatsRecord* record) const;
    // The dialog texts of a filled record: prices in the unit and decimals,
    // the sums with their units, change, amplitude, averages and turnover.
    static IntervalStatsTexts MakeIntervalStatsTexts(const IntervalStatsRecord& record, int priceUnit, int decimals,
                                                     bool byDates);
    // An amount in thousands of yuan with its unit: "千亿", "亿" or "万".
    static CString FormatAmountSum(double thousands, int decimals, bool plainWan);
    // The interval dialog's controls: texts of 0..19 and the date pickers 20
    // (start) and 21 (end), for the dragged interval or for the pickers'
    // dates. A range that cannot be had empties texts 0..19 and gives FALSE;
    // fewer than 22 controls fill only what there is.
    BOOL FillIntervalStatsBySelection(CWnd* const* controls, int count, int priceUnit, int decimals) const;
    BOOL FillIntervalStatsByDates(CWnd* const* controls, int count, int priceUnit, int decimals) const;
    // The bars [first, last] of the dragged interval; FALSE when there is none.
    BOOL GetDraggedInterval(int* first, int* last) const;
    void SetStock(const StockCode& stock) { m_stock = stock; }
    // The pane's period: 1..5 minute periods (packed minute times), else days.
    void SetPeriod(int period) { m_nPeriod = period; }

    // Renders the figure into dc and rect at zoom level 8 with the bar in the
    // middle and a dotted yellow line through it, then restores the figure.
    int PaintAtBar(CDC* dc, int bar, const RECT* rect);

    void BeginReplay();
    void ReplayStep(int n);
    void EndReplay();
    // Draw while replaying: only the bars up to the replay position show.
    void PaintReplay(CDC* dc, const RECT* area);
    BOOL IsReplaying() const { return m_bReplaying; }
    int ReplayPosition() const { return m_nReplayPos; }
    int ReplayEnd() const { return m_nReplayEnd; }
    // The date of bar replay start + index; FALSE without bars.
    BOOL GetBarDate(int index, SYSTEMTIME* out) const;
    // The offset from the replay start of the bar closest to the date; -1 none.
    int FindBarNearDate(const SYSTEMTIME* date) const;

    // --- tips ----------------------------------------------------------------
    // "YYYY年MM月DD日除权(每十股:送..股,配..股,配股价..,红利..元)".
    static CString ExRightsTipText(const ExRightsEvent& event);
    // The data tip of a bar of the price chart: date, prices in the divisor
    // and decimals, volume, amount, change against the previous close (the
    // no-value text on the first bar) and turnover when the capital is known.
    static CString PriceTipText(const KLineRecord* bars, int count, int bar, int divisor, int decimals,
                                double tradableCapital);
    // Where the information-mine tips read the bars' lists and the memos;
    // the pane keeps it alive while set. NULL: no mines.
    void SetBarInfoSource(const IBarInfoSource* source) { m_pInfoSource = source; }
    // The tip of the mine under (x, y) near the bar: selection signal or
    // ex-rights in the bottom strip, memos above it, news titles at the
    // top. Main charts only; FALSE (tip emptied) when there is none.
    BOOL GetInfoMineTip(ChartTipText* tip, int bar, int x, int y) const;
    // What a double click on a mine near the bar opens: the ex-rights data
    // (bottom strip, the record not empty), the memos (the strip above it,
    // the bar marked) or the news of the bar in *infoBar (top strip, titles
    // there). None elsewhere or for other figures.
    enum class MineAction { None, ExRightsData, Memo, Information };
    MineAction InfoMineAt(int bar, int x, int y, int* infoBar) const;
    // The checked item of the value-axis menu for the engine's axis mode and style.
    static UINT AxisMenuCheckedItem(int axisMode, UINT engineStyle);

    // --- formula changes, the cost panel, scaled indicators ----------------------
    // The cost-panel variant beside the chart (the price-level table): it
    // shows only the moving cost distribution of the chart it is prepared
    // from, or a note where the chart shows none.
    CDrawTechKLine();
    BOOL IsCostPanel() const { return (m_wDisplayFlags & 0x4) != 0; }

    // --- value-axis side and flip -------------------------------------------------
    // Display flags: a flipped value axis (minimum at the top), and no value
    // axis of the figure's own.
    static constexpr uint16_t kDisplayFlipped = 0x8;
    static constexpr uint16_t kDisplayNoAxisSide = 0x2000;
    // The chart option "日线图, 纵坐标右边显示".
    static constexpr uint32_t kOptionValueAxisRight = 0x100000;
    // Engine styles of an axis strip and its axis on either side.
    static constexpr UINT kLeftAxisStyle = 0x10010;
    static constexpr UINT kRightAxisStyle = 0x40040;
    static bool IsValueAxisOnRight();
    bool IsAxisFlipped() const { return (m_wDisplayFlags & kDisplayFlipped) != 0; }
    // "坐标翻转": the next layout shows the axis the other way up.
    void ToggleAxisFlipped();
    // Minute figures: the value strips follow the engine's style (set by
    // their pane) instead of a left strip only.
    bool m_bSidesByStyle = false;
    // Formulas changed: code is the registered "Compile Update Data" (or one
    // less) when the formula table was recompiled, anything else when the
    // definition was edited (the indicator is bound to it again). The
    // indicator recomputes over the bars and the range follows; without a
    // definition the title takes the inverse of the background again.
    void OnViewUpdate(UINT code, const CExpression* definition);
    // The hook a chart calls on its cost panel with its rectangle; the panel
    // takes nothing from it but the call (0).
    virtual int PrepareCostPanel(const RECT*) { return 0; }
    // The chart hands its cost panel its value scale, bars and cursor bar.
    void PrepareCostPanelFrom(const CDrawTechKLine& chart);
    // The chart no longer shows the distribution (another period): the
    // panel lets go of its bars and says where it is shown.
    void DropCostPanelChart();
    // The moving cost distribution of the cursor bar (the last bar without
    // one) over this figure's plot; the legend and statistics in legend
    // (empty: the plot). 0 when nothing could be drawn.
    int DrawCostDistribution(CDC* dc, const RECT& legend);
    // Images 27, 59, 58 and 57 of the chart image list, right to left from
    // the plot's right edge, along the panel's top.
    void DrawCornerIcons(CDC* dc);
    // The program-wide cost-distribution settings and results.
    static CCostDistribution& CostDistribution();
    // The minute and index figures' indicator on its own scale: the range
    // over the first count points (raised to maxAtLeast / minFloor in the
    // pane's divisor units unless -1), rounded to the rows, the frame and
    // axes unless noFrame, then the lines and the title row.
    void DrawIndicatorScaled(CDC* dc, BOOL noFrame, int count, float maxAtLeast, float minFloor, float base,
                             int divisor, int decimals);

    // --- clicks, tips and commands --------------------------------------------
    // Mouse action codes the pane and the figure tell each other a click's
    // meaning with (the byte behind the handlers' last pointer).
    static constexpr uint8_t kActionPlainClick = 1;
    static constexpr uint8_t kActionOwnRightClick = 2;
    static constexpr uint8_t kActionWholeHistoryDrag = 7;
    static constexpr uint8_t kActionAxisOrTitleRow = 14;
    static constexpr uint8_t kActionTitleArea = 15;
    static constexpr uint8_t kActionStudyRightClick = 16;
    static constexpr uint8_t kActionWholeHistoryClick = 17;
    static constexpr uint8_t kActionStretchAll = 18;
    static constexpr uint8_t kActionTitleItem = 19;
    // The view's active style of the pan state: whole-history scaling.
    static constexpr UINT kActivePanStyle = 0x8000;
    // The title's flag that frames the value strip of the pane's active figure.
    static constexpr UINT kFrameValueStrip = 0x800;
    // The region the click hit: the value axis (its menus), the title area
    // (chart-type or indicator menu), the title row (highlighted) or a
    // title button (the close box deletes the figure, the others go to the
    // view as 28741). type 1 left, 2 right, 38 the interval release. TRUE
    // when a region took it; *deleted tells that the close box deleted the
    // figure (nothing of it may be used after).
    BOOL OnFigureClick(int type, int x, int y, uint8_t* action, bool* deleted = nullptr);
    // The figure shows its selection over the title row; the figure of the
    // same pane that showed one loses it (one selected figure per pane).
    void TakeHighlight(const RECT& row);
    // The handlers the pane routes the mouse to: the last pointer is the
    // action code (uint8_t*); the right-button ones take the view before it.
    BOOL OnLButtonDown(UINT type, int x, int y, void* action) override;
    BOOL OnRButtonDown(UINT type, int x, int y, void* view, void* action) override;
    BOOL OnRButtonUp(UINT type, int x, int y, void* view, void* action) override;
    BOOL OnLButtonDblClk(UINT type, int x, int y, void* action) override;
    // The hand cursor over a link; TRUE when the point is in the title row.
    BOOL OnMouseMove(UINT flags, int x, int y, void* extra) override;
    // The title row: from the previous group member's title end (or the
    // engine's title rectangle) plus the title offset to this title's end.
    RECT* GetTitleRect(RECT* out) const;
    // The data tip of the bar under the mouse from the first figure of the
    // group whose indicator has a line (or bar) at the point; the extra
    // line holds the bar's date. FALSE when none does.
    using CQKMinuteFigure::GetTipText;
    BOOL GetTipText(ChartTipText* tip, int bar, POINT point);
    // The parameters of the indicator edited; TRUE when accepted (the series
    // and the range then recomputed).
    BOOL EditProperties(int handle);
    // The style of the selected line study edited in its property sheet
    // (colour, width, pen style; a text study's text); TRUE when accepted.
    BOOL EditStudyProperties();
    // The stock's tradable capital in lots, for the turnover of the data
    // tip; 0 leaves it out.
    void SetTradableCapital(double lots) { m_dTradableCapital = lots; }
    // Title buttons shown over the value strip (0x20, 0x100/0x200, 0x80/0x40 close).
    void SetTitleButtons(UINT buttons) { m_nTitleButtons = buttons; }
    UINT TitleButtons() const { return m_nTitleButtons; }
    void SetTitleOffset(int offset) { m_nTitleOffset = offset; }
    int TitleOffset() const { return m_nTitleOffset; }
    int TitleEnd() const { return m_nTitleWidth; }
    int HoverState() const { return m_nHoverState; }
    const CString& LinkText() const { return m_strLinkText; }
    // Opens a link with the shell: the program installs it; FALSE without.
    using LinkOpener = std::function<BOOL(const CString& link)>;
    static void SetLinkOpener(LinkOpener opener);
    // Where the last value-axis menu was asked for (client coordinates).
    static POINT LastAxisClick();
    // The data holder's pane shows the small cells' wide zoom table.
    BOOL IsSimpleModePane() const { return m_pPane && m_pPane->IsSimpleMode() ? TRUE : FALSE; }
    IFigurePane* GetPane() const { return m_pPane; }

    // --- context menus -------------------------------------------------------
    // A command of the figure's menus: 28714 sends the dragged interval's
    // zoom record to the zoom sink, 28739 copies the interval's data; the
    // rest go to the indicator when a title item is selected, the engine is
    // highlighted or the indicator's type asks for them. FALSE when unhandled.
    BOOL OnMenuCommand(UINT id, int arg);
    // Foreign-exchange stocks: the top four bits of the market type are 0x8.
    static bool IsForexMarket(uint16_t marketType) { return (marketType & 0xF000) == 0x8000; }
    // What the value-axis menu (26010) shows.
    struct AxisMenuState {
        bool forex = false;  // keeps "反汇率"
        int axisMode = 0;
        UINT engineStyle = 0;
        bool flipped = false;
        bool inverseRate = false;
    };
    // The first submenu of the value-axis menu readied: "反汇率" only for
    // foreign exchange, the axis item checked, flip and inverse-rate marks.
    static void PrepareAxisMenu(CMenu* popup, const AxisMenuState& state);
    // The period menu (26033): "180分钟线" only for foreign exchange.
    static void PreparePeriodMenu(CMenu* popup, bool forex);
    // The chart-type menu (26009) and overlay menu (26080): the radio mark
    // on the shown type when it is one of the five bar types.
    static void PrepareChartTypeMenu(CMenu* popup, UINT chartType);
    // The menu a right button release away from the figure's regions shows:
    // 26005 after an interval drag (type 38), 26080 for an overlaid stock,
    // 26009 for a price chart, else 26006; 0 for type 0.
    static UINT ContextMenuId(int type, bool overlay, const CTechAnalysisObj* indicator);

protected:
    // Figures that lay out their own points (the minute figures).
    void SetLayoutPitch(double pitch) { m_dLayoutPitch = pitch; }

private:
    struct AverageLine {
        int period;  // 0: values given, not averaged
        CColorItem color;
        std::vector<CalcValue> values;
        uint32_t flags = 0;
        CString name;
        LineSource source;
    };
    // The title row and the window's extreme prices.
    void DrawTitle();
    // The shown figure of the group whose title this one's follows; none
    // for the first.
    const CDrawTechKLine* TitleBefore() const;
    // A figure merged into another's group draws over that figure's plot
    // and shares its value axis: the group's first shown member draws the
    // frame, grid and axis labels once, so two sets of labels never overlap.
    bool SharesValueAxis() const;
    // The chart image before a following title: by the kind of figure.
    int TitleSeparatorIcon() const;
    // The lines' values from bar `from` on; those before it stay.
    void ComputeAverages(int from = 0);
    void ComputeIndicator(int from = 0);
    std::unique_ptr<CTechAnalysisObj> m_indicator;
    void ComputeValueRange();
    // The range over the shown window of every figure of the group.
    bool GroupWindowRange(double* lo, double* hi) const;
    // The dragged axis shows its positions times the value step.
    void TakeDraggedRange();
    int m_nDragSpan = 0;
    float m_fDragLow = 0.0f;
    float m_fDragHigh = 0.0f;
    double m_dDragAnchor = 0.0;
    double m_dDragStep = 0.0;
    // Highest and lowest shown value over bars [from, to); false when none.
    bool RangeOver(int from, int to, double* lo, double* hi) const;
    void TakeRange(double lo, double hi);
    // What the lines' values are divided by for the axis and the title: 1
    // for a formula calculated over the prices themselves.
    int ValueDivisor() const
    {
        return m_indicator && m_indicator->HasRealPriceValues() ? 1 : m_nPriceDivisor;
    }
    // The pitch set directly: body = pitch - 1, a quarter less above 3.
    void SetPitchDirectly(double pitch);
    BOOL ApplyPitchDelta(const ZoomRecord& record);

    const KLineRecord* m_pBars = nullptr;
    int m_nBarCount = 0;
    int m_nFirstBar = 0;
    double m_dPitch = 0.0;
    double m_dBody = 0.0;
    double m_dLayoutPitch = 0.0;
    bool m_bWide = false;
    bool m_bShowBars = true;
    const CColorItem* m_pOverlayColor = nullptr;
    // The range over every member of the group that shows bars, when an
    // overlaid stock is among them: the chart and its overlays share one
    // value axis. False when there is no overlay.
    bool OverlaidRange(double* lo, double* hi) const;
    std::vector<AverageLine> m_averages;
    int m_nPendingFirstBar = -1;
    int m_nPageOffset = 0;
    FigureRepaint m_repaint = FigureRepaint::None;
    RECT m_dirty{};
    ZoomRecord m_zoom;
    ZoomSink m_zoomSink;
    PeriodStartFinder m_periodStart;
    int DrawPeriodSeparatorLines();
    StockCode m_stock{};
    int m_nPeriod = 6;
    bool m_bReplaying = false;
    bool m_bPaintingReplay = false;
    int m_nReplayPos = 0;
    int m_nReplayStart = 0;
    int m_nReplayEnd = 0;
    int m_nReplayWindow = 0;
    int m_nReplayLevel = 0;
    double m_dReplayPitch = 0.0;
    const IBarInfoSource* m_pInfoSource = nullptr;
    IFigurePane* m_pPane = nullptr;
    UINT m_nTitleButtons = 0;
    // The cost panel's chart, set by PrepareCostPanelFrom: the scale of its
    // engine and its cursor bar.
    int m_nCostCursor = -1;
    // The panel's chart shows the distribution: the panel has no pane of
    // its own to ask, the chart's pane answered when it handed its bars.
    bool m_bCostChartShows = false;
    void DrawCostPanel(CDC* dc);
    // The chart's part in the moving cost distribution while it paints.
    void DrawChartCostDistribution(CDC* dc);
    double m_dTradableCapital = 0.0;
    int m_nTitleOffset = 0;
    int m_nHoverState = -1;
    CString m_strLinkText;
    // Loads the menu resource, readies its first submenu and shows it.
    BOOL ShowMenu(UINT id, int x, int y, bool mainOwner, const std::function<void(CMenu*)>& prepare);
    BOOL ShowContextMenu(UINT id, int x, int y);
    // Whether the indicator may start dragging one of its lines at the point.
    bool LineUnderPoint(int x, int y) const;
    // The tip text of this figure's indicator for the bar and the hit line.
    void BuildTip(ChartTipText* tip, int bar, int line) const;
    RECT m_trackBand{};
    BOOL TrackStepUnguarded(const TrackStep& step);
    // The bar itself when it has a list and a mark of the mask, else the
    // first of bar - 3 .. bar + 2 that has both; -1 when none.
    int FindMarkedBar(int bar, uint16_t mask) const;
};
