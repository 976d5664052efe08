#pragma once
// CViewCutPage: the base of every page view. A page shows a tree of chart
// panes (its root pane, made by the pane factory for the page kind), hosts a
// report window, or is divided into two cells that are page views
// themselves. It routes the mouse, the wheel and the answers to its content,
// keeps its linked pages (a partner and followers that change stock with
// it), writes and reads its record of the page file, turns keys into page
// changes and runs the page tools and the user's menu items.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "draw/base/QKView.h"
#include "frames/QKBaseView.h"
#include "platform/frame/Frame.h"
#include "platform/window/Window.h"

class CMenu;
class CQKSplitterWnd;
struct DragDataRecord;
class CQkjyLib;
class CCutPageBox;
class CStockInfo;

// Timer of the automatic page turn.
inline constexpr UINT kPageTurnTimer = 30013;
// Option of the public data holding the page turn's seconds.
inline constexpr int kPageTurnOption = 26165;
// 窗口 → 右侧分栏: the active page gains (or drops) its narrow side view.
inline constexpr UINT kSideViewCommand = 30512;
// The width of the side view of a page divided side by side.
inline constexpr int kSideViewWidth = 180;
// The mark of a wheel message that a page has already forwarded.
inline constexpr UINT kWheelForwarded = 0xF000;
// The key event of a keyboard-wizard key (flags << 16 | repeat).
inline constexpr UINT kWizardKeyEvent = 0x1000;
// Cell number of a page outside a split page.
inline constexpr uint16_t kNoCellNumber = 0xFFFF;

class CPopupListBox;
class CTableBaseWnd;
class CPymCoolTab;
struct CoolTabNotify;

class CViewCutPage : public CQKBaseView {
    DECLARE_DYNCREATE(CViewCutPage)
public:
    CViewCutPage();
    ~CViewCutPage() override;

    // --- the base view's operations ----------------------------------------------
    void Serialize(CArchive& ar) override;
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    // In a split page the cell that becomes (or stops being) the frame's
    // active view updates its panes' active marks.
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void UpdateActiveMark();
    void RequestData() override;
    // A page takes every page kind; its panes decide what they show.
    BOOL AcceptsRecord(const PageStockRecord* record) override { return record != nullptr; }
    BOOL IsInSplit() override { return GetSplitMode() != 0 || GetParentCell() != nullptr; }

    // --- content ----------------------------------------------------------------
    // The page's chart panes come from the pane factory, one per slot pair,
    // kept while the page shows the stock and period they were made for.
    int InitDailyIndicators(CStockInfo* stock, int flag) override;
    int ShowTrendPane(CStockInfo* stock) override;
    int ShowStarFieldPane(CStockInfo* stock) override;
    int ShowGannPane(CStockInfo* stock) override;
    int ShowIndexTrendPane(CStockInfo* stock) override;
    int ShowIndexADLPane(CStockInfo* stock) override;
    int ShowMultiIndexPane(CStockInfo* stock, int pair) override;
    int ShowSHSZIndexPane(CStockInfo* stock) override;
    // The root pane: the first drawing object of the page.
    CQKDrawObj* GetRootPane();
    BOOL IsEmptyPage();
    // Gives the root pane the drawing rectangle (an empty rect: the page's).
    virtual void LayoutContent(RECT rect, int flags);
    void LayoutPanes(RECT rect, int flags) override { LayoutContent(rect, flags); }
    // Code 34: a stock a key reached goes to the units linked to the page's
    // cell of a split page; 30198-30200 on a side panel go to its main pane. 1.
    virtual int OnLinkNotify(int ignored, int code, LPARAM value);
    // The hosted report window when the page shows a report (its display
    // mode is 1 or 2); NULL otherwise.
    CWnd* GetHostedReportWindow();
    void SetHostedReportWindow(CWnd* window) { m_pHostedTable = window; }

    // --- display kind, title ----------------------------------------------------
    // The display kind of a context block (the page's own without one).
    int GetDisplayKind(const PageStockRecord* context = nullptr);
    BOOL IsChartKind();
    int GetIndexPageCommand() { return IndexPageCommandOfContext(); }
    // " 名称-代码 后缀 " with the suffix of the display mode; empty without a stock.
    virtual void GetPageTitle(CString& title);
    CString GetPageTitleText() override;
    // The page's caption object: its title bar, or without one the page's
    // title in the main window.
    void SetCaptionText(const CString& title);

    // --- links ------------------------------------------------------------------
    // A page and its side panel: each is the other's partner.
    void LinkView(CViewCutPage* other);
    // A follower: changes stock with this page.
    CViewCutPage* AddLinkedView(CViewCutPage* follower);
    CViewCutPage* GetPartnerView() const { return m_pPartner; }
    // The frame gathers the partner's right main pane requests with the page's.
    CQKView* GetLinkedViewObj() override { return m_pPartner; }
    const std::vector<CViewCutPage*>& GetLinkedViews() const { return m_linkedViews; }
    // The page an operation acts on: the partner, else this page when it is a
    // side panel, else NULL (the frame's side page is not part of this library).
    CViewCutPage* GetTargetView();
    virtual BOOL IsSidePanel() { return FALSE; }
    // Every follower shows the stock (or its main pane takes it).
    void ChangeStockOfFollowers(const StockCode* code);
    // The partner page changed its stock: a side panel follows it.
    virtual void OnPartnerContextChanged(const PageStockRecord& /*record*/) {}
    void OnContextChanged(PageStockRecord* record) override;

    // --- cells ------------------------------------------------------------------
    int GetSplitMode() const { return m_nSplitMode; }
    BOOL HasSplitter();
    // Divides an empty page into two cells (1 above each other, 2 side by side).
    BOOL SplitCell(int mode);
    // Gives this cell the whole page in every split above it, or gives the
    // parked cells back (command 30197); FALSE outside a split page.
    BOOL ToggleCellMaximized();
    BOOL IsCellMaximized();
    // Removes both cells (WM_USER+103).
    void RemoveCells();
    // The cell operations of a page shown in a split page's cell: the cell
    // holding the page is divided (the new cell left of or above the page's
    // when `before`) or removed; nothing for a page in no such cell.
    CWnd* InsertCellRight(BOOL before) override;
    CWnd* InsertCellBelow(BOOL before) override;
    BOOL DeleteCell() override;
    // Divides the page into its content and a narrow companion view (180
    // pixels to the right in mode 2, below in mode 1); FALSE when divided.
    virtual BOOL SplitWithSideView(int mode);
    BOOL HasSideView() const { return m_bSideView; }
    // Passes the call on to the partner, or (once per counter, on a page
    // with view style 2) to the content of every cell of the frame.
    int PassToFrameViews(int a, FramePassRecord* pass) override;
    // The pages of the frame a passed call reaches, this page left out.
    std::vector<CQKView*> FrameContents();
    CViewCutPage* GetFirstCell() const { return m_pFirstCell; }
    CViewCutPage* GetSecondCell() const { return m_pSecondCell; }
    CQKSplitterWnd* GetCellSplitter() const { return m_pCellSplitter; }
    // The page whose cell this page is, NULL outside a split page.
    CViewCutPage* GetParentCell();
    // The outermost page of the split tree.
    CViewCutPage* GetTopPageView();
    // Numbers the leaves of the tree from 2, depth first, and lists them.
    void RenumberCells();
    const std::vector<CViewCutPage*>& GetFrameViewList() const { return m_frameViews; }
    uint16_t GetCellNumber() const { return m_nCellNumber; }
    void SetCellNumber(uint16_t number) { m_nCellNumber = number; }
    BOOL MatchCellNumber(int number) const { return m_nCellNumber == number; }
    // The cell numbers linked to this cell: the page settings' list of its
    // number, else every cell of the page; the count.
    int CollectLinkedNumbers(CStringArray& list);
    CViewCutPage* FindCellByNumber(const CString& number);
    // The linked cells other than this one show the stock, each in its own kind.
    int ShowStockInLinkedCells(const StockCode& code);
    // The pages of the cells linked to this page's cell (the units of a
    // split page's linked cells, or the page's own linked cells), without
    // this page and its content.
    std::vector<CViewCutPage*> GetLinkedCellPages();
    BOOL IsInSplitPage() override;
    // A stock chosen in this page goes to the linked cells: reason 13 (a
    // list chose it) and 34 (a key reached it) show it in each linked cell
    // first, 41 only asks; 34 and 41 add this page's own requests. With
    // send the requests leave together. The number of linked cells.
    virtual int GatherLinkedRequests(int reason, const CStockInfo* stock, int send);
    // A cell of the page reports a stock change: it becomes the active
    // cell; the partner page (else the followers) takes the stock. 0.
    virtual int OnCellStockChanged(int type, const CStockInfo* stock, BOOL flag, CViewCutPage* cell);
    // The root pane's request for the frame's gathering (a report page's
    // grid asks for its own data); the number of requests in the list.
    int GatherRequests(CStockInfo** stock, BYTE serial, short* count, int c, CPtrArray* extra, CPtrArray* requests,
                       CWordArray* lengths) override;
    // Shows a stock in this page, keeping the page kind where it can
    // (flags: high word 1 keeps an index page on the index, low word
    // nonzero asks for the data); 0 on a report page or without a stock.
    virtual int ShowStock(const CStockInfo* stock, uint32_t flags);
    // The cell's content page (a page of another class inside the cell).
    virtual CViewCutPage* GetContentView() { return m_pContentView; }
    const uint32_t* GetCellGeometry() const { return m_cellGeometry; }

    // --- page file record ---------------------------------------------------------
    void SerializePageState(CArchive& ar);
    void SerializeCell(CArchive& ar);
    // Reads a content class name; NULL for an empty or unknown one (the cell
    // stays empty and the record is still read to its end).
    virtual CViewCutPage* CreateContentFromArchive(CArchive& ar, BOOL keepContext);
    virtual CViewCutPage* CreateContentView(CRuntimeClass* cls, BOOL keepContext);
    BOOL LoadSplit(CArchive& ar, int mode);
    int GetTabItemId() const { return m_nTabItemId; }
    void SetTabItemId(int id) { m_nTabItemId = id; }

    // --- answers and notifications -------------------------------------------------
    // "PYM Comm Data": this page, its partner and its followers; -2.
    LRESULT OnCommData(WPARAM wParam, LPARAM lParam) override;
    virtual int ProcessCommData(WPARAM wParam, LPARAM lParam);
    // "Compile Drag Data" from the formula library; codes 4096 and 4097 (a
    // stock chosen in the keyboard wizard) are offered to the page first.
    virtual int OnCompileDragData(int code, void* record);
    // A stock chosen elsewhere (record: the drag record, its stock at +260):
    // the result of taking it, 4096 when the page declines it, 0 when the
    // page has nothing to do with it.
    virtual int OfferSelection(int code, const DragDataRecord* record);
    // Data or formulas changed (the frame's "Compile Update Data", or 0, 0):
    // the page's report or panes redraw.
    virtual int OnNotify(WPARAM code, LPARAM param);
    int NotifyView(WPARAM code, LPARAM param) override { return OnNotify(code, param); }

    // --- wheel ---------------------------------------------------------------------
    // Screen coordinates; 1 when the message went to another page.
    int RouteMouseWheel(UINT flags, short delta, int x, int y);

    // --- keys ----------------------------------------------------------------------
    // The key, then the stock it reached announced to the linked pages.
    int HandleKeyDown(UINT key, UINT repeat, UINT flags) override;
    int HandleKey(UINT key, UINT repeat, UINT flags);
    // The key to the page's registered receivers, then to its current pane.
    virtual int PageAction(UINT key, UINT repeat, UINT flags);
    virtual int ShowTickDetail(CViewCutPage* active, const PageStockRecord* given);
    virtual int ShowPriceTable(CViewCutPage* active, const PageStockRecord* given);
    virtual int ShowShanghaiLead();
    virtual int ShowShenzhenLead();
    virtual int ToggleTrendKLine();
    virtual int ShowDefaultBlock();
    virtual int PrevPeriodPage(int message, int period);
    virtual int NextPeriodPage(int message, int period);
    // The information page of the stock given, else of the active page's
    // current stock.
    virtual int ShowStockInfo(const StockCode* code = nullptr);
    virtual int RunWizardCode();
    // The page's block becomes the named block (kind 130; 0x8300 for a block
    // the public data knows, else 0x8200) with the code, its word one up.
    void ShowBlockOfName(const CString& name, const StockCode& code);
    // Esc: the page's content (a chart's cursor), the floating box, a
    // maximised cell, the hosted report, then the next page of the main
    // window (the stock information page alone shows its stock's block
    // list instead); nonzero when something took it.
    virtual int OnEscape(int a);
    int LeaveForNextPage();
    // The page's block for a stock chosen while the active page shows
    // activeBlock: its code, and the page kind that suits it (an index's
    // chart kind for an index, a stock's for a stock).
    static PageStockRecord BlockForStock(const PageStockRecord& activeBlock, const CStockInfo& stock);
    // Shows a stock picked from a list: the list (may be empty) becomes the
    // page's browse list for PgUp/PgDn, the page changes to the stock in the
    // kind that suits it and asks for its data.
    void ShowStockFromList(const CStockInfo& stock, const std::vector<const CStockInfo*>& list);
    virtual int NextIndexPage(CViewCutPage* active);
    virtual int PrevIndexPage(CViewCutPage* active);
    // End and Home: the list kind 272 takes them (1); elsewhere they go on
    // to the page's pane (0).
    virtual int OnEndHomeKey(CViewCutPage* active);
    // Ctrl+Up/Down, + and -: to the linked partner page while the frame's
    // right chart bar shows it; 1 when it was passed.
    int PassKeyToPartner(UINT key);
    // A stock reached by a key is announced to the pages linked to this one.
    void AnnounceKeyStock(UINT key);
    virtual int NextIndexIndicator(CViewCutPage* active);
    virtual int PrevIndexIndicator(CViewCutPage* active);
    virtual int OnIndexPageCommand(int id);
    // Command 30858 of the page frame: the current stock of the frame's
    // active page in the financial chart page; 1 when shown.
    int ShowFinanceChart();
    // The next or previous stock of the page's own stock list when it is in
    // use, else of its stock's market; NULL when there is none.
    CStockInfo* StepStock(bool forward);
    // The sixteen page actions of the hot-key table, in its order.
    int HotKeyAction1(CWnd* page, int) override { return ShowTickDetail(AsPage(page), nullptr); }
    int HotKeyAction2(CWnd* page, int) override { return ShowPriceTable(AsPage(page), nullptr); }
    int HotKeyAction3(CWnd*) override { return ShowShanghaiLead(); }
    int HotKeyAction4(CWnd*) override { return ShowShenzhenLead(); }
    int HotKeyAction5(CWnd*) override { return ToggleTrendKLine(); }
    int HotKeyAction6(CWnd*) override { return ShowDefaultBlock(); }
    int HotKeyAction7(CWnd*, UINT, UINT) override { return PrevPeriodPage(0, 0); }
    int HotKeyAction8(CWnd*, UINT, UINT) override { return NextPeriodPage(0, 0); }
    int HotKeyAction9(CWnd*) override { return ShowStockInfo(); }
    int HotKeyAction10(CWnd*) override { return RunWizardCode(); }
    int HotKeyAction11(CWnd* page) override { return OnEndHomeKey(AsPage(page)); }
    int HotKeyAction12(CWnd* page) override { return OnEndHomeKey(AsPage(page)); }
    int HotKeyAction13(CWnd* page) override { return NextIndexPage(AsPage(page)); }
    int HotKeyAction14(CWnd* page) override { return PrevIndexPage(AsPage(page)); }
    int HotKeyAction15(CWnd* page) override { return NextIndexIndicator(AsPage(page)); }
    int HotKeyAction16(CWnd* page) override { return PrevIndexIndicator(AsPage(page)); }
    static CViewCutPage* AsPage(CWnd* page) { return dynamic_cast<CViewCutPage*>(page); }
    // The frame's active page (this page when the frame has none).
    CViewCutPage* GetActivePage();
    // Whether the page is a linked display (view style 2 or 0x1000000).
    BOOL IsLinkedDisplay() { return HasViewStyle(2) || HasViewStyle(0x1000000); }

    // --- pages of other templates ----------------------------------------------------
    // Shows the block in the page of a template (0 = the quote board); 1
    // when a page showed it.
    virtual int ShowContextInPage(const PageStockRecord* block, int templateId, BOOL redraw);
    // The block manager of the block commands 26236 (the user's blocks) and
    // 26264 (the system blocks); closed over a report, the report takes the
    // block its tab names again. False when the command ends there.
    bool RunBlockManager(int id);
    // A block or market list of a block command shown: taken by a report
    // analysis grid that computes for blocks, drawn as the star field on a
    // page of kind 114, else shown in this page or the quote board.
    void ShowBlock(int id, PageStockRecord& block);
    // A market list's comprehensive ranking ("81" and the like) in the
    // multi-chart page, opened or activated; 0.
    int ShowListInMultiPage(const PageStockRecord* list);

    // --- report hosts ---------------------------------------------------------------
    // The page's report windows, one per kind of report.
    enum ReportHostSlot { kQuoteHostB, kQuoteHostA, kRequestHost, kDetailHost, kAnalysisHost };
    // List kinds (130, 272: the board's report; 97-104 details; 134-144
    // report analysis; 131 the board's second report): a linked cell or a
    // cell of a split page shows the report itself in the slot's window,
    // made of the class on first use; any other page hands its block to
    // the page of the template. FALSE when nothing shows it.
    BOOL AttachReportHost(ReportHostSlot slot, CRuntimeClass* hostClass, int templateId);
    void DestroyReportHosts();
    // Hides every report window but the one given (which may be NULL); the
    // page no longer shows a hidden one.
    void HideReportHosts(CWnd* except);
    int ShowPage130() override;
    int ShowPage272() override;
    int ShowPage97() override;
    int ShowPage134() override;
    int ShowPage131() override;
    // The page's context block shown in the page of a template, as
    // ShowContextInPage does with the page's own block.
    int OpenRelatedPageB(int templateId) override;
    // Opens or activates a template's page; its active page, or NULL.
    virtual CViewCutPage* OpenTemplatePage(int templateId);
    // Opens a link of the user's menu items (address ";" option).
    virtual void OpenInfoLink(const CString& link);

    // --- opening pages by stock ----------------------------------------------------
    // The user page of the page style for the stock and command: 1 with its
    // name (the save-as dialog offered when the page does not exist yet),
    // 30112 for the level-2 template, 0 for none.
    virtual int OpenPageRecord(const StockCode* code, int command, CString* name);
    virtual void OfferSavePageAs(const CString& name);
    // The page of that name from the page settings, opened; NULL when none.
    virtual CViewCutPage* OpenPageByName(const CString& name);
    // 技术分析 (30222): the stock (the page's own when NULL) as a K-line page.
    int ShowTechnicalAnalysis(const StockCode* stock);
    // 分时走势 (30223): the page's stock as its minute trend.
    void ShowMinuteTrend();
    // A minute chart's view command (30234 星空图, 30248 TICK图, 30284-30289
    // the Gann charts, 30068 and 30147-30157 the days shown) for the stock
    // (the page's own when NULL): shown in the technical-analysis page when
    // that is another frame, else in this page; 1 when shown.
    int ExecuteViewCommand(const StockCode* stock, int command, CFrameWnd* frame);
    void OnViewCommand(UINT id);
    // The frame's index bar for the block's kind and market (the page's
    // own block when NULL): shown, with its tabs, or hidden.
    void UpdateIndexBars(const PageStockRecord* block);
    // Hides (mode 0) or shows the frame's side panel; showing needs the
    // display flag that allows it. Kind 0: the page's display kind.
    void ShowSidePanel(int mode, int kind);
    // The stock as a daily K-line page in this page (no data asked).
    void ShowKLine(const CStockInfo* stock) override;
    // 新建窗口: a second frame on the page's document showing the same stock.
    void OnWindowNew();

    // --- the chart page's tab strip ---------------------------------------------------
    // A tab chosen (item: its index; a group item's record for code -3):
    // a formula tab switches the lower figure's indicator, a template tab
    // applies the template, "另存模板..." saves one, a command tab runs it;
    // the 指标 and 模板 group items fill the strip anew.
    virtual int OnFormulaTab(WPARAM item, const CoolTabNotify* notify);
    // The right button on a template tab: its 删除 menu.
    virtual int ShowTemplateMenu(int item, const CoolTabNotify* notify);
    // The template tabs of the section, then "另存模板..."; FALSE for none.
    BOOL FillTemplateTabs(const CString& section, CPymCoolTab* strip, BOOL clear);
    // The indicator tabs of the page kind (the chart page's own).
    virtual void FillIndicatorTabs(CPymCoolTab& strip);
    int SaveIndicatorTemplate(CPymCoolTab* strip);

    // --- indicator menus -------------------------------------------------------------
    // Fills the moving-average groups and the indicator combinations of a
    // popup that is about to open.
    void FillIndicatorMenus(CMenu* popup);
    // Appends the frequent indicators (commands 29037..29066) to the menu;
    // the number appended.
    int FillFrequentIndicators(CMenu* menu);
    void OnMaGroupCommand(UINT id);
    // 29036-29066: the frequent indicator goes to the technical-analysis
    // page's pane (29036, their settings, belongs to the frame).
    void OnFrequentIndicatorCommand(UINT id);
    void OnFavoriteComboCommand(UINT id);
    // 28402-28412 of the minute-trend menus: 成交明细 (28402) and 分价表
    // (28407) open their pages, 28403-28406 set the minute chart's lower
    // indicator (not on the tick chart).
    void OnDetailCommand(UINT id);
    void OnUpdateDetailCommand(CCmdUI* ui);
    // The chart-style and indicator commands of the panes.
    void ForwardToCurrentPane(UINT id);
    // The right panel's commands (明细, 分价图, 财务数据, ...) go to the page's right-side panel.
    void OnRightPageCommand(UINT id);
    // 30291-30317, the line-study commands of the menu and tool bar: a kind
    // (30291-30310) is refused in pan mode; the current pane carries them
    // out, and a kind it does not take still becomes the drawing tool.
    void OnLineStudyCommand(UINT id);
    // The line-study popup (kinds and clearing, then storing and reloading)
    // added at the end of a chart menu; FALSE when the menu is missing.
    static BOOL AppendLineStudyMenu(CMenu* popup);

    // The page menu of a report or empty page at the client point: built,
    // adapted to the page's report grid, and tracked.
    virtual void BuildContextMenu(int request, int x, int y);
    // Tracks a page or pane menu at the client point.
    void TrackPageMenu(CMenu& popup, int x, int y);
    // The pane menu of a chart page at the client point: the menu of the
    // display kind (or the current pane's own), adapted and tracked.
    // withTrade adds the trading window's items to the right-side menu.
    virtual void BuildTradeMenu(int request, int x, int y, BOOL withTrade);
    // The resource of the pane menu for the page's display kind; 0 for no
    // menu, -1 when another page's menu is to be shown instead.
    int TradeMenuResource(int request, int x, int y);

    // --- block commands ------------------------------------------------------------
    // A market, block or special-classification list command: the list is
    // shown in this page or the quote board; 0 for ids it does not know.
    int OnBlockCommand(int id);

    // --- tools -----------------------------------------------------------------------
    BOOL SetAutoPageTimer(BOOL on);
    // The K-line pan mode: the root pane's style bit 0x8000.
    BOOL IsPanMode();
    // WM_USER+101: bit 0x8000 of the flags toggles the pan mode (a notice
    // when it starts); otherwise an object action record (code, page,
    // stock) goes to the page it names or the page under the cursor.
    LRESULT OnObjectAction(WPARAM flags, LPARAM record);
    // Command 30228: shows or hides the trading window, made for the owner
    // page on first use through the trading component's binding.
    void ToggleTradingWindow();
    // The program's binding of the trading component (the window it made
    // is kept there).
    static CQkjyLib& TradingBinding();
    // The commands the page's drawing objects send it: 30066 the multi-chart
    // page, 28741 the indicator tools (always 2), 30228 the trading
    // window's place (RECT* or NULL), 26006/26009/26080 a context menu at a
    // point, 30220 a message {title, text}, 28716/30275 the interval
    // statistics, 28729 the K-line maintenance window {slot, chart}, 30311
    // the line-study list of a figure; others nothing (0).
    int ExecutePageCommand(UINT command, WPARAM wParam, LPARAM record) override;
    // 28716 and 30275: the chart's figure under the last right press fills
    // the interval it was dragged over; a K-line page shows its statistics.
    void ShowIntervalStatistics(UINT command, CQKDrawObj* pane);
    // Marks the K-line style the price chart draws in the chart-type menu 26009.
    void MarkChartType(CMenu* popup);
    // 28741 with 32: the frequent indicators and "选择其他指标..." as a popup
    // at the cursor, routed through the page's frame.
    void TrackFrequentIndicators();
    // 28741 with 256: the program's pick list made anew as a popup at the
    // cursor, owned by this page.
    void ShowPopupListBox();
    static CPopupListBox* GetPopupListBox();
    // Export of the page to a file: the export dialog gives the path and the
    // format (0 text, 1 Excel, 2 picture), the user confirms, ExportTo writes.
    virtual void ExportToFile();
    // Writes the page in the format of the export dialog (0 text, 1 Excel,
    // 2 picture): a page that hosts a report window lets its grid write it,
    // else the root pane; 1 when written.
    int ExportTo(const CString& path, int format, CWnd* owner);
    // Whether the page shows a live report window of its own (never once the
    // program has begun to close).
    BOOL HostsReportWindow();
    int ExportHostedReport(const CString& path, int format);
    // Printing and its preview: a page that hosts a report window prints
    // its grid; other pages print as every page view does.
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    CTableBaseWnd* HostedReportForPrinting();
    // The floating quote box: the page's own when it is a linked (small)
    // page, else its frame's. ShowPageBox makes sure it exists.
    CCutPageBox* GetFloatingBox();
    int ShowPageBox(BOOL own);
    // Shows the values under a chart's cursor (texts empty: hides the box);
    // b 8 only makes the box; without a stock a visible box repaints.
    void FillPageBox(CStringArray* texts, int mode, int b, const CStockInfo* stock, int extra);
    BOOL IsAutoTurnOn() const { return m_bAutoTurnOn != 0; }
    // F9 and F11: the user's menu items for the page's stock; 1024.
    int RunStockMenuItemsF9();
    int RunStockMenuItemsF11();
    int RunStockMenuItemsForCode(const CString& code, int menuCode);

    // The program-wide current page view (the page last clicked).
    static CViewCutPage* GetCurrentPageView();
    static void ForgetCurrentPageView();

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // Lets the page release what it holds before its window goes.
    virtual void CleanUp();
    int IndexPageCommandOfContext();
    void DropLink(CViewCutPage* page);
    void NumberCells(CViewCutPage* node, uint16_t* counter);
    void LayoutSplitter();
    // The re-show of step 8 of the key entry: the active page takes this
    // page's block.
    void ReshowFrom(CViewCutPage* active);
    int RunKeyTable(CViewCutPage* active, UINT key, UINT repeat, UINT flags, int* h);
    CStockInfo* CurrentStock();
    void ReadGeometryFromSplitter();
    void ApplyGeometryToSplitter();
    CViewCutPage* MakeCell(int row, int col);
    // The view part's current pane (just shown when `shown`), alone on the page.
    int ShowKeptPane(int shown);
    // Shows the pane of a factory slot pair for the stock, alone on the page.
    int ShowFactoryPane(int pair, PaneClass cls, CStockInfo* stock, int param);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnTechnicalAnalysis() { ShowTechnicalAnalysis(nullptr); }
    afx_msg void OnMinuteTrend() { ShowMinuteTrend(); }
    afx_msg void OnAddToAlarm();
    afx_msg void OnExportReportText();
    afx_msg void OnViewCommand30234() { OnViewCommand(30234); }
    afx_msg void OnViewCommand30248() { OnViewCommand(30248); }
    afx_msg void OnOneDayTrend() { OnViewCommand(30068); }
    afx_msg void OnToggleCellMaximized() { ToggleCellMaximized(); }
    afx_msg void OnSideViewCommand();
    afx_msg void OnUpdateSideViewCommand(CCmdUI* ui);
    afx_msg LRESULT OnWheelMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBlockMenuByNumber(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRootPaneCommandUpdate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRemoveCellsMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRequestDataMessage(WPARAM wParam, LPARAM lParam);
    // The windows the page frame makes itself (系统选股, the system stock
    // pool, the screen capture) go on to the frame: the page has no action
    // for them.
    afx_msg BOOL OnBlockCommandId(UINT id)
    {
        if (id >= 27189 && id <= 27191)
            return FALSE;
        OnBlockCommand(static_cast<int>(id));
        return TRUE;
    }
    afx_msg LRESULT OnActiveFrameTest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnObjectActionMessage(WPARAM wParam, LPARAM lParam) { return OnObjectAction(wParam, lParam); }
    afx_msg LRESULT OnCompileDragDataMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFormulaTabMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTemplateMenuMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    uint32_t m_cellGeometry[4] = {};
    CQKSplitterWnd* m_pCellSplitter = nullptr;
    CViewCutPage* m_pFirstCell = nullptr;
    CViewCutPage* m_pSecondCell = nullptr;
    CViewCutPage* m_pPartner = nullptr;
    CWnd* m_pHostedTable = nullptr;
    std::array<CTableBaseWnd*, 5> m_reportHosts{};
    std::vector<CViewCutPage*> m_linkedViews;
    uint8_t m_bAutoTurnOn = 0;
    std::unique_ptr<CCutPageBox> m_pageBox;  // the page's own quote box
    int m_nTabItemId = -1;
    int m_nSplitMode = 0;
    bool m_bSideView = false;  // the cells are the content and its side view
    uint16_t m_nCellNumber = kNoCellNumber;
    CViewCutPage* m_pContentView = nullptr;
    std::vector<CViewCutPage*> m_frameViews;  // the leaves, on the top page
    BOOL m_bFirstClick = TRUE;
    // The stock and parameter each factory pane was made for.
    struct PaneMadeFor {
        StockCode code;
        int param = 0;
    };
    std::array<PaneMadeFor, PANE_PAIR_COUNT> m_paneMadeFor{};
    // The context of a page that found none in the program.
    std::unique_ptr<CMainContext> m_ownContext;
};

// The special classifications: keys of section "@股票特别分类@" of the
// Block folder's "UsrDefblock.def", chosen by the commands 27038 onward.
inline constexpr int kFirstSpecialClassCommand = 27038;
CString SpecialClassificationPath();
int SpecialClassificationKeyIndex(int id);

// The program-wide text the keyboard wizard typed (the Enter key runs it).
CString& ShortcutCodeText();
// A wizard's Enter (repeat 0x1000) for a command line of the keyboard
// wizard brings its code in the program's last selection (a text without a
// stock): the code becomes the shortcut-code text, and the selection is
// used up. True when a code was taken.
bool TakeWizardCommandText(UINT key, UINT repeat, UINT flags);
// How a page opens a link of the user's menu items: the page frame installs
// its link opener here.
using InfoLinkOpenerFn = std::function<void(const CString&)>;
InfoLinkOpenerFn& InfoLinkOpener();

// Where the indicator templates are kept, and the section of a page kind
// (K-line or minute kinds; NULL for others).
CString IndicatorTemplateFile();
const char* IndicatorTemplateSection(int kind);
