/*
 * Shows an index as a title, a quote table and a small trend chart, one below the other. The chart
 * is the child the pane cannot do without: it makes the data requests, and layout, double clicks
 * and stock changes do nothing when it is missing. Answers go to all the children. A double click
 * flips m_bExpanded, and LayoutChildren reads that flag to give the chart the table's space or to
 * split the height again.
 */
#include "draw/panes/CutRIndexTrend.h"

#include <cstring>

#include "core/StockInfo.h"
#include "draw/base/QKView.h"
#include "draw/panes/CutRBottom.h"
#include "draw/panes/CutRMainManager.h"
#include "platform/base/Geometry.h"

CCutRIndexTrend::CCutRIndexTrend(const RECT* rect, CQKView* view, const CStockInfo* stock) : CCutBase(rect, view)
{
    SetName("[大盘-右小图基本信息]");
    SetStatus(QKSTATUS_CLICK_CHILD | QKSTATUS_HITTEST_CHILD);
    if (stock == nullptr)
        return;
    // The tables come from the table library's creators.
    m_title = MakeRightObject(RightObject::Title, view, stock);
    m_info = MakeRightObject(RightObject::IndexQuote, view, stock);
    const RECT empty{};
    m_trend = std::make_unique<CCutStockTrend>(&empty, view, stock);
    // OnLButtonDblClk tests this style bit; without it a double click would not enlarge the chart.
    m_trend->AddStyle(0x4000);
    m_trend->SetName("[大盘-右小图势]");
    m_trend->SetParent(this);
    // The child list gets a plain pointer, while m_trend remains the owner. The title and table
    // are not added here and are reached through their own members.
    AddChild(m_trend.get());
    m_pStock = std::make_unique<CStockInfo>();
    m_pStock->CopyFrom(stock);
    if (rect != nullptr)
        SetRect(rect, view);
}

BOOL CCutRIndexTrend::SetRect(const RECT* rect, CQKView* view) { return SetRectAndLayout(rect, view); }

int CCutRIndexTrend::LayoutChildren(const RECT& rc, CQKView* view, int keepRatio)
{
    if (!m_trend)
        return 0;
    RECT title{};
    if (m_title)
        m_title->GetRect(&title);
    // The title keeps the height it already has and is only moved and widened; without a title the
    // height is 0.
    const int h = title.bottom - title.top;
    const RECT titleRect{rc.left, rc.top, rc.right, rc.top + h};
    if (m_title)
        m_title->SetRect(&titleRect, view);
    const int top = rc.top + h;
    if (m_bExpanded) {
        const RECT whole{rc.left, top, rc.right, rc.bottom - kTrendBottomGap};
        m_trend->SetRect(&whole, view);
        return 1;
    }
    RECT info{};
    if (m_info)
        m_info->GetRect(&info);
    RECT trend{};
    m_trend->GetRect(&trend);
    const int free = rc.bottom - top;
    // The span runs from the upper edge of the table to the lower edge of the chart, gap included.
    // A table 100 high in a span of 400 gets 100 / 400 * 600 = 150 when 600 is free. Without
    // keepRatio, or while the table has no height, it gets half, here 300.
    const int unionHeight = std::max(info.bottom, trend.bottom) - std::min(info.top, trend.top);
    // The table keeps its share of the free height once it has one.
    int share = free / 2;
    if (keepRatio && info.bottom > info.top && unionHeight > 0)
        share = static_cast<int>(static_cast<double>(info.bottom - info.top) / unionHeight * free);
    int tableBottom = top;
    if (m_info) {
        const RECT infoRect{rc.left, top, rc.right, top + share};
        m_info->SetRect(&infoRect, view);
        RECT placed{};
        // The rectangle is read back because the table may settle on another height than the one
        // offered; the chart then starts below its real bottom.
        m_info->GetRect(&placed);
        tableBottom = placed.bottom;
    }
    const RECT trendRect{rc.left, tableBottom + kTableGap, rc.right, rc.bottom - kTrendBottomGap};
    m_trend->SetRect(&trendRect, view);
    m_oldRect = m_rect;
    return 1;
}

BOOL CCutRIndexTrend::OnLButtonDblClk(UINT, int, int, void*)
{
    if (!m_trend || !m_trend->TestStyle(0x4000))
        return FALSE;
    // This uses the flag before it is flipped: an enlarged pane shows its table again, a normal
    // one hides it.
    if (m_info)
        m_info->ShowObject(m_bExpanded ? TRUE : FALSE, nullptr);
    m_bExpanded = !m_bExpanded;
    // Ratio 0 makes the table come back with half the free height, since the enlarged chart's
    // rectangle says nothing about the former split.
    LayoutChildren(m_rect, m_pView, 0);
    Repaint();
    return FALSE;
}

BOOL CCutRIndexTrend::OnLButtonDown(UINT, int x, int y, void*)
{
    if (!m_title)
        return FALSE;
    RECT r{};
    m_title->GetRect(&r);
    r.left -= 10;
    if (!::PtInRect(&r, POINT{x, y}))
        return FALSE;
    if (m_pView != nullptr)
        m_pView->ExecutePageCommand(30066, 0, 0);
    return TRUE;
}

void CCutRIndexTrend::Draw(CDC* dc, const RECT* area)
{
    if (dc == nullptr || !IsVisible())
        return;
    for (CQKDrawObj* child : {m_title.get(), m_info.get(), static_cast<CQKDrawObj*>(m_trend.get())})
        if (child != nullptr && child->IsVisible())
            child->Draw(dc, area);
}

void CCutRIndexTrend::OnUpdate(void* answer, CQKView* view, int length)
{
    // The table also gets answers while it is hidden behind the enlarged chart.
    for (CQKDrawObj* child : {m_title.get(), m_info.get(), static_cast<CQKDrawObj*>(m_trend.get())})
        if (child != nullptr)
            child->OnUpdate(answer, view, length);
}

void* CCutRIndexTrend::MakeRequest(CStockInfo** stock, BYTE serial, short* length, int type, CPtrArray* stocks,
                                   CPtrArray* packets, CWordArray* lengths)
{
    if (!m_trend) {
        *length = 0;
        return nullptr;
    }
    return m_trend->MakeRequest(stock, serial, length, type, stocks, packets, lengths);
}

// Code, name (at most 16 bytes) and reference price must all match for the call to be skipped, so
// a new reference price alone still updates the children.
void CCutRIndexTrend::SetStockInfo(const CStockInfo* stock)
{
    // The same index again changes nothing.
    if (stock == nullptr || !m_trend || (m_pStock && m_pStock->m_code == stock->m_code &&
                                         std::strncmp(m_pStock->m_szName, stock->m_szName, 16) == 0 &&
                                         m_pStock->m_nRefPrice == stock->m_nRefPrice))
        return;
    if (!m_pStock)
        m_pStock = std::make_unique<CStockInfo>();
    m_pStock->CopyFrom(stock);
    for (CQKDrawObj* table : {m_title.get(), m_info.get()})
        if (table != nullptr)
            table->UpdateStockInfo(stock);
    // The chart is given the pane's own copy, which outlives this call, so the copy has to be
    // filled first.
    m_trend->OnStockChanged(m_pStock.get());
    Repaint();
}

void RegisterIndexRightTrendPane()
{
    RegisterIndexRightPaneCreator(IndexRightPane::Trend, [](CQKView* view, const CStockInfo* stock) {
        // The empty rectangle is not null, so the constructor still runs its layout once.
        const RECT empty{};
        return std::unique_ptr<CCutBase>(std::make_unique<CCutRIndexTrend>(&empty, view, stock));
    });
}
