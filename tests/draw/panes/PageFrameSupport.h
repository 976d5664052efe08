#pragma once
// The panes in a running page frame: the application object, a main MDI
// window that passes data events to the active page as the program's does,
// a page view hosting one chart pane, and a generated data root shared by
// the process (the program data loads once).

#include <memory>

#include "core/StockInfo.h"
#include "frames/QKBaseView.h"
#include "platform/frame/Frame.h"

class CQKChildFrame;
class CQKDrawObj;

namespace pane_page {

// Writes the data root (once per process) before the first page loads it.
void EnsureDataRoot();

class CPaneMainFrame : public CMDIFrameWnd {
public:
    LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// A main window made the application's for the scope's life.
class MainWindow {
public:
    MainWindow();
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    CMDIFrameWnd* get() const { return m_frame; }

private:
    CMDIFrameWnd* m_frame = nullptr;
};

// A page whose one object is a chart pane made by the factory for the stock.
class CPanePageView : public CQKBaseView {
    DECLARE_DYNCREATE(CPanePageView)
public:
    // What the next page shows; set before opening it.
    static PaneClass s_paneClass;
    static int s_param;

    ~CPanePageView() override;
    void OnInitialUpdate() override;
    int GatherRequests(CStockInfo**, BYTE serial, short* count, int, CPtrArray* extra, CPtrArray* requests,
                       CWordArray* lengths) override;
    void RequestData() override;
    CQKDrawObj* Pane() const { return m_pane.get(); }

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    // A chart page passes the mouse to its pane.
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CQKDrawObj> m_pane;
    CStockInfo m_stock;
};

// Opens a page of the view class in a new page frame.
CQKChildFrame* OpenPanePage();

// Opens a page of the pane class with the parameter (the next page is of
// the default kind again) with the local data server answering the main
// window and the program's sender on the request road (other tests put
// recorders there). Its view; nullptr when no page opened.
CPanePageView* OpenConnectedPanePage(HWND mainWindow, PaneClass cls, int param, CQKChildFrame** frame = nullptr);

}  // namespace pane_page
