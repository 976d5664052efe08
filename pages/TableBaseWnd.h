#pragma once
// CTableBaseWnd: the window a page view puts in a cell to show a report: the
// report grid with two skinned scroll bars, the report tab strip below (or
// above) it and, for a web tab, a web view in the grid's place. It makes the
// grid a tab's request asks for, reuses it while the kind of report stays,
// and keeps the tabs and the grid in step. The tabs are lines of the report
// tab files (ReportTabRecord.h), or the lines kept with the page.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/Array.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/Wnd.h"
#include "controls/SkinScrollBar.h"
#include "pages/PymCoolTab.h"
#include "pages/ReportTabRecord.h"

class CView;
class CQKGridTable;

// What the page keeps of a host: the tab lines, the selected tab and the
// page's fixed category; the page style bit 0x1000000 makes a page keep its
// own tab list.
struct ReportTabPageContext {
    CStringArray tabLines;
    int16_t selected = -1;
    bool keepsTabs = false;
    CString fixedCategory;
};

inline constexpr UINT kReportHostGridId = 0;
inline constexpr UINT kReportHostHScrollId = 257;
inline constexpr UINT kReportHostVScrollId = 258;
inline constexpr UINT kReportHostWebViewId = 10163;
inline constexpr int kWebTabId = 2048;
inline constexpr int kSpareTabId = 49;

class CPrintInfo;
class CDC;

class CTableBaseWnd : public CWnd {
    DECLARE_DYNCREATE(CTableBaseWnd)
public:
    // Makes the web view of a web tab: a child of parent with the id, showing
    // the address; the host owns and destroys it. The program installs the
    // browser; without a factory a web tab shows no page.
    using WebViewFactory = std::function<CWnd*(CWnd* parent, UINT id, const CString& address)>;
    static void SetWebViewFactory(WebViewFactory factory);

    CTableBaseWnd();
    ~CTableBaseWnd() override;

    // The window, its tab strip, and the tabs: those kept with the page when
    // a context is given, else the section of the request's market class.
    BOOL Create(const ReportRequestParam* request, const RECT& rect, CWnd* parent, UINT id,
                ReportTabPageContext* context = nullptr);

    CQKGridTable* GetGrid() const { return m_grid.get(); }
    CPymCoolTab& GetTabStrip() { return m_strip; }
    CSkinScrollBarEx* GetSkinScrollBar(int which, CWnd* target);
    CWnd* GetWebView() const { return m_webView.get(); }
    bool IsWebMode() const { return m_webMode != 0; }
    void SetTabSetFlags(DWORD flags) { m_tabSetFlags = flags; }
    void SetTabsOnTop(bool onTop) { m_tabsOnTop = onTop ? 1 : 0; }
    const CStringArray& GetTabLines() const { return m_tabLines; }
    ReportTabPageContext* GetPageContext() const { return m_context; }
    ReportTabRecord* GetCurrentRecord();
    const CRect& GetSplitterRect() const { return m_splitter; }
    int GetScrollBarWidth() const { return m_hScrollWidth; }
    int GetRecordCount() const { return static_cast<int>(m_records.size()); }
    ReportTabRecord* GetRecord(int index) const;
    void Relayout();
    // The enclosing page frame makes the view (by default the host's parent
    // view) its active view; FALSE without a frame or a view.
    BOOL ActivateInFrame(CView* view = nullptr, BOOL notify = TRUE);
    // The strip takes its font again, the layout is redone and the grid
    // repaints.
    virtual void RefreshView(int a, int b);
    // The grid's title, else the host's window text, else " ".
    CString GetTitle();
    // The grid saves what it shows to the file: format 2 a picture, any
    // other the tab-separated list. The grid's result (1 saved); 0 without
    // a grid.
    virtual int SaveGridToFile(const char* path, int format, int flag);
    // The grid's printing of its rows and its export to a text file named
    // after it; nothing (0) without a grid.
    virtual int BeginPrinting(CDC* dc, CPrintInfo* info);
    virtual int PrintPage(CDC* dc, CPrintInfo* info);
    virtual int EndPrinting(CDC* dc, CPrintInfo* info);
    virtual int ExportText();

    // Tab definitions.
    ReportTabRecord* AddReportTab(const CString& name, const CString& value, ReportTabRecord* parent);
    virtual BOOL LoadTabs(ReportRequestParam* request, int mode, const CString& section, const CStringArray* saved,
                          ReportTabPageContext* context);
    virtual void SaveTabsToPage(int flag);
    virtual ReportTabRecord* SelectOrAddTab(const CString& name, const ReportRequestParam& request, int* index,
                                            ReportTabRecord* record);
    virtual ReportTabRecord* FindTabForRequest(const ReportRequestParam& request, int* index, const CString& name);
    virtual void SetTabText(const ReportRequestParam* request, int index);
    // The caption of a report; the detail host puts the request's kind in
    // its normal form first.
    virtual CString GetTabCaption(ReportRequestParam& request);
    BOOL TabNameExists(const CString& name) const;
    void ClearTabs(BOOL withGrid);
    // The sub-tab popup of a group tab; the chosen child's report is shown.
    int ShowChildrenMenu(ReportTabRecord& record, CPoint point);

    // The tabs in the page file: their count, then each tab's text and
    // request; loading gives the texts back to the tabs there are and the
    // requests to their grids. Unreadable data is left alone.
    void Serialize(CArchive& ar) override;
    // The grid's set and tab names in page files of the fourth format on.
    void SerializeGrid(CArchive& ar);

    // Reports.
    virtual void ShowReport(const ReportRequestParam* request, ReportTabRecord* record, int flag);
    virtual CQKGridTable* CreateGrid(const ReportRequestParam& request, ReportTabRecord* record, const CString& name);
    virtual void OnRequestChanged(const ReportRequestParam& request, int flag) {}
    void ShowWebView(ReportTabRecord* record, BOOL on);
    // A page command for the report: a ranking of the ranking menu
    // (27221-27280, the items of "排名菜单项目") ranks the grid by its column;
    // any other (the date commands 26217, 26234, 26235) goes to the grid's
    // commands. Nothing without a grid.
    void ForwardCommand(int id);
    // Asks for what the grid shows: its request goes to the sender the page
    // frames install (flags 1 quotes, 2 a sorted page).
    virtual void RequestData(int a, int b);
    int GetRequestCount() const { return m_requests; }
    using RequestSender = std::function<void(const std::vector<uint8_t>& packet, int flags)>;
    // The road every report table sends by.
    static void SetRequestSender(RequestSender sender);

    // An answer handed on by the page (a CommEvent): the grid's quotes
    // (0x0201) and sorted pages (0x0203) by its key, pushed quotes (0x0A01)
    // whoever asked. 1 when the grid took it.
    LRESULT OnCommData(WPARAM wParam, LPARAM lParam);

    // The block tab line of the "设置商品分类" command: appended to the
    // page's lines unless a line of that name is there; the page's selected
    // index becomes the index of the block's own tab; the tabs reload from
    // the lines. The selected index, or -1 when the host keeps no page tabs.
    int AddBlockTabLine(const CString& blockName);
    // The commodity-class command 27870-27880 with its caption: the tabs of
    // that section.
    BOOL LoadSectionByCaption(const CString& caption);
    // After the tab set changed under a shown report: the tab of that name
    // becomes current, none when the set no longer has it, so that a click
    // on any other tab shows that tab's report.
    void MarkShownTab(const CString& name);
    // Edited page tab lines shown, the page's selected tab kept.
    BOOL ReloadPageTabs(const CStringArray& lines);
    // Whether the page keeps its own tab list (page style 0x1000000).
    bool KeepsPageTabs() const { return PageHasStyle(); }
    // The section the tabs come from: the page's fixed category, else the
    // market class of the current tab (Shanghai and Shenzhen without one).
    CString GetCurrentSection();

protected:
    virtual void OnTabChanged(WPARAM wParam, CoolTabNotify* notify);
    virtual void OnTabRightButton(WPARAM wParam, CoolTabNotify* notify);
    bool PageHasStyle() const { return m_context && m_context->keepsTabs; }
    void Layout(int cx, int cy);
    void SelectRecordGrid(ReportTabRecord& record, const CString& tabName);
    // The rows of a tab: its market's stocks, or its block file's (none
    // when it cannot be read), since the server only pages and quotes the
    // list it is sent. A block name without a block file leaves the rows
    // alone.
    void FillTabRows(const ReportRequestParam& request);
    void ShowTabColumns(const CString& tabName, const CString& recordText, const ReportRequestParam& request);
    // A grid of a run-time class registered by that name, or null.
    static std::unique_ptr<CQKGridTable> NewGridOfClass(const char* className);
    // The grid's window made in the host, replacing the current grid.
    bool InstallGrid(std::unique_ptr<CQKGridTable> grid);
    void DestroyGrid();
    void PrepareGrid(const ReportRequestParam& request, ReportTabRecord* record, const CString& name);

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnDestroy();
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    void PassScroll(UINT message, UINT code, UINT position, CScrollBar* bar);
    afx_msg LRESULT OnStripChange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStripRightUp(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<CQKGridTable> m_grid;
    CStringArray m_tabLines;
    std::unique_ptr<CWnd> m_webView;
    CPymCoolTab m_strip{0x80000};
    BYTE m_tabsShown = 1;
    BYTE m_tabsOnTop = 0;
    BYTE m_webMode = 0;
    std::vector<std::unique_ptr<ReportTabRecord>> m_records;
    CSkinScrollBarEx m_hScroll;
    CSkinScrollBarEx m_vScroll;
    CBitmap m_skin;
    DWORD m_tabSetFlags = 0;
    ReportTabRecord m_spare;
    CRect m_splitter;
    CPoint m_lastMouse;
    bool m_dragging = false;
    int m_hScrollWidth = 120;
    // The last record shown for each market class.
    std::map<uint16_t, ReportTabRecord*> m_marketRecords;
    ReportTabPageContext* m_context = nullptr;
    int m_requests = 0;
};
