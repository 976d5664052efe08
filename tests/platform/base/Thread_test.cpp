/*
 * Checks the life of a thread created through CreateThread: its id, suspension, exit code,
 * priority, and above all what must be finished before its handle signals. The thread routines
 * receive a pointer to an object on the test's stack or a handle, so a test waits for its thread
 * before these go out of scope. Events hold a routine at a known point, which lets a test look at
 * a running thread without guessing at timing.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/base/Sync.h"
#include "platform/base/Thread.h"
#include "tests/platform/base/KernelTestSupport.h"

using testing_support::kTestTimeoutMs;
using testing_support::ScopedHandle;

namespace {

// Holds a thread until open is set. The event is manual-reset, so it may be set before the thread
// arrives. A seenId of 0 means the routine hasn't started.
struct Gate {
    ScopedHandle open{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<DWORD> seenId{0};
};

DWORD WaitAtGateThenReturn42(LPVOID parameter)
{
    auto* gate = static_cast<Gate*>(parameter);
    // Stored before the wait, so a routine that starts too early is noticed even while the gate is
    // shut.
    gate->seenId = GetCurrentThreadId();
    WaitForSingleObject(gate->open, kTestTimeoutMs);
    return 42;
}

// Sets the flag when its scope is left, which shows that the stack was unwound.
struct Unwound {
    std::atomic<bool>* flag;
    ~Unwound() { *flag = true; }
};

void EndFromDeepInside(std::atomic<bool>* unwound)
{
    // Has to be a local of the function that calls ExitThread, as its destructor is what the test
    // looks for.
    Unwound guard{unwound};
    ExitThread(7);
}

DWORD ExitThroughExitThread(LPVOID parameter)
{
    EndFromDeepInside(static_cast<std::atomic<bool>*>(parameter));
    return 99; // never reached
}

DWORD TakeMutexAndEnd(LPVOID parameter)
{
    // Never releases the mutex; the wait result becomes the exit code, so the test can tell that
    // the mutex was really taken.
    return WaitForSingleObject(static_cast<HANDLE>(parameter), 0);
}

// Per-thread data whose release looks at the thread's own handle: it must
// still be unsignalled then, or a waiter could end the process under it.
struct OwnHandle {
    ScopedHandle known{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<HANDLE> handle{nullptr};
    // Starts as 0, which equals WAIT_OBJECT_0. A destructor that never ran therefore fails the
    // check just as one that saw a signalled handle does.
    std::atomic<DWORD> stateWhileReleasing{0};
};

struct LooksAtOwnHandle {
    OwnHandle* own = nullptr;
    ~LooksAtOwnHandle()
    {
        if (own)
            own->stateWhileReleasing = WaitForSingleObject(own->handle.load(), 0);
    }
};

DWORD ReleasePerThreadDataLast(LPVOID parameter)
{
    auto* own = static_cast<OwnHandle*>(parameter);
    // The thread can run before CreateThread has returned its handle, so it waits until the test
    // has stored it.
    WaitForSingleObject(own->known, kTestTimeoutMs);
    // Destroyed by the ending thread after this routine has returned, which is the moment the test
    // is about.
    thread_local LooksAtOwnHandle data;
    data.own = own;
    return 0;
}

} // namespace

TEST(Thread, HandleSignalsOnlyAfterThePerThreadDataIsReleased)
{
    OwnHandle own;
    ScopedHandle thread(CreateThread(nullptr, 0, ReleasePerThreadDataLast, &own, 0, nullptr));
    ASSERT_NE(thread.get(), nullptr);
    // Must come before SetEvent, or the destructor could read a null handle.
    own.handle = thread.get();
    SetEvent(own.known);
    ASSERT_EQ(WaitForSingleObject(thread, kTestTimeoutMs), WAIT_OBJECT_0);
    // A timeout here means the handle was still unsignalled when the per-thread data was released.
    EXPECT_EQ(own.stateWhileReleasing.load(), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(Thread, HandleSignalsAtExitWithTheExitCode)
{
    Gate gate;
    DWORD id = 0;
    ScopedHandle thread(CreateThread(nullptr, 0, WaitAtGateThenReturn42, &gate, 0, &id));
    ASSERT_NE(thread.get(), nullptr);
    EXPECT_NE(id, GetCurrentThreadId());

    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    // The gate is still shut, so the routine can't have returned yet.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

    SetEvent(gate.open);
    ASSERT_EQ(WaitForSingleObject(thread, kTestTimeoutMs), WAIT_OBJECT_0);
    EXPECT_EQ(gate.seenId, id) << "the id given at creation is the thread's own";
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
}

TEST(Thread, SuspendedThreadRunsOnlyAfterResume)
{
    Gate gate;
    // Opened in advance so that only the suspension can hold the thread back.
    SetEvent(gate.open);
    ScopedHandle thread(CreateThread(nullptr, 0, WaitAtGateThenReturn42, &gate, CREATE_SUSPENDED, nullptr));
    ASSERT_NE(thread.get(), nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    EXPECT_EQ(gate.seenId, 0u) << "the routine must not start before ResumeThread";

    // ResumeThread returns the suspend count from before the call: 1 for the suspended thread, and
    // 0 once it is no longer suspended, even after it has ended.
    EXPECT_EQ(ResumeThread(thread), 1u);
    ASSERT_EQ(WaitForSingleObject(thread, kTestTimeoutMs), WAIT_OBJECT_0);
    EXPECT_NE(gate.seenId, 0u);
    EXPECT_EQ(ResumeThread(thread), 0u);
}

TEST(Thread, ExitThreadEndsWithItsCodeAndUnwinds)
{
    std::atomic<bool> unwound{false};
    ScopedHandle thread(CreateThread(nullptr, 0, ExitThroughExitThread, &unwound, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(thread, kTestTimeoutMs), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    // 7 comes from ExitThread; 99 would mean that the call had returned to the routine.
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(unwound);
}

TEST(Thread, MutexLeftOwnedIsAbandonedBeforeTheHandleSignals)
{
    ScopedHandle mutex(CreateMutexA(nullptr, FALSE, nullptr));
    ScopedHandle thread(CreateThread(nullptr, 0, TakeMutexAndEnd, mutex.get(), 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(thread, kTestTimeoutMs), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    ASSERT_EQ(code, WAIT_OBJECT_0);
    // Probed with a zero timeout, so the mutex must already be abandoned by the time the thread's
    // handle signals.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED_0);
    ReleaseMutex(mutex);
}

TEST(Thread, PriorityIsStoredAndChecked)
{
    Gate gate;
    // The shut gate keeps the thread alive while its priority is read and changed.
    ScopedHandle thread(CreateThread(nullptr, 0, WaitAtGateThenReturn42, &gate, 0, nullptr));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
    // 5 is not an accepted priority and must be refused.
    EXPECT_FALSE(SetThreadPriority(thread, 5));
    EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
    // The thread still uses gate, a local of this test, so it is let go and waited for before the
    // scope ends.
    SetEvent(gate.open);
    WaitForSingleObject(thread, kTestTimeoutMs);
}

TEST(Thread, BadHandlesAreRefused)
{
    ScopedHandle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeThread(event, &code)) << "an event is not a thread";
    // All bits set is the failure value, since 0 is a valid earlier suspend count.
    EXPECT_EQ(ResumeThread(event), 0xFFFFFFFFu);
    // Without a start routine no thread is created and the handle is null.
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}
