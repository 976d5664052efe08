/*
 * Checks handles, event waits and their failure values. Tests with a second thread use
 * WaitForWaiters to be sure that thread is blocked before they signal or close anything, and join
 * it before reading its result. ScopedHandle closes the handles a test does not close itself. Most
 * events here are auto-reset, so a successful wait consumes the signal, and a following wait with
 * zero timeout shows whether it was taken.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <thread>

#include "platform/base/KernelObject.h"
#include "platform/base/SharedMemory.h"
#include "platform/base/Sync.h"
#include "tests/platform/base/KernelTestSupport.h"

using testing_support::kTestTimeoutMs;
using testing_support::ScopedHandle;
using testing_support::WaitForWaiters;

TEST(KernelObject, HandlesAreSmallNumbersAndCloseOnce)
{
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    auto value = reinterpret_cast<uintptr_t>(event);
    EXPECT_LT(value, 0x80000000u) << "a handle must fit the 32-bit fields of records";
    EXPECT_EQ(value % 4, 0u);

    EXPECT_TRUE(CloseHandle(event));
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(event)) << "a closed handle must not close again";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST(KernelObject, WaitInProgressSurvivesCloseOfItsHandle)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE second = nullptr;
    // A second handle to the same event, so the event can still be signalled and observed after
    // the first is closed.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &second, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    ScopedHandle keep(second);

    DWORD result = 0;
    std::thread waiter([&] { result = WaitForSingleObject(event, kTestTimeoutMs); });
    // Closing before the thread is blocked could make its wait start on a handle that is already
    // closed.
    ASSERT_TRUE(WaitForWaiters(second, 1));
    EXPECT_TRUE(CloseHandle(event));
    EXPECT_TRUE(SetEvent(second));
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
}

TEST(KernelObject, WaitAllTakesNothingUntilEveryObjectIsSignalled)
{
    ScopedHandle first(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    ScopedHandle second(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    HANDLE both[] = {first, second};

    // Only the first event is signalled, so the combined wait times out at once.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0) << "a failed wait-all must not consume the first event";

    // The check above consumed the signal, so it is set again for the blocking wait.
    SetEvent(first);
    DWORD result = 0;
    std::thread waiter([&] { result = WaitForMultipleObjects(2, both, TRUE, kTestTimeoutMs); });
    // The count is taken on second, the event still missing, so the signal below arrives during
    // the wait.
    ASSERT_TRUE(WaitForWaiters(second, 1));
    SetEvent(second);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT) << "wait-all takes every auto-reset event";
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
}

TEST(KernelObject, WaitAnyTakesTheLowestSignalledObjectOnly)
{
    ScopedHandle a(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    ScopedHandle b(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    ScopedHandle c(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    HANDLE all[] = {a, b, c};

    // a is not signalled, so b at index 1 wins and is reset. c keeps its signal for the next call,
    // which returns index 2.
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 10), WAIT_TIMEOUT);
}

TEST(KernelObject, BadWaitsFail)
{
    ScopedHandle event(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    ScopedHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
    HANDLE notWaitable = mapping;
    HANDLE twice[] = {event, event};
    // One entry beyond the limit, all filled with a valid signalled event, so the count alone can
    // be the reason for the refusal.
    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1] = {};
    std::fill(std::begin(many), std::end(many), event.get());

    struct Case {
        const char* name;
        DWORD count;
        const HANDLE* handles;
        BOOL waitAll;
        DWORD error;
    } cases[] = {
        {"no handles", 0, twice, FALSE, ERROR_INVALID_PARAMETER},
        {"more than the maximum", MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, ERROR_INVALID_PARAMETER},
        {"one object twice in wait-all", 2, twice, TRUE, ERROR_INVALID_PARAMETER},
        {"object that cannot be waited for", 1, &notWaitable, FALSE, ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so an error left by the previous one cannot pass for this one.
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), WAIT_FAILED) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // The event started signalled and is auto-reset, so this wait succeeds only if none of the
    // refused calls consumed it.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "failed waits must leave the event signalled";
}
