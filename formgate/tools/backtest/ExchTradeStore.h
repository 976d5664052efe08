#pragma once
// ExchTradeStore: the trade lists an optimisation's runs keep, shared by all
// of its walk threads. Many combinations trade alike (three in four in a wide
// optimisation, most of them walked on other threads than their first), so
// a list equal to one kept before for the same stock is laid over that one:
// each run still holds all of its trades, and no new memory is touched.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "formgate/tools/backtest/ExchRecords.h"

class ExchTradeStore {
public:
    // An arena for one walk thread, owned by the store: a run keeping its
    // lists there holds the whole store, so the lists of other threads it
    // shares stay too.
    static std::shared_ptr<ExchRunArena> NewArena(const std::shared_ptr<ExchTradeStore>& store);
    // The stock's walked trades as a run keeps them in `arena` (that of the
    // calling thread): over an equal list kept before for the same stock,
    // else copied there and kept for later walks.
    ExchTradeList Keep(const void* stock, const ExchTradeList& trades, ExchRunArena& arena);
    // Forgets the lists kept, not their memory: once no walk keeps more, or
    // for lists of another arena.
    void Forget();

private:
    struct Kept {
        uint64_t hash = 0;
        const ExchTrade* trades = nullptr;  // null: a free place
        size_t size = 0;
    };
    // Open addressing over a power of two: a look-up is one read of the
    // table and one of the list, where a node per list would be several.
    struct Shard {
        std::mutex mutex;
        std::vector<Kept> lists;
        size_t used = 0;
        const ExchTrade* Find(uint64_t hash, const ExchTradeList& trades) const;
        void Add(const Kept& kept);
    };
    static constexpr size_t kShards = 64;
    std::array<Shard, kShards> m_shards;
    std::mutex m_arenasMutex;
    std::vector<std::unique_ptr<ExchRunArena>> m_arenas;
};
