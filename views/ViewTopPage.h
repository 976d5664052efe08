#pragma once
// CViewTopPage: the money-flow page of one stock and day. Kind 118 draws the
// net amount of each investor class, kind 119 the net volume, kind 120 only
// its title. The day comes from the stock's fund-flow history file and, for
// today, from the live record the basic-information table writes.

#include "views/MoneyFlowDay.h"
#include "views/ViewCutPage.h"

class CStockInfo;

// The day message (0x408): lParam points to this record.
#pragma pack(push, 1)
struct MoneyFlowDayRequest {
    int32_t date = 0;  // YYYYMMDD
    char code[6] = {};
};
#pragma pack(pop)
static_assert(sizeof(MoneyFlowDayRequest) == 10, "the day message record is 10 bytes");

inline constexpr UINT WM_MONEY_FLOW_DAY = 0x408;

class CViewTopPage : public CViewCutPage {
    DECLARE_DYNCREATE(CViewTopPage)
public:
    CViewTopPage();
    ~CViewTopPage() override;

    void OnDraw(CDC* pDC) override;
    int ChangeStock(const PageStockRecord* record, int lookUp, int redraw, int c, int minute) override;
    void RequestData() override { Invalidate(FALSE); }
    // A day a drawing object of the frame selected (flag 0, a stock and a
    // date): the day of the stock's fund-flow days (series 103 of its chart
    // data) becomes the day record and the page repaints; 1 when found.
    int PassToFrameViews(int flag, FramePassRecord* pass) override;

    // Shows the stock (its record is copied).
    int ShowStock(CStockInfo* stock);
    // Loads the day of the stock's history file, and today's live record on
    // today's date; the page repaints.
    void LoadDay(int32_t date, const CString& code, int32_t today);

    // The folder holding "zjlxday\" and "WLSS\" (the data folder by default).
    static void SetDataFolder(const CString& folder);
    const CString& GetTitleText() const { return m_strTitle; }
    // The page registered for a kind (118 or 119) when it last changed stock.
    static CViewTopPage* RegisteredPage(int kind);

protected:
    afx_msg LRESULT OnDayMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void DrawChart(CDC* dc, const CRect& area, int kind);

    int32_t m_nSaved = 0;
    CRect m_drawRect;
    bool m_bHasStock = false;
    StockCode m_code;
    CString m_strStockName;
    CString m_strTitle;
};
