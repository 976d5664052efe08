/*
 * Matches typed texts against the stock index on a background thread. Submit stores the newest
 * text under the mutex and raises its generation; Run sleeps until that generation differs from
 * the last completed one, scans, publishes a Result and posts its number to the window, which can
 * then fetch it through LatestResult. Owner and thread share one Shared block, while m_thread and
 * m_shared themselves are changed without a lock, so Submit, Stop and the destructor must be
 * called from one thread.
 */
#include "formgate/keyboard/KeyboardMatchWorker.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>

#include "core/RunLog.h"
#include "platform/window/WinUser.h"

struct KeyboardMatchWorker::Shared {
    HWND notify = nullptr;
    UINT message = 0;

    mutable std::mutex mutex;
    std::condition_variable changed;
    Status status = Status::None;
    std::string text;                                 // newest text
    std::shared_ptr<const KeyboardStockIndex> index;  // newest stocks
    std::shared_ptr<const Result> result;             // newest complete pass
    // Work is pending while this differs from requested; both start at 0, so a worker without a
    // text sleeps.
    uint64_t completed = 0;                           // generation of the last complete pass
    // Read by the pass between stocks, without the lock.
    std::atomic<uint64_t> requested{0};
    std::atomic<bool> stop{false};
};

KeyboardMatchWorker::Starter KeyboardMatchWorker::ThreadStarter()
{
    return [](std::function<void()> body) -> std::optional<std::thread> {
        // std::thread throws system_error when no thread can be created; as nullopt it reaches
        // Submit's failure path instead of the user interface.
        try {
            return std::thread(std::move(body));
        } catch (const std::system_error&) {
            return std::nullopt;
        }
    };
}

KeyboardMatchWorker::KeyboardMatchWorker(HWND notify, UINT message, Starter starter)
    : m_shared(std::make_shared<Shared>()), m_starter(std::move(starter))
{
    m_shared->notify = notify;
    m_shared->message = message;
}

KeyboardMatchWorker::~KeyboardMatchWorker() { Stop(); }

// Neither raises the generation nor wakes the worker: a pass under way goes on with its old index,
// and the new one is picked up when the next pass begins.
void KeyboardMatchWorker::SetIndex(std::shared_ptr<const KeyboardStockIndex> index)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->index = std::move(index);
}

std::optional<uint64_t> KeyboardMatchWorker::Submit(std::string text)
{
    uint64_t generation = 0;
    bool start = false;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->text = std::move(text);
        // With "6" as generation 1 and "60" as 2, the pass for 1 sees requested at 2 and gives up.
        generation = m_shared->requested.load() + 1;
        m_shared->requested.store(generation);
        if (m_shared->status == Status::None) {
            m_shared->status = Status::Starting;
            // Clears the flag an earlier Stop left set; otherwise the new thread would leave at
            // once.
            m_shared->stop.store(false);
            start = true;
        }
    }
    m_shared->changed.notify_all();
    if (!start)
        return generation;

    // A thread of an earlier run has left its loop; reap it before starting anew.
    if (m_thread.joinable())
        m_thread.join();
    std::optional<std::thread> thread;
    try {
        // The closure owns a share of the state and does not capture this, so a detached thread
        // never touches a destroyed worker object.
        thread = m_starter([shared = m_shared] { Run(shared); });
    } catch (...) {
        thread.reset();
    }
    if (!thread) {
        {
            std::lock_guard lock(m_shared->mutex);
            // Back to None, so that the next Submit tries to start a thread again.
            m_shared->status = Status::None;
        }
        WriteErrorLog("Ledwick", __FILE__, __LINE__, "keyboard wizard: the matching worker could not be started");
        return std::nullopt;
    }
    m_thread = std::move(*thread);
    return generation;
}

std::shared_ptr<const KeyboardMatchWorker::Result> KeyboardMatchWorker::LatestResult() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->result;
}

KeyboardMatchWorker::Status KeyboardMatchWorker::GetStatus() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->status;
}

bool KeyboardMatchWorker::Stop(std::chrono::milliseconds bound)
{
    bool left = true;
    {
        std::unique_lock lock(m_shared->mutex);
        if (m_shared->status != Status::None) {
            m_shared->stop.store(true);
            m_shared->status = Status::StopRequested;
            m_shared->changed.notify_all();
            // The wait releases the mutex, which Run needs in order to set None and finish.
            left = m_shared->changed.wait_for(lock, bound, [&] { return m_shared->status == Status::None; });
            // A thread that never ran its loop will not answer: forget it.
            m_shared->status = Status::None;
        }
    }
    if (m_thread.joinable()) {
        if (left)
            m_thread.join();
        else
            m_thread.detach();
    }
    if (!left) {
        // The lingering thread keeps the old state; a later start gets a new one.
        auto fresh = std::make_shared<Shared>();
        fresh->notify = m_shared->notify;
        fresh->message = m_shared->message;
        {
            std::lock_guard lock(m_shared->mutex);
            // Index and last result carry over, so the next run can search and LatestResult still
            // answers; the counters begin again at 0.
            fresh->index = m_shared->index;
            fresh->result = m_shared->result;
        }
        m_shared = std::move(fresh);
        WriteErrorLog("Ledwick", __FILE__, __LINE__, "keyboard wizard: the matching worker did not stop in time");
    }
    return left;
}

void KeyboardMatchWorker::Run(const std::shared_ptr<Shared>& shared)
{
    {
        std::lock_guard lock(shared->mutex);
        shared->status = shared->stop.load() ? Status::None : Status::Running;
    }
    shared->changed.notify_all();
    if (shared->stop.load())
        return;

    KeyboardStockSearch search;
    std::vector<const KeyboardStockIndex::Entry*> found;
    try {
        for (;;) {
            std::string text;
            uint64_t generation = 0;
            {
                std::unique_lock lock(shared->mutex);
                // The condition is tested before sleeping, so a text submitted before the thread
                // got here is not missed.
                shared->changed.wait(lock, [&] {
                    return shared->stop.load() || shared->requested.load() != shared->completed;
                });
                if (shared->stop.load())
                    break;
                text = shared->text;
                generation = shared->requested.load();
                // SetIndex drops the remembered hits, so it is called only for a different index;
                // otherwise no text could be narrowed from the one before.
                if (search.Index() != shared->index)
                    search.SetIndex(shared->index);
            }
            const bool complete = search.Run(text, found, [&] {
                return shared->stop.load() || shared->requested.load() != generation;
            });
            if (!complete)
                continue;
            auto result = std::make_shared<Result>();
            result->generation = generation;
            result->text = std::move(text);
            // The stocks are pointers into this index's entries, so the result must hold it.
            result->index = search.Index();
            result->stocks = found;
            {
                // Published before the post, so that the window handling the message finds this
                // result or a newer one.
                std::lock_guard lock(shared->mutex);
                shared->completed = generation;
                shared->result = std::move(result);
            }
            ::PostMessageA(shared->notify, shared->message, static_cast<WPARAM>(generation), 0);
        }
    } catch (const std::exception& error) {
        WriteErrorLog("Ledwick", __FILE__, __LINE__, error.what());
    }
    {
        std::lock_guard lock(shared->mutex);
        // Also reached after an exception, so a later Submit starts a new thread.
        shared->status = Status::None;
    }
    shared->changed.notify_all();
}
