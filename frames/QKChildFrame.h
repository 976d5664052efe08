#pragma once
// The page frame hub: every page lives in a frame derived from it. It keeps
// the page's views, gathers their data requests and sends them through the
// program's request sender, takes every data event the main window passes
// on ("PYM Comm Data") and distributes the answers to its views and to the
// program's data windows. Registered messages reach it through one-line map
// entries that call the virtual operations below, so subclasses change a
// message's handling by overriding the operation.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "comm/CommDataNotify.h"
#include "frames/DataFrameBase.h"
#include "ui/pages/PageFrameBase.h"

class CAnswerReceiver;
class CQKBaseView;
class CRequestSender;
class CStockInfo;
class CView;

// Template id of a page of several cells in split form.
constexpr int TEMPLATE_SPLIT_PAGE = 26043;

// The record of "PYM WINDOW DATA EXCHANGE" sent to a page frame: code
// 0x10002 sends the packet at a of length b. Lives only in memory.
struct FrameDataExchange {
    int32_t code = 0;
    intptr_t a = 0;
    intptr_t b = 0;
};
constexpr int32_t FRAME_EXCHANGE_WIZARD = 0x10001;
constexpr int32_t FRAME_EXCHANGE_SEND = 0x10002;

// The program's request sender (made and installed on first use; a test
// may put its own in place; NULL restores the program's).
CRequestSender* GetProgramRequestSender();
void SetProgramRequestSender(CRequestSender* sender);

class CQKChildFrame : public CPageFrameBase, public CDataFrameBase, public CCommDataNotify {
    DECLARE_DYNCREATE(CQKChildFrame)
public:
    CQKChildFrame();
    ~CQKChildFrame() override;

    // --- registered messages --------------------------------------------------
    virtual LRESULT OnCompileData(WPARAM code, LPARAM record);
    virtual LRESULT OnCompileUpdateData(WPARAM, LPARAM) { return 0; }
    virtual LRESULT OnCompileDragData(WPARAM, LPARAM) { return 0; }
    virtual LRESULT OnSelectionCode(WPARAM, LPARAM) { return 0; }
    virtual LRESULT OnInitData(WPARAM, LPARAM) { return 0; }
    // Record {int code, a, b}: 0x10002 sends packet a of length b.
    virtual LRESULT OnWindowDataExchange(WPARAM, LPARAM record);
    virtual LRESULT OnDownloadMessage(WPARAM, LPARAM) { return 0; }
    virtual LRESULT OnMainNotify(WPARAM, LPARAM) { return 0; }
    // "PYM Comm Data": through the communication manager to the channel
    // event operations below.
    virtual LRESULT OnCommData(WPARAM wParam, LPARAM lParam);

    // --- page operations ------------------------------------------------------
    // Every view told to refresh, and the active page redrawn whole.
    virtual void RefreshViews();
    // The active page's current stock; the last one found when there is no
    // page now.
    virtual CStockInfo* GetCurrentStock();
    void ForwardToDataBase(const uint8_t* packet, int length) { SendAuto(packet, length, 4, 0); }

    // --- the data frame -------------------------------------------------------
    int GatherRequests(CPtrArray* requests, BYTE serial, CWordArray* lengths, CPtrArray* extra) override;
    int GatherRequests2(CPtrArray* requests, BYTE serial, CWordArray* lengths, CPtrArray* extra) override;
    int SendAuto(const uint8_t* packet, int length, UINT flags, int channel) override;
    void Send(const uint8_t* packet, int length, UINT flags, int channel) override;
    void RequestAllCells() override;
    CQKView* GetActiveViewObject() override;
    PageStockRecord* GetCurrentContext() override;
    HWND GetFrameHwnd() override { return m_hWnd; }
    CWnd* GetFrameWnd() override { return this; }

    // --- channel events -------------------------------------------------------
    LRESULT OnChannelEvent(WPARAM wParam, CommEvent* event) override;
    LRESULT OnInfoChannelEvent(WPARAM, CommEvent*) override { return 1; }

    // --- views ----------------------------------------------------------------
    // The view page-level operations act on (see the rules in the source).
    CQKBaseView* GetActiveBaseView();
    void AddViewToDocument(CView* view, BOOL attach);
    void AddViewToList(CView* view);
    // A view that goes away leaves the list (and the current and focus slots).
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViewList() const { return m_views; }
    CView* GetCurrentView() const { return m_pCurrentView; }
    BOOL SetFocusedView(CView* view);
    CView* GetFocusedView() const;
    void SetActiveViewDirect(CView* view);
    // The first child window that is a base view, else the active base view:
    // the one view of a single-view page that takes the answers.
    CQKBaseView* FindChildBaseView();

    // --- page record and the registry of open pages ---------------------------
    // Copies the record in; with reg set, registers the frame under its name.
    void SetPageRecord(const PageInfo* page, BOOL reg);
    int GetTemplateId() const { return m_nTemplateId; }
    void SetTemplateId(int id) { m_nTemplateId = id; }
    // The frame registered under a name, NULL when none.
    static CQKChildFrame* FindFrameByPageName(const CString& name);
    // Registers the frame under the name; when the name is taken, the frame
    // holding it is returned and nothing changes. A renamed frame leaves its
    // old name. NULL for a NULL frame.
    static CQKChildFrame* RegisterPageFrame(const CString& name, CQKChildFrame* frame);
    static BOOL UnregisterPageFrame(const CString& name);
    static int RegisteredPageCount();

    // The answer side (tests and the formula-library host reach its level-2
    // state through it).
    CAnswerReceiver& Answers() { return *m_answers; }
    // The flag a view gets with an answer: 1 when it came on another
    // connection than the quote channel's.
    WPARAM AnswerFlag(const CommEvent* event) const;
    // Hands an answer to the page's views (every cell window of a
    // multi-view frame, else the one view that takes answers).
    void SendAnswerToViews(CommEvent* event, WPARAM flag);

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    LRESULT OnCompileDataMessage(WPARAM w, LPARAM l) { return OnCompileData(w, l); }
    LRESULT OnCompileUpdateDataMessage(WPARAM w, LPARAM l) { return OnCompileUpdateData(w, l); }
    LRESULT OnCompileDragDataMessage(WPARAM w, LPARAM l) { return OnCompileDragData(w, l); }
    LRESULT OnInitDataMessage(WPARAM w, LPARAM l) { return OnInitData(w, l); }
    LRESULT OnWindowDataExchangeMessage(WPARAM w, LPARAM l) { return OnWindowDataExchange(w, l); }
    LRESULT OnDownloadMessageMessage(WPARAM w, LPARAM l) { return OnDownloadMessage(w, l); }
    LRESULT OnMainNotifyMessage(WPARAM w, LPARAM l) { return OnMainNotify(w, l); }
    LRESULT OnCommDataMessage(WPARAM w, LPARAM l) { return OnCommData(w, l); }
    LRESULT OnReturnZero(WPARAM, LPARAM) { return 0; }
    DECLARE_MESSAGE_MAP()

    CView* m_pCurrentView = nullptr;
    std::vector<CView*> m_views;
    CView* m_pLastView = nullptr;
    CView* m_pClientView = nullptr;
    int m_nTemplateId = -1;
    int m_nFrameFlag = 1;
    CView* m_pFocusedView = nullptr;
    int m_nViewKind = -1;
    CStockInfo* m_pCachedStock = nullptr;
    UINT m_dwModeBits = 0;
    // Cell windows of a frame of several cells; each gets every answer.
    std::vector<CWnd*> m_cellWindows;

private:
    std::unique_ptr<CAnswerReceiver> m_answers;
};
