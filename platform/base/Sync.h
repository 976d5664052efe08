#pragma once
// Synchronisation with Windows semantics: critical sections (recursive),
// mutexes (recursive ownership, abandoned when the owner thread ends), events
// (manual or auto reset) and semaphores, waited for with WaitForSingleObject /
// WaitForMultipleObjects; interlocked operations; and the class library's
// wrappers CCriticalSection, CMutex, CEvent and CSingleLock.
//
// Named mutexes, events and semaphores share one namespace within this
// process; the program never shares them with another process.

#include <mutex>

#include "platform/base/KernelObject.h"
#include "platform/base/WinTypes.h"

// A recursive lock: the owning thread may enter again and leaves as often as it entered.
struct CRITICAL_SECTION {
    std::recursive_mutex lock;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

// The lock is ready from construction; Initialize and Delete keep the Windows call pattern.
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

// With a name that exists already, the existing object is returned (its
// settings unchanged) and the last error is ERROR_ALREADY_EXISTS; a name held
// by another kind of object gives NULL and ERROR_INVALID_HANDLE.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Releases the threads waiting at this moment (one for an auto-reset event)
// and leaves the event reset.
BOOL PulseEvent(HANDLE event);

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
// FALSE with ERROR_TOO_MANY_POSTS when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

// The names without the A suffix, as the program's code writes them.
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name)
{
    return CreateMutexA(attributes, initialOwner, name);
}
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    return CreateEventA(attributes, manualReset, initialState, name);
}
inline HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name)
{
    return CreateSemaphoreA(attributes, initialCount, maximumCount, name);
}

// Increment and decrement give the new value; the others give the old one.
inline LONG InterlockedIncrement(LONG volatile* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value)
{
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

// Base of the class library's lock objects; holds the kernel handle (none for
// a critical section) and closes it on destruction.
class CSyncObject {
public:
    CSyncObject() = default;
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;
    virtual ~CSyncObject();

    operator HANDLE() const { return m_hObject; }

    // TRUE when the object was taken within the time (an abandoned mutex counts as taken).
    virtual BOOL Lock(DWORD timeout = INFINITE);
    virtual BOOL Unlock() = 0;
    virtual BOOL Unlock(LONG count, LPLONG previousCount = nullptr);

    HANDLE m_hObject = nullptr;
};

class CCriticalSection : public CSyncObject {
public:
    CCriticalSection() = default;

    operator CRITICAL_SECTION*() { return &m_sect; }
    BOOL Lock();
    // As in the class library, the time limit is not applied: the call enters.
    BOOL Lock(DWORD timeout) override;
    BOOL Unlock() override;
    using CSyncObject::Unlock;

    CRITICAL_SECTION m_sect;
};

class CMutex : public CSyncObject {
public:
    explicit CMutex(BOOL initiallyOwn = FALSE, LPCSTR name = nullptr, LPSECURITY_ATTRIBUTES attributes = nullptr);
    BOOL Unlock() override;
    using CSyncObject::Unlock;
};

class CEvent : public CSyncObject {
public:
    explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, LPCSTR name = nullptr,
                    LPSECURITY_ATTRIBUTES attributes = nullptr);
    BOOL SetEvent();
    BOOL PulseEvent();
    BOOL ResetEvent();
    BOOL Unlock() override;
    using CSyncObject::Unlock;
};

// Takes one lock object for the lifetime of a scope; releases it on destruction when held.
class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    BOOL Lock(DWORD timeout = INFINITE);
    BOOL Unlock();
    BOOL Unlock(LONG count, LPLONG previousCount = nullptr);
    BOOL IsLocked() const { return m_bAcquired; }

protected:
    CSyncObject* m_pObject;
    HANDLE m_hObject;
    BOOL m_bAcquired = FALSE;
};

namespace tidemark::kernel {
// Called when a thread ends: the mutexes it still owns become free and abandoned.
void AbandonMutexesOwnedBy(DWORD threadId);
} // namespace tidemark::kernel
