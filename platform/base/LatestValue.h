#pragma once
// A value one thread leaves for another to take when it next can: only the
// latest is kept, and looking whether one waits costs one atomic load.

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace tidemark {

template <typename T>
class LatestValue {
public:
    void Put(T value)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
        m_waiting.store(true, std::memory_order_release);
    }
    bool Waiting() const { return m_waiting.load(std::memory_order_acquire); }
    // The value left since the last take, if any.
    std::optional<T> Take()
    {
        std::lock_guard lock(m_mutex);
        m_waiting.store(false, std::memory_order_relaxed);
        return std::exchange(m_value, std::nullopt);
    }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_waiting{false};
    std::optional<T> m_value;
};

}  // namespace tidemark
