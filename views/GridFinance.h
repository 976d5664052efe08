#pragma once
// The small two-column grids of the right-side panels, report tables without
// rows of records: CGridRightBase keeps keys and double clicks with its
// panel; CGridFinance ("字段" / "数据", no header, no scroll bars) holds the
// finance panel's and the related-values panel's rows; CGridRightPlacing
// ("日期") one row per ex-rights event.

#include <memory>

#include "grid/table/QKGridTable.h"

class CStockInfo;

class CGridRightBase : public CQKGridTable {
    DECLARE_DYNAMIC(CGridRightBase)
public:
    // Columns, no fixed column, and every row after the header removed.
    void ResetRows(const std::vector<int>& columnIds);
    // Puts caption and value into the row (appended when it is missing).
    void SetRowTexts(int row, const CString& caption, const CString& value);
    // Keeps exactly rows data rows.
    void TrimRows(int rows);

    CString GetTitle() override { return CString(); }
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    // The keypad's + and - step the panel's tabs; other keys as in a table.
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    // Typed characters do not start the keyboard wizard here.
    void OnChar(UINT, UINT, UINT) override {}
};

// The day's statistics of one stock as the 0x0606 answer brings them (the
// answer whole, header included; little-endian, prices price-scaled).
#pragma pack(push, 1)
struct FinanceStatistics {
    uint8_t header[16];
    int32_t minutes;  // minutes traded so far, -1 none
    uint32_t volume;
    float amount;
    int32_t price;
    int32_t trades;
    int32_t average10;
    int32_t average20;
    int32_t average50;
    int32_t monthHigh;
    int32_t monthLow;
    int32_t yearHigh;
    int32_t yearLow;
    int32_t unused;
};
#pragma pack(pop)
static_assert(sizeof(FinanceStatistics) == 68, "the statistics answer is 68 bytes");

class CGridFinance : public CGridRightBase {
    DECLARE_DYNCREATE(CGridFinance)
public:
    CString GetTitle() override { return "财务报表"; }
    bool IsHeaderHidden() override { return true; }
    bool HasVertScrollBar() override { return false; }
    bool HasHorzScrollBar() override { return false; }
    // No lines between the cells; the columns take the panel's width.
    DWORD GetGridLineStyle() override { return 0x80001; }
    // The rows of a small panel are read, never chosen: a click shows none selected.
    void SetRowsSelected(int firstRow, int lastRow, bool) override
    {
        CGridRightBase::SetRowsSelected(firstRow, lastRow, false);
    }
    bool CanSwitchTabGroup() override { return false; }
    // A click only moves the focus cell: the panel's rows are no records
    // to tell the page about.
    void OnLButtonDown(UINT flags, CPoint point) override { CQKGridCtrl::OnLButtonDown(flags, point); }
    // The stock the panel shows.
    const CStockInfo* GetFocusRecord() override;
    // The small panels' face ("右边小图表格字体").
    CFont* GetCustomFont() override;

    // The related-values panel's stock: a new stock starts with empty
    // statistics, so nothing of the previous one's day is carried over.
    void SetStatisticsStock(CStockInfo* stock);
    // Rows 0-17: the limit prices of the stock's previous close and the day's
    // statistics (zeros until the 0x0606 answer comes).
    void FillValueRows();

    // For the related-values panel: the 0x0606 request (returned) and the
    // 0x0207 request (appended to others), 28 bytes each; empty without a stock.
    std::vector<uint8_t> BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                          std::vector<std::vector<uint8_t>>* others = nullptr) override;
    // In a related-values panel: its own 0x0606 and 0x0207 answers for the
    // shown stock, and pushed quotes of that stock; 1 when taken.
    int DispatchAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey) override;

private:
    bool InValuePanel() const;
    FinanceStatistics& EnsureStatistics();
    void OnStatisticsAnswer(const uint8_t* packet, size_t length);
    void OnPushedQuote(const uint8_t* item);
    void ShowFilledRows(int rows);

    std::unique_ptr<FinanceStatistics> m_stats;
    CStockInfo* m_statsStock = nullptr;
};

class CGridRightPlacing : public CGridRightBase {
    DECLARE_DYNCREATE(CGridRightPlacing)
public:
    CString GetTitle() override { return "除权配股"; }
};

// Column ids of the grids.
inline constexpr int kFieldColumn = 11080;
inline constexpr int kValueColumn = 11081;
inline constexpr int kPlacingDateColumn = 11090;
