#pragma once
// CGridTechDetail: the bars of one stock in the page's period (day, week,
// month, minutes), one row each: time, change, open, high, low, close,
// volume and the five-bar averages of close and volume. It asks for about
// three screens of bars, opens on the newest page, and asks for older bars
// when the user pages back to the start.

#include <cstdint>
#include <vector>

#include "core/KLineRecord.h"
#include "grid/detail/GridTableDetailBase.h"

#pragma pack(push, 1)
// The body of the table's bar request (0x0402): the period, the two offsets
// the server counts back by, the bars wanted and the stock.
struct TechDetailRequestBody {
    int16_t multiplier = 1;
    int16_t secondOffset = 0;  // grows by what the download channel sent
    int32_t firstOffset = -1;  // -1 until the first request
    uint16_t count = 0;
    int16_t baseKind = 16;     // 192 one-minute, 48 five-minute, 16 day
    StockCode code;
};
#pragma pack(pop)
static_assert(sizeof(TechDetailRequestBody) == 20, "the bar request body is 20 bytes");

// A display row: the bar and its five-bar averages of close and volume.
struct TechDetailRow {
    KLineRecord bar{};
    int32_t averageClose = 0;
    int32_t averageVolume = 0;
};

class CGridTechDetail : public CGridTableDetailBase {
    DECLARE_DYNCREATE(CGridTechDetail)
public:
    CGridTechDetail();
    ~CGridTechDetail() override;

    void SetRequestParam(const ReportRequestParam& request) override;
    // The 44-byte 0x0402 request of about three screens of bars, or of the
    // rows shown once bars were received.
    std::vector<uint8_t> BuildDataRequest(uint32_t ownerKey, uint8_t serial, int* flags,
                                          std::vector<std::vector<uint8_t>>* others = nullptr) override;
    // Bars (0x0400, 0x0402) for this table and its stock; 1 when taken.
    int DispatchAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey) override;
    // Bars are asked for only when paging reached the start (or at first).
    void OnDataChanged(int, int) override;
    void OnPageKey(UINT key) override;
    int FillDetailRow(int gridRow, int recordRow, int priceUnit, int16_t decimals, int previousClose) override;
    void SortByColumn(int columnId) override;
    int GetRecordCount() const override { return static_cast<int>(m_rows.size()); }

    // New bars joined to the ones held: sorted by date, each date once, bars
    // without a date or price dropped; the rows and averages made again.
    void MergeBars(const KLineRecord* bars, int count);
    const std::vector<TechDetailRow>& GetRows() const { return m_rows; }
    const std::vector<KLineRecord>& GetBars() const { return m_bars; }
    const TechDetailRequestBody& GetRequestBody() const { return m_body; }
    int GetPeriod() const { return m_nPeriod; }
    bool NeedsMore() const { return m_bNeedMore; }
    double GetSortValue(const TechDetailRow& row, int columnId) const;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()

private:
    void ComputeAverages();
    // The bars shown on the current page (true) or the newest (false).
    void ShowRows(int oldRowCount);

    TechDetailRequestBody m_body;
    int m_nPeriod = 6;
    CString m_strPeriodName;
    std::vector<TechDetailRow> m_rows;
    std::vector<KLineRecord> m_bars;
    bool m_bNeedMore = true;
    int m_nFocusRecord = -1;
};
