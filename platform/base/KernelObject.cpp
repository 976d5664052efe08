#include "platform/base/KernelObject.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <optional>
#include <utility>

#include "platform/base/Thread.h"

namespace tidemark::kernel {

namespace {

// Handle values are multiples of 4 from this base, as on Windows, and stay far
// below 2^31 so they fit the 32-bit fields of records.
constexpr uintptr_t kHandleBase = 0x10000;
constexpr size_t kMaxHandles = 1u << 20;

class HandleTable {
public:
    HANDLE Insert(std::shared_ptr<KernelObject> object)
    {
        std::lock_guard guard(m_lock);
        size_t slot;
        if (!m_free.empty()) {
            // Oldest free slot first, so a just-closed value is not handed out again at once.
            slot = m_free.front();
            m_free.pop_front();
        } else if (m_slots.size() < kMaxHandles) {
            slot = m_slots.size();
            m_slots.emplace_back();
        } else {
            return nullptr;
        }
        m_slots[slot] = std::move(object);
        return reinterpret_cast<HANDLE>(kHandleBase + slot * 4);
    }

    std::shared_ptr<KernelObject> Find(HANDLE handle)
    {
        std::lock_guard guard(m_lock);
        auto slot = SlotOf(handle);
        return slot ? m_slots[*slot] : nullptr;
    }

    // Empties the slot and gives back what it held, so that the caller drops
    // the reference outside the table's lock (a destructor may take other locks).
    std::shared_ptr<KernelObject> Remove(HANDLE handle)
    {
        std::lock_guard guard(m_lock);
        auto slot = SlotOf(handle);
        if (!slot)
            return nullptr;
        m_free.push_back(*slot);
        return std::exchange(m_slots[*slot], nullptr);
    }

private:
    std::optional<size_t> SlotOf(HANDLE handle) const
    {
        auto value = reinterpret_cast<uintptr_t>(handle);
        if (value < kHandleBase || (value - kHandleBase) % 4 != 0)
            return std::nullopt;
        size_t slot = (value - kHandleBase) / 4;
        if (slot >= m_slots.size() || !m_slots[slot])
            return std::nullopt;
        return slot;
    }

    std::mutex m_lock;
    std::vector<std::shared_ptr<KernelObject>> m_slots;
    std::deque<size_t> m_free;
};

// Left alive at exit on purpose: detached threads may still close handles or
// signal objects while static destructors run.
HandleTable& Table()
{
    static auto* table = new HandleTable;
    return *table;
}

constexpr DWORD kPending = 0xFFFFFFFEu;

} // namespace

std::mutex& WaitLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

// One blocked call of WaitForSingleObject / WaitForMultipleObjects. A signal
// completes it on the waiter's behalf (taking the objects for it) while
// holding WaitLock, so an auto-reset event releases exactly one waiter.
struct Waiter {
    DWORD threadId = 0;
    const std::vector<std::shared_ptr<WaitableObject>>* objects = nullptr;
    bool waitAll = false;
    DWORD result = kPending;
    std::condition_variable wake;
};

namespace {

// With WaitLock held: takes the objects for the waiter when its wait is satisfied.
bool TryComplete(Waiter& waiter)
{
    const auto& objects = *waiter.objects;
    if (waiter.waitAll) {
        if (!std::all_of(objects.begin(), objects.end(),
                         [&](const auto& object) { return object->IsSignalledFor(waiter.threadId); }))
            return false;
        DWORD abandoned = kPending;
        for (DWORD i = 0; i < objects.size(); ++i) {
            if (objects[i]->Acquire(waiter.threadId) && abandoned == kPending)
                abandoned = i;
        }
        waiter.result = abandoned == kPending ? WAIT_OBJECT_0 : WAIT_ABANDONED_0 + abandoned;
        return true;
    }
    for (DWORD i = 0; i < objects.size(); ++i) {
        if (objects[i]->IsSignalledFor(waiter.threadId)) {
            bool abandoned = objects[i]->Acquire(waiter.threadId);
            waiter.result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
            return true;
        }
    }
    return false;
}

} // namespace

// Enters a waiter in the lists of its objects for the time it blocks. Both
// ends run with WaitLock held; leaving twice is harmless.
struct WaitScope {
    explicit WaitScope(Waiter& waiter) : m_waiter(waiter)
    {
        for (const auto& object : *waiter.objects) {
            auto& list = object->m_waiters;
            if (std::find(list.begin(), list.end(), &waiter) == list.end())
                list.push_back(&waiter);
        }
    }
    ~WaitScope() { Leave(m_waiter); }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

    static void Leave(Waiter& waiter)
    {
        for (const auto& object : *waiter.objects)
            std::erase(object->m_waiters, &waiter);
    }

private:
    Waiter& m_waiter;
};

void WaitableObject::WakeWaiters()
{
    // A copy: completing a wait takes the waiter out of this list.
    auto waiters = m_waiters;
    for (Waiter* waiter : waiters) {
        if (waiter->result != kPending || !TryComplete(*waiter))
            continue;
        WaitScope::Leave(*waiter);
        waiter->wake.notify_one();
    }
}

size_t WaitableObject::WaiterCount() const
{
    std::lock_guard guard(WaitLock());
    return m_waiters.size();
}

HANDLE InsertObject(std::shared_ptr<KernelObject> object)
{
    if (!object)
        return nullptr;
    return Table().Insert(std::move(object));
}

std::shared_ptr<KernelObject> FindObject(HANDLE handle) { return Table().Find(handle); }

size_t WaitingThreadCount(HANDLE handle)
{
    auto object = FindObjectAs<WaitableObject>(handle);
    return object ? object->WaiterCount() : 0;
}

namespace {

DWORD WaitOn(const std::vector<std::shared_ptr<WaitableObject>>& objects, bool waitAll, DWORD milliseconds)
{
    Waiter waiter;
    waiter.threadId = GetCurrentThreadId();
    waiter.objects = &objects;
    waiter.waitAll = waitAll;
    EnsureThreadExitCleanup(); // the wait may hand this thread a mutex

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(WaitLock());
    if (TryComplete(waiter))
        return waiter.result;
    if (milliseconds == 0)
        return WAIT_TIMEOUT;
    WaitScope scope(waiter);
    auto done = [&] { return waiter.result != kPending; };
    if (milliseconds == INFINITE)
        waiter.wake.wait(lock, done);
    else if (!waiter.wake.wait_until(lock, deadline, done))
        return WAIT_TIMEOUT;
    return waiter.result;
}

// The waitable objects behind the handles; false when a handle is unknown or
// not waitable.
bool CollectWaitables(DWORD count, const HANDLE* handles, std::vector<std::shared_ptr<WaitableObject>>& out)
{
    out.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto object = FindObjectAs<WaitableObject>(handles[i]);
        if (!object)
            return false;
        out.push_back(std::move(object));
    }
    return true;
}

} // namespace

} // namespace tidemark::kernel

using namespace tidemark::kernel;

BOOL CloseHandle(HANDLE handle)
{
    auto object = Table().Remove(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD access,
                     BOOL inherit, DWORD options)
{
    if (sourceProcess != GetCurrentProcess() || targetProcess != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto object = FindObject(source);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HANDLE copy = target ? InsertObject(object) : nullptr;
    if (target && !copy) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (target)
        *target = copy;
    if (options & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(source);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<WaitableObject>> objects;
    if (!CollectWaitables(count, handles, objects)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (waitAll) {
        // Waiting for all of a set that names one object twice is refused, as on Windows.
        auto sorted = objects;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
    }
    return WaitOn(objects, waitAll != FALSE, milliseconds);
}
