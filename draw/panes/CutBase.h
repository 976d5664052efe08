#pragma once
// The base of the chart panes: a drawing object that owns its figures (the
// child list) and splitter bars (the bar list), its hover and line tips,
// and the cursor mode; a page view drives it through the drawing-object
// operations and CViewPane.

#include <functional>
#include <memory>
#include <vector>

#include "draw/base/QKBase.h"
#include "draw/base/QKView.h"
#include "draw/panes/DrawSplitBar.h"
#include "draw/panes/PaneTip.h"
#include "draw/base/ObjectAction.h"

class CDC;
class CPen;
class CStockInfo;


// The chart value window a pane shows its cursor's values in. The tables
// make it (the panes know it only through this); the tables' registration
// installs the maker.
class IPaneValueTable {
public:
    virtual ~IPaneValueTable() = default;
    virtual CQKDrawObj* TableObject() = 0;
    // The rows for the kind: bit 0x10000000 a strip across the pane's top,
    // the other bits the texts it shows.
    virtual void SetUpRows(CQKView* view, int kind) = 0;
    virtual void ShowTexts(const std::vector<CString>& texts, CQKView* view) = 0;
};
using PaneValueTableMaker = std::function<std::unique_ptr<IPaneValueTable>()>;
void SetPaneValueTableMaker(PaneValueTableMaker maker);

// The value table's kind bit of the strip across the pane's top.
constexpr UINT kValueTableStrip = 0x10000000;

class CCutBase : public CQKDrawObj, public CViewPane {
public:
    CCutBase(const RECT* rect, CQKView* view);
    // Kills the tips' timers and frees every figure and bar.
    ~CCutBase() override;

    // Lays the children out over the rectangle; proportional keeps the
    // heights a splitter drag left.
    virtual int LayoutChildren(const RECT& rect, CQKView* view, int proportional);
    virtual void OnCrossCursorMove(int, int, CQKView*) {}
    virtual int GetCursorBar() { return -1; }

    // The time label of a minute index of the pane's stock on its market's
    // trading date: style 3 or 4 "hh:mm", 1 "MM/DD-hh:mm", else "MMDDhhmm";
    // empty for a negative index, no stock or an unknown market.
    CString* GetExportText(CString* out, int minuteIndex, CString buffer, int style) override;
    // The cross cursor goes off; the previous mode is returned (0 for 2).
    int EndTracking() override;
    // The page's refresh (code and record of "Compile Update Data" when
    // formulas or ex-rights changed, 0 and 0 for a plain refresh): the
    // child panes take it, and the view repaints the pane.
    virtual void OnViewUpdate(CQKView* view, UINT code, LPARAM extra);
    // Keys a view offers its objects are the pane's key entry.
    BOOL OnObjectKey(UINT key, UINT, UINT, CQKView*) override { return OnKeyDown(key, 0, 0) != 0; }

    // Each splitter bar whose status has bit 1 pushes its neighbours' edges
    // to itself; the number of bars is returned. Figures are not visited.
    void RecalcLayout() override;
    int RecalcBars();
    // The value table of the kind shows the texts (made, or made again for
    // another kind, first): 0 when there is no table, else 1. Without a view
    // the table is only repainted.
    int ShowValueTable(const std::vector<CString>& texts, UINT kind, CQKView* view);
    // Places the table over the rectangle (a strip: the pane's top 26
    // pixels; else its left edge or, by the display option, its right edge)
    // and shows or hides it; an empty rectangle leaves it where it is.
    void LayoutTitle(BOOL show, const RECT& rc);
    // The table's rectangle while it is shown; empty otherwise.
    RECT ShownValueTableRect() const;
    bool IsValueTableShown() const;
    UINT ValueTableKind() const { return m_nTableKind; }
    // Events of the information channel the page hands every object: the
    // pane passes them to its figures and tables; panes that take such
    // events themselves override it.
    void OnOutsideData(void* event, CQKView* view, int length) override { OnLocalUpdate(event, view, length); }
    virtual void OnLocalUpdate(void* event, CQKView* view, int length);
    // An overlay change in two steps: the overlaid stock is set aside (its
    // overlay removed), then overlaid again. Panes without overlays ignore both.
    virtual void MarkPendingStock(const CStockInfo*) {}
    virtual void CommitPendingStock() {}
    bool HasPendingStock() const { return m_pPendingStock != nullptr; }
    // Whether other stocks are drawn over the pane's own.
    virtual bool HasOverlays() const { return false; }
    // Off the view: the figures and tables leave the view's list (the pane
    // itself with self) and the pane is refreshed; nothing with keep.
    void DetachFromView(BOOL keep, BOOL self);
    // Hides every child but the one given; null shows them all again.
    void ShowOnlyChild(CQKBase* child);
    // The first visible child under the point, in list order; NULL when none.
    CQKBase* PointToFigure(const POINT* pt) const;
    // One child shown over the whole pane, or back to the normal layout when
    // one is shown so; only the pane and that child stay registered with the
    // view meanwhile. Nothing for a null child or without a view.
    void ToggleMaximizeChild(CQKBase* child);
    CQKBase* MaximizedChild() const { return m_pMaximized; }
    // The pane owns the bar; it also joins the child list for mouse routing.
    CDrawSplitBar* AddSplitBar(std::unique_ptr<CDrawSplitBar> bar);
    int SplitBarCount() const { return static_cast<int>(m_splitBars.size()); }

    CPaneTip& HoverTip() { return m_hoverTip; }
    CPaneTip& LineTip() { return m_lineTip; }
    int CursorMode() const { return m_nCursorMode; }
    void SetCursorMode(int mode) { m_nCursorMode = mode; }

    uint8_t m_byAutoAttach = 1;
    UINT m_dwPaneStyle = 4;

protected:
    // The window of the view, for timers and repaints; NULL without one.
    HWND ViewWindow() const;
    void Repaint();
    // The cross cursor's vertical line at x from top to bottom and, when y
    // lies between them, its horizontal line from left to right, in the
    // pen; the DC gets its own pen back before the pen goes.
    static void DrawCursorLines(CDC* dc, CPen& pen, int x, int top, int bottom, int y = -1, int left = 0,
                                int right = 0);
    // Adds the request of the right bar linked to the pane's page, under the
    // pane's serial; nothing without a linked right bar.
    void AddCompanionRequests(BYTE serial, CPtrArray* extra, CPtrArray* packets, CWordArray* lengths);
    // Sends the requests the pane's MakeRequest puts in the arrays, with the
    // linked right bar's, under one new serial.
    void SendOwnRequests(UINT flags);
    // SetRect of a pane that lays its children out itself: the rectangle
    // (and the view, when one is given) taken, then LayoutChildren (with
    // onlyWhenMoved, only when the rectangle changed).
    BOOL SetRectAndLayout(const RECT* rect, CQKView* view, bool onlyWhenMoved = false);
    // Tells the view the pane's new stock when the pane is the page's own;
    // a pane inside another (the right bar's small charts) leaves the page be.
    void TellViewTheStock(const CStockInfo* stock);

    CPaneTip m_hoverTip{0x2000};
    CPaneTip m_lineTip{0x4000};
    int m_nCursorMode = 0;
    std::vector<std::unique_ptr<CDrawSplitBar>> m_splitBars;
    CQKBase* m_pMaximized = nullptr;  // one of the children; not owned
    // Draws the value table over the pane when it is shown.
    void DrawValueTable(CDC* dc);
    std::unique_ptr<CStockInfo> m_pPendingStock;  // set aside by MarkPendingStock

private:
    UINT m_nTableKind = 0;  // 0: no table
    std::unique_ptr<IPaneValueTable> m_pValueTable;
};
