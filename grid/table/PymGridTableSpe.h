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

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()

    // The stock of a ranked item in the market tables (none created).
    virtual const CStockInfo* FindRankedStock(const StockCode& code);

private:
    RankingPanelInfo* m_panel = nullptr;
    int32_t m_rankingColumnId = 10067;
};
