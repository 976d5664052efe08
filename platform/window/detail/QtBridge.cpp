#include "platform/window/detail/QtBridge.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tidemark::window::detail {

// Lives on the queue's thread. Qt delivers to it the wake-up events that
// posting and sending ask for, and its timer fires when the next window
// timer is due; both hand over to the queue (OnQtWake).
class QtPump : public QObject {
public:
    explicit QtPump(ThreadQueue& queue) : m_queue(queue)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_queue.armedDeadline = Clock::time_point::max();
            Deliver();
        });
    }

    static QEvent::Type WakeType()
    {
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }

    bool event(QEvent* e) override
    {
        if (e->type() != WakeType())
            return QObject::event(e);
        m_queue.pumpRequested = false;
        Deliver();
        return true;
    }

    void Arm(int milliseconds)
    {
        if (milliseconds < 0)
            m_timer.stop();
        else
            m_timer.start(milliseconds);
    }

private:
    void Deliver()
    {
        // Qt cannot carry exceptions through its event loop; a handler's
        // exception that reaches this point is reported and dropped.
        try {
            OnQtWake(m_queue);
        } catch (const std::exception& e) {
            qWarning("tidemark: exception from a message handler inside a Qt event loop: %s", e.what());
        } catch (...) {
            qWarning("tidemark: exception from a message handler inside a Qt event loop");
        }
    }

    ThreadQueue& m_queue;
    QTimer m_timer;
};

namespace qt {
namespace {

QApplication* g_ownApplication = nullptr;

// The socket watches. Only the GUI thread has an event loop, so only it
// makes, fires and ends them: no lock.
struct SocketWatches {
    struct Entry {
        std::unique_ptr<QSocketNotifier> notifier;
        std::function<void()> ready;
    };
    std::map<uint32_t, Entry> live;
    // Ended while a watch's `ready` ran: a notifier must not be deleted
    // inside its own activation, so these go at the next safe moment.
    std::vector<std::unique_ptr<QSocketNotifier>> ended;
    uint32_t next = 1;
    int firing = 0;

    void DeleteEnded()
    {
        if (firing == 0)
            ended.clear();
    }
};

SocketWatches& Watches()
{
    static auto* watches = new SocketWatches;  // usable from any static destructor
    return *watches;
}

void FireWatch(uint32_t id)
{
    SocketWatches& watches = Watches();
    watches.DeleteEnded();
    auto it = watches.live.find(id);
    if (it == watches.live.end())
        return;
    std::function<void()> ready = it->second.ready;  // the watch may end inside
    ++watches.firing;
    try {
        ready();
    } catch (const std::exception& e) {
        qWarning("tidemark: exception from a socket watch: %s", e.what());
    } catch (...) {
        qWarning("tidemark: exception from a socket watch");
    }
    --watches.firing;
}

void EndAllWatches()
{
    SocketWatches& watches = Watches();
    watches.live.clear();
    watches.ended.clear();
}

void DestroyMainThreadPump()
{
    EndAllWatches();  // before the event dispatcher goes
    if (ThreadQueue* queue = CurrentQueueIfAny())
        DestroyPump(*queue);
}

}  // namespace

uint32_t WatchReadable(int fd, std::function<void()> ready)
{
    if (!ThreadHasEventLoop())
        return 0;
    SocketWatches& watches = Watches();
    watches.DeleteEnded();
    uint32_t id = watches.next++;
    if (watches.next == 0)
        watches.next = 1;
    auto notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(fd), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [id] { FireWatch(id); });
    watches.live[id] = SocketWatches::Entry{std::move(notifier), std::move(ready)};
    return id;
}

bool EndWatch(uint32_t watch)
{
    if (!ThreadHasEventLoop())
        return false;
    SocketWatches& watches = Watches();
    auto it = watches.live.find(watch);
    if (it == watches.live.end())
        return false;
    std::unique_ptr<QSocketNotifier> notifier = std::move(it->second.notifier);
    watches.live.erase(it);
    notifier->setEnabled(false);  // off the dispatcher's list now, before the socket closes
    watches.ended.push_back(std::move(notifier));
    watches.DeleteEnded();
    return true;
}

bool ThreadHasEventLoop()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Asked often; the answer for a thread does not change while the
    // application object lives.
    thread_local const QCoreApplication* checkedFor = nullptr;
    thread_local bool hasLoop = false;
    if (checkedFor != app) {
        checkedFor = app;
        hasLoop = QThread::currentThread() == app->thread() && QAbstractEventDispatcher::instance() != nullptr;
    }
    return hasLoop;
}

int LoopLevel() { return QThread::currentThread()->loopLevel(); }

void ProcessEvents(bool wait)
{
    QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
}

void WaitForEventsExceptSockets(int milliseconds)
{
    const auto flags = QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeSocketNotifiers;
    if (milliseconds < 0) {
        QCoreApplication::processEvents(flags);
        return;
    }
    QTimer limit;  // its event ends the wait
    limit.setSingleShot(true);
    limit.start(milliseconds);
    QCoreApplication::processEvents(flags);
}

void EnsurePump(ThreadQueue& queue)
{
    if (queue.pump || !ThreadHasEventLoop())
        return;
    static bool postRoutineAdded = false;
    if (!postRoutineAdded) {
        // The pump must go before the application object takes the event
        // dispatcher with it.
        qAddPostRoutine(&DestroyMainThreadPump);
        postRoutineAdded = true;
    }
    if (&queue == CurrentQueueIfAny())
        SetGuiQueue(CurrentQueueRef());
    auto* pump = new QtPump(queue);
    std::lock_guard lock(queue.mutex);
    queue.pump = pump;
    queue.armedDeadline = Clock::time_point::max();
    if (!queue.posted.empty() || !queue.incoming.empty() || !queue.paintPending.empty())
        WakeLocked(queue);
}

void DestroyPump(ThreadQueue& queue)
{
    QtPump* pump = nullptr;
    {
        std::lock_guard lock(queue.mutex);
        pump = queue.pump;
        queue.pump = nullptr;
        queue.pumpRequested = false;
    }
    queue.armedDeadline = Clock::time_point::max();
    delete pump;
}

void RequestPump(QtPump* pump) { QCoreApplication::postEvent(pump, new QEvent(QtPump::WakeType())); }

void ArmTimer(ThreadQueue& queue, int milliseconds)
{
    if (queue.pump)
        queue.pump->Arm(milliseconds);
}

bool CreateApplication(int argc, char** argv)
{
    if (QCoreApplication::instance())
        return true;
    // Headless unless there is a display to show windows on.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt keeps references to the argument count and vector for the life of
    // the application object.
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    static int count = 0;
    arguments.clear();
    for (int i = 0; i < argc && argv; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    if (arguments.empty())
        arguments.emplace_back("tidemark");
    pointers.clear();
    for (auto& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    count = static_cast<int>(arguments.size());
    g_ownApplication = new QApplication(count, pointers.data());
    // The queue now, with its pump: other threads find the GUI thread by it.
    EnsurePump(CurrentQueue());
    return true;
}

void DestroyApplication()
{
    if (g_ownApplication) {
        // The windows destroyed at the end leave their widgets to deferred
        // deletion, which no event loop runs any more: without this they
        // would never be freed, and a browser view among them would outlive
        // the engine's profile, which goes with the application object.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A window of another thread can still stand here (a tool's dialog
        // whose thread is ended after the loop): the application object does
        // not free its widget, and once it is gone no one could. A parent
        // takes its child windows with it, hence the guarded pointers.
        std::vector<QPointer<QWidget>> left;
        for (QWidget* widget : QApplication::topLevelWidgets())
            left.emplace_back(widget);
        for (const QPointer<QWidget>& widget : left)
            delete widget.data();
    }
    delete g_ownApplication;
    g_ownApplication = nullptr;
}

bool ApplicationExists() { return QCoreApplication::instance() != nullptr; }

}  // namespace qt
}  // namespace tidemark::window::detail
