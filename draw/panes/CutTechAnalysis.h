#pragma once
// The technical-analysis pane: one stock in one K-line period as a column
// of figure groups (the main K-line group on top, indicator sub-charts
// below, splitter bars between), with its data holders, requests, answers,
// live bar merge, zoom, cross cursor, information panel, time axis, export
// and fund-flow files.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "draw/base/IndicatorSetRecord.h"
#include "draw/figures/BarInfoSource.h"
#include "draw/figures/FigurePane.h"
#include "draw/figures/TechKLine.h"
#include "draw/panes/BarTime.h"
#include "draw/panes/ChartDataHolder.h"
#include "draw/panes/CutBase.h"
#include "draw/panes/KLineDataHolder.h"
#include "draw/panes/OutsideData.h"
#include "draw/panes/TechStyleRecord.h"

class CStockInfo;

// Figure ids of the pane.
constexpr UINT kFigureMain = 0x20000;
constexpr UINT kFigureVolume = 0x20001;
constexpr UINT kFigureBottom = 0x20002;
constexpr UINT kFigureNetValue = 0x20003;
// The market's index drawn over the main chart of a page that follows it.
constexpr UINT kFigureIndexOverlay = 0x20004;

// Bar modes of the pane.
constexpr int kBarModePlain = 28748;
constexpr int kBarModeCompressed = 28749;

// The name of the entry at an index of the program-wide list of common
// indicators, empty outside the list; whoever keeps the list installs it.
using CommonIndicatorSource = std::function<CString(int index)>;
void SetCommonIndicatorSource(CommonIndicatorSource source);


class CCutTechAnalysis : public CCutBase, public IFigurePane, public IBarInfoSource {
public:
    // figureCount 1..3 (else 3) figures of the default set; period 1..10 (else 6).
    CCutTechAnalysis(const RECT* rect, CQKView* view, const CStockInfo* stock, int figureCount, int period,
                     uint8_t chartKind = 0, uint8_t simpleMode = 0);
    // A page's own chart: the K-line alone with the market's index over it
    // (the given index, else the Shanghai or Shenzhen index by the stock's
    // market); the index follows every stock the page switches to.
    CCutTechAnalysis(const RECT* rect, CQKView* view, const CStockInfo* stock, int period,
                     const CStockInfo* indexStock);
    ~CCutTechAnalysis() override;

    // --- drawing object ----------------------------------------------------
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    void Draw(CDC* dc, const RECT* area) override;
    void OnUpdate(void* answer, CQKView* view, int length) override;
    // "Compile Update Data" (its number or one less): the bars are prepared
    // again (ex-rights may have changed) and every figure is bound again to
    // the formula table as it now stands, keeping the user's window.
    void OnViewUpdate(CQKView* view, UINT code, LPARAM extra) override;
    // An answer with its length when the caller knows it (-1: trust its count).
    void OnAnswer(const uint8_t* answer, int length);
    // Extra per-bar data of a calculation channel (1..99): kept for the
    // channel, replacing what it had; false when refused (another channel,
    // no data, or data running past the packet).
    bool OnExtraDataAnswer(const uint8_t* answer, int length);
    // A packet the outside data library answers (its serial, a type with
    // low nibble 2 and middle nibble 1): its rows mark the bars of their dates.
    void OnLocalUpdate(void* packet, CQKView* view, int length) override;
    // The bars' information rows from now on; the main bars are marked again
    // (flags 0x2001 on a bar with a row) and, without the cross cursor, the
    // chart goes to the newest bar.
    void ApplyBarInfoRows(std::vector<BarInfoRow> rows);
    const std::vector<BarInfoRow>& BarInfoRows() const { return m_infoRows; }
    // The data of the channel; NULL when none came.
    const std::vector<uint8_t>* ExtraData(int channel) const;
    // Bars the server said it holds (-1: no more to come).
    int ReceivedHistoryCount() const { return m_nReceived; }
    int OnKeyDown(UINT key, UINT low, UINT high) override;
    // Enter on a day chart: the day under the cursor, when it is not the
    // market's current one, goes to the page (command 40003) for the history
    // window; 40003 on every day chart with bars, else 0.
    int AnnounceCursorDay();
    int JumpDate() const { return m_nJumpDate; }
    BOOL OnMouseMove(UINT flags, int x, int y, void* extra) override;
    BOOL OnLButtonDown(UINT flags, int x, int y, void* extra) override;
    BOOL OnLButtonUp(UINT flags, int x, int y, void* extra) override;
    // A double click on a sub-chart shows its indicator alone below the main
    // chart; the next one brings the sub-charts back in their order. FALSE
    // on the main chart or outside the figures.
    BOOL OnLButtonDblClk(UINT flags, int x, int y, void* extra) override;
    void RequestData() override;
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray* packets,
                      CWordArray* lengths) override;
    int SaveAs(CString path, int format, CWnd* window) override;
    int LayoutChildren(const RECT& rect, CQKView* view, int proportional) override;
    void OnCrossCursorMove(int bar, int y, CQKView* view) override;
    int GetCursorBar() override { return m_nCursorBar; }
    // A notification of the view goes to each visible figure until one
    // takes it (line studies: 1 copy, 2 delete, 3 delete all, 4 the list);
    // code 0 is not passed on.
    int OnViewNotify(CQKView* view, int code, int any) override;

    // --- the user's line studies ---------------------------------------------
    // A press over a figure: with a study kind picked in the view (the low
    // word of its line-drawing state) that study is created at the point and
    // its first handle follows the mouse; a press on a study selects it and
    // drags the handle under the point, or the whole study. TRUE when a
    // study took the press.
    BOOL PressLineStudy(int x, int y);
    // A left press offered to the figures: first to the figure under the
    // point with no action (its regions; a press on one of its lines drags
    // the figure to another group), then with the place's action (17 on the
    // time axis: the bottom figure's whole-history drag, 1 elsewhere). A
    // press on a value axis makes its figure active. TRUE when taken.
    BOOL PressFigures(UINT flags, int x, int y);
    // Drags the figure with the mouse until the button is released: dropped
    // on another group it joins it, on a group's top 20 pixels it becomes a
    // group of its own there, outside the view it is deleted; Esc cancels.
    // 0 when nothing changed.
    int DragFigure(UINT id, int x, int y);
    // The drop target under the point: a figure id (merge, or with asOwnGroup
    // a new group at that figure's group), -100 a new group at the top, -200
    // at the bottom, -1 none.
    int HitTestDropTarget(int x, int y, UINT sourceId, bool* asOwnGroup) const;
    // The dragged handle (or study) to the point; FALSE when nothing is dragged.
    BOOL DragLineStudy(int x, int y);
    BOOL IsDraggingLineStudy() const { return m_studyDrag.has_value(); }
    // The figure whose study is selected; NULL when none is.
    CDrawTechKLine* FigureWithSelectedStudy() const;
    // Keys for the selected study: Delete removes it, the arrows move it
    // (with Ctrl only its second anchor), plus and minus change the step.
    BOOL OnLineStudyKey(UINT key);
    // The right button on a line study selects it; its release opens the
    // study's menu (属性, 删除, 全部删除), whose command the pane carries
    // out. A press on a figure's value axis or title strip shows that
    // figure's menu (the axis menu, the chart-type or indicator menu) and
    // takes the release too. Other right clicks are left to the page's
    // menus (FALSE).
    BOOL OnRButtonDown(UINT flags, int x, int y, void* view, void* extra) override;
    BOOL OnRButtonUp(UINT flags, int x, int y, void* view, void* extra) override;
    // A figure's popup at the point (the pane's coordinates): the chosen
    // command runs at once, the pane's own first, else the figure's, else it
    // goes to the view's window. FALSE when the popup could not be shown.
    BOOL PopupObjectMenu(CMenu* popup, int x, int y, bool mainOwner) override;
    BOOL PostViewCommand(UINT id, intptr_t arg) override;
    // The line-study commands of the chart page: 30292..30310 pick the kind
    // the next press draws, 30311, 30312, 30314 and 30315 go to the figures
    // as notifications 4, 3, 1 and 2, 30313 edits the selected study's
    // properties, 30316 stores the main chart's studies in the stock's file
    // and 30317 loads them again in place of those shown. -1 for other ids,
    // else the command's result.
    int OnLineStudyCommand(UINT id);
    BOOL StoreLineStudies();
    // The main chart's studies from the stock's file, in place of those shown;
    // the number now shown.
    int ReloadLineStudies();

    // --- pane operations ---------------------------------------------------
    // Switches to the stock; returns the zoom level reached (0 when nothing changed).
    int OnStockChanged(const CStockInfo* stock, bool keepZoom = false);
    // Sets the period (-1 keeps it) and switches to the stock again.
    int SetPeriod(int period, const CStockInfo* stock);
    // One zoom step (+1 narrower bars to -1 wider); the level reached. A
    // step back with saved zoom records restores the newest record instead.
    int ZoomBy(int step);

    // --- menu commands and the zoom history ---------------------------------
    int OnMenuCommand(UINT id, LPARAM param) override;
    // What a page passes on from "Compile Drag Data": 4098 a formula (in a
    // PaneFormulaRecord) becomes the indicator of the first lower figure;
    // 4117 fills an IndicatorSetRecord with the pane's set; 4096 loads one.
    BOOL OnCommand(UINT id, LPARAM record) override;
    // 26033 on the time axis, 26034 in the simple mode, else 24400.
    int GetContextMenuId(UINT, int x, int y) override;
    // A zoom record from a figure's zoom tracking: key 1025 applies kinds 1
    // and 2 and saves their undo record; key 1024 applies 3 and 4, 5 clears.
    int OnZoomRecord(int key, ZoomRecord& record);
    void ClearZoomHistory() { m_zoomHistory.clear(); }
    int ZoomHistorySize() const { return static_cast<int>(m_zoomHistory.size()); }
    // The newest saved record back on every figure; FALSE when none is saved.
    BOOL PopZoomRecord();
    // Esc: a saved zoom goes back first, then the cross cursor goes.
    int EndTracking() override;
    // A live quote of the main stock at the clock minute of the trading date.
    bar_time::MergeResult ApplyQuote(const bar_time::LiveQuote& quote, int tradingDate, int clockMinutes,
                                     int quoteSecond = 0);
    // Deletes a figure: 0 refused (no such figure, or the main chart without
    // flag 2), 2 deleted. A group left empty goes with one splitter bar.
    int DeleteFigure(UINT id, UINT flags);
    using IFigurePane::DeleteFigure;
    // Moves a figure into the group of the target (merge), or, as its own
    // group, splits it off above the target or swaps single groups. -100 is
    // above the first group, -200 below the last. 0 for invalid ids, else 1.
    int MoveFigureToGroup(UINT sourceId, int targetId, bool asOwnGroup);
    // Adds a stock drawn over the main chart, its closes scaled to the main
    // stock's first visible close; its bars come with its history answer.
    // -1 when refused: no stock, the stock already shown, no main bars, or
    // the limit (3 overlays, 2 beside a pinned stock; the pinned stock itself
    // always passes), which says so in a message box.
    // A K-line figure of its own in the main group, its candles in the
    // overlay's line colour on the main chart's value axis.
    // Without request the overlay's bars come with the pane's next requests.
    int AddOverlayStock(const CStockInfo* stock, bool request = true);
    void RemoveOverlays();
    // A stock change to an overlaid stock: that overlay goes and the stock
    // is pinned, so that the next change to another stock overlays it again.
    void MarkPendingStock(const CStockInfo* stock) override;
    // The pinned stock overlaid again (it passes the overlay limit); nothing
    // without one.
    void CommitPendingStock() override;
    int OverlayCount() const { return static_cast<int>(m_holders.size()) - 1; }
    bool HasOverlays() const override { return m_holders.size() > 1; }
    bool FollowsMarketIndex() const { return m_bAutoIndexOverlay; }
    KLineDataHolder* Holder(int index) const { return m_holders[static_cast<size_t>(index)].get(); }
    // Prices shown inverted (the rate's inverse) or not.
    void SetInverseRate(bool on);
    void SetBarMode(int mode);
    // Day, week, month and multi-day bars adjusted for the stock's ex-rights
    // events, forward (0x20000) or backward (0x40000); 0 shows them as they are.
    void SetExRightsMode(int mode);
    // The mode the chart options hold: forward, backward or 0.
    static int ExRightsModeOfOptions();
    // Fills the layout record's part of the pane; nothing with skip.
    void ExportStyle(TechStyleRecord* record, int skip) const;
    // The indicator names of the groups, "KLINE,MA,净值;VOL;MACD;".
    std::string ArrangementText() const;
    // Every figure's indicator name, groups in order.
    std::vector<CString> IndicatorNames() const;
    // The first bar at or after the bar that starts a period of the time
    // axis (a new month on day charts, a new year on week, month and
    // multi-day charts, a new hh:mm on minute charts), its label in text;
    // -1 when none. The bar before is the reference (1980-01-01 and no
    // time of day for the first bar).
    int FindPeriodStart(int bar, CString* text) const;
    // A formula put into the pane (an indicator dropped on it or picked
    // from the common indicators): with Ctrl, or when there is no sub-chart
    // to take it, a new sub-chart below the others; otherwise it replaces
    // the first sub-chart's indicator (the one with a selected line, else
    // the first shown; a main-group figure gives the last group's first).
    // 0 when nothing changed.
    int PutFormula(const std::string& name, bool newSubChart);
    // The first sub-chart's indicator moved to the next or previous name of
    // the bottom indicator list (* and /, End and Home without the cursor).
    int StepFirstSubIndicator(bool forward);
    // 29036..29066: the common indicator of the entry id - 29037 put into
    // the pane (a new sub-chart with Ctrl). 0: the command goes no further.
    int OnCommonIndicatorCommand(UINT id);

    // --- what the figures ask of the pane while the mouse drags them --------
    void ScrollFigures(int firstBar, int action) override;
    void ScrollFigure(CDrawTechKLine* figure, int dx, int action) override;
    void ScrollGroup(CDrawTechKLine* member, int firstBar) override;
    void DragValueAxes(CDrawTechKLine* member, int dy, int action) override;
    void Repaint() override { CCutBase::Repaint(); }
    HWND ViewWindow() const override { return CCutBase::ViewWindow(); }
    bool IsSimpleMode() const override { return m_bySimpleMode != 0; }
    bool IsForexStock() const override { return MainData() && (MainData()->m_stock.m_wMarket & 0xF000) == 0x8000; }
    bool IsInverseRate() const override { return m_bInverseRate; }
    // The pan state (0x8000, whole-history scaling) and its drag-step bits
    // are the pane's own style bits: the page sets them on its active object.
    bool TestActiveStyle(UINT mask) const override { return TestStyle(mask) != 0; }
    void SetActiveStyle(UINT mask, bool on) override { on ? AddStyle(mask) : RemoveStyle(mask); }
    // The figure's close box: deleted as the "删除" command deletes it.
    BOOL DeleteFigure(CDrawTechKLine* figure) override;
    std::vector<CDrawTechKLine*> GroupOf(CDrawTechKLine* figure) const override;
    int CrossCursorBar() const override { return m_nCursorMode != 0 ? m_nCursorBar : -1; }
    // The moving cost distribution exists on the day chart only; it is drawn
    // in the view's cost panel (a cost-panel K-line figure among the view's
    // objects or their children) or, by the chart option, over the chart,
    // with its legend in the pane.
    bool ShowsCostDistribution() const override;
    CDrawTechKLine* CostPanel() const override;
    // Hands the view's cost panel the main chart's bars, scale and cursor
    // bar when the chart shows the distribution, else lets it go of them.
    void UpdateCostDistribution();
    bool MainObjectRect(RECT* out) const override;
    // The figure whose value axis was pressed last (a main-group press makes
    // the bottom figure active); its title frames its value strip.
    bool IsActiveFigure(const CDrawTechKLine* figure) const override;
    void SetActiveFigure(UINT id);
    UINT ActiveFigure() const { return m_nActiveFigure; }

    // --- what the main chart's information mines read of the bars ----------
    // A bar of the day, week, month or multi-day chart has the stock's
    // ex-rights event dated after the bar before it and up to its own date,
    // and the after-close news items of its date; memos and selection
    // signals are not handed to the pane.
    bool HasInfoList(int bar) const override { return ExRights(bar) != nullptr || !InfoRowsOfBar(bar).empty(); }
    // The titles of the information rows of the bar's date.
    std::vector<CString> InformationTitles(int bar) const override;
    // The information window on the bar's after-close items, the first shown.
    BOOL OpenBarInformation(int bar) override;
    // The information rows of the bar's date (none outside the bars).
    std::span<const BarInfoRow> InfoRowsOfBar(int bar) const;
    const ExRightsEvent* ExRights(int bar) const override;
    int32_t SignalDate(int) const override { return 0; }
    std::vector<CString> MemoTitles(int32_t) const override { return {}; }
    CString SignalName() const override { return CString(); }
    // The information-mine tip under the point on the main chart (its title
    // and text in the tip record); FALSE when there is none.
    BOOL GetInfoMineTip(int x, int y, ChartTipText* tip) const;
    // The arrangement in a page file; storing also keeps its text as the
    // initial indicator combination of the day charts.
    void Serialize(CArchive& ar) override;
    // Groups of indicator names, the first the main chart; a set whose first
    // group is not "KLINE" gets "KLINE,MA,净值" in front. 0 for an empty set.
    int LoadIndicatorSet(const std::vector<std::vector<std::string>>& groups);
    // Class 0x1000 with sub-type 4 or 8: the net-value line is shown.
    bool IsNetValueStock() const;
    // The bar date as the information panel and the hover label write it.
    CString FormatBarDateText(int bar) const;
    // The texts of the information panel for the bar.
    std::vector<CString> InfoPanelTexts(int bar) const;

    int Period() const { return m_nPeriod; }
    const CString& PeriodName() const { return m_strPeriodName; }
    int ZoomLevel() const { return m_nZoomLevel; }
    int CrossY() const { return m_nCrossY; }
    KLineDataHolder* MainData() const { return m_holders.empty() ? nullptr : m_holders.front().get(); }
    // The stock's data beside its bars that the frame's pages read (the
    // fund-flow days as series 103); NULL until the pane has some.
    const CChartDataHolder* DataSource() const { return m_pDataSource.get(); }
    CDrawTechKLine* FindFigure(UINT id) const;
    CDrawTechKLine* MainFigure() const { return FindFigure(kFigureMain); }
    // The figure under the last right press, else the main figure.
    CDrawTechKLine* ContextFigure() const
    {
        CDrawTechKLine* figure = m_nContextFigure != 0 ? FindFigure(m_nContextFigure) : nullptr;
        return figure != nullptr ? figure : MainFigure();
    }
    // The first visible figure whose rectangle holds the point; NULL when none.
    CDrawTechKLine* FindFigureAt(int x, int y) const;
    int GroupCount() const { return static_cast<int>(m_groups.size()); }
    RECT GroupRect(int group) const { return m_groups[static_cast<size_t>(group)].rect; }
    RECT SplitterRect(int index) const { return m_splitters[static_cast<size_t>(index)]; }
    int SplitterCount() const { return static_cast<int>(m_splitters.size()); }
    // The x of a bar on the main figure; -1 when it is not in view.
    int BarX(int bar) const;
    RECT TimeAxisRect() const;
    // The magnifier box: 150 x 120 pixels near the top left of the pane, shown
    // while the cross cursor is on and the bars are at most 3 pixels apart; it
    // shows the bars around the cursor at a readable width.
    RECT MagnifierRect() const;
    bool IsMagnifierShown() const;
    RECT InfoPanelRect() const;

    // The main stock's own bars replaced (a bar edited or loaded by the
    // user): ex-rights, compression and inversion are applied again and the
    // overlays realigned, as for bars that arrive.
    void ReplaceMainBars(std::vector<KLineRecord> bars);
    // The cross cursor off: the last bar becomes the current bar.
    void ShowNewestBars() { ScrollToNewest(); }

    uint16_t m_wBarsWanted = 0;  // base bars asked for by the next history request

private:
    struct FigureEntry {
        std::string name;
        UINT id;
        bool visible = true;
    };
    struct Group {
        std::vector<FigureEntry> members;
        RECT rect{};
    };

    void BuildDefaultSet(int figureCount);
    // The followed index holder after a stock change: the new stock's
    // market index, or none when that market has no index.
    void FollowMarketIndex(const CStockInfo* stock);
    // History requests of the overlays that have no bars yet, in the batch
    // of the main request (one serial: answers of an older one are dropped).
    void AddOverlayRequests(BYTE serial, CPtrArray* packets, CWordArray* lengths);
    // The group holding the figure id (the last such), -1 when none.
    int GroupOf(UINT id) const;
    using IFigurePane::GroupOf;
    // Makes the figures again from the group entries and the main holder's bars.
    void RebuildFigures();
    // The title buttons of a sub-chart's first figure (its corner items).
    static UINT SubChartTitleButtons();
    // The main bars changed from the bar on (a pushed quote): every figure
    // takes them through its data window, keeping its place and zoom.
    void FeedLiveBars(int firstChanged);
    // The first bar a rebuild keeps in view: the bar of the date the user
    // scrolled to; -1 when the window stands at the newest bars.
    int FirstBarToKeep() const;
    std::vector<int32_t> m_shownDates;  // the main bars' dates at the last rebuild
    // The value-axis menu's scale: 28732, 28733 and 28744..28747.
    void SetAxisScale(UINT id);
    // "坐标翻转": the group under the last axis click flips its value axis.
    void FlipClickedGroup();
    // The scales chosen so far onto the figures (they outlive a rebuild).
    void ApplyAxisScales();
    int m_nMainAxisMode = 0;                 // the main group's engine axis mode
    std::map<UINT, bool> m_absoluteScale;    // by figure id: prices (true) or percentages
    void FeedFigure(CDrawTechKLine* figure, const FigureEntry& entry);
    // An overlay's bars on the main stock's price from the first date both
    // have (placeholders stay where it has no bar), into its figure.
    void FeedOverlayFigure(KLineDataHolder& holder);
    // The same after the main bars changed from bar `from` on, the window
    // staying: only the shown bars from there are made again.
    void FeedOverlayTail(KLineDataHolder& holder, int from);
    // The overlays start from the main chart's first bar shown: after a
    // scroll or zoom they are fed again from the new first bar.
    void AnchorOverlaysToWindow();
    // The overlay figures over the main group, after its own figures.
    void CreateOverlayFigures();
    // The holder an overlay figure draws; NULL for other figures.
    KLineDataHolder* OverlayHolderOf(UINT figureId) const;
    // Takes the overlay of the figure away with its holder; false for
    // other figures.
    bool DeleteOverlay(UINT figureId);
    void ApplyHistoryAnswer(const uint8_t* answer, int length);
    // Pushed quote records (0x0A01) of the stocks the holders keep.
    // A quote answer (0x0201): each shown stock's quote words and day totals.
    void ApplyQuoteAnswer(const uint8_t* answer, int length);
    void ApplyPushedQuotes(const uint8_t* answer, int length);
    void DrawTimeAxis(CDC* dc);
    void DrawInfoPanel(CDC* dc);
    void DrawCrossLines(CDC* dc);
    void DrawPeriodBox(CDC* dc);
    void ScrollToNewest();
    // The working bars of a holder from its raw bars: ex-rights, compression,
    // inversion. From a bar on when only the raw bars from there changed and
    // every transform works bar by bar.
    void PrepareBars(KLineDataHolder* holder, int from = 0);
    void PrepareAllBars();
    void ShowValueTip(int x, int y);
    // Marks the bars that have an ex-rights event, for the mines.
    void MarkExRightsBars(KLineDataHolder* holder, size_t from = 0) const;
    // Flags 0x2001 on the bars that have information rows, bit 0x0001 off on the others.
    void MarkInfoRowBars(KLineDataHolder* holder, size_t from = 0) const;
    std::vector<uint8_t> BuildHistoryRequest(BYTE serial, const StockCode& stock);
    // Sends the history request of the stock alone, at once.
    bool SendHistoryRequest(const StockCode& stock);
    // Adds the linked right bar's requests under this page's serial.

    int m_nPeriod = bar_time::kDay;
    CString m_strPeriodName = "日线";
    int m_nPeriodSubMode = 0;
    int m_nVolumeDivisor = 1;
    int m_nPriceDivisor = 1000;
    int m_nPriceDecimals = 2;
    int m_nCursorBar = -1;
    int m_nJumpDate = -1;  // the day last announced to the page
    int m_nPassedBar = -1;  // the cursor bar last passed to the frame's pages
    // A day chart's cursor bar, once per bar, goes to the frame's pages as
    // the selected day of the stock.
    void PassCursorDay(int bar);
    std::unique_ptr<CChartDataHolder> m_pDataSource;
    int m_nZoomLevel = -1;
    int m_nCrossY = -1;
    uint8_t m_byChartKind = 0;
    uint8_t m_bySimpleMode = 0;
    bool m_bInverseRate = false;
    bool m_bAutoIndexOverlay = false;  // overlay 1 is the market's index (figure 0x20004)
    int m_nBarMode = kBarModePlain;
    int m_nExRights = 0;
    int m_nReceived = 0;        // bars of the main series received so far
    bool m_bMoreRequested = false;  // older bars asked for and not come yet
    std::vector<std::unique_ptr<KLineDataHolder>> m_holders;
    std::vector<Group> m_groups;
    std::vector<RECT> m_splitters;
    std::vector<std::unique_ptr<CDrawTechKLine>> m_figures;
    std::vector<std::unique_ptr<ZoomRecord>> m_zoomHistory;  // newest last
    void DrawMagnifier(CDC* dc);
    // The indicator lines of the figures as the export writes them.
    struct ExportLine {
        std::string caption;  // "MACD.DIF"
        std::vector<double> values;
    };
    // The indicator lines of the figures as they stand, groups in order.
    std::vector<ExportLine> CollectExportLines() const;
    // The default set's indicators (VOL, MACD, KDJ) from their standard
    // definitions, for a formula table without them; false for other names.
    bool AddStandardLines(CDrawTechKLine* figure, const std::string& name) const;
    // The main chart's moving averages from the formula table's "MA"; false
    // (nothing added) without that formula.
    bool AddFormulaAverages(CDrawTechKLine* figure) const;
    // The sub-chart groups while a double click shows one alone.
    std::vector<Group> m_savedSubCharts;
    // The studies of the figures outlive their rebuilding: each figure's list
    // in its file form with the index of its selected study.
    struct CarriedStudies {
        UINT figure = 0;
        std::vector<uint8_t> bytes;
        int selected = -1;
    };
    std::vector<CarriedStudies> TakeLineStudies() const;
    void RestoreLineStudies(const std::vector<CarriedStudies>& carried);
    // Loads the stock's studies once its first bars are shown.
    void LoadLineStudiesOnce();
    // The selected studies of the other figures are let go.
    void DeselectStudiesBesides(const CDrawTechKLine* figure);
    struct StudyDrag {
        UINT figure = 0;
        int handle = 0;
    };
    std::optional<StudyDrag> m_studyDrag;
    UINT m_nStudyMenuFigure = 0;  // the figure whose study the right button pressed, 0 none
    UINT m_nRightPressFigure = 0; // the figure whose region took the last right press, 0 none
    bool m_bRightPressTitleRow = false; // that press fell on the figure's title row
    UINT m_nContextFigure = 0;    // the figure under the last right press, 0 none
    UINT m_nActiveFigure = 0;     // the figure whose value axis was pressed last, 0 none
    // Extra per-bar data by calculation channel, kept until the formula
    // engine takes channel data.
    std::map<int, std::vector<uint8_t>> m_extraData;
    std::vector<BarInfoRow> m_infoRows;  // the current stock's, by date
    bool m_bInfoMineListed = false;      // its information-mine list came: not asked again
    // A figure may ask to be deleted from inside its own handler: the pane
    // deletes it once the handler has returned.
    bool m_bInFigureHandler = false;
    UINT m_nPendingDelete = 0;
    // Runs a figure's mouse handler, then a deletion it asked for; TRUE when
    // the handler took the event or the figure went.
    template <class Handler>
    BOOL RunFigureHandler(Handler handler);
    bool m_bStudiesLoaded = false;
    bool m_bDropStudies = false;  // the next rebuild starts without studies (another stock)
    int m_nDragSplitter = -1;  // the splitter bar being dragged
    int m_nDragOffset = 0;     // pointer y minus the bar's top at the press
};

// Registers the chart panes with the pane factory of draw/base.
void RegisterChartPanes();

template <class Handler>
BOOL CCutTechAnalysis::RunFigureHandler(Handler handler)
{
    m_bInFigureHandler = true;
    m_nPendingDelete = 0;
    const BOOL taken = handler();
    m_bInFigureHandler = false;
    if (m_nPendingDelete == 0)
        return taken;
    const UINT id = m_nPendingDelete;
    m_nPendingDelete = 0;
    DeleteFigure(id, 0);
    return TRUE;
}
