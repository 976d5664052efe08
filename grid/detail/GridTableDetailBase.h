#pragma once
// CGridTableDetailBase: the report table turned into a table of many records
// of ONE stock (ticks, minutes, prices of a day). It keeps its own copy of the
// stock's record, shows its records page by page over side-by-side panels,
// opens on the last page (the newest records), fills each row through
// FillDetailRow and sorts its records locally on a header click.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "grid/table/QKGridTable.h"

class CStockInfo;

// What a detail table knows of the page frame it stands in: enough to choose
// its panels. The host tells the table before it makes the window.
struct DetailPageFrame {
    int templateId = 0;
    int splitCells = 0;  // a split page's number of cells
    bool multiView = false;
};

// The panels a detail table keeps in its page frame: one without a frame;
// in a split or multi-view frame only a multi-chart page, a technical page,
// a split page of 1 to 20 cells or the system flags 0x84 keep more than one.
int DetailPanelCount(int panels, const std::optional<DetailPageFrame>& frame, bool wideFlags);

// Volumes, prices and open interest are the server's: their differences
// and sums are kept in range instead of overflowing.
inline int32_t SaturatedInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

class CGridTableDetailBase : public CQKGridTable {
    DECLARE_DYNCREATE(CGridTableDetailBase)
public:
    CGridTableDetailBase();
    ~CGridTableDetailBase() override;

    // The first request binds the table to its stock for good: later ones
    // never replace the copy.
    void SetRequestParam(const ReportRequestParam& request) override;
    const CStockInfo* GetStock() const { return m_pStock.get(); }
    // The page frame the table stands in, set before its window is made.
    void SetPageFrame(const DetailPageFrame& frame) { m_pageFrame = frame; }
    const CStockInfo* GetFocusRecord() override { return m_pStock.get(); }
    int GetGridLineOptionID() override { return 26190; }
    bool CanSwitchTabGroup() override { return false; }
    CString GetTitle() override { return CString(); }

    // Fills the visible rows of one page from the records.
    void SetPageRange(const PageRecord& page) override;
    // Local sort: the same column again turns the order, another column
    // sorts ascending.
    void OnHeaderClick(GridCellID cell, int direction) override;
    // The report table's request, sent through the common road.
    bool RequestData() override;
    // Esc: a set sort column is cleared first; otherwise the next page
    // comes forward and asks for its data again. The key is always taken.
    bool OnEscape() override;

    // Writes the cells of one grid row from the record of row number
    // recordRow (the first record is row number 1); 0 when there is none.
    virtual int FillDetailRow(int gridRow, int recordRow, int priceUnit, int16_t decimals, int previousClose);
    // Sorts the records by the column and shows the current page again.
    virtual void SortByColumn(int columnId);
    // The number of records the table holds.
    virtual int GetRecordCount() const { return 0; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()

    // The pages for count records, the last page (the newest) shown.
    void ReloadRows(int count);
    // One record appended: the page list grows by one row; a new page is
    // started when the last one is full (true). A row is added and filled
    // when the last page is the one on screen.
    bool AppendRecordRow();
    // Columns wider than a panel narrowed to fit it.
    void FitColumnsToPanel();
    // The column of an id made as wide as a number of characters of its
    // cell font (and their margins), plus a padding in pixels.
    void SizeColumnToChars(int columnId, int chars, int padding);
    // Price unit, decimals and previous close of the stock.
    void GetStockFormat(int* priceUnit, int16_t* decimals, int* previousClose) const;
    bool IsSortAscending() const { return m_sortAscending != 0; }
    // The id of the sort column, -1 when none.
    int SortColumnId();
    // The 28-byte one-stock request (header + the stock's code) of a type.
    std::vector<uint8_t> OneStockRequest(uint16_t type, uint32_t ownerKey, uint8_t serial) const;
    // Whether an answer is the reply to this table's request for its stock:
    // complete header, the current serial, the owner key and the stock.
    bool IsOwnAnswer(const uint8_t* packet, size_t length, uint32_t ownerKey) const;
    // The whole quote item (192-byte common part and the market part) of the
    // stock in a 0x0A01 push; null when the push does not carry it.
    const uint8_t* FindPushedQuote(const uint8_t* packet, size_t length) const;
    // The stock's item of a 0x0A01 push handed to take: 1 when there was
    // one, 0 when the push does not carry it.
    int TakePushedQuote(const uint8_t* packet, size_t length,
                        const std::function<void(const uint8_t*)>& take) const;

    // Orders records by a key, keeping equal keys in their order.
    template <typename Record, typename Key>
    void SortRecordsBy(std::vector<std::unique_ptr<Record>>& records, Key key)
    {
        std::vector<std::pair<double, std::unique_ptr<Record>>> keyed;
        keyed.reserve(records.size());
        const Record* previous = nullptr;
        for (auto& record : records) {
            const double value = key(record.get(), previous);
            previous = record.get();
            keyed.emplace_back(value, std::move(record));
        }
        const bool ascending = IsSortAscending();
        std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a.first < b.first : a.first > b.first;
        });
        for (size_t k = 0; k < keyed.size(); ++k)
            records[k] = std::move(keyed[k].second);
    }

private:
    std::unique_ptr<CStockInfo> m_pStock;
    std::optional<DetailPageFrame> m_pageFrame;
};
