#include "formgate/tools/backtest/ExchAheadPool.h"

#include <algorithm>
#include <exception>

namespace {

// Neighbouring combinations a thread takes at once, and how many chunks
// each thread may be ahead of the taker. Every run is kept in the end, so
// going far ahead costs no memory, and it keeps the threads walking while
// a busy machine leaves the taker waiting for a core; a stop drops at most
// the runs made ahead.
constexpr int64_t kChunk = 4;
constexpr int64_t kChunksAhead = 32;

}  // namespace

ExchAheadPool::ExchAheadPool(int64_t count, int threads, Job job, std::vector<std::shared_ptr<void>> hosts)
    : m_count(count), m_chunk(kChunk), m_job(std::move(job))
{
    threads = std::max(1, threads);
    // A thread without a host of its own would evaluate another way.
    if (!hosts.empty())
        threads = std::min(threads, static_cast<int>(hosts.size()));
    m_slots.resize(static_cast<size_t>(threads * kChunk * kChunksAhead));
    try {
        for (int t = 0; t < threads; ++t) {
            std::shared_ptr<void> host = hosts.empty() ? nullptr : std::move(hosts[static_cast<size_t>(t)]);
            m_threads.emplace_back([this, host = std::move(host)]() mutable { Work(std::move(host)); });
        }
    } catch (...) {
        Stop();
        throw;
    }
}

ExchAheadPool::~ExchAheadPool() { Stop(); }

int ExchAheadPool::Take(int64_t i, std::unique_ptr<ExchParamRun>& run)
{
    Slot& slot = m_slots[static_cast<size_t>(i) % m_slots.size()];
    std::unique_lock lock(m_mutex);
    m_waitingFor = i;
    m_done.wait(lock, [&] { return slot.done; });
    m_waitingFor = -1;
    run = std::move(slot.run);
    const int error = slot.error;
    slot = Slot{};
    m_taken = i + 1;
    if (m_waitingForRoom > 0)
        m_room.notify_all();
    return error;
}

void ExchAheadPool::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_room.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    m_threads.clear();
    m_slots.clear();
    m_store->Forget();
}

void ExchAheadPool::Work(std::shared_ptr<void> host)
{
    Lane lane;
    lane.host = std::move(host);
    lane.arena = ExchTradeStore::NewArena(m_store);
    lane.cache.ShareStore(m_store.get());
    const auto size = static_cast<int64_t>(m_slots.size());
    while (true) {
        int64_t first = 0;
        int64_t end = 0;
        {
            std::unique_lock lock(m_mutex);
            // A chunk is handed out only when each of its slots is free.
            ++m_waitingForRoom;
            m_room.wait(lock, [&] {
                return m_stopping || m_next >= m_count || std::min(m_next + m_chunk, m_count) <= m_taken + size;
            });
            --m_waitingForRoom;
            if (m_stopping || m_next >= m_count)
                return;
            first = m_next;
            end = std::min(m_next + m_chunk, m_count);
            m_next = end;
        }
        for (int64_t i = first; i < end; ++i) {
            std::unique_ptr<ExchParamRun> run;
            int error = 0;
            try {
                error = m_job(i, lane, run);
            } catch (const std::bad_alloc&) {
                run.reset();
                error = kExchNoMemory;
            } catch (const std::exception&) {
                run.reset();
                error = kExchUnknownFailure;
            }
            std::lock_guard lock(m_mutex);
            Slot& slot = m_slots[static_cast<size_t>(i % size)];
            slot.run = std::move(run);
            slot.error = error;
            slot.done = true;
            if (m_waitingFor == i)
                m_done.notify_one();
            if (m_stopping)
                return;
        }
    }
}
