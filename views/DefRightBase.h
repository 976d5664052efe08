#pragma once
// The right-side panels of the right small-chart view that are windows of
// their own: each owns one small grid, made on first use and kept filling
// the panel 2 pixels below its top, and shows the stock the view gives it.
// CDefFinance (tab "财") lists the stock's finance record, CDefRightPlacing
// (tab "配") its ex-rights events, CDefRightChartValue (tab "值") the day's
// values of the stock.

#include <memory>
#include <vector>

#include "platform/window/Window.h"
#include "views/GridFinance.h"

class CStockInfo;

class CDefRightBase : public CWnd {
    DECLARE_DYNAMIC(CDefRightBase)
public:
    CDefRightBase() = default;
    ~CDefRightBase() override;

    // A visible child of the parent with an empty rectangle; the owner sizes it.
    BOOL CreatePanel(CWnd* parent, UINT id);
    virtual void DestroyGrid();
    // The panel commands 40029-40035 with a stock show it (GetGrid).
    virtual void OnPanelCommand(UINT command, CStockInfo* stock);
    // Makes the stock the shown one, the grid when missing; the grid.
    virtual CGridRightBase* GetGrid(CStockInfo* stock);
    CGridRightBase* Grid() const { return m_pGrid.get(); }
    CStockInfo* ShownStock() const { return m_pStock; }

protected:
    virtual CGridRightBase* CreateGrid() { return nullptr; }
    // Makes the grid of the class as the panel's child (id, the small grids' style).
    CGridRightBase* MakeGrid(std::unique_ptr<CGridRightBase> grid, UINT id);
    void LayoutGrid(const CRect& rect);
    void FitLastColumn();

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    // "PYM_PARENT_MSG": the grid offers a key (wParam the grid, lParam its MSG).
    afx_msg LRESULT OnParentMsg(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // A key the panel's grid offers: the arrows stay with the grid (0); any
    // other key goes to the active page's view (1), so paging and Escape
    // act on the chart while the panel has the focus.
    virtual LRESULT OnGridKeyDown(CWnd* grid, const MSG& record);

    CStockInfo* m_pStock = nullptr;
    std::unique_ptr<CGridRightBase> m_pGrid;
};

// Finance panel: 37 items of the stock's finance record.
class CDefFinance : public CDefRightBase {
    DECLARE_DYNCREATE(CDefFinance)
public:
    CGridRightBase* GetGrid(CStockInfo* stock) override;

protected:
    CGridRightBase* CreateGrid() override;
};

// Related values: the limit prices and what the stock's finance record and
// quote give (circulating shares, price-earnings ratio, turnover, amount).
class CDefRightChartValue : public CDefRightBase {
    DECLARE_DYNAMIC(CDefRightChartValue)
public:
    CGridRightBase* GetGrid(CStockInfo* stock) override;

protected:
    CGridRightBase* CreateGrid() override;
};

// Ex-rights and placing events: one row per event.
class CDefRightPlacing : public CDefRightBase {
    DECLARE_DYNCREATE(CDefRightPlacing)
public:
    CGridRightBase* GetGrid(CStockInfo* stock) override;
    // The rows as last shown.
    const std::vector<CString>& GetRows() const { return m_rows; }

protected:
    CGridRightBase* CreateGrid() override;

private:
    std::vector<CString> m_rows;
};

// A finance item as the finance panel shows it: the value scaled to its
// unit (亿/万 for shares and amounts, 元, ％) with at most two decimals once
// it is above a hundredth; empty for a zero or missing value.
CString FormatFinanceItem(int itemId, double value);
