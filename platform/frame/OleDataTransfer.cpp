/*
 * Moves data between programs and windows through the clipboard and drag and drop, on top of Qt. A
 * COleDataSource owns handles by format and either copies them to the clipboard or wraps them as
 * mime data for a QDrag. Incoming drags reach an event filter on the top-level widget, which looks
 * up the target under the cursor in a shared map of registered windows and calls its handlers.
 * They read through a COleDataObject, which only borrows its origin and gives out copies. A target
 * must be registered before drags reach it, and remembered targets are checked against the map
 * before use.
 */
#include "platform/frame/OleDataTransfer.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <cstring>
#include <mutex>

#include "platform/base/MemFile.h"
#include "platform/gdi/WinGdi.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/Display.h"
#include "platform/window/detail/ClipboardMime.h"

namespace {

// A bitmap is a GDI object, the other formats are global memory, and each needs its own release
// call.
void FreeFormat(UINT format, HANDLE handle)
{
    if (format == CF_BITMAP)
        DeleteObject(static_cast<HGDIOBJ>(handle));
    else
        GlobalFree(handle);
}

HANDLE CopyHandle(UINT format, HANDLE handle)
{
    // Zero width and height make CopyImage keep the bitmap's own size.
    if (format == CF_BITMAP)
        return CopyImage(handle, IMAGE_BITMAP, 0, 0, 0);
    const SIZE_T size = GlobalSize(handle);
    // Moveable memory, because SetClipboardData requires it.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy)
        return nullptr;
    const void* from = GlobalLock(handle);
    void* to = GlobalLock(copy);
    if (from && to)
        std::memcpy(to, from, size);
    GlobalUnlock(copy);
    GlobalUnlock(handle);
    return copy;
}

// The source the clipboard took over (see COleDataSource::SetClipboard).
std::unique_ptr<COleDataSource>& ClipboardSource()
{
    // Holds one source at a time; putting another in deletes the one before.
    static std::unique_ptr<COleDataSource> source;
    return source;
}

// ---------------------------------------------------------------------------
// Drop targets

// Never destroyed: a target that is a member of a static object revokes
// itself at the program's end, after the statics made later are gone.
std::map<HWND, COleDropTarget*>& Targets()
{
    static auto* targets = new std::map<HWND, COleDropTarget*>;
    return *targets;
}

// Whether the target is still registered to a live window (a drag may
// outlast either).
bool Alive(const COleDropTarget* target)
{
    // Searches by pointer value and reads the target only once found. A destroyed target has
    // revoked itself and is no longer in the map, so a stale pointer is not followed.
    for (const auto& [hWnd, registered] : Targets())
        if (registered == target)
            return ::IsWindow(hWnd) && target->GetWindow() && target->GetWindow()->m_hWnd == hWnd;
    return false;
}

// The registered target of the window or of its nearest ancestor with one.
COleDropTarget* TargetAt(HWND hWnd)
{
    // A dead registration does not end the search: the loop goes on to the parent. A child without
    // a target thus uses the one of the window around it.
    for (; hWnd; hWnd = ::GetParent(hWnd))
        if (auto it = Targets().find(hWnd); it != Targets().end() && Alive(it->second))
            return it->second;
    return nullptr;
}

DWORD KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // The flags add up: the left button with Ctrl held gives MK_LBUTTON | MK_CONTROL, 1 + 8 = 9.
    DWORD state = 0;
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    return state;
}

// Turns Qt's drag events on a top-level window's widget into the handlers
// of the drop target under the cursor. The drop-effect bits and Qt's drop
// actions have the same values.
class DropFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true keeps the widget from handling the drag events itself; other events pass
    // through. The cast holds for DragEnter too, since QDragEnterEvent derives from
    // QDragMoveEvent.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            Over(static_cast<QWidget*>(watched), static_cast<QDragMoveEvent*>(event));
            return true;
        case QEvent::DragLeave:
            Leave();
            return true;
        case QEvent::Drop:
            Drop(static_cast<QWidget*>(watched), static_cast<QDropEvent*>(event));
            return true;
        default:
            return false;
        }
    }

private:
    struct Hit {
        COleDropTarget* target = nullptr;
        CPoint point;
    };
    Hit HitAt(QWidget* widget, const QPointF& position)
    {
        // Qt reports the position relative to the top-level widget, while the target wants its own
        // client coordinates, so the point goes through the screen. If no window is found there,
        // the widget's own window is the starting point.
        const QPoint global = widget->mapToGlobal(position.toPoint());
        POINT screen{global.x(), global.y()};
        HWND under = ::WindowFromPoint(screen);
        if (!under)
            under = tidemark::window::WindowFromWidget(widget);
        Hit hit;
        hit.target = TargetAt(under);
        if (hit.target) {
            ::ScreenToClient(hit.target->GetWindow()->m_hWnd, &screen);
            hit.point = CPoint(screen.x, screen.y);
        }
        return hit;
    }

    void Over(QWidget* widget, QDragMoveEvent* event)
    {
        const Hit hit = HitAt(widget, event->position());
        // The target may have been destroyed or revoked since the last event. It is forgotten
        // without a call to OnDragLeave.
        if (m_current && !Alive(m_current)) {
            m_current = nullptr;
            m_effect = DROPEFFECT_NONE;
        }
        // A change of target sends a leave to the old one and an enter to the new one. OnDragOver
        // starts with the next move over the same target. With no target under the cursor the
        // effect stays at none.
        if (hit.target != m_current) {
            Leave();
            m_current = hit.target;
            m_effect = DROPEFFECT_NONE;
            if (m_current) {
                COleDataObject data;
                data.AttachMime(event->mimeData());
                m_effect = m_current->OnDragEnter(m_current->GetWindow(), &data,
                                                  KeyState(event->buttons(), event->modifiers()), hit.point);
            }
        } else if (m_current) {
            COleDataObject data;
            data.AttachMime(event->mimeData());
            m_effect = m_current->OnDragOver(m_current->GetWindow(), &data,
                                             KeyState(event->buttons(), event->modifiers()), hit.point);
        }
        // Drops bits such as DROPEFFECT_SCROLL, which have no Qt action: a move with scrolling
        // becomes a plain move.
        const DROPEFFECT action = m_effect & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
        // Entering is always accepted, so that moves onto a target further in keep coming.
        if (action) {
            event->setDropAction(static_cast<Qt::DropAction>(action));
            event->accept();
        } else if (event->type() == QEvent::DragEnter) {
            event->setDropAction(Qt::IgnoreAction);  // no drop here (yet)
            event->accept();
        } else {
            event->ignore();
        }
    }

    void Leave()
    {
        // Also reached from Over when the cursor changes targets, so m_current can be null or out
        // of date here.
        if (m_current && Alive(m_current))
            m_current->OnDragLeave(m_current->GetWindow());
        m_current = nullptr;
        m_effect = DROPEFFECT_NONE;
    }

    void Drop(QWidget* widget, QDropEvent* event)
    {
        const Hit hit = HitAt(widget, event->position());
        COleDropTarget* target = hit.target;
        // The answer to the last enter or move decides. A target that was not the current one has
        // not agreed to anything, so the drop on it is refused.
        const DROPEFFECT effect = target && target == m_current ? m_effect : DROPEFFECT_NONE;
        const DROPEFFECT action = effect & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
        // Cleared before the handlers are called, so the next drag begins with OnDragEnter
        // whatever the outcome here.
        m_current = nullptr;
        m_effect = DROPEFFECT_NONE;
        if (!target || !action) {
            // A refused target gets a leave instead of a drop, so it can undo what it showed
            // during the drag.
            if (target)
                target->OnDragLeave(target->GetWindow());
            event->ignore();
            return;
        }
        COleDataObject data;
        data.AttachMime(event->mimeData());
        if (target->OnDrop(target->GetWindow(), &data, action, hit.point)) {
            event->setDropAction(static_cast<Qt::DropAction>(action));
            event->accept();
        } else {
            event->ignore();
        }
    }

    COleDropTarget* m_current = nullptr;
    DROPEFFECT m_effect = DROPEFFECT_NONE;
};

void WatchDrops(HWND hWnd)
{
    HWND root = ::GetAncestor(hWnd, GA_ROOT);
    QWidget* widget = tidemark::window::TopLevelWidget(root ? root : hWnd);
    // The property marks a widget that already has a filter, so several targets in one top-level
    // window share one and each event is handled once.
    if (!widget || widget->property("tidemarkDropFilter").toBool())
        return;
    widget->setAcceptDrops(true);
    widget->installEventFilter(new DropFilter(widget));  // owned by the widget
    widget->setProperty("tidemarkDropFilter", true);
}

}  // namespace

// ---------------------------------------------------------------------------
// COleDataSource

COleDataSource::~COleDataSource() { Empty(); }

// The source takes over the handle and the caller must no longer free it. A new handle replaces
// and frees the old one of the same format; giving the same handle again frees nothing. Null is
// ignored and leaves the cached entry in place.
void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal)
{
    if (!hGlobal)
        return;
    if (auto it = m_formats.find(cfFormat); it != m_formats.end() && it->second != hGlobal)
        FreeFormat(cfFormat, it->second);
    m_formats[cfFormat] = hGlobal;
}

void COleDataSource::Empty()
{
    for (auto& [format, handle] : m_formats)
        FreeFormat(format, handle);
    m_formats.clear();
}

// The source must have been made with new, and the caller gives it up here: it is deleted when
// another source takes its place or at the program's end.
void COleDataSource::SetClipboard()
{
    if (::OpenClipboard(nullptr)) {
        ::EmptyClipboard();
        // The clipboard owns each handle it accepts, so it gets copies and the source keeps its
        // own. A copy it turns down is still ours to free.
        for (const auto& [format, handle] : m_formats)
            if (HANDLE copy = CopyHandle(format, handle); copy && !::SetClipboardData(format, copy))
                FreeFormat(format, copy);
        ::CloseClipboard();
    }
    std::unique_ptr<COleDataSource>& held = ClipboardSource();
    // Resetting the holder to the pointer it already has would delete this object, so a repeated
    // call leaves it alone.
    if (held.get() != this)
        held.reset(this);
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Qt runs drags on the thread of the application object only; from elsewhere the result is the
    // same as for a drag without a drop.
    if (!app || QThread::currentThread() != app->thread())
        return DROPEFFECT_NONE;
    auto* drag = new QDrag(app);  // deletes itself once the drag is over
    drag->setMimeData(tidemark::window::detail::MimeFromFormats(m_formats));
    const Qt::DropActions allowed(static_cast<int>(dwEffects & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK)));
    // Does not return until the drag ends. The result needs no table, as copy, move and link are
    // 1, 2 and 4 on both sides.
    return static_cast<DROPEFFECT>(drag->exec(allowed));
}

bool COleDataSource::HasFormat(CLIPFORMAT cfFormat) const { return m_formats.count(cfFormat) != 0; }

// The copy belongs to the caller, and the cached handle stays with the source.
HANDLE COleDataSource::CopyFormat(CLIPFORMAT cfFormat) const
{
    const auto it = m_formats.find(cfFormat);
    return it == m_formats.end() ? nullptr : CopyHandle(cfFormat, it->second);
}

// ---------------------------------------------------------------------------
// COleDataObject

BOOL COleDataObject::AttachClipboard()
{
    Release();
    // Nothing is opened or read yet: each query goes to the clipboard as it is at that moment.
    m_from = From::Clipboard;
    return TRUE;
}

// The source is borrowed and must outlive this attachment. Null leaves the object empty, and
// queries then find nothing.
void COleDataObject::Attach(const COleDataSource* source)
{
    Release();
    if (source) {
        m_from = From::Source;
        m_source = source;
    }
}

void COleDataObject::AttachMime(const QMimeData* mime)
{
    Release();
    if (mime) {
        // Borrowed as well. In the drop filter the mime data belongs to the event, so a handler
        // must not keep the data object for later.
        m_from = From::Mime;
        m_mime = mime;
    }
}

void COleDataObject::Release()
{
    m_from = From::Nothing;
    m_source = nullptr;
    m_mime = nullptr;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat) const
{
    switch (m_from) {
    case From::Clipboard:
        return ::IsClipboardFormatAvailable(cfFormat);
    case From::Source:
        return m_source->HasFormat(cfFormat) ? TRUE : FALSE;
    case From::Mime:
        return tidemark::window::detail::MimeHasFormat(*m_mime, cfFormat) ? TRUE : FALSE;
    case From::Nothing:
        break;
    }
    return FALSE;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat) const
{
    switch (m_from) {
    case From::Clipboard: {
        if (!::OpenClipboard(nullptr))
            return nullptr;
        HANDLE handle = ::GetClipboardData(cfFormat);
        // The clipboard's handle may be used only while the clipboard is open, so the copy is made
        // before closing. The caller frees the result, a bitmap with DeleteObject and other
        // formats with GlobalFree.
        HANDLE copy = handle ? CopyHandle(cfFormat, handle) : nullptr;
        ::CloseClipboard();
        return copy;
    }
    case From::Source:
        return m_source->CopyFormat(cfFormat);
    case From::Mime:
        return tidemark::window::detail::HandleFromMime(*m_mime, cfFormat);
    case From::Nothing:
        break;
    }
    return nullptr;
}

CFile* COleDataObject::GetFileData(CLIPFORMAT cfFormat) const
{
    // A bitmap handle is not global memory and has no bytes to lock.
    if (cfFormat == CF_BITMAP)
        return nullptr;
    HGLOBAL handle = GetGlobalData(cfFormat);
    if (!handle)
        return nullptr;
    auto file = std::make_unique<CMemFile>();
    const SIZE_T size = GlobalSize(handle);
    if (const void* bytes = GlobalLock(handle)) {
        file->Write(bytes, static_cast<UINT>(size));
        GlobalUnlock(handle);
    }
    GlobalFree(handle);
    // Writing left the position at the end; without this the caller's first read would find no
    // data.
    file->SeekToBegin();
    return file.release();  // the caller's, as the class library hands it over
}

// ---------------------------------------------------------------------------
// COleDropTarget

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* pWnd)
{
    // One window per target and one target per window: a second registration on either side fails
    // until Revoke is called.
    if (!pWnd || !pWnd->m_hWnd || m_wnd || Targets().count(pWnd->m_hWnd))
        return FALSE;
    m_wnd = pWnd;
    // Kept apart from the window object, so Revoke can find the map entry without reading m_wnd.
    m_hWnd = pWnd->m_hWnd;
    Targets()[m_hWnd] = this;
    WatchDrops(m_hWnd);
    return TRUE;
}

void COleDropTarget::Revoke()
{
    if (m_hWnd) {
        // May be called repeatedly, and the destructor does so too. Only an entry that is this
        // target's own is removed. The filter stays on the widget for other targets.
        if (auto it = Targets().find(m_hWnd); it != Targets().end() && it->second == this)
            Targets().erase(it);
    }
    m_wnd = nullptr;
    m_hWnd = nullptr;
}

// The defaults refuse everything. A derived target must return an effect from OnDragEnter, and
// from OnDragOver for moves that follow, or the filter will not call its OnDrop.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
