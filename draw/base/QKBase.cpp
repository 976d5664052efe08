/*
 * Implements the shared behaviour of on-screen objects, from identity, rectangle and repaint to
 * mouse dragging, archiving and searching answer packets for a stock. A drag runs from
 * OnLButtonDown through the modal loop in TrackDrag to the virtual MoveTo, and the parent is told
 * last. The packet finders share one bounds-checked reader and fall back on GetCurCode when no
 * stock is given, so a derived object supplies its own stock by overriding that method. Repainting
 * goes through the view, with m_oldRect holding the area to redraw. A group stores ids rather than
 * pointers and looks each one up among its parent's children, so an id that no longer resolves is
 * passed over.
 */
#include "draw/base/QKBase.h"

#include <cstring>
#include <vector>

#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/RecordHelpers.h"
#include "core/StockInfo.h"
#include "draw/base/AnswerChecks.h"
#include "draw/base/MainContext.h"
#include "draw/base/NumberFormat.h"
#include "draw/base/OwnerKeys.h"
#include "draw/base/QKView.h"
#include "draw/base/WindowBitmap.h"
#include "platform/base/Archive.h"
#include "platform/controls/MessageBox.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"

namespace {

UINT g_objectIdCounter = 0;

// Copies the bytes because a packet field need not be aligned for a direct 32-bit read.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v = 0;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// The count at byte 16 of a list answer, or -1 when the header is not
// inside the answer (an answer of unknown length has none).
int ItemCount(const AnswerBytes& answer)
{
    uint32_t count = 0;
    // The loops over items use a signed int, so a count such as 0x80000000 is refused here instead
    // of turning negative. The -1 result makes those loops run zero times.
    if (!answer.U32(16, &count) || count > static_cast<uint32_t>(INT32_MAX))
        return -1;
    return static_cast<int>(count);
}

// Walks items of headSize bytes whose u32 record count is at countOffset,
// records of recordSize bytes each; the distance of the stock's item back to
// the first, or -1.
int FindItem(const void* answer, const StockCode* code, int headSize, int countOffset, int recordSize, int length)
{
    // With headSize 12 and recordSize 24, a first item holding 2 records takes 12 + 48 = 60 bytes.
    // A match on the second item is then found at byte 80 and returns -60. Since a later item lies
    // at least headSize bytes back, no real distance can be mistaken for the -1 of a failed
    // search.
    const AnswerBytes bytes(answer, length);
    const int count = ItemCount(bytes);
    size_t at = ANSWER_ITEMS_OFFSET;
    for (int i = 0; i < count; ++i) {
        StockCode itemCode;
        uint32_t n = 0;
        // The whole head must lie inside the answer before its code and count are used. A cut-off
        // item ends the search as not found.
        if (!bytes.Has(at, static_cast<size_t>(headSize)) || !bytes.Read(at, &itemCode) ||
            !bytes.U32(at + static_cast<size_t>(countOffset), &n))
            return -1;
        if (IsSameStock(&itemCode, code))
            return -static_cast<int>(at - ANSWER_ITEMS_OFFSET);
        // The record count comes from the packet, so the records are checked against the answer's
        // length before the position advances. Without this a huge count could carry the position
        // past the end or wrap it round.
        if (!bytes.HasItems(at + static_cast<size_t>(headSize), n, static_cast<size_t>(recordSize)))
            return -1;
        at += static_cast<size_t>(headSize) + static_cast<size_t>(recordSize) * n;
    }
    return -1;
}

HWND ViewWindow(CQKView* view) { return view ? view->GetSafeHwnd() : nullptr; }

}  // namespace

IMPLEMENT_DYNCREATE(CQKBase, CObject)
IMPLEMENT_DYNCREATE(CQKDrawObj, CQKBase)

int CDataReceiver::ForwardUpdate(void*, void* pNewData, CQKView* pView, int length)
{
    // The first argument is dropped and the result is a fixed -1. An object that overrides only
    // OnUpdate therefore receives the packets of both forwarding calls.
    OnUpdate(pNewData, pView, length);
    return -1;
}

int CDataReceiver::ForwardUpdate2(void*, void* pNewData, CQKView* pView, int length)
{
    OnUpdate(pNewData, pView, length);
    return -1;
}

BOOL IsSameStock(const StockCode* a, const StockCode* b)
{
    if (!a || !b)
        return FALSE;
    if (a->m_wMarket != b->m_wMarket)
        return FALSE;
    return GetCodeString(a).CompareNoCase(GetCodeString(b)) == 0 ? TRUE : FALSE;
}

// --- CQKBase -------------------------------------------------------------------------

CQKBase::CQKBase() : m_nId(++g_objectIdCounter), m_nOwnerKey(RegisterOwnerKey(this))
{
    if (CMainContext* context = GetMainContext(nullptr))
        m_pView = context->GetDefaultView();
}

CQKBase::CQKBase(const RECT* rect) : m_nId(++g_objectIdCounter), m_nOwnerKey(RegisterOwnerKey(this))
{
    if (rect)
        m_rect = *rect;
}

CQKBase::~CQKBase() { ReleaseOwnerKey(m_nOwnerKey); }

UINT CQKBase::GetIdCounter() { return g_objectIdCounter; }

// The order of the fields is the archive format, so the storing and loading halves must change
// together. Name, children, parent, view, status, drag mode and owner key are not stored and keep
// what the constructor or the creator gave them.
void CQKBase::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<UINT>(m_nId);
        ar << static_cast<int>(m_rect.left) << static_cast<int>(m_rect.top) << static_cast<int>(m_rect.right)
           << static_cast<int>(m_rect.bottom);
        ar << static_cast<int>(m_oldRect.left) << static_cast<int>(m_oldRect.top)
           << static_cast<int>(m_oldRect.right) << static_cast<int>(m_oldRect.bottom);
        ar << m_dwUserData[0] << m_dwUserData[1] << m_dwStyle << static_cast<BYTE>(m_byVisible);
        return;
    }
    // The values are read as plain int, the type they were written with, and then split: the first
    // four form m_rect and the last four m_oldRect.
    int r[8] = {};
    UINT id = 0;
    ar >> id;
    for (int& v : r)
        ar >> v;
    BYTE visible = 0;
    ar >> m_dwUserData[0] >> m_dwUserData[1] >> m_dwStyle >> visible;
    m_nId = id;
    m_rect = RECT{r[0], r[1], r[2], r[3]};
    m_oldRect = RECT{r[4], r[5], r[6], r[7]};
    m_byVisible = visible;
}

BOOL CQKBase::IsOwnKind() const { return IsKindOf(RUNTIME_CLASS(CQKBase)); }

void CQKBase::MoveTo(RECT rect)
{
    // The base SetRect only returns FALSE, so an object moves here only if its class overrides
    // SetRect. Without a view the request is ignored.
    if (m_pView)
        SetRect(&rect, m_pView);
}

void CQKBase::ShowObject(BOOL show, CQKView* view)
{
    if (static_cast<uint8_t>(show) == m_byVisible)
        return;
    CQKView* target = view ? view : m_pView;
    m_byVisible = static_cast<uint8_t>(show);
    // Only drawing objects ask for a repaint. m_oldRect is set first because it carries the area
    // to redraw.
    if (target && dynamic_cast<CQKDrawObj*>(this)) {
        m_oldRect = m_rect;
        target->InvalidateObject(this);
    }
}

RECT* CQKBase::GetRect(RECT* out) const
{
    if (out)
        *out = m_rect;
    return out;
}

RECT* CQKBase::GetOldRect(RECT* out) const
{
    if (out)
        *out = m_oldRect;
    return out;
}

BOOL CQKBase::GetDragClipRect(RECT* out, int, int)
{
    // The result is in screen coordinates, which ClipCursor needs. A window at {100, 100, 500,
    // 400} gives {110, 115, 490, 385}.
    HWND hwnd = ViewWindow(m_pView);
    if (!out || !hwnd || !::GetWindowRect(hwnd, out))
        return FALSE;
    out->left += 10;
    out->right -= 10;
    out->top += 15;
    out->bottom -= 15;
    return TRUE;
}

void CQKBase::InvalidateSubRect(int left, int top, int right, int bottom)
{
    if (!m_pView)
        return;
    // m_oldRect is borrowed to pass the smaller area to the view and put back afterwards, so the
    // object's own record of its old place survives.
    RECT saved = m_oldRect;
    m_oldRect = RECT{left, top, right, bottom};
    m_pView->InvalidateObject(this);
    m_oldRect = saved;
}

void CQKBase::Invalidate(CQKView* view)
{
    CQKView* target = view ? view : m_pView;
    if (target)
        target->InvalidateObject(this);
}

int CQKBase::SaveAs(CString path, int format, CWnd* window)
{
    if (format != 2) {
        AfxMessageBox("对不起，此页面仅支持图形方式的导出！");
        return 0;
    }
    if (!SaveWindowBitmap(window, path)) {
        AfxMessageBox("保存失败");
        return -1;
    }
    return 0;
}

BOOL CQKBase::OnLButtonDown(UINT, int x, int y, void*)
{
    RECT clip{};
    if (!IsVisible() || !GetDragClipRect(&clip, x, y))
        return FALSE;
    // The starting bounds are kept so that a plain click, which leaves the rectangle where it was,
    // returns FALSE and triggers no layout or parent notice.
    RECT start{};
    GetBoundRect(&start);
    RECT tracked = TrackDrag(x, y, clip);
    if (::EqualRect(&tracked, &start))
        return FALSE;
    // The order matters: the object takes its new place, then lays itself out, and only then does
    // the parent hear of it, so OnChildMoved sees the final position.
    MoveTo(tracked);
    RecalcLayout();
    if (m_pParent)
        m_pParent->OnChildMoved(this);
    return TRUE;
}

// Runs its own message loop until the drag ends, so the caller gets the final rectangle as a
// return value. It needs a view window, which OnLButtonDown has established through
// GetDragClipRect. The object itself is not moved here; only an inverted rectangle follows the
// mouse.
RECT CQKBase::TrackDrag(int x, int y, const RECT& clip)
{
    HWND hwnd = ViewWindow(m_pView);
    RECT start{};
    GetBoundRect(&start);
    ::ClipCursor(&clip);
    ::SetCapture(hwnd);
    CClientDC dc(CWnd::FromHandle(hwnd));
    // A white brush inverts every pixel: the whole rectangle shows inverted.
    CBrush invert;
    invert.CreateSolidBrush(RGB(255, 255, 255));
    SIZE size{start.right - start.left, start.bottom - start.top};
    dc.DrawDragRect(&start, size, nullptr, size, &invert, &invert);
    RECT tracked = start;
    MSG msg{};
    // Capture is tested on every round, so the loop also ends when another window takes the mouse
    // during the drag.
    while (::GetCapture() == hwnd) {
        // GetMessage returns 0 for WM_QUIT and has then removed it from the queue. It is posted
        // again so that the program's outer loop still sees it and ends.
        if (!::GetMessage(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == WM_MOUSEMOVE) {
            // The coordinates are signed 16-bit values: with the mouse captured, a point left of
            // or above the client area is negative. A low word of 0xFFF6 must read as -10, not
            // 65526.
            int dx = static_cast<short>(LOWORD(msg.lParam)) - x;
            int dy = static_cast<short>(HIWORD(msg.lParam)) - y;
            // Each step offsets the starting rectangle by the total distance from the click, so
            // errors can't add up over many moves.
            RECT next = start;
            if (m_byDragMode != 1)
                ::OffsetRect(&next, dx, 0);
            if (m_byDragMode != 0)
                ::OffsetRect(&next, 0, dy);
            // Passing the previous rectangle lets the call erase it while drawing the new one,
            // since inverting the same pixels twice restores them.
            dc.DrawDragRect(&next, size, &tracked, size, &invert, &invert);
            tracked = next;
            continue;
        }
        if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || msg.message == WM_LBUTTONUP ||
            msg.message == WM_RBUTTONDOWN)
            break;
        // Other keys are swallowed during the drag, so no shortcut can act on an object that is
        // half moved.
        if (msg.message == WM_KEYDOWN)
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    // An empty new rectangle leaves only the erasing of the last one, so no inverted area stays on
    // the screen.
    RECT none{};
    dc.DrawDragRect(&none, SIZE{0, 0}, &tracked, size, &invert, &invert);
    if (::GetCapture() == hwnd)
        ::ReleaseCapture();
    ::ClipCursor(nullptr);
    return tracked;
}

void* CQKBase::MakeRequest(CStockInfo**, BYTE, short* length, int, CPtrArray*, CPtrArray*, CWordArray*)
{
    // A zero length tells the caller that there is nothing to send.
    if (length)
        *length = 0;
    return nullptr;
}

int CQKBase::FindCodeInAnswer(const void* answer, CStockInfo* info, int answerLength)
{
    if (!info)
        info = GetCurCode();
    if (!answer || !info)
        return -1;
    return FindItem(answer, &info->m_code, 12, 8, 24, answerLength);
}

int CQKBase::FindCodeInAnswer2(const void* answer, CStockInfo* info, int answerLength)
{
    if (!info)
        info = GetCurCode();
    if (!answer || !info)
        return -1;
    return FindItem(answer, &info->m_code, 20, 16, 8, answerLength);
}

int CQKBase::FindQuoteRecord(const void* answer, const void** out, const StockCode* code, int answerLength)
{
    if (!answer || !code)
        return -1;
    const AnswerBytes bytes(answer, answerLength);
    const int count = ItemCount(bytes);
    size_t at = ANSWER_ITEMS_OFFSET;
    for (int i = 0; i < count; ++i) {
        const size_t size = QuoteItemSize(bytes, at);
        // A size of 0 means no usable item at this position. Going on would also never advance, so
        // the search ends.
        if (size == 0)
            return -1;
        StockCode itemCode;
        bytes.Read(at, &itemCode);
        if (IsSameStock(&itemCode, code)) {
            // The pointer leads into the answer buffer, not to a copy, and is valid only as long
            // as that buffer.
            if (out)
                *out = bytes.data() + at;
            return i;
        }
        at += size;
    }
    return -1;
}

int CQKBase::FindCodeInAnswerList(const void* answer, const void** out, CStockInfo* info, CPtrArray* list, int,
                                  int answerLength)
{
    if (!info)
        info = GetCurCode();
    // out must be given even when a list is used, although only the search without a list writes
    // to it.
    if (!out || !info || !answer)
        return -1;
    if (!list)
        return FindQuoteRecord(answer, out, &info->m_code, answerLength);
    const AnswerBytes bytes(answer, answerLength);
    const int count = ItemCount(bytes);
    size_t at = ANSWER_ITEMS_OFFSET;
    for (int i = 0; i < count; ++i) {
        const size_t size = QuoteItemSize(bytes, at);
        if (size == 0)
            break;
        StockCode itemCode;
        bytes.Read(at, &itemCode);
        // The list receives pointers into the answer, so it must not outlive the buffer. Entries
        // it held before the call stay and count in the returned size: 2 old entries and 3 matches
        // return 5.
        if (IsSameStock(&itemCode, &info->m_code))
            list->Add(const_cast<uint8_t*>(bytes.data() + at));
        at += size;
    }
    return static_cast<int>(list->GetSize());
}

BOOL CQKBase::IsCodeEqual(const void* answer, CStockInfo* info)
{
    if (!info)
        info = GetCurCode();
    if (!answer || !info)
        return FALSE;
    StockCode code;
    std::memcpy(&code, static_cast<const uint8_t*>(answer) + 8, sizeof(code));
    if (code.m_wMarket == 0)
        return FALSE;
    // The packet's code is looked up first, and the market and code of the entry found are what is
    // compared. A code the lookup doesn't know is never equal.
    CStockInfo* found = FindStockByCodeOnly(&code);
    return found && IsSameStock(&found->m_code, &info->m_code) ? TRUE : FALSE;
}

BOOL CQKBase::IsOwnerOf(const void* answer) const
{
    return answer && ReadU32(static_cast<const uint8_t*>(answer) + 4) == m_nOwnerKey ? TRUE : FALSE;
}

void CQKBase::Enable(BOOL enable)
{
    if (enable)
        m_dwStyle &= ~QKSTYLE_DISABLED;
    else
        m_dwStyle |= QKSTYLE_DISABLED;
}

CString* CQKBase::GetSaveFolder(CString* out)
{
    if (out)
        *out = GetFolderPath(FOLDER_SAVE_DRAW);
    return out;
}

CString* CQKBase::GetExportText(CString* out, int, CString, int)
{
    if (out)
        out->Empty();
    return out;
}

CQKView* CQKBase::GetView()
{
    // Objects built from a rectangle start without a view, so this falls back on the default one.
    // The repaint and drag methods read m_pView directly and don't use this fallback.
    if (m_pView)
        return m_pView;
    CMainContext* context = GetMainContext(nullptr);
    return context ? context->GetDefaultView() : nullptr;
}

void CQKBase::SetName(const char* name)
{
    // The fixed "%s" keeps a percent sign in the name from being read as a format. NULL leaves the
    // old name in place.
    if (name)
        m_strName.Format("%s", name);
}

BOOL CQKBase::SetObjectId(UINT id, BYTE dragMode)
{
    // Ids up to the counter may already belong to constructed objects. With the counter at 40, id
    // 40 is refused and 41 accepted; a refusal leaves the drag mode unchanged too.
    if (id <= g_objectIdCounter)
        return FALSE;
    m_nId = id;
    m_byDragMode = dragMode;
    return TRUE;
}

CQKBase* CQKBase::FindChild(UINT id) const
{
    // Searches direct children only, not their children, and skips empty slots.
    for (int i = 0; i < m_children.GetSize(); ++i) {
        auto* child = static_cast<CQKBase*>(m_children[i]);
        if (child && child->m_nId == id)
            return child;
    }
    return nullptr;
}

CQKBase* CQKBase::GetChildAt(int index) const
{
    auto i = static_cast<short>(index);
    if (i < 0 || i >= m_children.GetSize())
        return nullptr;
    return static_cast<CQKBase*>(m_children[i]);
}

// --- CQKDrawObj ----------------------------------------------------------------------

CQKDrawObj::CQKDrawObj() = default;
CQKDrawObj::CQKDrawObj(const RECT* rect) : CQKBase(rect) {}
CQKDrawObj::~CQKDrawObj() = default;

void CQKDrawObj::Serialize(CArchive& ar)
{
    CQKBase::Serialize(ar);
    // The document pointer is taken from the archive on loading, as a stored pointer would mean
    // nothing in a later run. The stock is not archived.
    if (ar.IsLoading())
        m_pDocument = ar.m_pDocument;
}

BOOL CQKDrawObj::IsOwnKind() const { return IsKindOf(RUNTIME_CLASS(CQKDrawObj)); }

// After this GetCurCode returns NULL, so the packet finders find nothing unless the caller names a
// stock.
void CQKDrawObj::FreeData() { m_pStock.reset(); }

BOOL CQKDrawObj::SetRect(const RECT* rect, CQKView* view)
{
    if (!rect)
        return FALSE;
    // Without a view only the position is stored; m_oldRect keeps its value and nothing is
    // repainted.
    if (!view) {
        m_rect = *rect;
        return TRUE;
    }
    // Two repaints are needed, one for the place being left and one for the new place. Dropping
    // the first would leave the old image on the screen.
    m_oldRect = m_rect;
    view->InvalidateObject(this);
    m_rect = m_oldRect = *rect;
    view->InvalidateObject(this);
    return TRUE;
}

void CQKDrawObj::ShowObject(BOOL show, CQKView* view)
{
    if (static_cast<uint8_t>(show) == m_byVisible)
        return;
    m_byVisible = static_cast<uint8_t>(show);
    for (INT_PTR i = m_children.GetSize() - 1; i >= 0; --i) {
        // The qualified call bypasses a child's own override, so the change reaches direct
        // children but not their children. A child that already has the wanted state does nothing.
        if (auto* child = static_cast<CQKBase*>(m_children[i]))
            child->CQKBase::ShowObject(show, view);
    }
    CQKView* target = view ? view : m_pView;
    if (target) {
        m_oldRect = m_rect;
        target->InvalidateObject(this);
    }
}

CStockInfo* CQKDrawObj::GetCurCode() { return m_pStock.get(); }

BOOL CQKDrawObj::UpdateStockInfo(const CStockInfo* info)
{
    // Only refreshes the stock already shown; a record for another stock is refused. SetStockInfo
    // is the method that changes the stock.
    if (!m_pStock || !info || !(m_pStock->m_code == info->m_code))
        return FALSE;
    m_pStock->CopyFrom(info);
    return TRUE;
}

POINT* CQKDrawObj::GetHandle(POINT* out, int handle)
{
    if (!out)
        return out;
    // Handles run clockwise from the top left corner, odd numbers at corners and even ones at the
    // middle of edges. For {10, 20, 110, 60} the centre is (60, 40), so handle 4 is (110, 40).
    // HitTestHandle, MoveHandleTo and GetHandleCursor rely on the same numbering.
    const RECT& r = m_rect;
    int cx = r.left + (r.right - r.left) / 2;
    int cy = r.top + (r.bottom - r.top) / 2;
    switch (handle) {
    case 2: *out = POINT{cx, r.top}; break;
    case 3: *out = POINT{r.right, r.top}; break;
    case 4: *out = POINT{r.right, cy}; break;
    case 5: *out = POINT{r.right, r.bottom}; break;
    case 6: *out = POINT{cx, r.bottom}; break;
    case 7: *out = POINT{r.left, r.bottom}; break;
    case 8: *out = POINT{r.left, cy}; break;
    default: *out = POINT{r.left, r.top}; break;
    }
    return out;
}

HCURSOR CQKDrawObj::GetHandleCursor(int handle)
{
    int id = 0;
    // Opposite handles resize along the same line and so share a cursor.
    switch (handle) {
    case 1: case 5: id = 32642; break;
    case 2: case 6: id = 32645; break;
    case 3: case 7: id = 32643; break;
    case 4: case 8: id = 32644; break;
    default: return nullptr;
    }
    return ::LoadCursor(nullptr, MAKEINTRESOURCE(id));
}

void CQKDrawObj::DrawTracker(CDC* dc, int state, const RECT* clip)
{
    if (!dc || !Intersects(clip) || !TestStyle(QKSTYLE_TRACKER) || (state != 1 && state != 2))
        return;
    for (int h = 1; h <= GetHandleCount(); ++h) {
        POINT p{};
        GetHandle(&p, h);
        // A subclass can return (-1, -1) for a handle that is not in use; HitTestHandle honours
        // the same mark.
        if (p.x == -1 && p.y == -1)
            continue;
        // The square is centred on the handle: x = 100 covers 98 to 102. Because it inverts, a
        // second identical call removes it.
        dc->PatBlt(p.x - 2, p.y - 2, 5, 5, DSTINVERT);
    }
}

void CQKDrawObj::SetSize(const SIZE* size, CQKView* view)
{
    if (!size)
        return;
    RECT r{m_rect.left, m_rect.top, m_rect.left + size->cx, m_rect.top + size->cy};
    SetRect(&r, view);
}

int CQKDrawObj::HitTestHandle(int x, int y, CQKView* view, int, int)
{
    for (int h = 1; h <= GetHandleCount(); ++h) {
        POINT p{};
        GetHandle(&p, h);
        // For an unused handle this rectangle stays empty, and PtInRect never reports a point
        // inside an empty rectangle.
        RECT r{};
        if (p.x != -1 || p.y != -1) {
            // The box is built in device units and converted back, so its size on screen doesn't
            // depend on the view's scale. The point being tested is in logical units.
            if (view)
                view->LogicalToDevicePoint(&p);
            r = RECT{p.x - 3, p.y - 3, p.x + 3, p.y + 3};
            if (view)
                view->DeviceToLogicalRect(&r);
        }
        POINT hit{x, y};
        // PtInRect leaves out the right and bottom edges, so without a view a handle at x = 100
        // catches 97 to 102.
        if (::PtInRect(&r, hit))
            return h;
    }
    return 0;
}

BOOL CQKDrawObj::Intersects(const RECT* rect)
{
    if (TestStyle(QKSTYLE_NO_INTERSECT) || !m_byVisible || ::IsRectEmpty(&m_rect) || !rect)
        return FALSE;
    RECT out{};
    // Rectangles that merely touch don't intersect: {0, 0, 10, 10} and {10, 0, 20, 10} give FALSE.
    return ::IntersectRect(&out, &m_rect, rect);
}

BOOL CQKDrawObj::MoveHandleTo(int handle, int x, int y, CQKView* view)
{
    // A corner handle moves two edges and a middle handle one, while the rest stay fixed. Moving
    // handle 4 of {10, 10, 50, 40} to x = 70 gives {10, 10, 70, 40}, whatever y is.
    RECT r = m_rect;
    switch (handle) {
    case 2: r.top = y; break;
    case 3: r.right = x; r.top = y; break;
    case 4: r.right = x; break;
    case 5: r.right = x; r.bottom = y; break;
    case 6: r.bottom = y; break;
    case 7: r.left = x; r.bottom = y; break;
    case 8: r.left = x; break;
    default: r.left = x; r.top = y; break;
    }
    return SetRect(&r, view);
}

void CQKDrawObj::SetStockInfo(const CStockInfo* info)
{
    if (!info)
        return;
    // The record is created once and then overwritten in place, so a pointer from GetCurCode stays
    // valid across a change of stock, until FreeData.
    if (!m_pStock)
        m_pStock = std::make_unique<CStockInfo>();
    m_pStock->CopyFrom(info);
}

void CQKDrawObj::FormatUIntText(UINT value, long reference, short decimals, int divisor, char* out, UINT flags)
{
    // Goes through double because it holds every 32-bit unsigned value exactly, while 3000000000
    // would not fit a signed 32-bit number. Note that decimals and divisor change places in the
    // call.
    FormatDoubleText(static_cast<double>(value), static_cast<int32_t>(reference), divisor, decimals, out, flags);
}

void CQKDrawObj::FormatDoubleValueText(double value, long reference, short decimals, int divisor, char* out,
                                       UINT flags)
{
    FormatDoubleText(value, static_cast<int32_t>(reference), divisor, decimals, out, flags);
}

void CQKDrawObj::FormatLongText(long value, long reference, int divisor, short decimals, char* out, UINT flags)
{
    FormatNumberText(static_cast<int32_t>(value), static_cast<int32_t>(reference), divisor, decimals, out, flags);
}

// --- CDrawObjGroup ---------------------------------------------------------------------

CDrawObjGroup::CDrawObjGroup() { SetStatus(QKSTATUS_GROUP); }

CDrawObjGroup::CDrawObjGroup(const RECT* rect, CQKView* view, CQKBase* parent) : CQKBase(rect)
{
    m_pView = view;
    m_pParent = parent;
    SetStatus(QKSTATUS_GROUP);
}

// Without a parent no id resolves, and the group then acts as if it had no figures although its
// ids remain.
CQKBase* CDrawObjGroup::FindMember(UINT id) const { return m_pParent ? m_pParent->FindChild(id) : nullptr; }

void CDrawObjGroup::CopyFrom(const CDrawObjGroup* other)
{
    // Copying a group onto itself must stop here, because the next step empties the list that
    // would be read. The view is not copied, and no figure is moved.
    if (!other || other == this)
        return;
    m_members.RemoveAll();
    for (INT_PTR i = 0; i < other->m_members.GetSize(); ++i)
        m_members.Add(other->m_members[i]);
    m_rect = other->m_rect;
    m_pParent = other->m_pParent;
}

void CDrawObjGroup::AddMember(UINT id, BOOL unite)
{
    RECT r{};
    // Uniting a first member at {0, 0, 100, 50} with a new one at {100, 0, 200, 50} gives {0, 0,
    // 200, 50} for the whole group. Without unite the rectangle stays empty, and MoveTo then
    // places the new figure on the group's present one.
    if (unite) {
        if (CQKBase* first = GetFirstMember())
            first->GetBoundRect(&r);
        if (CQKBase* added = FindMember(id)) {
            RECT b{};
            added->GetBoundRect(&b);
            RECT u{};
            ::UnionRect(&u, &r, &b);
            r = u;
        }
    }
    // The id is added before the move so that the new figure receives the shared rectangle as
    // well.
    m_members.Add(id);
    MoveTo(r);
}

void CDrawObjGroup::MoveTo(RECT rect)
{
    // An empty rectangle means keeping the current one and applying it to the members again, which
    // RemoveMember and AddMember use.
    if (!::IsRectEmpty(&rect))
        m_rect = rect;
    for (INT_PTR i = 0; i < m_members.GetSize(); ++i)
        if (CQKBase* member = FindMember(m_members[i]))
            member->MoveTo(m_rect);
}

void CDrawObjGroup::RemoveMember(UINT id, BOOL relayout)
{
    // Runs backwards so that a removal doesn't shift entries still to be visited. It takes out
    // every copy of the id, since AddMember doesn't check for duplicates.
    for (INT_PTR i = m_members.GetSize() - 1; i >= 0; --i)
        if (m_members[i] == id)
            m_members.RemoveAt(i);
    if (relayout)
        MoveTo(RECT{});
}

BOOL CDrawObjGroup::HasMember(UINT id) const
{
    short index = 0;
    return IndexOfMember(id, &index);
}

BOOL CDrawObjGroup::IndexOfMember(UINT id, short* out) const
{
    // Gives the first position of the id; when it is absent, *out is left unchanged.
    for (INT_PTR i = 0; i < m_members.GetSize(); ++i) {
        if (m_members[i] == id) {
            if (out)
                *out = static_cast<short>(i);
            return TRUE;
        }
    }
    return FALSE;
}

CQKBase* CDrawObjGroup::GetMemberAt(int index) const
{
    if (index < 0 || index >= m_members.GetSize())
        return nullptr;
    return FindMember(m_members[index]);
}

CQKBase* CDrawObjGroup::GetFirstMember() const { return GetMemberAt(0); }

// An empty group asks for index -1, which GetMemberAt answers with NULL.
CQKBase* CDrawObjGroup::GetLastMember() const { return GetMemberAt(static_cast<int>(m_members.GetSize()) - 1); }

// --- group members ------------------------------------------------------------------------

namespace {

template <typename Visit>
void ForEachMember(const CDrawObjGroup& group, Visit visit)
{
    for (int i = 0; i < group.GetMemberCount(); ++i) {
        CQKBase* member = group.GetMemberAt(i);
        // The cast gives NULL both for an id that doesn't resolve and for a figure without the
        // CGroupMember interface, so either is skipped. The visitor gets both views of the figure
        // because the object id is on CQKBase.
        if (auto* ops = dynamic_cast<CGroupMember*>(member))
            visit(member, *ops);
    }
}

}  // namespace

void CDrawObjGroup::SetMemberEngineFlags(uint32_t mask)
{
    ForEachMember(*this, [&](CQKBase*, CGroupMember& m) {
        if (m.IsMinuteFigure())
            m.SetEngineFlags(mask);
    });
}

void CDrawObjGroup::ClearMemberEngineFlags(uint32_t mask)
{
    ForEachMember(*this, [&](CQKBase*, CGroupMember& m) {
        if (m.IsMinuteFigure())
            m.ClearEngineFlags(mask);
    });
}

void CDrawObjGroup::ChangeMemberEngineFlags(int type, uint32_t mask)
{
    ForEachMember(*this, [&](CQKBase*, CGroupMember& m) {
        // The test here is for an engine, so this also reaches figures other than minute ones,
        // unlike the two methods above.
        if (!m.HasEngine())
            return;
        if (type == 1)
            m.SetEngineFlags(mask);
        else if (type == -1)
            m.ClearEngineFlags(mask);
        else if (type == 2)
            m.ApplyEngineSetting(mask);
    });
}

void CDrawObjGroup::ToggleMemberMark()
{
    ForEachMember(*this, [](CQKBase*, CGroupMember& m) { m.ToggleDisplayFlag(8); });
}

void CDrawObjGroup::BroadcastToMembers(void* arg, int value, const char* code)
{
    // The first byte is compared as a number, not as a digit: the character '7' has the value 55
    // and is ignored.
    char kind = code ? code[0] : 7;
    if (kind != 7 && kind != 8 && kind != 11)
        return;
    try {
        ForEachMember(*this, [&](CQKBase*, CGroupMember& m) {
            if (m.IsTechKLine() && (kind == 7 || !m.IsOverlay()))
                m.UpdateIndicator(arg, value, code);
        });
    } catch (...) {
        // One failing figure ends the round; the others keep their state.
    }
}

int CDrawObjGroup::FindMemberBySource(const StockCode* source, BOOL exact) const
{
    if (!source)
        return -1;
    int found = -1;
    ForEachMember(*this, [&](CQKBase* member, CGroupMember& m) {
        // ForEachMember can't be stopped early, so later figures are passed over once a match is
        // recorded.
        if (found != -1 || !m.IsTechKLine())
            return;
        const StockCode* stock = m.GetSourceStock();
        if (!stock)
            return;
        // Without exact, the first figure of the same market class wins, even when a later one
        // shows the very stock.
        if (IsSameStock(stock, source) ||
            (!exact && GetMarketClass(stock->m_wMarket) == GetMarketClass(source->m_wMarket)))
            found = static_cast<int>(member->GetObjectId());
    });
    return found;
}

int CDrawObjGroup::FindMemberByFlags(uint8_t mask) const
{
    int found = -1;
    ForEachMember(*this, [&](CQKBase* member, CGroupMember& m) {
        // One shared bit is enough: a mask of 6 matches flags of 2. The first such figure in
        // member order is returned, or -1.
        if (found == -1 && m.IsTechKLine() && (m.GetIndicatorFlags() & mask))
            found = static_cast<int>(member->GetObjectId());
    });
    return found;
}

void CDrawObjGroup::RestackMembers()
{
    if (GetMemberCount() < 2 || !m_pView)
        return;
    CPtrList* list = m_pView->GetDrawObjList();
    // Figures are collected while being taken out and put back only after the walk. Members A, B,
    // C end up as C, B, A at the head, with the rest of the list in its old order behind them.
    std::vector<CQKBase*> moved;
    ForEachMember(*this, [&](CQKBase* member, CGroupMember& m) {
        if (!m.IsTechKLine() || m.IsOverlay())
            return;
        if (POSITION pos = list->Find(member))
            list->RemoveAt(pos);
        m.ClearHighlight();
        moved.push_back(member);
    });
    for (CQKBase* member : moved)
        list->AddHead(member);
}
