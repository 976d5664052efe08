#pragma once
// CViewZRMSmall: a cell that shows one stock in a large-type quote table.

#include <memory>

#include "views/ViewCutPage.h"

class CDrawBigQuoteTable;

class CViewZRMSmall : public CViewCutPage {
    DECLARE_DYNCREATE(CViewZRMSmall)
public:
    CViewZRMSmall();
    ~CViewZRMSmall() override;

    // The quote table, made on first use as the cell's root pane.
    CDrawBigQuoteTable* GetQuoteTable();
    void OnInitialUpdate() override;
    // The stock becomes the cell's and its table's; 0 without a stock.
    int ShowStock(CStockInfo* stock);
    int ChangeStock(const PageStockRecord* record, int lookUp, int redraw, int c, int minute) override;
    int ProcessCommData(WPARAM wParam, LPARAM lParam) override;
    int GatherRequests(CStockInfo** stock, BYTE serial, short* count, int c, CPtrArray* extra, CPtrArray* requests,
                       CWordArray* lengths) override;
    void DrawBackground(CDC* dc, RECT rect) override;

private:
    std::unique_ptr<CDrawBigQuoteTable> m_table;
};
