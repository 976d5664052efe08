// The linked cells of a page: a stock one cell chooses is shown in the
// cells linked to it, and their requests leave together; a page's own
// request gathering for the frame; showing a stock in a page by its kind.

#include <algorithm>
#include <vector>

#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/QKBase.h"
#include "draw/base/RequestGrouping.h"
#include "frames/QKChildFrame.h"
#include "pages/QKSplitViewBase.h"
#include "views/ViewCutPage.h"

namespace {

bool IsLive(const CWnd* wnd) { return wnd && ::IsWindow(wnd->m_hWnd); }

// The split cell that holds the page, NULL outside a split page.
CQKSplitViewBase* EnclosingSplitCell(CWnd* page)
{
    // The nearest cell wins, and the walk stops at the frame, so cells outside the page's own
    // frame are not found.
    for (CWnd* up = page ? page->GetParent() : nullptr; IsLive(up) && !dynamic_cast<CFrameWnd*>(up);
         up = up->GetParent())
        if (auto* cell = dynamic_cast<CQKSplitViewBase*>(up))
            return cell;
    return nullptr;
}

// Skips null and pages already listed, so a page linked by two numbers is shown and asked for data
// once. The order of the first finds is kept.
void AddOnce(std::vector<CViewCutPage*>& pages, CViewCutPage* page)
{
    if (page && std::find(pages.begin(), pages.end(), page) == pages.end())
        pages.push_back(page);
}

}  // namespace

std::vector<CViewCutPage*> CViewCutPage::GetLinkedCellPages()
{
    std::vector<CViewCutPage*> pages;
    CViewCutPage* content = GetContentView();
    // Leaves out this page and its content view, so a page does not count as linked to itself.
    auto take = [&](CViewCutPage* page) {
        if (IsLive(page) && page != this && page != content)
            AddOnce(pages, page);
    };
    if (CQKSplitViewBase* own = EnclosingSplitCell(this)) {
        // The units shown by the cells linked to this page's cell.
        const std::vector<CQKSplitViewBase*> cells = own->FrameCells();
        for (int number : own->LinkedUnitNumbers())
            for (CQKSplitViewBase* cell : cells)
                if (cell != own && cell->IsUnitNumber(number))
                    take(dynamic_cast<CViewCutPage*>(cell->GetActiveWnd()));
        return pages;
    }
    // Outside a split cell the page's own cell number and the linked numbers decide. A cell with a
    // content view is represented by that view.
    if (GetCellNumber() == kNoCellNumber)
        return pages;
    CStringArray numbers;
    CollectLinkedNumbers(numbers);
    for (int i = 0; i < numbers.GetSize(); ++i)
        if (CViewCutPage* cell = FindCellByNumber(numbers[i]))
            take(cell->GetContentView() ? cell->GetContentView() : cell);
    return pages;
}

// Returns how many packets the list holds, not whether one was added; count gets a length only
// when the packet is added here. The packets then belong to the caller, which must free them with
// FreeRequestPacket.
int CViewCutPage::GatherRequests(CStockInfo** stock, BYTE serial, short* count, int c, CPtrArray* extra,
                                 CPtrArray* requests, CWordArray* lengths)
{
    if (count)
        *count = 0;
    CQKDrawObj* root = GetRootPane();
    if (!root || !requests || !lengths)
        return 0;
    short length = 0;
    CStockInfo* none = nullptr;
    void* packet = root->MakeRequest(stock ? stock : &none, serial, &length, c, extra, requests, lengths);
    if (!packet || length <= 0)
        return static_cast<int>(requests->GetSize());
    // A pane may have put its packet in the list itself.
    for (INT_PTR i = 0; i < requests->GetSize(); ++i)
        if (requests->GetAt(i) == packet)
            return static_cast<int>(requests->GetSize());
    requests->Add(packet);
    lengths->Add(static_cast<WORD>(length));
    if (count)
        *count = length;
    return static_cast<int>(requests->GetSize());
}

// Reasons 13 and 34 show the stock in the linked cells and gather their requests; 41 gathers
// without changing the stock. For 34 and 41 this page's own request joins in. Other reasons only
// report the number of linked pages.
int CViewCutPage::GatherLinkedRequests(int reason, const CStockInfo* stock, int send)
{
    auto* frame = dynamic_cast<CQKChildFrame*>(GetParentFrame());
    if (!frame)
        return 0;
    const std::vector<CViewCutPage*> linked = GetLinkedCellPages();
    if (reason != 13 && reason != 34 && reason != 41)
        return static_cast<int>(linked.size());
    const BYTE serial = NextRequestSerial(1);
    CPtrArray requests;
    CWordArray lengths;
    CPtrArray extra;
    auto gather = [&](CViewCutPage* page) {
        // A fresh list per page limits the duplicate search in GatherRequests to that page's
        // packets. The lengths go straight to the shared list, in the same page order as the
        // packets.
        CPtrArray own;
        short count = 0;
        page->GatherRequests(nullptr, serial, &count, 0, &extra, &own, &lengths);
        for (INT_PTR i = 0; i < own.GetSize(); ++i)
            requests.Add(own[i]);
    };
    for (CViewCutPage* page : linked) {
        if (reason != 41 && stock)
            page->ShowStock(stock, 0);
        gather(page);
    }
    if (reason == 34 || reason == 41)
        gather(this);
    if (requests.GetSize() > 0) {
        // The panes' own requests leave now and keep the push registrations
        // the other cells hold.
        if (send)
            SendDataRequests(serial, &requests, &lengths, &extra, REQUEST_NOW | REQUEST_NO_REGISTER);
        // Freed only after sending, and also when send is 0, since the packets were still made.
        for (INT_PTR i = 0; i < requests.GetSize(); ++i)
            FreeRequestPacket(requests[i]);
    }
    for (CViewCutPage* page : linked)
        page->Invalidate(FALSE);
    return static_cast<int>(linked.size());
}

int CViewCutPage::OnCellStockChanged(int type, const CStockInfo* stock, BOOL flag, CViewCutPage* cell)
{
    // The cell that chose the stock becomes the page's active one.
    auto* frame = dynamic_cast<CQKChildFrame*>(GetParentFrame());
    if (frame && IsLive(cell) && IsInSplitPage() && frame->GetActiveView() != cell) {
        auto* old = dynamic_cast<CViewCutPage*>(frame->GetActiveView());
        frame->SetActiveView(cell, FALSE);
        if (IsLive(old))
            old->Invalidate(FALSE);
        cell->Invalidate(FALSE);
    }
    // Without a given stock the root pane's current one is used; if that is missing too, nothing
    // changes.
    if (!stock)
        if (CQKDrawObj* root = GetRootPane())
            stock = root->GetCurCode();
    if (!stock)
        return 0;
    if (CViewCutPage* target = m_pPartner; IsLive(target)) {
        PageStockRecord block = target->m_context;
        const bool kindChanged = type != 0 && !IsSameMarketClass(block.m_code.m_wMarket, static_cast<uint16_t>(type));
        UpdateIndexBars(&block);
        // A set flag keeps the partner as it is. Otherwise it changes when the stock differs or
        // when a nonzero type names another market class.
        if (!flag && (kindChanged || !(block.m_code == stock->m_code))) {
            // 0x10001 splits into a high word of 1, which restricts kind changes in ShowStock, and
            // a low word of 1, which makes the partner request its data at once.
            target->ShowStock(stock, 0x10001);
            ChangeStockOfFollowers(&stock->m_code);
        }
        return 0;
    }
    ChangeStockOfFollowers(&stock->m_code);
    return 0;
}

BOOL CViewCutPage::IsInSplitPage()
{
    return EnclosingSplitCell(this) != nullptr || GetCellNumber() != kNoCellNumber;
}

// Fits the page kind to the stock and shows it. The high word of flags steers the choice of kind
// and the low word asks for a data request. On a page of kind 20, another stock than an index
// gives kind 96 with parameter 48 when the high word is 0, but leaves the block unchanged when it
// is 1.
int CViewCutPage::ShowStock(const CStockInfo* stock, uint32_t flags)
{
    if (!stock || HostsReportWindow())
        return 0;
    const uint32_t hi = flags >> 16;
    const uint32_t lo = flags & 0xFFFFu;
    const bool index = IsIndexType(stock->m_code.m_wMarket) != 0;
    if (IsSidePanel()) {
        // A side panel passes only stocks that are not indexes to its pane; its block stays as it
        // is.
        if (!index)
            if (CQKDrawObj* pane = GetCurrentPane()) {
                pane->SetStockInfo(stock);
                pane->RequestData();
            }
        return 0;
    }
    PageStockRecord block = m_context;
    const int kind = block.m_nPageKind;
    auto takeCode = [&] { block.m_code = stock->m_code; };
    auto asStockKind = [&] {
        block.m_nPageKind = GetStockKind(&stock->m_code);
        block.m_nParam = 48;
        takeCode();
    };
    auto asMinuteTrend = [&] {
        block.m_nPageKind = 96;
        block.m_nParam = 48;
        takeCode();
    };
    if (kind == 36 || kind == 105 || kind == 117) {
        takeCode();
    } else if (kind == 96) {
        if (index && hi != 1)
            asStockKind();
        else if (!index)
            takeCode();
    } else if ((kind >= 16 && kind <= 34) || kind == 40) {
        if (index)
            asStockKind();
        else if (hi != 1)
            asMinuteTrend();
    } else if ((kind >= 160 && kind <= 163) || kind < 0) {
        if (hi == 0)
            takeCode();
    } else if (kind == 0) {
        asStockKind();
    } else {
        asMinuteTrend();
    }
    ChangeStock(&block, 1, 1, 0, 0);
    LayoutContent(RECT{}, -1);
    // GatherLinkedRequests passes 0, because it collects the page's request itself and sends it
    // with the others.
    if (lo != 0)
        RequestData();
    return 1;
}
