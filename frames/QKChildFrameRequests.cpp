// The request side of the page frame: gathering the views' requests,
// renewing them, the registrations that keep watched stocks and indices
// coming, and the commands the formula library and web pages send.

#include <cstring>

#include "comm/CommChannel.h"
#include "comm/CommDataManager.h"
#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/QKBase.h"
#include "draw/base/RequestGrouping.h"
#include "formula/engine/SharedRecords.h"
#include "frames/DataWindowList.h"
#include "frames/PushRequests.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"
#include "frames/ShortcutKeys.h"
#include "pages/QKMultiDocTemplate.h"

namespace {

// "Compile Data" code with which the program asks a window for the codes it watches.
constexpr WPARAM kAskWatchedCodes = 7;
// Both ends belong to the range that RunFormulaCommand hands to the frame as WM_COMMAND.
constexpr int kFirstBlockCommand = 26201;
constexpr int kLastBlockCommand = 28401;

// Shared by all frames and empty until SetIndexCodeSource fills it. Callers test it first, because
// calling an empty std::function throws.
std::function<std::vector<StockCode>()>& IndexCodeSource()
{
    static std::function<std::vector<StockCode>()> source;
    return source;
}

CQKChildFrame::OrderEntryRequestSource& OrderEntrySource()
{
    static CQKChildFrame::OrderEntryRequestSource source;
    return source;
}

// An object's request joins the list unless the object put it there itself.
void AppendBuiltRequest(CQKDrawObj* object, BYTE serial, CPtrArray* requests, CWordArray* lengths, CPtrArray* extra)
{
    if (!object)
        return;
    short length = 0;
    CStockInfo* stock = nullptr;
    // MakeRequest is given the lists as well as returning a packet, so it may already have added
    // the packet it returns.
    void* packet = object->MakeRequest(&stock, serial, &length, 0, extra, requests, lengths);
    if (!packet || length <= 0)
        return;
    // The test compares pointers, not contents. A packet found here gets no second length either,
    // which keeps the two lists in step.
    for (INT_PTR i = 0; i < requests->GetSize(); ++i) {
        if (requests->GetAt(i) == packet)
            return;
    }
    requests->Add(packet);
    lengths->Add(static_cast<WORD>(length));
}


}  // namespace

void CQKChildFrame::SetOrderEntryRequestSource(OrderEntryRequestSource source)
{
    OrderEntrySource() = std::move(source);
}

void CQKChildFrame::SetIndexCodeSource(std::function<std::vector<StockCode>()> source)
{
    IndexCodeSource() = std::move(source);
}

// --- requests ----------------------------------------------------------------

int CQKChildFrame::GatherRequests(CPtrArray* requests, BYTE serial, CWordArray* lengths, CPtrArray* extra)
{
    if (!requests || !lengths)
        return 0;
    // A split page counts as a page when it has a view in m_views or a current view; other
    // templates need an active base view.
    const bool hasPage = m_nTemplateId == TEMPLATE_SPLIT_PAGE ? !(m_views.empty() && !m_pCurrentView)
                                                                : GetActiveBaseView() != nullptr;
    if (!hasPage)
        return 0;
    GatherRequests2(requests, serial, lengths, extra);
    // The order-entry bar's quotes come with every page's requests, so its
    // stocks keep their answers whatever the page asks.
    if (OrderEntrySource())
        OrderEntrySource()(serial, requests, lengths);
    // The count is the length of the whole list, including what the caller had put there before
    // the call.
    return static_cast<int>(requests->GetSize());
}

int CQKChildFrame::GatherRequests2(CPtrArray* requests, BYTE serial, CWordArray* lengths, CPtrArray* extra)
{
    if (!requests || !lengths)
        return 0;
    // Each view fills a packet list of its own, from which null entries are dropped, while its
    // lengths go straight into the caller's list.
    auto gatherFrom = [&](CQKView* view) {
        CPtrArray own;
        short count = 0;
        CStockInfo* stock = nullptr;
        view->GatherRequests(&stock, serial, &count, 0, extra, &own, lengths);
        for (INT_PTR i = 0; i < own.GetSize(); ++i) {
            if (own[i])
                requests->Add(own[i]);
        }
    };
    if (m_nTemplateId == TEMPLATE_SPLIT_PAGE) {
        if (m_views.empty() && !m_pCurrentView)
            return 0;
        // The current view is only a fallback for a split page whose view list is empty; otherwise
        // the loop below covers the views.
        if (m_views.empty()) {
            if (auto* current = DYNAMIC_DOWNCAST(CQKBaseView, m_pCurrentView))
                gatherFrom(current);
        }
        for (CView* view : m_views) {
            if (auto* base = DYNAMIC_DOWNCAST(CQKBaseView, view))
                gatherFrom(base);
        }
    } else {
        CQKBaseView* page = GetActiveBaseView();
        if (!page)
            return 0;
        gatherFrom(page);
        if (CQKView* linked = page->GetLinkedViewObj())
            AppendBuiltRequest(linked->GetRightManager(), serial, requests, lengths, extra);
    }
    return static_cast<int>(requests->GetSize());
}

// With an event, tells whether it came from the local connection. Without one, tells whether
// channel 1 exists but has no handle; a missing channel does not count as offline.
BOOL CQKChildFrame::IsChannelOffline(const CommEvent* event)
{
    if (event) {
        const uint32_t local = GetProgramRequestSender()->GetLocalConnection();
        // A local connection of 0 means there is none, so an event with a zero handle must not
        // match it.
        return local != 0 && event->m_hConnection == local;
    }
    const CCommChannel* quotes = GetCommDataManager()->GetChannel(1);
    return quotes && quotes->GetHandle() == 0;
}

void CQKChildFrame::RequestAllCells()
{
    // Nothing is queued while sending is off: OpenPage turns it back on and sets the page record
    // before it calls this.
    if (!IsSendEnabled())
        return;
    if (m_nTemplateId == TEMPLATE_SPLIT_PAGE) {
        CPtrArray requests;
        CWordArray lengths;
        CPtrArray extra;
        const int serial = NextRequestSerial(1);
        // Views get the low byte of the serial, the sender the full number: 300 reaches the views
        // as 44.
        GatherRequests(&requests, static_cast<BYTE>(serial), &lengths, &extra);
        SendDataRequests(serial, &requests, &lengths, &extra, 1);
        return;
    }
    if (CQKBaseView* page = GetActiveBaseView())
        page->RequestData();
}

int CQKChildFrame::GatherAlarmStockRequests(CPtrArray* requests, CWordArray* lengths)
{
    // The watching windows (alarm list, ticker) are data windows: each
    // appends its codes to the std::vector<StockCode> it is handed.
    std::vector<StockCode> watched;
    // SendMessage returns only after the window has answered, so the address of the local vector
    // stays valid. Posting the message would leave the window with a dangling pointer.
    ForEachDataWindow([&](CWnd* window) {
        window->SendMessage(RWM_COMPILE_DATA, kAskWatchedCodes, reinterpret_cast<LPARAM>(&watched));
    });
    return BuildAlarmStockRequests(watched, requests, lengths);
}

int CQKChildFrame::BuildMarketRequestList(CPtrArray* requests, CWordArray* lengths)
{
    std::vector<StockCode> indices;
    if (IndexCodeSource())
        indices = IndexCodeSource()();
    return BuildIndexTickerRequests(indices, requests, lengths);
}

void CQKChildFrame::RequestMarketQuotes(int serial)
{
    CPtrArray requests;
    CWordArray lengths;
    CPtrArray extra;
    BuildMarketRequestList(&requests, &lengths);
    // The index requests are already in the list, and the result is ignored, so they are sent even
    // when the frame has no page to ask for.
    GatherRequests(&requests, static_cast<BYTE>(serial), &lengths, &extra);
    if (requests.GetSize() > 0)
        SendDataRequests(serial, &requests, &lengths, &extra, 1);
}

// Runs a command on the active page after giving it a stock context. Command 0 and the ranges
// tested first are handled before any context is touched. The command is passed by pointer because
// some cases reset it to 0 for the caller.
int CQKChildFrame::RunFormulaCommand(int* command, int a, int b, DragDataRecord* record)
{
    if (!command)
        return 0;
    // Tested before the active page is looked up, so the home page can be opened from a frame that
    // has no page.
    if (*command == 0) {
        CPageFrameBase* home = OpenPageByTemplateId(TEMPLATE_HOME, TRUE);
        auto* frame = DYNAMIC_DOWNCAST(CQKChildFrame, home);
        return frame && frame->GetActiveBaseView() ? 1 : 0;
    }
    CQKBaseView* page = GetActiveBaseView();
    if (!page)
        return 0;
    if (*command == 30066 || *command == 30067)
        return OpenPageByTemplateId(TEMPLATE_MULTI_CHART, TRUE, b) ? 1 : 0;
    // 26201 and 28401 both go to the frame, 28402 falls through to the page. The result is the
    // message's own answer, not a fixed 1.
    if (*command >= kFirstBlockCommand && *command <= kLastBlockCommand)
        return static_cast<int>(SendMessage(WM_COMMAND, static_cast<WPARAM>(*command), 0));

    // A copy of the page's context in which only the code may change, so its other fields go back
    // as they were.
    PageStockRecord context = *page->GetContextBlock();
    CStockInfo* stock = nullptr;
    if (record) {
        stock = FindStockByCode(&record->stock, FALSE);
        // Cleared only after the lookup has read the stock from it; the caller's record is used up
        // by the call.
        record->Clear();
    } else {
        // Without a record the first of these codes that is found wins. If none is, the context
        // keeps the page's present code and stock stays null.
        for (const char* code : {"000001", "0001", "1A0001"}) {
            if ((stock = FindStockAny(code, 0, 0)) != nullptr)
                break;
        }
    }
    if (stock)
        context.m_code = stock->m_code;
    page->SetContextBlock(&context);
    switch (*command) {
    // These go to the page as a message, and the caller sees its command set to 0. The message
    // must be sent before the reset, since it reads the same variable.
    case 30222:
    case 30223:
    case 30234:
        page->SendMessage(WM_COMMAND, static_cast<WPARAM>(*command), 0);
        *command = 0;
        page->Refresh();
        break;
    default:
        // The stock travels as a bare pointer in the last argument and is null when the lookup
        // failed.
        page->ExecutePageCommand(static_cast<UINT>(*command), static_cast<WPARAM>(a), reinterpret_cast<LPARAM>(stock));
        break;
    }
    return 1;
}

CQKBaseView* CQKChildFrame::ShowStockInTechPage(CQKBaseView* page)
{
    if (!page)
        page = GetActiveBaseView();
    // Read before the other page is opened and activated, from the given page or else from this
    // frame's active one.
    CStockInfo* stock = page ? page->GetCurStockInfo(0) : nullptr;
    // The technical-analysis page's template (-1), activated.
    CPageFrameBase* target = OpenPageByTemplateId(-1, TRUE);
    // Null also comes back when this frame is itself the technical-analysis page, so a caller
    // cannot take null to mean that opening failed.
    if (!target || target == this)
        return nullptr;
    auto* chart = dynamic_cast<CQKBaseView*>(target->GetActiveView());
    if (!chart || !::IsWindow(chart->m_hWnd))
        return nullptr;
    chart->ShowKLine(stock);
    // Requests follow ShowKLine so that they are gathered after the chart has been given its
    // stock.
    if (auto* frame = dynamic_cast<CQKChildFrame*>(target))
        frame->RequestAllCells();
    return chart;
}
