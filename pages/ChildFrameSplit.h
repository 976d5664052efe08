#pragma once
// The frame of the free split page: its cell windows all receive the page's
// data and keep their proportions when the frame is resized (maximized),
// and its hidden view only anchors the document.

#include <map>
#include <vector>

#include "pages/PageFrameBase.h"
#include "pages/PageViewBase.h"

class CChildFrameSplit : public CPageFrameBase {
    DECLARE_DYNCREATE(CChildFrameSplit)
public:
    BOOL IsMultiViewFrame() const override { return TRUE; }

    // The cell windows laid out with the frame, and the cell rectangles kept
    // for the page file.
    void AddCellWindow(CWnd* wnd) { m_cellWindows.push_back(wnd); }
    std::vector<CRect>& CellRects() { return m_cellRects; }
    // A window shown only when its placeholder rectangle is clicked.
    void AddPlaceholder(CWnd* wnd, const CRect& rect) { m_placeholders[wnd] = rect; }
    size_t PlaceholderCount() const { return m_placeholders.size(); }

    // Scales the cells from the last layout rectangle to the client
    // rectangle and records it; the first layout only records.
    virtual void LayoutCells();
    void MoveCellWindows(const CRect& now);
    void ScaleCellRects(const CRect& now);
    void SetLastLayoutRect(const CRect& rect) { m_rectLastLayout = rect; }
    const CRect& GetLastLayoutRect() const { return m_rectLastLayout; }

    // A rectangle kept in proportion from one layout rectangle to another
    // (window rule: the right and bottom distances are rounded before they
    // are taken from the new edges).
    static CRect ScaleWindowRect(const CRect& cell, const CRect& last, const CRect& now);
    static CRect ScaleCellRect(const CRect& cell, const CRect& last, const CRect& now);

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CRect m_rectLastLayout;
    std::vector<CWnd*> m_cellWindows;
    std::vector<CRect> m_cellRects;
    std::map<CWnd*, CRect> m_placeholders;
};

// The split page's hidden view: painted red if it ever shows.
class CViewNewSplit : public CPageViewBase {
    DECLARE_DYNCREATE(CViewNewSplit)
public:
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
};
