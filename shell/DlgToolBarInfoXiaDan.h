#pragma once
// CDlgToolBarInfoXiaDan: the order-entry bar. It hosts the window of the
// outside business container ("Dealbox.dll") and is the container's link to
// the quotes: the container asks through "TRAMSIG" for quotes of a list of
// stocks, for the keyboard wizard or for a stock in the current page; the
// bar answers with blocks {int32 kind, int32 count, records} sent back with
// the same message, fed from the quote answers it requests.

#include <cstdint>
#include <vector>

#include "core/DealboxBinding.h"
#include "platform/base/Array.h"
#include "shell/ExtControlBarPym.h"

class CStockInfo;

// The command of the intraday trend.
constexpr UINT ID_VIEW_INTRADAY = 30223;
// The command that shows or hides the order-entry bar.
constexpr UINT ID_VIEW_ORDER_ENTRY = 9999;

class CDlgToolBarInfoXiaDan : public CExtControlBarPym {
    DECLARE_DYNCREATE(CDlgToolBarInfoXiaDan)
public:
    CDlgToolBarInfoXiaDan();
    ~CDlgToolBarInfoXiaDan() override;

    virtual CSize GetDefaultSize() const { return CSize(200, 254); }
    virtual BOOL DrawBackground(CDC* pDC);
    void DrawGripper(CDC*, const CRect&) override {}
    void DoPaint(CDC* pDC) override { DrawBackground(pDC); }
    void LayoutContent() override;

    // A 0x0201 quote request for the stock (NULL: the first of the first
    // list); NULL when there is none. Made with AllocRequestPacket.
    virtual uint8_t* BuildSingleQuoteRequest(const CStockInfo* stock, BYTE serial, int* length);
    // A 0x0207 request with the codes of every stock of the list; NULL for an empty list.
    virtual uint8_t* BuildListRequest(const std::vector<CStockInfo*>& list, BYTE serial, int* length);
    // Adds a 0x0209 request for the list (both lists when it is empty) when
    // one of its stocks has a market type 0x450?-with-low-nibble-1.
    virtual void AddExtraRequest(const std::vector<CStockInfo*>& list, BYTE serial, CPtrArray* requests,
                                 CWordArray* lengths);

    // The "TRAMSIG" request of the container (lParam: the request record).
    LRESULT OnDealboxRequest(WPARAM wParam, LPARAM lParam);
    // "PYM Comm Data" answers (lParam: a CommEvent).
    LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    // "Compile Drag Data" from the formula library.
    LRESULT OnCompileDragData(WPARAM wParam, LPARAM lParam);
    // Sends one block to the container window.
    void SendBlock(int32_t kind, int32_t count, const void* records, int recordSize);

    const std::vector<CStockInfo*>& FirstList() const { return m_firstList; }
    const std::vector<CStockInfo*>& SecondList() const { return m_secondList; }
    int LastFunctionCode() const { return m_lastFunction; }
    BYTE RequestSerial() const { return static_cast<BYTE>(m_requestSerial); }
    uint32_t OwnerKey() const { return m_ownerKey; }

protected:
    int OnCreateBar(LPCREATESTRUCT lpCreateStruct) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    LRESULT RequestQuotes(const uint8_t* record, std::vector<CStockInfo*>& list);
    LRESULT ShowIntraday(const uint8_t* record);
    void SendStockRecords(int32_t kind, const std::vector<CStockInfo*>& list);

    int m_requestSerial = 0;
    std::vector<CStockInfo*> m_firstList;
    std::vector<CStockInfo*> m_secondList;
    int m_lastFunction = 0;
    BYTE m_flag = 0;
    uint32_t m_ownerKey = 0;
};

// The stock table record of a stock as the container receives it.
DealboxStockRecord MakeDealboxStockRecord(const CStockInfo& stock);
