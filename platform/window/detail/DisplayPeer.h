#pragma once
// Inside the display (see Display.h): the peer every visible window gets,
// the backing image of a top-level window, and the helpers the display's
// source files share. Includes Qt; for the display's own .cpp files only.
//
// Locking: the peers' state is guarded by TableMutex() like the rest of the
// window record. Functions named ...Locked expect it held; never send a
// message, touch a widget or call into the drawing layer while holding it.

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/LatestValue.h"
#include "platform/gdi/detail/Surface.h"
#include "platform/window/Display.h"
#include "platform/window/WindowPeer.h"
#include "platform/window/detail/DisplayHooks.h"
#include "platform/window/detail/WindowTable.h"

class QWidget;

namespace tidemark::window::detail {

class TopWidget;

// The image of a top-level window: its "screen". A window of another thread
// than the GUI thread draws on its image on its own thread; what the screen
// shows of it is the copy that thread publishes between messages (the
// image is shared until the next drawing detaches it), so the GUI thread
// never reads pixels while they are drawn.
//
// A window of the GUI thread whose widget shows nothing but the image draws
// straight into the widget's backing store instead (the store lends its
// pixels): the screen's copy of the window is then the only one. The widget
// takes its pixels back, copying them into an image of the surface's own,
// before the store goes or is resized, and whenever something else (a
// hosted widget, a drag image) paints into the store over the window.
//
// An image nothing was drawn on yet is made when first drawn on or shown
// (and made anew when it is resized before anything drew on it), so a
// window that is sized a few times on its way to the screen makes only the
// last one.
class WindowSurface final : public gdi::detail::ImageSurface, public std::enable_shared_from_this<WindowSurface> {
public:
    WindowSurface(HWND top, bool guiThread) : m_top(top), m_gui(guiThread) {}
    QPaintDevice* Device() override
    {
        TakePendingSize();
        Make();
        return ImageSurface::Device();
    }
    QImage* Image() override
    {
        TakePendingSize();
        Make();
        return ImageSurface::Image();
    }
    bool HasPixels() override
    {
        TakePendingSize();
        return m_unmade ? !m_unmade->isEmpty() : !image().isNull();
    }
    QSize PixelSize() override
    {
        TakePendingSize();
        return m_unmade ? *m_unmade : image().size();
    }
    // The pixels, made first when they are still to be made.
    const QImage& Pixels()
    {
        TakePendingSize();
        Make();
        return image();
    }
    // Sizes the image to the window: what was drawn stays at the top-left,
    // the rest is white. Whether the size changed.
    bool Resize(QSize size);
    // The same from a thread other than the one drawing here: the drawing
    // thread resizes at its next use of the surface.
    void ResizeLater(QSize size) { m_pendingSize.Put(size); }
    // Drawing changed pixels: one screen update for any number of calls,
    // of the parts drawn on where they are known.
    void Touched() override;
    void Touched(const QRect& area) override;
    // The screen shows the whole image now (windows of the GUI thread;
    // another thread's flag is its own, cleared when it publishes).
    void ClearTouched()
    {
        if (!m_gui)
            return;
        std::lock_guard lock(m_dirtyMutex);
        m_dirty = QRegion();
        m_whole = false;
        m_touched.store(false, std::memory_order_relaxed);
    }
    // What a window of the GUI thread drew on since the last call: nullopt
    // for the whole window (drawing of unknown extent), and the mark that
    // schedules the next update cleared.
    std::optional<QRegion> TakeDirty();
    HWND top() const { return m_top; }
    bool guiThread() const { return m_gui; }
    // Another thread's window: hands the pixels drawn so far to the screen (its own thread).
    void Publish();
    // What the screen shows: the image itself for a window of the GUI thread
    // (ended painting first), else the last published copy.
    QImage Shown();

    // The GUI thread's side of a lent backing store. Borrow draws from now
    // on in `store` (a store image of the surface's size), which gets the
    // pixels drawn so far; GiveBack copies them out of the store into an
    // image of the surface's own again. Lent: whether the surface draws in
    // the store image's pixels.
    void Borrow(QImage& store);
    void GiveBack();
    bool Lent(const QImage& store) const
    {
        return m_lent && store.constBits() == m_lent && image().constBits() == m_lent;
    }

private:
    void Make();
    // Not while a painter is open on the image: the resize would end it in
    // the middle of a drawing.
    void TakePendingSize()
    {
        if (m_pendingSize.Waiting() && !Painting())
            if (const std::optional<QSize> size = m_pendingSize.Take())
                Resize(*size);
    }

    HWND m_top;
    const bool m_gui;
    std::atomic<bool> m_touched{false};
    std::mutex m_dirtyMutex;
    QRegion m_dirty;
    bool m_whole = false;
    std::mutex m_shownMutex;
    QImage m_shown;
    // The size of an image still to be made (white), or none.
    std::optional<QSize> m_unmade;
    // Drawing touched the image since it was made white.
    std::atomic<bool> m_drawn{false};
    // The store's pixels the image is drawn in, or null.
    const uchar* m_lent = nullptr;
    LatestValue<QSize> m_pendingSize;
};

class DisplayPeer final : public WindowPeer {
public:
    DisplayPeer(HWND hWnd, bool top);
    ~DisplayPeer() override;

    void OnShow(bool) override {}
    void OnEnable(bool enabled) override;
    void OnTextChanged() override;
    void OnStyleChanged(DWORD oldStyle, DWORD newStyle, bool extended) override;
    void OnParentChanged(HWND newParent) override;
    void OnDestroy() override;

    const HWND hwnd;
    const bool guiThread;  // made on the GUI thread: may have widgets

    // Paint state (TableMutex), client coordinates.
    QRegion update;
    bool erase = false;
    bool frame = false;          // WM_NCPAINT pending
    bool internalPaint = false;  // RDW_INTERNALPAINT
    bool ncActive = false;       // caption drawn as active
    bool redrawOff = false;      // WM_SETREDRAW FALSE
    HFONT font = nullptr;        // WM_SETFONT
    HICON iconBig = nullptr;     // WM_SETICON
    HICON iconSmall = nullptr;
    int pressedHit = 0;          // the non-client button a left press began on

    // Placement (TableMutex), parent client coordinates.
    RECT normal{};
    bool normalKnown = false;
    bool restoreMaximized = false;  // minimised from the maximised state
    POINT minPosition{-1, -1};
    POINT maxPosition{-1, -1};

    // Top-level windows: the image and the widget showing it.
    std::shared_ptr<WindowSurface> surface;
    QPointer<TopWidget> widget;
    QRect requestedGeometry;  // what was last asked of the widget

    // Hosted widget (controls).
    QPointer<QWidget> hosted;
    HostOptions hostOptions;
};

// The window's peer, or null (message-only windows, or no display). TableMutex held.
DisplayPeer* PeerLocked(WindowRecord& record);
DisplayPeer* PeerLocked(HWND hWnd);

bool IsGuiThread();
// Runs on the GUI thread (at once when already there).
void RunOnGui(std::function<void()> work);

// ---------------------------------------------------------------------------
// Geometry (TableMutex held). "Top" coordinates are those of the top-level
// window's image: (0, 0) is its window rectangle's top-left corner.

bool IsTopLevelLocked(const WindowRecord& record);
HWND TopLevelOfLocked(HWND hWnd);
QPoint WindowOriginOnScreenLocked(const WindowRecord& record);
QPoint ClientOriginOnScreenLocked(const WindowRecord& record);
QRect ClientRectLocked(const WindowRecord& record);  // (0, 0, width, height)
// The client area's offset inside the window rectangle.
QPoint ClientOffsetLocked(const WindowRecord& record);
// Where the window (or its client area) lies in its top-level window's image.
QPoint OriginInTopLocked(const WindowRecord& record, bool client);
// The window and its parents up to the top-level window are WS_VISIBLE
// (the top-level window's own visibility does not count: its image is kept).
bool DrawableLocked(const WindowRecord& record);
// What drawing on the window may touch, in top coordinates; an empty region
// when nothing.
QRegion VisibleRegionLocked(HWND hWnd, bool client, bool clipChildren, bool clipSiblings);
// Reorders siblings; `after` as SetWindowPos takes it.
bool ZOrderLocked(WindowRecord& record, HWND hWnd, HWND after);

inline QRect ToQRect(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }
inline RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// The region the drawing layer clips to when a window may draw nothing.
QRegion NothingVisible();

// ---------------------------------------------------------------------------
// Painting (Paint.cpp)

// Adds to (or takes from) the update region of a window and, per the RDW_
// flags, of its children; keeps the queue's list of windows waiting for
// WM_PAINT. `area` in client coordinates (whole client area when null).
void InvalidateLocked(HWND hWnd, const QRegion* area, UINT flags);
// Keeps the live DCs of windows in step with geometry changes.
void RefreshLiveDCs();
// The top-level image resized to the window (contents kept at the top-left).
void ResizeSurface(HWND top);
// Paints the windows of this tree that wait for it (UpdateWindow).
void PaintNow(HWND hWnd, bool children);
void InstallDcProvider();
void ForgetWindowDCs(HWND hWnd);

// ---------------------------------------------------------------------------
// Non-client area (NonClient.cpp)

struct FrameMetrics {
    int left = 0;
    int top = 0;  // border only
    int right = 0;
    int bottom = 0;
    int caption = 0;  // caption height below the top border
    bool vscroll = false;
    bool hscroll = false;
};
FrameMetrics FrameOf(DWORD style, DWORD exStyle);
// The client rectangle for a window rectangle (both in the same coordinates).
RECT ClientFromWindow(const RECT& window, DWORD style, DWORD exStyle);

// ---------------------------------------------------------------------------
// A window's own scroll bars (ScrollBars.cpp)

// Draws the bar (SB_VERT or SB_HORZ) in its rectangle (window coordinates)
// from the window's scroll state: arrows, track and thumb.
void PaintFrameScrollBar(HWND hWnd, HDC dc, int nBar, const RECT& bar);
// WM_NCLBUTTONDOWN's default on HTVSCROLL / HTHSCROLL: a press on an arrow
// or the track scrolls at once; on the thumb it starts dragging it.
void StartScrollBarTracking(HWND hWnd, int hit, POINT screen);
// WM_NCLBUTTONUP's default: ends the window's tracking (SB_ENDSCROLL).
void EndScrollBarTracking(HWND hWnd);
// The mouse while a bar is tracked: true when it was the bar's (it is not
// routed further).
bool ScrollBarTrackingMouse(POINT screen, bool release);

// ---------------------------------------------------------------------------
// Focus, activation and capture (Focus.cpp)

HWND FocusWindow();
HWND ActiveWindow();
HWND CaptureWindow();
// A window is going away or hiding: the focus, activation and capture leave it.
void LeaveWindow(HWND hWnd, bool destroying);
// Activates a top-level window (WA_ACTIVE or WA_CLICKACTIVE); null deactivates.
void Activate(HWND top, int how, bool raiseWidget);
// A top-level window of WS_EX_NOACTIVATE: showing it, a click on it or the
// window system never makes it active (a notice that pops up while the user
// types leaves the keys where they go).
bool RefusesActivation(HWND top);
// The program lost or gained activation under a display.
void ApplicationActivated(bool active);
// Focus moved to a hosted widget by Qt (a click into it).
void FocusFromWidget(HWND hWnd);
// Gives Qt's keyboard focus to the window's hosted widget or its top-level widget.
void GiveQtFocus(HWND hWnd);
// Raises and activates the top-level window's widget (under a display), in
// the order the raises were asked, whichever threads ask them.
void RaiseWidget(HWND top);

// ---------------------------------------------------------------------------
// Geometry changes (Geometry.cpp)

// The widget of a top-level window moved or was resized by the window system.
void WidgetMoved(HWND top, const QRect& geometry);
void WidgetStateChanged(HWND top, bool minimized);
// Places hosted widgets and the top-level widget after a change in the tree.
void SyncWidgets(HWND top);
// Windows of classes given to RegisterWidgetClass get their widget.
void MakeClassWidget(HWND hWnd, const CREATESTRUCTA& cs);
HWND DesktopHandle();
// WM_WINDOWPOSCHANGING's default: a sizable window keeps within WM_GETMINMAXINFO's tracking sizes.
void ApplyTrackLimits(HWND hWnd, WINDOWPOS* pos);
// The window the mouse is over at a screen point (within one top-level
// window, or any), asking windows of this thread for WM_NCHITTEST; `hit`
// gets the answer.
HWND HitWindow(POINT screen, HWND within, int* hit);
// Starts moving or sizing the window with the mouse (hit: HTCAPTION or a border).
void StartMoveSize(HWND hWnd, int hit, QPoint screen);

// ---------------------------------------------------------------------------
// Input (Input.cpp)

void InstallKeyTranslator();
// DefWindowProc of key messages of a window with a hosted widget: the key or
// the text goes to the widget; false when there is nothing to give.
bool ReplayKeyToWidget(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// The font of WM_SETFONT on the hosted widget.
void ApplyHostedFont(HWND hWnd);
// The window went away: the mouse tracking and drags forget it.
void ForgetMouseWindow(HWND hWnd);
// Shows the current cursor over the top-level widget under the mouse.
void ApplyCursor();

}  // namespace tidemark::window::detail
