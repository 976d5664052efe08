#pragma once
// Kernel objects behind HANDLE values: events, mutexes, semaphores, threads and
// file mappings live in one process-wide table. A HANDLE holds a small number
// from that table (never a pointer), so it fits the 32-bit fields of records.
// Objects are reference-counted: a wait in progress, a mapped view or a running
// thread keeps its object alive after the last handle to it is closed.
//
// Other parts of the layer that hand out HANDLEs (files, for instance) put
// their objects in the same table with InsertObject, so that CloseHandle works
// on every kind.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/WinTypes.h"

#define MAXIMUM_WAIT_OBJECTS 64u
#define WAIT_OBJECT_0 0u
#define WAIT_ABANDONED 0x80u
#define WAIT_ABANDONED_0 0x80u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259u

#define DUPLICATE_CLOSE_SOURCE 0x1u
#define DUPLICATE_SAME_ACCESS 0x2u

#define ERROR_NOT_OWNER 288u
#define ERROR_TOO_MANY_POSTS 298u

namespace tidemark::kernel {

class KernelObject {
public:
    KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    virtual ~KernelObject() = default;
};

// Puts the object in the table and returns its new handle (NULL when the
// table is full). Each call gives a new handle, also for the same object.
HANDLE InsertObject(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null for a closed or unknown handle.
std::shared_ptr<KernelObject> FindObject(HANDLE handle);

template <class T>
std::shared_ptr<T> FindObjectAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(FindObject(handle));
}

// One lock guards the state of every waitable object, so a wait on several
// objects sees and takes them all at one instant (wait-all), and a signal
// completes waits without a window in which a waiter could miss it.
std::mutex& WaitLock();

struct Waiter;

// Base of the objects a thread can wait for. Derived classes change their
// state only while holding WaitLock and call WakeWaiters after a change that
// may have signalled them.
class WaitableObject : public KernelObject {
public:
    // Whether a wait by the given thread would be satisfied now.
    virtual bool IsSignalledFor(DWORD threadId) const = 0;
    // Takes the signal on behalf of the thread (auto-reset, a count, the
    // ownership); returns true when the thread receives an abandoned mutex.
    virtual bool Acquire(DWORD threadId) = 0;

    // Number of threads blocked on this object; lets callers wait until a
    // thread has really started waiting.
    size_t WaiterCount() const;

protected:
    // Completes, oldest first, every wait that the object's state now satisfies.
    void WakeWaiters();

private:
    friend struct WaitScope;
    std::vector<Waiter*> m_waiters;
};

// Threads blocked on the object behind the handle (0 for other handles).
size_t WaitingThreadCount(HANDLE handle);

} // namespace tidemark::kernel

BOOL CloseHandle(HANDLE handle);
// Only within this process: source and target process must be GetCurrentProcess().
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD access,
                     BOOL inherit, DWORD options);
HANDLE GetCurrentProcess();

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
