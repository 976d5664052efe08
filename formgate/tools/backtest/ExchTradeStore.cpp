#include "formgate/tools/backtest/ExchTradeStore.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string_view>

std::shared_ptr<ExchRunArena> ExchTradeStore::NewArena(const std::shared_ptr<ExchTradeStore>& store)
{
    std::lock_guard lock(store->m_arenasMutex);
    store->m_arenas.push_back(std::make_unique<ExchRunArena>());
    return std::shared_ptr<ExchRunArena>(store, store->m_arenas.back().get());
}

const ExchTrade* ExchTradeStore::Shard::Find(uint64_t hash, const ExchTradeList& trades) const
{
    if (lists.empty())
        return nullptr;
    const size_t mask = lists.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Kept& kept = lists[at];
        if (!kept.trades)
            return nullptr;
        if (kept.hash == hash && kept.size == trades.size() &&
            std::memcmp(kept.trades, trades.data(), trades.size() * sizeof(ExchTrade)) == 0)
            return kept.trades;
    }
}

void ExchTradeStore::Shard::Add(const Kept& kept)
{
    // At most half full: the probes stay short.
    if (2 * (used + 1) > lists.size()) {
        std::vector<Kept> old(std::max<size_t>(1024, 2 * lists.size()));
        old.swap(lists);
        used = 0;
        for (const Kept& k : old)
            if (k.trades)
                Add(k);
    }
    const size_t mask = lists.size() - 1;
    size_t at = kept.hash & mask;
    while (lists[at].trades)
        at = (at + 1) & mask;
    lists[at] = kept;
    ++used;
}

ExchTradeList ExchTradeStore::Keep(const void* stock, const ExchTradeList& trades, ExchRunArena& arena)
{
    const ExchRunAllocator<ExchTrade> to(&arena);
    if (trades.empty())
        return ExchTradeList(to);
    // Hashed by its size and a few of its trades, which tell most lists
    // apart; the bytes decide. The stock only spreads the lists.
    const size_t n = trades.size();
    std::array<ExchTrade, 4> sample = {trades[0], trades[n / 3], trades[2 * n / 3], trades[n - 1]};
    const uint64_t hash =
        std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(sample.data()), sizeof sample)) ^
        (reinterpret_cast<uintptr_t>(stock) * 0x9E3779B97F4A7C15ULL) ^ (n * 0xC2B2AE3D27D4EB4FULL);
    Shard& shard = m_shards[(hash >> 40) % kShards];
    const ExchTrade* found = nullptr;
    {
        std::lock_guard lock(shard.mutex);
        found = shard.Find(hash, trades);
    }
    if (found) {
        // Kept lists are never written again: other threads read them.
        arena.Lay(const_cast<ExchTrade*>(found));
        ExchTradeList laid(trades.begin(), trades.end(), to);
        arena.EndLay();
        return laid;
    }
    ExchTradeList kept(trades.begin(), trades.end(), to);
    std::lock_guard lock(shard.mutex);
    shard.Add(Kept{hash, kept.data(), kept.size()});
    return kept;
}

void ExchTradeStore::Forget()
{
    for (Shard& shard : m_shards) {
        std::lock_guard lock(shard.mutex);
        std::vector<Kept>().swap(shard.lists);
        shard.used = 0;
    }
}
