#pragma once
// The data side of a page frame, through which drawing objects and dialogs
// reach the current page: its context block, its current view object, the
// request gathering and sending entries and the stock lookups. Every page
// frame has exactly one. The newest one is the program's default context,
// so a drawing object without a view of its own still finds the page it
// belongs to.

#include <cstdint>

#include "draw/base/MainContext.h"
#include "draw/base/PageStockRecord.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CQKView;
class CStockInfo;
class CWnd;
struct CommEvent;

class CDataFrameBase : public CMainContext {
public:
    CDataFrameBase();
    ~CDataFrameBase() override;
    CDataFrameBase(const CDataFrameBase&) = delete;
    CDataFrameBase& operator=(const CDataFrameBase&) = delete;

    // --- program context -----------------------------------------------------
    CQKView* GetDefaultView() override { return GetActiveViewObject(); }

    // --- stocks ----------------------------------------------------------------
    // The stocks a record stands for (see StockLists.h).
    virtual CStockInfo* FindStocks(const PageStockRecord* record, int* count, CPtrArray* list, int* position);
    virtual CStockInfo* NextStock(const char* code, uint16_t market);
    virtual CStockInfo* PrevStock(const char* code, uint16_t market);
    virtual CString GetFrameText() { return CString(); }

    // --- requests --------------------------------------------------------------
    // Appends the requests of the page's views; the size of the request array.
    virtual int GatherRequests(CPtrArray* requests, BYTE serial, CWordArray* lengths, CPtrArray* extra) { return 0; }
    virtual int GatherRequests2(CPtrArray* requests, BYTE serial, CWordArray* lengths, CPtrArray* extra) { return 0; }
    virtual int SendAuto(const uint8_t* packet, int length, UINT flags, int channel) { return 0; }
    virtual void Send(const uint8_t* packet, int length, UINT flags, int channel) {}
    // A request of the information family sent as a web download.
    virtual void SendInfoRequest(const uint8_t* packet, int length, int, int) {}
    virtual void RequestAllCells() {}

    // --- views and context -----------------------------------------------------
    virtual CQKView* GetActiveViewObject() { return nullptr; }
    CQKView* GetCurrentViewObject() const { return m_pCurrentViewObject; }
    void SetCurrentViewObject(CQKView* view) { m_pCurrentViewObject = view; }
    // The context block of the page the frame shows; NULL without one.
    virtual PageStockRecord* GetCurrentContext();
    PageStockRecord* GetOwnContext() { return &m_context; }
    virtual BOOL IsChannelOffline(const CommEvent*) { return FALSE; }
    virtual CWnd* GetFrameWnd() { return nullptr; }

private:
    PageStockRecord m_context;
    CQKView* m_pCurrentViewObject = nullptr;
};
