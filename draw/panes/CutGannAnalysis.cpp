/*
 * Hosts a Gann square or hexagon and forwards drawing, mouse and keys to the one in use. The low
 * byte of the context block's parameter selects the figure, so SetContextBlock has to run before
 * CreateTool. Figures are made on first need and kept in m_tools for reuse, while m_pTool points
 * to the current one or is null. For data the pane lists its stock and borrows the request of the
 * linked view's current pane; the answers go to all kept figures.
 */
#include "draw/panes/CutGannAnalysis.h"

#include <algorithm>

#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/base/RequestGrouping.h"
#include "draw/figures/DrawGannHexagon.h"
#include "draw/figures/DrawGannSquare.h"
#include "platform/window/WinUser.h"

namespace {

// The record is made on first use and then refilled in place, so its address stays the same across
// stock changes. A null stock keeps the old contents, and passing the record itself does nothing.
void CopyStock(std::unique_ptr<CStockInfo>& record, const CStockInfo* stock)
{
    if (stock == nullptr || record.get() == stock)
        return;
    if (!record)
        record = std::make_unique<CStockInfo>();
    record->CopyFrom(stock);
}

}  // namespace

CCutGannAnalysis::CCutGannAnalysis(const RECT* rect, CQKView* view, const CStockInfo* stock) : CCutBase(rect, view)
{
    CopyStock(m_pStock, stock);
}

void CCutGannAnalysis::SetContextBlock(const PageStockRecord* block)
{
    // The block is copied, so the pane does not depend on the caller's block afterwards; null
    // keeps the previous context.
    if (block != nullptr)
        m_context = *block;
}

void CCutGannAnalysis::CreateTool(const CStockInfo* stock)
{
    // The old tool is hidden and dropped before the kind is checked, so an unknown kind leaves the
    // pane with no tool and nothing to draw.
    if (m_pTool != nullptr) {
        m_pTool->ShowObject(FALSE, nullptr);
        m_pTool = nullptr;
    }
    // Only the low byte counts: a parameter of 368 (0x170) gives 112 and selects the square.
    const int kind = m_context.m_nParam & 0xFF;
    UINT id = 0;
    if (kind == kSquareKind)
        id = kSquareId;
    else if (kind == kHexagonKind)
        id = kHexagonId;
    else
        return;
    bool made = false;
    // Finds a tool made earlier, because it was given this id and joined the child list at the end
    // of its first CreateTool. Switching back therefore reuses the object instead of making
    // another.
    m_pTool = dynamic_cast<CDrawGannBase*>(FindChild(id));
    if (m_pTool != nullptr) {
        m_pTool->ShowObject(TRUE, nullptr);
    } else {
        std::unique_ptr<CDrawGannBase> tool;
        if (id == kSquareId)
            tool = std::make_unique<CDrawGannSquare>();
        else
            tool = std::make_unique<CDrawGannHexagon>();
        tool->SetObjectId(id, 2);
        m_pTool = tool.get();
        m_tools.push_back(std::move(tool));
        made = true;
    }
    m_pTool->SetView(m_pView);
    m_pTool->SetParent(this);
    // A price unit of 0 reads as 1000.
    double unit = 1000.0;
    int16_t decimals = 2;
    // The argument wins over the pane's stock for unit and decimals. The defaults of 1000 and 2
    // decimals remain when there is neither.
    const CStockInfo* source = stock != nullptr ? stock : m_pStock.get();
    if (source != nullptr) {
        const int16_t u = GetStockPriceUnit(&source->m_code);
        unit = u != 0 ? u : 1000.0;
        decimals = GetPriceDecimals(&source->m_code);
    }
    // The pane's own stock comes first for the price. ApplyRecord and the pane creator both copy
    // the stock into the pane beforehand, so price and unit belong together. A reference price of
    // 12340 with unit 1000 starts the tool at 12.34.
    const double close = m_pStock ? m_pStock->m_nRefPrice : (source != nullptr ? source->m_nRefPrice : 0);
    m_pTool->SetStartPrice(static_cast<float>(close / unit), decimals);
    m_pTool->SetRect(&m_rect, nullptr);
    // Only a new tool is added, since a found one is already in the child list. It joins once its
    // view, parent, price and rectangle are set.
    if (made)
        AddChild(m_pTool);
}

int CCutGannAnalysis::ApplyRecord(const void* stock)
{
    const auto* info = static_cast<const CStockInfo*>(stock);
    // Stock and context are both renewed before CreateTool reads them. Without a view the last
    // context stays in force, and a null stock leaves the pane's stock in use.
    CopyStock(m_pStock, info);
    if (m_pView != nullptr)
        SetContextBlock(m_pView->GetContextBlock());
    CreateTool(info);
    return 1;
}

BOOL CCutGannAnalysis::SetRect(const RECT* rect, CQKView* view)
{
    if (rect == nullptr)
        return FALSE;
    m_rect = *rect;
    if (view != nullptr)
        m_pView = view;
    // Hidden tools are resized too, so the kept figures all follow the pane's rectangle.
    for (auto& tool : m_tools) {
        tool->SetRect(rect, nullptr);
        tool->Invalidate();
    }
    Repaint();
    return TRUE;
}

int CCutGannAnalysis::EditParams() { return m_pTool != nullptr ? m_pTool->EditParams() : 0; }

int CCutGannAnalysis::GetContextMenuId(UINT flags, int x, int y)
{
    return m_pTool != nullptr ? m_pTool->GetContextMenuId(flags, x, y) : -1;
}

void CCutGannAnalysis::Draw(CDC* dc, const RECT* area)
{
    if (dc != nullptr && m_pTool != nullptr && m_pTool->IsVisible())
        m_pTool->Draw(dc, area != nullptr ? area : &m_rect);
}

BOOL CCutGannAnalysis::OnLButtonDown(UINT flags, int x, int y, void* extra)
{
    return m_pTool != nullptr ? m_pTool->OnLButtonDown(flags, x, y, extra) : FALSE;
}

BOOL CCutGannAnalysis::OnLButtonDblClk(UINT flags, int x, int y, void* extra)
{
    return m_pTool != nullptr ? m_pTool->OnLButtonDblClk(flags, x, y, extra) : FALSE;
}

BOOL CCutGannAnalysis::OnLButtonUp(UINT flags, int x, int y, void* extra)
{
    return m_pTool != nullptr ? m_pTool->OnLButtonUp(flags, x, y, extra) : FALSE;
}

BOOL CCutGannAnalysis::OnMouseMove(UINT flags, int x, int y, void* extra)
{
    return m_pTool != nullptr ? m_pTool->OnMouseMove(flags, x, y, extra) : TRUE;
}

int CCutGannAnalysis::OnKeyDown(UINT key, UINT, UINT)
{
    if (m_pView == nullptr || m_pTool == nullptr)
        return 0;
    // End resets only the zoom and Home only the offset, both with a zero step; the arrow keys
    // shift by 2 and reset neither.
    auto move = [this](int dx, int dy, BOOL resetOffset, BOOL resetZoom) {
        const POINT delta{dx, dy};
        m_pTool->MoveOrigin(&delta, resetOffset, resetZoom);
    };
    switch (key) {
    case VK_PRIOR: m_pTool->ZoomCells(FALSE); break;
    case VK_NEXT: m_pTool->ZoomCells(TRUE); break;
    case VK_END: move(0, 0, FALSE, TRUE); break;
    case VK_HOME: move(0, 0, TRUE, FALSE); break;
    case VK_LEFT: move(-2, 0, FALSE, FALSE); break;
    case VK_UP: move(0, -2, FALSE, FALSE); break;
    case VK_RIGHT: move(2, 0, FALSE, FALSE); break;
    case VK_DOWN: move(0, 2, FALSE, FALSE); break;
    default: break;
    }
    // Keys without a case also end here: with a view and a tool present, the pane repaints and
    // returns 1.
    Repaint();
    return 1;
}

void CCutGannAnalysis::OnUpdate(void* answer, CQKView* view, int length)
{
    // Every tool takes the answers, the hidden one too.
    for (auto& tool : m_tools)
        tool->OnUpdate(answer, view, length);
}

void* CCutGannAnalysis::MakeRequest(CStockInfo**, BYTE serial, short* length, int, CPtrArray* stocks,
                                    CPtrArray* packets, CWordArray* lengths)
{
    *length = 0;
    // The list gets a pointer to the pane's own record, not a copy, so the record must stay alive
    // while the list is in use.
    if (stocks != nullptr && m_pStock)
        stocks->Add(m_pStock.get());
    CQKView* linked = m_pView != nullptr ? m_pView->GetLinkedViewObj() : nullptr;
    CQKDrawObj* object = linked != nullptr ? linked->GetCurrentPane() : nullptr;
    if (object == nullptr)
        return nullptr;
    CStockInfo* none = nullptr;
    void* packet = object->MakeRequest(&none, serial, length, 0, nullptr, packets, lengths);
    // A packet with a positive length goes into both arrays; with length 0 or without the arrays
    // it is freed, so it is not leaked. Null is returned in either case, which keeps a caller from
    // adding the packet a second time.
    if (packet != nullptr && *length > 0 && packets != nullptr && lengths != nullptr) {
        packets->Add(packet);
        lengths->Add(static_cast<WORD>(*length));
    } else if (packet != nullptr) {
        FreeRequestPacket(packet);
    }
    return nullptr;
}

void CCutGannAnalysis::RequestData()
{
    if (m_pView == nullptr)
        return;
    // The base calls this class's MakeRequest, then adds the linked right bar's request and sends
    // everything under one serial.
    SendOwnRequests(2);
}

CString CCutGannAnalysis::GetName() const
{
    // A name set on the pane itself takes precedence; the tool's name only fills in for an empty
    // one.
    CString own = CCutBase::GetName();
    if (own.IsEmpty() && m_pTool != nullptr)
        return m_pTool->GetName();
    return own;
}

void RegisterGannPane()
{
    RegisterPaneCreator(PaneClass::Gann, [](const PaneCreateArgs& args) -> CQKDrawObj* {
        RECT r{};
        if (args.view != nullptr)
            args.view->GetDrawRect(&r);
        auto* pane = new CCutGannAnalysis(&r, args.view, args.stock);
        // The context must be in place before CreateTool, which would otherwise choose the tool
        // from a default block. Without a view the rectangle is all zeros until SetRect supplies a
        // real one.
        pane->SetContextBlock(args.record);
        pane->CreateTool(args.stock);
        return pane;
    });
}
