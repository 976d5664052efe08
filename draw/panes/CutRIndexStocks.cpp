/*
 * Stacks a title, an information table and a tick list from top to bottom in one pane, and passes
 * painting, answers and input on to them. The constructor makes the children only when it is given
 * a stock, and the two tables also depend on a registered creator, so later calls test the child
 * pointers. Data requests come from the list alone, while answers go to both tables. SetStockInfo
 * moves the existing children to another stock instead of making them again.
 */
#include "draw/panes/CutRIndexStocks.h"

#include <string>

#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/panes/CutRBottom.h"
#include "draw/panes/CutRMainManager.h"
#include "platform/base/Geometry.h"
#include "platform/gdi/DC.h"

namespace {

constexpr UINT kCmdMultiChart = 30066;
constexpr int kTitleFont = 2004;  // "名称标题文本"

// The name field as a text of at most 16 bytes.
CString IndexName(const CStockInfo* stock) { return stock->GetName(); }

}  // namespace

CCutRIndexStocks::CCutRIndexStocks(const RECT* rect, CQKView* view, const CStockInfo* stock, bool withTitleClick)
    : CCutBase(rect, view), m_bTitleClick(withTitleClick)
{
    SetName("[大盘-右小图基本信息]");
    SetStatus(QKSTATUS_CLICK_CHILD | QKSTATUS_HITTEST_CHILD);
    if (stock == nullptr)
        return;
    CPublicData* pd = GetPublicData();
    m_titleColor = pd->ColorOf(6);
    const RECT empty{};
    // The colour is handed over by address, so it lives in a member: a local would leave a
    // dangling pointer if the title keeps it after the constructor.
    m_title = std::make_unique<CDrawTitle>(&empty, IndexName(stock).GetString(), &m_titleColor,
                                           DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    m_title->SetView(view);
    // The title line is as high as its font's text and leading, plus two.
    CDC measure;
    // A memory DC is enough to measure the font, with no window needed. If it cannot be made, the
    // height stays at its default of 18. A font with height 16 and leading 1 gives 16 + 1 + 2 =
    // 19.
    if (measure.CreateCompatibleDC(nullptr)) {
        CFont* old = measure.SelectObject(pd->FontOf(kTitleFont));
        TEXTMETRIC tm{};
        if (measure.GetTextMetrics(&tm))
            m_nTitleHeight = tm.tmHeight + tm.tmExternalLeading + 2;
        // The old font goes back in before the DC is destroyed, so the shared font is not left
        // selected in it.
        measure.SelectObject(old);
    }
    m_info = MakeRightObject(RightObject::IndexQuote, view, stock);
    m_pStock = std::make_unique<CStockInfo>();
    m_pStock->CopyFrom(stock);
    m_list = MakeRightObject(RightObject::StockTicks, view, stock);
    if (m_list)
        m_list->SetName("[大盘-右小图明]");
    // Placing comes last because the layout needs the children and the measured title height.
    if (rect != nullptr)
        SetRect(rect, view);
}

BOOL CCutRIndexStocks::SetRect(const RECT* rect, CQKView* view) { return SetRectAndLayout(rect, view); }

int CCutRIndexStocks::LayoutChildren(const RECT& rc, CQKView* view, int)
{
    if (!m_title)
        return 0;
    const RECT title{rc.left, rc.top, rc.right, rc.top + m_nTitleHeight};
    m_title->SetRect(&title, view);
    int top = title.bottom;
    if (m_info) {
        // The table keeps the height it fitted itself to.
        RECT info{};
        m_info->GetRect(&info);
        // Only the height of the old rectangle counts. With rc.top 100, a title of 18 and a table
        // 120 high, the table takes 118 to 238 and the list starts at 238.
        const RECT placed{rc.left, top, rc.right, top + (info.bottom - info.top)};
        m_info->SetRect(&placed, view);
        top = placed.bottom;
    }
    if (m_list) {
        const RECT list{rc.left, top, rc.right, rc.bottom};
        m_list->SetRect(&list, view);
    }
    m_oldRect = m_rect;
    return 1;
}

void CCutRIndexStocks::Draw(CDC* dc, const RECT* area)
{
    if (dc == nullptr || !IsVisible())
        return;
    for (CQKDrawObj* child : {static_cast<CQKDrawObj*>(m_title.get()), m_info.get(), m_list.get()})
        if (child != nullptr && child->IsVisible())
            child->Draw(dc, area);
}

void CCutRIndexStocks::OnUpdate(void* answer, CQKView* view, int length)
{
    // Visibility is not tested here, unlike in Draw, so a hidden table still receives its data.
    for (CQKDrawObj* child : {m_info.get(), m_list.get()})
        if (child != nullptr)
            child->OnUpdate(answer, view, length);
}

BOOL CCutRIndexStocks::OnMouseWheel(UINT flags, short delta, int x, int y)
{
    return m_list ? m_list->OnMouseWheel(flags, delta, x, y) : FALSE;
}

int CCutRIndexStocks::OnKeyDown(UINT key, UINT low, UINT high)
{
    return m_list && m_list->IsVisible() ? m_list->OnKeyDown(key, low, high) : 0;
}

RECT CCutRIndexStocks::TitleClickRect() const
{
    RECT r{};
    if (m_title)
        m_title->GetRect(&r);
    // Without a title this gives a rectangle of zero height, which contains no point.
    r.left -= 10;
    return r;
}

BOOL CCutRIndexStocks::OnLButtonDown(UINT, int x, int y, void*)
{
    if (!m_bTitleClick || !m_title)
        return FALSE;
    const RECT r = TitleClickRect();
    if (!::PtInRect(&r, POINT{x, y}))
        return FALSE;
    // The multi-chart page is the page's command.
    ++m_nTitleClicks;
    // The click is counted and reported as handled even when there is no view to take the command.
    if (m_pView != nullptr)
        m_pView->ExecutePageCommand(kCmdMultiChart, 0, 0);
    return TRUE;
}

void* CCutRIndexStocks::MakeRequest(CStockInfo** stock, BYTE serial, short* length, int type, CPtrArray* stocks,
                                    CPtrArray* packets, CWordArray* lengths)
{
    *length = 0;
    return m_list ? m_list->MakeRequest(stock, serial, length, type, stocks, packets, lengths) : nullptr;
}

void CCutRIndexStocks::SetStockInfo(const CStockInfo* stock)
{
    if (stock == nullptr)
        return;
    if (!m_pStock)
        m_pStock = std::make_unique<CStockInfo>();
    m_pStock->CopyFrom(stock);
    // If the pane was built without a stock, there are no children to update and only the stored
    // copy changes.
    if (m_title)
        m_title->SetText(IndexName(stock).GetString(), m_pView);
    for (CQKDrawObj* table : {m_info.get(), m_list.get()})
        if (table != nullptr)
            table->UpdateStockInfo(stock);
    Repaint();
}

void RegisterIndexRightStocksPanes()
{
    RegisterIndexRightPaneCreator(IndexRightPane::Ticks, [](CQKView* view, const CStockInfo* stock) {
        const RECT empty{};
        return std::unique_ptr<CCutBase>(std::make_unique<CCutRIndexStocks>(&empty, view, stock, false));
    });
    // Differs from the pane above only in the last argument, which turns title clicks on.
    RegisterIndexRightPaneCreator(IndexRightPane::TicksEx, [](CQKView* view, const CStockInfo* stock) {
        const RECT empty{};
        return std::unique_ptr<CCutBase>(std::make_unique<CCutRIndexStocks>(&empty, view, stock, true));
    });
}
