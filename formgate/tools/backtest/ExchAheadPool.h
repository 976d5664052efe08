#pragma once
// ExchAheadPool: an optimisation's combinations evaluated and walked whole on
// every core, a bounded number ahead of the engine's worker, which takes
// their runs one after the other in combination order. Each thread takes a
// few neighbouring combinations at a time: they mostly trade alike, and its
// cache lays equal trade lists over the ones it kept.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "formgate/tools/backtest/ExchCalcMain.h"

class ExchAheadPool {
public:
    // What one thread keeps from one combination to the next.
    struct Lane {
        std::shared_ptr<ExchRunArena> arena;  // of the pool's store
        ExchWalkCache cache;
        std::vector<ExchStockData> stocks;
        std::shared_ptr<void> host;  // what the pool was handed for this thread
    };
    // Makes combination i's run in `run`; 0 or a failure code.
    using Job = std::function<int(int64_t combination, Lane& lane, std::unique_ptr<ExchParamRun>& run)>;

    // `hosts`: none, or one for each thread's lane.
    ExchAheadPool(int64_t count, int threads, Job job, std::vector<std::shared_ptr<void>> hosts = {});
    ~ExchAheadPool();
    ExchAheadPool(const ExchAheadPool&) = delete;
    ExchAheadPool& operator=(const ExchAheadPool&) = delete;

    // Waits for combination i, the one after the last taken: its run (null
    // when its job threw) and its job's answer.
    int Take(int64_t i, std::unique_ptr<ExchParamRun>& run);
    // Ends the threads once their current combinations are done; what was
    // made ahead is dropped.
    void Stop();

private:
    struct Slot {
        bool done = false;
        int error = 0;
        std::unique_ptr<ExchParamRun> run;
    };
    void Work(std::shared_ptr<void> host);

    const int64_t m_count;
    const int64_t m_chunk;
    Job m_job;
    // The trade lists of every thread's runs, each laid over an equal one.
    const std::shared_ptr<ExchTradeStore> m_store = std::make_shared<ExchTradeStore>();
    std::mutex m_mutex;
    std::condition_variable m_room;  // threads wait for free slots
    std::condition_variable m_done;  // the taker waits for its combination
    std::vector<Slot> m_slots;       // combination i in slot i % size
    int64_t m_next = 0;              // the next combination to hand out
    int64_t m_taken = 0;             // combinations taken so far
    int m_waitingForRoom = 0;
    int64_t m_waitingFor = -1;       // the combination the taker waits for
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
