#pragma once
// Hong Kong lists longer than their table, shown a page at a time under a
// band with the title and the paging arrows "<<<" and ">>>": the common
// base, the broker queue of one side of the book and the related
// securities of a security.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "draw/tables/DrawRTable.h"

constexpr uint16_t PKT_BROKER_QUEUE = 0x0A05;
constexpr int BROKER_QUEUE_MAX_ENTRIES = 80;

class CDrawRHKPagedList : public CDrawRTable {
public:
    explicit CDrawRHKPagedList(const RECT* rect) : CDrawRTable(rect) {}

    void AddPages(int n);
    void PlaceText(int col, int row, const char* text);
    void ShowPage(int page);
    // Turns the page under an arrow (0); -1 for no cell; otherwise the cell
    // number (index + 1) for the subclass.
    BOOL OnLButtonDown(UINT flags, int x, int y, void* view) override;
    void Draw(CDC* dc, const RECT* clip) override;

    int GetCurPage() const { return m_nCurPage; }
    int GetPageCount() const { return m_nPageCount; }
    int GetPageSize() const { return m_nPageSize; }
    const std::vector<CString>& GetPageTexts() const { return m_pageTexts; }

protected:
    // The cell number under the point handled by the paging: 0 turned (or
    // refused) a page, -1 no cell, else the cell number.
    int HandlePaging(int x, int y);
    void ClearList(int rows);
    void DrawColumnSeparators(CDC* dc, int top, int bottom);

    std::vector<CString> m_pageTexts;
    const COLORREF* m_pBandColor = nullptr;
    const COLORREF* m_pTitleColor = nullptr;
    CString m_title;
    int m_nCurPage = 0;
    int m_nPageCount = 0;
    int m_nPageSize = 0;
};

// Broker queue rows per page: 10 with system flag 0x84, else 7.
int BrokerQueueRowsPerPage();

class CDrawRHKBrokerQueue : public CDrawRHKPagedList {
public:
    CDrawRHKBrokerQueue(const RECT* rect, int side);

    void InitColumns(CQKView* view, int nameMode);
    void SetNameMode(int mode) { m_nNameMode = static_cast<int16_t>(mode); }
    void UpdateCells(const CStockInfo* stocks, int count, CQKView* view) override;
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra, CPtrArray* packets,
                      CWordArray* lengths) override;
    void OnUpdate(void* pNewData, CQKView* pView, int length) override;
    void StoreRecord(const uint8_t* answer, int length);
    void CopyRecordFrom(const CDrawRHKBrokerQueue* other);
    void Rebuild();
    void Draw(CDC* dc, const RECT* clip) override;
    BOOL OnLButtonDown(UINT flags, int x, int y, void* view) override;
    BOOL OnLButtonUp(UINT flags, int x, int y, void* view) override;
    BOOL OnLButtonDblClk(UINT flags, int x, int y, void* view) override;

    // The broker text of the last click.
    const CString& GetLastBrokerInfo() const { return m_lastInfo; }

private:
    int16_t m_nSide;
    int16_t m_nNameMode = 0;
    std::vector<uint8_t> m_record;
    CString m_lastInfo;
};

class CDrawRHKRelated : public CDrawRHKPagedList {
public:
    explicit CDrawRHKRelated(const RECT* rect);

    void InitColumns(CQKView* view, int rowsPerPage);
    void UpdateCells(const CStockInfo* stocks, int count, CQKView* view) override;
    // From the security's Hong Kong static record (NULL: none).
    void BuildList(std::span<const uint8_t> record);
    void Draw(CDC* dc, const RECT* clip) override;
    BOOL OnLButtonDown(UINT flags, int x, int y, void* view) override;

    const CString& GetSecurityName() const { return m_securityName; }
    // The stock a click chose, for the page to switch to.
    const StockCode& GetChosenCode() const { return m_chosen; }

private:
    int m_nRowsPerPage = 3;
    CString m_securityName;
    StockCode m_chosen{};
};
