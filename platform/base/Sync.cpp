/*
 * Implements Win32-style mutexes, events and semaphores as WaitableObject subclasses, critical
 * sections on std::recursive_mutex, and small lock classes over both. The Create functions build
 * an object, or find it by name, and register it with InsertObject; later calls turn the handle
 * back into a typed object and fail with ERROR_INVALID_HANDLE if the kind does not match. State
 * changes made through those calls happen under WaitLock, followed by WakeWaiters when a waiting
 * thread may now proceed. The name table has a lock of its own, which is taken before WaitLock and
 * must not be requested while WaitLock is held.
 */
#include "platform/base/Sync.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "platform/base/Thread.h"

namespace tidemark::kernel {

namespace {

class MutexObject;

// Every live mutex, so that the ones a thread leaves owned can be found when it ends.
// Guarded by WaitLock; left alive at exit like the lock itself.
std::vector<MutexObject*>& LiveMutexes()
{
    static auto* mutexes = new std::vector<MutexObject*>;
    return *mutexes;
}

// Ownership is a thread id plus a depth count. Owner 0 means free, so m_owner and m_count are zero
// together or non-zero together.
class MutexObject : public WaitableObject {
public:
    explicit MutexObject(DWORD owner)
    {
        std::lock_guard lock(WaitLock());
        m_owner = owner;
        m_count = owner ? 1 : 0;
        LiveMutexes().push_back(this);
    }
    ~MutexObject() override
    {
        // Taking the lock keeps the pointer in LiveMutexes valid for as long as
        // AbandonMutexesOwnedBy is walking the list under the same lock.
        std::lock_guard lock(WaitLock());
        std::erase(LiveMutexes(), this);
    }

    bool IsSignalledFor(DWORD threadId) const override { return m_owner == 0 || m_owner == threadId; }
    bool Acquire(DWORD threadId) override
    {
        // Serves both first and repeated entry: a thread that acquires twice brings the count from
        // 0 to 2 and must release twice. The result says whether the last owner ended without
        // releasing; the exchange clears the flag, so one acquirer is told.
        m_owner = threadId;
        ++m_count;
        return std::exchange(m_abandoned, false);
    }

    // With WaitLock held.
    bool Release(DWORD threadId)
    {
        if (m_owner != threadId || m_count == 0)
            return false;
        // Only the outermost release frees the mutex; from a count of 2 the first call leaves the
        // owner in place and wakes nobody.
        if (--m_count == 0) {
            m_owner = 0;
            WakeWaiters();
        }
        return true;
    }

    // With WaitLock held.
    void AbandonIfOwnedBy(DWORD threadId)
    {
        if (m_owner != threadId)
            return;
        // The whole recursion depth is dropped at once, since the owner can no longer release it.
        // The flag must be set before WakeWaiters so that a thread taking the mutex from there on
        // sees it.
        m_owner = 0;
        m_count = 0;
        m_abandoned = true;
        WakeWaiters();
    }

private:
    DWORD m_owner = 0;
    DWORD m_count = 0;
    bool m_abandoned = false;
};

class EventObject : public WaitableObject {
public:
    EventObject(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}

    bool IsSignalledFor(DWORD) const override { return m_signalled; }
    bool Acquire(DWORD) override
    {
        // An auto-reset event is used up by the thread that takes it; a manual-reset one stays
        // signalled for others until Reset. The false result means "not abandoned", which applies
        // to mutexes alone.
        if (!m_manualReset)
            m_signalled = false;
        return false;
    }

    void Set()
    {
        std::lock_guard lock(WaitLock());
        // Signals are not counted: two calls with nobody waiting leave one signal, which lasts
        // until a wait takes it or Reset clears it.
        m_signalled = true;
        WakeWaiters();
    }
    void Reset()
    {
        std::lock_guard lock(WaitLock());
        m_signalled = false;
    }
    void Pulse()
    {
        std::lock_guard lock(WaitLock());
        // The signal exists only during WakeWaiters, and the lock is held throughout, so no other
        // Set or Reset can fall in between. With nobody waiting, the pulse is lost.
        m_signalled = true;
        WakeWaiters();
        m_signalled = false;
    }

private:
    const bool m_manualReset;
    bool m_signalled;
};

class SemaphoreObject : public WaitableObject {
public:
    SemaphoreObject(LONG count, LONG maximum) : m_count(count), m_maximum(maximum) {}

    bool IsSignalledFor(DWORD) const override { return m_count > 0; }
    bool Acquire(DWORD) override
    {
        --m_count;
        return false;
    }

    bool Release(LONG count, LONG& previous)
    {
        std::lock_guard lock(WaitLock());
        // Compares with the room left instead of adding first, which could overflow LONG. With
        // maximum 5 and count 3 the room is 2, so releasing 3 fails and changes neither the count
        // nor previous.
        if (count <= 0 || count > m_maximum - m_count)
            return false;
        previous = m_count;
        m_count += count;
        WakeWaiters();
        return true;
    }

private:
    LONG m_count;
    const LONG m_maximum;
};

// Names of mutexes, events and semaphores. Entries go when their object does.
class NameTable {
public:
    // The object of that name, made with make() when there is none. Sets the
    // last error as the Create functions report it; null for a name held by
    // another kind of object.
    template <class T, class Make>
    std::shared_ptr<T> FindOrMake(const std::string& name, Make make)
    {
        // Held across both the lookup and make(), so two threads creating the same name at once
        // end up with one object.
        std::lock_guard guard(m_lock);
        // The table holds weak references, so names whose object has gone are dropped here, on the
        // next named create, not at the moment of destruction.
        std::erase_if(m_objects, [](const auto& entry) { return entry.second.expired(); });
        auto& slot = m_objects[name];
        if (auto existing = slot.lock()) {
            auto object = std::dynamic_pointer_cast<T>(existing);
            SetLastError(object ? ERROR_ALREADY_EXISTS : ERROR_INVALID_HANDLE);
            return object;
        }
        auto object = make();
        slot = object;
        SetLastError(ERROR_SUCCESS);
        return object;
    }

private:
    std::mutex m_lock;
    std::map<std::string, std::weak_ptr<KernelObject>> m_objects;
};

NameTable& Names()
{
    static auto* names = new NameTable;
    return *names;
}

// Shared path of the Create functions; a null or empty name gives an unnamed object that skips the
// name table.
template <class T, class Make>
HANDLE CreateObject(LPCSTR name, Make make)
{
    std::shared_ptr<T> object;
    if (name && *name) {
        object = Names().FindOrMake<T>(name, make);
        if (!object)
            return nullptr;
    } else {
        object = make();
        SetLastError(ERROR_SUCCESS);
    }
    // Saved so that ERROR_ALREADY_EXISTS from FindOrMake reaches the caller whatever InsertObject
    // does to the last error.
    DWORD error = GetLastError();
    HANDLE handle = InsertObject(std::move(object));
    if (!handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SetLastError(error);
    return handle;
}

template <class T>
std::shared_ptr<T> FindOrFail(HANDLE handle)
{
    auto object = FindObjectAs<T>(handle);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

} // namespace

void AbandonMutexesOwnedBy(DWORD threadId)
{
    std::lock_guard lock(WaitLock());
    // A copy: waking a waiter never creates or destroys mutexes, but keep the loop independent of that.
    auto mutexes = LiveMutexes();
    for (auto* mutex : mutexes)
        mutex->AbandonIfOwnedBy(threadId);
}

} // namespace tidemark::kernel

using namespace tidemark::kernel;

void InitializeCriticalSection(LPCRITICAL_SECTION) {}
void DeleteCriticalSection(LPCRITICAL_SECTION) {}
void EnterCriticalSection(LPCRITICAL_SECTION section) { section->lock.lock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) { return section->lock.try_lock() ? TRUE : FALSE; }
void LeaveCriticalSection(LPCRITICAL_SECTION section) { section->lock.unlock(); }

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name)
{
    DWORD owner = initialOwner ? GetCurrentThreadId() : 0;
    if (owner)
        EnsureThreadExitCleanup();
    // make() is not run when the name exists, so initialOwner then has no effect and the caller
    // must still wait to own the mutex.
    return CreateObject<MutexObject>(name, [&] { return std::make_shared<MutexObject>(owner); });
}

BOOL ReleaseMutex(HANDLE handle)
{
    auto mutex = FindOrFail<MutexObject>(handle);
    if (!mutex)
        return FALSE;
    // Declared after the mutex pointer and therefore released before it: if this is the last
    // reference, ~MutexObject takes WaitLock itself.
    std::lock_guard lock(WaitLock());
    if (!mutex->Release(GetCurrentThreadId())) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    return CreateObject<EventObject>(
        name, [&] { return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE); });
}

BOOL SetEvent(HANDLE handle)
{
    auto event = FindOrFail<EventObject>(handle);
    if (!event)
        return FALSE;
    event->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    auto event = FindOrFail<EventObject>(handle);
    if (!event)
        return FALSE;
    event->Reset();
    return TRUE;
}

BOOL PulseEvent(HANDLE handle)
{
    auto event = FindOrFail<EventObject>(handle);
    if (!event)
        return FALSE;
    event->Pulse();
    return TRUE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name)
{
    // Establishes 0 <= count <= maximum, which SemaphoreObject::Release relies on when it computes
    // the room left.
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateObject<SemaphoreObject>(
        name, [&] { return std::make_shared<SemaphoreObject>(initialCount, maximumCount); });
}

BOOL ReleaseSemaphore(HANDLE handle, LONG releaseCount, LPLONG previousCount)
{
    auto semaphore = FindOrFail<SemaphoreObject>(handle);
    if (!semaphore)
        return FALSE;
    LONG previous = 0;
    if (!semaphore->Release(releaseCount, previous)) {
        // Release reports only failure, so the cause is worked out from the argument: a positive
        // count can fail only by passing the maximum.
        SetLastError(releaseCount <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (previousCount)
        *previousCount = previous;
    return TRUE;
}

// ---- class-library wrappers ----

CSyncObject::~CSyncObject()
{
    if (m_hObject)
        CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout)
{
    DWORD result = WaitForSingleObject(m_hObject, timeout);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0 ? TRUE : FALSE;
}

BOOL CSyncObject::Unlock(LONG, LPLONG) { return TRUE; }

BOOL CCriticalSection::Lock()
{
    EnterCriticalSection(&m_sect);
    return TRUE;
}

// CSingleLock arrives here through the virtual call; m_hObject is null for this class, so the base
// version's wait on the handle would not work.
BOOL CCriticalSection::Lock(DWORD) { return Lock(); }

BOOL CCriticalSection::Unlock()
{
    LeaveCriticalSection(&m_sect);
    return TRUE;
}

CMutex::CMutex(BOOL initiallyOwn, LPCSTR name, LPSECURITY_ATTRIBUTES attributes)
{
    m_hObject = CreateMutexA(attributes, initiallyOwn, name);
}

BOOL CMutex::Unlock() { return ReleaseMutex(m_hObject); }

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCSTR name, LPSECURITY_ATTRIBUTES attributes)
{
    // For an event, initiallyOwn means initially signalled, hence the changed argument order.
    m_hObject = CreateEventA(attributes, manualReset, initiallyOwn, name);
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::PulseEvent() { return ::PulseEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }
// Nothing to give back: an auto-reset event was already reset by the wait that took it, and a
// manual-reset one stays as it is.
BOOL CEvent::Unlock() { return TRUE; }

// The object must not be null, as it is dereferenced here, and must outlive this lock, whose
// destructor may call it.
CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_pObject(object), m_hObject(*object)
{
    if (initialLock)
        Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeout)
{
    m_bAcquired = m_pObject->Lock(timeout);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
    // If the object refuses, for example a mutex owned by another thread, the lock still counts as
    // held and the result is FALSE. Without a held lock the call does nothing and returns TRUE.
    if (m_bAcquired)
        m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG count, LPLONG previousCount)
{
    if (m_bAcquired)
        m_bAcquired = !m_pObject->Unlock(count, previousCount);
    return !m_bAcquired;
}
