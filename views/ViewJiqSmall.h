#pragma once
// CViewJiqSmall: a small cell that keeps a local file of a stock's daily
// K-lines (see DailyDataFile.h): it asks for the days since its start date,
// merges each answer into the file and tells its host which file it wrote.

#include <array>
#include <cstdint>
#include <ctime>
#include <vector>

#include "views/DailyDataFile.h"
#include "views/ViewCutPage.h"

#pragma pack(push, 1)
// The history request of the cell (type 0x0402).
struct DailyHistoryRequest {
    uint16_t type = 0x0402;
    uint8_t serial = 0;
    uint8_t zero = 0;
    uint32_t owner = 0;
    StockCode stock;
    int16_t count = 3;
    uint16_t reserved1 = 0;
    uint16_t multiplier = 0;
    uint16_t reserved2 = 0;
    uint32_t reserved3 = 0;
    uint16_t days = 0;
    uint16_t baseKind = 0;
    StockCode stockAgain;
    uint32_t reserved4 = 0;
};
#pragma pack(pop)
static_assert(sizeof(DailyHistoryRequest) == 44, "the daily history request is 44 bytes");

// The answer's K-line items as file records (prices divided by the price
// unit, amount x 0.1), oldest first; empty when the packet is too short for
// the count it states.
std::vector<DailyDataRecord> DailyRecordsFromAnswer(const uint8_t* packet, size_t length, int priceUnit);

class CViewJiqSmall : public CViewCutPage {
    DECLARE_DYNCREATE(CViewJiqSmall)
public:
    CViewJiqSmall();
    ~CViewJiqSmall() override;

    // Where the cell reports a written file: "PYM Comm Data" is posted to the
    // window with the parameter as wParam and the name field (25 bytes, may
    // be NULL) as lParam.
    void SetNotifyTarget(HWND window, int param, char* nameField);
    void SetStartDate(int32_t date) { m_nStartDate = date; }
    // The folder of the files ("<program folder>LMEDATA\" by default).
    void SetDataFolder(const CString& folder) { m_dataFolder = folder; }
    uint32_t GetOwnerKey() const { return m_nOwnerKey; }

    // The request for the stock; false without a stock or period.
    bool BuildDailyRequest(const StockCode* stock, uint8_t serial, std::time_t now, DailyHistoryRequest* out) const;

    // --- the cell in a page ------------------------------------------------------
    // The cell keeps its stock's file: it asks for the days since the
    // newest one its file holds (all days without a file), and reports a
    // written file to itself, showing the file's name.
    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    int ShowStock(const CStockInfo* stock, uint32_t flags) override;
    int ChangeStock(const PageStockRecord* record, int lookUp, int redraw, int c, int minute) override;
    int GatherRequests(CStockInfo** stock, BYTE serial, short* count, int c, CPtrArray* extra, CPtrArray* requests,
                       CWordArray* lengths) override;
    int ProcessCommData(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnCommData(WPARAM wParam, LPARAM lParam) override;
    const char* GetNameField() const { return m_name.data(); }
    // A history answer (0x0400 or 0x0402) for this cell: merged into the
    // stock's file; the number of records written, 0 when nothing was.
    int ProcessDailyAnswer(const uint8_t* packet, size_t length);

private:
    uint32_t m_nOwnerKey = 0;
    HWND m_hNotify = nullptr;
    char* m_pNameField = nullptr;
    int m_nNotifyParam = 0;
    int32_t m_nStartDate = 0;
    CString m_dataFolder;
    StockCode m_code;
    // The name of the file last written (24 characters and a terminator).
    std::array<char, 25> m_name{};
};
