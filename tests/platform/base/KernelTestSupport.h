#pragma once
// Helpers of the kernel-object tests: bounded waiting (a condition is polled
// until it holds or the time is up, so a fault fails the test instead of
// hanging it) and a handle that closes itself.

#include <chrono>
#include <thread>
#include <utility>

#include "platform/base/KernelObject.h"

namespace testing_support {

inline constexpr DWORD kTestTimeoutMs = 10000;

template <class Predicate>
bool WaitUntil(Predicate predicate, std::chrono::milliseconds timeout = std::chrono::milliseconds(kTestTimeoutMs))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// True once the given number of threads is blocked on the object.
inline bool WaitForWaiters(HANDLE object, size_t count)
{
    return WaitUntil([&] { return tidemark::kernel::WaitingThreadCount(object) == count; });
}

class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle = nullptr) : m_handle(handle) {}
    ~ScopedHandle()
    {
        if (m_handle)
            CloseHandle(m_handle);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    HANDLE get() const { return m_handle; }
    operator HANDLE() const { return m_handle; }
    // Gives the handle up without closing it.
    HANDLE release() { return std::exchange(m_handle, nullptr); }

private:
    HANDLE m_handle;
};

} // namespace testing_support
