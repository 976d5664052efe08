#pragma once
// ExchTradeStore: the stock runs and trade lists an optimisation's runs keep,
// shared by all of its walk threads. Many combinations trade alike (three in
// four in a wide optimisation, most of them walked on other threads than
// their first), so a stock run equal to one kept before for the same stock
// is that one, and a trade list equal to one kept before is laid over it:
// each run still holds all of its records, and no new memory is touched.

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
    // records there holds the whole store, so the records of other threads
    // it shares stay too.
    static std::shared_ptr<ExchRunArena> NewArena(const std::shared_ptr<ExchTradeStore>& store);
    // The stock's walked run as a parameter run keeps it: one kept before
    // for the same stock with every field and trade equal, else a copy in
    // `arena` (that of the calling thread, which destroys it) whose trades
    // are kept as KeepTrades keeps them. Kept runs are never written again:
    // other runs and threads read them. `walked` keeps the room of its trades.
    ExchStockRun* Keep(const void* stock, ExchStockRun& walked, ExchRunArena& arena);
    // The stock's walked trades as a run keeps them in `arena`: over an equal
    // list kept before for the same stock, else copied there and kept for
    // later walks.
    ExchTradeList KeepTrades(const void* stock, const ExchTradeList& trades, ExchRunArena& arena);
    // Every field and trade alike, floating fields bit for bit: a kept run
    // stands for the walked one.
    static bool SameRun(const ExchStockRun& a, const ExchStockRun& b);
    // Forgets the records kept, not their memory: once no walk keeps more,
    // or for records of another arena.
    void Forget();

private:
    // 16 bytes: the tables take no more new memory than they must.
    struct Kept {
        uint32_t hash = 0;           // the low half: the place, and a first check
        uint32_t size = 0;           // of a trade list
        const void* item = nullptr;  // null: a free place
    };
    // Open addressing over a power of two: a look-up is one read of the
    // table and one of the record, where a node per record would be several.
    struct Shard {
        std::mutex mutex;
        std::vector<Kept> kept;
        size_t used = 0;
        template <class Same>
        const void* Find(uint64_t hash, const Same& same) const;
        void Add(const Kept& item);
        void Clear();
    };
    static constexpr size_t kShards = 64;
    static Shard& ShardOf(std::array<Shard, kShards>& shards, uint64_t hash) { return shards[(hash >> 40) % kShards]; }
    std::array<Shard, kShards> m_runs;
    std::array<Shard, kShards> m_lists;
    std::mutex m_arenasMutex;
    std::vector<std::unique_ptr<ExchRunArena>> m_arenas;
};
