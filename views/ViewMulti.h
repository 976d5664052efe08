#pragma once
// CViewMulti: the multi-chart page. A grid of cells over the page, each a
// page view of its own; the combination mode decides what the cells show:
// several stocks of a list paged through together (0x200), one stock in
// several periods (0x800) or over several days (0x400).

#include <vector>

#include "views/MultiChartLayout.h"
#include "views/ViewCutPage.h"

class CQKSplitterWnd;
class CViewMulti;

// A cell of the multi-chart page: paging and other list keys go to the
// page first, so all cells move together.
class CViewMultiCell : public CViewCutPage {
    DECLARE_DYNCREATE(CViewMultiCell)
public:
    int HandleKeyDown(UINT key, UINT repeat, UINT flags) override;
    // The page whose grid holds this cell, NULL outside one.
    CViewMulti* GetMultiPage();
    // Trading days back from today that a multi-day cell shows (0 today).
    int GetDayOffset() const { return m_nDayOffset; }
    void SetDayOffset(int offset) { m_nDayOffset = offset; }

private:
    int m_nDayOffset = 0;
};

class CViewMulti : public CViewCutPage {
    DECLARE_DYNCREATE(CViewMulti)
public:
    CViewMulti() = default;
    ~CViewMulti() override;

    void SetMultiMode(int mode) { m_nMultiMode = mode; }
    int GetMultiMode() const { return m_nMultiMode; }
    int TestMultiMode(int mask) const { return m_nMultiMode & mask; }

    // Builds the grid of the mode (the multi-stock mode reads its option
    // text) over the page and fills it for the block; the stocks paged
    // through are the given ones, else those of the block's market. The
    // number of cells filled.
    int Build(const PageStockRecord* block, const CString& option, const std::vector<CStockInfo*>& stocks = {});
    // The key a cell passes on; 1 when the page handled it.
    int OnCellKey(UINT key, UINT repeat, UINT flags);
    int HandleKeyDown(UINT key, UINT repeat, UINT flags) override;

    CString GetPageTitleText() override { return MultiModeTitle(m_nMultiMode); }
    void LayoutContent(RECT rect, int flags) override;
    void RequestData() override;
    void OnDraw(CDC* pDC) override;

    MultiGridSize GetGridSize() const { return m_grid; }
    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    CViewMultiCell* GetCell(int index) const;
    int GetStartIndex() const { return m_nStart; }
    const std::vector<CStockInfo*>& GetStockList() const { return m_stocks; }
    // The code of the stock the multi-stock combination was opened on.
    const StockCode& GetFirstStock() const { return m_firstStock; }

protected:
    void CleanUp() override;

private:
    BOOL CreateCells(MultiGridSize grid);
    void DestroyCells();
    int FillStockCells(const PageStockRecord* block, const std::vector<CStockInfo*>& stocks);
    int FillPeriodCells(const PageStockRecord* block);
    int FillDayCells(const PageStockRecord* block);
    // Cell i shows the stock at (from + i) of the list.
    void ShowStocksFrom(int from);
    void ShowInCell(CViewMultiCell* cell, const StockCode& code, int kind, int param);
    std::vector<CStockInfo*> StocksOfBlock(const PageStockRecord* block);

    int m_nMultiMode = 0;
    MultiGridSize m_grid{0, 0};
    CQKSplitterWnd* m_pGrid = nullptr;
    std::vector<CViewMultiCell*> m_cells;  // row order
    std::vector<CStockInfo*> m_stocks;
    int m_nStart = 0;
    StockCode m_firstStock;
};
