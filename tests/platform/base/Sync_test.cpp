/*
 * Runs the Win32-style wait objects (events, mutexes, semaphores, critical sections), the
 * interlocked operations and the class-library locks against real threads. Tests that need blocked
 * threads start Waiters, hold on until the kernel layer counts the threads as waiting, and only
 * then signal, so the result doesn't depend on how fast a thread starts. A wait with a zero
 * timeout serves as a probe of the object's state, but a successful probe also takes the
 * auto-reset signal, the mutex entry or the semaphore count it finds. Handles are declared before
 * the threads that use them, so they are closed only after those threads are joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/Sync.h"
#include "platform/base/Thread.h"
#include "tests/platform/base/KernelTestSupport.h"

using testing_support::kTestTimeoutMs;
using testing_support::ScopedHandle;
using testing_support::WaitForWaiters;
using testing_support::WaitUntil;

namespace {

// Threads that each wait once on an object and count how many got through.
class Waiters {
public:
    // Each thread keeps the this pointer and the bare handle, so the handle must stay open until
    // the destructor has joined. A wait that times out or fails is not counted, which leaves
    // Passed() below the number of threads.
    Waiters(HANDLE object, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back([this, object] {
                if (WaitForSingleObject(object, kTestTimeoutMs) == WAIT_OBJECT_0)
                    ++m_passed;
            });
        }
    }
    // Blocks until each wait has ended, so a thread nobody released holds this up for as long as
    // its timeout. The join has to come before the members go, because the threads still write
    // m_passed.
    ~Waiters()
    {
        for (auto& thread : m_threads)
            thread.join();
    }
    int Passed() const { return m_passed; }

private:
    // Atomic because the waiting threads add to it while the test thread polls Passed().
    std::atomic<int> m_passed{0};
    std::vector<std::thread> m_threads;
};

} // namespace

TEST(Event, AutoResetReleasesExactlyOneWaiterPerSignal)
{
    ScopedHandle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    Waiters waiters(event, 3);
    ASSERT_TRUE(WaitForWaiters(event, 3));

    for (int released = 1; released <= 3; ++released) {
        SetEvent(event);
        // Read straight after SetEvent with no polling, so the released thread must already be off
        // the waiting count when SetEvent returns. With three waiters the count reads 2, 1, 0.
        EXPECT_EQ(tidemark::kernel::WaitingThreadCount(event), size_t(3 - released))
            << "one SetEvent must release one waiter";
        // The thread itself needs a moment to wake and count itself, so this part is polled.
        ASSERT_TRUE(WaitUntil([&] { return waiters.Passed() == released; }));
    }
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "the signal is consumed by the waiter it released";
}

TEST(Event, ManualResetReleasesAllAndStaysSignalled)
{
    ScopedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    {
        // The inner scope joins the three threads before the event is probed and reset, so none of
        // them can interfere with those steps.
        Waiters waiters(event, 3);
        ASSERT_TRUE(WaitForWaiters(event, 3));
        SetEvent(event);
        ASSERT_TRUE(WaitUntil([&] { return waiters.Passed() == 3; }));
    }
    // A successful wait doesn't consume a manual-reset signal; it stays until ResetEvent.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    ResetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(Event, PulseReleasesOnlyThreadsWaitingNow)
{
    ScopedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    PulseEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "a pulse without waiters leaves nothing behind";

    Waiters waiters(event, 2);
    ASSERT_TRUE(WaitForWaiters(event, 2));
    PulseEvent(event);
    ASSERT_TRUE(WaitUntil([&] { return waiters.Passed() == 2; }));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

    ScopedHandle autoEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    Waiters autoWaiters(autoEvent, 2);
    ASSERT_TRUE(WaitForWaiters(autoEvent, 2));
    // Same pulse as above on an auto-reset event: one of the two waiters goes and the other keeps
    // waiting.
    PulseEvent(autoEvent);
    EXPECT_EQ(tidemark::kernel::WaitingThreadCount(autoEvent), 1u)
        << "a pulse of an auto-reset event releases one waiter";
    ASSERT_TRUE(WaitUntil([&] { return autoWaiters.Passed() == 1; }));
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
    // Lets the second waiter go; otherwise the destructor of autoWaiters would sit out that
    // thread's whole timeout.
    SetEvent(autoEvent);
}

TEST(NamedObjects, SameNameGivesTheSameObject)
{
    // Seeds the last error with the very value the second creation must report, so a creation that
    // leaves the last error alone fails the next check.
    SetLastError(ERROR_ALREADY_EXISTS);
    ScopedHandle first(CreateEventA(nullptr, TRUE, FALSE, "tidemark test event"));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "a new object must clear the last error";
    // Asks for auto-reset although the object already exists as manual-reset. The two successful
    // probes below show that the first creation's mode holds, as an auto-reset event would fail
    // the second probe.
    ScopedHandle second(CreateEventA(nullptr, FALSE, TRUE, "tidemark test event"));
    ASSERT_NE(second.get(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The object is shared but each creation yields its own handle, so both ScopedHandles have one
    // to close.
    EXPECT_NE(first.get(), second.get());

    SetEvent(second);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0) << "the existing manual-reset settings stay";

    // Events and mutexes share one set of names, so a name taken by an event can't be used to
    // create a mutex.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "tidemark test event"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Mutex, OwnerReentersAndOthersTimeOutUntilFullyReleased)
{
    // Created already owned by this thread, so the wait below is the second entry and two releases
    // are needed to free it.
    ScopedHandle mutex(CreateMutexA(nullptr, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "the owner enters again";

    // Tries the mutex from a fresh thread, since this one would simply enter again. A successful
    // try is released at once, because a thread that ends while owning the mutex would leave it
    // abandoned. The join makes result safe to read.
    auto otherThreadGets = [&] {
        DWORD result = 0;
        std::thread([&] {
            result = WaitForSingleObject(mutex, 20);
            if (result == WAIT_OBJECT_0)
                ReleaseMutex(mutex);
        }).join();
        return result;
    };
    EXPECT_EQ(otherThreadGets(), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(otherThreadGets(), WAIT_TIMEOUT) << "owned twice, released once";
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(otherThreadGets(), WAIT_OBJECT_0);

    // Cleared so that ERROR_NOT_OWNER can only come from the surplus release that follows.
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(Mutex, OwnerThreadEndingAbandonsIt)
{
    ScopedHandle mutex(CreateMutexA(nullptr, FALSE, nullptr));
    // The thread takes the mutex and ends without releasing it.
    std::thread([&] { ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();

    EXPECT_EQ(WaitForSingleObject(mutex, kTestTimeoutMs), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(mutex)) << "an abandoned mutex is owned by the thread that received it";
    // The release above gave the mutex up entirely, so this is a new acquisition and must give the
    // ordinary result.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "abandonment is reported once";
    ReleaseMutex(mutex);
}

TEST(Semaphore, CountsBetweenZeroAndItsMaximum)
{
    // Starts at 1 with a maximum of 2. One release reaches 2 and reports the earlier count of 1;
    // the next would make 3 and is refused. The refusal must leave the count at 2, which the two
    // successful waits and the timeout below confirm.
    ScopedHandle semaphore(CreateSemaphoreA(nullptr, 1, 2, nullptr));
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 1);
    SetLastError(0);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);

    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);

    // Refused pairs: a maximum of zero, a negative initial count, and an initial count above the
    // maximum.
    struct Bad {
        LONG initial, maximum;
    } bad[] = {{0, 0}, {-1, 3}, {4, 3}};
    for (auto b : bad)
        EXPECT_EQ(CreateSemaphoreA(nullptr, b.initial, b.maximum, nullptr), nullptr) << b.initial << "/" << b.maximum;
}

TEST(CriticalSection, KeepsAContendedCounterExact)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    long counter = 0; // deliberately not atomic: only the lock protects it
    // Four threads of 20000 rounds must give exactly 80000; a lost update would make it less.
    constexpr int kThreads = 4, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                EnterCriticalSection(&section);
                // Each entry needs its own leave, so the section is free for the other threads
                // only after the second one.
                EnterCriticalSection(&section); // recursive, as on Windows
                ++counter;
                LeaveCriticalSection(&section);
                LeaveCriticalSection(&section);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, kThreads * kRounds);

    EnterCriticalSection(&section);
    BOOL othersEnter = TRUE;
    // Must run on another thread, because the owner's own try succeeds as a recursive entry, as
    // the check after it shows.
    std::thread([&] { othersEnter = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(othersEnter);
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    DeleteCriticalSection(&section);
}

TEST(Interlocked, ReturnValuesFollowWindows)
{
    // Increment and decrement return the new value, while the exchange family returns the old one.
    // The value goes 5, 6, 5, 9, 12, stays 12 when compared with 7, and becomes 1 when compared
    // with 12.
    LONG volatile value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 12) << "no exchange when the comparand differs";
    EXPECT_EQ(value, 12);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
    EXPECT_EQ(value, 1);

    LONG volatile shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
                InterlockedIncrement(&shared);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared, 80000);
}

TEST(SingleLock, TakesAndReleasesClassLibraryLocks)
{
    CMutex mutex;
    {
        CSingleLock lock(&mutex, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        // Starts as TRUE so that the check after the join passes only if the failed Lock stored
        // its result.
        BOOL otherLocked = TRUE;
        std::thread([&] {
            CSingleLock other(&mutex);
            otherLocked = other.Lock(20);
            EXPECT_EQ(other.IsLocked(), otherLocked);
        }).join();
        EXPECT_FALSE(otherLocked);
    }
    BOOL lockedAfterScope = FALSE;
    // Tried from another thread because a mutex can be entered again by its owner, so a lock left
    // behind would go unnoticed on this one.
    std::thread([&] {
        CSingleLock other(&mutex);
        lockedAfterScope = other.Lock(kTestTimeoutMs);
    }).join();
    EXPECT_TRUE(lockedAfterScope) << "leaving the scope must release the mutex";

    // Starts unsignalled and is manual-reset, so the first Lock fails at once and succeeds after
    // SetEvent.
    CEvent event(FALSE, TRUE);
    CSingleLock onEvent(&event);
    EXPECT_FALSE(onEvent.Lock(0));
    event.SetEvent();
    EXPECT_TRUE(onEvent.Lock(0));

    CCriticalSection section;
    {
        CSingleLock lock(&section, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        // After an explicit Unlock the lock object no longer holds the section, so its destructor
        // has nothing left to release.
        EXPECT_TRUE(lock.Unlock());
        EXPECT_FALSE(lock.IsLocked());
    }
    EXPECT_TRUE(TryEnterCriticalSection(section));
    LeaveCriticalSection(section);
}
