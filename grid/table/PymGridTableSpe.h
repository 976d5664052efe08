#pragma once
// CPymGridTableSpe: one of the nine small grids of the comprehensive ranking
// page: the top stocks of one ranking with name, price and the ranking
// value, a title in place of the header, no scroll bars. The page sends one
// request for all rankings and hands each grid its section of the answer.

#include <cstdint>
#include <vector>

#include "grid/table/QKGridTable.h"

class CPymGridTableSpe;

// One ranking of the page: title, kind 0-8, ranking bit, and its grid.
struct RankingPanelInfo {
    const char* title = nullptr;
    int16_t kind = 0;
    int16_t reserved = 0;
    uint16_t bit = 0;
    CPymGridTableSpe* grid = nullptr;
};

// The page's nine rankings in their order.
std::vector<RankingPanelInfo> MakeRankingPanels();

class CPymGridTableSpe : public CQKGridTable {
    DECLARE_DYNCREATE(CPymGridTableSpe)
public:
    CPymGridTableSpe();

    void SetRankingPanel(RankingPanelInfo* panel);
    RankingPanelInfo* GetRankingPanel() const { return m_panel; }
    // The 36-byte ranking request (0x0205) for all nine rankings; empty
    // without a panel. It also sets the program-wide rows per ranking.
    std::vector<uint8_t> BuildRankingRequest(uint16_t market, uint8_t serial, uint32_t ownerKey);
    // Fills the rows from one answer section (+16 ranking bit, +18 count,
    // 16-byte items from +24); the number of rows filled.
    int FillRanking(const uint8_t* section, size_t length);

    static int RowsPerRanking();
    static void SetRowsPerRanking(int rows);

    bool IsHeaderHidden() override { return true; }
    bool HasVertScrollBar() override { return false; }
    bool HasHorzScrollBar() override { return false; }
    DWORD GetGridLineStyle() override { return 0x80001; }
    bool DrawHeaderTitle(CDC* dc, const CRect& rect, CFont* font) override;
    // Every row is taken as high as the first visible one, and a row whose
    // last four pixels are cut off still counts as shown.
    void GetVisibleNonFixedCellRange(GridCellRange* range, CRect* rect = nullptr) override;
    // The grid rows again from the row records.
    void ReloadRowsFromRecords() override;
    // The given records become the rows; the columns are spread over the
    // width when the grid asks for it.
    int OnRefresh(const ReportRequestParam* param, const std::vector<const CStockInfo*>* records) override;
    // The stocks of the rows, top to bottom.
    int CollectRecords(std::vector<const CStockInfo*>* list) override;

    // F5 opens the focus row's stock as a double click does; other keys as
    // the table's.
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    // A click also takes the focus row from the page's other ranking grid.
    void OnLButtonDown(UINT flags, CPoint point) override;
    // The page menu's first popup (返回, 分时走势, 技术分析, 个股资料,
    // 所属板块, 加入到板块); the chosen command goes to the active page frame.
    BOOL ShowGridMenu(CPoint screenPoint, GridCellID cell) override;

    // Moves the focus row from the previous grid into this one: with Down
    // (40) only from the previous grid's last data row, with Up (38) only
    // from its first, always with 0 (a click, which only clears the
    // previous row). Down lands on the first data row, Up on the last.
    // 1 when the focus moved. The splitter around the grids calls it too.
    int MoveFocusBetweenGrids(CWnd* previous, UINT key);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()

    // The stock of a ranked item in the market tables (none created).
    virtual const CStockInfo* FindRankedStock(const StockCode& code);

private:
    RankingPanelInfo* m_panel = nullptr;
    int32_t m_rankingColumnId = 10067;
};
