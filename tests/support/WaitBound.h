#pragma once
// The bound of a wait for a condition. A program built with the address
// sanitizer runs several times slower than without, so its tests wait
// longer for the same condition; a test never waits for a fixed time.

#include <chrono>

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kWaitScale = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int kWaitScale = 4;
#else
inline constexpr int kWaitScale = 1;
#endif
#else
inline constexpr int kWaitScale = 1;
#endif

// Whether this program was built with the address sanitizer.
inline constexpr bool kSanitized = kWaitScale > 1;

inline std::chrono::milliseconds WaitBound(std::chrono::milliseconds limit) { return limit * kWaitScale; }

// The moment a wait for a condition, started now, gives up.
inline std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::milliseconds limit)
{
    return std::chrono::steady_clock::now() + WaitBound(limit);
}

}  // namespace testing_support
