/*
 * Gives chart panes their shared machinery: child visibility and hit testing, splitter bars, one
 * optional value table and the sending of data requests. A new rectangle goes through
 * SetRectAndLayout to the virtual LayoutChildren, whose base version only deals with a maximised
 * child. A refresh runs down nested panes through OnViewUpdate and ends in Repaint. Requests are
 * gathered by MakeRequest and AddCompanionRequests into shared arrays, then sent together under
 * one serial. The value table stays outside the child list, so drawing and detaching handle it
 * separately.
 */
#include "draw/panes/CutBase.h"

#include "draw/base/PublicData.h"
#include "draw/base/RequestGrouping.h"
#include "platform/gdi/DC.h"

#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "core/SubMarket.h"
#include "platform/base/Geometry.h"
#include "platform/base/Time.h"
#include "platform/window/WinUser.h"

namespace {

// The function-local static is built on first use, so a maker can be installed during start-up
// whatever the initialisation order of the source files. Until then the function is empty and
// tests false, and ShowValueTable makes no table.
PaneValueTableMaker& ValueTableMaker()
{
    static PaneValueTableMaker maker;
    return maker;
}

}  // namespace

void SetPaneValueTableMaker(PaneValueTableMaker maker) { ValueTableMaker() = std::move(maker); }

CCutBase::CCutBase(const RECT* rect, CQKView* view) : CQKDrawObj(rect) { m_pView = view; }

// The tips are members: their destructors kill the timers before the pane's
// memory goes, so no timer reaches a freed pane.
CCutBase::~CCutBase() = default;

// The result tells an override whether work remains: 1 means the maximised child has already taken
// the rectangle and the override must stop, 0 means it places its children itself.
int CCutBase::LayoutChildren(const RECT& rect, CQKView* view, int)
{
    // A maximised child takes the whole pane; the subclass lays out the rest.
    if (m_pMaximized == nullptr)
        return 0;
    m_pMaximized->SetRect(&rect, view);
    return 1;
}

void CCutBase::ToggleMaximizeChild(CQKBase* child)
{
    if (child == nullptr || m_pView == nullptr)
        return;
    m_pView->RemoveAllObjects();
    // Only the current state decides the direction: while a child is maximised, a call with a
    // different child restores the normal layout instead of switching to that child.
    if (m_pMaximized == nullptr) {
        m_pMaximized = child;
        ShowOnlyChild(child);
        m_pView->AddObject(this);
        m_pView->AddObject(child);
    } else {
        m_pMaximized = nullptr;
        m_pView->AddObject(this);
        for (int i = 0; i < m_children.GetSize(); ++i)
            if (auto* c = static_cast<CQKBase*>(m_children[i]))
                m_pView->AddObject(c);
        ShowOnlyChild(nullptr);
    }
    // m_pMaximized must be updated before this virtual call, since the base version reads it to
    // choose between full-pane and normal layout. The 0 asks for default heights.
    LayoutChildren(m_rect, m_pView, 0);
    Repaint();
}

int CCutBase::EndTracking()
{
    // The labels go with the lines, with or without a view to repaint.
    OnCrossCursorMove(-1, -1, m_pView);
    // Reading the mode before clearing it makes a second call return 0. For example, mode 1 gives
    // 1 and then 0, while mode 2 gives 0 at once.
    const int previous = m_nCursorMode;
    m_nCursorMode = 0;
    return previous == 2 ? 0 : previous;
}

HWND CCutBase::ViewWindow() const { return m_pView != nullptr ? m_pView->GetSafeHwnd() : nullptr; }

void CCutBase::DrawCursorLines(CDC* dc, CPen& pen, int x, int top, int bottom, int y, int left, int right)
{
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x, top);
    dc->LineTo(x, bottom);
    // The bottom edge is exclusive: for top 0 and bottom 100, y 99 draws the horizontal line and y
    // 100 does not. The default y of -1 leaves just the vertical line when top is not negative.
    if (y >= top && y < bottom) {
        dc->MoveTo(left, y);
        dc->LineTo(right, y);
    }
    dc->SelectObject(old);
}

void CCutBase::Repaint()
{
    m_oldRect = m_rect;
    if (m_pView != nullptr)
        m_pView->InvalidateObject(this);
}

void CCutBase::RecalcLayout() { RecalcBars(); }

int CCutBase::RecalcBars()
{
    for (auto& bar : m_splitBars)
        if (bar && bar->GetStatus(QKSTATUS_ACTIVE))
            bar->RecalcLayout();
    return static_cast<int>(m_splitBars.size());
}

void CCutBase::ShowOnlyChild(CQKBase* child)
{
    for (int i = 0; i < m_children.GetSize(); ++i) {
        auto* c = static_cast<CQKBase*>(m_children[i]);
        if (c == nullptr)
            continue;
        if (child != nullptr && c != child)
            c->AddStyle(QKSTYLE_HIDDEN);
        else
            c->RemoveStyle(QKSTYLE_HIDDEN);
    }
}

CQKBase* CCutBase::PointToFigure(const POINT* pt) const
{
    if (pt == nullptr)
        return nullptr;
    // PtInRect excludes the right and bottom edges, so a point on the border between two adjoining
    // children matches only the one that starts there.
    for (int i = 0; i < m_children.GetSize(); ++i) {
        auto* c = static_cast<CQKBase*>(m_children[i]);
        RECT r{};
        if (c != nullptr && c->IsVisible() && ::PtInRect(c->GetRect(&r), *pt))
            return c;
    }
    return nullptr;
}

CDrawSplitBar* CCutBase::AddSplitBar(std::unique_ptr<CDrawSplitBar> bar)
{
    if (!bar)
        return nullptr;
    // The plain pointer is taken before the move empties the smart pointer. m_splitBars owns the
    // bar and m_children only refers to it, so removing a bar means taking it out of both lists.
    CDrawSplitBar* raw = bar.get();
    raw->SetParent(this);
    raw->SetView(m_pView);
    m_children.Add(raw);
    m_splitBars.push_back(std::move(bar));
    return raw;
}

CString* CCutBase::GetExportText(CString* out, int minuteIndex, CString, int style)
{
    if (out == nullptr)
        return nullptr;
    // From here on every early return hands back an empty string, so old text never survives a
    // failure; NULL comes back only for a null out.
    out->Empty();
    if (minuteIndex < 0 || !m_pStock)
        return out;
    const uint16_t type = m_pStock->m_code.m_wMarket;
    // The market lookup ignores the low four bits, so 0x1234 is looked up as 0x1230, while the
    // time conversion below gets the full value.
    if (GetMarketInfo(static_cast<uint16_t>(type & 0xFFF0)) == nullptr)
        return out;
    CTime when;
    if (!MinuteIndexToCTime(&when, type, minuteIndex, style == 4))
        return out;
    // For 7 March, 09:05, styles 3 and 4 give "09:05", style 1 gives "03/07-09:05" and other
    // styles give "03070905". Styles 3 and 4 differ only in the flag passed to the conversion
    // above.
    if (style == 3 || style == 4)
        out->Format("%02d:%02d", when.GetHour(), when.GetMinute());
    else if (style == 1)
        out->Format("%02d/%02d-%02d:%02d", when.GetMonth(), when.GetDay(), when.GetHour(), when.GetMinute());
    else
        out->Format("%02d%02d%02d%02d", when.GetMonth(), when.GetDay(), when.GetHour(), when.GetMinute());
    return out;
}

void CCutBase::TellViewTheStock(const CStockInfo* stock)
{
    if (m_pView != nullptr && m_pView->GetCurrentPane() == this)
        m_pView->NotifyStockChanged(stock);
}

BOOL CCutBase::SetRectAndLayout(const RECT* rect, CQKView* view, bool onlyWhenMoved)
{
    if (rect == nullptr)
        return FALSE;
    // The comparison has to come before m_rect is overwritten, or the pane would never count as
    // moved. The view is also stored before the layout, so the children are laid out with the new
    // one.
    const bool moved = !::EqualRect(rect, &m_rect);
    m_rect = *rect;
    if (view != nullptr)
        m_pView = view;
    if (moved || !onlyWhenMoved)
        LayoutChildren(m_rect, m_pView, FALSE);
    return TRUE;
}

void CCutBase::SendOwnRequests(UINT flags)
{
    CPtrArray packets;
    CWordArray lengths;
    CPtrArray stocks;
    const BYTE serial = NextRequestSerial(1);
    short length = 0;
    // The returned packet and length are dropped here, so a pane must put its packets into the
    // arrays itself, as CCutGannAnalysis does.
    MakeRequest(nullptr, serial, &length, 0, &stocks, &packets, &lengths);
    AddCompanionRequests(serial, &stocks, &packets, &lengths);
    SendDataRequests(serial, &packets, &lengths, &stocks, flags);
}

void CCutBase::AddCompanionRequests(BYTE serial, CPtrArray* extra, CPtrArray* packets, CWordArray* lengths)
{
    // The right bar's tables accept only answers of the current serial; asked
    // on their own they would be outrun by the page's request, so they go
    // with it under its serial.
    CQKView* linked = m_pView != nullptr ? m_pView->GetLinkedViewObj() : nullptr;
    CQKDrawObj* companion = linked != nullptr ? linked->GetRightManager() : nullptr;
    if (companion == nullptr)
        return;
    short length = 0;
    CStockInfo* none = nullptr;
    void* packet = companion->MakeRequest(&none, serial, &length, 0, extra, packets, lengths);
    // A returned packet ends in one of three ways: already listed, it is left alone so it is not
    // listed twice; with a positive length it is added; otherwise it is freed. The packet and
    // length arrays run in parallel, so both must grow together.
    if (packet == nullptr)
        return;
    // The manager may have put its packet in the list itself.
    for (INT_PTR i = 0; i < packets->GetSize(); ++i)
        if (packets->GetAt(i) == packet)
            return;
    if (length > 0) {
        packets->Add(packet);
        lengths->Add(static_cast<WORD>(length));
    } else {
        FreeRequestPacket(packet);
    }
}

void CCutBase::OnViewUpdate(CQKView* view, UINT code, LPARAM extra)
{
    if (view == nullptr)
        view = m_pView;
    if (view == nullptr)
        return;
    // The cast picks out nested panes; figures and splitter bars fail it and are skipped. Nested
    // panes receive the view resolved above, not the null the caller may have passed.
    for (INT_PTR i = 0; i < m_children.GetSize(); ++i)
        if (auto* pane = dynamic_cast<CCutBase*>(m_children[i]))
            pane->OnViewUpdate(view, code, extra);
    Repaint();
}

int CCutBase::ShowValueTable(const std::vector<CString>& texts, UINT kind, CQKView* view)
{
    // A table is rebuilt for a different nonzero kind only when a view is given. With kind 4
    // showing, kind 0 keeps the table, kind 8 with a view replaces it, and kind 8 without a view
    // just repaints the old one.
    if ((view != nullptr && kind != 0 && kind != m_nTableKind) || !m_pValueTable) {
        // The view's list refers to the table object, so it has to be taken out before the reset
        // destroys it.
        if (m_pValueTable && m_pView != nullptr)
            m_pView->RemoveObject(m_pValueTable->TableObject());
        m_pValueTable.reset();
        if (kind != 0)
            m_nTableKind = kind;
        if (m_nTableKind != 0 && ValueTableMaker()) {
            m_pValueTable = ValueTableMaker()();
            if (m_pValueTable) {
                m_pValueTable->TableObject()->SetView(m_pView);
                m_pValueTable->SetUpRows(m_pView, static_cast<int>(m_nTableKind));
                // Places the new table but keeps it hidden. The later call with an empty rectangle
                // shows it without moving it.
                LayoutTitle(FALSE, m_rect);
            }
        }
    }
    if (!m_pValueTable)
        return 0;
    if (view == nullptr)
        return m_pView != nullptr ? m_pView->InvalidateObject(m_pValueTable->TableObject()) : 0;
    LayoutTitle(TRUE, RECT{});
    m_pValueTable->ShowTexts(texts, view);
    return 1;
}

void CCutBase::LayoutTitle(BOOL show, const RECT& rc)
{
    if (!m_pValueTable)
        return;
    CQKDrawObj* table = m_pValueTable->TableObject();
    if (!IsRectEmpty(&rc)) {
        RECT r{};
        table->GetRect(&r);
        // The table's own height is kept outside the strip case, so it is read before r is
        // replaced. With a pane top of 10, a right edge of 600 and a table 80 high, the right-hand
        // place is 550 to 599 across and 10 to 90 down, the left-hand one 0 to 50 and 24 to 104.
        const int height = r.bottom - r.top;
        if (m_nTableKind & kValueTableStrip)
            r = RECT{0, 0, rc.right, 26};
        else if (GetPublicData()->TestOption(0x100000) && (m_nTableKind & 4))
            r = RECT{rc.right - 50, rc.top, rc.right - 1, rc.top + height};
        else
            r = RECT{0, rc.top + 14, 50, rc.top + 14 + height};
        table->SetRect(&r, m_pView);
    }
    table->ShowObject(show, nullptr);
}

RECT CCutBase::ShownValueTableRect() const
{
    RECT r{};
    if (m_pValueTable && m_pValueTable->TableObject()->IsVisible())
        m_pValueTable->TableObject()->GetRect(&r);
    return r;
}

bool CCutBase::IsValueTableShown() const
{
    return m_pValueTable && m_pValueTable->TableObject()->IsVisible();
}

// A pane that wants the table on top has to call this after drawing its figures.
void CCutBase::DrawValueTable(CDC* dc)
{
    if (m_pValueTable && m_pValueTable->TableObject()->IsVisible()) {
        RECT r{};
        m_pValueTable->TableObject()->GetRect(&r);
        m_pValueTable->TableObject()->Draw(dc, &r);
    }
}

// Unlike OnViewUpdate, this reaches figures and bars as well as nested panes. A nested pane comes
// back here through its OnOutsideData unless it overrides one of the two.
void CCutBase::OnLocalUpdate(void* event, CQKView* view, int length)
{
    for (INT_PTR i = 0; i < m_children.GetSize(); ++i)
        if (auto* child = static_cast<CQKBase*>(m_children[i]))
            child->OnOutsideData(event, view, length);
}

void CCutBase::DetachFromView(BOOL keep, BOOL self)
{
    if (m_pView == nullptr || keep)
        return;
    for (INT_PTR i = 0; i < m_children.GetSize(); ++i)
        if (auto* child = static_cast<CQKBase*>(m_children[i]))
            m_pView->RemoveObject(child);
    if (m_pValueTable)
        m_pView->RemoveObject(m_pValueTable->TableObject());
    if (self)
        m_pView->RemoveObject(this);
    // The refresh comes after the removals and still uses m_pView, which detaching does not clear.
    OnViewUpdate(m_pView, 0, 0);
}
