#pragma once
// CGridHisBuySellOrder: the order-book snapshots of one stock on one trading
// day, one row each: the trade (time, price, volume, buy or sell side) and
// the five best ask and bid levels, each cell several lines. The day moves
// back and forth by command; today's table follows the pushed quotes.

#include <cstdint>
#include <functional>
#include <vector>

#include "grid/detail/GridTrendDetail.h"

#pragma pack(push, 1)
// A snapshot as the 0x0602 and 0x0607 answers carry it.
struct BidAskRecord {
    uint16_t minute = 0;       // minute index of the trading day
    uint16_t lotSize = 0;      // shares per displayed volume unit; 0 not given
    uint32_t totalVolume = 0;  // the day's volume so far
    int32_t price = 0;
    int32_t previousClose = 0;
    struct Level {
        int32_t price;
        int32_t volume;
    };
    Level bids[5] = {};  // best first
    Level asks[5] = {};
};
#pragma pack(pop)
static_assert(sizeof(BidAskRecord) == 96, "a bid/ask snapshot is 96 bytes");

class CGridHisBuySellOrder : public CGridTrendDetail {
    DECLARE_DYNCREATE(CGridHisBuySellOrder)
public:
    CGridHisBuySellOrder();
    ~CGridHisBuySellOrder() override;

    // The base behaviour, then the day is the market's current one.
    void SetRequestParam(const ReportRequestParam& request) override;
    // Asks for the day unless the same stock and day were asked for last.
    bool RequestData() override;
    // The 36-byte request of the day: 0x0602 for Shanghai, Shenzhen and Hong
    // Kong, 0x0608 for futures and foreign indices; empty for other markets.
    std::vector<uint8_t> BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                          std::vector<std::vector<uint8_t>>* others = nullptr) override;
    // Pushed quotes of today, and the day's snapshots (0x0602, 0x0607).
    int DispatchAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey) override;
    int FillDetailRow(int gridRow, int recordRow, int priceUnit, int16_t decimals, int previousClose) override;
    void SortByColumn(int columnId) override;
    int GetRecordCount() const override { return static_cast<int>(m_records.size()); }
    // The day commands: 26234 one calendar day back, 26235 one forward (not
    // past the market's current day); 26217 a chosen day.
    BOOL OnMenuCommand(UINT id);
    // Goes to a day; FALSE when the day is not a date or lies after the
    // market's current day.
    BOOL ShowDay(int32_t date);
    // Whether a later day than the one shown may be asked for.
    bool HasLaterDay() const;
    int32_t GetDate() const { return m_nDate; }
    bool IsToday() const;
    void AppendQuoteRecord(const uint8_t* item);
    const std::vector<BidAskRecord>& GetRecords() const { return m_records; }
    // The caption of the page: the day's, or today's.
    CString GetDayTitle() const;

    // What the table needs of the program around it: the date dialog
    // (preset with the day; true with the picked day) and the caption
    // object of the page view it stands in.
    struct DayHooks {
        std::function<bool(CWnd* parent, int32_t& date)> pickDay;
        std::function<void(CWnd* pageView, const CString& title)> setCaption;
    };
    static void SetDayHooks(DayHooks hooks);
    static const DayHooks& GetDayHooks();
    double GetSortValue(const BidAskRecord& record, int columnId) const;

    int DrawCell(CDC* dc, int row, int column, CRect rect, bool eraseBackground, int mode, ReportColumn* descriptor,
                 CFont* font, CFont* valueFont) override;
    int DrawDataCell(CDC* dc, int row, int column, CRect rect, bool eraseBackground, int mode,
                     ReportColumn* descriptor, CFont* font, CFont* valueFont) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()
    void SetUpColumns() override;

private:
    int32_t MarketDate() const;
    // A data cell's text line by line, each in the colour of its mark.
    int DrawLines(CDC* dc, int row, int column, const CRect& rect, ReportColumn* descriptor, CFont* font);

    std::vector<BidAskRecord> m_records;
    std::vector<uint8_t> m_lastRequest;
    int32_t m_nDate = 0;
};
