#pragma once
// CGridMassData: the big-order grid of the "大单" window: the large trades of
// the market of the stock the active page shows, one row per trade (time,
// name, price, lots, number of trades), for trades whose size lies in the
// window's class (in hundreds of lots). It asks the server once for the
// market's list (0x0901) and then adds the large trades that arrive with the
// pushed quotes (0x0A01). Every row is a copy of its stock's record, so the
// same stock may stand in several rows with values of its own.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "reports/analysis/GridReportAnalysisBase.h"

// One big-order trade as the rows show it: the clock minute of its time
// (-1 when the market has no session table), the price, the lots and the
// number of trades (0: unknown).
struct MassTrade {
    const CStockInfo* stock = nullptr;  // the market table's record
    int clockMinute = -1;
    int32_t price = 0;
    int32_t lots = 0;
    int32_t trades = 0;
    bool pushed = false;  // from a pushed quote: the lots take the price's mark
};

// The trades of a 0x0901 answer whose lots lie in [begin x 100, end x 100),
// in answer order, with the stocks the market tables know. False when the
// answer is not one (type, count, or items past its end).
bool ReadMassAnswer(const uint8_t* packet, size_t length, int16_t classBegin, int16_t classEnd,
                    std::vector<MassTrade>* trades, std::array<uint8_t, 128>* statistics);
// The large trades of a 0x0A01 push: items whose last trade's shares / 100
// lie in [begin x 100, end x 100). False when the push is not whole.
bool ReadPushedMassTrades(const uint8_t* packet, size_t length, int16_t classBegin, int16_t classEnd,
                          std::vector<MassTrade>* trades);
// The clock minute (minutes since midnight) of a minute index of the
// stock's trading day; -1 without the market's sessions.
int MassTradeClockMinute(const StockCode& code, int index);

class CGridMassData : public CGridReportAnalysisBase {
    DECLARE_DYNCREATE(CGridMassData)
public:
    static constexpr int kColumnTime = 11000;
    static constexpr int kColumnName = 10047;
    static constexpr int kColumnPrice = 10049;
    static constexpr int kColumnLots = 10052;
    static constexpr int kColumnTrades = 11006;
    static constexpr size_t kRequestSize = 164;
    // The grid asks again every 100 s while it shows the active page's market.
    static constexpr UINT kRefreshMilliseconds = 100000;

    CGridMassData();
    ~CGridMassData() override;

    int16_t GetClassBegin() const { return m_classBegin; }
    int16_t GetClassEnd() const { return m_classEnd; }
    // The class the window applies (the window checks and stores it).
    void SetClass(int16_t begin, int16_t end);

    // The 164-byte 0x0901 request of the stock's market; empty without a
    // class or a stock, or (unless forced) when the market was asked for last.
    std::vector<uint8_t> BuildMassRequest(const CStockInfo* stock, uint32_t ownerKey, uint8_t serial, bool force);
    // Asks for the list of the market of the active page's stock.
    bool RequestMassData(bool force);

    // A 0x0901 answer: the rows become its trades of the class, newest first.
    // The number of rows; -1 when the answer was not taken.
    int OnMassAnswer(const uint8_t* packet, size_t length);
    // A 0x0A01 push: its large trades are added. The number added.
    int OnPushedQuotes(const uint8_t* packet, size_t length);

    // The market tables' records of the rows' stocks, top to bottom, each once.
    std::vector<const CStockInfo*> ShownStocks();
    // The market table's record of a row.
    const CStockInfo* StockOfRow(int row);

    // The report table's operations as this grid takes them.
    bool RequestData() override { return RequestMassData(true); }
    std::vector<uint8_t> BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                          std::vector<std::vector<uint8_t>>* others = nullptr) override;
    int DispatchAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey) override;
    // The browse list of a page opened from a row: the rows' stocks.
    int CollectRecords(std::vector<const CStockInfo*>* list) override;
    DWORD GetGridLineStyle() override { return 0x80001; }
    bool HasHorzScrollBar() override { return false; }
    bool IsServerSorted() override { return false; }
    BOOL ApplyColumnSet(const CString&) override { return FALSE; }
    BOOL ShowGridMenu(CPoint screenPoint, GridCellID cell) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    int OnSettingsCommand(UINT) override { return -1; }

protected:
    void ResetColumns() override;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // The trades become rows (appended to or replacing the shown ones).
    void AddTrades(const std::vector<MassTrade>& trades);
    void ShowTradeRows();
    void FillTradeCells(RowValues& row, const MassTrade& trade);
    void ClearTrades();

    int16_t m_classBegin = 4;
    int16_t m_classEnd = 8;
    std::array<uint8_t, 128> m_statistics{};
    int32_t m_requestFlag = 0;
    int16_t m_lastMarket = -1;
    UINT_PTR m_timer = 0;
    bool m_forceNext = false;  // the request being built is forced
    // One copy of its stock's record per row, in arrival order.
    std::vector<std::unique_ptr<CStockInfo>> m_trades;
};
