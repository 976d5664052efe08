#pragma once
// CViewMulti: the multi-chart page. A grid of cells over the page, each a
// page view of its own; the combination mode decides what the cells show:
// several stocks of a list paged through together (0x200), one stock in
// several periods (0x800) or over several days (0x400).

#include <memory>
#include <vector>

#include "draw/panes/CutStockTrend.h"
#include "grid/table/PymGridTableSpe.h"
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
    // The stock the cell shows.
    CStockInfo* ShownStock() { return CurrentStock(); }
    // A cell of a page asks with the page's other cells (see CViewMulti::RequestData).
    void RequestData() override;

protected:
    // Keys go to the page's grid first (focus moves, then the page's paging).
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

public:
    // Trading days back from today that a multi-day cell shows (0 today).
    int GetDayOffset() const { return m_nDayOffset; }
    void SetDayOffset(int offset) { m_nDayOffset = offset; }

private:
    int m_nDayOffset = 0;
};

class CViewMulti : public CViewCutPage {
    DECLARE_DYNCREATE(CViewMulti)
public:
    CViewMulti();
    ~CViewMulti() override;

    void SetMultiMode(int mode) { m_nMultiMode = mode; }
    int GetMultiMode() const { return m_nMultiMode; }
    int TestMultiMode(int mask) const { return m_nMultiMode & mask; }
    // The minute-trend panes of the page of several days built last, one
    // list for the program, shared by those panes.
    static CCutStockTrend::TrendFigureList& SharedTrendFigures();

    // Builds the grid of the mode (the multi-stock mode reads its option
    // text) over the page and fills it for the block; the stocks paged
    // through are the given ones, else those of the block's market. The
    // number of cells filled.
    int Build(const PageStockRecord* block, const CString& option, const std::vector<CStockInfo*>& stocks = {});
    // The key a cell passes on; 1 when the page handled it.
    int OnCellKey(UINT key, UINT repeat, UINT flags);
    // A keyboard-wizard stock for every cell of a multi-day or multi-period
    // page; false when the page does not take it.
    bool TakeWizardStock(UINT key);
    // F3, F4 or F5 in a multi-day or multi-period cell: the technical-analysis
    // page shows the cell's stock and takes the key.
    bool OpenInChartPage(CViewMultiCell* cell, UINT key);
    // The multi-day page's caption: the stock's name over the cells.
    void DrawPageCaption(CDC* dc, const CRect& rect);
    int CaptionHeight() const;
    // Offers a key of the view to its splitter parent ("PYM_PARENT_MSG"
    // with the key as a WM_KEYDOWN record); true when taken there. A key
    // that already came back that way is not offered again.
    static bool OfferKeyToSplitter(CWnd* view, UINT key, UINT repeat, UINT flags);
    int HandleKeyDown(UINT key, UINT repeat, UINT flags) override;

    CString GetPageTitleText() override;
    void LayoutContent(RECT rect, int flags) override;
    void RequestData() override;
    void OnDraw(CDC* pDC) override;
    // A block of the main menu's lists: 272 with sub-page 74 turns the page
    // into the rankings, 256 and 132 into the multi-stock combination of the
    // block's list; other blocks go to the cells as the base shows them.
    int ChangeStock(const PageStockRecord* record, int lookUp, int redraw, int c, int minute) override;
    int ProcessCommData(WPARAM wParam, LPARAM lParam) override;

    // --- the ranking mode: nine ranking grids fed by one answer -------------------
    CPymGridTableSpe* GetRankingGrid(int cell) const;
    const std::vector<RankingPanelInfo>& GetRankingPanels() const { return m_panels; }
    uint16_t GetRankingMarket() const { return m_rankMarket; }
    uint8_t GetSendState() const { return m_nSendState; }
    bool IsRankingTimerRunning() const { return m_rankTimer != 0; }
    // One request for all nine rankings; false when no grid builds one.
    bool RequestRankings();
    // A ranking answer (0x0205) of the current request; 1 when taken.
    int ProcessRankingAnswer(const uint8_t* packet, size_t length);
    // Whether the page's frame is the active page frame (the refresh waits
    // otherwise); tests may say.
    virtual bool IsFrameActive();

    MultiGridSize GetGridSize() const { return m_grid; }
    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    CViewMultiCell* GetCell(int index) const;
    int GetStartIndex() const { return m_nStart; }
    const std::vector<CStockInfo*>& GetStockList() const { return m_stocks; }
    // The code of the stock the multi-stock combination was opened on.
    const StockCode& GetFirstStock() const { return m_firstStock; }

protected:
    void CleanUp() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    // "PYM_PARENT_MSG" from a cell through the grid: a key the cells share.
    afx_msg LRESULT OnParentMsg(WPARAM wParam, LPARAM lParam);
    afx_msg void OnCombinationCommand(UINT id);
    DECLARE_MESSAGE_MAP()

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

    BOOL CreateRankingGrids();
    int FillRankingCells(const PageStockRecord* block);
    void KillRankingTimer();

    void RepaintCaption();
    void MeasureCaption();
    CFont* CaptionFont();

    int m_nMultiMode = 0;
    CFont m_captionFont;
    CSize m_captionSize{0, 0};
    std::vector<std::unique_ptr<CPymGridTableSpe>> m_rankGrids;  // row order
    std::vector<RankingPanelInfo> m_panels;
    CString m_shortTitles[2];  // the titles of cells 1 and 4 the panels point to
    uint16_t m_rankMarket = 0;
    uint8_t m_nSendState = 1;
    uint8_t m_nRankSerial = 0;
    UINT_PTR m_rankTimer = 0;
    uint32_t m_nOwnerKey = 0;
    MultiGridSize m_grid{0, 0};
    CQKSplitterWnd* m_pGrid = nullptr;
    std::vector<CViewMultiCell*> m_cells;  // row order
    std::vector<CStockInfo*> m_stocks;
    int m_nStart = 0;
    StockCode m_firstStock;
};
