/*
 * Hosts a window made by a dynamically loaded library as the child of a docking bar and carries
 * data both ways between it and the program. The container sends the bar a record that starts with
 * a function code; list requests turn its stock codes into stocks, send their records back at
 * once, and then ask the data service for quotes. Answers are matched by the bar's owner key and
 * current serial, then passed to the container as blocks of kind, count and items. A stock dropped
 * on the bar goes to the active page first and then to the container. The bar must be created
 * before any of this works, since creation makes the container and registers the owner key.
 */
#include "shell/DlgToolBarInfoXiaDan.h"

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/OwnerKeys.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "platform/base/Library.h"
#include "platform/frame/View.h"
#include "platform/window/WinApp.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "shell/MainFrame.h"

IMPLEMENT_DYNCREATE(CDlgToolBarInfoXiaDan, CExtControlBarPym)

BEGIN_MESSAGE_MAP(CDlgToolBarInfoXiaDan, CExtControlBarPym)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

constexpr const char* kDealboxLibrary = "Dealbox.dll";
constexpr int kBackgroundColorItem = 83;

// Function codes of the container's requests.
constexpr int32_t kWizard = 1;
constexpr int32_t kFirstList = 2;
constexpr int32_t kSecondList = 4;
constexpr int32_t kShowIntraday = 17;
constexpr int32_t kPageRequest = 38;

// Offsets in a request record.
constexpr int kCountOffset = 4;
constexpr int kCodesOffset = 8;
// The text starts two bytes into the first 8-byte item, so 10 is 8 + 2.
constexpr int kCodeTextOffset = 10;

// Copies the bytes instead of casting the pointer, so the field may lie at any alignment.
int32_t ReadInt32(const uint8_t* at)
{
    int32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Takes exactly six bytes, which need no terminator of their own because the seventh byte of the
// buffer stays zero. Trailing blanks are trimmed so that a padded short code can still be looked
// up.
CString CodeText(const uint8_t* at)
{
    char code[7] = {};
    std::memcpy(code, at, 6);
    CString text(code);
    text.TrimRight();
    return text;
}

// The two tests together accept the single value 0x4501: shifted right by four it gives 0x450, and
// its low digit is 1. 0x4502 fails the second test.
bool NeedsExtraRequest(const CStockInfo* stock)
{
    const uint16_t type = stock->m_code.m_wMarket;
    return (type >> 4) == 0x450 && (type & 0xF) == 1;
}

// Fills the header only; the caller must write the 8-byte codes behind it, as many as count says.
// Without a current stock the header's stock field stays zero. The count is stored in 16 bits.
uint8_t* MakeRequest(uint16_t type, BYTE serial, uint32_t owner, const CStockInfo* current, int count)
{
    const int length = REQUEST_HEADER_SIZE + 8 * count;
    uint8_t* packet = AllocRequestPacket(length);
    RequestHeader header{};
    header.m_wType = type;
    header.m_bySerial = serial;
    header.m_dwOwner = owner;
    if (current)
        header.m_stock = current->m_code;
    header.m_nCount = static_cast<int16_t>(count);
    std::memcpy(packet, &header, sizeof header);
    return packet;
}

}  // namespace

// The record starts zeroed, so fields not set here reach the container as zero. The sizes copied
// are those of the record's arrays, so the stock's name and pinyin arrays must be at least as
// long.
DealboxStockRecord MakeDealboxStockRecord(const CStockInfo& stock)
{
    DealboxStockRecord record{};
    record.code = stock.m_code;
    std::memcpy(record.name, stock.m_szName, sizeof record.name);
    std::memcpy(record.pinyin, stock.m_szPinyin, sizeof record.pinyin);
    record.refPrice = stock.m_nRefPrice;
    record.avgVolume5 = stock.m_nAvgVolume5;
    return record;
}

CDlgToolBarInfoXiaDan::CDlgToolBarInfoXiaDan() = default;

// Takes the bar off the data window list and gives back its owner key, the counterpart of what
// OnCreateBar does, so that neither registration outlives the object.
CDlgToolBarInfoXiaDan::~CDlgToolBarInfoXiaDan()
{
    GetDealboxBinding().m_flag = 0;
    LeaveDataWindows(this);
    ReleaseOwnerKey(m_ownerKey);
}

// The base class goes first because the library's creator needs this bar's window as parent. If
// the library doesn't load or its creator throws, creation still succeeds and the bar simply has
// no container of its own.
int CDlgToolBarInfoXiaDan::OnCreateBar(LPCREATESTRUCT lpCreateStruct)
{
    if (CExtControlBarPym::OnCreateBar(lpCreateStruct) == -1)
        return -1;
    CDealboxBinding& binding = GetDealboxBinding();
    if (binding.Load(kDealboxLibrary)) {
        HWND container = nullptr;
        try {
            container = binding.m_create(m_hWnd);
        } catch (...) {
            container = nullptr;
        }
        SetDealboxWindow(container);
    }
    // The answers to its quote requests reach it through the list.
    EnterDataWindows(this);
    m_ownerKey = RegisterOwnerKey(this);
    m_firstList.clear();
    m_secondList.clear();
    return 0;
}

// Falls back to black when the public data or the colour item is missing.
BOOL CDlgToolBarInfoXiaDan::DrawBackground(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    COLORREF color = RGB(0, 0, 0);
    if (CPublicData* data = GetPublicData())
        if (CColorItem* item = data->GetColorItem(kBackgroundColorItem))
            color = item->m_crColor;
    pDC->FillSolidRect(&client, color);
    return TRUE;
}

// The TRUE returned tells Windows that the background is already erased.
BOOL CDlgToolBarInfoXiaDan::OnEraseBkgnd(CDC* pDC) { return DrawBackground(pDC); }

// The container handle is kept outside this object, so it is moved only while it is a live window
// and a direct child of this bar.
void CDlgToolBarInfoXiaDan::LayoutContent()
{
    HWND container = GetDealboxWindow();
    if (!container || !::IsWindow(container) || ::GetParent(container) != m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    ::MoveWindow(container, client.left, client.top, client.Width(), client.Height(), TRUE);
}

// Lays out kind at byte 0, count at byte 4 and the records from DEALBOX_BLOCK_HEADER on; three
// records of 20 bytes add 60 bytes to the header. The block lives only until SendMessage returns,
// so the receiver must copy whatever it wants to keep.
void CDlgToolBarInfoXiaDan::SendBlock(int32_t kind, int32_t count, const void* records, int recordSize)
{
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(recordSize);
    std::vector<uint8_t> block(DEALBOX_BLOCK_HEADER + bytes);
    std::memcpy(block.data(), &kind, 4);
    std::memcpy(block.data() + 4, &count, 4);
    // An empty list may come with a null record pointer, which must not reach memcpy.
    if (bytes)
        std::memcpy(block.data() + DEALBOX_BLOCK_HEADER, records, bytes);
    // A missing container makes this a send to no window, which does nothing.
    ::SendMessageA(GetDealboxWindow(), DealboxMessage(), static_cast<WPARAM>(block.size()),
                   reinterpret_cast<LPARAM>(block.data()));
}

// Keeps the order of the list, whose pointers must not be null. An empty list still sends a block,
// with count 0.
void CDlgToolBarInfoXiaDan::SendStockRecords(int32_t kind, const std::vector<CStockInfo*>& list)
{
    std::vector<DealboxStockRecord> records;
    records.reserve(list.size());
    for (const CStockInfo* stock : list)
        records.push_back(MakeDealboxStockRecord(*stock));
    SendBlock(kind, static_cast<int32_t>(records.size()), records.data(), sizeof(DealboxStockRecord));
}

// A null stock stands for the first one of the first list. When that list is empty too, the result
// is null and *length is left untouched, so callers must test the packet before using the length.
uint8_t* CDlgToolBarInfoXiaDan::BuildSingleQuoteRequest(const CStockInfo* stock, BYTE serial, int* length)
{
    if (!stock) {
        if (m_firstList.empty())
            return nullptr;
        stock = m_firstList.front();
    }
    uint8_t* packet = MakeRequest(PKT_0201, serial, m_ownerKey, stock, 1);
    std::memcpy(packet + REQUEST_HEADER_SIZE, &stock->m_code, sizeof(StockCode));
    *length = REQUEST_HEADER_SIZE + 8;
    return packet;
}

// Returns null for an empty list and leaves *length alone. The header names a stock only when the
// list has exactly one; three codes give the header plus 24 bytes, with the codes at 0, 8 and 16
// behind it.
uint8_t* CDlgToolBarInfoXiaDan::BuildListRequest(const std::vector<CStockInfo*>& list, BYTE serial, int* length)
{
    if (list.empty())
        return nullptr;
    const int count = static_cast<int>(list.size());
    uint8_t* packet = MakeRequest(PKT_0207, serial, m_ownerKey, count == 1 ? list.front() : nullptr, count);
    for (int i = 0; i < count; ++i)
        std::memcpy(packet + REQUEST_HEADER_SIZE + 8 * i, &list[static_cast<size_t>(i)]->m_code, 8);
    *length = REQUEST_HEADER_SIZE + 8 * count;
    return packet;
}

// An empty list stands for the first and second lists joined. One stock that passes
// NeedsExtraRequest is enough to put the whole list in the request: with one such stock among
// five, all five codes are sent. Packet and length are added together, because the two arrays are
// matched by index.
void CDlgToolBarInfoXiaDan::AddExtraRequest(const std::vector<CStockInfo*>& list, BYTE serial, CPtrArray* requests,
                                            CWordArray* lengths)
{
    std::vector<CStockInfo*> stocks = list;
    if (stocks.empty()) {
        stocks = m_firstList;
        stocks.insert(stocks.end(), m_secondList.begin(), m_secondList.end());
    }
    if (stocks.empty() || std::none_of(stocks.begin(), stocks.end(), NeedsExtraRequest))
        return;
    const int count = static_cast<int>(stocks.size());
    uint8_t* packet = MakeRequest(PKT_0209, serial, m_ownerKey, nullptr, count);
    for (int i = 0; i < count; ++i)
        std::memcpy(packet + REQUEST_HEADER_SIZE + 8 * i, &stocks[static_cast<size_t>(i)]->m_code, 8);
    requests->Add(packet);
    lengths->Add(static_cast<WORD>(REQUEST_HEADER_SIZE + 8 * count));
}

// The list passed in is the member itself, so it is replaced even when no code is found. Without
// an active page it returns 1 before touching the list or the serial.
LRESULT CDlgToolBarInfoXiaDan::RequestQuotes(const uint8_t* record, std::vector<CStockInfo*>& list)
{
    if (!GetActiveChildFrame())
        return 1;
    list.clear();
    // OnCommData compares answers with the current serial, so answers still on their way under an
    // earlier one are dropped from here on.
    m_requestSerial = static_cast<signed char>(NextRequestSerial(1));
    const int32_t count = ReadInt32(record + kCountOffset);
    for (int32_t i = 0; i < count; ++i) {
        // Item 2, for example, starts at 8 + 16 = 24 and its text at 26. Codes that FindStock
        // doesn't know are skipped, so the list can be shorter than the count.
        const uint8_t* code = record + kCodesOffset + 8 * i;
        if (CStockInfo* stock = FindStock(CodeText(code + 2).GetString(), 0, 1, FALSE))
            list.push_back(stock);
    }
    if (list.empty())
        return 0;
    // Sent before the requests go out, so the container has the stocks before their quotes arrive.
    SendStockRecords(DEALBOX_KIND_LIST, list);
    const BYTE serial = RequestSerial();
    CPtrArray requests;
    CWordArray lengths;
    // The quote request names the list's codes, as the list request does.
    int length = 0;
    uint8_t* quote = MakeRequest(PKT_0201, serial, m_ownerKey, list.size() == 1 ? list.front() : nullptr,
                                 static_cast<int>(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        std::memcpy(quote + REQUEST_HEADER_SIZE + 8 * i, &list[i]->m_code, 8);
    requests.Add(quote);
    lengths.Add(static_cast<WORD>(REQUEST_HEADER_SIZE + 8 * list.size()));
    if (uint8_t* listRequest = BuildListRequest(list, serial, &length)) {
        requests.Add(listRequest);
        lengths.Add(static_cast<WORD>(length));
    }
    AddExtraRequest(list, serial, &requests, &lengths);
    SendDataRequests(serial, &requests, &lengths, nullptr, 1);
    return 0;
}

// Returns 1 only when there is no active page; an unknown code or a missing view gives 0 and
// changes nothing.
LRESULT CDlgToolBarInfoXiaDan::ShowIntraday(const uint8_t* record)
{
    CFrameWnd* page = GetActiveChildFrame();
    if (!page)
        return 1;
    CStockInfo* stock = FindStock(CodeText(record + kCodeTextOffset).GetString(), 0, 1, FALSE);
    CView* view = page->GetActiveView();
    if (!stock || !view || !::IsWindow(view->m_hWnd))
        return 0;
    // Sent, not posted, so the view has handled the command before the stock is handed to the
    // page.
    view->SendMessage(WM_COMMAND, ID_VIEW_INTRADAY, 0);
    // The page takes the stock as a dropped stock code, as it does for an
    // outside program's request to show one.
    DragDataRecord drop{};
    drop.Clear();
    drop.SetStock(&stock->m_code);
    tidemark::window::SendPayload<drag::SelectStock>(page->m_hWnd, RWM_COMPILE_DRAG_DATA, &drop);
    return 0;
}

LRESULT CDlgToolBarInfoXiaDan::OnDealboxRequest(WPARAM, LPARAM lParam)
{
    const auto* record = reinterpret_cast<const uint8_t*>(lParam);
    if (!record)
        return 0;
    const int32_t code = ReadInt32(record);
    // Kept for OnCommData, which uses it as the block kind of a quote answer.
    m_lastFunction = code;
    if (!dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        return 0;
    switch (code) {
    case kWizard:
        // The keyboard wizard belongs to the page frames; without one the
        // request has no effect.
        return 0;
    case kFirstList:
        return RequestQuotes(record, m_firstList);
    case kSecondList:
        return RequestQuotes(record, m_secondList);
    case kShowIntraday:
        return ShowIntraday(record);
    case kPageRequest: {
        CFrameWnd* page = GetActiveChildFrame();
        if (!page)
            return 1;
        // Posted, so the container's request returns without waiting for the page.
        page->PostMessage(RWM_PYM_GET_PYMMAIN, RWM_PYM_GET_PYMMAIN + 108, kPageRequest);
        return 0;
    }
    default:
        return 0;
    }
}

// Accepts only complete data events long enough for the answer header and the 4-byte item count
// after it. Pushed data and answers to the bar's own requests are then handled separately.
LRESULT CDlgToolBarInfoXiaDan::OnCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    if (!event || event->m_nEvent != COMM_EVENT_DATA || event->m_nState != COMM_DATA_COMPLETE || !event->m_pData ||
        event->m_nTotal < ANSWER_HEADER_SIZE + 4)
        return 0;
    AnswerHeader header{};
    std::memcpy(&header, event->m_pData, sizeof header);
    const uint8_t* items = event->m_pData + ANSWER_HEADER_SIZE + 4;
    const int available = event->m_nTotal - ANSWER_HEADER_SIZE - 4;
    int32_t count = ReadInt32(event->m_pData + ANSWER_HEADER_SIZE);
    // Never pass on more items than the answer holds.
    auto send = [&](int32_t kind, int itemSize) {
        // With 100 bytes available and items of 30, at most 3 are passed on. A zero or negative
        // count sends nothing.
        count = std::min(count, available / itemSize);
        if (count > 0)
            SendBlock(kind, count, items, itemSize);
    };
    // Pushes are handled before the owner and serial test, because they are passed on whatever
    // request they name.
    switch (header.m_wType) {
    case PKT_PUSH_REGISTER:
        send(DEALBOX_KIND_PUSH, DEALBOX_QUOTE_ITEM);
        return 0;
    case PKT_PUSH_REGISTER_FUTURES:
        send(DEALBOX_KIND_PUSH_FUTURES, DEALBOX_FUTURES_ITEM);
        return 0;
    default:
        break;
    }
    // Drops answers meant for other windows and those to an earlier serial of this bar.
    if (header.m_dwOwner != m_ownerKey || header.m_bySerial != RequestSerial())
        return 0;
    switch (header.m_wType) {
    case PKT_0201:
        // Only the low 16 bits count here, read as signed: 0x00020003 gives 3, while 0x0000FFFF
        // gives -1 and sends nothing.
        count = static_cast<int16_t>(count & 0xFFFF);
        send(m_lastFunction, DEALBOX_QUOTE_ITEM);
        break;
    case PKT_0207:
        send(DEALBOX_KIND_LIST_ANSWER, DEALBOX_LIST_ITEM);
        break;
    case PKT_0209:
        send(DEALBOX_KIND_PUSH_FUTURES, DEALBOX_FUTURES_ITEM);
        break;
    default:
        break;
    }
    return 0;
}

// One wParam value marks a record that goes to the container unchanged. Any other is treated as a
// dropped stock, whose code must be known before the page, the first list or the container is
// touched.
LRESULT CDlgToolBarInfoXiaDan::OnCompileDragData(WPARAM wParam, LPARAM lParam)
{
    if (wParam == DEALBOX_DRAG_RECORD_WPARAM) {
        if (lParam)
            SendBlock(DEALBOX_KIND_DRAG, 1, reinterpret_cast<const void*>(lParam), DEALBOX_DRAG_RECORD);
        return 1;
    }
    if (!lParam)
        return 0;
    CFrameWnd* page = GetActiveChildFrame();
    if (!page)
        return 1;
    const auto* record = reinterpret_cast<const char*>(lParam);
    // The ninth byte stays zero and ends the text when all eight code bytes are used.
    char code[9] = {};
    std::memcpy(code, record + DRAG_RECORD_CODE_OFFSET, 8);
    CStockInfo* stock = FindStock(code, 0, 1, FALSE);
    if (!stock)
        return 1;
    page->SendMessage(RWM_COMPILE_DRAG_DATA, wParam, lParam);
    // The dropped stock replaces the whole first list, so later requests that fall back to that
    // list use this stock.
    m_firstList.assign(1, stock);
    SendStockRecords(DEALBOX_KIND_STOCK, m_firstList);
    if (HWND container = GetDealboxWindow(); container && ::IsWindow(container)) {
        ::SetFocus(container);
        // The focus is read again because the container may hand it on to one of its inner
        // controls, and Enter must go to the window that really has it.
        if (HWND focus = ::GetFocus())
            ::SendMessageA(focus, WM_CHAR, VK_RETURN, 0);
    }
    return 1;
}

LRESULT CDlgToolBarInfoXiaDan::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == DealboxMessage())
        return OnDealboxRequest(wParam, lParam);
    // A registered message number is 0 when registration failed or hasn't happened, and 0 is also
    // WM_NULL; the extra test keeps WM_NULL from being taken for data.
    if (message == RWM_PYM_COMM_DATA && message != 0)
        return OnCommData(wParam, lParam);
    if (message == RWM_COMPILE_DRAG_DATA && message != 0)
        return OnCompileDragData(wParam, lParam);
    return CExtControlBarPym::WindowProc(message, wParam, lParam);
}
