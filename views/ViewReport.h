#pragma once
// CViewReport: the quote board page ("动态显示牌", template 26201): a report
// host (tabs and the quote grid) filling the page. A market list shown in it
// fills the grid with the stocks of its market, a block with the members of
// its ".blk" file; the keyboard wizard's "01" to
// "06" act as F1 to F6 on the grid, "07" and "08" do nothing.

#include <memory>

#include "views/ViewCutPage.h"

class CTableBaseWnd;
class CQKGridTable;

class CViewReport : public CViewCutPage {
    DECLARE_DYNCREATE(CViewReport)
public:
    CViewReport();
    ~CViewReport() override;

    CTableBaseWnd* GetReportHost() const { return m_host.get(); }
    CQKGridTable* GetReportGrid();
    // Shows a block (a market list or a block) in the host's grid.
    int ChangeStock(const PageStockRecord* record, int lookUp, int redraw, int c, int minute) override;
    int HandleKeyDown(UINT key, UINT repeat, UINT flags) override;
    // Shows the page's block at once, so the board has its grid from the start.
    void OnInitialUpdate() override;
    void GetPageTitle(CString& title) override { title = " "; }
    void LayoutContent(RECT rect, int flags) override;
    void RequestData() override;
    // The board shows the lists meant for the quote board itself.
    int ShowContextInPage(const PageStockRecord* block, int templateId, BOOL redraw) override;
    // 4097 always runs Enter; 4096 only for a stock of the page's market class.
    int OfferSelection(int code, const DragDataRecord* record) override;
    // The board's current stock is its focus row's (F10 and the stock keys
    // of the page act on it); the base's without one.
    CStockInfo* GetCurStockInfo(int) override;
    // Sends a message to the grid of the report host; 0 without one.
    virtual LRESULT SendToWindow(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    void FillRowsOfBlock(const PageStockRecord& block);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg LRESULT OnAskAgain(WPARAM wParam, LPARAM lParam);
    // 设置显示字段... of the page menu: the grid's own display fields.
    afx_msg void OnDisplayFields();
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<CTableBaseWnd> m_host;
};
