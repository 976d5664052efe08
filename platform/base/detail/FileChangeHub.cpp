#include "platform/base/detail/FileChangeHub.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tidemark::detail {
namespace {

// Everything that can change what a file of the folder holds, or whether it
// is there; the last two end the watch.
constexpr uint32_t kFolderEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kWatchGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

// After passing news on, the watcher lets further events gather for a moment:
// a file written in many small pieces then costs its writer one queued event
// instead of one wake-up of this thread per write.
constexpr std::chrono::milliseconds kGatherTime{2};

std::string ChildPath(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

class Hub {
public:
    void Dispatch(FileChange what, std::string_view path)
    {
        std::shared_lock lock(listenersMutex_);
        for (const auto& [id, listener] : listeners_)
            listener(what, path);
    }

    bool HasListeners() const { return listenerCount_.load(std::memory_order_acquire) > 0; }

    int Subscribe(FileChangeListener listener)
    {
        std::unique_lock lock(listenersMutex_);
        const int id = ++lastId_;
        listeners_.emplace_back(id, std::move(listener));
        listenerCount_.store(static_cast<int>(listeners_.size()), std::memory_order_release);
        return id;
    }

    void Unsubscribe(int id)
    {
        std::unique_lock lock(listenersMutex_);
        std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
        listenerCount_.store(static_cast<int>(listeners_.size()), std::memory_order_release);
    }

    bool Watch(const std::string& folder)
    {
        std::lock_guard lock(watchMutex_);
        if (state_ == State::Broken)
            return false;
        if (watchOf_.contains(folder))
            return true;
        if (state_ == State::Idle && !Start())
            return false;
        if (full_)
            return false;
        const int wd = ::inotify_add_watch(fd_.load(std::memory_order_relaxed), folder.c_str(), kFolderEvents);
        if (wd < 0) {
            // Other failures (no such folder, no permission) belong to this folder alone.
            full_ = errno == ENOSPC;
            return false;
        }
        watchOf_[folder] = wd;
        // A second way to the same folder (a link) gets the same watch back.
        foldersOf_[wd].push_back(folder);
        return true;
    }

    // Reads and passes on every event queued so far; false when the queue
    // cannot be read any more. Whoever reads also passes on, under one lock,
    // so that once this returns no event queued before the call is still on
    // its way to the listeners.
    bool TakeQueued()
    {
        std::lock_guard lock(readMutex_);
        const int fd = fd_.load(std::memory_order_acquire);
        if (fd < 0)
            return true;
        for (;;) {
            const ssize_t n = ::read(fd, readBuffer_, sizeof readBuffer_);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            if (n <= 0)
                return false;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(readBuffer_ + at);
                Handle(*event);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    enum class State { Idle, Running, Broken };

    // Called with watchMutex_ held.
    bool Start()
    {
        // Non-blocking, so that a reader can take what is queued without waiting.
        const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd < 0) {
            state_ = State::Broken;
            return false;
        }
        fd_.store(fd, std::memory_order_release);
        try {
            // The hub lives as long as the process, and so does its thread.
            std::thread([this] { Run(); }).detach();
        } catch (const std::system_error&) {
            fd_.store(-1, std::memory_order_release);
            ::close(fd);
            state_ = State::Broken;
            return false;
        }
        state_ = State::Running;
        return true;
    }

    void Run()
    {
        const int fd = fd_.load(std::memory_order_acquire);
        for (;;) {
            pollfd ready{fd, POLLIN, 0};
            const int n = ::poll(&ready, 1, -1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || (ready.revents & (POLLERR | POLLNVAL)) || !TakeQueued()) {
                GiveUp();
                return;
            }
            std::this_thread::sleep_for(kGatherTime);
        }
    }

    void Handle(const inotify_event& event)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            Dispatch(FileChange::Anything, {});
            return;
        }
        const bool gone = (event.mask & kWatchGone) != 0;
        std::vector<std::string> folders;
        {
            std::lock_guard lock(watchMutex_);
            const auto it = foldersOf_.find(event.wd);
            if (it == foldersOf_.end())
                return;  // a watch already forgotten
            if (!gone) {
                folders = it->second;
            } else {
                // Forget the watch before anyone hears of it, so that the
                // next Watch of the folder sets up a new one.
                folders = std::move(it->second);
                foldersOf_.erase(it);
                for (const std::string& folder : folders)
                    watchOf_.erase(folder);
                // A moved folder would go on reporting under its new name.
                if (event.mask & IN_MOVE_SELF)
                    ::inotify_rm_watch(fd_.load(std::memory_order_relaxed), event.wd);
                full_ = false;
            }
        }
        if (gone) {
            for (const std::string& folder : folders)
                Dispatch(FileChange::Folder, folder);
        } else if (event.len > 0 && event.name[0] != '\0') {
            for (const std::string& folder : folders)
                Dispatch(FileChange::File, ChildPath(folder, event.name));
        }
        // Other news about the folder itself (its own attributes) changes no file in it.
    }

    // The watcher cannot read any more: nothing outside will be heard of again.
    void GiveUp()
    {
        {
            std::lock_guard readLock(readMutex_);
            std::lock_guard lock(watchMutex_);
            state_ = State::Broken;
            ::close(fd_.exchange(-1, std::memory_order_acq_rel));
            watchOf_.clear();
            foldersOf_.clear();
        }
        Dispatch(FileChange::Anything, {});
    }

    std::shared_mutex listenersMutex_;  // held shared while listeners are called
    std::vector<std::pair<int, FileChangeListener>> listeners_;
    std::atomic<int> listenerCount_{0};
    int lastId_ = 0;

    // Held while events are read and passed on (taken before watchMutex_):
    // events reach the listeners in the order they were queued, and a reader
    // that returns knows that none it could have read is still on the way.
    std::mutex readMutex_;
    alignas(inotify_event) char readBuffer_[64 * 1024];

    // Never held while listeners are called: a listener may wait for a lock
    // whose holder is asking for a watch.
    std::mutex watchMutex_;
    State state_ = State::Idle;
    std::atomic<int> fd_{-1};
    bool full_ = false;  // the system's limit of watches was reached
    std::unordered_map<std::string, int> watchOf_;
    std::unordered_map<int, std::vector<std::string>> foldersOf_;
};

// Never destroyed: its thread and the caches listening may outlive static
// destruction at exit.
Hub& TheHub()
{
    static Hub& hub = *new Hub;
    return hub;
}

// True when the path is absolute with no empty, "." or ".." element.
bool IsAbsoluteAndNormal(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return false;
    if (path.size() == 1)
        return true;
    size_t start = 1;
    for (;;) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view element = path.substr(start, end - start);
        if (element.empty() || element == "." || element == "..")
            return false;
        if (end == path.size())
            return true;
        start = end + 1;
    }
}

} // namespace

void NotifyFileChanged(std::string_view nativePath)
{
    Hub& hub = TheHub();
    if (hub.HasListeners() && !nativePath.empty())
        hub.Dispatch(FileChange::File, AbsolutePath(nativePath));
}

int SubscribeFileChanges(FileChangeListener listener)
{
    return TheHub().Subscribe(std::move(listener));
}

void UnsubscribeFileChanges(int subscription)
{
    TheHub().Unsubscribe(subscription);
}

bool WatchFolder(const std::string& absoluteFolder)
{
    return TheHub().Watch(absoluteFolder);
}

void TakePendingFileChanges()
{
    // A failed read is the watcher thread's to report: it sees the same error.
    TheHub().TakeQueued();
}

std::string AbsolutePath(std::string_view nativePath)
{
    if (IsAbsoluteAndNormal(nativePath))
        return std::string(nativePath);
    std::string joined;
    if (nativePath.empty() || nativePath.front() != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return std::string(nativePath);
        joined = cwd;
        joined += '/';
    }
    joined += nativePath;

    std::vector<std::string_view> elements;
    const std::string_view all = joined;
    for (size_t start = 0; start <= all.size();) {
        const size_t end = std::min(all.find('/', start), all.size());
        const std::string_view element = all.substr(start, end - start);
        if (element == "..") {
            if (!elements.empty())
                elements.pop_back();
        } else if (!element.empty() && element != ".") {
            elements.push_back(element);
        }
        start = end + 1;
    }
    std::string out;
    for (std::string_view element : elements) {
        out += '/';
        out += element;
    }
    return out.empty() ? std::string("/") : out;
}

} // namespace tidemark::detail
