/*
 * Holds the drawing panes of a view and switches them when the stock or page changes. ChangeStock
 * is the main path: it settles the stock and page kind, stores them in m_context, and lets
 * SwitchByPageKind pick a Show method, which reuses a pane or has a registered creator build one.
 * Slot 0 of a pair in m_panes belongs to this view, while slot 1 is borrowed from another view
 * through SharePanes. Cache entries remember earlier pages, and RestorePreviousEntry steps back to
 * them. The object lists hold raw pointers, so a pane has to leave them before it is deleted, and
 * creators have to be registered before a pane is asked for.
 */
#include "draw/base/QKView.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "core/MarketTable.h"
#include "core/RecordHelpers.h"
#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "draw/base/MainContext.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "platform/base/Archive.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/WinUser.h"

namespace {

// The map is built on the first call, so a registration made during the static initialisation of
// another source file still finds it ready.
std::map<PaneClass, PaneCreator>& Creators()
{
    static std::map<PaneClass, PaneCreator> creators;
    return creators;
}

// The last rectangle InvalidateObject was asked for and what it became;
// shared by all views, as a run of repaints of one object repeats it.
RECT g_lastInvalidRect{};
RECT g_lastClippedRect{};

// Gives NULL for a NULL pane as well as for one without the CViewPane interface, so callers test
// the result once for both cases.
CViewPane* PaneOps(CQKBase* pane) { return dynamic_cast<CViewPane*>(pane); }

InfoFileRequestBuilder& InfoBuilder()
{
    static InfoFileRequestBuilder builder;
    return builder;
}

// Empty until SetHistoryDayWindowHider is called; calling an empty std::function throws, which is
// why ChangeStock tests it first.
std::function<void()>& HistoryHider()
{
    static std::function<void()> hide;
    return hide;
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

CStockInfo* StockOfRecord(const PageStockRecord& record)
{
    return FindStockByCode(&record.m_code, FALSE);
}

}  // namespace

// A second registration for the same class replaces the first. Panes that already exist are not
// affected.
void RegisterPaneCreator(PaneClass cls, PaneCreator creator) { Creators()[cls] = std::move(creator); }

// NULL means that no creator is registered, that the registered one is empty, or that the creator
// itself returned NULL. The Show methods treat all three alike and report 0.
CQKDrawObj* CreatePane(PaneClass cls, const PaneCreateArgs& args)
{
    auto it = Creators().find(cls);
    if (it == Creators().end() || !it->second)
        return nullptr;
    return it->second(args);
}

// The non-zero results are the values SwitchByPageKind stores in m_nPaneKind for the same page
// kinds, so the two tables must be changed together. For example page kind 105 gives 4 and 36
// gives 5.
int PaneKindOfPageKind(int kind)
{
    if (InRange(kind, 130, 153))
        return 0;
    switch (kind) {
    case 16: case 17: case 19: case 20: case 25: case 26: case 28: case 29: return 6;
    case 18: case 27: return 9;
    case 21: case 22: case 23: case 30: case 31: case 32: return 7;
    case 36: return 5;
    case 96: case 113: case 115: return 3;
    case 105: return 4;
    case 114: return 15;
    case 116: return 17;
    default: return 0;
    }
}

// Runs round the periods 1 to 9: 8 gives 9 and 9 gives 1. A value outside that range, such as 51,
// gives 6.
int NextChartPeriod(int period)
{
    if (period < 1 || period > 9)
        return 6;
    return period == 9 ? 1 : period + 1;
}

// The reverse round: 5 gives 4 and 1 gives 9. Values outside 1 to 9 give 6 here too, so a step in
// either direction brings them back into the round.
int PrevChartPeriod(int period)
{
    if (period < 1 || period > 9 || period == 7)
        return 6;
    return period == 1 ? 9 : period - 1;
}

// --- lifetime ---------------------------------------------------------------------

CQKView::CQKView() : m_pSelf(this) { ResetMembers(); }

// The subclass part of the object is already gone at this point, so a subclass that holds more
// must release it in its own destructor.
CQKView::~CQKView() { CQKView::ReleaseContent(); }

void CQKView::ReleaseContent()
{
    // A pane may sit in a slot and in a cache entry at once: delete each once.
    std::set<CQKDrawObj*> doomed;
    // Entries that do not own their pane are passed over. The keys are copied into the set before
    // the cache is cleared, because clearing destroys the entries.
    for (auto& entry : m_cache)
        if (entry->ownsPane && entry->key)
            doomed.insert(static_cast<CQKDrawObj*>(entry->key));
    m_cache.clear();
    // Only slot 0 is collected. Slot 1 points to a pane of another view, which would be left with
    // a dangling pointer if it were deleted here.
    for (auto& pair : m_panes)
        if (pair[0])
            doomed.insert(pair[0]);
    for (CQKDrawObj* pane : {m_pRightManager, m_pBasicInfo, m_pStarField, m_pGann})
        if (pane)
            doomed.insert(pane);
    for (CQKDrawObj* pane : doomed) {
        // The pane leaves the object and selection lists first, so neither list is left pointing
        // at freed memory. Delete is virtual, which lets a pane class decide how it goes.
        RemoveObject(pane);
        pane->Delete();
    }
    m_dataBuffer.clear();
    m_stockList.reset();
    // With the pointers cleared, a second call finds nothing to delete; the destructor may
    // therefore run after an explicit release.
    ResetMembers();
}

// Forgets the pane pointers without deleting the panes, so an owner of live panes has to delete
// them first, as ReleaseContent does. The context pointer goes too, and ChangeStock returns 0
// until it is set again.
void CQKView::ResetMembers()
{
    m_dwStyle = 0x30;
    m_nDisplayMode = 0;
    m_nPaneKind = 0;
    m_nViewMode = 1;
    for (auto& pair : m_panes)
        pair[0] = pair[1] = nullptr;
    m_pRightManager = m_pBasicInfo = m_pStarField = m_pGann = nullptr;
    m_dataBuffer.clear();
    m_pCurrentPane = nullptr;
    m_stockList.reset();
    m_workRect = RECT{};
    m_pContext = nullptr;
    m_byRightPanel = 1;
}

// --- coordinates, drawing and invalidation -----------------------------------------

void CQKView::SetContextBlock(const PageStockRecord* record)
{
    if (record)
        std::memcpy(&m_context, record, sizeof(m_context));
}

void CQKView::NotifyStockChanged(const CStockInfo* stock)
{
    // A change the page made itself has set the code already: the views
    // that follow it were told then.
    if (stock == nullptr || m_context.m_code == stock->m_code)
        return;
    // The code is stored before the handler runs, so a handler that comes back here with the same
    // stock stops at the comparison above.
    m_context.m_code = stock->m_code;
    OnContextChanged(&m_context);
}

// Returns a pointer into the view's own state, not a copy: the record of the cache entry that
// belongs to the current pane, or else m_context. It is not NULL, but a pointer to an entry's
// record is good only while that entry stays in the cache. The code in the record is brought up to
// date on the way.
PageStockRecord* CQKView::GetCurCode()
{
    if (m_pCurrentPane) {
        for (auto& entry : m_cache) {
            if (entry->key != m_pCurrentPane)
                continue;
            // An entry with an index code keeps the code it was stored with, and other entries
            // take the present code of their stock.
            if (entry->stock && !IsIndexType(entry->record.m_code.m_wMarket))
                entry->record.m_code = entry->stock->m_code;
            return &entry->record;
        }
    }
    if (CStockInfo* stock = GetCurStock())
        m_context.m_code = stock->m_code;
    return &m_context;
}

// Packs the period into the low word of m_nParam. The high word becomes 1 in a small view;
// otherwise it keeps its upper byte and gets 3 in its lower one. For example 0x12050006 with
// period 7 becomes 0x12030007, or 0x00010007 in a small view.
void CQKView::SetPeriod(int period)
{
    auto low = static_cast<uint32_t>(period & 0xFFFF);
    uint32_t high = static_cast<uint32_t>(m_context.m_nParam) >> 16;
    high = IsSmallView() ? 1u : ((high & 0xFF00u) | 3u);
    m_context.m_nParam = static_cast<int32_t>((high << 16) | low);
}

// -1 stands for the view's own period. The result is only returned, so the caller has to pass it
// to SetPeriod for it to take effect.
int CQKView::NextPeriod(int period) { return NextChartPeriod(period == -1 ? GetPeriod() : period); }

int CQKView::PrevPeriod(int period) { return PrevChartPeriod(period == -1 ? GetPeriod() : period); }

// Leaves an empty rectangle when the view has no window, so callers need not check for one.
void CQKView::GetDrawRect(RECT* out)
{
    if (!out)
        return;
    *out = RECT{};
    if (HWND hwnd = GetSafeHwnd())
        ::GetClientRect(hwnd, out);
}

// Marks the area of the object's old rectangle for repainting. A NULL object invalidates nothing
// and only reports whether the window is visible; a missing or hidden window, a hidden object and
// an empty rectangle give FALSE.
BOOL CQKView::InvalidateObject(CQKBase* object)
{
    HWND hwnd = GetSafeHwnd();
    if (!hwnd || !::IsWindow(hwnd))
        return FALSE;
    BOOL visible = ::IsWindowVisible(hwnd);
    if (!visible || !object)
        return visible;
    if (!object->IsVisible())
        return FALSE;
    RECT r{};
    object->GetOldRect(&r);
    // The corners must be put in order before the test below, because IsRectEmpty also takes a
    // reversed rectangle for an empty one.
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    if (::IsRectEmpty(&r))
        return FALSE;
    RECT clipped{};
    // The comparison uses the logical rectangle, so a repeated request skips the conversion, the
    // growth and the clipping.
    if (::EqualRect(&r, &g_lastInvalidRect)) {
        clipped = g_lastClippedRect;
    } else {
        // Kept before the conversion, since the next request is compared in logical coordinates.
        g_lastInvalidRect = r;
        LogicalToDeviceRect(&r);
        auto* drawObj = dynamic_cast<CQKDrawObj*>(object);
        // A selected object needs room for its handles, which lie partly outside its rectangle.
        // Together with the 4 pixels added on each side below, a device rectangle (100, 100, 200,
        // 200) becomes (92, 91, 209, 208).
        if (drawObj && drawObj->IsSelected() && m_selection.Find(object)) {
            r.left -= 4;
            r.top -= 5;
            r.right += 5;
            r.bottom += 4;
        }
        ::InflateRect(&r, 4, 4);
        RECT area{};
        GetDrawRect(&area);
        ::IntersectRect(&clipped, &r, &area);
        g_lastClippedRect = clipped;
    }
    ::InvalidateRect(hwnd, &clipped, FALSE);
    return TRUE;
}

void CQKView::DrawBackground(CDC* dc, RECT rect)
{
    // Nothing is filled on a printer context, so the paper keeps its own colour.
    if (!dc || dc->IsPrinting())
        return;
    // An empty rectangle stands for the whole client area.
    if (::IsRectEmpty(&rect))
        GetDrawRect(&rect);
    CBrush brush;
    brush.CreateSolidBrush(GetPublicData()->ColorOf(4));
    dc->FillRect(&rect, &brush);
}

void CQKView::SetWorkRect(RECT rect)
{
    if (::EqualRect(&rect, &m_workRect))
        return;
    m_workRect = rect;
    InvalidateObject(nullptr);
}

// --- objects and selection ------------------------------------------------------------

POSITION CQKView::AddObject(CQKBase* object)
{
    if (!object)
        return nullptr;
    // An object added twice keeps its first place in the drawing order; its document is still set
    // anew.
    POSITION pos = m_objects.Find(object);
    if (!pos)
        pos = m_objects.AddTail(object);
    if (auto* drawObj = dynamic_cast<CQKDrawObj*>(object))
        drawObj->SetDocument(GetDocument());
    return pos;
}

// Takes the object out of both lists without deleting it. Code that deletes a pane calls this
// first.
void CQKView::RemoveObject(CQKBase* object)
{
    if (POSITION pos = m_objects.Find(object))
        m_objects.RemoveAt(pos);
    if (POSITION pos = m_selection.Find(object))
        m_selection.RemoveAt(pos);
}

void CQKView::RemoveAllObjects()
{
    m_objects.RemoveAll();
    m_selection.RemoveAll();
}

int CQKView::ApplyStyleToObjects(int value)
{
    // Only drawing objects are told, and the base FillStateRecord does nothing, so the value
    // reaches just the classes that override it. They all get the address of the same local, which
    // is valid only during the call.
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
        auto* object = static_cast<CQKBase*>(m_objects.GetNext(pos));
        if (auto* drawObj = dynamic_cast<CQKDrawObj*>(object))
            drawObj->FillStateRecord(&value, nullptr);
    }
    return 1;
}

// --- stock list --------------------------------------------------------------------------

CPtrArray* CQKView::GetStockList()
{
    if (!m_stockList)
        m_stockList = std::make_unique<CPtrArray>();
    // An index of -1 means that there is no position in the list, so its contents are dropped at
    // each fetch. The array stays owned by the view, and the result is not NULL.
    if (m_nStockIndex == -1)
        m_stockList->RemoveAll();
    return m_stockList.get();
}

// Fills the list from source or, without one, from the market of the record, and returns the
// position of the current stock. A list from the market has no known position, so the index is set
// to -1 to force the search below.
int CQKView::SetStockList(const PageStockRecord* record, CPtrArray* source, int index)
{
    // The caller may hand back the view's own list; clearing it below would empty the source
    // before it is copied.
    if (source && source == m_stockList.get())
        return index;
    if (!m_stockList)
        m_stockList = std::make_unique<CPtrArray>();
    m_stockList->RemoveAll();
    m_nStockIndex = static_cast<int16_t>(index);
    if (!record)
        return 0;
    if (source && source->GetSize() > 0) {
        for (INT_PTR i = 0; i < source->GetSize(); ++i)
            m_stockList->Add(source->GetAt(i));
    } else if (m_pContext) {
        m_pContext->FillMarketStocks(record, m_stockList.get(), 256);
        index = -1;
    }
    // The first stock with the same code text, ignoring case, gives the position; the market type
    // is not compared. The index stays -1 when no stock matches.
    if (index == -1) {
        CString code = GetCodeString(&record->m_code);
        for (INT_PTR i = 0; i < m_stockList->GetSize(); ++i) {
            auto* stock = static_cast<CStockInfo*>(m_stockList->GetAt(i));
            if (stock && stock->GetCode().CompareNoCase(code) == 0) {
                index = static_cast<int>(i);
                break;
            }
        }
    }
    m_nStockIndex = static_cast<int16_t>(index);
    return index;
}

CStockInfo* CQKView::StepStockList(const PageStockRecord* record, BOOL forward)
{
    // Steps round the list. With 5 stocks, forward from 4 gives 0 and back from 0 gives (0 - 1 +
    // 5) % 5 = 4; count is added because a remainder of a negative number in C++ is not positive.
    // Without a list or a position in it, the context steps through the market instead.
    if (m_stockList && m_stockList->GetSize() > 0 && m_nStockIndex >= 0) {
        auto count = static_cast<int>(m_stockList->GetSize());
        int i = forward ? (m_nStockIndex + 1) % count : (m_nStockIndex - 1 + count) % count;
        m_nStockIndex = static_cast<int16_t>(i);
        return static_cast<CStockInfo*>(m_stockList->GetAt(i));
    }
    return m_pContext ? m_pContext->StepMarketStock(record, forward) : nullptr;
}

void CQKView::FreeStockList()
{
    // Frees the array but not the stocks it points to. With the index at -1, StepStockList goes to
    // the context.
    m_stockList.reset();
    m_nStockIndex = -1;
}

// --- panes ----------------------------------------------------------------------------------

void CQKView::SetPaneOption(int value)
{
    if (CViewPane* ops = PaneOps(m_pCurrentPane))
        ops->SetPaneOption(value);
}

int CQKView::UpdateCurrentPane(int value)
{
    CViewPane* ops = PaneOps(m_pCurrentPane);
    return ops ? ops->UpdatePane(value) : 0;
}

// Fills slot 1 of each pair with the other view's own pane or, failing that, with the one it has
// borrowed itself, so panes can be passed along a chain. Pairs that are empty in the other view
// keep what they hold here.
BOOL CQKView::SharePanes(CQKView* other)
{
    if (!other)
        return FALSE;
    for (int i = 0; i < PANE_PAIR_COUNT; ++i) {
        if (other->m_panes[i][0])
            m_panes[i][1] = other->m_panes[i][0];
        else if (other->m_panes[i][1])
            m_panes[i][1] = other->m_panes[i][1];
    }
    // These are raw pointers into the other view, so it has to stay alive as long as they are used
    // here.
    m_pLinkedCache = &other->m_cache;
    m_pSharedDataBuffer = &other->m_dataBuffer;
    return TRUE;
}

// An entry matches by its pane or by a record that is equal byte for byte, so a difference in
// period or page kind alone is enough to miss. A NULL list means the view's own cache.
ViewCacheEntry* CQKView::FindCacheEntry(std::vector<std::unique_ptr<ViewCacheEntry>>* list, CQKBase* key,
                                        const PageStockRecord* record)
{
    if (!list)
        list = &m_cache;
    for (auto& entry : *list) {
        if ((key && entry->key == key) ||
            (record && std::memcmp(&entry->record, record, sizeof(PageStockRecord)) == 0))
            return entry.get();
    }
    // After a miss the linked cache is searched once; the second test ends the recursion when that
    // list is the one just searched.
    if (m_pLinkedCache && m_pLinkedCache != list)
        return FindCacheEntry(m_pLinkedCache, key, record);
    return nullptr;
}

// Finds the entry of the key and returns the one after it (mode 0), the one before it (mode 1) or
// itself (mode 2). With entries A, B, C and key B, mode 1 returns A and leaves B, C. A missing
// neighbour gives NULL, though out is set by then. An entry returned in mode 2 still belongs to
// the list and must not be deleted by the caller.
ViewCacheEntry* CQKView::TakeCacheEntry(std::vector<std::unique_ptr<ViewCacheEntry>>* list, CQKBase* key,
                                        ViewCacheEntry** out, int mode)
{
    if (!list)
        list = &m_cache;
    for (size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i]->key != key)
            continue;
        if (out)
            *out = (*list)[i].get();
        size_t target = i;
        if (mode == 0)
            target = i + 1;
        else if (mode == 1) {
            if (i == 0)
                return nullptr;
            target = i - 1;
        }
        if (target >= list->size())
            return nullptr;
        if (mode == 2)
            return (*list)[target].get();
        // Modes 0 and 1 take the neighbour out of the list; the caller owns it.
        ViewCacheEntry* taken = (*list)[target].release();
        // The entry was released first, so erasing removes an empty holder and does not destroy
        // what is returned.
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(target));
        return taken;
    }
    if (m_pLinkedCache && m_pLinkedCache != list)
        return TakeCacheEntry(m_pLinkedCache, key, out, mode);
    return nullptr;
}

BOOL CQKView::DeleteCurrentCacheEntry()
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        // The second test keeps an entry with a NULL key from matching when there is no current
        // pane.
        if ((*it)->key != m_pCurrentPane || !m_pCurrentPane)
            continue;
        if ((*it)->ownsPane) {
            RemoveObject(m_pCurrentPane);
            m_pCurrentPane->Delete();
            m_pCurrentPane = nullptr;
        }
        m_cache.erase(it);
        return TRUE;
    }
    return FALSE;
}

int CQKView::GetPaneKind(const PageStockRecord* record)
{
    return record ? PaneKindOfPageKind(record->m_nPageKind) : m_nPaneKind;
}

// Goes back to the page before the current one. The neighbour is taken out of the cache and its
// record is shown through ChangeStock; after that the page being left is dropped. FALSE means
// there was nothing to go back to.
BOOL CQKView::RestorePreviousEntry()
{
    if (!m_pCurrentPane)
        return FALSE;
    // A pane that was tracking uses up this step by ending the tracking, and the page stays.
    if (m_pCurrentPane->EndTracking())
        return TRUE;
    ViewCacheEntry* current = nullptr;
    std::unique_ptr<ViewCacheEntry> previous(TakeCacheEntry(&m_cache, m_pCurrentPane, &current, 1));
    if (!previous)
        return FALSE;
    if (previous->stock && !IsIndexType(previous->record.m_code.m_wMarket))
        previous->record.m_code = previous->stock->m_code;
    // Remembered here because ChangeStock replaces or clears m_pCurrentPane.
    CQKDrawObj* leaving = m_pCurrentPane;
    ChangeStock(&previous->record, 1, 1, 0, 0);
    LayoutPanes(RECT{}, -1);
    RequestData();
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if ((*it)->key != leaving)
            continue;
        // Ownership is read before erase destroys the entry. The entry has to go before IsPaneKept
        // is asked, because that counts cache entries and would find the pane kept by its own
        // entry.
        bool owns = (*it)->ownsPane;
        m_cache.erase(it);
        if (owns && !IsPaneKept(leaving)) {
            RemoveObject(leaving);
            leaving->Delete();
        }
        break;
    }
    // The entry taken out owned its pane too; it goes unless a slot still
    // holds it.
    auto* taken = static_cast<CQKDrawObj*>(previous->key);
    // If both entries name the same pane, the loop above has already dealt with it, and the
    // comparison prevents a second Delete.
    if (previous->ownsPane && taken && taken != leaving && !IsPaneKept(taken)) {
        RemoveObject(taken);
        taken->Delete();
    }
    return TRUE;
}

// Tells whether the view still refers to the pane, borrowed slots included. A caller that means to
// delete the pane has to drop its own cache entry first.
bool CQKView::IsPaneKept(CQKBase* pane) const
{
    if (!pane)
        return false;
    if (pane == m_pCurrentPane || pane == m_pRightManager || pane == m_pBasicInfo || pane == m_pStarField ||
        pane == m_pGann)
        return true;
    for (const auto& pair : m_panes)
        if (pair[0] == pane || pair[1] == pane)
            return true;
    for (const auto& entry : m_cache)
        if (entry->key == pane)
            return true;
    return false;
}

// With keep set, the panes stay in their slots for reuse and only the lists and the current pane
// are cleared. With 0, every listed object is deleted as well.
int CQKView::ResetPanes(int keep)
{
    if (keep == 0) {
        // The pointers are copied and the list emptied before the first delete, so no destructor
        // runs while the list still names deleted objects.
        std::vector<CQKBase*> objects;
        for (POSITION pos = m_objects.GetHeadPosition(); pos;)
            objects.push_back(static_cast<CQKBase*>(m_objects.GetNext(pos)));
        m_objects.RemoveAll();
        for (CQKBase* object : objects) {
            // Slots that name the object are cleared, or a later Show method would reuse a deleted
            // pane.
            for (auto& pair : m_panes)
                for (auto*& slot : pair)
                    if (slot == object)
                        slot = nullptr;
            for (CQKDrawObj** slot : {&m_pRightManager, &m_pBasicInfo, &m_pStarField, &m_pGann})
                if (*slot == object)
                    *slot = nullptr;
            delete object;
        }
    }
    RemoveAllObjects();
    ReleaseSubViews();
    m_pCurrentPane = nullptr;
    return 1;
}

CStockInfo* CQKView::GetCurStockInfo(int)
{
    // The current pane decides alone, even when it answers NULL; the linked stock and the context
    // are asked only without a pane.
    if (m_pCurrentPane)
        return m_pCurrentPane->GetCurCode();
    if ((m_nPaneKind == 1 || m_nPaneKind == 2) && IsInSplit())
        return GetLinkedStock();
    return StockOfRecord(m_context);
}

int CQKView::SetCurStock(int value, PageStockRecord* record)
{
    int result = 0;
    if (CViewPane* ops = PaneOps(m_pCurrentPane))
        result = ops->SetCurStock(value, record);
    if (record)
        m_context.m_code = record->m_code;
    return result;
}

int CQKView::AppendCurStock(CPtrArray* stocks)
{
    if (!stocks)
        return 0;
    if (CStockInfo* stock = GetCurStock())
        stocks->Add(stock);
    // The result is the size of the whole array, not the number added, which is 0 or 1.
    return static_cast<int>(stocks->GetSize());
}

CQKDrawObj* CQKView::GetTechPane(int kind)
{
    if (kind != 4 && kind != 5)
        return nullptr;
    // Kinds 4 and 5 share the K-line pair, and the view's own pane goes before the borrowed one.
    return m_panes[PANE_PAIR_KLINE][0] ? m_panes[PANE_PAIR_KLINE][0] : m_panes[PANE_PAIR_KLINE][1];
}

int CQKView::GatherRequests(CStockInfo** stock, BYTE serial, short* count, int c, CPtrArray* extra,
                            CPtrArray* requests, CWordArray* lengths)
{
    if (!m_pCurrentPane) {
        if (count)
            *count = 0;
        return 0;
    }
    // The pointer from MakeRequest is reduced to 1 or 0, so a caller has to work from the arrays
    // and the count.
    return m_pCurrentPane->MakeRequest(stock, serial, count, c, extra, requests, lengths) ? 1 : 0;
}

void CQKView::MakeInfoPathRequest(const PageStockRecord* record, int areaId, int pageKind, CPtrArray* requests,
                                  CWordArray* lengths)
{
    const char* key = InfoPathKeyOfPageKind(pageKind);
    if (!*key || !InfoBuilder() || !requests || !lengths)
        return;
    short length = 0;
    uint8_t* packet = InfoBuilder()(record, areaId, key, 0x0502, "infopath.ini", &length);
    if (!packet)
        return;
    // Both arrays grow together, so a packet and its length share an index. The packet is not
    // freed here.
    requests->Add(packet);
    lengths->Add(static_cast<WORD>(length));
}

const char* InfoPathKeyOfPageKind(int pageKind)
{
    switch (pageKind) {
    case 105: return "%s盘后资讯路径";
    case 96: return "%s分时资讯路径";
    case 80: return "%sF10资讯路径";
    case 130: return "%s报表资讯路径";
    default: return "";
    }
}

void SetInfoFileRequestBuilder(InfoFileRequestBuilder builder) { InfoBuilder() = std::move(builder); }

void SetHistoryDayWindowHider(std::function<void()> hide) { HistoryHider() = std::move(hide); }

BOOL CQKView::AcceptsRecord(const PageStockRecord* record)
{
    return record && (record->m_nPageKind == 36 || record->m_nPageKind == 105);
}

// Compares with the view's own slot only, so a borrowed pane does not count. For a kind without a
// case here, the answer is TRUE just for a NULL pane.
BOOL CQKView::IsCurrentKindPane(CQKBase* pane)
{
    switch (m_nPaneKind) {
    case 3: return pane == m_panes[PANE_PAIR_TREND][0];
    case 4: case 5: return pane == m_panes[PANE_PAIR_KLINE][0];
    case 6: case 9: return pane == m_panes[PANE_PAIR_INDEX_TREND][0];
    case 7: return pane == m_panes[PANE_PAIR_INDEX_ADL][0];
    default: return pane == nullptr;
    }
}

BOOL CQKView::IsOneOfPanes(CQKBase* a, CQKBase* b, CQKBase* pane)
{
    // NULL stands for the current pane. If there is none either, a NULL a or b gives TRUE.
    if (!pane)
        pane = m_pCurrentPane;
    return pane == a || pane == b;
}

BOOL CQKView::CurrentPaneHasStyle(UINT mask, BOOL)
{
    return m_pCurrentPane && m_pCurrentPane->TestStyle(mask);
}

void CQKView::AddPaneStyle(UINT mask, BOOL currentOnly)
{
    if (currentOnly) {
        if (m_pCurrentPane)
            m_pCurrentPane->AddStyle(mask);
        return;
    }
    // This reaches the objects in the view's list; a pane that merely sits in a slot keeps its
    // style.
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        static_cast<CQKBase*>(m_objects.GetNext(pos))->AddStyle(mask);
}

void CQKView::RemovePaneStyle(UINT mask, BOOL currentOnly)
{
    if (currentOnly) {
        if (m_pCurrentPane)
            m_pCurrentPane->RemoveStyle(mask);
        return;
    }
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        static_cast<CQKBase*>(m_objects.GetNext(pos))->RemoveStyle(mask);
}

void CQKView::RunPaneAction(int step, int arg)
{
    CViewPane* ops = PaneOps(m_pCurrentPane);
    // One of the two checks is enough for the step to run.
    if (ops && (ops->IsStepEnabled(step) || ops->IsStepEnabled2(step)))
        ops->PaneStep(step, arg);
}

void CQKView::SetCurrentPaneName(void* a, void* b)
{
    if (CViewPane* ops = PaneOps(m_pCurrentPane))
        ops->SetPaneName(a, b);
}

void CQKView::EnableRightManager(BOOL enable)
{
    if (CViewPane* ops = PaneOps(m_pRightManager))
        ops->SetRightManagerEnabled(enable);
    // The state is kept even when there is no manager pane to tell.
    m_byRightPanel = enable ? 1 : 0;
}

void CQKView::SetLinkedSwitch(BOOL on)
{
    EnableRightManager(on);
    // Calls EnableRightManager and not this method on the linked view, so two views linked to each
    // other do not call back and forth without end.
    if (CQKView* linked = GetLinkedViewObj(); linked && linked != this)
        linked->EnableRightManager(on);
}

void CQKView::SetPageKind(int kind)
{
    if (!m_pContext)
        return;
    m_context.m_nPageKind = kind;
    // 0xFFFF marks that no type was found. If it is still there after the lookup, the stock code
    // stays and only the page kind changes.
    uint16_t type = 0xFFFF;
    CString code = IndexKeyToCode(kind, &type);
    if (type != 0xFFFF && !code.IsEmpty())
        m_context.m_code.Set(type, code.GetString());
}

// --- serialisation ------------------------------------------------------------------------------

void CQKView::Serialize(CArchive& ar)
{
    // Both branches must keep the same order: pane kind, display mode, then the context. Going
    // through int fixes the width in the archive whatever the types of the members are.
    if (ar.IsStoring()) {
        ar << static_cast<int>(m_nPaneKind) << static_cast<int>(m_nDisplayMode);
    } else {
        int kind = 0;
        int mode = 0;
        ar >> kind >> mode;
        m_nPaneKind = kind;
        m_nDisplayMode = mode;
    }
    m_context.Serialize(ar);
}

void CQKView::SerializeLayout(CArchive& ar)
{
    // A byte ahead of the layout tells the reader whether layout data follow. The layout object is
    // not created here, so it has to exist before loading.
    CObject* layout = GetLayoutObject();
    if (ar.IsStoring()) {
        ar << static_cast<BYTE>(layout ? 1 : 0);
        if (layout)
            layout->Serialize(ar);
        return;
    }
    BYTE present = 0;
    ar >> present;
    if (present == 1 && layout)
        layout->Serialize(ar);
}

void CQKView::SerializeLayoutA(CArchive& ar) { SerializeLayout(ar); }

// --- stock switch and pane factory --------------------------------------------------------------

void CQKView::DeletePane(CQKDrawObj*& pane)
{
    if (!pane)
        return;
    // The argument is a reference to a slot, which ends up NULL. It must not be m_pCurrentPane
    // itself, because this line would clear it before Delete is called.
    if (pane == m_pCurrentPane)
        m_pCurrentPane = nullptr;
    RemoveObject(pane);
    pane->Delete();
    pane = nullptr;
}

int CQKView::ShowPaneOfPair(int pair, PaneClass cls, CStockInfo* stock, int param)
{
    // The view's own pane is preferred, then the borrowed one, and only then is a new one built. A
    // borrowed pane is not moved into slot 0, since that would make this view delete it.
    CQKDrawObj*& live = m_panes[pair][0];
    CQKDrawObj* pane = live ? live : m_panes[pair][1];
    if (pane) {
        pane->AttachView(this, 1);
        pane->ApplyRecord(stock);
    } else {
        PaneCreateArgs args;
        args.view = this;
        args.stock = stock;
        args.record = &m_context;
        args.param = param;
        pane = CreatePane(cls, args);
        // On failure the current pane stays as it was.
        if (!pane)
            return 0;
        live = pane;
        pane->AttachView(this, 1);
    }
    m_pCurrentPane = pane;
    CQKDrawObj* told = live ? live : m_panes[pair][1];
    CViewPane* ops = PaneOps(told);
    OnPaneCreated(told, ops ? ops->GetDisplayKind() : 0);
    return 1;
}

int CQKView::ShowTrendPane(CStockInfo* stock)
{
    // Must be read before the call below, which fills the slot.
    bool fresh = !m_panes[PANE_PAIR_TREND][0] && !m_panes[PANE_PAIR_TREND][1];
    if (!ShowPaneOfPair(PANE_PAIR_TREND, PaneClass::Trend, stock, GetPeriod()))
        return 0;
    CQKDrawObj* pane = m_pCurrentPane;
    if (fresh)
        pane->AddStyle(0x3000);
    if (CViewPane* ops = PaneOps(pane)) {
        uint16_t cls = stock ? GetMarketClass(stock->m_code.m_wMarket) : 0;
        bool futuresOrForeign = cls == MARKET_CLASS_FUTURES || cls == MARKET_CLASS_FOREIGN_INDEX;
        // A new pane for futures or a foreign index starts at period 51. Other new panes, and any
        // pane that is shown again, take the period of the view. A NULL stock has class 0 and so
        // does not get 51.
        ops->SetPanePeriod(fresh && futuresOrForeign ? 51 : GetPeriod());
        ops->SetHistoryMode(FALSE);
    }
    return 1;
}

int CQKView::ShowIndexTrendPane(CStockInfo* stock)
{
    return ShowPaneOfPair(PANE_PAIR_INDEX_TREND, PaneClass::IndexTrend, stock, 0);
}

int CQKView::ShowIndexADLPane(CStockInfo* stock)
{
    // A fresh pane every time: the old one releases its data and goes.
    if (CQKDrawObj*& live = m_panes[PANE_PAIR_INDEX_ADL][0]) {
        // Deleting through the reference empties the slot, so ShowPaneOfPair cannot reuse the old
        // pane. If slot 1 holds a borrowed pane, that one is shown in its place.
        live->FreeData();
        DeletePane(live);
    }
    return ShowPaneOfPair(PANE_PAIR_INDEX_ADL, PaneClass::IndexADL, stock, m_context.m_nPageKind & 0xFFFF);
}

int CQKView::ShowMultiIndexPane(CStockInfo* stock, int pair)
{
    // Any number other than 2 means the first pair; the number itself also goes to the creator as
    // its parameter.
    int slot = pair == 2 ? PANE_PAIR_MULTI_INDEX2 : PANE_PAIR_MULTI_INDEX1;
    return ShowPaneOfPair(slot, PaneClass::MultiIndex, stock, pair);
}

int CQKView::ShowSHSZIndexPane(CStockInfo* stock)
{
    return ShowPaneOfPair(PANE_PAIR_SHSZ_INDEX, PaneClass::SHSZIndex, stock, 0);
}

int CQKView::ShowStarFieldPane(CStockInfo* stock)
{
    // The default has to be in place before the arguments are built, as they carry the value to
    // the creator.
    if (m_context.m_nParam == 0)
        m_context.m_nParam = 0x8100;
    if (!m_pStarField) {
        PaneCreateArgs args{this, stock, &m_context, m_context.m_nParam, 0, nullptr};
        m_pStarField = CreatePane(PaneClass::StarField, args);
        if (!m_pStarField)
            return 0;
        m_pStarField->AddStyle(0x3000);
    }
    m_pStarField->AttachView(this, 1);
    // This pane gets the stock code, while ShowPaneOfPair passes a CStockInfo. ApplyRecord takes
    // an untyped pointer, so the compiler does not catch a mix-up.
    m_pStarField->ApplyRecord(&m_context.m_code);
    m_pCurrentPane = m_pStarField;
    OnPaneCreated(m_pStarField, 0);
    return 1;
}

int CQKView::ShowGannPane(CStockInfo* stock)
{
    if (!m_pGann) {
        PaneCreateArgs args{this, stock, &m_context, 0, 0, nullptr};
        try {
            m_pGann = CreatePane(PaneClass::Gann, args);
        } catch (const std::bad_alloc&) {
            m_pGann = nullptr;
            WriteErrorLog(MODULE_DRAW_BASE, "QKViewObj", __LINE__, "无可分配内存");
            return 0;
        }
        if (!m_pGann)
            return 0;
    }
    m_pGann->AttachView(this, 1);
    m_pCurrentPane = m_pGann;
    m_pCurrentPane->ApplyRecord(stock);
    OnPaneCreated(m_pGann, 0);
    return 1;
}

int CQKView::ShowRightManagerPane(CStockInfo* stock, CStockInfo* info)
{
    if (m_pRightManager) {
        // An existing manager pane is shown again only in a view with this style bit; otherwise
        // nothing changes.
        if (!HasViewStyleB(0x1000000))
            return 0;
        m_pRightManager->AttachView(this, 1);
        m_pRightManager->ApplyRecord(stock ? stock : info);
        m_nPaneKind = 10;
        return 1;
    }
    if (!m_pContext)
        return 0;
    // The stock is taken from stock, then info, then the context's code. If none of them gives
    // one, the method returns before the view has been changed.
    if (!stock)
        stock = info ? info : StockOfRecord(m_context);
    if (!stock)
        return 0;
    ResetPanes(1);
    m_context.m_code = stock->m_code;
    PaneCreateArgs args{this, stock, &m_context, GetPaneKind(&m_context), 0, nullptr};
    m_pRightManager = CreatePane(PaneClass::RightManager, args);
    if (!m_pRightManager)
        return 0;
    m_pRightManager->AttachView(this, 1);
    m_pCurrentPane = m_pRightManager;
    m_nPaneKind = 10;
    return 1;
}

int CQKView::ShowBasicInfoTable(int a)
{
    CStockInfo* stock = StockOfRecord(m_context);
    PaneCreateArgs args{this, stock, &m_context, a, 0, nullptr};
    // In view mode 1 the pane is kept from call to call, or found in the cache by the context
    // record. In other modes it is rebuilt each time, so the new arguments reach it.
    if (IsViewMode(1)) {
        if (!m_pBasicInfo) {
            if (ViewCacheEntry* cached = FindCacheEntry(&m_cache, nullptr, &m_context))
                m_pBasicInfo = static_cast<CQKDrawObj*>(cached->key);
        }
        if (!m_pBasicInfo)
            m_pBasicInfo = CreatePane(PaneClass::BasicInfoTable, args);
    } else {
        DeletePane(m_pBasicInfo);
        m_pBasicInfo = CreatePane(PaneClass::BasicInfoTable, args);
    }
    if (!m_pBasicInfo)
        return 0;
    m_pBasicInfo->AttachView(this, 1);
    m_pCurrentPane = m_pBasicInfo;
    return 1;
}

// Shows the K-line pane, not just its indicators. A pane of the view's own takes the new stock and
// the period; otherwise one is created with the indicator set read from the settings. Slot 1 is
// not looked at.
int CQKView::InitDailyIndicators(CStockInfo* stock, int flag)
{
    CQKDrawObj*& live = m_panes[PANE_PAIR_KLINE][0];
    if (live) {
        live->AttachView(this, 1);
        if (CViewPane* ops = PaneOps(live))
            ops->ShowStockWithPeriod(stock, GetPeriod(), flag);
        m_pCurrentPane = live;
    } else {
        std::vector<CString> indicators;
        // Without a usable setting, the creator gets an empty list and not a partly filled one.
        if (ReadPageSetting(nullptr, "日线初始指标组合", "", &indicators) < 1)
            indicators.clear();
        // The list of indicators is a local, so the pane has to copy the names during creation and
        // must not keep the pointer.
        PaneCreateArgs args{this, stock, &m_context, m_nPaneKind, flag, &indicators};
        live = CreatePane(PaneClass::TechAnalysis, args);
        if (!live)
            return 0;
        m_pCurrentPane = live;
        live->AttachView(this, 1);
    }
    CViewPane* ops = PaneOps(live);
    OnPaneCreated(live, ops ? ops->GetDisplayKind() : 0);
    return 1;
}

// Maps a page kind to a pane kind and its Show method. m_nPaneKind is set before the call because
// InitDailyIndicators passes it to the creator. ChangeStock stops only at the -1 for an unknown
// kind; a 0 from a Show method does not hold it up.
int CQKView::SwitchByPageKind(PageStockRecord* record, CStockInfo* stock)
{
    int kind = record->m_nPageKind;
    int low = record->m_nParam & 0xFF;
    switch (kind) {
    case 16: case 17: case 19: case 20: case 25: case 26: case 28: case 29: case 40:
        m_nPaneKind = 6;
        return ShowIndexTrendPane(stock);
    case 18: case 27:
        m_nPaneKind = 9;
        return ShowIndexTrendPane(stock);
    case 21: case 22: case 23: case 30: case 31: case 32:
        m_nPaneKind = 7;
        return ShowIndexADLPane(stock);
    case 24:
        m_nPaneKind = 8;
        return ShowMultiIndexPane(stock, 1);
    case 33:
        m_nPaneKind = 8;
        return ShowMultiIndexPane(stock, 2);
    case 34:
        m_nPaneKind = 8;
        return ShowSHSZIndexPane(stock);
    // These kinds are accepted, but the pane stays as it is.
    case 35: case 112: case 288:
        return 1;
    case 36:
        // The chart pages drop the list, so stepping to the next stock goes through the market of
        // the context from here on.
        FreeStockList();
        m_nPaneKind = 5;
        return InitDailyIndicators(stock, 0);
    case 80: {
        CQKBase* page = ShowF10Page(record->m_nParam);
        if (page && record->m_nParam != 104 && record->m_nParam != 28490)
            page->ShowObject(TRUE, this);
        return 1;
    }
    case 96: case 113: case 115:
        FreeStockList();
        m_nPaneKind = 3;
        return ShowTrendPane(stock);
    case 97: case 98: case 99: case 101: case 102: case 103: case 104:
        m_nPaneKind = 1;
        return ShowPage97();
    case 105:
        FreeStockList();
        m_nPaneKind = 4;
        return InitDailyIndicators(stock, 0);
    case 114:
        FreeStockList();
        m_nPaneKind = 15;
        return ShowStarFieldPane(stock);
    case 116:
        FreeStockList();
        m_nPaneKind = 17;
        return ShowGannPane(stock);
    case 130: m_nPaneKind = 1; return ShowPage130();
    case 131: m_nPaneKind = 1; return ShowPage131();
    case 132: m_nPaneKind = 1; return ShowBasicInfoTable(0);
    case 134: case 135: case 136: case 137: case 144: m_nPaneKind = 1; return ShowPage134();
    case 153: m_nPaneKind = 1; return ShowPage153();
    case 256: return ShowPage256();
    case 272:
        // The low byte of the parameter selects this page, for example 0x024A, as 0x4A is 'J'. The
        // pane kind is then left alone.
        if (low == 'J')
            return ShowPage272J();
        m_nPaneKind = 2;
        return ShowPage272();
    default:
        return -1;
    }
}

// Settles the stock and page kind first and touches m_context only after that, so an unknown stock
// returns 0 with the old context intact. An accepted record then gets a full switch, an open
// K-line pane just takes the new stock, and otherwise only the context is updated.
int CQKView::ChangeStock(const PageStockRecord* source, int lookUp, int redraw, int c, int minute)
{
    if (!source)
        return 0;
    PageStockRecord record;
    // Works on a copy, because the source may be the view's own context or a cache record, and the
    // page kind and code are changed below.
    std::memcpy(&record, source, sizeof(record));
    BeforeChangeStock(&record, lookUp, redraw, c);
    if (!IsViewMode(2)) {
        UpdateCurrentPane(0);
        if (HistoryHider())
            HistoryHider()();
    }
    if (!m_pContext)
        return 0;
    int kind = record.m_nPageKind;
    CStockInfo* stock = nullptr;
    // These pages do not depend on a stock, so a code that is not found must not stop them.
    bool pageOnly = InRange(kind, 97, 104) || InRange(kind, 130, 153) || kind == 80 || kind == 114 || kind == 256 ||
                    kind == 272;
    if (lookUp && !pageOnly) {
        CString code = GetCodeString(&record.m_code);
        // The market of the record is tried first, then 0 in its place. The code is copied back
        // from the stock found, as its market type may differ from the one asked for.
        stock = FindStock(code, record.m_code.m_wMarket, FIND_BY_CODE, FALSE);
        if (!stock)
            stock = FindStock(code, 0, FIND_BY_CODE, FALSE);
        if (!stock)
            return 0;
        record.m_code = stock->m_code;
        bool index = IsIndexType(stock->m_code.m_wMarket);
        int minuteKind = GetStockKind(&stock->m_code);
        if (HasPageOption(1024)) {
            kind = 96;
        } else if (kind == 36 || kind == 105) {
            // Page kind 36 is used for an index and 105 for other stocks, so going from one to the
            // other changes the page: an index asked for with 105 gets 36 and ends up with pane
            // kind 5.
            kind = index ? 36 : 105;
        } else if (kind == 96 || kind == 113 || kind == 115) {
            if (index && !HasViewStyle(0x10000))
                kind = minuteKind;
        } else if (kind != 114 && kind != 116 && kind != 272 && index && !InRange(kind, 16, 34)) {
            kind = minuteKind;
            if (kind == 96 || kind == 113 || kind == 115)
                record.m_nParam |= 0x30;
        }
        record.m_nPageKind = kind;
    }
    // Overrides whatever page kind was worked out above.
    if (minute)
        record.m_nPageKind = 96;
    if (!stock)
        stock = StockOfRecord(record);

    if (AcceptsRecord(&record)) {
        m_nPaneKind = 0;
        ResetPanes(1);
        // The context must be stored before the switch, because the creators get a pointer to it
        // and the period is read from it.
        SetContextBlock(&record);
        OnContextChanged(&record);
        RecalcViewLayout();
        // A view that manages itself ends here with its own result, and no pane is switched.
        if (int self = IsSelfManaged())
            return self;
        PrepareSwitch();
        if (lookUp) {
            // The range covers all the cases of SwitchByPageKind. Without lookUp no pane is shown,
            // although the rest of the update still runs.
            if (record.m_nPageKind < 16 || record.m_nPageKind > 288 || SwitchByPageKind(&record, stock) < 0)
                return 0;
        }
        if (redraw)
            m_pContext->RefreshContext(0, 0);
        // The layout is worked out again because the call above ran before the new pane was in
        // place.
        RecalcViewLayout();
        AfterChangeStock(1);
        // Reached only when the switch was not refused, so this holds the last record that was
        // really applied.
        std::memcpy(&m_lastApplied, &record, sizeof(record));
        return 1;
    }
    // A view that is showing K-lines keeps doing so and only takes the new stock, whatever page
    // was asked for. The test comes before ResetPanes, which clears m_pCurrentPane.
    if ((IsInSplit() || m_pCurrentPane) && (m_nPaneKind == 4 || m_nPaneKind == 5)) {
        ResetPanes(1);
        SetContextBlock(&record);
        OnContextChanged(&record);
        RecalcViewLayout();
        return InitDailyIndicators(stock, 0);
    }
    record.m_nPageKind = 105;
    SetContextBlock(&record);
    OnContextChanged(&record);
    RecalcViewLayout();
    // 0 tells the caller that no pane was shown, even though the context has changed.
    return 0;
}
