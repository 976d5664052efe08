// The display peers and their Qt widgets: the top-level widget that shows a
// window's image and turns Qt's events into window messages, hosted widgets
// of controls, grabs, and the installation of the display into the window
// and drawing layers.

#include "platform/window/detail/DisplayPeer.h"

#include <QApplication>
#include <QBackingStore>
#include <QChildEvent>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <string>

#include "platform/gdi/detail/DragImage.h"
#include "platform/gdi/detail/Objects.h"
#include "platform/window/detail/QtBridge.h"

using namespace tidemark::window;
using namespace tidemark::window::detail;

namespace tidemark::window::detail {

// Qt's events of a top-level widget, handed to the input code (Input.cpp).
void MouseEventFromQt(HWND top, const QMouseEvent& event);
void WheelEventFromQt(HWND top, const QWheelEvent& event);
bool KeyEventFromQt(HWND from, const QKeyEvent& event, QObject* receiver);
// Text from an input method, as WM_CHAR to `to` (null: the focus window).
void TextFromQt(HWND top, const QString& text, HWND to = nullptr);
void MouseLeftTop(HWND top);
void MirrorMouseFromQt(HWND hWnd, QWidget* receiver, const QMouseEvent& event);
bool ReplayingKey();

namespace {

const char* const kWindowProperty = "tidemarkWindow";

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

bool OffscreenPlatform() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

// Qt cannot carry exceptions through its event loop: a handler's exception
// that reaches an event handler is reported and dropped.
template <class F>
void Guard(F&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        qWarning("tidemark: exception from a message handler inside a Qt event: %s", e.what());
    } catch (...) {
        qWarning("tidemark: exception from a message handler inside a Qt event");
    }
}

std::shared_ptr<WindowSurface> SurfaceOfTop(HWND top)
{
    std::lock_guard lock(TableMutex());
    DisplayPeer* peer = PeerLocked(top);
    return peer ? peer->surface : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The top-level widget

class TopWidget final : public QWidget {
public:
    explicit TopWidget(HWND top) : m_top(top)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_InputMethodEnabled);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setProperty(kWindowProperty, QVariant::fromValue<qulonglong>(HandleValue(top)));
    }

    ~TopWidget() override { TakeStoreBack(); }

    HWND top() const { return m_top; }

    // Lets the window's surface draw straight into the backing store when
    // the widget shows nothing but the window and the store can be had at
    // the surface's size: whether it draws there now.
    bool LendStore(WindowSurface& surface, QSize size)
    {
        QImage* store = StoreImage(size, !m_painting);
        if (!store)
            return false;
        PopulateBackingStore();
        if (auto borrower = m_borrower.lock(); borrower && borrower.get() != &surface)
            borrower->GiveBack();
        surface.Borrow(*store);
        m_borrower = surface.shared_from_this();
        return true;
    }

    // The surface that draws in the store copies its pixels out of it.
    void TakeStoreBack()
    {
        if (auto borrower = m_borrower.lock())
            borrower->GiveBack();
        m_borrower.reset();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        auto surface = SurfaceOfTop(m_top);
        QPainter painter(this);
        // The store never changes size under Qt's painting.
        const PaintingScope painting(m_painting);
        if (!surface) {
            painter.fillRect(event->rect(), Qt::white);
            return;
        }
        if (surface->guiThread() && PaintsInStore(*surface, painter))
            return;  // the window drew there itself
        const QImage image = surface->Shown();
        if (image.isNull()) {
            painter.fillRect(event->rect(), Qt::white);  // nothing published yet
            return;
        }
        PopulateBackingStore();
        for (const QRect& r : event->region())
            painter.drawImage(r, image, r);
        PaintDragImage(painter);
    }

    void mousePressEvent(QMouseEvent* e) override { Guard([&] { MouseEventFromQt(m_top, *e); }); }
    void mouseReleaseEvent(QMouseEvent* e) override { Guard([&] { MouseEventFromQt(m_top, *e); }); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Guard([&] { MouseEventFromQt(m_top, *e); }); }
    void mouseMoveEvent(QMouseEvent* e) override { Guard([&] { MouseEventFromQt(m_top, *e); }); }
    void wheelEvent(QWheelEvent* e) override { Guard([&] { WheelEventFromQt(m_top, *e); }); }
    void keyPressEvent(QKeyEvent* e) override { Guard([&] { KeyEventFromQt(nullptr, *e, this); }); }
    void keyReleaseEvent(QKeyEvent* e) override { Guard([&] { KeyEventFromQt(nullptr, *e, this); }); }
    void inputMethodEvent(QInputMethodEvent* e) override
    {
        if (!e->commitString().isEmpty())
            Guard([&] { TextFromQt(m_top, e->commitString()); });
        e->accept();
    }
    void leaveEvent(QEvent*) override { Guard([&] { MouseLeftTop(m_top); }); }
    void moveEvent(QMoveEvent*) override { Sync(); }
    void resizeEvent(QResizeEvent*) override
    {
        TakeStoreBack();  // Qt makes the store anew at the new size
        Sync();
    }
    void hideEvent(QHideEvent*) override { TakeStoreBack(); }
    void closeEvent(QCloseEvent* e) override
    {
        // The window system's close (Alt+F4 by the window manager): the window decides.
        e->ignore();
        ::PostMessageA(m_top, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::WindowStateChange && isVisible()) {
            const HWND top = m_top;
            const bool minimized = isMinimized();
            RunInputOnWindowThread(top, [top, minimized] { WidgetStateChanged(top, minimized); });
        }
        QWidget::changeEvent(e);
    }
    bool event(QEvent* e) override
    {
        // A hosted widget paints into the store over the window, and a new
        // screen may bring a store of another scale.
        if ((e->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(e)->child()->isWidgetType()) ||
            e->type() == QEvent::ScreenChangeInternal)
            TakeStoreBack();
        // The window system activated the window (a click, the task bar).
        // The offscreen platform activates what it shows: only our own
        // activation counts there.
        if (e->type() == QEvent::WindowActivate && IsWindow(m_top) && !OffscreenPlatform()) {
            const HWND top = m_top;
            Guard([&] {
                RunInputOnWindowThread(top, [top] {
                    if (ActiveWindow() != top && IsWindowEnabled(top) && !RefusesActivation(top))
                        Activate(top, WA_ACTIVE, false);
                });
            });
        }
        return QWidget::event(e);
    }
    // Tab and Shift+Tab are keys of the program, not Qt's focus chain.
    bool focusNextPrevChild(bool) override { return false; }

private:
    // The store's image when the surface may draw in it: the widget shows at
    // the size and nothing but the window paints there. `resize` makes the
    // store of that size (never while Qt paints into it).
    QImage* StoreImage(QSize size, bool resize)
    {
        if (!isVisible() || isMinimized() || size.isEmpty() || size != this->size() || devicePixelRatioF() != 1.0)
            return nullptr;
        if (findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly) || DragImageShown())
            return nullptr;
        QBackingStore* store = backingStore();
        if (!store)
            return nullptr;
        if (store->size() != size) {
            if (!resize)
                return nullptr;
            store->resize(size);
        }
        QPaintDevice* device = store->paintDevice();
        if (!device || device->devType() != QInternal::Image)
            return nullptr;
        auto* image = static_cast<QImage*>(device);
        // An opaque window's store may be of the premultiplied format: the
        // same bytes as the surface's for opaque pixels, and the window
        // system takes no alpha from it.
        const bool sameBytes = image->format() == gdi::detail::kSurfaceFormat ||
                               image->format() == QImage::Format_ARGB32_Premultiplied;
        if (image->size() != size || !sameBytes || image->devicePixelRatio() != 1.0)
            return nullptr;
        return image;
    }

    // Paint into the store: the surface draws there already, or is lent it
    // now (its pixels copied in), unless something else paints over it.
    bool PaintsInStore(WindowSurface& surface, QPainter& painter)
    {
        if (findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly) || DragImageShown()) {
            TakeStoreBack();
            return false;
        }
        QPaintEngine* engine = painter.paintEngine();
        QBackingStore* store = backingStore();
        if (!engine || !store || engine->paintDevice() != store->paintDevice())
            return false;  // a grab
        surface.EndPainting();
        LendStore(surface, surface.Pixels().size());
        QPaintDevice* device = store->paintDevice();
        return device && device->devType() == QInternal::Image && surface.Lent(*static_cast<QImage*>(device));
    }

    struct PaintingScope {
        explicit PaintingScope(bool& flag) : flag(flag) { flag = true; }
        ~PaintingScope() { flag = false; }
        PaintingScope(const PaintingScope&) = delete;
        PaintingScope& operator=(const PaintingScope&) = delete;
        bool& flag;
    };

    static bool DragImageShown()
    {
        const auto drag = gdi::detail::CurrentDragImage();
        return drag.dragging && drag.entered && drag.shown && !drag.image.isNull();
    }

    // A new backing store (the first paint, a larger window) is memory the
    // drawing below touches page by page, each first touch a fault: its
    // pages are made present in one call instead.
    void PopulateBackingStore()
    {
        QBackingStore* store = backingStore();
        QPaintDevice* device = store ? store->paintDevice() : nullptr;
        if (!device || device->devType() != QInternal::Image)
            return;
        const auto* image = static_cast<const QImage*>(device);
        const uchar* bits = image->constBits();
        if (!bits || (bits == m_populatedBits && image->sizeInBytes() == m_populatedBytes))
            return;
        m_populatedBits = bits;
        m_populatedBytes = image->sizeInBytes();
#ifdef MADV_POPULATE_WRITE
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto begin = reinterpret_cast<std::uintptr_t>(bits) / page * page;
        const auto end = reinterpret_cast<std::uintptr_t>(bits) + static_cast<std::uintptr_t>(m_populatedBytes);
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);  // advice: faults serve as well
#endif
    }

    void Sync()
    {
        if (!isVisible() || isMinimized() || !IsWindow(m_top))
            return;
        const QRect g = geometry();
        const HWND top = m_top;
        Guard([&] { RunInputOnWindowThread(top, [top, g] { WidgetMoved(top, g); }); });
    }

    void PaintDragImage(QPainter& painter)
    {
        const auto drag = gdi::detail::CurrentDragImage();
        if (!drag.dragging || !drag.entered || !drag.shown || drag.image.isNull())
            return;
        QPoint at = drag.position - drag.hotspot;
        if (drag.lock) {
            RECT r{};
            if (!::GetWindowRect(drag.lock, &r) || GetAncestor(drag.lock, GA_ROOT) != m_top)
                return;
            at += QPoint(r.left, r.top);
        }
        RECT mine{};
        ::GetWindowRect(m_top, &mine);
        painter.drawImage(at - QPoint(mine.left, mine.top), drag.image);
    }

    HWND m_top;
    const uchar* m_populatedBits = nullptr;
    qsizetype m_populatedBytes = 0;
    std::weak_ptr<WindowSurface> m_borrower;  // draws in the store
    bool m_painting = false;                   // Qt paints into the store
};

// ---------------------------------------------------------------------------
// Peers

namespace {

// Top-level windows this thread drew on since it last published (windows of
// threads other than the GUI thread).
std::vector<HWND>& TouchedHere()
{
    thread_local std::vector<HWND> touched;
    return touched;
}

// Shows what a top-level window drew since it was last shown.
void UpdateWidget(HWND top)
{
    QPointer<TopWidget> widget;
    {
        std::lock_guard lock(TableMutex());
        if (DisplayPeer* peer = PeerLocked(top))
            widget = peer->widget;
    }
    auto surface = SurfaceOfTop(top);
    if (!widget || !widget->isVisible()) {
        if (surface)
            surface->ClearTouched();  // showing it paints it whole
        return;
    }
    // A window of the GUI thread shows anew only what was drawn on:
    // the whole window for every tick of a ticker costs a full copy of
    // it to the screen (and a full texture where a browser is embedded).
    const std::optional<QRegion> dirty = surface && surface->guiThread() ? surface->TakeDirty() : std::nullopt;
    if (dirty)
        widget->update(*dirty);
    else
        widget->update();
}

// Queued even on the GUI thread: the drawing that follows in the same turn
// adds to the surface's dirty area instead of updating the widget each time.
void UpdateWidgetLater(HWND top)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [top] { Guard([top] { UpdateWidget(top); }); }, Qt::QueuedConnection);
}

// The retrieval hook: what this thread drew goes to the screen before it
// takes its next message.
void PublishTouchedSurfaces()
{
    auto& touched = TouchedHere();
    if (touched.empty())
        return;
    std::vector<HWND> tops;
    tops.swap(touched);
    for (HWND top : tops)
        if (auto surface = SurfaceOfTop(top))
            surface->Publish();
}

}  // namespace

void WindowSurface::Touched(const QRect& area)
{
    m_drawn.store(true, std::memory_order_relaxed);
    if (!m_gui) {
        Touched();
        return;
    }
    if (area.isEmpty())
        return;  // clipped away: nothing on the screen changed
    {
        std::lock_guard lock(m_dirtyMutex);
        if (!m_whole)
            m_dirty += area;
    }
    if (!m_touched.exchange(true, std::memory_order_relaxed))
        UpdateWidgetLater(m_top);
}

std::optional<QRegion> WindowSurface::TakeDirty()
{
    std::lock_guard lock(m_dirtyMutex);
    std::optional<QRegion> dirty;
    if (!m_whole)
        dirty = m_dirty;
    m_dirty = QRegion();
    m_whole = false;
    m_touched.store(false, std::memory_order_relaxed);
    return dirty;
}

void WindowSurface::Touched()
{
    m_drawn.store(true, std::memory_order_relaxed);
    if (m_gui) {
        std::lock_guard lock(m_dirtyMutex);
        m_whole = true;
        m_dirty = QRegion();
    }
    if (m_touched.exchange(true, std::memory_order_relaxed))
        return;
    if (m_gui)
        UpdateWidgetLater(m_top);
    else
        TouchedHere().push_back(m_top);
}

void WindowSurface::Publish()
{
    if (m_gui || !m_touched.exchange(false, std::memory_order_relaxed))
        return;
    EndPainting();
    {
        std::lock_guard lock(m_shownMutex);
        m_shown = image();  // shared: the next drawing copies
    }
    UpdateWidgetLater(m_top);
}

QImage WindowSurface::Shown()
{
    if (m_gui) {
        EndPainting();
        return Pixels();
    }
    std::lock_guard lock(m_shownMutex);
    return m_shown;
}

bool WindowSurface::Resize(QSize size)
{
    if ((m_unmade ? *m_unmade : image().size()) == size)
        return false;
    if (m_unmade || image().isNull() || !m_drawn.load(std::memory_order_relaxed)) {
        m_unmade = size;  // nothing drawn yet: white whatever the size
        return true;
    }
    QImage resized = gdi::detail::NewSurfaceImage(size);
    if (!resized.isNull()) {
        resized.fill(Qt::white);
        EndPainting();
        QPainter copy(&resized);
        copy.drawImage(0, 0, image());
    }
    m_lent = nullptr;
    Reset(std::move(resized));
    return true;
}

void WindowSurface::Make()
{
    if (m_lent && image().constBits() != m_lent)
        m_lent = nullptr;  // a copy of the image was kept while it was drawn on: the drawing left the store
    if (!m_unmade)
        return;
    const QSize size = *m_unmade;
    m_drawn.store(false, std::memory_order_relaxed);
    if (m_gui && IsGuiThread()) {
        QPointer<TopWidget> widget;
        {
            std::lock_guard lock(TableMutex());
            if (DisplayPeer* peer = PeerLocked(m_top))
                widget = peer->widget;
        }
        if (widget && widget->LendStore(*this, size))
            return;
    }
    m_unmade.reset();
    QImage image = gdi::detail::NewSurfaceImage(size);
    if (!image.isNull())
        image.fill(Qt::white);
    m_lent = nullptr;
    Reset(std::move(image));
}

void WindowSurface::Borrow(QImage& store)
{
    if (!m_unmade && Lent(store))
        return;
    EndPainting();
    const int width = store.width(), height = store.height();
    // The store's own pixels, written without detaching its image from them.
    auto* bits = const_cast<uchar*>(store.constBits());
    const qsizetype line = store.bytesPerLine();
    if (m_unmade || image().size() != store.size()) {
        store.fill(Qt::white);
    } else {
        const QImage& drawn = image();
        for (int y = 0; y < height; ++y)
            std::memcpy(bits + y * line, drawn.constScanLine(y), static_cast<size_t>(width) * 4);
    }
    m_unmade.reset();
    Reset(QImage(bits, width, height, line, gdi::detail::kSurfaceFormat));
    m_lent = bits;
}

void WindowSurface::GiveBack()
{
    if (!m_lent)
        return;
    EndPainting();
    const QImage& lent = image();
    QImage own = gdi::detail::NewSurfaceImage(lent.size());
    if (!own.isNull())
        for (int y = 0; y < lent.height(); ++y)
            std::memcpy(own.scanLine(y), lent.constScanLine(y), static_cast<size_t>(lent.width()) * 4);
    m_lent = nullptr;
    Reset(std::move(own));
}

DisplayPeer::DisplayPeer(HWND hWnd, bool top) : hwnd(hWnd), guiThread(IsGuiThread())
{
    if (top)
        surface = std::make_shared<WindowSurface>(hWnd, guiThread);
}

namespace {

// Hides and deletes the window's widgets on the GUI thread. The pointers are
// copied as they stand and looked through only there: the window's own
// thread (a dialog's) must not read the top widget, which the GUI thread may
// be deleting at that moment (what the window's destruction asked before).
void DeleteWidgetsLater(const QPointer<TopWidget>& top, const QPointer<QWidget>& hosted)
{
    RunOnGui([top, hosted] {
        if (top) {
            top->hide();
            top->deleteLater();
        }
        if (hosted) {
            hosted->hide();
            hosted->deleteLater();
        }
    });
}

}  // namespace

DisplayPeer::~DisplayPeer() { DeleteWidgetsLater(widget, hosted); }

namespace {
HWND RootOf(HWND hWnd)
{
    std::lock_guard lock(TableMutex());
    return TopLevelOfLocked(hWnd);
}
}  // namespace

void DisplayPeer::OnEnable(bool) { SyncWidgets(RootOf(hwnd)); }

void DisplayPeer::OnTextChanged()
{
    const HWND h = hwnd;
    bool caption = false;
    {
        std::lock_guard lock(TableMutex());
        if (WindowRecord* record = Find(h)) {
            caption = (record->style & WS_CAPTION) == WS_CAPTION;
            // The caption shows the text: its frame is painted again, the
            // client area is left as it is.
            const QRegion none;
            if (caption && PeerLocked(*record))
                InvalidateLocked(h, &none, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
        }
    }
    if (widget) {
        char text[512] = {};
        ::GetWindowTextA(h, text, sizeof text);
        const QString title = QString::fromUtf8(text);
        QPointer<TopWidget> w = widget;
        RunOnGui([w, title] {
            if (w)
                w->setWindowTitle(title);
        });
    }
}

void DisplayPeer::OnStyleChanged(DWORD oldStyle, DWORD newStyle, bool extended)
{
    if (!extended && ((oldStyle ^ newStyle) & WS_CHILD))
        OnParentChanged(nullptr);
    else
        SyncWidgets(RootOf(hwnd));
}

void DisplayPeer::OnParentChanged(HWND)
{
    // A window that became top-level needs an image of its own; one that
    // became a child draws into its new top-level window's image.
    const HWND h = hwnd;
    bool top = false;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(h);
        if (!record)
            return;
        top = IsTopLevelLocked(*record);
        if (top && !surface)
            surface = std::make_shared<WindowSurface>(h, guiThread);
    }
    if (!top && (surface || widget)) {
        QPointer<TopWidget> old = widget;
        {
            std::lock_guard lock(TableMutex());
            surface.reset();
            widget.clear();
        }
        RunOnGui([old] {
            if (old) {
                old->hide();
                old->deleteLater();
            }
        });
    }
    if (top)
        ResizeSurface(h);
    {
        std::lock_guard lock(TableMutex());
        InvalidateLocked(h, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    RefreshLiveDCs();
    HWND root = nullptr;
    {
        std::lock_guard lock(TableMutex());
        root = TopLevelOfLocked(h);
    }
    SyncWidgets(root);
}

void DisplayPeer::OnDestroy() { DeleteWidgetsLater(widget, hosted); }

DisplayPeer* PeerLocked(WindowRecord& record) { return dynamic_cast<DisplayPeer*>(record.peer.get()); }

DisplayPeer* PeerLocked(HWND hWnd)
{
    WindowRecord* record = Find(hWnd);
    return record ? PeerLocked(*record) : nullptr;
}

bool IsGuiThread() { return qt::ThreadHasEventLoop(); }

void RunOnGui(std::function<void()> work)
{
    if (IsGuiThread()) {
        work();
        return;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [work = std::move(work)] { Guard(work); }, Qt::QueuedConnection);
}

namespace {

struct WidgetClass {
    WidgetFactory factory = nullptr;
    HostOptions options;
};

std::mutex g_classMutex;

std::map<std::string, WidgetClass>& WidgetClasses()
{
    static auto* classes = new std::map<std::string, WidgetClass>;
    return *classes;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::unique_ptr<WindowPeer> MakePeer(HWND hWnd, const CREATESTRUCTA& cs)
{
    return std::make_unique<DisplayPeer>(hWnd, !(static_cast<DWORD>(cs.style) & WS_CHILD));
}

// The top-level window's widget, made on the GUI thread when missing.
TopWidget* EnsureTopWidget(HWND top)
{
    if (!IsGuiThread() || !HaveWidgets())
        return nullptr;
    QPointer<TopWidget> widget;
    QString title;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(top);
        DisplayPeer* peer = record ? PeerLocked(*record) : nullptr;
        if (!peer || !peer->surface)
            return nullptr;
        widget = peer->widget;
        // The text as stored: asking another thread's window would wait for it.
        title = QString::fromStdString(record->text);
    }
    if (widget)
        return widget;
    auto* made = new TopWidget(top);
    static bool watching = false;
    if (!watching) {
        watching = true;
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [](Qt::ApplicationState state) {
            if (!OffscreenPlatform())
                Guard([&] { ApplicationActivated(state == Qt::ApplicationActive); });
        });
    }
    made->setWindowTitle(title);
    std::lock_guard lock(TableMutex());
    DisplayPeer* peer = PeerLocked(top);
    if (!peer) {
        delete made;
        return nullptr;
    }
    peer->widget = made;
    return made;
}

Qt::WindowFlags FlagsFor(DWORD style, DWORD exStyle, bool owned)
{
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    flags |= (owned || (exStyle & WS_EX_TOOLWINDOW)) && !(exStyle & WS_EX_APPWINDOW) ? Qt::Tool : Qt::Window;
    if (exStyle & WS_EX_TOPMOST)
        flags |= Qt::WindowStaysOnTopHint;
    if (exStyle & WS_EX_NOACTIVATE)
        flags |= Qt::WindowDoesNotAcceptFocus;
    static_cast<void>(style);
    return flags;
}

struct HostedPlace {
    QPointer<QWidget> widget;
    QRect rect;
    bool visible = false;
    bool enabled = true;
    QRegion shown;  // what siblings above and the parents leave of it, in its own coordinates
};

// Visits the windows of the stack and every window below them, each window
// before the windows below it; the children go on the stack in order, or
// reversed. visit(h, record) for each window that exists.
template <class Visit>
void WalkWindows(std::vector<HWND> pending, bool reversed, Visit visit)
{
    while (!pending.empty()) {
        HWND h = pending.back();
        pending.pop_back();
        WindowRecord* r = Find(h);
        if (!r)
            continue;
        if (reversed)
            pending.insert(pending.end(), r->children.rbegin(), r->children.rend());
        else
            pending.insert(pending.end(), r->children.begin(), r->children.end());
        visit(h, r);
    }
}

// Where a hosted widget may show: a widget stands above the whole picture,
// so the windows stacked above its window and its parents' client areas cut
// it as they cut the window's drawing. TableMutex held.
QRegion ShownPartLocked(HWND hWnd, const QRect& rect)
{
    return VisibleRegionLocked(hWnd, true, false, true).translated(-rect.topLeft());
}

}  // namespace

void SyncWidgets(HWND top)
{
    if (!top)
        return;
    if (!IsGuiThread()) {
        RunOnGui([top] { SyncWidgets(top); });
        return;
    }
    bool needWidget = false;
    bool visible = false;
    bool minimized = false;
    QRect geometry;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND owner = nullptr;
    std::vector<HostedPlace> hosted;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(top);
        DisplayPeer* peer = record ? PeerLocked(*record) : nullptr;
        if (!peer || !peer->surface || !IsTopLevelLocked(*record))
            return;
        style = record->style;
        exStyle = record->exStyle;
        owner = record->owner;
        visible = style & WS_VISIBLE;
        minimized = style & WS_MINIMIZE;
        geometry = QRect(record->rect.left, record->rect.top, record->rect.right - record->rect.left,
                         record->rect.bottom - record->rect.top);
        const std::vector<HWND> children(record->children.begin(), record->children.end());
        WalkWindows(children, false, [&](HWND h, WindowRecord* r) {
            DisplayPeer* p = PeerLocked(*r);
            if (!p || !p->hosted)
                return;
            const QRect rect(OriginInTopLocked(*r, true), ClientRectLocked(*r).size());
            hosted.push_back({p->hosted, rect, DrawableLocked(*r), !(r->style & WS_DISABLED), ShownPartLocked(h, rect)});
        });
        needWidget = visible || !hosted.empty() || peer->widget;
    }
    if (!needWidget)
        return;
    TopWidget* widget = EnsureTopWidget(top);
    if (!widget)
        return;
    const bool owned = owner && IsWindow(owner);
    const Qt::WindowFlags flags = FlagsFor(style, exStyle, owned);
    if (widget->windowFlags() != flags) {
        widget->TakeStoreBack();  // the native window and its store are made anew
        const bool wasVisible = widget->isVisible();
        widget->setWindowFlags(flags);
        if (wasVisible)
            widget->show();
    }
    for (const HostedPlace& h : hosted) {
        if (!h.widget)
            continue;
        if (h.widget->parentWidget() != widget)
            h.widget->setParent(widget);
        if (h.widget->geometry() != h.rect)
            h.widget->setGeometry(h.rect);
        h.widget->setEnabled(h.enabled);
        const QRect whole(QPoint(0, 0), h.rect.size());
        if (h.shown == QRegion(whole))
            h.widget->clearMask();
        else if (!h.shown.isEmpty())
            h.widget->setMask(h.shown);
        h.widget->setVisible(h.visible && !h.shown.isEmpty());
    }
    {
        std::lock_guard lock(TableMutex());
        if (DisplayPeer* peer = PeerLocked(top); peer && !minimized)
            peer->requestedGeometry = geometry;
    }
    if (!minimized && widget->geometry() != geometry)
        widget->setGeometry(geometry);
    if (!visible) {
        widget->hide();
        return;
    }
    if (owned && widget->windowHandle() == nullptr)
        widget->winId();  // a native window, so it can have a transient parent
    if (owned) {
        QPointer<TopWidget> ownerWidget;
        {
            std::lock_guard lock(TableMutex());
            if (DisplayPeer* o = PeerLocked(owner))
                ownerWidget = o->widget;
        }
        if (ownerWidget && ownerWidget->windowHandle() && widget->windowHandle())
            widget->windowHandle()->setTransientParent(ownerWidget->windowHandle());
    }
    if (minimized) {
        if (!widget->isMinimized())
            widget->showMinimized();
    } else if (widget->isMinimized() || !widget->isVisible()) {
        widget->showNormal();
        if (auto surface = SurfaceOfTop(top))
            surface->ClearTouched();
        widget->update();
    }
}

void GiveQtFocus(HWND hWnd)
{
    RunOnGui([hWnd] {
        QPointer<QWidget> target;
        {
            std::lock_guard lock(TableMutex());
            DisplayPeer* peer = PeerLocked(hWnd);
            if (peer && peer->hosted && peer->hostOptions.takesFocus)
                target = peer->hosted;
            else if (DisplayPeer* top = PeerLocked(TopLevelOfLocked(hWnd)))
                target = top->widget.data();
        }
        if (target && target->focusWidget() != target && target->isAncestorOf(target->focusWidget()))
            return;  // focus already inside the widget (a part of a compound widget)
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    });
}

namespace {

// Raises asked and not yet done, oldest first: a raise asked on another
// thread (a dialog's) waits for the GUI thread, and one asked on the GUI
// thread meanwhile must not overtake it, or the window raised first ends on
// top.
struct RaiseQueue {
    std::mutex mutex;
    std::deque<HWND> waiting;
};

RaiseQueue& Raises()
{
    static auto* queue = new RaiseQueue;
    return *queue;
}

void RaiseNow(HWND top)
{
    QPointer<TopWidget> widget;
    std::vector<QPointer<TopWidget>> owned;
    {
        std::lock_guard lock(TableMutex());
        if (DisplayPeer* peer = PeerLocked(top))
            widget = peer->widget;
        // A window's owned windows stay above it, and theirs above them
        // (a modal box of a popup above the popup when the main window
        // comes up): a display without a window manager keeps no such
        // order of its own. Each owner's windows from the lowest, so they
        // keep their order among themselves; each followed by its own.
        const std::vector<HWND> stacked = TopLevelLocked();
        std::vector<HWND> owners{top};
        for (size_t next = 0; next < owners.size(); ++next)
            for (auto it = stacked.rbegin(); it != stacked.rend(); ++it)
                if (const WindowRecord* record = Find(*it);
                    record && *it != top && record->owner == owners[next] &&
                    std::find(owners.begin(), owners.end(), *it) == owners.end()) {
                    owners.push_back(*it);
                    if (DisplayPeer* peer = PeerLocked(*it); peer && peer->widget)
                        owned.push_back(peer->widget);
                }
    }
    // The offscreen platform has no stacking to change.
    if (widget && widget->isVisible() && !OffscreenPlatform()) {
        widget->raise();
        widget->activateWindow();
        for (const QPointer<TopWidget>& each : owned)
            if (each && each->isVisible())
                each->raise();
    }
}

// Does the raises asked so far in their order (GUI thread). One taken at a
// time: a raise that leads to another (an activation) finds the queue as it
// stands and the new one behind the rest.
void DrainRaises()
{
    RaiseQueue& queue = Raises();
    for (;;) {
        HWND top = nullptr;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.waiting.empty())
                return;
            top = queue.waiting.front();
            queue.waiting.pop_front();
        }
        RaiseNow(top);
    }
}

}  // namespace

void RaiseWidget(HWND top)
{
    const bool here = IsGuiThread();
    if (!here && !QCoreApplication::instance())
        return;  // no display: nothing would ever take it off the queue
    {
        RaiseQueue& queue = Raises();
        std::lock_guard lock(queue.mutex);
        queue.waiting.push_back(top);
    }
    if (here)
        DrainRaises();
    else
        RunOnGui(DrainRaises);
}

void ApplyHostedFont(HWND hWnd)
{
    RunOnGui([hWnd] {
        QPointer<QWidget> hosted;
        HFONT font = nullptr;
        {
            std::lock_guard lock(TableMutex());
            if (DisplayPeer* peer = PeerLocked(hWnd)) {
                hosted = peer->hosted;
                font = peer->font;
            }
        }
        if (!hosted || !font)
            return;
        if (auto object = gdi::detail::LookupFont(font))
            hosted->setFont(object->font);
    });
}

void MakeClassWidget(HWND hWnd, const CREATESTRUCTA& cs)
{
    WidgetClass found;
    {
        char name[256] = {};
        ::GetClassNameA(hWnd, name, sizeof name);
        std::lock_guard lock(g_classMutex);
        auto it = WidgetClasses().find(Lower(name));
        if (it == WidgetClasses().end())
            return;
        found = it->second;
    }
    if (!IsGuiThread() || !HaveWidgets())
        return;
    if (QWidget* widget = found.factory(hWnd, cs))
        HostWidget(hWnd, widget, found.options);
}

// ---------------------------------------------------------------------------
// Hosted widgets' events

namespace {

// Finds the window a widget belongs to: the nearest hosted widget up its parents.
HWND HostedWindowOf(const QWidget* widget, QWidget** host)
{
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QVariant value = w->property(kWindowProperty);
        if (value.isValid() && !dynamic_cast<const TopWidget*>(w)) {
            if (host)
                *host = const_cast<QWidget*>(w);
            return MakeHandle(static_cast<uint32_t>(value.toULongLong()));
        }
    }
    return nullptr;
}

// The application's filters see every object Qt sends an event to, the
// browser engine's items among them, whose classes are built without
// run-time type information: the undefined-behaviour sanitizer's type check
// would call any member call on them invalid. Qt's own flag tells a widget.
__attribute__((no_sanitize("vptr"))) QWidget* AsWidget(QObject* object)
{
    return object && object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
}

class HostFilter final : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::InputMethod:
            break;
        default:
            return false;
        }
        QWidget* widget = AsWidget(object);
        if (!widget || ReplayingKey())
            return false;
        if (event->type() == QEvent::MouseMove && !static_cast<QMouseEvent*>(event)->buttons() &&
            !widget->hasMouseTracking())
            return false;
        QWidget* host = nullptr;
        const HWND hWnd = HostedWindowOf(widget, &host);
        if (!hWnd || !IsWindow(hWnd))
            return false;
        HostOptions options;
        {
            std::lock_guard lock(TableMutex());
            DisplayPeer* peer = PeerLocked(hWnd);
            if (!peer || peer->hosted != host)
                return false;
            options = peer->hostOptions;
        }
        bool eat = false;
        Guard([&] {
            switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                if (options.routeKeys)
                    eat = KeyEventFromQt(hWnd, *static_cast<QKeyEvent*>(event), object);
                break;
            case QEvent::FocusIn:
                FocusFromWidget(hWnd);
                break;
            case QEvent::InputMethod: {
                // Text the input method commits goes through the loop as
                // WM_CHAR, in order with the keys; compositions stay with Qt.
                const auto* im = static_cast<QInputMethodEvent*>(event);
                if (options.routeKeys && !im->commitString().isEmpty() && im->preeditString().isEmpty() &&
                    im->replacementLength() == 0) {
                    TextFromQt(hWnd, im->commitString(), hWnd);
                    eat = true;
                }
                break;
            }
            default:
                // A control takes the focus when clicked, as the standard controls do.
                if (event->type() == QEvent::MouseButtonPress && options.takesFocus &&
                    (widget->focusPolicy() & Qt::ClickFocus))
                    FocusFromWidget(hWnd);
                MirrorMouseFromQt(hWnd, widget, *static_cast<QMouseEvent*>(event));
                break;
            }
        });
        return eat;
    }
};

void EnsureHostFilter()
{
    static HostFilter* filter = nullptr;
    if (!filter) {
        filter = new HostFilter;
        qApp->installEventFilter(filter);
    }
}

const bool g_installed = [] {
    SetPeerFactory(&MakePeer);
    SetRetrievalHook(&PublishTouchedSurfaces);
    InstallDcProvider();
    InstallKeyTranslator();
    gdi::detail::SetDragImageListener([] {
        RunOnGui([] {
            std::vector<QPointer<TopWidget>> widgets;
            {
                std::lock_guard lock(TableMutex());
                for (HWND top : TopLevelLocked())
                    if (DisplayPeer* peer = PeerLocked(top); peer && peer->widget)
                        widgets.push_back(peer->widget);
            }
            for (auto& w : widgets)
                if (w && w->isVisible())
                    w->update();
        });
    });
    return true;
}();

}  // namespace

}  // namespace tidemark::window::detail

// ---------------------------------------------------------------------------
// The API of Display.h

namespace tidemark::window {

bool HostWidget(HWND hWnd, QWidget* widget, HostOptions options)
{
    if (!widget)
        return false;
    HWND top = nullptr;
    bool ok = false;
    QPointer<QWidget> previous;
    if (IsGuiThread() && HaveWidgets()) {
        std::lock_guard lock(TableMutex());
        DisplayPeer* peer = PeerLocked(hWnd);
        if (peer && peer->guiThread) {
            previous = peer->hosted;
            peer->hosted = widget;
            peer->hostOptions = options;
            top = TopLevelOfLocked(hWnd);
            ok = true;
        }
    }
    if (!ok) {
        delete widget;
        return false;
    }
    if (previous && previous != widget) {
        previous->hide();
        previous->deleteLater();
    }
    EnsureHostFilter();
    widget->setProperty(kWindowProperty, QVariant::fromValue<qulonglong>(HandleValue(hWnd)));
    if (TopWidget* topWidget = EnsureTopWidget(top))
        widget->setParent(topWidget);
    widget->hide();
    ApplyHostedFont(hWnd);
    SyncWidgets(top);
    if (::GetFocus() == hWnd)
        GiveQtFocus(hWnd);
    return true;
}

QWidget* HostedWidget(HWND hWnd)
{
    std::lock_guard lock(TableMutex());
    DisplayPeer* peer = PeerLocked(hWnd);
    return peer ? peer->hosted.data() : nullptr;
}

HWND WindowFromWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kWindowProperty);
        if (value.isValid()) {
            const HWND hWnd = MakeHandle(static_cast<uint32_t>(value.toULongLong()));
            return IsWindow(hWnd) ? hWnd : nullptr;
        }
    }
    return nullptr;
}

QWidget* TopLevelWidget(HWND hWnd)
{
    HWND top = nullptr;
    {
        std::lock_guard lock(TableMutex());
        top = TopLevelOfLocked(hWnd);
    }
    return top ? EnsureTopWidget(top) : nullptr;
}

void RegisterWidgetClass(const char* className, WidgetFactory factory, HostOptions options)
{
    if (!className)
        return;
    std::lock_guard lock(g_classMutex);
    if (factory)
        WidgetClasses()[Lower(className)] = WidgetClass{factory, options};
    else
        WidgetClasses().erase(Lower(className));
}

QImage Grab(HWND hWnd, bool clientOnly)
{
    std::shared_ptr<WindowSurface> surface;
    QRect area;
    std::vector<HostedPlace> hosted;
    bool ownThread = false;
    {
        std::lock_guard lock(TableMutex());
        WindowRecord* record = Find(hWnd);
        ownThread = record && record->queue.load() == CurrentQueueIfAny();
        DisplayPeer* top = record ? PeerLocked(TopLevelOfLocked(hWnd)) : nullptr;
        if (!top || !top->surface)
            return {};
        surface = top->surface;
        area = clientOnly ? QRect(OriginInTopLocked(*record, true), ClientRectLocked(*record).size())
                          : QRect(OriginInTopLocked(*record, false),
                                  QSize(record->rect.right - record->rect.left, record->rect.bottom - record->rect.top));
        WalkWindows({hWnd}, true, [&](HWND h, WindowRecord* r) {
            if (DisplayPeer* p = PeerLocked(*r); p && p->hosted && DrawableLocked(*r)) {
                const QRect rect(OriginInTopLocked(*r, true), ClientRectLocked(*r).size());
                hosted.push_back({p->hosted, rect, true, true, ShownPartLocked(h, rect)});
            }
        });
    }
    QImage image;
    if (ownThread || surface->guiThread()) {
        surface->EndPainting();
        image = surface->Pixels().copy(area);
    } else {
        image = surface->Shown().copy(area);  // another thread draws on the image itself
    }
    if (image.isNull() || hosted.empty() || !IsGuiThread())
        return image;
    QPainter painter(&image);
    for (const HostedPlace& h : hosted)
        if (h.widget && !h.shown.isEmpty())
            h.widget->render(&painter, h.rect.topLeft() - area.topLeft(), h.shown, QWidget::DrawChildren);
    return image;
}

}  // namespace tidemark::window
