#pragma once
// The history window: one past trading day of a stock in a window of its
// own, outside the main window. A top-level MDI frame holds one page frame
// with two cells side by side (the day's minute trend on the left, the
// right panel on the right); its caption names the date and the weekday,
// and its menu and page keys step a day back or forward or pick a date.
// One window for the program: made on first use, hidden (not closed) by
// its close button.

#include <cstdint>
#include <functional>
#include <memory>

#include "draw/base/PageCommandRecord.h"
#include "frames/QKChildFrame.h"
#include "platform/frame/Frame.h"

class CQKSplitterWnd;
class CStockInfo;
class CQKView;

PageCommandRecord* ClearRecord36(PageCommandRecord* record);

constexpr UINT HISTORY_MENU_ID = 10084;
constexpr UINT HISTORY_PREVIOUS_DAY = 10085;
constexpr UINT HISTORY_NEXT_DAY = 10086;
constexpr UINT HISTORY_PICK_DAY = 33409;

class CHisFrameWnd : public CQKChildFrame {
    DECLARE_DYNCREATE(CHisFrameWnd)
public:
    CHisFrameWnd();
    ~CHisFrameWnd() override;

    // Shows the day of the record (command 40003); 0.
    int OpenFormulaExpress(int command, void* data) override;
    int ShowHistoryDay(int command, PageCommandRecord* record);
    void RequestAllCells() override;
    LRESULT OnCommData(WPARAM wParam, LPARAM lParam) override;
    // Places the cells: the right one 200 pixels wide.
    CWnd* LayoutCells();

    CView* GetLeftView() const { return m_pLeft; }
    CView* GetRightView() const { return m_pRight; }
    const PageCommandRecord* GetRecord() const { return m_record.get(); }
    int GetCursorValue() const { return m_nCursor; }
    const CString& GetCaptionText() const { return m_caption; }
    PageCommandRecord* CurrentRecord() { return m_record.get(); }
    void ForgetCursor() { m_nCursor = 0; }

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

    bool MakeCells();
    CView* LeftView(const PageStockRecord* context);
    CView* RightView(const PageStockRecord* context);
    void ShowRightPages(const PageStockRecord& context);

    std::unique_ptr<CQKSplitterWnd> m_pSplitter;
    CView* m_pLeft = nullptr;
    CView* m_pRight = nullptr;
    int m_nCursor = 0;
    std::unique_ptr<PageCommandRecord> m_record;
    CString m_caption;
};

class CHisMainWnd : public CMDIFrameWnd {
public:
    CHisMainWnd();
    ~CHisMainWnd() override;

    CHisFrameWnd* GetChild() const { return m_pChild; }
    // -1 the previous calendar day, +1 the next, 0 a date the user picks.
    void ChangeHistoryDay(int step);

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnPreviousDay();
    afx_msg void OnNextDay();
    afx_msg void OnPickDay();
    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

    void StepDay(UINT command, int step);

    CHisFrameWnd* m_pChild = nullptr;
    std::unique_ptr<CMenu> m_menu;
};

// The program's history frame; with create set the window is made when
// there is none. NULL when there is none (or it cannot be made).
CHisFrameWnd* GetHisMainWnd(BOOL create);
// A page's command 40003: the history window (made when missing) shows the
// record's day; FALSE when the window cannot be made.
BOOL ShowPageHistoryDay(PageCommandRecord* record);
void HideHisMainWnd();
CHisMainWnd* GetHisMainWindow();

// What the history window uses of the page views and chart panes, which lie
// above the frames: the view classes of its two cells (the program's
// "CViewQuote" and "CViewRight" by default), the minute trend's history
// request for a date, and the date dialog (true with the chosen date).
struct HistoryWindowHooks {
    CRuntimeClass* leftView = nullptr;
    CRuntimeClass* rightView = nullptr;
    std::function<void(CQKView* left, int32_t date)> openHistoryTrend;
    std::function<bool(int32_t& date)> pickDate;
    // The right cell shows the day's quote page alone: its tab strip, the
    // history styles of its panes and its right main pane's page of the
    // context's kind.
    std::function<void(CView* right, const PageStockRecord& context)> showRightPages;
    // The left cell passes its stock changes to the right one, whose right
    // main pane takes the day's stock.
    std::function<void(CView* left, CView* right, CStockInfo* stock)> linkCells;
};
void SetHistoryWindowHooks(HistoryWindowHooks hooks);

// YYYYMMDD moved by whole calendar days, and its weekday (1 Sunday .. 7).
int32_t AddCalendarDays(int32_t date, int days);
int WeekdayOf(int32_t date);
