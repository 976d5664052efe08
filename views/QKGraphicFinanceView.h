#pragma once
// CQKGraphicFinanceView: the financial chart page (财务图示). The financial
// statements of one stock as a column of bar charts, one per financial
// item and a bar per report year, under a caption with the stock's name and
// code, scrolled with a scroll bar of its own.

#include <memory>
#include <vector>

#include "platform/controls/ScrollBar.h"
#include "views/FinanceChartModel.h"
#include "views/ViewCutPage.h"

class CQKGraphicFinanceFigure;
class CFont;

#pragma pack(push, 1)
// The finance request (type 0x0802) of one stock.
struct FinanceRequest {
    uint16_t type = 0x0802;
    uint8_t serial = 0;
    uint8_t zero = 0;
    uint32_t owner = 0;
    StockCode stock;
    uint16_t count = 1;
    uint16_t reserved = 0;
    StockCode stockAgain;
};
#pragma pack(pop)
static_assert(sizeof(FinanceRequest) == 28, "the finance request is 28 bytes");

class CQKGraphicFinanceView : public CViewCutPage {
    DECLARE_DYNCREATE(CQKGraphicFinanceView)
public:
    CQKGraphicFinanceView();
    ~CQKGraphicFinanceView() override;

    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    void RequestData() override;
    int ProcessCommData(WPARAM wParam, LPARAM lParam) override;
    int ChangeStock(const PageStockRecord* record, int lookUp, int redraw, int c, int minute) override;
    int HandleKeyDown(UINT key, UINT repeat, UINT flags) override;
    CString GetPageTitleText() override;

    // The stock shown; mode 1 ends the multi-stock form.
    void SetStock(CStockInfo* stock, int mode);
    // A finance answer for this view; 1 when it was taken.
    int ProcessFinanceAnswer(const uint8_t* packet, size_t length);
    // The request the view sends for its stock; false without one.
    bool BuildRequest(uint8_t serial, FinanceRequest* out) const;

    int GetFirstItem() const { return m_nFirst; }
    void SetFirstItem(int first);
    const std::vector<FinanceAnswerRecord>& GetRecords() const { return m_records; }
    CQKGraphicFinanceFigure* GetFigure(int index) const;
    int GetCaptionHeight();
    uint8_t GetRequestSerial() const { return m_nSerial; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    void LayoutFigures();
    void FeedFigures();
    void UpdateScrollBar();
    CRect FigureArea();

    int m_nRows = 3;
    int m_nCols = 1;
    bool m_bHasStock = false;
    StockCode m_code;
    CString m_strStockName;
    std::unique_ptr<CFont> m_nameFont;
    std::unique_ptr<CFont> m_codeFont;
    int m_nFirst = 0;
    int m_nPerPage = 3;
    bool m_bMultiStock = false;
    std::vector<std::unique_ptr<CQKGraphicFinanceFigure>> m_figures;
    std::vector<FinanceAnswerRecord> m_records;
    CScrollBar m_scroll;
    uint32_t m_nOwnerKey = 0;
    uint8_t m_nSerial = 0;
};
