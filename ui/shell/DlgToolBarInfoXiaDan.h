#pragma once
// CDlgToolBarInfoXiaDan: the order-entry bar. It hosts the window of the
// outside business container ("Dealbox.dll") and is the container's link to
// the quotes: the container asks through "TRAMSIG" for quotes of a list of
// stocks, for the keyboard wizard or for a stock in the current page; the
// bar answers with blocks {int32 kind, int32 count, records} sent back with
// the same message, fed from the quote answers it requests.

#include <cstdint>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/Array.h"
#include "ui/shell/ExtControlBarPym.h"

class CStockInfo;

// A stock table record as the container receives it.
#pragma pack(push, 1)
struct DealboxStockRecord {
    uint8_t header[4];  // the record's in-memory header: no meaning for the receiver
    StockCode code;
    char name[16];
    char pinyin[16];
    int32_t refPrice;
    int32_t avgVolume5;
};
#pragma pack(pop)
static_assert(sizeof(DealboxStockRecord) == 52);

// Block kinds sent to the container.
constexpr int32_t DEALBOX_KIND_STOCK = 1;
constexpr int32_t DEALBOX_KIND_PUSH = 2;
constexpr int32_t DEALBOX_KIND_PUSH_FUTURES = 3;
constexpr int32_t DEALBOX_KIND_LIST = 5;
constexpr int32_t DEALBOX_KIND_LIST_ANSWER = 8;
constexpr int32_t DEALBOX_KIND_DRAG = 16;
constexpr int DEALBOX_BLOCK_HEADER = 8;
// Record sizes of the answers passed on.
constexpr int DEALBOX_QUOTE_ITEM = 304;
constexpr int DEALBOX_FUTURES_ITEM = 88;
constexpr int DEALBOX_LIST_ITEM = 16;
constexpr int DEALBOX_DRAG_RECORD = 61;
// The formula library's drag of a 61-byte record.
constexpr WPARAM DEALBOX_DRAG_RECORD_WPARAM = 0xD10;
// Byte offset of the stock code text in a dragged record.
constexpr int DRAG_RECORD_CODE_OFFSET = 260;
// The command of the intraday trend.
constexpr UINT ID_VIEW_INTRADAY = 30223;
// The command that shows or hides the order-entry bar.
constexpr UINT ID_VIEW_ORDER_ENTRY = 9999;

// "TRAMSIG", the container's message.
UINT DealboxMessage();

// The container library and its entry points.
class CDealboxBinding {
public:
    using CreateFn = HWND (*)(HWND parent);
    CDealboxBinding() = default;
    CDealboxBinding(const CDealboxBinding&) = delete;
    CDealboxBinding& operator=(const CDealboxBinding&) = delete;
    ~CDealboxBinding();

    // TRUE when the library is loaded and has "DLLDealbox" and "Login".
    BOOL Load(const char* fileName);
    void Unload();

    HMODULE m_module = nullptr;
    CreateFn m_create = nullptr;
    void* m_login = nullptr;
    void* m_loginEx = nullptr;
    void* m_kill = nullptr;
    BYTE m_flag = 0;
    // The dialog the container answers besides the bar (the grade wizard
    // while it asks for the user's assets) and its window.
    void* m_peer = nullptr;
    HWND m_peerWindow = nullptr;
};
CDealboxBinding& GetDealboxBinding();
// The container window made by the bar; NULL before or without one.
HWND GetDealboxWindow();
void SetDealboxWindow(HWND window);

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
