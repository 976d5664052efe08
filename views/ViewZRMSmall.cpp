/*
 * Hosts a single big-quote table in a page cell and passes work on to it. GetQuoteTable makes the
 * table on first use; ShowStock gives it the stock, GatherRequests collects its request packet and
 * ProcessCommData hands it the answers. The view owns the table, while the pane list and the
 * current pane only point to it.
 */
#include "views/ViewZRMSmall.h"

#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "draw/base/DrawBigQuoteTable.h"
#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

namespace {

// "对话框背景", the cell's background.
constexpr int kDialogBackground = 57;

}  // namespace

IMPLEMENT_DYNCREATE(CViewZRMSmall, CViewCutPage)

CViewZRMSmall::CViewZRMSmall() = default;

CViewZRMSmall::~CViewZRMSmall()
{
    if (m_table) {
        // Both references go before the member frees the table, so the base destructor, which runs
        // later, finds no pointer to it.
        if (GetCurrentPane() == m_table.get())
            SetCurrentPane(nullptr);
        RemoveObject(m_table.get());
    }
}

CDrawBigQuoteTable* CViewZRMSmall::GetQuoteTable()
{
    if (!m_table) {
        const RECT empty{};
        m_table = std::make_unique<CDrawBigQuoteTable>(&empty);
        m_table->SetView(this);
        AddObject(m_table.get());
        SetCurrentPane(m_table.get());
    }
    return m_table.get();
}

void CViewZRMSmall::OnInitialUpdate()
{
    CViewCutPage::OnInitialUpdate();
    SetScrollSizes(MM_TEXT, CSize(0, 0));
    GetQuoteTable();
    LayoutContent(RECT{}, -1);
}

int CViewZRMSmall::ShowStock(CStockInfo* stock)
{
    CDrawBigQuoteTable* table = GetQuoteTable();
    if (!table || !stock)
        return 0;
    m_context.m_code = stock->m_code;
    table->SetStockInfos(stock, 1, this);
    return 1;
}

int CViewZRMSmall::ChangeStock(const PageStockRecord* record, int, int, int, int)
{
    // Only a cell of a page inside the main window follows the stock.
    CFrameWnd* frame = GetParentFrame();
    CWnd* main = AfxGetMainWnd();
    bool inMain = false;
    // Climbs from the frame through its parents; without a main window the loop does not run and
    // the stock is not followed.
    for (CWnd* w = frame; w && main; w = w->GetParent())
        inMain = inMain || w == main;
    if (!inMain || !record)
        return 0;
    if (CStockInfo* stock = FindStockByCode(&record->m_code, FALSE))
        ShowStock(stock);
    return 0;
}

int CViewZRMSmall::ProcessCommData(WPARAM, LPARAM lParam)
{
    const auto* event = reinterpret_cast<const CommEvent*>(lParam);
    // Answers do not create the table: one that comes before it exists is dropped.
    if (m_table && event && event->m_pData)
        m_table->OnUpdate(event->m_pData, this, event->m_nTotal);
    return 0;
}

int CViewZRMSmall::GatherRequests(CStockInfo** stock, BYTE serial, short* count, int c, CPtrArray* extra,
                                  CPtrArray* requests, CWordArray* lengths)
{
    // Cleared first so that every early return reports 0. On success it receives the packet's
    // length, not a number of packets.
    if (count)
        *count = 0;
    if (!m_table)
        return 0;
    short length = 0;
    void* packet = m_table->MakeRequest(stock, serial, &length, c, extra, requests, lengths);
    if (!packet)
        return 0;
    // The table hands its packet back: it joins the list the caller sends.
    if (!requests || !lengths || length <= 0) {
        // A packet that cannot be queued is still owned here, so it is freed.
        FreeRequestPacket(packet);
        return 0;
    }
    // Packet and length are added together, so that the two lists stay in step.
    requests->Add(packet);
    lengths->Add(static_cast<WORD>(length));
    if (count)
        *count = length;
    return 1;
}

void CViewZRMSmall::DrawBackground(CDC* dc, RECT rect)
{
    if (!dc)
        return;
    // An empty rectangle stands for the whole drawing area; rect is a copy, so the caller's stays
    // unchanged.
    if (::IsRectEmpty(&rect))
        GetDrawRect(&rect);
    CBrush brush(GetPublicData()->ColorOf(kDialogBackground));
    dc->FillRect(&rect, &brush);
}
