#pragma once
// CQKGridTable: the report table on the grid, as far as it stands without
// the page frames: columns made from catalogue ids, rows of stock records,
// the cell-text setters through which the row fills write (a text is written
// only when it changed), and live updates that flash the changed cells and
// draw them at once. Requests, answers and pages join with the page views.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/StockCode.h"
#include "grid/columns/CellValues.h"
#include "grid/columns/ReportColumn.h"
#include "grid/control/QKGridCtrl.h"
#include "grid/table/GridStockOpening.h"
#include "grid/table/ReportRequestParam.h"

class CStockInfo;

// The codes the report information names (one line each, as the frame
// received them): the 雷 column marks their rows with "*".
std::map<CString, int>& ReportInfoCodes();
// The 雷 cell of a stock (or a code): "*" when its code is listed, else " ".
CString InfoMarkText(const CStockInfo* stock);
CString InfoMarkText(CString code);

class CQKGridTable : public CQKGridCtrl, public RowCellSink {
    DECLARE_DYNCREATE(CQKGridTable)
public:
    CQKGridTable();
    ~CQKGridTable() override;

    // One header row; the first fixedColumns ids are fixed columns.
    void SetColumnIDs(const std::vector<int>& ids, int fixedColumns);
    // One row per record after the header; the records stay the caller's.
    void SetRecords(const std::vector<const CStockInfo*>& records);
    // Replaces the row records without touching the grid rows; ReloadRows
    // then makes the rows from them.
    void SetRecordsFromArray(const std::vector<const CStockInfo*>& records);
    const std::vector<const CStockInfo*>& GetRowRecords() const { return m_records; }
    void ReloadRows() { ReloadRowsFromRecords(); }
    // Makes the grid rows from the row records; nothing here, the report
    // grids that keep their own rows do it.
    virtual void ReloadRowsFromRecords() {}
    // Repaints; subclasses load their data here (records given: the new
    // rows). 1 when done.
    virtual int OnRefresh(const ReportRequestParam* param, const std::vector<const CStockInfo*>* records);
    int FindRowOfRecord(const CStockInfo* record) const;

    ReportColumn* GetColumnDescriptor(int row, int column) override;
    ReportColumn* GetColumnDescriptorByID(int columnId) override;
    int FindColumnIndex(int columnId) override;
    const CStockInfo* GetRowRecord(int row) override;
    const CStockInfo* GetFocusRecord() override;
    void OnColumnMoved() override;
    // A copied column gets a column object of its own with the same id.
    void UpdateColumnDescriptor(int source, int copy) override;
    // After a sort the 序 column (10073) numbers the rows again from the
    // current page's first record (1 without pages).
    void OnSorted() override;

    // RowCellSink: the fills' view of the table.
    int FindColumn(int columnId, CString* storedText) override;
    // Flags 0x20 (pushed real-time updates): a changed cell flashes and is
    // drawn at once.
    void SetCellText(int row, int column, const CString& text, int flags) override;

    // A quote item for the row of its stock: the row is filled from it.
    // Returns the number of cells whose text changed.
    int ApplyQuote(const CStockInfo* record, const uint8_t* item, int32_t priceUnit, int16_t decimals,
                   bool pushed);
    int CellsChangedByLastFill() const { return m_changed; }

    // Quote answers: 0x0201 (16-bit count at +16) fills the rows it was asked
    // for; the pushed 0x0A01 (32-bit count at +16) fills, whoever asked, the
    // visible rows of its stocks and flashes what changed. Items from +20,
    // each a 192-byte common part and its market's part. Returns the number
    // of cells whose text changed.
    int OnAnswerQuotes(const uint8_t* packet, size_t length);
    int OnAnswerRealtime(const uint8_t* packet, size_t length);
    // One answer the page hands the table: pushed quotes (0x0A01) and money
    // flow (0x0B07, 0x0B0C) of anyone, else only answers to the table's own
    // requests (owner key at +4): quotes 0x0201, sorted pages 0x0203 and
    // statistics records 0x0509. Other types and answers to an older request
    // serial are left alone. 1 when the table took the answer.
    virtual int DispatchAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey);
    // 0x0509: the record kind at +16 and a 32-bit count at +20, items from
    // +24 of a size by kind (100: 20 bytes, 101: 18, 106 and 107: 56, 108:
    // 44), each filling the visible row of its code; kind 102 is a list of
    // codes that become the rows' records in order. Rows changed.
    int OnAnswerRecords(const uint8_t* packet, size_t length);
    // 0x0B07 and 0x0B0C: a 32-bit count at +16, items of 156 bytes from +20,
    // each filling the visible row of its code. Rows filled.
    int OnAnswerMoneyFlow(const uint8_t* packet, size_t length);
    // Whether a code list (0x0509 kind 102) set the rows' records.
    bool RecordsFromList() const { return m_recordsFromList; }
    // The visible row that shows the stock, and its record; null when none.
    const CStockInfo* FindVisibleRowByCode(const StockCode& code, int* row);
    // The price unit and decimals a record's prices are shown with.
    virtual void GetPriceFormat(const CStockInfo* record, int32_t* unit, int16_t* decimals);

    // The quote request (type 0x0201) of the rows on screen: the 20-byte
    // header, slot 0 for the header row (empty), then one 8-byte code per
    // visible row from the top, and 8 zero bytes; empty without visible rows.
    // The answer's items carry their codes, which find the rows. A code list
    // converted for server sorting (block class 0x300) asks once per market
    // channel (1, 2, 4, 5, 6) that has rows on screen, the codes packed from
    // +20: the last of those is returned, the others go to *others.
    std::vector<uint8_t> BuildQuoteRequest(uint32_t ownerKey, std::vector<std::vector<uint8_t>>* others = nullptr);
    // The money-flow request of the rows on screen, in the quote request's
    // slots: 0x0B0C with flag 1, else today's 0x0B07.
    std::vector<uint8_t> BuildMoneyFlowRequest(uint32_t ownerKey, uint8_t serial, int flag);
    // Whether a money-flow column (10238-10250) is shown.
    bool ShowsMoneyFlowColumns();
    // The option word of the table's requests: 8, and the families of
    // columns whose values the server adds (0x10, 0x20, 0x40).
    uint16_t GetRequestOptionWord();

    // Widths that follow the texts: a text written with setter flag 0x10
    // raises its column's measured width (in characters); after a fill the
    // measured columns take those widths plus a share of the spare room.
    void UpdateColumnWidthForText(int column, int textLength);
    void AutoSizeAllColumns();

    // The real-time redraw: flashes end, and the cells draw plainly again.
    void EndFlashes();
    // Whether the page frame the table stands in is the active one (true
    // for a table outside any page frame).
    bool IsOwnPageActive();

    // Column sets of the report tabs: the tab's name keys the set chosen for
    // it in the profile ("报表TAB对应的抬头" and "<market class>-报表标签设置").
    void SetTabName(const CString& name) { m_tabName = name; }
    const CString& GetTabName() const { return m_tabName; }
    void SetColumnSetName(const CString& name) { m_columnSetName = name; }
    const CString& GetColumnSetName() const { return m_columnSetName; }
    CString GetTabSettingsSection() const;
    // The set of the tab: its chosen set or the profile's (TRUE), else the
    // word of the report's market (FALSE); FALSE without a tab name.
    BOOL GetTabCaption(CString* text);
    CString GetTabGroupName() override;
    void SetTabGroupName(const CString& name) override;
    // Shows a set of "TableColGroup.cfg" ("缺省": the default columns) and
    // remembers it for the tab; FALSE for a set without entries. Reports
    // with columns of their own choose them here.
    virtual BOOL ApplyColumnSet(const CString& name);
    void SaveTabCaption(const CString& setName);
    // The set and tab names in a page file (set name, then tab name); a
    // loaded set is shown again: its result, 0 without one.
    int SerializeTabNames(CArchive& ar);
    // Header captions of "TableColMap.cfg" for the request's market or list.
    void LoadColumnCaptions(const ReportRequestParam* request);

    // A block command of the report analysis page: a grid that computes its
    // rows for a block (the analysis reports) takes the block and answers
    // nonzero; the plain table leaves the page to show it.
    virtual int HandleBlockCommand(int id, const ReportRequestParam& block) { return 0; }
    // Menu commands: column sets 27448-27467, sorting by the clicked column
    // (27433 up, 27434 down), grid lines 27435-27438, alignment 27439-27441,
    // printing 27470. FALSE for other commands.
    BOOL OnMenuCommand(UINT id);
    void SetClickedColumn(int column) { m_clickedColumn = static_cast<int16_t>(column); }
    int GetClickedColumn() const { return m_clickedColumn; }
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    // A key first offered to a parent that moves the focus between its
    // children (a splitter, a tab strip, a right-side panel, a dialog) with
    // "PYM_PARENT_MSG" (wParam the grid, lParam a WM_KEYDOWN MSG whose key
    // the parent may change). True when the parent took it; *key is the
    // key to handle otherwise.
    bool OfferKeyToParent(UINT* key);
    // F10 comes as a system key: the active page frame shows the stock's
    // information (30224). Other system characters start its keyboard wizard.
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysChar(UINT character, UINT repeat, UINT flags);
    // Typed characters start the keyboard wizard of the active page.
    void OnChar(UINT character, UINT repeat, UINT flags) override;
    // A right click on the header offers the column sets (and the display
    // fields, 27442) of a table that may switch them.
    void OnRButtonUp(UINT flags, CPoint point) override;
    BOOL ShowColumnMenu(CPoint screenPoint);
    // The menu of a right click on a data row; FALSE when the table has
    // none (the plain grid then handles the release).
    virtual BOOL ShowGridMenu(CPoint screenPoint, GridCellID cell) { return FALSE; }
    // The program's menus are owner-drawn popups of the main frame: the
    // tracker shows one and answers the chosen command (0 for none).
    using MenuTracker = UINT (*)(CWnd* owner, CMenu* menu, int x, int y, UINT flags);
    static void SetMenuTracker(MenuTracker tracker);
    // "设置显示字段" (27442): the display fields dialog the settings install,
    // run over the table; IDOK when a field group was saved.
    using DisplayFieldsRunner = INT_PTR (*)(CQKGridTable& table);
    static void SetDisplayFieldsRunner(DisplayFieldsRunner runner);
    // The page's own menu, shown for a table that has none (the pages
    // install it): the page view, the request (0, or 31906 without rows) and
    // the point on the screen.
    using PageMenuHook = void (*)(CWnd* page, int request, CPoint screen);
    static void SetPageMenuHook(PageMenuHook hook);
    static UINT TrackMenu(CWnd* owner, CMenu* menu, CPoint screenPoint, UINT flags);

    // Block editing of code-list reports: a row moved from one place to
    // another (before the target when moving down), the block file written
    // again in the new order; 0 when nothing moved.
    int MoveRecordRow(int from, int to, int flag) override;
    // The block's stocks as "market code name" lines of a text file the user
    // names; the number of lines, -1 when cancelled or not written.
    int ExportBlockToText();
    int ExportBlockToFile(const char* path);
    // The rows as comma-separated text in "SaveGridInfo\<title>.TXT"; the
    // export's result (0 when the user keeps an existing file).
    int ExportToText();
    // Automatic page turning: 0 line up, 1 line down, 2 page up, 3 page
    // down (the scroll codes), -1 off.
    void SetAutoPageTurn(int mode);
    int GetAutoPageTurn() const { return m_autoPageMode; }
    // Long lists show their first 30 rows at once and the rest a second
    // later (timer 4096).
    void SetRecordsDeferred(const std::vector<const CStockInfo*>& records);
    int GetDeferredRecordCount() const { return m_deferredRecords; }

    // Server-sorted pages. A table is server-sorted while a sort column is
    // set whose values only the server has (not the code, the name or a
    // finance column, which sort locally).
    virtual bool IsServerSorted();
    // The body kind of a sorted request and the number of items sent with
    // it, from the request's block class; false when the server cannot sort
    // this report.
    bool GetColumnMarketKind(int columnId, int* n, uint16_t* kind);
    // The 0x0203 request of the current page in the sort column's order;
    // empty without a current page or for a locally sorted column.
    std::vector<uint8_t> BuildSortedPageRequest(uint32_t ownerKey, uint8_t serial);
    // A 0x0203 answer: the page list follows the answer's total, and the
    // page's rows take the answer's stocks in order (unknown stocks take no
    // row). The number of rows filled; 0 when the answer is dropped.
    int OnAnswerSortedPage(const uint8_t* packet, size_t length);
    // The request of what the table shows: the sorted page when the server
    // sorts it (*flags 2), else the quotes of the rows on screen (*flags 1).
    // Further packets of the same request (other market channels) go to
    // *others.
    virtual std::vector<uint8_t> BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                                  std::vector<std::vector<uint8_t>>* others = nullptr);
    // Sends the request of what the table shows (a new serial, the table's
    // window handle as the key its answers come back with) through the road
    // the page frames install; false when nothing was sent.
    using RequestSender = std::function<void(const std::vector<uint8_t>& packet, int flags)>;
    static void SetRequestSender(RequestSender sender);
    virtual bool RequestData();
    // Scrolls, page turns and sorts ask for the rows that came into view.
    void OnDataChanged(int, int) override { RequestData(); }
    // A ranking by one column: the column takes the place of the first data
    // column, which the server sorts by (highest first unless ascending).
    void EnterRanking(int columnId, bool ascending = false);
    // A ranking chosen from the ranking menu: when the first data column
    // may be sorted, the column ranks there and its sorted page is asked
    // for. FALSE when it may not.
    BOOL RankByMenuItem(int columnId, bool ascending);
    int GetRankingColumn() const { return m_rankingColumn; }
    void SetSortState(int columnId, bool ascending);
    // Esc in a sorted table ends the sort and a ranking (the columns of the
    // tab again); false when nothing was sorted.
    bool OnEscape() override;
    // A page of a server-paged table: its rows, with their records unless
    // the server sorts them (then the answer brings them). The other cells
    // are emptied until the page's quotes come.
    void SetPageRange(const PageRecord& page) override;
    // The 雷 cells of the page's rows again, after the listed codes changed.
    void RefreshInfoMarks();
    // The 雷 cell of a row filled for the stock.
    void PutInfoMark(int row, const CStockInfo* stock);
    // A header click on a server-paged table sorts the whole list: a column
    // only the server has values for asks the server for the sorted page
    // (a new column ranks highest first, the same column again turns the
    // order); the code, the name and the finance columns sort the records
    // here. Other tables sort the rows they hold.
    void OnHeaderClick(GridCellID cell, int direction) override;

    // Opening the focus stock. A double click (or Enter, flags 13, and F5 of
    // the ranking grid, 116) first offers the stock to the linked object or
    // the block page's linked cells; else, unless the option
    // "是否优先打开技术分析图" asks for the technical-analysis command, the
    // stock's page opens. A mouse double click on the header opens nothing.
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    // Decides for a mouse double click: false lets the plain grid have it.
    virtual bool OnDblClkHook(UINT flags, CPoint point) { return true; }
    // 1 when the focus stock went to the linked object (unless check is set
    // and it already shows that code) or to a block page's linked views.
    int LinkFocusRecord(BOOL check);
    // A row chosen by the mouse or the keys: a new focus stock goes to the
    // linked object (checked) or the block page's linked views at once.
    void TellChosenRecord();
    void OnLButtonDown(UINT flags, CPoint point) override;
    void SetLinkedObject(IReportLinkTarget* target) { m_linkedObject = target; }
    IReportLinkTarget* GetLinkedObject() const { return m_linkedObject; }
    // The page view the table stands in (through its report host).
    CWnd* GetOwnerPageView() override;
    // A table drawn in a live page view of a split page's cell is dropped
    // into it: the page's linked cells take its stocks, its rows drag onto
    // the page, and its tab caption is the page's business.
    bool CanDropToView() override;
    // The row's stock and the price of the cell under the point, or of the
    // row's 现价 cell when the column shows no price; 0 without a text.
    int GetPriceAtPoint(GridPointPrice* out, int x, int y);
    // The stocks of the rows in the order shown (the browse list of a page
    // opened from the table); the list's size.
    virtual int CollectRecords(std::vector<const CStockInfo*>* list);

    // What the table is asked to show, and the name its settings go under.
    virtual void SetRequestParam(const ReportRequestParam& request) { m_request = request; }
    const ReportRequestParam& GetRequestParam() const { return m_request; }
    void SetSettingsName(const CString& name) { m_settingsName = name; }
    const CString& GetSettingsName() const { return m_settingsName; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnTimer(UINT_PTR id);
    void OnAutoPageTimer();
    // A moved column order is kept in the tab's set when the set has entries.
    void SaveColumnOrder(const std::vector<int>& ids);
    // The id -> index map again; the ids in column order.
    std::vector<int> RebuildColumnMap();
    void FillRecordRows(int first, int end);
    DECLARE_MESSAGE_MAP()

private:
    void TakeBackOverflow(int room, std::vector<int>& given);
    // The first grid row and the number of rows a request covers (the rows
    // on screen, times the panels); false when there are none.
    bool GetRequestRows(int* top, int* count);
    std::vector<uint8_t> BuildRowSlotRequest(uint16_t type, uint32_t ownerKey);
    int FillFromItems(const uint8_t* packet, size_t length, int count, bool pushed);
    // The item's reference price (+24) for the record when the quote server
    // says its items carry it and it differs (block pseudo-stocks have none
    // of their own); the record's reference price after that.
    static int32_t TakeItemReference(const CStockInfo* record, const uint8_t* item);
    // The row's market cells filled from one quote item.
    void FillQuoteItemRow(int row, const CStockInfo* record, const uint8_t* item, int flags);
    // A server-sorted page sorted again after live values changed it.
    void KeepPageInOrder();
    // The whole record list ordered by a code, name or finance column.
    void SortRecordsBy(int columnId, bool ascending);

    std::vector<std::unique_ptr<ReportColumn>> m_columnObjects;
    std::vector<const CStockInfo*> m_records;
    // The records in the order they were given, for Esc after a local sort.
    std::vector<const CStockInfo*> m_listOrder;
    std::unordered_map<int, int> m_indexOfId;  // column id -> column index
    CDC* m_fillDC = nullptr;                   // one window DC for a whole fill
    // Where each record's row was last seen; checked against the row's
    // record on use, since sorting moves rows.
    mutable std::unordered_map<const CStockInfo*, int> m_rowOfRecord;
    int m_changed = 0;
    bool m_flashTimer = false;
    ReportRequestParam m_request;
    CString m_settingsName;
    CString m_tabName;
    CString m_columnSetName;
    int m_autoPageMode = -1;
    uint32_t m_pageTurnTick = 0;
    int m_deferredRecords = 0;
    int m_rankingColumn = -1;
    bool m_recordsFromList = false;
    std::vector<int> m_columnsBeforeRanking;
    IReportLinkTarget* m_linkedObject = nullptr;
    const CStockInfo* m_lastChosen = nullptr;
};

// Whether the object's class, or one it derives from, has the name (for
// classes of the floors above the grid, which it may not include).
bool IsKindOfName(const CObject* object, const char* name);

// Timers of the report table: the deferred fill and the automatic page turn.
inline constexpr UINT_PTR kDeferredFillTimer = 4096;
inline constexpr UINT_PTR kAutoPageTimer = 30240;

// Timer id of the real-time redraw (every 2000 ms while cells flash).
inline constexpr UINT_PTR kRealTimeRedrawTimer = 0x7A3F;
