/*
 * Runs a small side panel for one stock that shows one numbered page at a time, often with a quote
 * table above it. SwitchPage drives it: it stores the page, makes the object the page needs, sends
 * the requests, tells the view and lays out again. LayoutChildren first lets SelectQuoteObjects
 * pick the quote and tick tables for the stock's market, then sets rectangles and visibility.
 * Child objects come from creators registered per kind, are made on first use, and stay in m_owned
 * until FreeData; the other object pointers merely refer to them. The web page is a real window,
 * made by the view or by a registered factory, and m_bOwnsWeb records which of the two has to
 * remove it.
 */
#include "draw/panes/CutRBottom.h"

#include <algorithm>
#include <cstring>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "draw/panes/CutStockTrend.h"
#include "platform/gdi/DC.h"
#include "platform/base/Geometry.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"

namespace {

// Some ids are listed with null texts, so a user of FindRightPage must be ready for null fields as
// well as for a null result.
constexpr RightPageInfo kPages[] = {
    {40000, "报价", "报", nullptr},
    {40001, "分笔明细", "笔", "明细"},
    {40002, "分价表", "价", "分价图"},
    {40003, "走势", "势", "走势图"},
    {40004, "指数", "指", "大盘指数"},
    {40005, nullptr, nullptr, nullptr},
    {40007, "网", "网", nullptr},
    {40008, "成本分布", "成", "成本分布"},
    {40010, "分笔明细", "笔", nullptr},
    {40012, "报价", "报", nullptr},
    {40013, "买卖盘", "盘", nullptr},
    {40014, "买-号", "买", nullptr},
    {40015, "卖-号", "卖", nullptr},
    {40016, "买-名", "买", nullptr},
    {40017, "卖-名", "卖", nullptr},
    {40018, "相关证券", "关", nullptr},
    {40019, "静态数据", "静", nullptr},
    {40020, "值", "值", nullptr},
    {40021, "报价", "报", nullptr},
    {40022, "静态数据", "静", nullptr},
    {40023, "值", "值", nullptr},
    {40024, "值", "值", nullptr},
    {40025, "分笔明细", "笔", nullptr},
    {40026, "报价", "报", nullptr},
    {40027, "报价", "报", nullptr},
    {40028, "多空统计表", "多", nullptr},
    {40029, nullptr, nullptr, nullptr},
    {40030, "财务指标", "财", "财务数据"},
    {40031, "买卖盘", "盘", nullptr},
    {40032, "配股", "配", "除权/配股"},
    {40033, "大单", "单", nullptr},
    {40034, "值", "值", "相关数值"},
    {40035, nullptr, nullptr, nullptr},
    {40039, "ETF", "ETF", nullptr},
    {40040, "标题", "标题", nullptr},
    {40041, "庄", "庄", nullptr},
    {40042, nullptr, nullptr, nullptr},
    {40043, nullptr, nullptr, nullptr},
    {40044, nullptr, nullptr, nullptr},
    {40045, nullptr, "龙", nullptr},
    {40046, "解", "解", nullptr},
    {40047, nullptr, "仓", nullptr},
    {40048, nullptr, nullptr, nullptr},
};

std::array<RightObjectCreator, static_cast<size_t>(RightObject::Count)>& Creators()
{
    // A function-local static is built on first use, so a registration that runs during static
    // initialization already finds the table.
    static std::array<RightObjectCreator, static_cast<size_t>(RightObject::Count)> creators;
    return creators;
}

constexpr int kDefaultTitleHeight = 20;
constexpr int kDefaultQuoteHeight = 150;
constexpr uint16_t kTickRequest = 0x0603;
constexpr uint16_t kTickPushRequest = 0x0A06;
constexpr uint16_t kExtendedTickRequest = 0x0B08;
constexpr uint16_t kDayTickRequest = 0x0604;

// MakeRequest uses this to decide whether a page id passed by the caller asks for a quote packet
// in addition to the current page's own.
bool IsQuotePage(UINT id)
{
    return id == 40000 || id == 40012 || id == 40021 || id == 40026 || id == 40027 || id == 40029 || id == 40039;
}

bool IsTickPage(UINT id) { return id == kPageTicks || id == kPageTicksUnderTitle || id == kPageFuturesTicks; }

CCutRBottom::WebViewFactory& WebFactory()
{
    static CCutRBottom::WebViewFactory factory;
    return factory;
}

// The exchange index a stock's 指 page shows: Shanghai's composite for
// Shanghai, else Shenzhen's; the stock itself when the index is not listed.
const CStockInfo* ExchangeIndexOf(const CStockInfo* stock)
{
    // Only the low four bits are ignored: 0x1101 gives key 17. Any other market takes key 26, and
    // so does one outside the two exchanges, such as 0x2000.
    const bool shanghai = (stock->m_code.m_wMarket & 0xFFF0) == 0x1100;
    const CStockInfo* index = FindStockByKey(shanghai ? 17 : 26);
    return index != nullptr ? index : stock;
}

bool IsExchangeIndex(uint16_t t)
{
    // Needs a nonzero second hex digit and a last digit of 0 or E: 0x1100 and 0x110E pass, 0x1101
    // and 0x1000 do not.
    return (t & 0xF000) == 0x1000 && (t & 0x0F00) != 0 && ((t & 0xF) == 0 || (t & 0xF) == 0xE);
}

// The fold bit of a page; -1 for a page without one.
int FoldBit(UINT id)
{
    // The numbers are bit positions in the 16-bit m_wFolds, so a new page needs an unused one
    // below 16.
    switch (id) {
    case 40001: return 0;
    case 40002: return 1;
    case 40003: return 2;
    case 40004: return 3;
    case 40030: return 4;
    case 40005: return 5;
    case 40006: return 6;
    case 40007: return 7;
    case 40008: return 8;
    case 40032: return 9;
    case 40034: return 10;
    case 40031: return 11;
    default: return -1;
    }
}

int HeightOf(const CQKDrawObj* object, int fallback)
{
    // The present height serves as the wanted height. An object that was never placed has an empty
    // rectangle and takes the fallback.
    const int h = object->m_rect.bottom - object->m_rect.top;
    return h > 0 ? h : fallback;
}

// The object kind of a page that shows a table of its own.
bool PageObjectKind(UINT id, RightObject* kind)
{
    // When the result is false, kind is left unset, so it may be read only after a true result.
    switch (id) {
    case 40002: *kind = RightObject::PriceTable; return true;
    case 40008: *kind = RightObject::PriceLevel0; return true;
    case 40041: *kind = RightObject::PriceLevel1; return true;
    case 40046: *kind = RightObject::PriceLevel2; return true;
    case 40012: *kind = RightObject::HKTextQuote1; return true;
    case 40013: *kind = RightObject::HKOrderBook; return true;
    case 40014: *kind = RightObject::BrokerBuyCodes; return true;
    case 40015: *kind = RightObject::BrokerSellCodes; return true;
    case 40016: *kind = RightObject::BrokerBuyNames; return true;
    case 40017: *kind = RightObject::BrokerSellNames; return true;
    case 40018: *kind = RightObject::HKRelated; return true;
    case 40019: *kind = RightObject::HKStatic1; return true;
    case 40020: *kind = RightObject::HKValues1; return true;
    case 40021: *kind = RightObject::HKTextQuote0; return true;
    case 40022: *kind = RightObject::HKStatic0; return true;
    case 40023: *kind = RightObject::HKValues0; return true;
    case 40024: *kind = RightObject::PeriodStats; return true;
    case 40026: *kind = RightObject::FuturesQuote; return true;
    case 40027: *kind = RightObject::ForexQuote; return true;
    case 40028: *kind = RightObject::FuturesLongShort; return true;
    case 40045: *kind = RightObject::FundFlow; return true;
    case 40047: *kind = RightObject::PositionGauge; return true;
    default: return false;
    }
}

}  // namespace

const RightPageInfo* FindRightPage(UINT id)
{
    for (const RightPageInfo& page : kPages)
        if (page.id == id)
            return &page;
    return nullptr;
}

// A later registration replaces an earlier one for the same kind, but objects already made by a
// pane stay in use. A kind out of range is ignored.
void RegisterRightObjectCreator(RightObject kind, RightObjectCreator creator)
{
    if (kind >= RightObject::Count)
        return;
    Creators()[static_cast<size_t>(kind)] = std::move(creator);
}

CCutRBottom::CCutRBottom(const RECT* rect, const CStockInfo* stock, CQKView* view) : CCutBase(rect, view)
{
    SetName("[个股-右小图基本信息]");
    // The record is created whether or not a stock is given, which lets the other methods use
    // m_pStock right after construction.
    m_pStock = std::make_unique<CStockInfo>();
    if (stock != nullptr)
        m_pStock->CopyFrom(stock);
    else
        WriteErrorLog("DrawBaseLib", "CutRBottom.cpp", __LINE__, "出错了");  // goes on with an empty stock
}

// A view that is still set must be alive at this point, because FreeData unregisters the objects
// from it.
CCutRBottom::~CCutRBottom() { FreeData(); }

void CCutRBottom::SetWebViewFactory(WebViewFactory factory) { WebFactory() = std::move(factory); }

CString CCutRBottom::WebAddress()
{
    const CString path = GetFolderPath(FOLDER_SETTING) + "FilterMenu.cfg";
    CString address = ReadIniStringOr("选项", "右边小图htm", "right.htm", path);
    address.Trim();
    // A key that is present but blank also ends up as the default page.
    return address.IsEmpty() ? CString("right.htm") : address;
}

// Returns the live window if there is one, then tries the view, then the factory. Null means that
// neither could supply one, and Draw then shows the address as text.
CWnd* CCutRBottom::EnsureWebWindow()
{
    if (m_hWeb != nullptr && ::IsWindow(m_hWeb))
        return CWnd::FromHandle(m_hWeb);
    // The old handle is dead, so ownership is cleared with it; otherwise DestroyWebWindow would
    // later treat a window of the view as the pane's own.
    m_hWeb = nullptr;
    m_bOwnsWeb = false;
    if (m_pView == nullptr)
        return nullptr;
    // The view makes the page when it can ...
    PaneCommandRecord record;
    // The action codes this pane sends for the web page are 1 to remove, 2 to make, 3 to show and
    // 4 to hide.
    record.action = 2;
    record.stock = m_pStock.get();
    m_pView->ExecutePageCommand(kPageWeb, 0, reinterpret_cast<LPARAM>(&record));
    // The view answers by filling in record.web during the call. m_bOwnsWeb stays false, so this
    // window is later given back with action 1 instead of being destroyed here.
    if (record.web != nullptr && ::IsWindow(record.web->m_hWnd)) {
        m_hWeb = record.web->m_hWnd;
        return record.web;
    }
    // ... else the program's browser through the maker, as a child of the view.
    CWnd* parent = ViewWindow() != nullptr ? CWnd::FromHandle(ViewWindow()) : nullptr;
    if (parent == nullptr || !WebFactory())
        return nullptr;
    CWnd* made = WebFactory()(parent, kWebViewId, WebAddress());
    if (made == nullptr || !::IsWindow(made->m_hWnd))
        return nullptr;
    m_hWeb = made->m_hWnd;
    m_bOwnsWeb = true;
    return made;
}

void CCutRBottom::ShowWebWindow(bool show)
{
    if (m_hWeb == nullptr || !::IsWindow(m_hWeb))
        return;
    // The pane's own window is also disabled while hidden, which keeps it from taking input; a
    // window of the view is left for the view to show or hide.
    if (m_bOwnsWeb) {
        ::ShowWindow(m_hWeb, show ? SW_SHOW : SW_HIDE);
        ::EnableWindow(m_hWeb, show ? TRUE : FALSE);
        return;
    }
    PaneCommandRecord record;
    record.action = show ? 3 : 4;
    record.stock = m_pStock.get();
    record.web = CWnd::FromHandle(m_hWeb);
    if (m_pView != nullptr)
        m_pView->ExecutePageCommand(kPageWeb, 0, reinterpret_cast<LPARAM>(&record));
}

void CCutRBottom::DestroyWebWindow()
{
    // The handle is tested first, since Windows destroys child windows together with their parent
    // and this one may already be gone.
    if (m_bOwnsWeb) {
        // The window frees its object when destroyed, as views do.
        if (::IsWindow(m_hWeb))
            ::DestroyWindow(m_hWeb);
        m_bOwnsWeb = false;
    } else if (m_hWeb != nullptr && ::IsWindow(m_hWeb) && m_pView != nullptr) {
        PaneCommandRecord record;
        record.action = 1;
        record.web = CWnd::FromHandle(m_hWeb);
        m_pView->ExecutePageCommand(kPageWeb, 0, reinterpret_cast<LPARAM>(&record));
    }
    // With the handle cleared, a second call does nothing.
    m_hWeb = nullptr;
}

void CCutRBottom::PlaceWebWindow(RECT area)
{
    // Stored before any early return, because Draw needs the area exactly when there is no window
    // to move.
    m_webArea = area;
    if (m_hWeb == nullptr || !::IsWindow(m_hWeb) || !::IsWindowVisible(m_hWeb))
        return;
    // The layout works in the view's logical coordinates, while MoveWindow expects device units of
    // the parent's client area.
    if (m_pView != nullptr)
        m_pView->LogicalToDeviceRect(&area);
    ::MoveWindow(m_hWeb, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

// The order matters: the web window goes while the view can still be asked, the objects are
// unregistered while they still exist, the plain pointers are cleared, and only then are the
// objects deleted.
void CCutRBottom::FreeData()
{
    DestroyWebWindow();
    if (m_pView != nullptr) {
        for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it)
            m_pView->RemoveObject(it->get());
    }
    m_children.RemoveAll();
    // Emptied slots let Ensure make the objects afresh if the pane is used again.
    m_objects.fill(nullptr);
    m_pTrend = m_pIndexTrend = nullptr;
    m_pQuote = m_pTicks = m_pActiveExtra = nullptr;
    // Deleted from the last made, as they were made.
    while (!m_owned.empty())
        m_owned.pop_back();
}

// Objects made while there was no view were not registered by Own, so they are added to the view
// here. Objects made afterwards are registered by Own as they appear.
int CCutRBottom::AttachView(CQKView* view, BOOL registerSelf)
{
    if (view == nullptr)
        return 0;
    SetView(view);
    for (const auto& object : m_owned) {
        object->SetView(view);
        view->AddObject(object.get());
    }
    if (registerSelf)
        view->AddObject(this);
    return 1;
}

// The child list and the view receive plain pointers, and m_owned alone holds ownership. Moving
// the unique_ptr does not move the object, so those pointers stay valid until FreeData.
void CCutRBottom::Own(std::unique_ptr<CQKDrawObj> object)
{
    object->SetView(m_pView);
    object->SetParent(this);
    AddChild(object.get());
    if (m_pView != nullptr)
        m_pView->AddObject(object.get());
    m_owned.push_back(std::move(object));
}

// Makes a new object on each call and leaves it to the caller, unlike Ensure, which keeps one per
// kind inside the pane.
std::unique_ptr<CQKDrawObj> MakeRightObject(RightObject kind, CQKView* view, const CStockInfo* stock)
{
    if (kind >= RightObject::Count)
        return nullptr;
    const RightObjectCreator& creator = Creators()[static_cast<size_t>(kind)];
    return creator ? creator(view, stock) : nullptr;
}

CQKDrawObj* CCutRBottom::Ensure(RightObject kind)
{
    // A reference to the slot, so that the assignment further down fills the table itself.
    CQKDrawObj*& slot = m_objects[static_cast<size_t>(kind)];
    if (slot != nullptr)
        return slot;
    const RightObjectCreator& creator = Creators()[static_cast<size_t>(kind)];
    // The slot stays null when no creator is registered, so a later call tries again; callers have
    // to accept a null result.
    if (!creator)
        return nullptr;
    std::unique_ptr<CQKDrawObj> made = creator(m_pView, m_pStock.get());
    if (!made)
        return nullptr;
    // Taken before Own, because the move leaves made empty.
    slot = made.get();
    Own(std::move(made));
    return slot;
}

// Makes each of the two charts once, with an empty rectangle; it gets its place when
// LayoutChildren runs on a trend page.
CCutStockTrend* CCutRBottom::EnsureTrend(bool index)
{
    CCutStockTrend*& slot = index ? m_pIndexTrend : m_pTrend;
    if (slot != nullptr)
        return slot;
    // The index's own record, so its name and previous close frame the chart.
    const CStockInfo* stock = index ? ExchangeIndexOf(m_pStock.get()) : m_pStock.get();
    RECT empty{};
    auto pane = std::make_unique<CCutStockTrend>(&empty, m_pView, stock);
    pane->SetName(index ? "[个股-右小图指]" : "[商品-右小图势]");
    pane->AddStyle(index ? 0x4084000 : 0x4004000);
    slot = pane.get();
    Own(std::move(pane));
    return slot;
}

bool CCutRBottom::IsFolded(UINT pageId) const
{
    // This view style folds every page, whatever m_wFolds holds.
    if (m_pView != nullptr && m_pView->HasViewStyle(0x800000))
        return true;
    const int bit = FoldBit(pageId);
    return bit >= 0 && (m_wFolds & (1u << bit)) != 0;
}

void CCutRBottom::ToggleFold(UINT pageId)
{
    const int bit = FoldBit(pageId);
    // A page without a fold bit is left alone, which also avoids shifting by -1. For page 40003
    // the mask is 1 << 2, so the folds go from 0 to 4 and back to 0 on the next call.
    if (bit >= 0)
        m_wFolds = static_cast<uint16_t>(m_wFolds ^ (1u << bit));
}

// Runs at the start of a layout, so the two tables follow a change of stock, page or page kind.
// Page kinds 18 and 19 are settled before the market is looked at.
void CCutRBottom::SelectQuoteObjects()
{
    if (!m_pStock)
        return;
    if (m_nPage == kPageWeb || m_nPage == kPageTitle) {
        m_pQuote = nullptr;
        m_pTicks = nullptr;
        return;
    }
    const uint16_t t = m_pStock->m_code.m_wMarket;
    if (m_nPageKind == 18 && !IsExchangeIndex(t)) {
        m_pQuote = Ensure(RightObject::BidAskTen);
        m_pTicks = Ensure(RightObject::ExtendedTicks);
        return;
    }
    if (m_nPageKind == 19) {
        m_pQuote = Ensure(RightObject::BidAskBoard);
        m_pTicks = Ensure(RightObject::ExtendedTicks);
        return;
    }
    switch (t & 0xF000) {
    case 0x4000:
    case 0x5000: {
        // Markets 0x4401 and 0x4501 take the special quote table; 0x4502 takes the ordinary one.
        const bool sub1 = ((t & 0xFFF0) == 0x4500 || (t & 0xFFF0) == 0x4400) && (t & 0xF) == 1;
        m_pQuote = Ensure(sub1 ? RightObject::FuturesQuoteSub1 : RightObject::FuturesQuote);
        m_pTicks = Ensure(RightObject::FuturesTicks);
        break;
    }
    case 0x8000:
        m_pQuote = Ensure(RightObject::ForexQuote);
        m_pTicks = Ensure(RightObject::ForexTicks);
        break;
    case 0x2000:
        m_pQuote = Ensure(RightObject::HKQuote);
        m_pTicks = Ensure(RightObject::StockTicks);
        break;
    // The last hex digit chooses the quote table: 0x1103 gives StockQuote2, 0x1104 and 0x1108
    // StockQuote3, 0x1100 IndexQuote, and 0x1101 StockQuote1. Market 0x1200 differs only in its
    // tick table.
    case 0x1000: {
        const uint16_t sub = t & 0xF;
        RightObject quote = RightObject::StockQuote1;
        if (sub == 3)
            quote = RightObject::StockQuote2;
        else if (sub == 4 || sub == 8)
            quote = RightObject::StockQuote3;
        else if (IsExchangeIndex(t))
            quote = RightObject::IndexQuote;
        m_pQuote = Ensure(quote);
        m_pTicks = Ensure((t & 0xFFF0) == 0x1200 ? RightObject::ExtendedTicks : RightObject::StockTicks);
        break;
    }
    // An unlisted market keeps the tables chosen before.
    default:
        break;
    }
    // Placed after the switch so that the page overrides the tick table chosen by market.
    if (m_nPage == kPageExtendedTicks)
        m_pTicks = Ensure(RightObject::ExtendedTicks);
}

// The tick pages share whichever table m_pTicks points to at the moment. The result is null for a
// page without an object in this pane, so callers test it.
CQKDrawObj* CCutRBottom::PageObject() const
{
    switch (m_nPage) {
    case kPageTicks:
    case kPageTicksUnderTitle:
    case kPageFuturesTicks:
    case kPageKind18:
    case kPageKind19:
    case kPageExtendedTicks:
        return m_pTicks;
    case kPageTrend:
        return static_cast<CQKDrawObj*>(m_pTrend);
    case kPageIndexTrend:
        return static_cast<CQKDrawObj*>(m_pIndexTrend);
    default: {
        RightObject kind;
        return PageObjectKind(m_nPage, &kind) ? Object(kind) : nullptr;
    }
    }
}

void CCutRBottom::TellView(UINT pageId, const RECT* area)
{
    if (m_pView == nullptr)
        return;
    // The record lives on the stack and is passed by address, so it is valid only during the call.
    PaneCommandRecord record;
    record.area = area;
    record.stock = m_pStock.get();
    if (m_hWeb != nullptr && ::IsWindow(m_hWeb)) {
        record.web = CWnd::FromHandle(m_hWeb);
        // Page 40007 is the show action; another page hides the window.
        record.action = pageId == kPageWeb ? 3 : 4;
    }
    m_pView->ExecutePageCommand(pageId, 0, reinterpret_cast<LPARAM>(&record));
}

UINT CCutRBottom::SwitchPage(UINT pageId)
{
    if (pageId == m_nPage)
        return 0;
    m_nPage = pageId;
    // Cleared for each new page; only the index trend and the three price level pages set it
    // again. GetCurCode reports the stock of this object when there is one.
    m_pActiveExtra = nullptr;
    bool send = false;
    switch (pageId) {
    case kPageTicks:
    case kPageTicksUnderTitle:
        m_pTicks = Ensure(RightObject::StockTicks);
        send = true;
        break;
    case kPageTrend:
        EnsureTrend(false);
        send = true;
        break;
    case kPageIndexTrend: {
        CCutStockTrend* trend = EnsureTrend(true);
        // The stock may have moved to the other exchange while another page showed.
        const CStockInfo* index = ExchangeIndexOf(m_pStock.get());
        const CStockInfo* shown = trend->GetCurCode();
        // OnStockChanged skips the index chart while another page shows, so it is brought up to
        // date here, and only if its code differs.
        if (shown == nullptr || !(shown->m_code == index->m_code))
            trend->OnStockChanged(index);
        m_pActiveExtra = trend;
        send = true;
        break;
    }
    case kPageWeb:
        EnsureWebWindow();
        break;
    case 40008:
    case 40041:
    case 40046: {
        RightObject kind;
        // The result needs no check, because all three ids are in the table of PageObjectKind.
        PageObjectKind(pageId, &kind);
        m_pActiveExtra = Ensure(kind);
        break;
    }
    case kPageFuturesTicks:
        m_pTicks = Ensure(RightObject::FuturesTicks);
        send = true;
        break;
    case kPageExtendedTicks:
        m_pTicks = Ensure(RightObject::ExtendedTicks);
        send = true;
        break;
    case 40000:
    case 40031:
    case 40033:
    case 40034:
        send = true;
        break;
    default: {
        RightObject kind;
        if (PageObjectKind(pageId, &kind)) {
            Ensure(kind);
            // Only these pages send at once; the remaining table pages are made without a request.
            send = (pageId >= 40013 && pageId <= 40017) || pageId == 40019 || pageId == 40020 || pageId == 40022 ||
                   pageId == 40023 || pageId == 40024 || pageId == 40002;
        }
        break;
    }
    }
    // The requests go out before the layout, so a tick table just made has no rectangle yet.
    // BuildTickRequest covers a table that reports at most one visible row by asking for 18 ticks.
    if (send)
        SendPageRequests();
    // Called for every page, so leaving the web page hides its window.
    ShowWebWindow(pageId == kPageWeb);
    TellView(pageId, nullptr);
    LayoutChildren(m_rect, m_pView, 0);
    return 0;
}

void CCutRBottom::SetPageKind(int kind)
{
    if (m_pView != nullptr && m_pView->HasViewStyle(0x2000000))
        return;
    m_nPageKind = kind;
    // The value -1 means that no page has been chosen yet, and LayoutChildren does nothing until
    // one is. A kind outside this list leaves it so at this step.
    if (m_nPage == static_cast<UINT>(-1)) {
        UINT first = static_cast<UINT>(-1);
        if (kind == 3 || kind == 15)
            first = kPageTicks;
        else if (kind == 4)
            first = kPageTrend;
        else if (kind == 18)
            first = kPageKind18;
        else if (kind == 19)
            first = kPageKind19;
        if (first != static_cast<UINT>(-1))
            SwitchPage(first);
    }
    if (TestStyle(0x800000))
        return;
    HWND window = ViewWindow();
    if (kind == 3 || kind == 15 || kind == 17 || kind == 4) {
        if (window != nullptr)
            ::SendMessage(window, WM_COMMAND, kPageTicks, 0);
        // SendMessage returns only after the window has handled the command, so the page is tested
        // here, after a handler may have changed it.
        if (kind != 4 && m_nPage != kPageTicks)
            SwitchPage(kPageTicks);
    }
}

int CCutRBottom::OnStockChanged(const CStockInfo* stock)
{
    if (stock == nullptr)
        return 0;
    // The reference price and the name count as well as the code, so a new previous close for the
    // same stock still goes through.
    if (m_pStock && m_pStock->m_code == stock->m_code && m_pStock->m_nRefPrice == stock->m_nRefPrice &&
        std::memcmp(m_pStock->m_szName, stock->m_szName, sizeof m_pStock->m_szName) == 0)
        return 0;
    m_pStock->CopyFrom(stock);
    // Laying out first may create the tables of the new market. They are then in m_owned when the
    // loop below passes the stock on.
    LayoutChildren(m_rect, m_pView, 0);
    if (m_pTrend != nullptr)
        m_pTrend->OnStockChanged(stock);
    // The chart gets the index that belongs to the stock. While it is not on show it is left as it
    // is, and SwitchPage catches it up.
    if (m_pIndexTrend != nullptr && m_nPage == kPageIndexTrend)
        m_pIndexTrend->OnStockChanged(ExchangeIndexOf(stock));
    // The two charts were dealt with above. Passing the stock to the index chart here would
    // replace its index.
    for (const auto& object : m_owned)
        if (object.get() != static_cast<CQKDrawObj*>(m_pTrend) &&
            object.get() != static_cast<CQKDrawObj*>(m_pIndexTrend))
            object->UpdateStockInfo(stock);
    TellView(m_nPage, nullptr);
    return 1;
}

// --- layout -------------------------------------------------------------------

BOOL CCutRBottom::SetRect(const RECT* rect, CQKView* view) { return SetRectAndLayout(rect, view, true); }

// Hides every owned object that is not named here, apart from the active extra object and, on a
// full page, the title. Null arguments match nothing.
void CCutRBottom::ShowOnly(CQKDrawObj* quote, CQKDrawObj* page)
{
    const bool fullPage = m_pView != nullptr && !m_pView->IsEmbeddedView() && m_nPageKind != 19;
    CQKDrawObj* title = Object(RightObject::Title);
    for (const auto& object : m_owned) {
        CQKDrawObj* o = object.get();
        const bool shown = o == quote || o == page || o == m_pActiveExtra || (o == title && fullPage);
        o->ShowObject(shown ? TRUE : FALSE, nullptr);
    }
}

int CCutRBottom::LayoutChildren(const RECT& r, CQKView* view, int)
{
    if (m_nPage == static_cast<UINT>(-1))
        return 0;
    SelectQuoteObjects();
    if (m_nPage == kPageTitle) {
        if (CQKDrawObj* title = Ensure(RightObject::Title)) {
            title->SetRect(&r, view);
            ShowOnly(nullptr, title);
        }
        return 1;
    }
    RECT a = r;
    // The title strip starts with no height, so without a title m.bottom equals r.top and the
    // pages below can use it in either case.
    RECT m{r.left, r.top, r.right, r.top};
    const bool fullPage = view != nullptr && !view->IsEmbeddedView();
    if (fullPage) {
        if (CQKDrawObj* title = Ensure(RightObject::Title)) {
            m = RECT{r.left, r.top, r.right, r.top + HeightOf(title, kDefaultTitleHeight)};
            title->SetRect(&m, view);
        }
        // For a pane from 0 to 400 with a title of 20 and a quote of 150, the quote takes 20 to
        // 170 and the page starts at 170 with its bottom at 399. Kind 19 starts at the very top,
        // as ShowOnly hides the title there.
        a.top = m_nPageKind == 19 ? r.top : m.bottom;
        if (m_pQuote != nullptr) {
            // With this view style the quote takes all the remaining height.
            const int h = view->HasViewStyle(0x800000) ? a.bottom - a.top : HeightOf(m_pQuote, kDefaultQuoteHeight);
            RECT q{a.left, a.top, a.right, std::min<LONG>(a.bottom, a.top + h)};
            m_pQuote->SetRect(&q, view);
            a.top = q.bottom;
            a.bottom -= 1;
        }
    } else {
        // An embedded view has no title strip. The quote gets the whole rectangle, and the page
        // area lies one pixel inside it.
        if (m_pQuote != nullptr)
            m_pQuote->SetRect(&r, view);
        a = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    // Keeps the rectangle from turning upside down when the pane is lower than its title and
    // quote.
    a.bottom = std::max(a.top, a.bottom);

    CQKDrawObj* quote = m_pQuote;
    switch (m_nPage) {
    case 40000:
    case 40026:
    case 40027:
    case 40029:
    case 40039:
        ShowOnly(quote, nullptr);
        break;
    case kPageTicks:
    case kPageKind18:
    case kPageKind19:
    case kPageExtendedTicks:
    case kPageFundFlow:
    case 40047:
    case kPagePriceTable:
    case kPageTrend:
    case kPageIndexTrend: {
        CQKDrawObj* page = PageObject();
        // Pages from kPageKind18 to 40047 follow the fold state of the tick page.
        const UINT foldId = (m_nPage >= kPageKind18 && m_nPage <= 40047) ? kPageTicks : m_nPage;
        // A folded page hides the quote and takes over its room, starting one pixel below the
        // title strip: at 21 when m.bottom is 20.
        if (IsFolded(foldId) || (page != nullptr && (page->GetStyle() & 0x800000) != 0)) {
            quote = nullptr;
            a.top = m.bottom + 1;
            if (m_nPage == kPageTrend || m_nPage == kPageIndexTrend)
                a.left += 1;
        }
        a.bottom = std::max(a.top, a.bottom - 3);
        if (page != nullptr)
            page->SetRect(&a, view);
        ShowOnly(quote, page);
        break;
    }
    case kPageTicksUnderTitle:
        if (m_pTicks != nullptr) {
            // Starts at the title strip instead of below the quote, which is hidden on this page.
            RECT t{a.left, m.bottom, a.right, std::max(m.bottom, a.bottom - 3)};
            m_pTicks->SetRect(&t, view);
        }
        ShowOnly(nullptr, m_pTicks);
        break;
    case 40008:
    case 40041:
    case 40046: {
        CQKDrawObj* page = PageObject();
        // Page 40046 stays below the quote. Pages 40008 and 40041 cover the quote's place, and
        // 40041 moves down below the title strip on a full page.
        RECT p{a.left, m_nPage == 40046 ? a.top : r.top, a.right, std::max(a.top, a.bottom - 3)};
        if (m_nPage == 40041 && fullPage)
            p.top = m.bottom;
        if (page != nullptr)
            page->SetRect(&p, view);
        ShowOnly(m_nPage == 40046 ? quote : nullptr, page);
        break;
    }
    case kPageWeb: {
        // The page lies under the title strip, as far down as the others.
        RECT web{a.left, fullPage ? m.bottom : r.top, a.right, std::max(a.top, a.bottom - 3)};
        web.bottom = std::max(web.top, web.bottom);
        PlaceWebWindow(web);
        ShowOnly(nullptr, nullptr);
        break;
    }
    case kPageNone:
        ShowOnly(nullptr, nullptr);
        break;
    default:
        if (m_nPage >= 40012 && m_nPage <= 40028) {
            CQKDrawObj* page = m_nPage == kPageFuturesTicks ? m_pTicks : PageObject();
            // Without an object the visibility of the others is left as it was.
            if (page == nullptr)
                break;
            if (IsFolded(m_nPage) || (page->GetStyle() & 0x800000) != 0)
                quote = nullptr;
            // The natural pages keep their own height, even past the pane's bottom; the others
            // fill the area unless they are taller. With an area from 170 to 399, a table of
            // height 100 ends at 270 on page 40014 but at 399 on page 40013, and one of height 300
            // ends at 470 on both.
            const bool natural = (m_nPage >= 40014 && m_nPage <= 40018) || m_nPage == 40028;
            const int wanted = a.top + HeightOf(page, a.bottom - a.top);
            if (natural || wanted > a.bottom)
                a.bottom = wanted;
            page->SetRect(&a, view);
            ShowOnly(quote, page);
        } else if (m_nPage >= 40030 && m_nPage <= 40035) {
            // There is nothing to place for these pages, so folding only hides the quote.
            if (IsFolded(m_nPage))
                quote = nullptr;
            ShowOnly(quote, nullptr);
        }
        break;
    }
    Repaint();
    return 1;
}

void CCutRBottom::Draw(CDC* dc, const RECT* area)
{
    if (dc == nullptr || !IsVisible())
        return;
    CBrush background;
    background.CreateSolidBrush(GetPublicData()->ColorOf(4));
    dc->FillRect(&m_rect, &background);
    // Without a browser the 网 page names the address it would show.
    if (m_nPage == kPageWeb && (m_hWeb == nullptr || !::IsWindow(m_hWeb)) && !::IsRectEmpty(&m_webArea)) {
        const CString address = WebAddress();
        RECT text = m_webArea;
        ::InflateRect(&text, -4, -4);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(GetPublicData()->ColorOf(5));
        CFont* old = dc->SelectObject(GetPublicData()->FontOf(2014));
        dc->DrawText(address, &text, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
        // The old font is selected back because the one in use comes from the public data and must
        // not stay in the device context.
        if (old != nullptr)
            dc->SelectObject(old);
    }
    // Objects registered with a view are painted by it; without one the pane paints them.
    if (m_pView == nullptr)
        for (const auto& object : m_owned)
            if (object->IsVisible())
                object->Draw(dc, area);
}

// --- events -------------------------------------------------------------------

void CCutRBottom::OnUpdate(void* answer, CQKView* view, int length)
{
    // The pane does no matching of its own: every object sees each answer, hidden ones included,
    // starting with the last made.
    for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it)
        (*it)->OnUpdate(answer, view, length);
}

BOOL CCutRBottom::OnLButtonDown(UINT flags, int x, int y, void* extra)
{
    // The title receives the current page id in place of the mouse flags. The title, the quote and
    // the tick table are asked in that order, and the first to accept the click ends the search.
    if (CQKDrawObj* title = Object(RightObject::Title); title != nullptr && title->IsVisible() &&
                                                          title->OnLButtonDown(m_nPage, x, y, extra))
        return TRUE;
    if (m_pQuote != nullptr && m_pQuote->IsVisible() && m_pQuote->OnLButtonDown(flags, x, y, extra))
        return TRUE;
    return m_pTicks != nullptr && m_pTicks->IsVisible() && m_pTicks->OnLButtonDown(flags, x, y, extra);
}

BOOL CCutRBottom::OnMouseMove(UINT flags, int x, int y, void* extra)
{
    if (m_pQuote != nullptr && m_pQuote->IsVisible() && m_pQuote->OnMouseMove(flags, x, y, extra))
        return TRUE;
    return m_pTicks != nullptr && m_pTicks->IsVisible() && m_pTicks->OnMouseMove(flags, x, y, extra);
}

BOOL CCutRBottom::OnLButtonDblClk(UINT flags, int x, int y, void* extra)
{
    if (m_pQuote != nullptr && m_pQuote->IsVisible() && m_pQuote->OnLButtonDblClk(flags, x, y, extra))
        return TRUE;
    // Only the tick pages ask the tick table; if it declines, the double click folds or unfolds
    // the page.
    if (IsTickPage(m_nPage) && m_pTicks != nullptr && m_pTicks->OnLButtonDblClk(flags, x, y, extra))
        return TRUE;
    const bool enlargeable = IsTickPage(m_nPage) || m_nPage == kPagePriceTable || m_nPage == kPageTrend ||
                             m_nPage == kPageIndexTrend;
    if (enlargeable || (m_nPage >= 40030 && m_nPage <= 40035)) {
        // Under this view style IsFolded is true anyway, so the stored bit is left alone and does
        // not change unseen.
        if (m_pView == nullptr || !m_pView->HasViewStyle(0x800000))
            ToggleFold(m_nPage);
        LayoutChildren(m_rect, m_pView, 0);
        // Pages 40030 to 40035 are folded too but report FALSE, so to the caller the click counts
        // as not handled.
        return enlargeable ? TRUE : FALSE;
    }
    return FALSE;
}

int CCutRBottom::OnKeyDown(UINT key, UINT low, UINT high)
{
    // Other pages, and a page whose object has not been made, return 0.
    if (IsTickPage(m_nPage) || m_nPage == kPagePriceTable || m_nPage == kPageTrend || m_nPage == kPageIndexTrend)
        if (CQKDrawObj* page = PageObject())
            return page->OnKeyDown(key, low, high);
    return 0;
}

BOOL CCutRBottom::OnMouseWheel(UINT flags, short delta, int x, int y)
{
    // The trend pages are not among these, so the wheel is reported as unhandled there.
    switch (m_nPage) {
    case kPageTicks:
    case kPageTicksUnderTitle:
    case kPageFuturesTicks:
    case kPagePriceTable:
    case 40008:
    case 40020:
    case 40023:
    case 40024:
    case 40041:
        if (CQKDrawObj* page = PageObject(); page != nullptr && page->IsVisible())
            return page->OnMouseWheel(flags, delta, x, y);
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL CCutRBottom::OnLButtonUp(UINT flags, int x, int y, void* extra)
{
    // Only the four broker tables react to the button being released.
    if (m_nPage < 40014 || m_nPage > 40017)
        return FALSE;
    CQKDrawObj* table = PageObject();
    return table != nullptr && table->IsVisible() && table->OnLButtonUp(flags, x, y, extra);
}

BOOL CCutRBottom::OnRButtonUp(UINT flags, int x, int y, void* a, void* b)
{
    return m_pQuote != nullptr && m_pQuote->IsVisible() && m_pQuote->OnRButtonUp(flags, x, y, a, b);
}

int CCutRBottom::GetTipText(void* tip, int flags, int* point)
{
    // The quote answers first for points inside it. Page 40008 covers its place and a folded page
    // hides it, so both go straight to the page's object, as does a null point.
    if (point != nullptr && m_pQuote != nullptr && m_pQuote->IsVisible() && m_nPage != 40008 && !IsFolded(m_nPage)) {
        RECT r{};
        m_pQuote->GetRect(&r);
        if (::PtInRect(&r, POINT{point[0], point[1]}))
            return m_pQuote->GetTipText(tip, flags, point);
    }
    switch (m_nPage) {
    case kPageTicks:
    case kPageFuturesTicks:
    case kPagePriceTable:
    case kPageTrend:
    case kPageIndexTrend:
    case 40008:
    case 40041:
        if (CQKDrawObj* page = PageObject(); page != nullptr && page->IsVisible())
            return page->GetTipText(tip, flags, point);
        return 0;
    default:
        return CCutBase::GetTipText(tip, flags, point);
    }
}

int CCutRBottom::OnMenuCommand(UINT id, LPARAM)
{
    // The three commands serve the broker tables: 30198 and 30199 show names in mode 1 or 2, and
    // 30200 goes back from names to codes. The result is 0 in all cases, so it does not tell
    // whether the command was used.
    if (id < 30198 || id > 30200)
        return 0;
    const auto setMode = [](CQKDrawObj* table, int mode) {
        // The cast gives null for a missing table or one of another type, and the mode is then
        // dropped.
        if (auto* info = dynamic_cast<CRightTableInfo*>(table))
            info->SetNameMode(mode);
    };
    if (id == 30200) {
        if (m_nPage == 40016)
            SwitchPage(40014);
        else if (m_nPage == 40017)
            SwitchPage(40015);
        return 0;
    }
    const int mode = id == 30198 ? 1 : 2;
    if (m_nPage == 40014) {
        // The mode is set before the switch, so the table already has it when SwitchPage sends its
        // requests and lays it out.
        setMode(Ensure(RightObject::BrokerBuyNames), mode);
        SwitchPage(40016);
    } else if (m_nPage == 40015) {
        setMode(Ensure(RightObject::BrokerSellNames), mode);
        SwitchPage(40017);
    } else {
        // Only the name tables that exist take the mode; the page stays.
        setMode(Object(RightObject::BrokerBuyNames), mode);
        setMode(Object(RightObject::BrokerSellNames), mode);
    }
    return 0;
}

CStockInfo* CCutRBottom::GetCurCode()
{
    // On the index page this is the index's record and not the pane's stock, so callers must not
    // take it for m_pStock.
    return m_pActiveExtra != nullptr ? m_pActiveExtra->GetCurCode() : m_pStock.get();
}

// --- requests -----------------------------------------------------------------

uint8_t* CCutRBottom::BuildTickRequest(uint16_t type, BYTE serial, short* length)
{
    // The three packets built here have a size of 20 bytes plus 8 for each item: 28 for one, 36
    // for two and 44 for three. The size and the item count must change together.
    constexpr int kSize = 36;
    uint8_t* packet = AllocRequestPacket(kSize);
    // The table's own key marks the answer as meant for it; the pane's key stands in when there is
    // no table.
    const uint32_t owner = m_pTicks != nullptr ? m_pTicks->GetOwnerKey() : GetOwnerKey();
    const int16_t items = 2;
    int rows = 0;
    if (const auto* info = dynamic_cast<const CRightTableInfo*>(m_pTicks))
        rows = info->VisibleRowCount();
    // Two more ticks than visible rows are asked for, so 12 rows give 14. A table reporting 0 or 1
    // rows gets 18.
    const auto ticks = static_cast<int16_t>(rows <= 1 ? 18 : rows + 2);
    WriteRequestHeader(packet, type, serial, owner, m_pStock->m_code, items);
    std::memcpy(packet + 20, &m_pStock->m_code, 8);
    std::memcpy(packet + 28, &ticks, 2);
    *length = kSize;
    return packet;
}

uint8_t* CCutRBottom::BuildDayTickRequest(BYTE serial, short* length)
{
    // The caller must have checked m_pTicks and m_pView. With no stock the result is null and the
    // length keeps the zero set by MakeRequest.
    const CStockInfo* shown = m_pTicks->GetCurCode();
    if (shown == nullptr)
        return nullptr;
    // The table is told its stock again, so it starts over on the new day.
    CStockInfo stock;
    // A copy is used because shown comes from the same table that is updated next.
    stock.CopyFrom(shown);
    m_pTicks->UpdateStockInfo(&stock);
    m_pTicks->Invalidate(m_pView);
    // The day the history window shows is the date of its minute chart.
    int32_t day = 0;
    if (auto* trend = dynamic_cast<CCutStockTrend*>(m_pView->GetDataView()->GetCurrentPane()))
        day = trend->Date();
    constexpr int kSize = 44;
    uint8_t* packet = AllocRequestPacket(kSize);
    const uint32_t owner = m_pTicks->GetOwnerKey();
    const int16_t items = 3;
    const uint16_t fromStart = 0xFFFF;
    WriteRequestHeader(packet, kDayTickRequest, serial, owner, stock.m_code, items);
    std::memcpy(packet + 20, &stock.m_code, 8);
    std::memcpy(packet + 28, &fromStart, 2);
    std::memcpy(packet + 32, &day, 4);
    *length = kSize;
    return packet;
}

// The page's main packet is returned with its length, while additional ones go into the lists. A
// caller that passes no lists gets only the main packet.
void* CCutRBottom::MakeRequest(CStockInfo** stock, BYTE serial, short* length, int pageId, CPtrArray* extra,
                               CPtrArray* packets, CWordArray* lengths)
{
    *length = 0;
    if (!m_pStock)
        return nullptr;
    if (stock != nullptr)
        *stock = m_pStock.get();
    auto append = [&](void* packet, short size) {
        if (packet == nullptr || size <= 0)
            return;
        // Once listed, a packet is left to whoever handles the lists; without lists it is freed
        // here so that it does not leak.
        if (packets != nullptr && lengths != nullptr) {
            packets->Add(packet);
            lengths->Add(static_cast<WORD>(size));
        } else {
            FreeRequestPacket(packet);
        }
    };
    if (IsQuotePage(static_cast<UINT>(pageId))) {
        const UINT kept = m_nPage;
        // The page is swapped for the length of one nested call, which builds the quote packet.
        // That call passes 0, which is no quote page, so it goes no deeper, and the real page is
        // restored before the work continues.
        m_nPage = static_cast<UINT>(pageId);
        short size = 0;
        void* packet = MakeRequest(stock, serial, &size, 0, extra, nullptr, nullptr);
        m_nPage = kept;
        append(packet, size);
    }
    // The second fund flow request replaces the page's own packet instead of joining it.
    if (pageId == static_cast<int>(kPageFundFlowSecond)) {
        CQKDrawObj* flow = Object(RightObject::FundFlow);
        return flow != nullptr ? flow->MakeRequest(stock, serial, length, 1, extra, nullptr, nullptr) : nullptr;
    }
    switch (m_nPage) {
    case 40000:
    case 40012:
    case 40021:
    case 40026:
    case 40027:
    case 40028:
    case 40029:
    case 40039:
    case kPageKind19:
        return m_pQuote != nullptr ? m_pQuote->MakeRequest(stock, serial, length, 0, extra, nullptr, nullptr)
                                   : nullptr;
    case kPageTicks:
    case kPageTicksUnderTitle:
    case kPageFuturesTicks: {
        if (m_pTicks == nullptr)
            return nullptr;
        // The history window's views are of mode 2.
        if (m_pView != nullptr && m_pView->IsViewMode(2))
            return BuildDayTickRequest(serial, length);
        uint8_t* ticks = BuildTickRequest(kTickRequest, serial, length);
        // Markets of the 0x2000 group need a second packet. It is built only when there are lists
        // to carry it, since just one packet can be returned.
        if ((m_pStock->m_code.m_wMarket & 0xF000) == 0x2000 && packets != nullptr && lengths != nullptr) {
            constexpr int kPushSize = 28;
            uint8_t* push = AllocRequestPacket(kPushSize);
            const uint32_t owner = m_pTicks->GetOwnerKey();
            const int16_t items = 1;
            // The header is written by hand: type at 0, serial at 2, owner at 4, code at 8 and
            // item count at 16. The single item, the code again, starts at 20.
            std::memcpy(push, &kTickPushRequest, 2);
            push[2] = serial;
            std::memcpy(push + 4, &owner, 4);
            std::memcpy(push + 8, &m_pStock->m_code, 8);
            std::memcpy(push + 16, &items, 2);
            std::memcpy(push + 20, &m_pStock->m_code, 8);
            append(push, kPushSize);
        }
        return ticks;
    }
    case kPageKind18: {
        if (m_pQuote != nullptr) {
            // The quote packet has its own size variable, so length describes only the tick packet
            // that is returned.
            short size = 0;
            append(m_pQuote->MakeRequest(stock, serial, &size, 0, extra, nullptr, nullptr), size);
        }
        return m_pTicks != nullptr && m_pTicks->IsVisible() ? BuildTickRequest(kTickRequest, serial, length)
                                                            : nullptr;
    }
    case kPageExtendedTicks:
        return BuildTickRequest(kExtendedTickRequest, serial, length);
    case kPageIndexTrend:
        // Null is passed for the stock, so the caller's pointer keeps the pane's own stock
        // although the chart asks for the index.
        return m_pIndexTrend != nullptr ? m_pIndexTrend->MakeRequest(nullptr, serial, length, 0, extra, nullptr,
                                                                     nullptr)
                                        : nullptr;
    case kPageTrend:
        return m_pTrend != nullptr ? m_pTrend->MakeRequest(nullptr, serial, length, 0, extra, nullptr, nullptr)
                                   : nullptr;
    case kPageFundFlow: {
        CQKDrawObj* flow = Object(RightObject::FundFlow);
        return flow != nullptr ? flow->MakeRequest(stock, serial, length, 0, extra, nullptr, nullptr) : nullptr;
    }
    default:
        if (CQKDrawObj* page = PageObject())
            return page->MakeRequest(stock, serial, length, 0, extra, nullptr, nullptr);
        return nullptr;
    }
}

void CCutRBottom::SendPageRequests()
{
    CPtrArray packets;
    CWordArray lengths;
    CPtrArray extra;
    // One serial marks all the packets of this round and is handed to SendDataRequests with them.
    const BYTE serial = NextRequestSerial(1);
    short length = 0;
    if (void* packet = MakeRequest(nullptr, serial, &length, static_cast<int>(kPageQuote), &extra, &packets, &lengths);
        packet != nullptr && length > 0) {
        // MakeRequest has already listed the additional packets, so the page's own packet comes
        // last. With nothing listed, nothing is sent.
        packets.Add(packet);
        lengths.Add(static_cast<WORD>(length));
    }
    if (packets.GetSize() > 0)
        SendDataRequests(serial, &packets, &lengths, &extra, 0x801);
}
