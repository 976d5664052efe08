// Painting: update regions and the WM_PAINT protocol, window DCs on the
// top-level windows' images (the drawing layer's window DC provider), and
// scrolling pixels.

#include <QPainter>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "platform/base/Thread.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/gdi/detail/DeviceContext.h"
#include "platform/window/detail/DisplayPeer.h"

using namespace tidemark::window;
using namespace tidemark::window::detail;
namespace gd = tidemark::gdi::detail;

namespace tidemark::window::detail {

namespace {

// Brings the queue's paintPending list in line with the peer's state: a window is listed while it
// has an update region, a frame to draw or an internal paint. TableMutex is expected to be held,
// and queue->mutex is taken inside it, so code that needs both must keep that order.
void UpdatePendingLocked(WindowRecord& record, DisplayPeer& peer)
{
    const bool needs = !peer.update.isEmpty() || peer.frame || peer.internalPaint;
    ThreadQueue* queue = record.queueRef.get();
    if (!queue)
        return;
    const HWND hWnd = MakeHandle(record.handle.load());
    std::lock_guard lock(queue->mutex);
    auto it = std::find(queue->paintPending.begin(), queue->paintPending.end(), hWnd);
    if (needs && it == queue->paintPending.end()) {
        // The search above keeps a window from being listed twice, and the queue is woken only
        // when a window joins the list. Further invalidations of a listed window just grow its
        // region.
        queue->paintPending.push_back(hWnd);
        WakeLocked(*queue);
    } else if (!needs && it != queue->paintPending.end()) {
        queue->paintPending.erase(it);
    }
}

}  // namespace

// Adds to or takes from a window's update state, then recurses into the children the area covers.
// The area is in client coordinates and null means the whole client area. The caller holds
// TableMutex; nothing here sends a message, so painting happens later.
void InvalidateLocked(HWND hWnd, const QRegion* area, UINT flags)
{
    WindowRecord* record = Find(hWnd);
    DisplayPeer* peer = record ? PeerLocked(*record) : nullptr;
    if (!peer)
        return;
    const QRect client = ClientRectLocked(*record);
    const QRegion region = area ? (*area & client) : QRegion(client);
    // When both RDW_INVALIDATE and RDW_VALIDATE are set, invalidating wins.
    if (flags & RDW_INVALIDATE) {
        // A window that is not drawable collects no update of its own, yet the walk over its
        // children below still runs.
        if (DrawableLocked(*record)) {
            if (!region.isEmpty()) {
                peer->update += region;
                if (flags & RDW_ERASE)
                    peer->erase = true;
            }
            if (flags & RDW_FRAME)
                peer->frame = true;
            if (flags & RDW_INTERNALPAINT)
                peer->internalPaint = true;
        }
    } else if (flags & RDW_VALIDATE) {
        peer->update -= region;
        // The background stays due for erasing as long as some part of the region is left.
        // Validating half of an update therefore keeps erase set.
        if (peer->update.isEmpty())
            peer->erase = false;
        if ((flags & RDW_FRAME) && !(flags & RDW_NOFRAME))
            peer->frame = false;
        if (flags & RDW_NOINTERNALPAINT)
            peer->internalPaint = false;
    }
    // This comes after the invalidation, so RDW_NOERASE cancels even an RDW_ERASE given in the
    // same call, as well as an erase left from before.
    if (flags & RDW_NOERASE)
        peer->erase = false;
    UpdatePendingLocked(*record, *peer);

    // Without RDW_NOCHILDREN or RDW_ALLCHILDREN the parent's style decides: one with
    // WS_CLIPCHILDREN keeps the change to itself, others pass it on.
    if ((flags & RDW_NOCHILDREN) || (!(flags & RDW_ALLCHILDREN) && (record->style & WS_CLIPCHILDREN)))
        return;
    const std::vector<HWND> children = record->children;
    for (HWND child : children) {
        WindowRecord* c = Find(child);
        if (!c)
            continue;
        const QRect window = ToQRect(c->rect);
        const QRegion overlap = region & window;
        if (overlap.isEmpty())
            continue;
        UINT childFlags = flags;
        // The child's client area in the parent's client coordinates. For a child at (10,10) with
        // a client offset of (2,2) it starts at (12,12). An overlap starting at x = 10 then sticks
        // out of it, so the frame is marked too, and the translated area starts at x = -2, which
        // the recursive call cuts back to the client area.
        const QRect childClient(window.topLeft() + ClientOffsetLocked(*c), ClientRectLocked(*c).size());
        if ((flags & RDW_INVALIDATE) && !(overlap - childClient).isEmpty())
            childFlags |= RDW_FRAME;  // the covered part reaches its frame
        const QRegion childArea = overlap.translated(-childClient.topLeft());
        InvalidateLocked(child, &childArea, childFlags);
    }
}

}  // namespace tidemark::window::detail

// ---------------------------------------------------------------------------
// Window DCs

namespace {

// What was asked for when the DC was made, not the resulting area. AreaLocked can so work out the
// area again whenever windows change.
struct LiveDc {
    HWND hwnd = nullptr;
    bool window = false;  // the whole window, not only the client area
    bool paint = false;
    QRegion paintRegion;  // client coordinates (paint DCs)
    std::optional<QRegion> screenClip;  // GetDCEx's region, screen coordinates
    // Only has a meaning together with screenClip: true cuts that region out, false limits drawing
    // to it.
    bool excludeClip = false;
    // Takes the visible region from the parent, so a child's DC may draw beyond the child itself.
    // Ignored for top-level windows.
    bool parentClip = false;
    bool clipChildren = false;
    bool clipSiblings = false;
};

// Guards both DC maps. It is never held together with TableMutex in this code: each function
// finishes with one lock before taking the other, and that rules out a deadlock between them.
std::mutex g_dcMutex;

std::map<HDC, LiveDc>& LiveDcs()
{
    // The map is allocated once and never deleted, so it stays usable while static objects are
    // destroyed at exit.
    static auto* dcs = new std::map<HDC, LiveDc>;
    return *dcs;
}

// DCs of windows without a display and of the screen, handed out and deleted on release.
std::map<HDC, HWND>& OtherDcs()
{
    static auto* dcs = new std::map<HDC, HWND>;
    return *dcs;
}

// Origin and visible region are in the coordinates of the top-level window's image. The shared
// pointer keeps the surface alive once TableMutex is released.
struct Area {
    std::shared_ptr<WindowSurface> surface;
    QPoint origin;
    QRegion visible;
};

// Where a DC of the window draws now (TableMutex held); no surface when the
// window has no display.
Area AreaLocked(const LiveDc& d)
{
    Area area;
    WindowRecord* record = Find(d.hwnd);
    if (!record)
        return area;
    // Child windows have no image of their own here: they draw on the surface of their top-level
    // window, shifted by their origin.
    DisplayPeer* topPeer = PeerLocked(TopLevelOfLocked(d.hwnd));
    if (!topPeer || !topPeer->surface)
        return area;
    area.surface = topPeer->surface;
    area.origin = OriginInTopLocked(*record, !d.window);
    if (d.parentClip && !IsTopLevelLocked(*record)) {
        const WindowRecord* parent = Find(record->parent);
        area.visible = VisibleRegionLocked(record->parent, true, false, parent->style & WS_CLIPSIBLINGS);
    } else {
        area.visible = VisibleRegionLocked(d.hwnd, !d.window, d.clipChildren, d.clipSiblings);
    }
    // The paint region is in client coordinates and origin is the client origin for paint DCs, as
    // those leave d.window false. Adding the two gives image coordinates.
    if (d.paint)
        area.visible &= d.paintRegion.translated(area.origin);
    if (d.screenClip) {
        const HWND top = TopLevelOfLocked(d.hwnd);
        // Moves the clip from screen to image coordinates. With the top-level window at (100,50),
        // a region starting at (120,80) on the screen starts at (20,30) on the image.
        const QRegion clip = d.screenClip->translated(-WindowOriginOnScreenLocked(*Find(top)));
        area.visible = d.excludeClip ? area.visible - clip : area.visible & clip;
    }
    return area;
}

// Makes a DC on the window's image and records it in LiveDcs, through which RefreshLiveDCs later
// finds it. Returns null when the window or its surface is gone, even if the caller has just
// checked with HasDisplay.
HDC MakeDc(const LiveDc& d)
{
    Area area;
    {
        std::lock_guard lock(TableMutex());
        area = AreaLocked(d);
    }
    if (!area.surface)
        return nullptr;
    gd::SurfaceDcOptions options;
    options.origin = area.origin;
    // An empty visible region is replaced by NothingVisible() rather than passed on as it is.
    // RefreshLiveDCs does the same.
    options.visible = area.visible.isEmpty() ? NothingVisible() : area.visible;
    options.window = d.hwnd;
    HDC hdc = gd::CreateSurfaceDC(area.surface, options);
    if (hdc) {
        std::lock_guard lock(g_dcMutex);
        LiveDcs()[hdc] = d;
    }
    return hdc;
}

// A DC for a window without a display: an image of its client size, thrown away on release.
HDC ScratchDc(HWND hWnd)
{
    RECT client{};
    ::GetClientRect(hWnd, &client);
    // A QImage with no width or height is a null image that cannot be painted on, so each side is
    // at least one pixel. The zeroed rectangle gives 1 by 1 if the client size cannot be read.
    QImage image(std::max(1, static_cast<int>(client.right)), std::max(1, static_cast<int>(client.bottom)),
                 gd::kSurfaceFormat);
    image.fill(Qt::white);
    gd::SurfaceDcOptions options;
    options.window = hWnd;
    HDC hdc = gd::CreateSurfaceDC(std::make_shared<gd::ImageSurface>(std::move(image)), options);
    if (hdc) {
        std::lock_guard lock(g_dcMutex);
        // Recorded apart from the window DCs: its area does not depend on other windows, so
        // RefreshLiveDCs has to leave it alone.
        OtherDcs()[hdc] = hWnd;
    }
    return hdc;
}

// Each call makes a new DC on the screen's surface, so ReleaseDC can delete it without touching
// the shared gd::ScreenDC().
HDC ScreenDcCopy()
{
    auto dc = gd::NewDC();
    dc->surface = gd::ScreenDC()->surface;
    dc->Invalidate();
    std::lock_guard lock(g_dcMutex);
    OtherDcs()[dc->handle] = nullptr;
    return dc->handle;
}

// The answer can be out of date as soon as the lock is released, so callers must still handle a
// null DC from MakeDc.
bool HasDisplay(HWND hWnd)
{
    std::lock_guard lock(TableMutex());
    DisplayPeer* top = PeerLocked(TopLevelOfLocked(hWnd));
    return top && top->surface;
}

// Holds no state of its own: DCs handed out by GetDC and BeginPaint are tracked in the two maps,
// where ReleaseDC looks them up.
class DisplayDcs final : public gd::WindowDcProvider {
public:
    HDC GetDC(HWND hWnd, HRGN clip, DWORD flags) override
    {
        if (!hWnd || hWnd == DesktopHandle())
            return ScreenDcCopy();
        if (!IsWindow(hWnd))
            return nullptr;
        if (!HasDisplay(hWnd))
            return ScratchDc(hWnd);
        LiveDc d;
        d.hwnd = hWnd;
        d.window = flags & DCX_WINDOW;
        const DWORD style = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE));
        // Clipping asked for by the window's style applies even if the flags leave it out.
        d.clipChildren = (flags & DCX_CLIPCHILDREN) || (style & WS_CLIPCHILDREN);
        d.clipSiblings = (flags & DCX_CLIPSIBLINGS) || (style & WS_CLIPSIBLINGS);
        d.parentClip = flags & DCX_PARENTCLIP;
        // Region handles 0 and 1 are not region objects; 1 is what this code sends with WM_NCPAINT
        // to mean the whole frame, and a handler may hand it straight to GetDCEx. The region's
        // contents are copied, so later changes to the caller's region do not affect the DC.
        if (reinterpret_cast<uintptr_t>(clip) > 1 && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)))
            if (auto region = gd::LookupRegion(clip)) {
                d.screenClip = region->region;
                d.excludeClip = flags & DCX_EXCLUDERGN;
            }
        return MakeDc(d);
    }

    // The window argument is not used. A DC that is in neither map, such as one already released,
    // gives 0 and is not deleted.
    int ReleaseDC(HWND, HDC hdc) override
    {
        {
            std::lock_guard lock(g_dcMutex);
            if (!LiveDcs().erase(hdc) && !OtherDcs().erase(hdc))
                return 0;
        }
        ::DeleteDC(hdc);
        return 1;
    }

    // Takes over the window's pending update in one locked step, then sends the frame and
    // background messages and returns a DC clipped to that update.
    HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT paint) override
    {
        if (!paint)
            return nullptr;
        *paint = PAINTSTRUCT{};
        if (!IsWindow(hWnd))
            return nullptr;
        QRegion region;
        bool erase = false;
        bool frame = false;
        QRect client;
        {
            std::lock_guard lock(TableMutex());
            WindowRecord* record = Find(hWnd);
            DisplayPeer* peer = record ? PeerLocked(*record) : nullptr;
            if (peer) {
                region = peer->update;
                erase = peer->erase;
                frame = peer->frame;
                // The state is cleared before any message is sent. An invalidation made by a
                // handler, or during painting, therefore starts a new update and queues another
                // paint instead of being lost.
                peer->update = QRegion();
                peer->erase = peer->frame = peer->internalPaint = false;
                UpdatePendingLocked(*record, *peer);
                client = ClientRectLocked(*record);
            }
        }
        // The client rectangle is null when there is no peer, but also when the client area has
        // zero size. The second test tells these apart.
        if (client.isNull() && !HasDisplay(hWnd)) {
            // No display: the whole client area, on a scratch image.
            ::ValidateRect(hWnd, nullptr);
            ::GetClientRect(hWnd, &paint->rcPaint);
            paint->hdc = ScratchDc(hWnd);
            return paint->hdc;
        }
        // The frame is drawn before the background. TableMutex is no longer held, so the handler
        // can call functions that take it.
        if (frame)
            SendMessageA(hWnd, WM_NCPAINT, 1, 0);
        LiveDc d;
        d.hwnd = hWnd;
        d.paint = true;
        d.paintRegion = region;
        const DWORD style = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE));
        d.clipChildren = style & WS_CLIPCHILDREN;
        d.clipSiblings = style & WS_CLIPSIBLINGS;
        paint->hdc = MakeDc(d);
        // The bounding box may be larger than the update. Pieces (0,0)-(10,10) and (50,50)-(60,60)
        // give rcPaint (0,0)-(60,60), while the DC still draws only inside the two pieces.
        paint->rcPaint = ToRect(region.boundingRect() & client);
        // A paint caused only by a frame or internal paint request has no region, and reports an
        // all-zero rectangle.
        if (region.isEmpty())
            paint->rcPaint = RECT{};
        // fErase tells the painter whether the background is still to be erased: it becomes TRUE
        // when the handler returns 0. If no erase was due, it stays FALSE from the reset above.
        if (erase && paint->hdc)
            paint->fErase = SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
        return paint->hdc;
    }
};

}  // namespace

namespace tidemark::window::detail {

void InstallDcProvider()
{
    static DisplayDcs provider;
    gd::SetWindowDcProvider(&provider);
}

// Works out again where each window DC draws, so that DCs already held follow windows that change.
// A window that no longer exists yields an empty area, and its DCs then draw nothing.
void RefreshLiveDCs()
{
    std::vector<std::pair<HDC, LiveDc>> dcs;
    {
        std::lock_guard lock(g_dcMutex);
        // Works on a copy, so g_dcMutex is free again before TableMutex is taken.
        dcs.assign(LiveDcs().begin(), LiveDcs().end());
    }
    if (dcs.empty())
        return;
    std::vector<std::pair<HDC, Area>> areas;
    {
        std::lock_guard lock(TableMutex());
        for (auto& [hdc, d] : dcs)
            areas.emplace_back(hdc, AreaLocked(d));
    }
    for (auto& [hdc, area] : areas)
        gd::SetSurfaceDCArea(hdc, area.origin, area.visible.isEmpty() ? NothingVisible() : area.visible);
}

// Silences the window's DCs without deleting them. Their entries stay in LiveDcs, so a late
// ReleaseDC still finds and deletes them.
void ForgetWindowDCs(HWND hWnd)
{
    std::vector<HDC> gone;
    {
        std::lock_guard lock(g_dcMutex);
        for (auto& [hdc, d] : LiveDcs())
            if (d.hwnd == hWnd)
                gone.push_back(hdc);
    }
    // A DC the window never gave back draws nothing from now on.
    for (HDC hdc : gone)
        gd::SetSurfaceDCArea(hdc, QPoint(0, 0), NothingVisible());
}

// Fits a top-level window's image to its whole window rectangle, frame included. Without a surface
// there is nothing to do.
void ResizeSurface(HWND top)
{
    std::shared_ptr<WindowSurface> surface;
    QSize size;
    bool ownThread = false;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(top);
        DisplayPeer* peer = record ? PeerLocked(*record) : nullptr;
        if (!peer || !peer->surface)
            return;
        surface = peer->surface;
        size = QSize(std::max(0, static_cast<int>(record->rect.right - record->rect.left)),
                     std::max(0, static_cast<int>(record->rect.bottom - record->rect.top)));
        ownThread = record->queueRef && record->queueRef->threadId == ::GetCurrentThreadId();
    }
    // Only the window's own thread draws on its image, so only it replaces it.
    if (!ownThread) {
        // From another thread the new size is only left with the surface. The DC areas are
        // refreshed at once all the same, since the window rectangles have already changed.
        surface->ResizeLater(size);
        RefreshLiveDCs();
        return;
    }
    if (surface->Resize(size))
        RefreshLiveDCs();
}

// Sends WM_PAINT directly to the window, and if asked to its descendants, without going through
// the queue. Parents come before their children in the list.
void PaintNow(HWND hWnd, bool children)
{
    std::vector<HWND> windows{hWnd};
    if (children) {
        std::lock_guard lock(TableMutex());
        // The list grows while it is walked, so children of children are reached too. An index is
        // needed because inserting can invalidate iterators.
        for (size_t i = 0; i < windows.size(); ++i)
            if (WindowRecord* record = Find(windows[i]))
                windows.insert(windows.end(), record->children.begin(), record->children.end());
    }
    for (HWND w : windows) {
        if (!FindOwned(w))
            continue;
        // Looked up right before each send: an earlier WM_PAINT handler may have validated,
        // invalidated or destroyed windows further down the list.
        bool pending = false;
        {
            std::lock_guard lock(TableMutex());
            WindowRecord* record = Find(w);
            DisplayPeer* peer = record ? PeerLocked(*record) : nullptr;
            pending = peer && (!peer->update.isEmpty() || peer->frame || peer->internalPaint);
        }
        if (pending)
            SendMessageA(w, WM_PAINT, 0, 0);
    }
}

}  // namespace tidemark::window::detail

// ---------------------------------------------------------------------------
// The painting functions

namespace {

// Erases now what waits for erasing (RDW_ERASENOW, GetUpdateRect with erase).
void EraseNow(HWND hWnd)
{
    QRegion region;
    bool frame = false;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        DisplayPeer* peer = record ? PeerLocked(*record) : nullptr;
        if (!peer || (!peer->erase && !peer->frame))
            return;
        // Frame and erase are taken over here, but the update region stays. The window still gets
        // its WM_PAINT, without a second erase unless something asks for one again.
        frame = peer->frame;
        peer->frame = false;
        if (peer->erase)
            region = peer->update;
        peer->erase = false;
        UpdatePendingLocked(*record, *peer);
    }
    if (frame)
        SendMessageA(hWnd, WM_NCPAINT, 1, 0);
    if (region.isEmpty())
        return;
    LiveDc d;
    d.hwnd = hWnd;
    // Marking this as a paint DC confines the background to the update region.
    d.paint = true;
    d.paintRegion = region;
    d.clipChildren = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)) & WS_CLIPCHILDREN;
    if (HDC hdc = MakeDc(d)) {
        SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
        ::ReleaseDC(hWnd, hdc);
    }
}

// The common path behind the invalidating functions: changes the update state first, then paints
// or erases at once if the flags ask for it. With an area added and RDW_UPDATENOW set, the same
// call thus paints that area.
bool Redraw(HWND hWnd, const QRegion* area, UINT flags)
{
    if (!hWnd) {
        // The whole screen: every top-level window.
        std::vector<HWND> tops;
        {
            // The handles are copied so that the lock is released before the nested calls, which
            // take it themselves.
            std::lock_guard lock(TableMutex());
            tops = TopLevelLocked();
        }
        for (HWND top : tops)
            Redraw(top, nullptr, flags);
        return true;
    }
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record || !PeerLocked(*record)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        // A call with only RDW_UPDATENOW or RDW_ERASENOW leaves the region as it is and acts on
        // what was already pending.
        if (flags & (RDW_INVALIDATE | RDW_VALIDATE | RDW_NOERASE))
            InvalidateLocked(hWnd, area, flags);
    }
    // Runs after the lock is released because both branches send messages. RDW_UPDATENOW takes
    // precedence, as painting also erases what is due.
    if (flags & RDW_UPDATENOW)
        PaintNow(hWnd, !(flags & RDW_NOCHILDREN));
    else if (flags & RDW_ERASENOW)
        EraseNow(hWnd);
    return true;
}

// An unknown handle gives an empty region. In InvalidateRgn such a handle therefore invalidates
// nothing, while a null handle means the whole client area.
QRegion RegionOf(HRGN region)
{
    auto object = gd::LookupRegion(region);
    return object ? object->region : QRegion();
}

int Complexity(const QRegion& region)
{
    if (region.isEmpty())
        return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase)
{
    if (hWnd) {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record || record->messageOnly)
            return FALSE;
    }
    const std::optional<QRegion> area = rect ? std::optional<QRegion>(QRegion(ToQRect(*rect))) : std::nullopt;
    // An empty or inverted rectangle succeeds without changing anything, but only after the window
    // itself has been checked.
    if (rect && (rect->right <= rect->left || rect->bottom <= rect->top))
        return TRUE;
    return Redraw(hWnd, area ? &*area : nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0u)) ? TRUE : FALSE;
}

BOOL InvalidateRgn(HWND hWnd, HRGN region, BOOL erase)
{
    const QRegion area = RegionOf(region);
    return Redraw(hWnd, region ? &area : nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0u)) ? TRUE : FALSE;
}

// Children keep their own updates. A null rectangle clears the whole region and the erase flag,
// yet a pending frame or internal paint remains, so the window can still be due for WM_PAINT.
BOOL ValidateRect(HWND hWnd, const RECT* rect)
{
    if (!IsWindow(hWnd))
        return FALSE;
    const std::optional<QRegion> area = rect ? std::optional<QRegion>(QRegion(ToQRect(*rect))) : std::nullopt;
    std::lock_guard lock(TableMutex());
    InvalidateLocked(hWnd, area ? &*area : nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
    return TRUE;
}

BOOL ValidateRgn(HWND hWnd, HRGN region)
{
    if (!IsWindow(hWnd))
        return FALSE;
    const QRegion area = RegionOf(region);
    std::lock_guard lock(TableMutex());
    InvalidateLocked(hWnd, region ? &area : nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
    return TRUE;
}

namespace {

// Erasing comes first, since it sends messages and must run without the lock. It does not shrink
// the region, so the caller still sees the full update.
QRegion UpdateRegion(HWND hWnd, bool erase, bool* ok)
{
    if (erase)
        EraseNow(hWnd);
    std::lock_guard lock(TableMutex());
    WindowRecord* record = Find(hWnd);
    *ok = record != nullptr;
    DisplayPeer* peer = record ? PeerLocked(*record) : nullptr;
    return peer ? peer->update : QRegion();
}

}  // namespace

BOOL GetUpdateRect(HWND hWnd, LPRECT rect, BOOL erase)
{
    bool ok = false;
    const QRegion region = UpdateRegion(hWnd, erase, &ok);
    if (rect)
        *rect = region.isEmpty() ? RECT{} : ToRect(region.boundingRect());
    return (ok && !region.isEmpty()) ? TRUE : FALSE;
}

// Replaces the contents of the caller's region with a copy of the update; the update itself stays
// pending.
int GetUpdateRgn(HWND hWnd, HRGN region, BOOL erase)
{
    bool ok = false;
    const QRegion update = UpdateRegion(hWnd, erase, &ok);
    auto object = gd::LookupRegion(region);
    if (!ok || !object)
        return ERROR;
    object->region = update;
    return Complexity(update);
}

BOOL UpdateWindow(HWND hWnd)
{
    if (!IsWindow(hWnd))
        return FALSE;
    PaintNow(hWnd, true);
    return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT* rect, HRGN region, UINT flags)
{
    std::optional<QRegion> area;
    // A region takes precedence over a rectangle. With neither, area stays unset and the whole
    // client area is meant.
    if (region)
        area = RegionOf(region);
    else if (rect)
        area = QRegion(ToQRect(*rect));
    return Redraw(hWnd, area ? &*area : nullptr, flags) ? TRUE : FALSE;
}

// Shifts pixels on the top-level window's image, moves the pending update and, if asked, the
// children along, and reports the part left without valid pixels. Rectangles stay in client
// coordinates until they are shifted by origin to reach the image.
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect,
                   UINT flags)
{
    std::shared_ptr<WindowSurface> surface;
    QPoint origin;
    QRegion visible;
    QRect client;
    std::vector<HWND> children;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (!record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return ERROR;
        }
        client = ClientRectLocked(*record);
        if (DisplayPeer* top = PeerLocked(TopLevelOfLocked(hWnd)))
            surface = top->surface;
        origin = OriginInTopLocked(*record, true);
        // The visible region comes in image coordinates and is brought back to client coordinates
        // to match source and limit.
        visible = VisibleRegionLocked(hWnd, true, record->style & WS_CLIPCHILDREN, record->style & WS_CLIPSIBLINGS)
                      .translated(-origin);
        if (flags & SW_SCROLLCHILDREN)
            children = record->children;
    }
    const QRect source = scroll ? (ToQRect(*scroll) & client) : client;
    // Without a clip rectangle, pixels that would leave the scrolled rectangle are dropped.
    const QRect limit = (clip ? ToQRect(*clip) : source) & client;
    const QPoint d(dx, dy);
    // Pixels that arrive from where the window could be seen, inside the clip.
    const QRegion arrived = (QRegion(source) & visible).translated(d) & limit & visible;
    if (surface && !arrived.isEmpty() && !(dx == 0 && dy == 0)) {
        // A QImage can have only one active QPainter, so painting in progress on the surface has
        // to end before another painter is opened on it.
        surface->EndPainting();
        QImage* image = surface->Image();
        // Goes back from the target to where the pixels are now. With origin (5,30), a move of
        // (0,-10) and arrived covering rows 0 to 89, it starts at (5,40) on the image and is drawn
        // at (5,30).
        const QRect from = arrived.boundingRect().translated(-d).translated(origin);
        // Source and target usually overlap in the same image, so the pixels are copied out first.
        const QImage copy = image->copy(from);
        {
            QPainter painter(image);
            // The copy is a bounding rectangle; the clip keeps pixels in its gaps, which may
            // belong to other windows, from being overwritten.
            painter.setClipRegion(arrived.translated(origin));
            painter.drawImage(from.topLeft() + d, copy);
        }
        surface->Touched();
    }
    // Whatever the move touched inside limit but could not fill. Scrolling a fully visible 100 by
    // 100 client area up by 10 fills rows 0 to 89 and leaves rows 90 to 99. Places whose source
    // pixels were hidden count as uncovered too.
    const QRegion uncovered = (QRegion(limit) & (QRegion(source) | QRegion(source.translated(d)))) - arrived;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        if (DisplayPeer* peer = record ? PeerLocked(*record) : nullptr) {
            // A pending update moves with the pixels.
            const QRegion moving = peer->update & source;
            // Only the part inside source moves; the rest of the update stays. An update on rows
            // 50 to 59 scrolled up by 10 ends on rows 40 to 49, and what lands outside limit is
            // dropped.
            if (!moving.isEmpty())
                peer->update = (peer->update - moving) | (moving.translated(d) & limit);
        }
        if (flags & SW_INVALIDATE)
            InvalidateLocked(hWnd, &uncovered,
                             RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0u) |
                                 ((flags & SW_SCROLLCHILDREN) ? RDW_ALLCHILDREN : RDW_NOCHILDREN));
    }
    // Each child is looked up again because moving one can run handlers that destroy others.
    // TableMutex is released before the move, and children that do not touch source stay where
    // they are.
    for (HWND child : children) {
        RECT r{};
        {
            std::lock_guard lock(TableMutex());
            WindowRecord* c = Find(child);
            if (!c)
                continue;
            r = c->rect;
        }
        if (!source.intersects(ToQRect(r)))
            continue;
        ::SetWindowPos(child, nullptr, r.left + dx, r.top + dy, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    // The uncovered region is reported whether or not SW_INVALIDATE was set, so a caller can
    // repaint it on its own.
    if (auto object = gd::LookupRegion(update))
        object->region = uncovered;
    if (updateRect)
        *updateRect = uncovered.isEmpty() ? RECT{} : ToRect(uncovered.boundingRect());
    return Complexity(uncovered);
}

BOOL ScrollWindow(HWND hWnd, int dx, int dy, const RECT* rect, const RECT* clip)
{
    // Children move along only when the whole client area scrolls.
    const UINT flags = SW_INVALIDATE | SW_ERASE | (rect ? 0u : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hWnd, dx, dy, rect, clip, nullptr, nullptr, flags) != ERROR ? TRUE : FALSE;
}

BOOL LockWindowUpdate(HWND) { return TRUE; }
BOOL FlashWindow(HWND hWnd, BOOL) { return IsWindow(hWnd); }

namespace tidemark::window {

// Looks only at the calling thread's queue, whose list UpdatePendingLocked maintains. A thread
// without a queue has nothing to paint.
bool PaintPending()
{
    ThreadQueue* queue = CurrentQueueIfAny();
    if (!queue)
        return false;
    std::lock_guard lock(queue->mutex);
    return !queue->paintPending.empty();
}

}  // namespace tidemark::window
