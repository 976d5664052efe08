#pragma once
// The page frame hub: every page lives in a frame derived from it. It keeps
// the page's views, gathers their data requests and sends them through the
// program's request sender, takes every data event the main window passes
// on ("PYM Comm Data") and distributes the answers to its views and to the
// program's data windows. Registered messages reach it through one-line map
// entries that call the virtual operations below, so subclasses change a
// message's handling by overriding the operation.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "comm/CommDataNotify.h"
#include "frames/DataFrameBase.h"
#include "frames/DataJobs.h"
#include "platform/base/Map.h"
#include "pages/PageFrameBase.h"

struct DragDataRecord;
struct StockCode;
struct InfoTreeLoadParams;
class CAnswerReceiver;
class CCutPageBox;
class CQKBaseView;
class CRequestSender;
class CSplitterWnd;
class CStockInfo;
class CView;

// 窗口 → 右小图: the page's right column shown or hidden.
constexpr UINT RIGHT_COLUMN_COMMAND = 30511;

// Template id of a page of several cells in split form.
constexpr int TEMPLATE_SPLIT_PAGE = 26043;

// What asks the frame for a formula's window: the formula's name and type.
// Lives only in memory.
struct FormulaExpressRecord {
    CString name;
    uint8_t type = 0;
};

// The record of "PYM WINDOW DATA EXCHANGE" sent to a page frame: code
// 0x10002 sends the packet at a of length b. Lives only in memory.
struct FrameDataExchange {
    int32_t code = 0;
    intptr_t a = 0;
    intptr_t b = 0;
};
constexpr int32_t FRAME_EXCHANGE_WIZARD = 0x10001;
// The record of the prompt-text notification ("PYM_GET_PYMMAIN" + 5): a new
// text that the frame shows and frees with the record.
struct FramePromptRecord {
    CString* text = nullptr;
};
constexpr int32_t FRAME_EXCHANGE_SEND = 0x10002;

// 1 while the level-2 panel shows its 龙 tab (the last ShowLevel2Panel).
int GetLevel2TabFlag();

// The program's last selection, which pages and charts read as the latest
// choice; NULL clears it (its kind word stays).
void StoreLastSelection(const DragDataRecord* record);
const DragDataRecord& GetLastSelection();

// The program's request sender (made and installed on first use; a test
// may put its own in place; NULL restores the program's).
CRequestSender* GetProgramRequestSender();
void SetProgramRequestSender(CRequestSender* sender);

// The history finance download that "DOWNLOAD_QK_MESSAGE" 6 prepares: the
// job record and what starts it on the frame's data-job worker.
struct HistoryFinanceJob {
    DataJobRecord record;
    std::function<void(DataJobRecord*)> start;
};

class CDlgWaitProgress;
// The program's please-wait window of connections and transfers; null while
// none stands (the window clears it when it goes).
CDlgWaitProgress*& ProgramWaitWindow();

class CQKChildFrame : public CPageFrameBase, public CDataFrameBase, public CCommDataNotify {
    DECLARE_DYNCREATE(CQKChildFrame)
public:
    CQKChildFrame();
    ~CQKChildFrame() override;
    BOOL IsDataPageFrame() const override { return TRUE; }
    int GetPageTemplateId() const override { return m_nTemplateId; }

    // --- registered messages --------------------------------------------------
    virtual LRESULT OnCompileData(WPARAM code, LPARAM record);
    // The calculation, dialog, progress and report codes of "Compile Data".
    LRESULT OnCalcRequest(WPARAM code, LPARAM data);
    virtual LRESULT OnCompileUpdateData(WPARAM wParam, LPARAM lParam);
    // A selection reported with "Compile Drag Data" (code, DragDataRecord*).
    virtual LRESULT OnCompileDragData(WPARAM code, LPARAM record);
    // The selections the frame hands its page: a stock switch (4096), the
    // other views' turn (4098).
    virtual LRESULT OnSelectionCode(WPARAM code, LPARAM record);
    // Selection 4096: an information item by number (71-76, 15), a key of an
    // information page, else a stock switch of the page.
    LRESULT SelectStockOrItem(CQKBaseView* page, DragDataRecord* record);
    // The exchange information of the current stock from the information
    // server (item "上证信息" or "深证信息" of "InfoTree.ini").
    void RequestExchangeInfo();
    // Who carries a selection out: 1 the frame (possibly in another page),
    // 0 the current page, 30007 the frame's command 30007.
    int CheckDragSelection(int code, DragDataRecord* record);
    // What the selections reach in the information views and the report
    // tables: showing a link's text in an information view (flag 0 plain,
    // 1 with its frame), opening a stock's daily chart.
    static void SetSelectionHooks(std::function<void(CQKBaseView*, const CString&, int)> showLinkText,
                                  std::function<void(CStockInfo*)> openStock);
    // Shows a text in an information view through the installed hook.
    static void ShowInfoText(CQKBaseView* view, const CString& text, int flag);
    virtual LRESULT OnInitData(WPARAM, LPARAM) { return 0; }
    // Record {int code, a, b}: 0x10002 sends packet a of length b.
    virtual LRESULT OnWindowDataExchange(WPARAM, LPARAM record);
    // "DOWNLOAD_QK_MESSAGE": 0 and 1 reload the finance and ex-rights files
    // once the market tables are loaded, 5 answers the local data store,
    // 1000 unpacks a block {4 bytes, packed length, unpacked length, zlib
    // stream} (0 when it does not unpack to the announced length).
    // 2 (blocks changed) sets up the block-index market again and does as 4;
    // 3 imports the formulas of a file through the library; 4 reloads the
    // former names and the keyboard order and refreshes the block-index
    // market; 6 prepares the history finance download (HistoryFinanceJob*).
    virtual LRESULT OnDownloadMessage(WPARAM code, LPARAM data);
    // Hands the keyboard wizard its sub-markets in the order of the page
    // style's section of "KeyboardOrder.ini"; 0 without the formula
    // library, else the number of items.
    int LoadKeyboardOrder();
    // Shows (with the 龙 tab when first, else the 仓 tab) or hides the
    // frame's simple level-2 bar; nothing without one.
    void ShowLevel2Panel(BOOL show, BOOL first);
    // The index bar (the simple level-2 bar, 4105) shown or hidden; a
    // shown bar shows its tab strip only withTabs.
    void ShowIndexBar(BOOL show, BOOL withTabs, int);
    // The side panel (the right chart bar, 4096) shown (mode 1) or hidden.
    void ShowSidePanel(int mode, int kind);
    // The technical-analysis page opened or activated with the current
    // stock of the page (the frame's active page when NULL) as a K-line;
    // its page, or NULL when it is this frame or cannot be opened.
    CQKBaseView* ShowStockInTechPage(CQKBaseView* page);
    void ReloadNamesAndOrder();
    // "PYM_GET_PYMMAIN": wParam 0 asks for the frame's context; the
    // message's own id plus a code is a notification to the frame.
    virtual LRESULT OnMainNotify(WPARAM wParam, LPARAM lParam);
    // "PYM Comm Data": through the communication manager to the channel
    // event operations below.
    virtual LRESULT OnCommData(WPARAM wParam, LPARAM lParam);

    // --- page operations ------------------------------------------------------
    // Every view told to refresh, and the active page redrawn whole.
    virtual void RefreshViews();
    // The active page's current stock; the last one found when there is no
    // page now.
    virtual CStockInfo* GetCurrentStock();
    void ForwardToDataBase(const uint8_t* packet, int length) { SendAuto(packet, length, 4, 0); }

    // --- the data frame -------------------------------------------------------
    int GatherRequests(CPtrArray* requests, BYTE serial, CWordArray* lengths, CPtrArray* extra) override;
    int GatherRequests2(CPtrArray* requests, BYTE serial, CWordArray* lengths, CPtrArray* extra) override;
    // Push registrations that keep the watched stocks' quotes coming: the
    // codes every data window lists when asked ("Compile Data" 7).
    int GatherAlarmStockRequests(CPtrArray* requests, CWordArray* lengths);
    // The registrations of the ticker's indices; the number appended.
    int BuildMarketRequestList(CPtrArray* requests, CWordArray* lengths);
    // Where the ticker's index codes come from (the status bar sets it).
    static void SetIndexCodeSource(std::function<std::vector<StockCode>()> source);
    // The main frame's order-entry bar: appends its requests (with the
    // serial) to the arrays while it is a live, visible window; answers the
    // number appended. Its owner installs it; without one nothing is added.
    using OrderEntryRequestSource = std::function<int(BYTE serial, CPtrArray* requests, CWordArray* lengths)>;
    static void SetOrderEntryRequestSource(OrderEntryRequestSource source);
    // The id of the last block-menu command (26201-28401) the frame got.
    UINT GetLastBlockCommand() const { return m_nLastBlockCommand; }
    void SetLastBlockCommand(UINT id) { m_nLastBlockCommand = id; }
    // A command of the formula library or a web page (command id at *command,
    // the stock from the record's code when given); 1 when the page ran it.
    virtual int RunFormulaCommand(int* command, int a, int b, DragDataRecord* record);
    void OnFormulaCommand(int command, int argument) override { RunFormulaCommand(&command, argument, 0, nullptr); }
    void RequestMarketQuotes(int serial) override;
    // An information request as a task of the information downloader: one
    // item per requested object, chosen by the packet's type.
    void SendInfoRequest(const uint8_t* packet, int length, int, int) override;
    int SendAuto(const uint8_t* packet, int length, UINT flags, int channel) override;
    void Send(const uint8_t* packet, int length, UINT flags, int channel) override;
    void RequestAllCells() override;
    CQKView* GetActiveViewObject() override;
    PageStockRecord* GetCurrentContext() override;
    HWND GetFrameHwnd() override { return m_hWnd; }
    // With an event: whether it came from the local data server. Without:
    // whether the quote channel exists but has no connection.
    BOOL IsChannelOffline(const CommEvent* event) override;
    CWnd* GetFrameWnd() override { return this; }

    // --- channel events -------------------------------------------------------
    LRESULT OnChannelEvent(WPARAM wParam, CommEvent* event) override;
    // The information channel's data go to the page's views, whose objects
    // take them through their outside-data entry.
    LRESULT OnInfoChannelEvent(WPARAM wParam, CommEvent* event) override;
    // The connection's please-wait window: a first connect of a channel
    // opens it with the attempt's line; a refused one tells the user, asks
    // for a new login and hides it; the answers of a channel move its bar,
    // and the first whole one ends the wait.
    void ShowConnectAttempt(const CommEvent* event, const CString& server);
    void ShowConnectRefused(const CString& text);
    void TrackAnswerProgress(const CommEvent* event);
    void EndConnectWait(const CommEvent* event);

    // --- the server session ---------------------------------------------------
    // A login answer: records the server and starts the settings loader,
    // which hands the channel back ready (OnChannelReady); 1 when the answer
    // only carried the server identifier.
    virtual int OnServerInfo(CommEvent* event);
    // The loader is done: the channel is ready and its initial transfer
    // starts. Takes the record over.
    virtual LRESULT OnChannelReady(InfoTreeLoadParams* record);
    // Notices 0x0103 (end of the initial transfer), 0x0104 (a text) and
    // 0x010E (a server switch).
    virtual void OnServerNotice(const uint8_t* answer, int length, CommEvent* event);
    // The frame's own handling of server packets (market tables, settings
    // files, express files, data files).
    virtual void OnFramePacket(CommEvent* event, int length, uint32_t handle);
    // The initial transfer of a channel kind (mode 0: what changed since
    // the last one; 2: everything).
    virtual void StartInitialTransfer(int mode, int kind);
    // Fills the immediate and bulk lists; the size of the immediate list.
    int BuildInitialRequests(BYTE serial, CPtrArray* immediate, CWordArray* immediateLengths, CPtrArray* bulk,
                             CWordArray* bulkLengths, int mode, int kind);
    // An express file answer (0x0708): a library is stored; a formula file
    // is stored, handed to the formula library's import and removed.
    void OnExpressFile(const uint8_t* answer, int length);
    // The request for the report information paths of "infopath.ini"
    // (0x0502, without a stock); NULL when the paths name none.
    uint8_t* BuildReportPathRequest(short* length);
    // The market-table request (0x0101) of a channel kind.
    uint8_t* BuildMarketInitRequest(BYTE serial, short* length, int mode, int kind);
    // Connection commands of the frame.
    virtual void ConnectServer();
    virtual void DisconnectServer();
    virtual void Reconnect() { ConnectServer(); }
    void ReconnectAll() override { ConnectServer(); }
    void StartFirstPage() override;

    // A chart period typed in the keyboard wizard (",D7", ",M15", ",S10")
    // as the active page's period command.
    void ApplyTypedPeriod(const DragDataRecord* record);
    void OpenSelectedLink(WPARAM code, const DragDataRecord* record);
    void OpenSelectedPageRecord(const DragDataRecord* record);
    void SelectDailyStock(const DragDataRecord* record);

    // --- pages ----------------------------------------------------------------
    // Opens (or brings forward) the page of a name through its template and
    // gives the frame its record; with request set its cells ask for their
    // data. NULL when the page settings or templates know no such page.
    static CQKChildFrame* OpenPage(const CString& name, BOOL request);
    // The same through the page dialog: an empty name lets the user pick the
    // page. A page that fails to open stays in the settings; an opened page
    // gets its tab.
    static CQKChildFrame* OpenPageDialog(const CString& name, BOOL request);
    // A new empty page named through the page dialog (the proposed name
    // shown); an existing page of that name is replaced only when the user
    // agrees. The final name goes to finalName when given.
    static CQKChildFrame* SavePageAs(const CString& proposed, CString* finalName);
    // Opens a page by name for a stock (NULL for none): a system page
    // through its template, a user page through the page settings (a user
    // page that cannot open is removed from them), the quote board when a
    // system page does not open. An empty name, or a page that turns out to
    // be this frame, gives this frame; an unknown page name is told to the
    // user and gives NULL.
    CQKChildFrame* OpenPageByName(const CString& name, const StockCode* stock);
    // The page to open for a stock after a style switch: a page of the named
    // page's group (not the market boards' group 2) that suits the stock,
    // else the name itself.
    static CString* ResolvePageForStock(CString* out, const CString& name, const StockCode* stock);
    // Opens the formula library's keyboard wizard below the window for a
    // typed key; the wizard's window, NULL when the key does not start it.
    static CWnd* OnKeyToWizard(CWnd* window, MSG* message);
    // Selection 4096: the stock opens in its analysis page, which then takes
    // the selection.
    void OpenSelectedStock(WPARAM code, DragDataRecord* record);
    // The wizard below the window with the character as its first text
    // (none for 0); NULL without the formula library.
    static CWnd* OpenWizardWithText(CWnd* window, UINT character);
    // Set by a page that acted on a key whose character must not reach the
    // wizard; the next WM_CHAR only clears it.
    static int s_skipNextChar;

    // A formula-library function or a display command for the page (the
    // history frame shows a past day with it); 0 when nothing ran.
    // 30068 with a display option as data: 27 the cost-distribution
    // settings, 57-59 the cost distribution's style, any other a repaint.
    // 3344 (a table cell) does nothing. Another command without data runs
    // as the frame's command; with a FormulaExpressRecord the indicator
    // commands 28719-28735 open the formula's windows of the library.
    int OpenFormulaExpress(int command, void* data) override;
    // The cost-distribution settings dialog (the settings install it).
    static void SetCostSettingsDialog(std::function<void()> dialog);

    // The frame's quote box, made as a child of the frame on first use.
    // The box when it has been made (GetPageBox makes it).
    CCutPageBox* FindPageBox() const { return m_pageBox.get(); }
    CCutPageBox* GetPageBox();

    // --- views ----------------------------------------------------------------
    // The view page-level operations act on (see the rules in the source).
    CQKBaseView* GetActiveBaseView();
    void AddViewToDocument(CView* view, BOOL attach);
    void AddViewToList(CView* view);
    // A view that goes away leaves the list (and the current and focus slots).
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViewList() const { return m_views; }
    CView* GetCurrentView() const { return m_pCurrentView; }
    BOOL SetFocusedView(CView* view);
    CView* GetFocusedView() const;
    // On activation: the focused view (else the active base view) takes the
    // focus again.
    void RefocusAfterActivate();
    // The page view of the page's right small-chart bar; NULL without one.
    CQKBaseView* GetTreeView();
    // After a change of colours, fonts or options: every page frame's views,
    // this page's right small chart and its active page refresh.
    BOOL UpdateAllViews() override;
    // Tells the tree window and the active cut page that every request is
    // renewed (28704); 0.
    int NotifyViews28704();
    void SetActiveViewDirect(CView* view);
    // The first child window that is a base view, else the active base view:
    // the one view of a single-view page that takes the answers.
    CQKBaseView* FindChildBaseView();

    // --- page record and the registry of open pages ---------------------------
    // Copies the record in; with reg set, registers the frame under its name.
    void SetPageRecord(const PageInfo* page, BOOL reg);
    int GetTemplateId() const { return m_nTemplateId; }
    // What the page record allows the page's splitter: resizing its cells
    // ("不允许改变窗口大小" clear) and scaling them with the window ("自动缩放").
    BOOL CanResizePage() const { return m_pageInfo.m_nNoResize == 0; }
    BOOL IsAutoScalePage() const { return m_pageInfo.m_nAutoZoom != 0; }
    // Ctrl+Alt+Shift+Enter: flips the page record's no-resize and
    // not-overwritable flags and says whether page setting is now closed.
    void TogglePageSettingsMode();
    // The page's right column: the right small-chart bar's column when the
    // page has the bar, else column 1 of the split container (200 pixels
    // shown, 0 hidden); mode 2 toggles, 1 shows, any other mode hides.
    // NULL without either.
    LRESULT ToggleRightColumn(int mode, int a);
    int GetRightColumnState() const { return m_nRightColumn; }
    // The splitter of a page of several cells; NULL for a single-view page.
    virtual CSplitterWnd* GetSplitContainer() const { return nullptr; }
    void SetTemplateId(int id) { m_nTemplateId = id; }
    // The frame registered under a name, NULL when none.
    static CQKChildFrame* FindFrameByPageName(const CString& name);
    // The registered page frames in the registry's order (page names
    // without regard to case).
    static std::vector<CQKChildFrame*> RegisteredPageFrames();
    // Registers the frame under the name; when the name is taken, the frame
    // holding it is returned and nothing changes. A renamed frame leaves its
    // old name. NULL for a NULL frame.
    static CQKChildFrame* RegisterPageFrame(const CString& name, CQKChildFrame* frame);
    static BOOL UnregisterPageFrame(const CString& name);
    static int RegisteredPageCount();

    // The answer side (tests and the formula-library host reach its level-2
    // state through it).
    CAnswerReceiver& Answers() { return *m_answers; }
    // The formula-library host's code (the alarm feed period).
    int GetHostCode() const { return m_nHostCode; }
    void SetHostCode(int code) { m_nHostCode = code; }
    // The flag a view gets with an answer: 1 when it came on another
    // connection than the quote channel's.
    WPARAM AnswerFlag(const CommEvent* event) const;
    // Hands an answer to the page's views (every cell window of a
    // multi-view frame, else the one view that takes answers).
    void SendAnswerToViews(CommEvent* event, WPARAM flag);

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnClose();
    // A character typed in the page starts the keyboard wizard.
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    // A key that reaches the frame goes on to its page.
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    // A function command of the main menu's range (see FunctionCommands.h).
    afx_msg void OnFunctionCommand(UINT id);
    // Page saving and opening, page-style switch (see PageStyleCommands.h).
    afx_msg void OnPageStyleCommand(UINT id);
    // Items of the information and service menus (see InfoTreeCommands.h).
    afx_msg void OnInfoMenuCommand(UINT id);
    afx_msg void OnBlockMenuCommandRange(UINT id);
    afx_msg void OnUpdateBlockMenuRange(CCmdUI* ui);
    afx_msg void OnToolMenuCommandRange(UINT id);
    afx_msg void OnToolMenuUpdateRange(CCmdUI* ui);
    afx_msg void OnServiceMenuCommand(UINT id);
    // The Hong Kong index list (see HongKongIndexMenu.h).
    afx_msg void OnHongKongIndexCommand(UINT id);
    afx_msg void OnUpdateHongKongIndexMenu(CCmdUI* ui);
    // The maintenance command that writes "HqVersion.dat".
    afx_msg void OnWriteVersionList();
    afx_msg void OnUpdateFunctionCommand(CCmdUI* ui);
    // 窗口 → 右小图: the right column shown or hidden; checked while shown.
    afx_msg void OnToggleRightColumn();
    afx_msg void OnUpdateToggleRightColumn(CCmdUI* ui);
    // Help topics, help mode and the online-help item (see FrameHelp.h).
    afx_msg void OnHelpTopics();
    afx_msg void OnContextHelp();
    afx_msg void OnUpdateOnlineHelp(CCmdUI* ui);
    LRESULT OnCompileDataMessage(WPARAM w, LPARAM l) { return OnCompileData(w, l); }
    LRESULT OnCompileUpdateDataMessage(WPARAM w, LPARAM l) { return OnCompileUpdateData(w, l); }
    LRESULT OnCompileDragDataMessage(WPARAM w, LPARAM l) { return OnCompileDragData(w, l); }
    LRESULT OnInitDataMessage(WPARAM w, LPARAM l) { return OnInitData(w, l); }
    LRESULT OnWindowDataExchangeMessage(WPARAM w, LPARAM l) { return OnWindowDataExchange(w, l); }
    LRESULT OnDownloadMessageMessage(WPARAM w, LPARAM l) { return OnDownloadMessage(w, l); }
    LRESULT OnMainNotifyMessage(WPARAM w, LPARAM l) { return OnMainNotify(w, l); }
    LRESULT OnCommDataMessage(WPARAM w, LPARAM l) { return OnCommData(w, l); }
    LRESULT OnReturnZero(WPARAM, LPARAM) { return 0; }
    // "PYM_ZiXun_Data_Request" (wParam the length, lParam the packet): the
    // request goes to the local data server.
    LRESULT OnInformationRequest(WPARAM length, LPARAM packet);
    // "Info Module Operate Message": handed to the page's views (the record
    // starts with the sender's window).
    LRESULT OnInfoModuleOperate(WPARAM wParam, LPARAM record);
    // "PYM_DOWNLOADDATA_MSG": job progress, data jobs, prompts (see DataJobs.h).
    LRESULT OnDownloadDataMessage(WPARAM code, LPARAM record);
    DECLARE_MESSAGE_MAP()

public:
    // The bars the page owns besides its views, by bar type (the right
    // chart bar 4096, the level-2 bar 4105 ...).
    CMapWordToPtr& BarMap() { return m_barMap; }

protected:
    CMapWordToPtr m_barMap;
    CView* m_pCurrentView = nullptr;
    UINT m_nLastBlockCommand = 0;
    std::vector<CView*> m_views;
    CView* m_pLastView = nullptr;
    CView* m_pClientView = nullptr;
    int m_nRightColumn = -1;
    int m_nTemplateId = -1;
    int m_nFrameFlag = 1;
    CView* m_pFocusedView = nullptr;
    int m_nViewKind = -1;
    CStockInfo* m_pCachedStock = nullptr;
    UINT m_dwModeBits = 0;
    int m_nHostCode = 0;
    // Cell windows of a frame of several cells; each gets every answer.
    std::vector<CWnd*> m_cellWindows;

private:
    int ApplyDisplayOption(int value);
    void RepaintActivePage();

    std::unique_ptr<CAnswerReceiver> m_answers;
    std::unique_ptr<CCutPageBox> m_pageBox;
};
