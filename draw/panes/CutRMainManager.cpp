/*
 * Holds the choice of which pane fills the right-hand area and hands each incoming call on to it.
 * The bottom pane exists from construction; index panes are built on first demand and then kept,
 * so going back to one finds its old state. m_pActive only points into these owned slots and may
 * be null, which the forwarding methods answer with a neutral result. A change of page goes in a
 * fixed order: LeaveView empties the view, the kind number picks the next pane, and Activate
 * attaches it and gives it the current rectangle.
 */
#include "draw/panes/CutRMainManager.h"

#include <array>

#include "core/StockInfo.h"
#include "draw/panes/CutRBottom.h"
#include "draw/panes/CutStockTrend.h"
#include "platform/base/Geometry.h"
#include "platform/window/WinUser.h"

namespace {

// The table is built on the first call, so a registration made while other static objects are
// still being set up finds it ready.
std::array<IndexRightPaneCreator, static_cast<size_t>(IndexRightPane::Count)>& IndexCreators()
{
    static std::array<IndexRightPaneCreator, static_cast<size_t>(IndexRightPane::Count)> creators;
    return creators;
}

// The high nibble must be 1, the next one non-zero and the lowest 0 or 0xE. So 0x1100 and 0x120E
// pass, 0x1101 fails on its last nibble and 0x1000 on its second.
bool IsExchangeIndex(uint16_t t)
{
    return (t & 0xF000) == 0x1000 && (t & 0x0F00) != 0 && ((t & 0xF) == 0 || (t & 0xF) == 0xE);
}

// Kind 17 is not in this list; ShowIndexPage tests for it separately.
bool IsBottomKind(int kind) { return kind == 3 || kind == 4 || kind == 15 || kind == 18 || kind == 19; }

}  // namespace

void RegisterIndexRightPaneCreator(IndexRightPane kind, IndexRightPaneCreator creator)
{
    // Count is a size, not a slot, and is turned away. Registering a kind again replaces its
    // creator, but a pane already built stays in use because EnsureIndexPane looks at the slot
    // first.
    if (kind < IndexRightPane::Count)
        IndexCreators()[static_cast<size_t>(kind)] = std::move(creator);
}

CCutRMainManager::CCutRMainManager(int kind, const CStockInfo* stock, CQKView* view) : CCutBase(nullptr, view)
{
    // The record exists even without a stock, so later calls can pass m_pStock.get() on without a
    // null check.
    m_pStock = std::make_unique<CStockInfo>();
    if (stock != nullptr)
        m_pStock->CopyFrom(stock);
    // The kind must be set before SelectSubPane, which reads it and may change it.
    m_nKind = kind;
    SelectSubPane(stock);
}

CCutRMainManager::~CCutRMainManager()
{
    // Once the slots below are reset this pointer would name a destroyed pane.
    m_pActive = nullptr;
    for (auto& pane : m_indexPanes)
        pane.reset();
    m_pBottom.reset();
}

// Builds the pane of a kind once. The result is null when no creator yields one and the kind is
// not Trend; Activate accepts that and leaves the area empty.
CCutBase* CCutRMainManager::EnsureIndexPane(IndexRightPane kind, const CStockInfo* stock)
{
    std::unique_ptr<CCutBase>& slot = m_indexPanes[static_cast<size_t>(kind)];
    if (slot)
        return slot.get();
    if (const IndexRightPaneCreator& creator = IndexCreators()[static_cast<size_t>(kind)])
        slot = creator(m_pView, stock);
    else if (kind == IndexRightPane::Trend) {
        // The empty rectangle is only a start value; the real one comes with Activate or the next
        // layout.
        RECT empty{};
        auto trend = std::make_unique<CCutStockTrend>(&empty, m_pView, stock);
        trend->SetName("[大盘-右小图势]");
        trend->AddStyle(0x4000);
        slot = std::move(trend);
    }
    if (slot) {
        // Done only when the slot is first filled, so a pane is not added as a child twice.
        slot->SetView(m_pView);
        AddChild(slot.get());
    }
    return slot.get();
}

void CCutRMainManager::SelectSubPane(const CStockInfo* stock)
{
    // Built for index pages too: ShowIndexPage and SwitchPage use m_pBottom without testing it.
    if (!m_pBottom) {
        RECT empty{};
        m_pBottom = std::make_unique<CCutRBottom>(&empty, stock, m_pView);
        AddChild(m_pBottom.get());
    }
    // An ordinary stock cannot stay on an index kind: kind 5 with market 0x1101 becomes 3, while
    // with 0x1100 it stays 5. A null stock leaves the kind as it is.
    if (m_nKind != 18 && m_nKind != 19 && stock != nullptr && !IsExchangeIndex(stock->m_code.m_wMarket) &&
        m_nKind != 3 && m_nKind != 4 && m_nKind != 15)
        m_nKind = 3;
    m_pActive = nullptr;
    if (IsBottomKind(m_nKind)) {
        m_pActive = m_pBottom.get();
        m_pBottom->SetPageKind(m_nKind);
    } else if (m_nKind == 5) {
        m_pActive = EnsureIndexPane(IndexRightPane::Trend, stock);
    } else if (m_nKind == 6) {
        m_pActive = EnsureIndexPane(IndexRightPane::Ticks, stock);
    } else if (m_nKind == 7 || m_nKind == 9) {
        m_pActive = EnsureIndexPane(IndexRightPane::TicksEx, stock);
    }
}

void CCutRMainManager::Activate(CCutBase* pane)
{
    m_pActive = pane;
    if (pane == nullptr)
        return;
    pane->AttachView(m_pView, 0);
    // Before the first layout m_rect is empty; LayoutChildren then gives the pane its place later.
    if (!::IsRectEmpty(&m_rect))
        pane->SetRect(&m_rect, m_pView);
}

// Leaves m_pActive pointing at the detached pane, so a caller has to set it again before it
// returns.
void CCutRMainManager::LeaveView()
{
    if (m_pActive != nullptr)
        m_pActive->DetachFromView(FALSE, FALSE);
    if (m_pView != nullptr)
        m_pView->RemoveAllObjects();
}

int CCutRMainManager::AttachView(CQKView* view, BOOL)
{
    if (m_pActive != nullptr)
        m_pActive->AttachView(view, 0);
    return 1;
}

// Unlike SelectSubPane this trusts the kind without looking at the stock, and in display mode 2 it
// shows the ticks for kind 5. The result is 0 whether or not a pane was found.
int CCutRMainManager::ShowIndexPage(UINT kind)
{
    LeaveView();
    m_nKind = static_cast<int>(kind);
    const bool pageMode2 = m_pView != nullptr && m_pView->IsDisplayMode2();
    CCutBase* next = nullptr;
    if (IsBottomKind(m_nKind) || m_nKind == 17) {
        next = m_pBottom.get();
        m_pBottom->SetPageKind(m_nKind);
    } else if (m_nKind == 5) {
        next = pageMode2 ? EnsureIndexPane(IndexRightPane::Ticks, m_pStock.get())
                         : EnsureIndexPane(IndexRightPane::Trend, m_pStock.get());
    } else if (m_nKind == 6) {
        next = EnsureIndexPane(IndexRightPane::Ticks, m_pStock.get());
    } else if (m_nKind == 7 || m_nKind == 9) {
        next = EnsureIndexPane(IndexRightPane::TicksEx, m_pStock.get());
    } else {
        m_pActive = nullptr;
        return 0;
    }
    // Runs before Activate, which reads m_rect, so a rectangle set by the relayout reaches the new
    // pane.
    if (m_pView != nullptr)
        m_pView->RelayoutPage(m_nKind == 3 || m_nKind == 4 || m_nKind == 15 || m_nKind == 17 ? 1 : 0);
    Activate(next);
    return 0;
}

UINT CCutRMainManager::SwitchPage(UINT pageId)
{
    const bool pageMode2 = m_pView != nullptr && m_pView->IsDisplayMode2();
    // With an active pane outside display mode 2 nothing is exchanged; the page id then matters
    // only if that pane is the bottom one.
    if (m_pActive == nullptr || pageMode2) {
        LeaveView();
        // For example 40008 and 40010 belong to the bottom pane, while 40009, 40011 and 40036
        // leave the area empty.
        const bool bottomPage = pageId >= 40000 && pageId <= 40040 && pageId != 40009 && pageId != 40011 &&
                                !(pageId >= 40035 && pageId <= 40038);
        Activate(bottomPage ? m_pBottom.get() : nullptr);
    }
    if (m_pActive != nullptr && m_pActive == m_pBottom.get())
        return m_pBottom->SwitchPage(pageId);
    return 0;
}

BOOL CCutRMainManager::SetRect(const RECT* rect, CQKView* view) { return SetRectAndLayout(rect, view, true); }

int CCutRMainManager::LayoutChildren(const RECT& rect, CQKView* view, int)
{
    // Panes that are not active keep their old rectangle until Activate lays them out.
    if (m_pActive != nullptr)
        m_pActive->SetRect(&rect, view);
    Repaint();
    return 1;
}

void CCutRMainManager::Draw(CDC* dc, const RECT* area)
{
    if (m_pActive != nullptr)
        m_pActive->Draw(dc, area);
}

void CCutRMainManager::OnUpdate(void* answer, CQKView* view, int length)
{
    if (m_pActive != nullptr)
        m_pActive->OnUpdate(answer, view, length);
}

BOOL CCutRMainManager::OnLButtonDown(UINT flags, int x, int y, void* extra)
{
    return m_pActive != nullptr ? m_pActive->OnLButtonDown(flags, x, y, extra) : FALSE;
}

BOOL CCutRMainManager::OnLButtonDblClk(UINT flags, int x, int y, void* extra)
{
    return m_pActive != nullptr ? m_pActive->OnLButtonDblClk(flags, x, y, extra) : FALSE;
}

BOOL CCutRMainManager::OnLButtonUp(UINT flags, int x, int y, void* extra)
{
    return m_pActive != nullptr ? m_pActive->OnLButtonUp(flags, x, y, extra) : FALSE;
}

BOOL CCutRMainManager::OnMouseMove(UINT flags, int x, int y, void* extra)
{
    return m_pActive != nullptr ? m_pActive->OnMouseMove(flags, x, y, extra) : FALSE;
}

int CCutRMainManager::HitTest(UINT flags, int x, int y)
{
    if (m_pActive != nullptr)
        m_pActive->HitTest(flags, x, y);
    return 0;
}

int CCutRMainManager::OnKeyDown(UINT key, UINT low, UINT high)
{
    return m_pActive != nullptr ? m_pActive->OnKeyDown(key, low, high) : 0;
}

CStockInfo* CCutRMainManager::GetCurCode()
{
    // This is the active pane's stock, not m_pStock, so it is null while no pane is shown.
    return m_pActive != nullptr ? m_pActive->GetCurCode() : nullptr;
}

void* CCutRMainManager::MakeRequest(CStockInfo** stock, BYTE serial, short* length, int pageId, CPtrArray* extra,
                                    CPtrArray* packets, CWordArray* lengths)
{
    if (m_pActive == nullptr) {
        *length = 0;
        return nullptr;
    }
    return m_pActive->MakeRequest(stock, serial, length, pageId, extra, packets, lengths);
}

int CCutRMainManager::OnMenuCommand(UINT id, LPARAM param)
{
    return m_pActive != nullptr ? m_pActive->OnMenuCommand(id, param) : 0;
}

int CCutRMainManager::GetContextMenuId(UINT flags, int x, int y)
{
    return m_pActive != nullptr ? m_pActive->GetContextMenuId(flags, x, y) : -1;
}

int CCutRMainManager::OnStockChanged(const CStockInfo* stock)
{
    if (stock == nullptr)
        return 0;
    // Copied before anything is told, so that an index pane built later starts with the new stock.
    m_pStock->CopyFrom(stock);
    if (m_pActive == m_pBottom.get())
        return m_pBottom->OnStockChanged(stock);
    // The cast yields null both for no active pane and for index panes of another type; these are
    // not told of the change.
    if (auto* trend = dynamic_cast<CCutStockTrend*>(m_pActive))
        return trend->OnStockChanged(stock);
    return 0;
}

void RegisterRightManagerPane()
{
    // The factory's param becomes the kind number of the new manager.
    RegisterPaneCreator(PaneClass::RightManager, [](const PaneCreateArgs& args) -> CQKDrawObj* {
        return new CCutRMainManager(args.param, args.stock, args.view);
    });
}
