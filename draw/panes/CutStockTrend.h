#pragma once
// The minute-trend pane: one stock's trading day as a price line with its
// average-price line, the minute volumes below, a time axis and the cursor
// quote; full-day answers fill it and pushed quotes extend it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "draw/figures/IndexSeriesFigure.h"
#include "draw/figures/TStockTrend.h"
#include "draw/figures/TStockTrendOverlay.h"
#include "draw/panes/CutBase.h"
#include "draw/panes/OutsideData.h"
#include "draw/panes/EtfLineColorMap.h"
#include "draw/panes/MinuteSeries.h"
#include "draw/panes/PaneTimer.h"

class CStockInfo;

// Chart types of the pane.
constexpr int kChartTrend = 48;
constexpr int kChartBuySellForce = 49;
constexpr int kChartVolumeRatio = 50;
constexpr int kChartOpenInterest = 51;
constexpr int kChartEtfLines = 52;

class CCutStockTrend : public CCutBase {
public:
    static constexpr UINT kMultiDayStyle = 0x200000;
    static constexpr UINT kCompactStyle = 0x4000;
    // "当日分时", and the base of "最近2日" ... (base + extra days).
    static constexpr UINT kOneDayCommand = 30068;
    static constexpr UINT kDaysCommandBase = 30146;

    CCutStockTrend(const RECT* rect, CQKView* view, const CStockInfo* stock);

    ~CCutStockTrend() override;
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    // The figures over the rectangle by chart type: the trend figure on top,
    // the volume below it and the chart type's lower figure at the bottom.
    int LayoutChildren(const RECT& rect, CQKView* view, int proportional) override;
    void Draw(CDC* dc, const RECT* area) override;
    void OnUpdate(void* answer, CQKView* view, int length) override;
    BOOL OnMouseMove(UINT flags, int x, int y, void* extra) override;
    BOOL OnLButtonDown(UINT flags, int x, int y, void* extra) override;
    int OnKeyDown(UINT key, UINT low, UINT high) override;
    void OnCrossCursorMove(int point, int y, CQKView* view) override;
    int GetCursorBar() override { return m_nCursorIndex; }
    // The full-day request (0x0301) of the stock.
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray* packets,
                      CWordArray* lengths) override;
    void RequestData() override;
    // The fund lines' request: kind 1 (0x0306) names the lines shown, any
    // other kind (0x0308) sends the map's four fixed words. NULL without a stock.
    void* BuildEtfLineRequest(const CStockInfo* info, BYTE serial, short* length, int kind) const;

    // Switches to the stock: a day of the market's trading minutes + 1 points
    // (241 when the market gives none); -1 for NULL.
    int OnStockChanged(const CStockInfo* stock);
    // A full-day answer (0x0301) with its length when known (-1: trust its count).
    void OnAnswer(const uint8_t* answer, int length);
    // The day's points directly (the date is YYYYMMDD).
    void SetDay(int32_t date, std::span<const minute_series::Item> items, int32_t quoteOpen);
    // A pushed quote for the minute index of the day; a futures contract's
    // push also carries its open interest (0: none).
    bool OnPush(int minute, int32_t price, uint32_t cumulativeVolume, int32_t openInterest = 0);
    // Pushed quote records (0x0A01): each record of the stock extends or
    // updates the day at its minute.
    void ApplyPushedQuotes(const uint8_t* answer, int length);
    // The pushed open interest of a futures contract at the point (the gap
    // before it keeps the last value).
    void PushOpenInterest(int point, int32_t openInterest);
    // 48..51 (52 is taken as 48), also into the view's page record.
    void SetChartType(int type);
    // extraDays 1..11 past days beside today (the multi-day chart); 0 one
    // day. The days held stay (beyond the new count the oldest go); the
    // next request asks for those missing.
    static constexpr int kMaxExtraDays = 11;
    void SetMultiDay(int extraDays);
    bool IsMultiDay() const { return TestStyle(kMultiDayStyle) != 0; }
    // The value axes of a cell of a page of several days: engine style bits
    // (left 0x10010, right 0x40040) set and cleared on the price and volume
    // figures at every layout, after the chart options had their say.
    void SetAxisSides(UINT set, UINT clear);
    // A day of a page of several days, offset trading days before today (0
    // today): a multi-day chart of that one day. A past day asks for itself
    // by its offset, takes its date from the answer and no pushed quotes.
    void SetDayOffset(int offset);
    int DayOffset() const { return m_nDayOffset; }
    // The chart variant: 2 hands the price figure an empty title (a cell of
    // a page of several days, whose caption names the stock); any other
    // state sets (nonzero) or clears (0) the price figure's bits 0x20020.
    void SetTrackState(int state) override;
    int GetTrackState() override { return m_nTrackState; }
    // The minute-trend panes of one page of several days, shared by them:
    // the page lists its panes there, and a pane leaves it as it goes.
    using TrendFigureList = std::vector<CCutStockTrend*>;
    void SetTrendFigureList(TrendFigureList* list) { m_pTrendList = list; }
    TrendFigureList* GetTrendFigureList() const { return m_pTrendList; }
    // The title the price figure shows before its prices: the stock's name.
    const CString& TrendTitle() const { return m_trendTitle; }
    // The date of a point: its past day's, else the trading date.
    int32_t PointDate(int point) const;
    // The trading day (YYYYMMDD) the next full-day answer belongs to.
    void SetTradingDate(int32_t date) { m_nDate = date; }
    // The past day (YYYYMMDD, a negative date for the market's current one)
    // the history window shows: the chart empties and its requests ask for
    // that day. NULL only notes the market's current date.
    void OpenHistoryTrend(const int32_t* day);
    int32_t HistoryDate() const { return m_nHistoryDate; }

    // The clock minute of a point: its place in the trading sessions.
    int PointClockMinutes(int point) const;
    // "%02d:%02d" (type 1) or the digits "%02d%02d%02d%02d" of month, day,
    // hour and minute (type 0).
    CString GetExportText(int point, int type) const;
    // "%04d/%02d/%02d %s": the day and its weekday.
    CString DayCaption() const;

    // --- operations: keys, menu commands, overlays, export -----------------
    static constexpr int kMaxOverlays = 3;
    // One overlaid stock: its own day of minutes drawn on the pane's scale
    // as the percentage from its previous close.
    struct Overlay {
        std::unique_ptr<CStockInfo> stock;
        std::vector<int32_t> prices;
        std::vector<int32_t> volumes;
        std::vector<int32_t> averages;
        int32_t previousClose = 0;
        COLORREF color = 0;
        // Draws the prices over the price figure on the shared percent scale.
        std::unique_ptr<CDrawTStockTrendOverlay> figure;
    };
    // Up and Down change the days of the multi-day chart, End and Home (and
    // the keypad's * and /, the period and slash keys) the bottom chart.
    int OnOperationKey(UINT key);
    int OnMenuCommand(UINT command, LPARAM param) override;
    // A stock the stock picker chose to overlay (the main chart's command
    // word, code 13): added, and its day of minutes asked for. Ignored by
    // the compact, tick, history and multi-day charts.
    BOOL OnCommand(UINT id, LPARAM record) override;
    // The overlay of the stock, made when missing; NULL for the pane's own
    // stock or beyond the limit (then after the warning box).
    Overlay* AddOverlay(const CStockInfo* stock);
    Overlay* FindOverlay(const CStockInfo* stock);
    void RemoveOverlays();
    // Tests the overlaid stocks' names in the title row; the one under the
    // point becomes the selected overlay. True when one was hit.
    bool HitOverlayLegends(int x, int y);
    // The selected overlay goes; false when none is selected.
    bool RemoveMarkedOverlays();
    bool RemoveOverlaysWhere(const std::function<bool(const Overlay&)>& gone);
    // The overlay of the stock goes and the stock (the stock table's entry)
    // waits as the pending stock; nothing without a view or such an overlay.
    void MarkPendingStock(const CStockInfo* stock) override;
    // The pending stock overlaid again (over the limit of the others) and
    // its day asked for; the pending stock is cleared.
    void CommitPendingStock() override;
    int OverlayCount() const { return static_cast<int>(m_overlays.size()); }
    bool HasOverlays() const override { return !m_overlays.empty(); }
    // A minute answer (0x0302) of an overlaid stock; FALSE when it is none.
    BOOL OnOverlayAnswer(const uint8_t* answer, int length);
    // The title row over the price figure: the stock's name, the chart's
    // name, the price of the cursor's (else the last) point with its change,
    // percent change and lots, then the overlaid stocks' names in their
    // lines' colours; the x where the row ends.
    int BuildTitle(void* drawer, void*) override;
    // "分时", or "最近%d日分时" with the days of the multi-day chart.
    CString ChartName() const;
    int ExtraDays() const { return IsMultiDay() ? m_nExtraDays : 0; }
    // The text export for formats other than 2 (the picture).
    int SaveAs(CString path, int format, CWnd* owner) override;
    CString ExportText(int format) const;
    // The release of the trend figure's interval drag (flags 38) brings the
    // interval menu, whose 阶段统计 (28716) the page shows.
    // A plain release on an overlaid stock's name offers 删除叠加 for it.
    BOOL OnRButtonUp(UINT flags, int x, int y, void* view, void* extra) override;
    BOOL OnOverlayLegendRelease(int x, int y);
    // A right press on the prices starts the trend figure's interval drag;
    // a press that never moves goes back to the page for its menu.
    BOOL OnRButtonDown(UINT flags, int x, int y, void* view, void* extra) override;
    // The dragged points (from and to -1), or the caller's times of day
    // (hhmm), as the trade statistics take them: the record's caller words
    // 0 and 1 get the first and last point's time of day.
    BOOL GetIntervalStats(IntervalStatsRecord* record) const;
    // The chart menu: -1 for the compact charts, else 24300.
    int GetContextMenuId(UINT, int x, int y) override;
    // The "查看" items: the open-interest item only for futures, the radio
    // item of the chart type, and with the multi-day chart its day count.
    void PreparePopupMenu(HMENU menu) const;
    // A fund line of the line menu shown or taken away; the lines shown.
    void ToggleEtfLine(uint16_t id);
    const CEtfLineColorMap& EtfLines() const { return m_etfLines; }
    void SetStockFacts(const minute_series::StockFacts& facts) { m_facts = facts; }

    const minute_series::MinuteSeries& Series() const { return m_series; }

    // --- information mines: minutes with information items -------------------
    // A packet the outside data library answers (the current serial, a type
    // with low nibble 3 and middle nibble 1): its groups become the pane's.
    void OnLocalUpdate(void* packet, CQKView* view, int length) override;
    // The groups from now on, placed on the day's points.
    void SetInfoMines(std::vector<InfoMineGroup> groups);
    // Each item's minute (its time / 100 as hhmm in the market's sessions)
    // marks the point with its group; the view repaints the pane.
    void ApplyInfoMines();
    // The group of the point's items, -1 when it has none.
    int InfoMineGroupAt(int point) const;
    const std::vector<InfoMineGroup>& InfoMines() const { return m_infoMines; }
    // The requests deferred by PgUp and PgDn, sent 150 ms after the last press.
    const CPaneTimer& RequestTimer() const { return m_requestTimer; }
    int PointsPerDay() const { return m_nPointsPerDay; }
    int ChartType() const { return m_nChartType; }
    int32_t Date() const { return m_nDate; }
    // The plots of the trend and volume figures, and the time axis under
    // the lowest figure shown.
    RECT PriceRect() const;
    RECT VolumeRect() const;
    RECT TimeAxisRect() const;
    CDrawTStockTrend& TrendFigure() { return *m_trend; }
    CDrawTVolume& VolumeFigure() { return *m_volume; }
    CDrawTIndexSeries& VolumeRatioFigure() { return *m_volumeRatio; }
    CDrawTIndexSeries& BuySellForceFigure() { return *m_buySellForce; }
    CDrawTIndexSeries& OpenInterestFigure() { return *m_openInterest; }
    CDrawTStockTrend& EtfLineFigure() { return *m_etfFigure; }
    // The figure at the bottom: the volume figure or the chart type's own.
    CDrawTechKLine* LowerFigure() const { return m_lowerFigure; }
    // The buy/sell force (0x0303) and open interest (0x060B) of the stock.
    void OnBuySellForce(const uint8_t* answer, int length);
    void OnOpenInterest(const uint8_t* answer, int length);
    int PointX(int point) const;
    int PriceY(int32_t price) const;

private:
    // An information answer of the stock's minutes (through the information
    // service's reader); TRUE when taken.
    bool TakeMinuteInformation(const uint8_t* answer, int length);
    // A request of the type for the stock's day: the full day, its buy/sell
    // force or its open interest.
    void* DayRequest(uint16_t type, const CStockInfo* info, BYTE serial, short* length) const;
    // The history window's day (0x0304, 0x0309 for the kinds that keep
    // their days apart) with its date.
    void* HistoryDayRequest(const CStockInfo* info, BYTE serial, short* length) const;
    int32_t m_nHistoryDate = 0;
    // A past day by its offset in trading days before today (0x0304, or
    // 0x0309 for the kinds that keep their days apart; 40 bytes).
    void* PastDayRequest(const CStockInfo* info, BYTE serial, short* length, int offset) const;
    // One past-day request for each earlier day of the multi-day chart not
    // held yet, counted back from the chart's own last day.
    void AddEarlierDayRequests(const CStockInfo* info, BYTE serial, CPtrArray* packets, CWordArray* lengths) const;
    int m_nDayOffset = 0;
    // One day of a page of several days (SetDayOffset): the page pages
    // through the stocks and keeps the day over a stock change.
    bool m_bDayOfPage = false;
    // A cell's own past day has come (its date is the chart's date).
    bool m_bOwnDayKnown = false;
    void CreateFigures();
    // The chart type of the view's page record (48 outside 49..52; 48 for
    // the compact chart; 51 for futures and foreign indices, written back).
    void TakeChartTypeOfView(const CStockInfo* stock);
    // The fund-line chart's own menu at the cursor: the lines shown are
    // checked, a line chosen is shown or taken away, 返回 goes to the main
    // window.
    void TrackEtfLineMenu();
    std::vector<MinuteLine> m_etfLineRefs;  // the fund lines as the figure draws them
    // The series of the pane to every figure, from the point first changed.
    void FeedFigures(int firstChanged);
    // Every figure spans the points of the chart (more in a multi-day chart).
    void SetFigureSlots();
    CDrawTechKLine* LowerFigureOf(int chartType) const;
    void DrawCursor(CDC* dc);
    // Every overlay figure over the price figure's rectangle.
    void PlaceOverlays();
    // The day with its header (0x0302) of an overlaid stock, at once.
    void RequestOverlayDay(const CStockInfo& stock);
    // Drops the overlay figures from the pane's children.
    void DetachOverlayFigures();
    void ComputeRange();
    // The next or previous bottom chart of the market's cycle.
    int NextChartType(bool forward) const;

    minute_series::MinuteSeries m_series;
    std::vector<InfoMineGroup> m_infoMines;
    std::vector<int> m_mineGroups;  // per point: the group of its items, -1 none
    // The points as records: price, info-mine flag and group.
    std::vector<MinutePoint> m_pricePoints;
    bool m_bInfoMinesUpdated = false;
    bool m_bInfoMinesShown = false;
    minute_series::StockFacts m_facts;
    // The previous close a past day's answer carried (0: the stock's): the
    // 0% line and the changes of a history day are measured from it.
    int32_t m_nDayReference = 0;
    int32_t DayReference() const { return m_nDayReference > 0 ? m_nDayReference : m_facts.previousClose; }
    int m_nPointsPerDay = 241;
    int m_nExtraDays = 2;
    UINT m_axisSidesSet = 0;
    UINT m_axisSidesClear = 0;
    // The points across the chart: a day, or the days of the multi-day chart.
    int ChartPoints() const;
    // A history-day answer (0x0304, 0x0309).
    void OnHistoryDay(const uint8_t* answer, int length);
    int m_nChartType = kChartTrend;
    int m_nCursorIndex = -1;
    int m_nCrossY = -1;
    int32_t m_nDate = 0;
    // The serial of the pane's own last request: its answer is taken even
    // when other panes (the other cells of a multi-stock page) asked after it.
    uint8_t m_nRequestSerial = 0;
    bool m_bRequestSent = false;
    int m_nPriceDivisor = 1000;
    int m_nPriceDecimals = 2;
    std::vector<uint16_t> m_sessions;  // pairs of minutes of the day, 0xFFFF at the end
    CPaneTimer m_requestTimer{[this] { RequestData(); }};
    std::unique_ptr<CDrawTStockTrend> m_trend;
    std::unique_ptr<CDrawTVolume> m_volume;
    std::unique_ptr<CDrawTIndexSeries> m_volumeRatio;
    std::unique_ptr<CDrawTIndexSeries> m_openInterest;
    std::unique_ptr<CDrawTStockTrend> m_etfFigure;
    std::unique_ptr<CDrawTIndexSeries> m_buySellForce;
    CDrawTechKLine* m_lowerFigure = nullptr;
    PercentScale m_percentScale;
    // The day's bid and ask totals (0x0303) and open interest (0x060B).
    std::vector<int32_t> m_bidTotals;
    std::vector<int32_t> m_askTotals;
    std::vector<int32_t> m_openInterestValues;
    int m_nForceCount = 0;
    int m_nInterestCount = 0;
    std::vector<std::unique_ptr<Overlay>> m_overlays;
    CEtfLineColorMap m_etfLines;
    int16_t m_nOverlayLegendRight = 0;
    int m_nLegendWidth = 0;  // the stock's name in the title face
    int m_nTrackState = -1;  // -1: none stored yet
    CString m_trendTitle;
    TrendFigureList* m_pTrendList = nullptr;
};

// The pane of the minute-trend class of the factory.
void RegisterTrendPane();
