// Window geometry: rectangles and coordinates, Z order, SetWindowPos and the
// show states (ShowWindow, placement), the desktop window, windows under a
// point, and the geometry steps of creation and destruction.

#include <algorithm>
#include <set>

#include "platform/gdi/WinUserDraw.h"
#include "platform/window/detail/DisplayPeer.h"

using namespace tidemark::window;
using namespace tidemark::window::detail;

namespace tidemark::window::detail {

// ---------------------------------------------------------------------------
// Helpers (TableMutex held)

bool IsTopLevelLocked(const WindowRecord& record) { return !record.parent || !Find(record.parent); }

// Climbs the parent links until a record has no live parent. A stale parent handle also counts as
// top level, so the climb yields null only when hWnd itself is not in the table.
HWND TopLevelOfLocked(HWND hWnd)
{
    WindowRecord* record = Find(hWnd);
    while (record && !IsTopLevelLocked(*record)) {
        hWnd = record->parent;
        record = Find(hWnd);
    }
    return record ? hWnd : nullptr;
}

// A child's rect is kept in its parent's client coordinates, so the parent's client origin is
// added, level by level. A child at (10,20) in a top-level window at (100,100) whose client area
// starts at (4,24) has its origin at (114,144).
QPoint WindowOriginOnScreenLocked(const WindowRecord& record)
{
    QPoint origin(record.rect.left, record.rect.top);
    if (!IsTopLevelLocked(record))
        origin += ClientOriginOnScreenLocked(*Find(record.parent));
    return origin;
}

QPoint ClientOffsetLocked(const WindowRecord& record) { return QPoint(record.client.left, record.client.top); }

// Works in turns with WindowOriginOnScreenLocked: each step goes one parent up, and the recursion
// ends at the top-level window, whose rect is already in screen coordinates.
QPoint ClientOriginOnScreenLocked(const WindowRecord& record)
{
    return WindowOriginOnScreenLocked(record) + ClientOffsetLocked(record);
}

QRect ClientRectLocked(const WindowRecord& record)
{
    // record.client is an offset rectangle within the window, while the result starts at (0,0). An
    // inverted rectangle gives a size of zero instead of a negative one.
    return QRect(0, 0, std::max(0, static_cast<int>(record.client.right - record.client.left)),
                 std::max(0, static_cast<int>(record.client.bottom - record.client.top)));
}

// Gives the position relative to the outer corner of the top-level window, frame included.
// VisibleRegionLocked builds its regions in these coordinates.
QPoint OriginInTopLocked(const WindowRecord& record, bool client)
{
    const WindowRecord* top = Find(TopLevelOfLocked(MakeHandle(record.handle.load())));
    const QPoint origin = client ? ClientOriginOnScreenLocked(record) : WindowOriginOnScreenLocked(record);
    return top ? origin - WindowOriginOnScreenLocked(*top) : origin;
}

bool DrawableLocked(const WindowRecord& record)
{
    for (const WindowRecord* w = &record; w; w = IsTopLevelLocked(*w) ? nullptr : Find(w->parent)) {
        // WS_VISIBLE is tested on the child levels alone: a hidden child blocks drawing in itself
        // and in its descendants, while a hidden top-level window still counts as drawable.
        if (!IsTopLevelLocked(*w) && !(w->style & WS_VISIBLE))
            return false;
        if (const DisplayPeer* peer = PeerLocked(const_cast<WindowRecord&>(*w)); peer && peer->redrawOff)
            return false;  // WM_SETREDRAW FALSE
    }
    return true;
}

namespace {

QRect WindowRectInTopLocked(const WindowRecord& record)
{
    return QRect(OriginInTopLocked(record, false),
                 QSize(std::max(0, static_cast<int>(record.rect.right - record.rect.left)),
                       std::max(0, static_cast<int>(record.rect.bottom - record.rect.top))));
}

}  // namespace

// Starts from the window's rectangle, cuts it to the client area of each ancestor and takes away
// what covers it. The result is in the coordinates of the top-level window. It is empty for a bad
// handle or a window that may not draw, and the drawing layer must not be given that empty region
// as it stands (see NothingVisible).
QRegion VisibleRegionLocked(HWND hWnd, bool client, bool clipChildren, bool clipSiblings)
{
    WindowRecord* record = Find(hWnd);
    if (!record || !DrawableLocked(*record))
        return {};
    const WindowRecord* top = Find(TopLevelOfLocked(hWnd));
    if (!top)
        return {};
    QRegion region(client ? QRect(OriginInTopLocked(*record, true), ClientRectLocked(*record).size())
                          : WindowRectInTopLocked(*record));
    // The caller decides about siblings for the window itself. Further up, the WS_CLIPSIBLINGS
    // style of each ancestor decides.
    bool clipHere = clipSiblings;
    for (const WindowRecord* w = record; !IsTopLevelLocked(*w); w = Find(w->parent)) {
        const WindowRecord* parent = Find(w->parent);
        region &= QRect(OriginInTopLocked(*parent, true), ClientRectLocked(*parent).size());
        if (clipHere) {
            const HWND self = MakeHandle(w->handle.load());
            // Children are listed from front to back, so the ones before this window cover it. For
            // a window 100 wide at x 0 and a sibling in front that starts at x 80, columns 0 to 79
            // remain.
            for (HWND sibling : parent->children) {
                if (sibling == self)
                    break;  // the rest lie below
                if (const WindowRecord* s = Find(sibling); s && (s->style & WS_VISIBLE))
                    region -= WindowRectInTopLocked(*s);
            }
        }
        // Prepares the next round, in which the parent is the window compared with its own
        // siblings.
        clipHere = parent->style & WS_CLIPSIBLINGS;
    }
    if (clipChildren)
        for (HWND child : record->children)
            if (const WindowRecord* c = Find(child); c && (c->style & WS_VISIBLE))
                region -= WindowRectInTopLocked(*c);
    // A top-level window skips the loop above, and this final cut to the window's size applies to
    // it as well as to children.
    const QSize topSize(top->rect.right - top->rect.left, top->rect.bottom - top->rect.top);
    return region & QRect(QPoint(0, 0), topSize);
}

QRegion NothingVisible()
{
    // The drawing layer takes an empty area as "everything"; a rectangle
    // outside every image clips all drawing away.
    return QRegion(QRect(-0x4000000, -0x4000000, 1, 1));
}

// Moves hWnd within its sibling list, whose front is the top of the Z order, and keeps the
// WS_EX_TOPMOST bit in step. Returns true when the order really changed, which PlaceWindow uses to
// decide on repainting. A message-only window without a parent has no list and gives false.
bool ZOrderLocked(WindowRecord& record, HWND hWnd, HWND after)
{
    std::vector<HWND>* siblings = nullptr;
    if (WindowRecord* parent = Find(record.parent))
        siblings = &parent->children;
    else if (!record.messageOnly)
        siblings = &TopLevelLocked();
    if (!siblings)
        return false;
    // The window is taken out and put back even when it ends up in the same place, so a comparison
    // with this copy is what tells a real change from none.
    const std::vector<HWND> before = *siblings;
    std::erase(*siblings, hWnd);
    const bool topLevel = siblings == &TopLevelLocked();
    // Finds the place just below the leading topmost windows. It must run after the erase above,
    // so that the moved window is not counted itself. Among children there is no topmost group,
    // and the place is the front.
    auto firstPlain = [&] {
        auto at = siblings->begin();
        if (topLevel)
            while (at != siblings->end() && Find(*at) && (Find(*at)->exStyle & WS_EX_TOPMOST))
                ++at;
        return at;
    };
    // A child can be brought to the front this way, but it does not get the topmost bit.
    if (after == HWND_TOPMOST) {
        if (topLevel)
            record.exStyle |= WS_EX_TOPMOST;
        siblings->insert(siblings->begin(), hWnd);
    } else if (after == HWND_NOTOPMOST) {
        record.exStyle &= ~WS_EX_TOPMOST;
        siblings->insert(firstPlain(), hWnd);
    } else if (after == HWND_BOTTOM) {
        record.exStyle &= ~WS_EX_TOPMOST;
        siblings->push_back(hWnd);
    } else if (after == HWND_TOP || !after) {
        // A plain window rises no higher than the end of the topmost group. With A and B topmost
        // in the order A, B, C, D, raising D gives A, B, D, C.
        siblings->insert((record.exStyle & WS_EX_TOPMOST) ? siblings->begin() : firstPlain(), hWnd);
    } else {
        // The window goes directly behind the one named. A handle that is not among the siblings
        // puts it at the front.
        auto it = std::find(siblings->begin(), siblings->end(), after);
        siblings->insert(it == siblings->end() ? siblings->begin() : it + 1, hWnd);
    }
    if (topLevel) {
        // Owned windows stay above their owner.
        auto ownedBy = [&](HWND h) {
            // Follows the whole chain of owners, so a window owned by an owned window counts too.
            for (WindowRecord* r = Find(h); r && r->owner; r = Find(r->owner))
                if (r->owner == hWnd)
                    return true;
            return false;
        };
        // The owned windows are collected in their present order and put back as a block right
        // before hWnd. If A moves to the front and owns P and Q, then A, P, B, Q becomes P, Q, A,
        // B.
        std::vector<HWND> owned;
        for (HWND h : *siblings)
            if (ownedBy(h))
                owned.push_back(h);
        if (!owned.empty()) {
            std::erase_if(*siblings, ownedBy);
            // Searched again because the erase has shifted the positions in the list.
            auto at = std::find(siblings->begin(), siblings->end(), hWnd);
            siblings->insert(at, owned.begin(), owned.end());
        }
    }
    return *siblings != before;
}

// ---------------------------------------------------------------------------
// The desktop window

HWND DesktopHandle()
{
    // The record is made once, on the first call. This function takes TableMutex itself, so the
    // callers in this file ask for the desktop handle before they lock the table.
    static const HWND desktop = [] {
        WindowRecord* record = AllocateDetached();
        std::lock_guard lock(TableMutex());
        record->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
        // The flag also makes Snap report the desktop as invalid, so PlaceWindow refuses to move
        // it.
        record->messageOnly = true;  // not among the top-level windows; no display of its own
        record->text.clear();
        return MakeHandle(record->handle.load());
    }();
    // The screen's size can change (the display arrives with the application object).
    const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    std::lock_guard lock(TableMutex());
    if (WindowRecord* record = Find(desktop)) {
        // The stored rectangle is refreshed on each call. The desktop has no frame, so its client
        // area equals its rectangle.
        record->rect = RECT{0, 0, screen.cx, screen.cy};
        record->client = record->rect;
    }
    return desktop;
}

}  // namespace tidemark::window::detail

namespace {

// Used for both the x and the y coordinate, which parks a minimised top-level window outside the
// screen.
constexpr int kMinimizedTopX = -32000;

// A copy of a window's state taken in one locked step. The code below can then send messages
// without holding TableMutex, but the copy grows stale as soon as a message handler changes the
// window.
struct Snapshot {
    // Stays false for an unknown handle and for a message-only window, and the other fields then
    // hold their defaults.
    bool valid = false;
    RECT rect{};
    RECT client{};
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT classStyle = 0;
    bool topLevel = true;
    bool drawable = false;
    // Null for a top-level window, even when the record still holds the handle of a parent that is
    // gone.
    HWND parent = nullptr;
    HWND top = nullptr;
};

Snapshot Snap(HWND hWnd)
{
    Snapshot s;
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    if (!record || record->messageOnly)
        return s;
    s.valid = true;
    s.rect = record->rect;
    s.client = record->client;
    s.style = record->style;
    s.exStyle = record->exStyle;
    // A record without a class counts as having no class styles.
    s.classStyle = record->wndClass ? record->wndClass->style : 0;
    s.topLevel = IsTopLevelLocked(*record);
    s.drawable = DrawableLocked(*record);
    s.parent = s.topLevel ? nullptr : record->parent;
    s.top = TopLevelOfLocked(hWnd);
    return s;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// A child is maximised within its parent's client area, a top-level window on the screen.
// GetClientRect takes TableMutex, so this must be called without the lock.
RECT WorkAreaFor(HWND parent)
{
    if (parent) {
        RECT client{};
        ::GetClientRect(parent, &client);
        return client;
    }
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYMAXIMIZED)};
}

// True for a window with a sizing frame and for one that is neither popup nor child. A plain
// WS_CHILD window without WS_THICKFRAME is not held to the tracking limits.
bool HasMinMaxInfo(DWORD style) { return (style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)); }

MINMAXINFO DefaultMinMax(const Snapshot& s)
{
    const FrameMetrics frame = FrameOf(s.style, s.exStyle);
    const RECT work = WorkAreaFor(s.parent);
    MINMAXINFO info{};
    // The maximised window is larger than the work area by its frame, which falls outside. With a
    // frame of 4 on each side and a work area of 800 by 600, the size is 808 by 608 at (-4,-4).
    info.ptMaxSize = POINT{Width(work) + frame.left + frame.right, Height(work) + frame.top + frame.bottom};
    info.ptMaxPosition = POINT{work.left - frame.left, work.top - frame.top};
    info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    return info;
}

// The window may overwrite the defaults in its handler. That handler can run arbitrary window
// code, so this is called without TableMutex, and the caller must expect the window to have
// changed or gone.
MINMAXINFO AskMinMax(HWND hWnd, const Snapshot& s)
{
    MINMAXINFO info = DefaultMinMax(s);
    SendMessageA(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

// rect is in the parent's coordinates and client is an offset inside rect, so their sum is the
// client corner as the parent sees it.
POINT ClientOriginInParent(const Snapshot& s) { return POINT{s.rect.left + s.client.left, s.rect.top + s.client.top}; }

void SendParentNotify(HWND hWnd, UINT event)
{
    // Up the chain of parents while the windows on the way let it pass.
    HWND child = hWnd;
    for (;;) {
        // Taken afresh for each level because a handler may have destroyed or reparented a window.
        // An invalid snapshot, a top-level window or WS_EX_NOPARENTNOTIFY on the current level
        // ends the climb.
        Snapshot s = Snap(child);
        if (!s.valid || s.topLevel || (s.exStyle & WS_EX_NOPARENTNOTIFY))
            return;
        const int id = GetDlgCtrlID(hWnd);
        // Each ancestor is told about the window where the climb began, not about the child
        // directly below that ancestor.
        SendMessageA(s.parent, WM_PARENTNOTIFY, MAKEWPARAM(event, id), reinterpret_cast<LPARAM>(hWnd));
        child = s.parent;
    }
}

// ---------------------------------------------------------------------------
// SetWindowPos

BOOL PlaceWindow(HWND hWnd, HWND after, int x, int y, int cx, int cy, UINT flags, bool fromWidget)
{
    // The common path for moving, sizing, Z order, showing and hiding. It lets the window adjust
    // the request, computes the client area, stores the result under the lock, then repaints,
    // activates and reports. TableMutex is held for short stretches alone, because the messages in
    // between run window code.
    const Snapshot old = Snap(hWnd);
    if (!old.valid || hWnd == DesktopHandle()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const bool wasVisible = old.style & WS_VISIBLE;
    // A request for the state the window is already in loses its flag. From here on the two flags
    // mean a real change, so showing a visible window again does not repaint it.
    if (wasVisible)
        flags &= ~SWP_SHOWWINDOW;
    if (!wasVisible)
        flags &= ~SWP_HIDEWINDOW;
    if (old.topLevel == false)
        flags |= SWP_NOACTIVATE;  // only top-level windows are activated
    WINDOWPOS pos{hWnd, after, x, y, std::max(0, cx), std::max(0, cy), flags};
    // The fields the caller told us to ignore are filled with the current values, so that a
    // WM_WINDOWPOSCHANGING handler sees the real geometry.
    if (flags & SWP_NOMOVE) {
        pos.x = old.rect.left;
        pos.y = old.rect.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = Width(old.rect);
        pos.cy = Height(old.rect);
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        SendMessageA(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        // The handler may have destroyed the window. It may also have changed pos, flags included,
        // so the flags are read back before they are used.
        if (!IsWindow(hWnd))
            return FALSE;
        flags = pos.flags;
    }
    // The move comes first and keeps the old size, then the size is applied from the new corner.
    // The size is held at zero or more once again because the handler can have written negative
    // values.
    RECT rect = old.rect;
    if (!(flags & SWP_NOMOVE))
        rect = RECT{pos.x, pos.y, pos.x + Width(rect), pos.y + Height(rect)};
    if (!(flags & SWP_NOSIZE))
        rect = RECT{rect.left, rect.top, rect.left + std::max(0, pos.cx), rect.top + std::max(0, pos.cy)};
    const bool sized = Width(rect) != Width(old.rect) || Height(rect) != Height(old.rect);
    const bool moved = rect.left != old.rect.left || rect.top != old.rect.top;

    // The client area: WM_NCCALCSIZE when the size or the frame changes.
    RECT client = old.client;
    // A plain move needs no new calculation, since the client area is stored relative to the
    // window's corner. SWP_FRAMECHANGED forces one when styles have altered the frame but not the
    // size.
    if (sized || (flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS params{};
        // On entry the three rectangles are the new window, the old window and the old client
        // area, each in the parent's coordinates. The handler answers in the first one.
        params.rgrc[0] = rect;
        params.rgrc[1] = old.rect;
        const POINT oldClient = ClientOriginInParent(old);
        params.rgrc[2] = RECT{oldClient.x, oldClient.y, oldClient.x + Width(old.client), oldClient.y + Height(old.client)};
        params.lppos = &pos;
        SendMessageA(hWnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        if (!IsWindow(hWnd))
            return FALSE;
        RECT c = params.rgrc[0];
        // The answer is forced inside the window, and right and bottom cannot fall before left and
        // top. It is then turned into offsets: a window at (100,100,300,200) with the answer
        // (104,124,296,196) stores (4,24,196,96).
        c.left = std::clamp(c.left, rect.left, rect.right);
        c.right = std::clamp(c.right, c.left, rect.right);
        c.top = std::clamp(c.top, rect.top, rect.bottom);
        c.bottom = std::clamp(c.bottom, c.top, rect.bottom);
        client = RECT{c.left - rect.left, c.top - rect.top, c.right - rect.left, c.bottom - rect.top};
    }
    const bool clientSized = Width(client) != Width(old.client) || Height(client) != Height(old.client);
    // Compares positions in the parent, not offsets, so a thicker frame counts as a move of the
    // client area even when the window stays in place.
    const bool clientMoved = rect.left + client.left != old.rect.left + old.client.left ||
                             rect.top + client.top != old.rect.top + old.client.top;

    bool zChanged = false;
    bool visible = wasVisible;
    {
        std::lock_guard lock(TableMutex());
        // Looked up again because the messages sent above can have removed the record.
        WindowRecord* record = Find(hWnd);
        if (!record)
            return FALSE;
        record->rect = rect;
        record->client = client;
        if (!(flags & SWP_NOZORDER))
            zChanged = ZOrderLocked(*record, hWnd, pos.hwndInsertAfter);
        if (flags & SWP_SHOWWINDOW)
            record->style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW)
            record->style &= ~WS_VISIBLE;
        visible = record->style & WS_VISIBLE;
        // The rectangle to restore to follows the window while it is in the normal state.
        // Minimised and maximised rectangles must not overwrite it, or restoring would lead back
        // to them.
        if (DisplayPeer* peer = PeerLocked(*record);
            peer && !(record->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
            peer->normal = rect;
            peer->normalKnown = true;
        }
        // For a change that began in the widget, the result is noted as the requested geometry.
        // WidgetMoved then ignores a later report of the same rectangle.
        if (fromWidget)
            if (DisplayPeer* peer = PeerLocked(*record))
                peer->requestedGeometry = QRect(rect.left, rect.top, Width(rect), Height(rect));
    }
    if (old.topLevel && (sized || (flags & SWP_SHOWWINDOW)))
        ResizeSurface(hWnd);

    // What must be painted again.
    const bool shown = flags & SWP_SHOWWINDOW;
    const bool hidden = flags & SWP_HIDEWINDOW;
    if (!(flags & SWP_NOREDRAW)) {
        std::lock_guard lock(TableMutex());
        const UINT all = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN;
        if (visible) {
            // The whole window is repainted when it appears, when a child moves or changes its Z
            // order, or when the class asks for it on a change of width or height. A moved
            // top-level window is not in the list: drawing positions count from its own corner and
            // stay as they were.
            const bool stale = shown || (!old.topLevel && (moved || zChanged)) ||
                               (sized && (((old.classStyle & CS_HREDRAW) && Width(rect) != Width(old.rect)) ||
                                          ((old.classStyle & CS_VREDRAW) && Height(rect) != Height(old.rect))));
            if (stale) {
                InvalidateLocked(hWnd, nullptr, all);
            } else {
                // Otherwise a new size or frame redraws the frame here, and the client area is
                // dealt with separately below.
                if (sized || (flags & SWP_FRAMECHANGED))
                    InvalidateLocked(hWnd, nullptr, RDW_FRAME | RDW_NOCHILDREN);
                // The old client area is placed in the coordinates of the new one and subtracted.
                // If the left edge goes from 100 to 90 and the width from 100 to 110, the old area
                // covers columns 10 to 109, and the strip from 0 to 9 is painted.
                if (clientSized || clientMoved) {
                    // The parts of the client area that were not there before.
                    const QRegion fresh =
                        QRegion(QRect(0, 0, Width(client), Height(client))) -
                        QRect(QPoint(old.rect.left + old.client.left - rect.left - client.left,
                                     old.rect.top + old.client.top - rect.top - client.top),
                              QSize(Width(old.client), Height(old.client)));
                    if (!fresh.isEmpty())
                        InvalidateLocked(hWnd, &fresh, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
                }
            }
        }
        // The parent must repaint where a child used to be. old.rect is already in the parent's
        // client coordinates and needs no conversion.
        if (!old.topLevel && wasVisible && (moved || sized || hidden || zChanged)) {
            // What the window covered before (in its parent's client area).
            QRegion uncovered(ToQRect(old.rect));
            // The area still covered is left out, unless the Z order changed: then other windows
            // may have to appear within that same area.
            if (visible && !zChanged)
                uncovered -= ToQRect(rect);
            if (!uncovered.isEmpty())
                InvalidateLocked(old.parent, &uncovered, all);
        }
    }
    // A top-level window that changed just its Z order is left out, since its drawing area has the
    // same size and position as before.
    if (!old.topLevel || sized || moved || shown || hidden)
        RefreshLiveDCs();
    SyncWidgets(old.top);

    // A window that was just hidden gives up its active role. A visible top-level window is
    // activated, even when it was merely moved, unless the flags or the window itself refuse.
    if (hidden)
        LeaveWindow(hWnd, false);
    else if (old.topLevel && visible && !(flags & SWP_NOACTIVATE) && !RefusesActivation(hWnd))
        Activate(hWnd, WA_ACTIVE, true);

    // The report carries the final geometry, not the requested one, and two extra flags tell the
    // handler that the client area kept its size or its position.
    pos.x = rect.left;
    pos.y = rect.top;
    pos.cx = Width(rect);
    pos.cy = Height(rect);
    pos.flags = flags | (clientSized ? 0u : SWP_NOCLIENTSIZE) | (clientMoved ? 0u : SWP_NOCLIENTMOVE);
    SendMessageA(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

// The rectangle and style bits of a window entering a show state.
enum class State { Normal, Minimized, Maximized };

// Sets the style bits first and then moves the window with PlaceWindow. In that order PlaceWindow
// sees the new state and leaves the saved normal rectangle alone for a minimised or maximised
// window.
void EnterState(HWND hWnd, State state, UINT extraFlags)
{
    Snapshot s = Snap(hWnd);
    if (!s.valid)
        return;
    const State now = (s.style & WS_MINIMIZE) ? State::Minimized : (s.style & WS_MAXIMIZE) ? State::Maximized : State::Normal;
    RECT target = s.rect;
    if (state == State::Maximized) {
        // Asked before the lock is taken, because the message runs the window's own code.
        const MINMAXINFO info = AskMinMax(hWnd, s);
        target = RECT{info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
                      info.ptMaxPosition.y + info.ptMaxSize.y};
    }
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        DisplayPeer* peer = record ? PeerLocked(*record) : nullptr;
        if (!record)
            return;
        // The normal rectangle is saved just when leaving the normal state. Going from minimised
        // to maximised must keep the earlier one.
        if (peer && now == State::Normal && state != State::Normal) {
            peer->normal = record->rect;
            peer->normalKnown = true;
        }
        if (state == State::Minimized) {
            // Remembers whether restoring leads back to maximised. Minimising a window that is
            // already minimised keeps the earlier answer.
            if (peer)
                peer->restoreMaximized = now == State::Maximized || (now == State::Minimized && peer->restoreMaximized);
            const int w = GetSystemMetrics(SM_CXMINIMIZED);
            const int h = GetSystemMetrics(SM_CYMINIMIZED);
            if (IsTopLevelLocked(*record)) {
                target = RECT{kMinimizedTopX, kMinimizedTopX, kMinimizedTopX + w, kMinimizedTopX + h};
            } else {
                // A minimised child sits at the lower left of its parent's client area. With a
                // client height of 600 and a minimised height of 30, it spans y 570 to 600.
                const QRect parentClient = ClientRectLocked(*Find(record->parent));
                target = RECT{0, parentClient.height() - h, w, parentClient.height()};
            }
            // A position set through SetWindowPlacement wins over the default place. A value of -1
            // in either coordinate means that none is set.
            if (peer && peer->minPosition.x != -1 && peer->minPosition.y != -1)
                target = RECT{peer->minPosition.x, peer->minPosition.y, peer->minPosition.x + w, peer->minPosition.y + h};
            record->style = (record->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        } else if (state == State::Maximized) {
            record->style = (record->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        } else {
            // Without a known normal rectangle the window keeps its current one.
            if (peer && peer->normalKnown)
                target = peer->normal;
            record->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        }
    }
    // SWP_FRAMECHANGED makes PlaceWindow calculate the client area again even when the size is the
    // same, because the state bits can change the frame.
    PlaceWindow(hWnd, nullptr, target.left, target.top, Width(target), Height(target),
                SWP_NOZORDER | SWP_FRAMECHANGED | extraFlags, false);
}

// A minimised window restores to maximised when it was maximised before.
void Restore(HWND hWnd, UINT extraFlags)
{
    bool toMaximized = false;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        DisplayPeer* peer = record ? PeerLocked(*record) : nullptr;
        toMaximized = peer && (record->style & WS_MINIMIZE) && peer->restoreMaximized;
        // The memory is used up by one restore, so a later one does not lead to maximised again by
        // mistake.
        if (peer)
            peer->restoreMaximized = false;
    }
    if (toMaximized) {
        {
            // Straight to maximised: the normal placement stays what it was.
            std::lock_guard lock(TableMutex());
            // With the bits switched beforehand, EnterState finds the window already maximised and
            // works out the default size with the maximised style.
            if (WindowRecord* record = Find(hWnd))
                record->style = (record->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
        }
        EnterState(hWnd, State::Maximized, extraFlags);
    } else {
        EnterState(hWnd, State::Normal, extraFlags);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Queries

BOOL IsWindowVisible(HWND hWnd)
{
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    if (!record)
        return FALSE;
    // The window and its parents up to the top level must have WS_VISIBLE. Owners are not looked
    // at.
    for (; record; record = IsTopLevelLocked(*record) ? nullptr : Find(record->parent))
        if (!(record->style & WS_VISIBLE))
            return FALSE;
    return TRUE;
}

BOOL IsIconic(HWND hWnd) { return (static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)) & WS_MINIMIZE) ? TRUE : FALSE; }
BOOL IsZoomed(HWND hWnd) { return (static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)) & WS_MAXIMIZE) ? TRUE : FALSE; }

BOOL GetWindowRect(HWND hWnd, LPRECT rect)
{
    if (!rect)
        return FALSE;
    // The desktop is answered before locking, since DesktopHandle takes TableMutex itself.
    if (hWnd == DesktopHandle()) {
        *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return TRUE;
    }
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The stored rect of a child is relative to its parent, so the screen origin is worked out and
    // just the size is taken from the record.
    const QPoint origin = WindowOriginOnScreenLocked(*record);
    *rect = RECT{origin.x(), origin.y(), origin.x() + Width(record->rect), origin.y() + Height(record->rect)};
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT rect)
{
    if (!rect)
        return FALSE;
    if (hWnd == DesktopHandle()) {
        *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return TRUE;
    }
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = ToRect(ClientRectLocked(*record));
    return TRUE;
}

namespace {

// Screen position of the window's client area; false for a bad handle.
bool ClientOrigin(HWND hWnd, QPoint* origin)
{
    // Null and the desktop both stand for screen coordinates, which lets MapWindowPoints convert
    // to and from the screen.
    if (!hWnd || hWnd == DesktopHandle()) {
        *origin = QPoint(0, 0);
        return true;
    }
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    *origin = ClientOriginOnScreenLocked(*record);
    return true;
}

}  // namespace

BOOL ScreenToClient(HWND hWnd, LPPOINT point)
{
    QPoint origin;
    // Null is refused here, although ClientOrigin would accept it as the screen.
    if (!point || !hWnd || !ClientOrigin(hWnd, &origin))
        return FALSE;
    point->x -= origin.x();
    point->y -= origin.y();
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT point)
{
    QPoint origin;
    if (!point || !hWnd || !ClientOrigin(hWnd, &origin))
        return FALSE;
    point->x += origin.x();
    point->y += origin.y();
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    QPoint a;
    QPoint b;
    if (!ClientOrigin(from, &a) || !ClientOrigin(to, &b)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The shift is the source origin minus the target origin. From a client area at (100,50) to
    // one at (30,20) it is (70,30), so the point (5,5) becomes (75,35).
    const QPoint d = a - b;
    // A null array is allowed: nothing is converted, but the shift is still returned.
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += d.x();
        points[i].y += d.y();
    }
    // Two windows with the same origin return 0, just as a failure does. The cleared error code
    // lets the caller tell the two apart.
    SetLastError(0);
    // The low word holds the horizontal shift and the high word the vertical one, each cut to 16
    // bits.
    return static_cast<int>(MAKELONG(static_cast<WORD>(d.x()), static_cast<WORD>(d.y())));
}

HWND GetDesktopWindow() { return DesktopHandle(); }

HWND GetAncestor(HWND hWnd, UINT flags)
{
    // Fetched before the lock below, because DesktopHandle locks the table.
    const HWND desktop = DesktopHandle();
    if (hWnd == desktop)
        return nullptr;
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    if (!record)
        return nullptr;
    switch (flags) {
    case GA_PARENT:
        // The desktop counts as the parent of a top-level window, while a message-only window at
        // the top has none.
        return IsTopLevelLocked(*record) ? (record->messageOnly ? nullptr : desktop) : record->parent;
    case GA_ROOT:
        return TopLevelOfLocked(hWnd);
    case GA_ROOTOWNER: {
        HWND root = TopLevelOfLocked(hWnd);
        // From the top-level window the climb goes on through the owners and stops at the last one
        // that still exists.
        for (WindowRecord* r = Find(root); r && r->owner && Find(r->owner); r = Find(r->owner))
            root = r->owner;
        return root;
    }
    default:
        return nullptr;
    }
}

namespace {

// The right and bottom edges lie outside, so two windows side by side do not both contain a point
// on their common border.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The deepest window under a screen point (TableMutex held), skipping the
// excluded ones; a disabled child stops the descent at its parent.
HWND DeepestLocked(POINT screen, const std::set<HWND>& excluded, HWND within)
{
    // With a window given, the search is limited to it and its descendants, and it is searched
    // even when minimised. Otherwise the top-level windows are tried from the front.
    std::vector<HWND> tops = within ? std::vector<HWND>{within} : TopLevelLocked();
    for (HWND top : tops) {
        WindowRecord* record = Find(top);
        if (!record || excluded.count(top) || !(record->style & WS_VISIBLE) || (record->style & WS_MINIMIZE && !within))
            continue;
        const QPoint origin = WindowOriginOnScreenLocked(*record);
        if (!Contains(RECT{origin.x(), origin.y(), origin.x() + Width(record->rect), origin.y() + Height(record->rect)},
                      screen))
            continue;
        HWND found = top;
        // Goes down one level per round, to the frontmost child that is visible, not excluded and
        // under the point. The search ends when a round finds no such child.
        for (bool descended = true; descended;) {
            descended = false;
            WindowRecord* at = Find(found);
            const QPoint client = ClientOriginOnScreenLocked(*at);
            const POINT local{screen.x - client.x(), screen.y - client.y()};
            // A point on the frame belongs to the window itself, so its children are not tried.
            if (!Contains(ToRect(ClientRectLocked(*at)), local))
                break;
            for (HWND child : at->children) {
                WindowRecord* c = Find(child);
                if (!c || excluded.count(child) || !(c->style & WS_VISIBLE) || !Contains(c->rect, local))
                    continue;
                // Leaving with descended still false ends the outer loop as well, so siblings
                // behind the disabled child are not considered either.
                if (c->style & WS_DISABLED)
                    break;  // a disabled child's parent gets the mouse
                found = child;
                descended = true;
                break;
            }
        }
        return found;
    }
    return nullptr;
}

}  // namespace

namespace tidemark::window::detail {

// The window the mouse is over at a screen point, asking each candidate of
// this thread for WM_NCHITTEST (HTTRANSPARENT passes the point on).
HWND HitWindow(POINT screen, HWND within, int* hit)
{
    std::set<HWND> excluded;
    // Each transparent answer costs one round. After 16 of them the search gives up and returns
    // null. The lock covers the lookup alone, so WM_NCHITTEST is sent without it.
    for (int round = 0; round < 16; ++round) {
        HWND found = nullptr;
        {
            std::lock_guard lock(TableMutex());
            found = DeepestLocked(screen, excluded, within);
        }
        if (!found)
            return nullptr;
        // A window that FindOwned does not report is not asked and counts as HTCLIENT. An answer
        // is narrowed to a signed 16-bit value, so 0xFFFF reads as -1, which is HTTRANSPARENT.
        int code = HTCLIENT;
        if (FindOwned(found))
            code = static_cast<int>(static_cast<short>(
                SendMessageA(found, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)))));
        if (code != HTTRANSPARENT) {
            if (hit)
                *hit = code;
            return found;
        }
        // The next search passes over this window and finds what lies behind it, be it a sibling,
        // the parent or another top-level window.
        excluded.insert(found);
    }
    return nullptr;
}

}  // namespace tidemark::window::detail

HWND WindowFromPoint(POINT point) { return HitWindow(point, nullptr, nullptr); }

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags)
{
    // Looks at direct children alone, from front to back, with the point in the parent's client
    // coordinates. Hidden, disabled and transparent children count unless a flag skips them.
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(parent);
    if (!record)
        return nullptr;
    if (!Contains(ToRect(ClientRectLocked(*record)), point))
        return nullptr;
    for (HWND child : record->children) {
        WindowRecord* c = Find(child);
        if (!c || !Contains(c->rect, point))
            continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED))
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT))
            continue;
        return child;
    }
    // A point inside the client area but on no matching child belongs to the parent. A point
    // outside has already returned null.
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    // Scroll bars are taken out of the style, so the result does not include room for them.
    const FrameMetrics frame = FrameOf(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle);
    rect->left -= frame.left;
    rect->right += frame.right;
    // The caption and a menu of one row enlarge the top. With a frame of 4, a caption of 20 and no
    // menu, (0,0,200,100) becomes (-4,-24,204,104).
    rect->top -= frame.top + frame.caption + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
    rect->bottom += frame.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// ---------------------------------------------------------------------------
// Changes

BOOL SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    return PlaceWindow(hWnd, insertAfter, x, y, width, height, flags, false);
}

BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint)
{
    return PlaceWindow(hWnd, nullptr, x, y, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW), false);
}

BOOL BringWindowToTop(HWND hWnd)
{
    // SWP_NOACTIVATE is left out on purpose of the call's effect: a visible top-level window is
    // activated as well as raised. A plain window still stays below the topmost ones.
    return PlaceWindow(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE, false);
}

BOOL ShowWindow(HWND hWnd, int command)
{
    // Turns the command into a state change or a plain show through EnterState, Restore or
    // PlaceWindow. The return value is the visibility before the call, not success.
    const Snapshot s = Snap(hWnd);
    if (!s.valid) {
        // Message-only windows keep the style bit only.
        if (!IsWindow(hWnd))
            return FALSE;
        const LONG style = GetWindowLongA(hWnd, GWL_STYLE);
        const bool was = static_cast<DWORD>(style) & WS_VISIBLE;
        const DWORD now = command == SW_HIDE ? (static_cast<DWORD>(style) & ~WS_VISIBLE) : (static_cast<DWORD>(style) | WS_VISIBLE);
        std::lock_guard lock(TableMutex());
        if (WindowRecord* record = Find(hWnd))
            record->style = now;
        return was ? TRUE : FALSE;
    }
    const bool wasVisible = s.style & WS_VISIBLE;
    // Noted before anything changes, because minimising may already affect which window is active.
    const bool wasActive = ActiveWindow() == hWnd;
    if (command == SW_HIDE) {
        if (!wasVisible)
            return FALSE;
        SendMessageA(hWnd, WM_SHOWWINDOW, FALSE, 0);
        PlaceWindow(hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE,
                    false);
        return TRUE;
    }
    if (!wasVisible) {
        // Sent just when a hidden window is about to appear. Its handler may destroy the window,
        // hence the check.
        SendMessageA(hWnd, WM_SHOWWINDOW, TRUE, 0);
        if (!IsWindow(hWnd))
            return FALSE;
    }
    const bool minimized = s.style & WS_MINIMIZE;
    const bool maximized = s.style & WS_MAXIMIZE;
    UINT activate = 0;
    switch (command) {
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
        activate = SWP_NOACTIVATE;
        break;
    default:
        break;
    }
    // PlaceWindow drops SWP_SHOWWINDOW for a window that is already visible, so the flag can be
    // passed without a test.
    const UINT show = SWP_SHOWWINDOW | activate;
    switch (command) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        if (!minimized)
            EnterState(hWnd, State::Minimized, show);
        else
            PlaceWindow(hWnd, nullptr, 0, 0, 0, 0, show | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER, false);
        // PlaceWindow hands on activation when a window is hidden, but a minimised window stays
        // visible, so it is done here.
        if (command == SW_MINIMIZE && wasActive)
            LeaveWindow(hWnd, false);  // the next window is activated
        break;
    case SW_SHOWMAXIMIZED:
        if (!maximized)
            EnterState(hWnd, State::Maximized, show);
        else
            PlaceWindow(hWnd, nullptr, 0, 0, 0, 0, show | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER, false);
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:
        // A minimised window goes through Restore and may come back maximised. A maximised one
        // becomes normal on either of the two branches.
        if (minimized || (maximized && command != SW_RESTORE))
            Restore(hWnd, show);
        else if (maximized && command == SW_RESTORE)
            EnterState(hWnd, State::Normal, show);
        else
            PlaceWindow(hWnd, nullptr, 0, 0, 0, 0, show | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER, false);
        break;
    default:  // SW_SHOW, SW_SHOWNA
        PlaceWindow(hWnd, nullptr, 0, 0, 0, 0, show | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER, false);
        break;
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL AnimateWindow(HWND hWnd, DWORD, DWORD flags)
{
    // The duration is ignored and the window changes state at once through ShowWindow.
    if (!IsWindow(hWnd))
        return FALSE;
    const bool visible = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)) & WS_VISIBLE;
    if ((flags & AW_HIDE) ? !visible : visible)
        return FALSE;  // already in the asked state, as on Windows
    // Without AW_ACTIVATE the window is shown but not activated.
    ShowWindow(hWnd, (flags & AW_HIDE) ? SW_HIDE : ((flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA));
    return TRUE;
}

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* placement)
{
    if (!placement)
        return FALSE;
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DisplayPeer* peer = PeerLocked(*record);
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    // The minimised bit is tested first, so it decides if both bits are set.
    p.showCmd = (record->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                : (record->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                : SW_SHOWNORMAL;
    // Reported while the window is minimised, since the flag tells what the next restore will do.
    p.flags = (peer && peer->restoreMaximized && (record->style & WS_MINIMIZE)) ? WPF_RESTORETOMAXIMIZED : 0;
    p.ptMinPosition = peer ? peer->minPosition : POINT{-1, -1};
    p.ptMaxPosition = peer ? peer->maxPosition : POINT{-1, -1};
    // While minimised or maximised, the saved rectangle is reported. In the normal state, or when
    // none is known, the current one is.
    p.rcNormalPosition = (peer && peer->normalKnown && (record->style & (WS_MINIMIZE | WS_MAXIMIZE))) ? peer->normal
                                                                                                     : record->rect;
    *placement = p;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* placement)
{
    if (!placement || !IsWindow(hWnd))
        return FALSE;
    // A copy, because the messages sent below could let window code change the caller's structure.
    const WINDOWPLACEMENT p = *placement;
    bool minimizedOrMaximized = false;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        DisplayPeer* peer = record ? PeerLocked(*record) : nullptr;
        if (!record)
            return FALSE;
        if (peer) {
            peer->normal = p.rcNormalPosition;
            peer->normalKnown = true;
            // The minimised position is taken over just when the caller marks it as set.
            if (p.flags & WPF_SETMINPOSITION)
                peer->minPosition = p.ptMinPosition;
            peer->maxPosition = p.ptMaxPosition;
            peer->restoreMaximized = p.flags & WPF_RESTORETOMAXIMIZED;
        }
        // Read before the show commands below can change the state.
        minimizedOrMaximized = record->style & (WS_MINIMIZE | WS_MAXIMIZE);
    }
    const RECT& n = p.rcNormalPosition;
    switch (p.showCmd) {
    case SW_HIDE:
        ShowWindow(hWnd, SW_HIDE);
        // A minimised or maximised window is not moved now. Its new normal rectangle waits in the
        // peer until it is restored.
        if (!minimizedOrMaximized)
            PlaceWindow(hWnd, nullptr, n.left, n.top, Width(n), Height(n), SWP_NOZORDER | SWP_NOACTIVATE, false);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWMAXIMIZED:
        ShowWindow(hWnd, static_cast<int>(p.showCmd));
        break;
    default:
        if (minimizedOrMaximized) {
            {
                std::lock_guard lock(TableMutex());
                // Cleared so that SW_RESTORE leads to the normal rectangle stored above and not
                // back to maximised.
                if (WindowRecord* record = Find(hWnd); record && PeerLocked(*record))
                    PeerLocked(*record)->restoreMaximized = false;
            }
            ShowWindow(hWnd, SW_RESTORE);
        } else {
            PlaceWindow(hWnd, nullptr, n.left, n.top, Width(n), Height(n), SWP_NOZORDER | SWP_NOACTIVATE, false);
        }
        if (p.showCmd != SW_SHOWNA && p.showCmd != SW_SHOWNOACTIVATE)
            ShowWindow(hWnd, static_cast<int>(p.showCmd));
        break;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Creation and destruction

namespace tidemark::window::detail::display {

void CreationMinMax(HWND hWnd, CREATESTRUCTA& cs)
{
    // Comes before the size query, so the class widget step has run by the time the window
    // receives WM_GETMINMAXINFO.
    MakeClassWidget(hWnd, cs);
    Snapshot s = Snap(hWnd);
    if (!s.valid || !HasMinMaxInfo(static_cast<DWORD>(cs.style)))
        return;
    const MINMAXINFO info = AskMinMax(hWnd, s);
    // std::clamp needs a lower bound no greater than the upper one, so the maximum wins when the
    // two conflict. A minimum of 120 with a maximum of 100 gives 100.
    const int cx = std::clamp<int>(cs.cx, std::min(info.ptMinTrackSize.x, info.ptMaxTrackSize.x), info.ptMaxTrackSize.x);
    const int cy = std::clamp<int>(cs.cy, std::min(info.ptMinTrackSize.y, info.ptMaxTrackSize.y), info.ptMaxTrackSize.y);
    if (cx == cs.cx && cy == cs.cy)
        return;
    cs.cx = cx;
    cs.cy = cy;
    std::lock_guard lock(TableMutex());
    if (WindowRecord* record = Find(hWnd)) {
        record->rect.right = record->rect.left + cx;
        record->rect.bottom = record->rect.top + cy;
        // Until CreationClient computes the real client area, it covers the whole window.
        record->client = RECT{0, 0, cx, cy};
    }
}

void CreationClient(HWND hWnd)
{
    Snapshot s = Snap(hWnd);
    if (!s.valid)
        return;
    RECT rect = s.rect;
    // With FALSE the message carries a single rectangle: the window rectangle goes in and the
    // client area comes out, both in the parent's coordinates.
    SendMessageA(hWnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rect));
    // The same rule as in PlaceWindow: the client area stays inside the window and is not
    // inverted.
    rect.left = std::clamp(rect.left, s.rect.left, s.rect.right);
    rect.right = std::clamp(rect.right, rect.left, s.rect.right);
    rect.top = std::clamp(rect.top, s.rect.top, s.rect.bottom);
    rect.bottom = std::clamp(rect.bottom, rect.top, s.rect.bottom);
    {
        std::lock_guard lock(TableMutex());
        if (WindowRecord* record = Find(hWnd)) {
            record->client = RECT{rect.left - s.rect.left, rect.top - s.rect.top, rect.right - s.rect.left,
                                  rect.bottom - s.rect.top};
            if (DisplayPeer* peer = PeerLocked(*record)) {
                // Gives the window a rectangle to restore to from the start, even if it is
                // minimised or maximised before its first move.
                peer->normal = record->rect;
                peer->normalKnown = true;
            }
        }
    }
    if (s.topLevel)
        ResizeSurface(hWnd);
}

void CreationFinish(HWND hWnd, DWORD style)
{
    Snapshot s = Snap(hWnd);
    if (!s.valid)
        return;
    // The size comes from the stored client area, so CreationClient must have run before. The
    // words keep the low 16 bits, and a position of -5 in the WM_MOVE below travels as 0xFFFB.
    SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(Width(s.client)), static_cast<WORD>(Height(s.client))));
    const POINT origin = ClientOriginInParent(s);
    SendMessageA(hWnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
    if (!IsWindow(hWnd))
        return;
    SendParentNotify(hWnd, WM_CREATE);
    if (!IsWindow(hWnd))
        return;
    const bool visible = style & WS_VISIBLE;
    // The minimised or maximised state is entered after the creation messages, from the style
    // passed in. Without WS_VISIBLE the window takes on the state but stays hidden.
    if (style & WS_MINIMIZE) {
        if (visible)
            ShowWindow(hWnd, SW_SHOWMINNOACTIVE);
        else
            EnterState(hWnd, State::Minimized, SWP_NOACTIVATE);
    } else if (style & WS_MAXIMIZE) {
        if (visible)
            ShowWindow(hWnd, SW_SHOWMAXIMIZED);
        else
            EnterState(hWnd, State::Maximized, SWP_NOACTIVATE);
    } else if (visible) {
        ShowWindow(hWnd, SW_SHOW);
    }
}

void BeforeDestroy(HWND hWnd)
{
    Snapshot s = Snap(hWnd);
    if (!s.valid) {
        LeaveWindow(hWnd, true);
        return;
    }
    // The parents hear of it while the window still exists. A handler may destroy the window
    // itself, in which case nothing is left to do here.
    SendParentNotify(hWnd, WM_DESTROY);
    if (!IsWindow(hWnd))
        return;
    // Hiding first lets the parent repaint the area and passes on activation before the window's
    // drawing contexts are dropped.
    if (s.style & WS_VISIBLE)
        PlaceWindow(hWnd, nullptr, 0, 0, 0, 0,
                    SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE, false);
    LeaveWindow(hWnd, true);
    ForgetWindowDCs(hWnd);
}

}  // namespace tidemark::window::detail::display

namespace tidemark::window::detail {

void WidgetMoved(HWND top, const QRect& geometry)
{
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(top);
        DisplayPeer* peer = record ? PeerLocked(*record) : nullptr;
        // A report that equals the requested geometry is the echo of our own change and must not
        // start another. While minimised, the widget's geometry must not replace the parked
        // rectangle.
        if (!peer || peer->requestedGeometry == geometry || (record->style & WS_MINIMIZE))
            return;
        const QRect now(record->rect.left, record->rect.top, Width(record->rect), Height(record->rect));
        // Noted even when the record already matches, so that the same report is dismissed at once
        // next time.
        peer->requestedGeometry = geometry;
        if (now == geometry)
            return;
    }
    PlaceWindow(top, nullptr, geometry.x(), geometry.y(), geometry.width(), geometry.height(),
                SWP_NOZORDER | SWP_NOACTIVATE, true);
}

void ApplyTrackLimits(HWND hWnd, WINDOWPOS* pos)
{
    if (!pos || (pos->flags & SWP_NOSIZE))
        return;
    const Snapshot s = Snap(hWnd);
    if (!s.valid || !HasMinMaxInfo(s.style) || (s.style & (WS_MINIMIZE | WS_MAXIMIZE)))
        return;
    // A request that keeps the size is left alone, so moving a window does not force it into the
    // limits.
    if (pos->cx == Width(s.rect) && pos->cy == Height(s.rect))
        return;
    const MINMAXINFO info = AskMinMax(hWnd, s);
    // The maximum wins over a larger minimum, as in CreationMinMax. With limits of 120 and 1000, a
    // width of 80 becomes 120.
    pos->cx = std::clamp<int>(pos->cx, std::min(info.ptMinTrackSize.x, info.ptMaxTrackSize.x), info.ptMaxTrackSize.x);
    pos->cy = std::clamp<int>(pos->cy, std::min(info.ptMinTrackSize.y, info.ptMaxTrackSize.y), info.ptMaxTrackSize.y);
}

void WidgetStateChanged(HWND top, bool minimized)
{
    // Acting just on a difference keeps a state change made by ShowWindow from being applied a
    // second time when the widget reports it. Restoring may lead back to maximised, as SW_RESTORE
    // does elsewhere.
    const bool iconic = IsIconic(top);
    if (minimized && !iconic)
        ShowWindow(top, SW_SHOWMINNOACTIVE);
    else if (!minimized && iconic)
        ShowWindow(top, SW_RESTORE);
}

}  // namespace tidemark::window::detail
